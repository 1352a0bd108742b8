/*
 * Keeps a dataset's query in step with checkable attribute and direction actions and with a filter
 * text. Each query comes from SeriesQueries, built from the checked attribute, the direction, the
 * filter words and a list of kept keys. open() reopens the dataset with it, and only afterwards
 * does check() move the marks, so a reopen that throws leaves them unchanged. A handler on the
 * dataset's state changes adds the key of a just-edited series to the kept list and updates the
 * query text, which keeps that series among the filtered rows until setFilter empties the list.
 */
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
    // Precondition: one action per sort attribute, in attribute order, since checkedAttribute
    // casts a list position to the enum.
    Q_ASSERT(m_attributes.size() == SeriesQueries::SortAttributeCount);
    for (QAction *action : m_attributes)
        action->setCheckable(true);
    m_ascending->setCheckable(true);
    m_descending->setCheckable(true);
    // A series leaving the editing states stays visible under the filter.
    m_keepEdited = QObject::connect(m_series, &Dataset::stateChanged, m_series, [this](Dataset::State state) {
        // Ignored while leaving for any state but Browse, while setFilter re-reads, when no filter
        // is in force, or when there is no current row.
        if (state != Dataset::State::Browse || m_changingFilter || !isFiltered() || m_series->RecNo() < 0)
            return;
        const QVariant key = m_series->value(QStringLiteral("PK"));
        // A series with no key, or one already kept, leaves the query text unchanged.
        if (key.isNull() || m_kept.contains(key.toLongLong()))
            return;
        m_kept << key.toLongLong();
        m_series->setSQL(queryText());
    });
}

SortCommands::~SortCommands()
{
    QObject::disconnect(m_keepEdited);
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
    // When neither direction is checked the order counts as ascending.
    return m_ascending->isChecked() || !m_descending->isChecked();
}

QStringList SortCommands::queryText() const
{
    return SeriesQueries::filteredSortedText(checkedAttribute(), checkedAscending(), m_filter, m_kept);
}

void SortCommands::open(SortAttribute attribute, bool ascending)
{
    m_series->Reopen(SeriesQueries::filteredSortedText(attribute, ascending, m_filter, m_kept));
}

bool SortCommands::isFiltered() const
{
    return !SeriesQueries::filterLine(m_filter).isEmpty();
}

void SortCommands::setFilter(const QString &words)
{
    const QStringList previous = m_series->SQL();
    const QStringList text = SeriesQueries::filteredSortedText(checkedAttribute(), checkedAscending(), words);
    // Same text on an open dataset: nothing is read again. Only the new words are taken and the
    // kept keys forgotten, since the query already omits them.
    if (text == previous && m_series->Active()) {
        m_filter = words;
        m_kept.clear();
        return;
    }
    m_series->setSQL(text);
    m_changingFilter = true; // the re-read saves an edited series first: no key to keep then
    try {
        if (m_series->Active())
            m_series->Refresh();
    } catch (...) {
        m_changingFilter = false;
        // On failure the previous text is restored and the error passed on, leaving m_filter and
        // m_kept as they were.
        m_series->setSQL(previous);
        throw;
    }
    m_changingFilter = false;
    m_filter = words;
    m_kept.clear();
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
