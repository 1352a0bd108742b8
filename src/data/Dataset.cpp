/*
 * Reads the rows of a query straight through the SQLite engine into a compact Rows store
 * (fixed-width cells plus one byte block for texts and blobs), and writes the current row's
 * changes back by its integer key field. Open learns the columns (from the table when the first
 * line is "select * from <table>", else from the prepared statement) and then reads the rows;
 * columns marked large are left out of that read and fetched for the current row alone by
 * loadLargeFields. Edit or Append starts editing, setValue and setTypedText gather checked changes
 * in m_changes, Post writes them and reads the row back, and Cancel drops them. A write mark
 * (handle, data version, this connection's total changes) lets readRows reuse rows already held
 * and lets tableRowCount reuse its count while nothing was written. Moving calls checkBrowseMode
 * first, so a pending edit is posted or cancelled before the current row changes; views follow
 * through rowsReset, currentChanged, rowChanged, fieldChanged and stateChanged.
 */
#include "data/Dataset.h"

#include "data/CatalogueSchema.h"
#include "data/DatabaseConnection.h"

#include <QRegularExpression>

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <memory>

namespace {

// "select * from <table>": the texts whose rows can be written back.
const QRegularExpression &selectAllPattern()
{
    // Capture 1 is the single star, which selectText replaces with the stored column list, and
    // capture 2 is the table name, so "SELECT * FROM Series" gives the table Series; \w+ keeps the
    // name to word characters.
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*select\s+(\*)\s+from\s+(\w+)\b)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The lines of a query text other than its where clause (a line of its own).
QStringList withoutWhere(QStringList lines)
{
    // Only a line whose trimmed text begins with "where " is dropped; a where clause sharing a
    // line with other text stays in the text.
    lines.removeIf([](const QString &line) { return line.trimmed().startsWith(QLatin1String("where "), Qt::CaseInsensitive); });
    return lines;
}

// A dataset as its messages name it: its component name (qrySeries).
ProgramText nameOf(const QObject &dataset)
{
    return ProgramText::verbatim(dataset.objectName());
}

// A cell as Qt's SQLite driver gives it, so that values and keys compare as they always did:
// NULL is a null string. The value is read through sqlite3_column_value, one engine call per
// cell instead of two; that is safe because a connection is only ever used by one thread.
QVariant cellValue(sqlite3_stmt *statement, int column)
{
    // Any type not caught by the switch is SQLITE_TEXT, which is read after it.
    sqlite3_value *value = sqlite3_column_value(statement, column);
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return qlonglong(sqlite3_value_int64(value));
    case SQLITE_FLOAT:
        return sqlite3_value_double(value);
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(sqlite3_value_blob(value)), sqlite3_value_bytes(value));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    default:
        break;
    }
    // The text is asked for before its byte count, so the count is that of the UTF-8 form the
    // engine hands out.
    const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    return QString::fromUtf8(text, sqlite3_value_bytes(value));
}

// A value bound as Qt's SQLite driver binds it: a null string or byte array is NULL.
bool isNullValue(const QVariant &value)
{
    // A QVariant holding a null QString or QByteArray is checked through the held value, so it
    // binds NULL rather than an empty text or blob.
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString().isNull();
    case QMetaType::QByteArray:
        return value.toByteArray().isNull();
    default:
        return value.isNull();
    }
}

// One statement on the connection's own handle, so that it sorts with the catalogue collation.
// Every read and write of a dataset runs through one of these, so every database error reaches
// the user in the engine's own words, as a DatasetError.
class Statement
{
public:
    // The text is prepared at once, so a syntax error or an unknown table or column throws here,
    // before anything is bound.
    Statement(sqlite3 *handle, const QString &text)
        : m_handle(handle)
    {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_stmt *statement = nullptr;
        const char *tail = nullptr;
        if (sqlite3_prepare_v3(handle, utf8.constData(), static_cast<int>(utf8.size()), 0, &statement, &tail) != SQLITE_OK)
            fail();
        m_statement.reset(statement);
        // The tail points past the first statement; anything but whitespace after it means a
        // second statement, and a text with no statement at all leaves the pointer null, and both
        // are refused.
        if (!m_statement || !QByteArrayView(tail, utf8.constData() + utf8.size()).trimmed().isEmpty())
            throw DatasetError(ProgramText("QueryNotOneStatement", {ProgramText::verbatim(text)}));
    }

