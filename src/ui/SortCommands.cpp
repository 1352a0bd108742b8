#include "ui/SortCommands.h"

#include "data/Dataset.h"

#include <QAction>

using SeriesQueries::SortAttribute;

SortCommands::SortCommands(Dataset *series, QList<QAction *> attributes, QAction *ascending, QAction *descending)
    : m_series(series)
    , m_attributes(std::move(attributes))
    , m_ascending(ascending)
    , m_descending(descending)
{
    Q_ASSERT(m_attributes.size() == SeriesQueries::SortAttributeCount);
    for (QAction *action : m_attributes)
        action->setCheckable(true);
    m_ascending->setCheckable(true);
    m_descending->setCheckable(true);
}

SortAttribute SortCommands::checkedAttribute() const
{
    for (qsizetype i = 0; i < m_attributes.size(); ++i) {
        if (m_attributes[i]->isChecked())
            return static_cast<SortAttribute>(i);
    }
    return SortAttribute::Number;
}

bool SortCommands::checkedAscending() const
{
    return m_ascending->isChecked() || !m_descending->isChecked();
}

QStringList SortCommands::queryText() const
{
    return SeriesQueries::sortedText(checkedAttribute(), checkedAscending());
}

void SortCommands::open(SortAttribute attribute, bool ascending)
{
    m_series->Reopen(SeriesQueries::sortedText(attribute, ascending));
}

void SortCommands::rebuildQuery()
{
    open(checkedAttribute(), checkedAscending());
}

void SortCommands::chooseAttribute(SortAttribute attribute)
{
    const bool ascending = checkedAscending();
    open(attribute, ascending);
    check(attribute, ascending);
}

void SortCommands::chooseDirection(bool ascending)
{
    const SortAttribute attribute = checkedAttribute();
    open(attribute, ascending);
    check(attribute, ascending);
}

void SortCommands::check(SortAttribute attribute, bool ascending)
{
    for (qsizetype i = 0; i < m_attributes.size(); ++i)
        m_attributes[i]->setChecked(i == static_cast<qsizetype>(attribute));
    m_ascending->setChecked(ascending);
    m_descending->setChecked(!ascending);
}
