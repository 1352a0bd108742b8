/*
 * Presents a dataset's rows as a read-only table whose columns each name a field, and reads every
 * cell from the dataset when a view asks for it. The constructor ties the dataset's signals to
 * private handlers. A rows reset rebuilds the row count, the field indexes and the current row
 * inside a model reset. A row or field change repaints only the cells concerned. A change of
 * current row or of editing state repaints the vertical header sections that carry the current-row
 * marker. Column titles start as empty strings, one per column, and are filled through
 * setHeaderData.
 */
#include "ui/SeriesTableModel.h"

#include "data/Dataset.h"

SeriesTableModel::SeriesTableModel(Dataset *dataset, QList<Column> columns, QObject *parent)
    : QAbstractTableModel(parent)
    , m_dataset(dataset)
    , m_columns(std::move(columns))
    , m_fieldIndexes(m_columns.size(), -1)
    , m_titles(m_columns.size())
{
    connect(m_dataset, &Dataset::rowsReset, this, &SeriesTableModel::resetRows);
    connect(m_dataset, &Dataset::rowChanged, this, &SeriesTableModel::rowChanged);
    connect(m_dataset, &Dataset::fieldChanged, this, &SeriesTableModel::fieldChanged);
    connect(m_dataset, &Dataset::currentChanged, this, &SeriesTableModel::currentChanged);
    connect(m_dataset, &Dataset::stateChanged, this, &SeriesTableModel::markCurrent);
    resetRows();
}

void SeriesTableModel::resetRows()
{
    // The dataset has already changed its rows; nothing reads them between the two calls.
    beginResetModel();
    // An inactive dataset gives zero rows and field index -1 for every column, so no cell is read
    // from it.
    m_rows = m_dataset->Active() ? m_dataset->RecordCount() : 0;
    for (qsizetype i = 0; i < m_columns.size(); ++i)
        m_fieldIndexes[i] = m_dataset->Active() ? m_dataset->fieldIndex(m_columns[i].field) : -1;
    m_current = m_dataset->RecNo();
    endResetModel();
}

int SeriesTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int SeriesTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant SeriesTableModel::data(const QModelIndex &index, int role) const
{
    // Rows at or past m_rows are refused, so an index kept from before a reset reads nothing.
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        const QVariant value = m_dataset->valueAt(index.row(), m_fieldIndexes[index.column()]);
        // An empty value shows as a blank cell and never goes through the column's `shown`
        // function.
        if (value.isNull())
            return {};
        const auto &shown = m_columns[index.column()].shown;
        return shown ? shown(value.toString()) : value.toString();
    }
    case Qt::TextAlignmentRole:
        // The column's horizontal alignment combined with vertical centring; AlignRight, for
        // example, gives AlignRight | AlignVCenter.
        return QVariant::fromValue(m_columns[index.column()].alignment | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant SeriesTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole)
            return m_titles.value(section);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return {};
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    // Only the current row's section gets text, so the marker appears on one row and the other
    // sections stay blank.
    if (role != Qt::DisplayRole || section != m_current)
        return {};
    // The row indicator: the current row, and whether it is being edited or is a new one.
    switch (m_dataset->state()) {
    case Dataset::State::Edit: return QStringLiteral("I");
    case Dataset::State::Insert: return QStringLiteral("*");
    // Any state other than Edit or Insert shows the plain marker.
    default: return QStringLiteral("\u25BA");
    }
}

bool SeriesTableModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant &value, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_titles.size()
        || (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    m_titles[section] = value.toString();
    emit headerDataChanged(Qt::Horizontal, section, section);
    return true;
}

void SeriesTableModel::showAgain()
{
    // With no rows, index(m_rows - 1, …) would be invalid, so nothing is emitted. With 3 rows and
    // 4 columns the range runs from (0,0) to (2,3).
    if (m_rows > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, columnCount() - 1), {Qt::DisplayRole});
}

void SeriesTableModel::rowChanged(int row)
{
    if (row >= 0 && row < m_rows)
        emit dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::DisplayRole});
}

void SeriesTableModel::fieldChanged(const QString &field)
{
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        // Field names match case-insensitively, and the change is taken to concern the current row
        // only, so at most one cell per matching column is repainted.
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0 && m_current >= 0 && m_current < m_rows) {
            const QModelIndex cell = index(m_current, int(i));
            emit dataChanged(cell, cell, {Qt::DisplayRole});
        }
    }
}

void SeriesTableModel::currentChanged(int row)
{
    // The old section is repainted so that its marker disappears, and markCurrent then paints the
    // new one. An old row out of range, such as -1, is skipped.
    const int previous = m_current;
    m_current = row;
    if (previous >= 0 && previous < m_rows)
        emit headerDataChanged(Qt::Vertical, previous, previous);
    markCurrent();
}

void SeriesTableModel::markCurrent()
{
    // Also reached on every state change, so the marker switches between its Edit, Insert and
    // plain forms without the row moving.
    if (m_current >= 0 && m_current < m_rows)
        emit headerDataChanged(Qt::Vertical, m_current, m_current);
}