    // Binds the next placeholder.
    Statement &bind(const QVariant &value)
    {
        // Placeholders are numbered from 1 in the order bind is called, so values must be bound in
        // the order their ? appear in the text.
        const int index = ++m_bound;
        int result = SQLITE_OK;
        if (isNullValue(value)) {
            result = sqlite3_bind_null(get(), index);
        } else {
            switch (value.typeId()) {
            case QMetaType::Bool:
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::Long:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
                // Bool binds as 0 or 1.
                result = sqlite3_bind_int64(get(), index, value.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                result = sqlite3_bind_double(get(), index, value.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                // SQLITE_TRANSIENT has the engine copy the bytes, which is needed because the
                // local array goes at the end of this case.
                result = sqlite3_bind_blob64(get(), index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                // Every other type, a QString included, binds as the UTF-8 form of its toString.
                const QByteArray text = value.toString().toUtf8();
                result = sqlite3_bind_text64(get(), index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                                             SQLITE_UTF8);
                break;
            }
            }
        }
        // A failing bind, such as one past the statement's last placeholder, throws with the
        // engine's message.
        if (result != SQLITE_OK)
            fail();
        return *this;
    }
    // Binds after any values bound already; postUpdate binds the changed values and then the key
    // this way.
    Statement &bind(const QList<QVariant> &values)
    {
        for (const QVariant &value : values)
            bind(value);
        return *this;
    }

    // Steps to the next row: true while there is one, false when the statement is done.
    bool next()
    {
        // Any result other than a row or done, such as a constraint failure, throws, so a failed
        // write never passes silently.
        const int result = sqlite3_step(get());
        if (result == SQLITE_ROW)
            return true;
        if (result != SQLITE_DONE)
            fail();
        return false;
    }
    // Runs a statement that returns no rows to its end.
    void run()
    {
        // Rows a statement returns are stepped past and dropped.
        while (next()) {
        }
    }

    QVariant value(int column) const { return cellValue(get(), column); }
    // Only meaningful after next returned true; the list has one entry per result column.
    QList<QVariant> row() const
    {
        QList<QVariant> values;
        for (int i = 0; i < columnCount(); ++i)
            values.append(value(i));
        return values;
    }
    int columnCount() const { return sqlite3_column_count(get()); }
    // The name as the engine reports it; readRows strips double quotes from it.
    QString columnName(int column) const { return QString::fromUtf8(sqlite3_column_name(get(), column)); }
    // Rows changed by the last write, the key of the last row inserted on the connection.
    int changes() const { return sqlite3_changes(m_handle); }
    qint64 lastInsertId() const { return sqlite3_last_insert_rowid(m_handle); }

    sqlite3_stmt *get() const { return m_statement.get(); }

private:
    // The message is the connection's latest error, which is the failing call's as long as nothing
    // else used the connection in between.
    [[noreturn]] void fail() const { throw DatasetError(QString::fromUtf8(sqlite3_errmsg(m_handle))); }

    struct Finalizer
    {
        // The deleter finalizes the statement when the object goes, also when the constructor
        // throws after the statement was stored.
        void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
    };
    sqlite3 *m_handle;
    std::unique_ptr<sqlite3_stmt, Finalizer> m_statement;
    int m_bound = 0;
};

} // namespace

// ---- Field ----

QVariant Field::value() const
{
    // Reads through Dataset::value, so the current row, its pending changes, lookups and large
    // fields all apply.
    return m_dataset->value(m_name);
}

bool Field::isNull() const
{
    return value().isNull();
}

QString Field::AsString() const
{
    const QVariant v = value();
    // A NULL field gives a null QString rather than the text toString would make.
    return v.isNull() ? QString() : v.toString();
}

int Field::AsInteger() const
{
    // A NULL field or a text that is not a whole number gives 0.
    return value().toInt();
}

QByteArray Field::AsBytes() const
{
    return value().toByteArray();
}

void Field::setValue(const QVariant &value)
{
    m_dataset->setValue(m_name, value);
}

void Field::setAsString(const QString &text)
{
    // Goes through Dataset::setValue, so the field's kind, range and length checks apply to the
    // text.
    m_dataset->setValue(m_name, text);
}

void Field::clear()
{
    // An invalid QVariant passes checkedValue unchanged and binds as NULL when posted.
    m_dataset->setValue(m_name, QVariant());
}

// ---- Dataset::Rows ----

Dataset::Rows::Rows(int width)
    : m_width(width)
{
}

QVariant Dataset::Rows::value(int row, int column) const
{
    // Row numbers are the rows as seen, which after show are positions in the shown list.
    const Cell &cell = this->cell(row, column);
    switch (cell.kind) {
    case Kind::Invalid: return {};
    case Kind::Null: return QVariant(QMetaType::fromType<QString>());
    case Kind::Integer: return qlonglong(cell.payload);
    // A real is kept as its bit pattern in the 64-bit payload; bit_cast gives back the same
    // double.
    case Kind::Real: return std::bit_cast<double>(cell.payload);
    // For texts and blobs the payload is the offset of the cell's bytes in the shared block and
    // size their count.
    case Kind::Text: return QString::fromUtf8(m_bytes.data() + cell.payload, cell.size);
    case Kind::Blob: // an empty blob reads as the engine gives it: a null byte array
        return cell.size > 0 ? QByteArray(m_bytes.data() + cell.payload, cell.size) : QByteArray();
    }
    return {};
}

void Dataset::Rows::restart(int width)
{
    // The width is the number of stored columns per row; all cells and bytes go and the rows are
    // seen in stored order again.
    m_width = width;
    m_cells.clear();
    m_bytes.clear();
    m_showing = false;
    m_shown.clear();
}

void Dataset::Rows::show(std::vector<int> storedRows)
{
    // From here on row n is the stored row m_shown[n]; stored rows absent from the list stay in
    // memory but are not seen.
    m_shown = std::move(storedRows);
    m_showing = true;
}

std::optional<qint64> Dataset::Rows::storedInteger(int storedRow, int column) const
{
    // Reads the stored cells directly, bypassing the shown list, as heldRowsFor needs when it
    // indexes every stored row.
    const Cell &cell = m_cells[size_t(storedRow) * size_t(m_width) + size_t(column)];
    return cell.kind == Kind::Integer ? std::optional<qint64>(cell.payload) : std::nullopt;
}

void Dataset::Rows::reserve(qsizetype rows, qsizetype textBytes)
{
    // Sized from earlier reads, so the vectors need not grow while the rows are read.
    m_cells.reserve(size_t(rows) * size_t(m_width));
    m_bytes.reserve(size_t(textBytes));
}

qint64 Dataset::Rows::appendBytes(const char *bytes, qsizetype size)
{
    // The offset is the block's size before the append; an empty value appends nothing and just
    // records the current end.
    const auto offset = qint64(m_bytes.size());
    if (size > 0)
        m_bytes.append(bytes, size_t(size));
    return offset;
}

void Dataset::Rows::appendRow(sqlite3_stmt *statement, bool utf8Texts)
{
    // Exactly m_width columns are read, so the statement must return at least the stored columns,
    // in stored order.
    for (int column = 0; column < m_width; ++column) {
        Cell cell; // written whole once filled: each cell's memory is then stored to once
        // One engine call for the type and one for the value; the value is read as the type it
        // is stored as, never converted.
        sqlite3_value *value = sqlite3_column_value(statement, column);
        switch (sqlite3_value_type(value)) {
        case SQLITE_INTEGER:
            cell.kind = Kind::Integer;
            cell.payload = sqlite3_value_int64(value);
            break;
        case SQLITE_FLOAT:
            cell.kind = Kind::Real;
            cell.payload = std::bit_cast<qint64>(sqlite3_value_double(value));
            break;
        case SQLITE_NULL:
            cell.kind = Kind::Null;
            break;
        case SQLITE_BLOB: {
            const auto *bytes = static_cast<const char *>(sqlite3_value_blob(value));
            cell.kind = Kind::Blob;
            cell.size = sqlite3_value_bytes(value);
            cell.payload = appendBytes(bytes, cell.size);
            break;
        }
        default: {
            // A text stored as UTF-8 is read as the bytes it is: asking for it as text would have
            // the engine copy it to end it with a zero, which the cell does not need.
            const auto *text = static_cast<const char *>(utf8Texts ? sqlite3_value_blob(value) : sqlite3_value_text(value));
            cell.kind = Kind::Text;
            cell.size = sqlite3_value_bytes(value);
            cell.payload = appendBytes(text, cell.size);
            break;
        }
        }
        m_cells.push_back(cell);
    }
}

void Dataset::Rows::store(Cell &cell, const QVariant &value)
{
    // The cell is reset first, so an invalid value leaves a default cell with no kind of value.
    cell = Cell{};
    if (!value.isValid())
        return;
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
        cell.kind = Kind::Integer;
        cell.payload = value.toLongLong();
        return;
    case QMetaType::Double:
        cell.kind = Kind::Real;
        cell.payload = std::bit_cast<qint64>(value.toDouble());
        return;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        cell.kind = Kind::Blob;
        cell.size = qint32(bytes.size());
        cell.payload = appendBytes(bytes.constData(), bytes.size());
        return;
    }
    default:
        break;
    }
    // Null is tested only after the typed cases: a null QString becomes a Null cell, while a null
    // QByteArray has become a Blob of size 0, which value reads back as a null byte array.
    if (value.isNull()) {
        cell.kind = Kind::Null;
        return;
    }
    // Any other type is stored as the UTF-8 form of its toString.
    const QByteArray text = value.toString().toUtf8();
    cell.kind = Kind::Text;
    cell.size = qint32(text.size());
    cell.payload = appendBytes(text.constData(), text.size());
}

