#pragma once

#include <QLineEdit>

// The quick filter's text box: Esc empties it (and, once empty, passes on as usual).
class FilterBox : public QLineEdit
{
    Q_OBJECT

public:
    explicit FilterBox(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
