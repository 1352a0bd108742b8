#pragma once

#include <QSpinBox>

class Dataset;
class FieldLink;

// A spin box on one integer field of a dataset's current row. It shows the stored value, and an
// empty box for a row without one; typing or spinning puts the row into the editing state and
// gives the field each whole value the box accepts, emptying the box clears the field. Spinning
// an empty box starts at the lowest value.
class DatasetSpinBox : public QSpinBox
{
    Q_OBJECT

public:
    DatasetSpinBox(const QString &fieldName, QWidget *parent = nullptr);

    void setDataset(Dataset *dataset);

    // True while the box shows no value.
    bool isEmpty() const;

signals:
    // The dataset refused the user's input; `message` is its error text.
    void errorOccurred(const QString &message);

protected:
    void stepBy(int steps) override;

private:
    void showValue(const QVariant &value);
    void userEdited(const QString &text);
    void commit();
    template <typename Change> void change(Change &&change);

    FieldLink *m_link;
    bool m_showing = false;
};