// Gives the first seen row whose cell in column equals value, or -1.
int Dataset::Rows::find(int column, const QVariant &value) const
{
    const int rows = size();
    // An integer value only matches Integer cells, so a key stored as the text "5" is not found by
    // 5.
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) {
        // A key: compared as the number it is stored as, without making a value of every cell.
        const qint64 wanted = value.toLongLong();
        for (int row = 0; row < rows; ++row) {
            const Cell &cell = this->cell(row, column);
            if (cell.kind == Kind::Integer && cell.payload == wanted)
                return row;
        }
        return -1;
    }
    for (int row = 0; row < rows; ++row) {
        if (this->value(row, column) == value)
            return row;
    }
    return -1;
}

void Dataset::Rows::appendEmpty()
{
    // A row appended while a shown list is in use gets the next stored index and is shown last.
    if (m_showing)
        m_shown.push_back(storedSize());
    // The new row's cells are default cells until replace or store fills them.
    m_cells.resize(m_cells.size() + size_t(m_width));
}

// A list shorter than the width gives invalid values for the missing columns, so readRow's empty
// list for a vanished row leaves every cell empty.
void Dataset::Rows::replace(int row, const QList<QVariant> &values)
{
    // The replaced texts' bytes stay in the block until the rows are read again.
    for (int column = 0; column < m_width; ++column)
        store(cell(row, column), values.value(column));
}

void Dataset::Rows::removeAt(int row)
{
    if (m_showing) { // the stored row stays, shown nowhere, until the rows are read again
        m_shown.erase(m_shown.begin() + row);
        return;
    }
    // Without a shown list rows lie one after another, m_width cells each.
    const auto first = m_cells.begin() + qsizetype(row) * m_width;
    m_cells.erase(first, first + m_width);
}

// ---- Dataset ----

Dataset::Dataset(const QString &name, QObject *parent)
    : QObject(parent)
{
    // The object name is the name every error message of this dataset carries.
    setObjectName(name);
}

void Dataset::setConnection(DatabaseConnection *connection)
{
    // The old connection's aboutToClose must no longer close this dataset.
    if (m_connection)
        disconnect(m_connection, nullptr, this, nullptr);
    m_connection = connection;
    if (m_connection)
        connect(m_connection, &DatabaseConnection::aboutToClose, this, &Dataset::Close);
}

void Dataset::setSQL(const QStringList &lines)
{
    m_sql = lines;
}

