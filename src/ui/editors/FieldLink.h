#pragma once

#include "data/Dataset.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

// The link between a data-aware control and one field of a dataset's current row.
//
// The control shows what valueChanged() hands it and never reads the dataset itself; the user's
// input goes back through write(), which puts the row into the editing state first. Reading is
// forgiving: without a dataset, on a closed one, without a current row or for a field the query
// lacks, the value is null.
class FieldLink : public QObject
{
    Q_OBJECT

public:
    explicit FieldLink(const QString &fieldName, QObject *parent = nullptr);

    // Follows `dataset` from now on (nullptr lets go) and reports its current value at once.
    void setDataset(Dataset *dataset);
    Dataset *dataset() const { return m_dataset; }
    const QString &fieldName() const { return m_fieldName; }

    // The field's value on the current row, with an unsaved change of the row included.
    QVariant value() const;

    // Puts the row into the editing state (a row already being edited or inserted stays so).
    // Throws DatasetError when the dataset refuses; nothing happens without a dataset.
    void edit();
    // edit(), then gives the field `value`. Throws DatasetError when the dataset refuses.
    void write(const QVariant &value);
    // edit(), then gives the field the user's text as typed (Dataset::setTypedText).
    void writeTyped(const QString &text, const QString &refusal);

signals:
    // The current row is another one, was read again, or this field was given a new value.
    void valueChanged(const QVariant &value);

private:
    void report();

    QString m_fieldName;
    QPointer<Dataset> m_dataset;
};
