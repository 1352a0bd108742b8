#include "ui/editors/DatasetSpinBox.h"

#include "app/ErrorBoundary.h"
#include "data/Dataset.h"
#include "ui/editors/FieldLink.h"

#include <QLineEdit>

DatasetSpinBox::DatasetSpinBox(const QString &fieldName, QWidget *parent)
    : QSpinBox(parent)
    , m_link(new FieldLink(fieldName, this))
{
    connect(m_link, &FieldLink::valueChanged, this, &DatasetSpinBox::showValue);
    connect(this, &QSpinBox::valueChanged, this, &DatasetSpinBox::commit);
    connect(lineEdit(), &QLineEdit::textEdited, this, &DatasetSpinBox::userEdited);
}

void DatasetSpinBox::setDataset(Dataset *dataset)
{
    m_link->setDataset(dataset);
}

bool DatasetSpinBox::isEmpty() const
{
    return cleanText().isEmpty();
}

void DatasetSpinBox::stepBy(int steps)
{
    if (isEmpty())
        setValue(minimum());
    else
        QSpinBox::stepBy(steps);
    commit(); // from an empty box the lowest value may equal the box's last one
}

void DatasetSpinBox::showValue(const QVariant &value)
{
    // The echo of the user's own input leaves the text, and the cursor in it, alone.
    if (!value.isNull() && !isEmpty() && hasAcceptableInput() && value.toInt() == this->value())
        return;
    m_showing = true;
    if (value.isNull()) {
        lineEdit()->clear();
    } else {
        // A stored value outside the range is shown as it is, not bounded.
        const int number = value.toInt();
        setValue(number);
        if (number < minimum() || number > maximum())
            lineEdit()->setText(prefix() + QString::number(number) + suffix());
    }
    m_showing = false;
}

void DatasetSpinBox::userEdited(const QString &)
{
    if (isEmpty())
        change([this] { m_link->write(QVariant()); });
    else
        change([this] { m_link->edit(); });
}

void DatasetSpinBox::commit()
{
    if (m_showing || isEmpty())
        return;
    const QVariant stored = m_link->value();
    if (stored.isNull() || stored.toInt() != value())
        change([this] { m_link->write(value()); });
}

template <typename Change> void DatasetSpinBox::change(Change &&change)
{
    if (m_showing)
        return;
    if (const std::optional<QString> error = ErrorBoundary::run(change))
        emit errorOccurred(*error);
}