void Dataset::setTable(const QString &tableName, const QString &indexFieldName)
{
    m_keyField = indexFieldName;
    // For example setTable("Series", "SeriesID") gives "select * from Series" and "order by
    // SeriesID", and SeriesID becomes the key every write selects by.
    m_sql = {QStringLiteral("select * from %1").arg(tableName), QStringLiteral("order by %1").arg(indexFieldName)};
}

void Dataset::addLookupField(const LookupField &lookup)
{
    m_lookups.append(lookup);
}

sqlite3 *Dataset::engine() const
{
    // Every engine use goes through here, so a dataset without an open connection throws instead
    // of using a null handle.
    if (!m_connection || !m_connection->Connected())
        throw DatasetError(ProgramText("DatasetNotConnected", {nameOf(*this)}));
    sqlite3 *handle = m_connection->handle();
    if (!handle)
        throw DatasetError(ProgramText("DatasetNoEngine", {nameOf(*this)}));
    return handle;
}

void Dataset::requireActive() const
{
    if (!Active())
        throw DatasetError(ProgramText("DatasetNotOpen", {nameOf(*this)}));
}

void Dataset::requireTable() const
{
    requireActive();
    // Writes need both a table (from a "select * from" text) and the key field among its columns.
    if (m_tableName.isEmpty() || fieldIndex(m_keyField) < 0)
        throw DatasetError(ProgramText("DatasetReadOnly", {nameOf(*this)}));
}

// ---- opening and reading ----

void Dataset::Open()
{
    // An open dataset is not read again; Refresh or Reopen do that.
    if (Active())
        return;
    sqlite3 *handle = engine();
    m_columns.clear();
    m_fieldNames.clear();
    m_tableName.clear();

    // With no lines value(0) is empty, nothing matches, and the text is read as a plain query.
    const QRegularExpressionMatch match = selectAllPattern().match(m_sql.value(0));
    if (match.hasMatch()) {
        m_tableName = match.captured(2);
        // Column 1 of table_info is the column name, listed in table order, which is the order
        // "select *" would give.
        Statement info(handle, QStringLiteral("PRAGMA table_info(%1)").arg(m_tableName));
        while (info.next()) {
            Column column;
            column.name = info.value(1).toString();
            column.large = m_largeFields.contains(column.name, Qt::CaseInsensitive);
            m_columns.append(column);
        }
        // table_info returns no rows for a table that does not exist.
        if (m_columns.isEmpty())
            throw DatasetError(ProgramText("TableMissing", {ProgramText::verbatim(m_tableName), ProgramText::path(m_connection->path())}));
    }
    readRows();
    setState(State::Browse);
    // An opened dataset stands on its first row with bof set, and with eof set too when there are
    // no rows.
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
    emit rowsReset();
    emit currentChanged(m_current);
}

void Dataset::Close()
{
    if (!Active())
        return;
    m_changes.clear();
    m_refusals.clear();
    // Both row stores are replaced, so their memory goes, and dropping the held rows makes the
    // next Open read every row.
    m_rows = Rows();
    m_spareRows = Rows();
    m_held.reset();
    m_current = -1;
    m_eof = m_bof = true;
    m_largeRow = -1;
    m_largeMark.reset();
    m_largeValues.clear();
    setState(State::Inactive);
    emit rowsReset();
    emit currentChanged(m_current);
}

// Lists the stored columns in table order, so the result columns line up with each column's
// storedIndex.
QString Dataset::smallColumnList() const
{
    QStringList names;
    for (const Column &column : m_columns) {
        if (column.storedIndex >= 0)
            names << column.name;
    }
    return names.join(QStringLiteral(", "));
}

QString Dataset::selectText() const
{
    return selectText(m_sql);
}

QString Dataset::selectText(QStringList lines) const
{
    if (!m_tableName.isEmpty()) {
        const QRegularExpressionMatch match = selectAllPattern().match(lines[0]);
        // For example with the columns ID, Notes (large) and Title, "select * from T" becomes
        // "select ID, Title from T".
        lines[0].replace(match.capturedStart(1), 1, smallColumnList());
    }
    return lines.join(QLatin1Char('\n'));
}

void Dataset::describeColumns()
{
    int stored = 0;
    for (Column &column : m_columns)
        column.storedIndex = column.large ? -1 : stored++;
    m_fieldNames.clear();
    for (const Column &column : std::as_const(m_columns))
        m_fieldNames << column.name;
    // Lookup fields follow the table's columns as further named fields and are computed when read,
    // never stored.
    for (qsizetype i = 0; i < m_lookups.size(); ++i) {
        Column column;
        column.name = m_lookups[i].name;
        column.lookup = static_cast<int>(i);
        m_columns.append(column);
        m_fieldNames << column.name;
    }
}

