/*
 * Reads and writes one named field of a dataset's current row. It turns the dataset's row, field
 * and destruction signals into valueChanged with the value read afresh, and each write calls
 * Edit() before the dataset's own setter.
 */
#include "ui/editors/FieldLink.h"

#include "data/Dataset.h"

FieldLink::FieldLink(const QString &fieldName, QObject *parent)
    : QObject(parent)
    , m_fieldName(fieldName)
{
}

void FieldLink::setDataset(Dataset *dataset)
{
    if (m_dataset == dataset)
        return;
    // Cuts every connection from the old dataset to this link, the field lambda included.
    if (m_dataset)
        disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    if (m_dataset) {
        connect(m_dataset, &Dataset::currentChanged, this, &FieldLink::report);
        connect(m_dataset, &Dataset::fieldChanged, this, [this](const QString &name) {
            if (name.compare(m_fieldName, Qt::CaseInsensitive) == 0)
                report();
        });
        connect(m_dataset, &QObject::destroyed, this, &FieldLink::report);
    }
    report();
}

QVariant FieldLink::value() const
{
    // A field the query lacks gives null here instead of reaching value(), and fieldIndex is asked
    // only of an open dataset with a current row.
    if (!m_dataset || !m_dataset->Active() || m_dataset->RecNo() < 0 || m_dataset->fieldIndex(m_fieldName) < 0)
        return {};
    return m_dataset->value(m_fieldName);
}

void FieldLink::edit()
{
    if (m_dataset)
        m_dataset->Edit();
}

void FieldLink::write(const QVariant &value)
{
    if (!m_dataset)
        return;
    m_dataset->Edit();
    m_dataset->setValue(m_fieldName, value);
}

void FieldLink::writeTyped(const QString &text, const QString &refusal)
{
    if (!m_dataset)
        return;
    m_dataset->Edit();
    m_dataset->setTypedText(m_fieldName, text, refusal);
}

void FieldLink::report()
{
    emit valueChanged(value());
}
