#pragma once

#include <QToolButton>

// The small flat button beside an editor that explains it: 23 x 22 pixels, the information
// glyph, and the help pointer over it.
class HelpButton : public QToolButton
{
    Q_OBJECT

public:
    static constexpr QSize FixedSize{23, 22};

    explicit HelpButton(const QString &objectName, QWidget *parent = nullptr);
};