// Every row is read here, so this goes past the driver's per-cell work straight to the engine.
void Dataset::readRows()
{
    sqlite3 *handle = engine();
    // Open clears the field names, so the columns are described once per Open; a refresh keeps
    // them.
    if (!m_tableName.isEmpty() && m_fieldNames.isEmpty())
        describeColumns();
    const QString text = selectText();
    Statement statement(handle, text);
    // For a query text the columns come from the prepared statement, all of them stored.
    if (m_tableName.isEmpty() && m_fieldNames.isEmpty()) {
        for (int i = 0; i < statement.columnCount(); ++i) {
            const QString name = statement.columnName(i).remove(QLatin1Char('"'));
            m_columns.append(Column{name, -1, false, -1});
        }
        describeColumns();
    }
    // The row width: the number of columns the select text returns.
    int storedCount = 0;
    for (const Column &column : std::as_const(m_columns))
        storedCount += column.storedIndex >= 0 ? 1 : 0;
    // Only table datasets have a key column; for a query it is -1, which also turns off held rows.
    const int keyIndex = m_tableName.isEmpty() ? -1 : fieldIndex(m_keyField);
    const int keyColumn = keyIndex >= 0 ? m_columns[keyIndex].storedIndex : -1;
    const bool utf8Texts = m_connection->storesUtf8();
    m_largeRow = -1;

    if (HeldRows *held = heldRowsFor(keyColumn)) {
        // The rows held already: only each row's key is read. A row they lack (none, while the
        // file is unchanged, unless the text without its where clause has a limit) is stored as
        // it is read, and held from then on.
        std::vector<int> shown;
        shown.reserve(size_t(m_rows.storedSize()));
        while (statement.next()) {
            sqlite3_stmt *row = statement.get();
            // A row whose key is not stored as an integer, NULL for one, is never matched and is
            // read in full.
            const bool keyed = sqlite3_column_type(row, keyColumn) == SQLITE_INTEGER;
            const qint64 key = keyed ? sqlite3_column_int64(row, keyColumn) : 0;
            if (keyed) {
                if (const auto found = held->storedRowOfKey.constFind(key); found != held->storedRowOfKey.constEnd()) {
                    shown.push_back(*found);
                    continue;
                }
            }
            // New rows go to the end of the stored rows, while the shown list keeps the order this
            // read returned.
            m_rows.appendRow(row, utf8Texts);
            shown.push_back(m_rows.storedSize() - 1);
            if (keyed)
                held->storedRowOfKey.insert(key, shown.back());
        }
        m_rows.show(std::move(shown));
        return;
    }

    // The file's mark before the read: a write meanwhile can only make the held rows look older.
    const QStringList unfiltered = withoutWhere(m_sql);
    std::optional<WriteMark> mark;
    // The rows are held only when the text has no where line, so they are the full set any later
    // filter can pick from.
    if (keyColumn >= 0 && unfiltered.size() == m_sql.size())
        mark = writeMark();
    // Read into the room of the rows read before these (a refresh or a new order reads as many
    // again, a filter fewer), made as large as the most rows read so far.
    Rows rows = std::exchange(m_spareRows, Rows());
    rows.restart(storedCount);
    rows.reserve(m_lastRowCount, m_lastTextBytes);
    while (statement.next())
        rows.appendRow(statement.get(), utf8Texts);
    // The rows just replaced become the spare store for the next read.
    m_spareRows = std::exchange(m_rows, std::move(rows));
    m_lastRowCount = std::max<qsizetype>(m_lastRowCount, m_rows.size());
    m_lastTextBytes = std::max(m_lastTextBytes, m_rows.textBytes());
    m_held.reset();
    if (mark)
        m_held = HeldRows{text, *mark, false, {}};
}

Dataset::HeldRows *Dataset::heldRowsFor(int keyColumn)
{
    // Reuse needs held rows, a key column, the same select text once where lines are dropped, and
    // no write since; adding a "where Title like 'A%'" line to the held text then reads only keys.
    if (!m_held || keyColumn < 0 || selectText(withoutWhere(m_sql)) != m_held->text || writeMark() != m_held->mark)
        return nullptr;
    if (!m_held->indexed) {
        QHash<qint64, int> &index = m_held->storedRowOfKey;
        index.reserve(m_rows.storedSize());
        for (int row = 0; row < m_rows.storedSize(); ++row) {
            const std::optional<qint64> key = m_rows.storedInteger(row, keyColumn);
            // A duplicate or non-integer key drops the held rows, so this read and later ones read
            // every row in full.
            if (!key || index.contains(*key)) { // not one integer key per row: the rows are read
                m_held.reset();
                return nullptr;
            }
            index.insert(*key, row);
        }
        m_held->indexed = true;
    }
    return &*m_held;
}

QList<QVariant> Dataset::readRow(const QVariant &key) const
{
    // Returns the stored columns in stored order, as Rows::replace needs, or an empty list when no
    // row has the key.
    Statement query(engine(), QStringLiteral("select %1 from %2 where %3 = ?").arg(smallColumnList(), m_tableName, m_keyField));
    query.bind(key);
    return query.next() ? query.row() : QList<QVariant>();
}

void Dataset::loadLargeFields() const
{
    // m_largeRow names the row the large values belong to; leaveEditing sets it to -1 to force
    // this check.
    if (m_largeRow == m_current)
        return;
    const QVariant key = keyOfCurrent();
    // A row without a key, such as one not yet posted, has no large values to read.
    if (key.isNull()) {
        m_largeValues.clear();
        m_largeMark.reset();
        m_largeRow = m_current;
        return;
    }
    const WriteMark mark = writeMark();
    // The same key with nothing written since keeps the values, so a cancelled edit needs no read.
    if (m_largeMark && *m_largeMark == mark && m_largeKey == key) {
        m_largeRow = m_current;
        return;
    }
    m_largeValues.clear();
    // Were the read to throw, no mark is left to make the cleared values pass as current.
    m_largeMark.reset(); // until the read has succeeded
    QStringList names;
    for (const Column &column : m_columns) {
        if (column.large)
            names << column.name;
    }
    Statement query(engine(), QStringLiteral("select %1 from %2 where %3 = ?").arg(names.join(QStringLiteral(", ")), m_tableName, m_keyField));
    query.bind(key);
    // When the row is not found the values stay empty and value gives an invalid QVariant.
    if (query.next()) {
        for (qsizetype i = 0; i < names.size(); ++i)
            m_largeValues.insert(names[i], query.value(static_cast<int>(i)));
    }
    m_largeKey = key;
    m_largeMark = mark;
    m_largeRow = m_current;
}

// ---- fields ----

int Dataset::fieldIndex(const QString &name) const
{
    // Names compare without case; the first column with the name wins.
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

int Dataset::requireField(const QString &name) const
{
    const int index = fieldIndex(name);
    if (index < 0)
        throw DatasetError(ProgramText("FieldNotFound", {nameOf(*this), ProgramText::verbatim(name)}));
    return index;
}

Field Dataset::FieldByName(const QString &name)
{
    // The Field keeps the column's own spelling of the name, not the one asked for.
    return Field(this, m_columns[requireField(name)].name);
}

QVariant Dataset::lookupValue(int lookup, const QVariant &key) const
{
    const LookupField &field = m_lookups[lookup];
    if (key.isNull() || !field.source || !field.source->Active())
        return {};
    const int keyIndex = field.source->fieldIndex(field.sourceKey);
    const int resultIndex = field.source->fieldIndex(field.resultField);
    if (keyIndex < 0 || resultIndex < 0)
        return {};
    // A linear search through the source dataset's rows; the first row whose key equals wins.
    for (int row = 0; row < field.source->RecordCount(); ++row) {
        if (field.source->valueAt(row, keyIndex) == key) {
            const QString text = field.source->valueAt(row, resultIndex).toString();
            // With a size of 3, "Fiction" shows as "Fic"; a size of 0 or less keeps the whole
            // text.
            return field.size > 0 ? text.left(field.size) : text;
        }
    }
    return {};
}

QVariant Dataset::valueAt(int row, int index) const
{
    if (row < 0 || row >= m_rows.size() || index < 0 || index >= m_columns.size())
        return {};
    const Column &column = m_columns[index];
    if (column.lookup >= 0) {
        const LookupField &lookup = m_lookups[column.lookup];
        // On the current row a pending change of the key field is used, so the lookup follows an
        // edit before it is posted.
        const QVariant key = row == m_current && m_changes.contains(lookup.keyField)
                                 ? m_changes.value(lookup.keyField)
                                 : valueAt(row, fieldIndex(lookup.keyField));
        return lookupValue(column.lookup, key);
    }
    // Pending changes override the stored values, but only on the current row.
    if (row == m_current) {
        const auto changed = m_changes.constFind(column.name);
        if (changed != m_changes.constEnd())
            return *changed;
    }
    // A large column has no stored index and gives an invalid value here; value reads it
    // separately.
    return column.storedIndex >= 0 ? m_rows.value(row, column.storedIndex) : QVariant();
}

QVariant Dataset::value(const QString &fieldName) const
{
    const int index = requireField(fieldName);
    // With no current row every field reads as invalid.
    if (m_current < 0)
        return {};
    const Column &column = m_columns[index];
    if (!column.large)
        return valueAt(m_current, index);
    if (const auto changed = m_changes.constFind(column.name); changed != m_changes.constEnd())
        return *changed;
    // An inserted row has no stored large values yet.
    if (m_state == State::Insert)
        return {};
    loadLargeFields();
    return m_largeValues.value(column.name);
}

QVariant Dataset::checkedValue(const QString &fieldName, const QVariant &value) const
{
    using Kind = CatalogueSchema::FieldSpec::Kind;
    const std::optional<CatalogueSchema::FieldSpec> spec = CatalogueSchema::fieldSpec(m_tableName, fieldName);
    // Fields without a spec, such as those of a query dataset, and null values pass unchanged.
    if (!spec || value.isNull())
        return value;
    switch (spec->kind) {
    case Kind::Integer: {
        // A blank text in an integer field means NULL.
        if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
            return {};
        bool ok = false;
        // Any value is judged by its text: " 42 " gives 42, while "4.5" or "abc" throw.
        const qint64 number = value.toString().trimmed().toLongLong(&ok);
        if (!ok)
            throw DatasetError(ProgramText("FieldNotWholeNumber", {ProgramText::verbatim(value.toString()), ProgramText::verbatim(fieldName)}));
        // The range is inclusive at both ends.
        if (number < spec->minimum || number > spec->maximum)
            throw DatasetError(ProgramText("FieldOutOfRange", {ProgramText::number(number), ProgramText::verbatim(fieldName),
                                                               ProgramText::number(spec->minimum),
                                                               ProgramText::number(spec->maximum)}));
        return number;
    }
    case Kind::Text: {
        const QString text = value.toString();
        // A maximum of 0 means no limit; the length counts UTF-16 units.
        if (spec->maxLength > 0 && text.size() > spec->maxLength)
            throw DatasetError(
                ProgramText("FieldTooLong", {ProgramText::verbatim(fieldName), ProgramText::number(spec->maxLength)}));
        return text;
    }
    case Kind::Blob:
        break;
    }
    return value.toByteArray();
}

void Dataset::setValue(const QString &fieldName, const QVariant &value)
{
    const int index = requireField(fieldName);
    if (!isEditing())
        throw DatasetError(ProgramText("DatasetNotEditing", {nameOf(*this)}));
    const Column &column = m_columns[index];
    // The key selects the row every write goes to, and lookups are computed, so neither can be
    // set.
    if (column.lookup >= 0 || column.name.compare(m_keyField, Qt::CaseInsensitive) == 0)
        throw DatasetError(ProgramText("FieldNotChangeable", {ProgramText::verbatim(column.name)}));
    // checkedValue throws before anything is stored, so a refused value leaves the earlier change
    // in place.
    m_changes.insert(column.name, checkedValue(column.name, value));
    // A valid value replaces any text refused for the field before.
    m_refusals.remove(column.name);
    emit fieldChanged(column.name);
    // A lookup keyed by this field now shows another value, so its views hear of it too.
    for (const LookupField &lookup : std::as_const(m_lookups)) {
        if (lookup.keyField.compare(column.name, Qt::CaseInsensitive) == 0)
            emit fieldChanged(lookup.name);
    }
}

void Dataset::setTypedText(const QString &fieldName, const QString &text, const QString &refusal)
{
    const QString &name = m_columns[requireField(fieldName)].name;
    QVariant checked;
    try {
        // A refused text is kept as the field's pending change, so the editor keeps what was
        // typed, and Post throws the refusal instead of writing it.
        checked = checkedValue(name, text);
    } catch (const DatasetError &) {
        // A null passes checkedValue unchanged, so this call only throws for the reasons any
        // setValue would.
        setValue(name, QVariant()); // the same checks of state and field as any change
        m_changes.insert(name, text);
        m_refusals.insert(name, refusal);
        emit fieldChanged(name);
        return;
    }
    setValue(name, checked);
    m_refusals.remove(name);
}

QVariant Dataset::keyOfCurrent() const
{
    const int keyIndex = fieldIndex(m_keyField);
    // No key when there is no current row, no key column, or the key column is large.
    if (m_current < 0 || keyIndex < 0 || m_columns[keyIndex].storedIndex < 0)
        return {};
    return m_rows.value(m_current, m_columns[keyIndex].storedIndex);
}

int Dataset::RecordCount() const
{
    return m_rows.size();
}

int Dataset::tableRowCount() const
{
    requireTable();
    // Counting reads every leaf page of the table, and the filter asks after every keystroke:
    // the count is kept while nothing was written to the file, neither by this connection (its
    // total of changes) nor by another one (the data version, read afresh).
    const WriteMark mark = writeMark();
    // For example after a Post total changes grows and the count is taken again; scrolling alone
    // keeps it.
    if (m_tableCount && m_tableCount->mark == mark)
        return m_tableCount->rows;
    Statement count(engine(), QStringLiteral("select count(*) from %1").arg(m_tableName));
    // A count that returns no row gives 0.
    const int rows = count.next() ? count.value(0).toInt() : 0;
    m_tableCount = TableCount{mark, rows};
    return rows;
}

Dataset::WriteMark Dataset::writeMark() const
{
    sqlite3 *handle = engine();
    Statement dataVersion(handle, QStringLiteral("PRAGMA data_version"));
    return {handle, dataVersion.next() ? dataVersion.value(0).toLongLong() : -1, sqlite3_total_changes64(handle)};
}

// ---- moving ----

void Dataset::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void Dataset::setCurrent(int row)
{
    // Clamped: row 10 of 3 rows goes to 2, and no rows gives -1; views hear only when the row
    // moved.
    const int target = m_rows.isEmpty() ? -1 : std::clamp(row, 0, m_rows.size() - 1);
    const bool moved = target != m_current;
    m_current = target;
    if (moved)
        emit currentChanged(m_current);
}

// The rows changed under the views: the current row is put back at `row` (the nearest row that
// exists) before they hear of it, so that none of them sees the rows without their current row
// (a grid would clear its selection and choose it again, buttons turn off and on again). Then
// they hear of the current row, even when there is none, as its values were read again.
void Dataset::resetRows(int row)
{
    // Unlike setCurrent, the signals are sent even when the row number is unchanged.
    m_current = m_rows.isEmpty() ? -1 : std::clamp(row, 0, int(m_rows.size()) - 1);
    m_eof = m_rows.isEmpty();
    emit rowsReset();
    emit currentChanged(m_current);
}

void Dataset::checkBrowseMode()
{
    requireActive();
    if (!isEditing())
        return;
    // Post can throw, and then the move that called this does not happen and the edit stays.
    if (Modified())
        Post();
    else
        Cancel();
}

void Dataset::First()
{
    checkBrowseMode();
    setCurrent(0);
    m_bof = true;
    m_eof = m_rows.isEmpty();
}

void Dataset::Next()
{
    checkBrowseMode();
    m_bof = false;
    // At the last row Next stays and sets eof, which ends a "while not eof" loop.
    if (m_current + 1 < m_rows.size()) {
        setCurrent(m_current + 1);
        m_eof = false;
    } else {
        m_eof = true;
    }
}

void Dataset::Prior()
{
    checkBrowseMode();
    m_eof = false;
    // At the first row Prior stays and sets bof.
    if (m_current > 0) {
        setCurrent(m_current - 1);
        m_bof = false;
    } else {
        m_bof = true;
    }
}

void Dataset::Last()
{
    checkBrowseMode();
    // On no rows this makes the current row -1.
    setCurrent(m_rows.size() - 1);
    m_eof = true;
    m_bof = m_rows.isEmpty();
}

void Dataset::moveTo(int row)
{
    checkBrowseMode();
    setCurrent(row);
    // bof holds on the first row or none; eof only when there are no rows.
    m_bof = m_current <= 0;
    m_eof = m_rows.isEmpty();
}

bool Dataset::Locate(const QString &fieldName, const QVariant &value, bool partialKey)
{
    checkBrowseMode();
    const int index = requireField(fieldName);
    const QString wanted = value.toString();
    for (int row = 0; row < m_rows.size(); ++row) {
        const QVariant candidate = valueAt(row, index);
        // Texts compare case-sensitively; a partial search for an empty text matches the first
        // row, while an exact search never matches a NULL cell.
        const bool found = partialKey ? candidate.toString().startsWith(wanted)
                                      : (!candidate.isNull() && candidate.toString() == wanted);
        if (found) {
            setCurrent(row);
            m_bof = m_eof = false;
            return true;
        }
    }
    return false;
}

// ---- changing ----

void Dataset::Edit()
{
    requireTable();
    if (isEditing())
        return;
    // With no rows to edit, editing starts a new row instead.
    if (m_rows.isEmpty()) {
        Append();
        return;
    }
    m_changes.clear();
    setState(State::Edit);
}

void Dataset::Append()
{
    requireTable();
    // A pending edit is posted or cancelled before the new row is made.
    checkBrowseMode();
    // Cancel goes back to this row.
    m_rowBeforeInsert = m_current;
    m_changes.clear();
    m_rows.appendEmpty();
    m_current = m_rows.size() - 1;
    m_eof = true;
    m_bof = false;
    setState(State::Insert);
    emit rowsReset();
    emit currentChanged(m_current);
}

void Dataset::leaveEditing()
{
    m_changes.clear();
    m_refusals.clear();
    // Large values are checked again, since a post can have changed them.
    m_largeRow = -1;
    setState(State::Browse);
}

void Dataset::postUpdate()
{
    // With nothing changed no statement runs and the stored row stays as read.
    if (m_changes.isEmpty())
        return;
    QStringList assignments;
    QList<QVariant> values;
    // Names and values are taken in the same loop, so each ? gets its own field's value.
    for (auto change = m_changes.constBegin(); change != m_changes.constEnd(); ++change) {
        assignments << change.key() + QStringLiteral(" = ?");
        values << change.value();
    }
    const QVariant key = keyOfCurrent();
    Statement query(engine(), QStringLiteral("update %1 set %2 where %3 = ?").arg(m_tableName, assignments.join(QStringLiteral(", ")), m_keyField));
    query.bind(values).bind(key).run();
    // No matching row means another connection deleted it or changed its key; the throw comes
    // before leaveEditing, so the changes stay pending.
    if (query.changes() != 1)
        throw DatasetError(ProgramText("RowGone", {ProgramText::verbatim(m_keyField), ProgramText::verbatim(key.toString()),
                                                  ProgramText::verbatim(m_tableName)}));
    // The row is read back so it holds what the file now holds, not only the values sent.
    m_rows.replace(m_current, readRow(key));
}

void Dataset::postInsert()
{
    QStringList names;
    QList<QVariant> values;
    for (auto change = m_changes.constBegin(); change != m_changes.constEnd(); ++change) {
        names << change.key();
        values << change.value();
    }
    const QStringList placeholders(names.size(), QStringLiteral("?"));
    // With no field set the row takes the table's defaults.
    const QString text = names.isEmpty() ? QStringLiteral("insert into %1 default values").arg(m_tableName)
                                         : QStringLiteral("insert into %1 (%2) values (%3)")
                                               .arg(m_tableName, names.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", ")));
    Statement query(engine(), text);
    query.bind(values).run();
    // The row is read back by the engine's rowid compared with the key field, which finds it when
    // the key field holds the rowid.
    m_rows.replace(m_current, readRow(query.lastInsertId()));
}

void Dataset::Post()
{
    requireTable();
    if (!isEditing())
        return;
    // The first refused typed text stops the post and the dataset stays in editing.
    if (!m_refusals.isEmpty())
        throw TypedValueRefused(m_refusals.cbegin().value());
    if (m_state == State::Edit)
        postUpdate();
    else
        postInsert();
    leaveEditing();
    emit rowChanged(m_current);
    emit currentChanged(m_current);
}

void Dataset::Cancel()
{
    if (!isEditing())
        return;
    if (m_state == State::Insert) {
        // The row Append added exists only in memory, so removing it is all that is undone.
        m_rows.removeAt(m_current);
        m_current = -1; // the views must not read the removed row while the state changes
        leaveEditing();
        // Back to the row that was current before Append; -1 clamps to the first row when rows
        // exist.
        resetRows(m_rowBeforeInsert);
        return;
    }
    leaveEditing();
    // The stored row is unchanged, but the views must read it again to drop the edited values.
    emit currentChanged(m_current);
}

void Dataset::Delete()
{
    requireTable();
    // Deleting a row not yet posted just cancels it; nothing is in the file.
    if (m_state == State::Insert) {
        Cancel();
        return;
    }
    if (m_current < 0)
        throw DatasetError(ProgramText("NoRowToDelete", {nameOf(*this)}));
    const QVariant key = keyOfCurrent();
    Statement(engine(), QStringLiteral("delete from %1 where %2 = ?").arg(m_tableName, m_keyField)).bind(key).run();
    leaveEditing();
    const int position = m_current;
    m_rows.removeAt(position);
    // The same position now shows the next row, or the new last row when the last one went.
    resetRows(position);
}

void Dataset::Reopen(const QStringList &sql)
{
    // Pending edits are posted or cancelled first, since Close would drop them.
    if (Active())
        checkBrowseMode();
    Close();
    setSQL(sql);
    Open();
}

void Dataset::Refresh()
{
    checkBrowseMode();
    // The key and position are kept before the rows are read again, so the same row stays current
    // when its key is still there, else the same position, clamped.
    const QVariant key = keyOfCurrent();
    const int position = m_current;
    readRows();
    const int keyIndex = fieldIndex(m_keyField);
    int target = position;
    if (!key.isNull() && keyIndex >= 0 && m_columns[keyIndex].storedIndex >= 0) {
        if (const int found = m_rows.find(m_columns[keyIndex].storedIndex, key); found >= 0)
            target = found;
    }
    resetRows(target);
}
