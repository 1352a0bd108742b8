/*
 * Reads Jet 3 and Jet 4 Access files through libmdb, one row at a time. AccessDatabase checks the
 * file's header itself, then opens the file with libmdb and loads its table catalogue; its Handle
 * owns the libmdb handle, which the destructor closes. AccessTable borrows that handle: next()
 * fetches a row and rebuilds the row's null mask, and value() decodes a column from the page
 * buffer the shared handle holds, reading long texts and long binaries part by part. value()
 * therefore depends on next() being the last call that moved that page buffer.
 */
#include "data/access/AccessDatabase.h"

// glib first, outside any extern "C": mdbtools.h includes it inside one, where glib's C++ parts
// would not compile.
#include <glib.h>

#include <mdbtools.h>

#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

// libmdb marks a long value's header with these flags; the rest of its first word is the length.
constexpr guint32 LongValueInline = 0x80000000u;
constexpr guint32 LongValueSinglePage = 0x40000000u;
constexpr guint32 LongValueLengthMask = 0x3fffffffu;
// No synopsis or picture comes near this; a header claiming more is damaged.
constexpr guint32 LongestLongValue = 256u << 20;
// The bind size for ordinary texts; longText sets the bind size back to this after enlarging it.
constexpr size_t DefaultTextBuffer = MDB_BIND_SIZE;
// Only the first 32 bytes are read; the signature at offset 4 and the version byte at 0x14 both
// fall inside them.
constexpr qsizetype HeaderSize = 32;

// "The Access file '%1' is damaged: %2."
AccessError damaged(const QString &path, const ProgramText &what)
{
    // Every damage report goes through here, so each one names the file as well as the problem.
    return AccessError(ProgramText("AccessDamaged", {ProgramText::path(path), what}));
}

// Checks for a regular file before opening, so a missing path or a folder gets the not-found
// message rather than a read error. A file shorter than 32 bytes gives a shorter array, which the
// constructor rejects.
QByteArray readHeader(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile())
        throw AccessError(ProgramText("AccessFileNotFound", {ProgramText::path(path)}));
    if (!file.open(QIODevice::ReadOnly))
        throw AccessError(ProgramText("FileNotRead", {ProgramText::path(path), ProgramText::verbatim(file.errorString())}));
    return file.read(HeaderSize);
}

// libmdb converts text to the character set these name; ours is always UTF-8.
void useUtf8Text()
{
    // Both spellings are cleared, and this runs before mdb_open in the constructor.
    qunsetenv("MDBICONV");
    qunsetenv("MDB_ICONV");
}

// Byte, 16-bit and 32-bit integers all count as Integer; any type not listed here, numeric
// included, is Other.
AccessTable::ColumnKind kindOf(int type)
{
    switch (type) {
    case MDB_BOOL:
        return AccessTable::ColumnKind::Boolean;
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
        return AccessTable::ColumnKind::Integer;
    case MDB_TEXT:
        return AccessTable::ColumnKind::Text;
    case MDB_MEMO:
        return AccessTable::ColumnKind::LongText;
    case MDB_OLE:
    case MDB_BINARY:
        return AccessTable::ColumnKind::Binary;
    default:
        return AccessTable::ColumnKind::Other;
    }
}

// Takes ownership of a string libmdb allocated: it is copied into the QString and then freed with
// g_free. A null pointer gives an empty string.
QString fromLibmdb(char *text)
{
    const QString result = QString::fromUtf8(text ? text : "");
    g_free(text);
    return result;
}

} // namespace

// Keeps libmdb's type out of the header; one is created only after the catalogue has been read.
struct AccessDatabase::Handle
{
    MdbHandle *mdb = nullptr;
};

AccessDatabase::AccessDatabase(const QString &path)
    : m_path(path)
{
    const QByteArray header = readHeader(path);
    // The header must reach offset 0x14, so it needs at least 0x15 bytes, and must carry one of
    // the two signatures at offset 4. This is checked before libmdb sees the file, so a file of
    // another kind gets its own message.
    if (header.size() < 0x15 || (header.mid(4, 15) != "Standard Jet DB" && header.mid(4, 15) != "Standard ACE DB"))
        throw AccessError(ProgramText("NotAccessDatabase", {ProgramText::path(path)}));
    // An ACE signature, or a version byte at or above libmdb's Access 2007 value, is refused, so
    // only Jet 3 and Jet 4 files reach mdb_open.
    if (header.mid(4, 15) == "Standard ACE DB" || static_cast<unsigned char>(header.at(0x14)) >= MDB_VER_ACCDB_2007)
        throw AccessError(ProgramText("AccessTooNew", {ProgramText::path(path)}));
    useUtf8Text();
    MdbHandle *mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!mdb)
        throw damaged(path, ProgramText("AccessNotOpened"));
    // No Handle owns the libmdb handle yet, so it is closed here by hand before throwing.
    if (!mdb_read_catalog(mdb, MDB_TABLE)) {
        mdb_close(mdb);
        throw damaged(path, ProgramText("AccessTablesUnreadable"));
    }
    // Set last: when a constructor throws, its destructor does not run, so the destructor always
    // finds a handle.
    m_handle = std::make_unique<Handle>(Handle{mdb});
}

AccessDatabase::~AccessDatabase()
{
    mdb_close(m_handle->mdb);
}

int AccessDatabase::jetVersion() const
{
    // Any version other than Jet 3 reports 4; the constructor has already refused ACE files.
    return m_handle->mdb->f->jet_version == MDB_VER_JET3 ? 3 : 4;
}

QStringList AccessDatabase::tableNames() const
{
    QStringList names;
    // Walks the whole catalogue read in the constructor, keeping only table entries that
    // mdb_is_user_table accepts, in catalogue order.
    for (guint i = 0; i < m_handle->mdb->num_catalog; ++i) {
        auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(m_handle->mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
            names << QString::fromUtf8(entry->object_name);
    }
    return names;
}

AccessTable::AccessTable(AccessDatabase &database, const QString &name)
    : m_database(database)
    , m_name(name)
{
    // Held in a non-const QByteArray because mdb_read_table_by_name is given a mutable char
    // pointer.
    QByteArray tableName = name.toUtf8();
    m_table = mdb_read_table_by_name(database.m_handle->mdb, tableName.data(), MDB_TABLE);
    if (!m_table)
        throw AccessError(ProgramText("AccessTableMissing", {ProgramText::path(database.path()), ProgramText::verbatim(name)}));
    // The table definition is freed before throwing, since the destructor will not run for a
    // constructor that throws.
    if (!mdb_read_columns(m_table)) {
        mdb_free_tabledef(m_table);
        throw damaged(database.path(), ProgramText("AccessColumnsUnreadable", {ProgramText::verbatim(name)}));
    }
    // A part of a long binary value is at most one page; libmdb copies it into this buffer.
    m_chunk = QByteArray(2 * MDB_PGSIZE, Qt::Uninitialized);
    for (guint i = 0; i < m_table->num_cols; ++i) {
        const auto *column = static_cast<MdbColumn *>(g_ptr_array_index(m_table->columns, i));
        // m_columns follows libmdb's column order, so the index i here is the index value() later
        // takes.
        m_columns.append({QString::fromUtf8(column->name), kindOf(column->col_type), column->col_type});
        // Only long binaries are bound: libmdb copies their 12-byte header there while reading a
        // row. Everything else is read from the row's page when asked for.
        if (column->col_type == MDB_OLE)
            mdb_bind_column(m_table, int(i) + 1, m_chunk.data(), nullptr);
    }
    // Every column reads as NULL until the first next() fills the mask.
    m_nulls.fill(true, m_columns.size());
    // Rewound so that the first next() returns the first row.
    mdb_rewind_table(m_table);
}

AccessTable::~AccessTable()
{
    mdb_free_tabledef(m_table);
}

int AccessTable::columnIndex(const QString &name) const
{
    // A linear search that ignores case; if two names differ only in case, the first one wins.
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

bool AccessTable::next()
{
    if (!mdb_fetch_row(m_table))
        return false;
    // libmdb gives a zero-length text and a NULL alike; the row's null mask tells them apart.
    // The row just read is still on the current page.
    MdbHandle *mdb = m_database.m_handle->mdb;
    int start = 0;
    size_t size = 0;
    // Reset first, so any column that mdb_crack_row does not report stays NULL.
    m_nulls.fill(true);
    // cur_row has already moved past the row mdb_fetch_row returned, so one less addresses that
    // row.
    if (mdb_find_row(mdb, int(m_table->cur_row) - 1, &start, &size) != 0)
        throw damaged(m_database.path(), ProgramText("AccessRowUnreadable", {ProgramText::verbatim(m_name)}));
    QList<MdbField> fields(m_columns.size());
    const int cracked = mdb_crack_row(m_table, start & 0x1fff, size, fields.data());
    // Bounded both by the count mdb_crack_row reports and by the size of the field array.
    for (int i = 0; i < cracked && i < int(fields.size()); ++i) {
        // A column number outside the table is ignored rather than indexed.
        if (fields[i].colnum >= 0 && fields[i].colnum < m_nulls.size())
            m_nulls[fields[i].colnum] = fields[i].is_null != 0;
    }
    return true;
}

bool AccessTable::isNull(int column) const
{
    // A column outside the table reads as NULL.
    return m_nulls.value(column, true);
}

QVariant AccessTable::value(int column)
{
    // An out-of-range column gives an invalid QVariant, the same as NULL.
    if (column < 0 || column >= m_columns.size())
        return {};
    const Column &spec = m_columns[column];
    // Booleans live in the null mask itself: a set bit is true.
    if (spec.kind == ColumnKind::Boolean)
        return !isNull(column);
    if (isNull(column))
        return {};
    MdbHandle *mdb = m_database.m_handle->mdb;
    auto *col = static_cast<MdbColumn *>(g_ptr_array_index(m_table->columns, column));
    // Offsets into mdb->pg_buf, set for each column when the current row was read.
    const int start = col->cur_value_start;
    const int length = col->cur_value_len;
    switch (spec.accessType) {
    case MDB_BYTE:
        return qint64(mdb_get_byte(mdb->pg_buf, start));
    case MDB_INT:
        // The casts sign-extend: a stored 16-bit 0xFFFF comes back as -1, not 65535.
        return qint64(static_cast<qint16>(mdb_get_int16(mdb->pg_buf, start)));
    case MDB_LONGINT:
        return qint64(static_cast<qint32>(mdb_get_int32(mdb->pg_buf, start)));
    case MDB_TEXT:
        // A zero-length text that is not NULL comes back as an empty QString, which stays distinct
        // from NULL's invalid variant.
        if (length == 0)
            return QStringLiteral("");
        // Set before each conversion, so a short text is always converted with the default buffer,
        // whatever size was set before.
        mdb_set_bind_size(mdb, DefaultTextBuffer);
        return fromLibmdb(mdb_col_to_string(mdb, mdb->pg_buf, start, MDB_TEXT, length));
    case MDB_MEMO:
        return longText(column);
    case MDB_OLE:
        return longBinary(column);
    case MDB_BINARY:
        // Short binaries are copied straight from the page, length bytes from start.
        return QByteArray(reinterpret_cast<const char *>(mdb->pg_buf) + start, length);
    case MDB_NUMERIC:
        // Numerics are converted with the column's own scale and precision and returned as text.
        return fromLibmdb(mdb_numeric_to_string(mdb, start, col->col_scale, col->col_prec));
    default:
        return fromLibmdb(mdb_col_to_string(mdb, mdb->pg_buf, start, spec.accessType, length));
    }
}

QString AccessTable::longText(int column)
{
    MdbHandle *mdb = m_database.m_handle->mdb;
    auto *col = static_cast<MdbColumn *>(g_ptr_array_index(m_table->columns, column));
    // A value shorter than the long-value header has no length word, so it is read as empty text.
    if (col->cur_value_len < MDB_MEMO_OVERHEAD)
        return QStringLiteral("");
    // The length is the first word of the header with its flag bits masked off.
    const guint32 stored = guint32(mdb_get_int32(mdb->pg_buf, col->cur_value_start)) & LongValueLengthMask;
    if (stored > LongestLongValue)
        throw damaged(m_database.path(), ProgramText("AccessLongValueTooLarge", {ProgramText::verbatim(m_name), ProgramText::number(stored)}));
    if (stored == 0)
        return QStringLiteral("");
    // libmdb writes the text as UTF-8 into a buffer of the bind size and cuts what does not fit.
    // A stored byte never becomes more than three UTF-8 bytes, so this size holds any text whole.
    const size_t buffer = std::max<size_t>(DefaultTextBuffer, size_t(stored) * 3 + 16);
    mdb_set_bind_size(mdb, buffer);
    char *text = mdb_col_to_string(mdb, mdb->pg_buf, col->cur_value_start, MDB_MEMO, col->cur_value_len);
    const size_t converted = text ? std::strlen(text) : 0;
    // Restored before the check below, so the bind size is back to its default even when that
    // check throws.
    mdb_set_bind_size(mdb, DefaultTextBuffer);
    // A result that fills the buffer up to its last byte may have been cut, so it is treated as
    // not whole.
    if (converted + 1 >= buffer) {
        g_free(text);
        throw damaged(m_database.path(), ProgramText("AccessLongTextNotWhole", {ProgramText::verbatim(m_name)}));
    }
    return fromLibmdb(text);
}

QByteArray AccessTable::longBinary(int column)
{
    MdbHandle *mdb = m_database.m_handle->mdb;
    auto *col = static_cast<MdbColumn *>(g_ptr_array_index(m_table->columns, column));
    // An empty but non-null array, so the value is not taken for NULL.
    if (col->cur_value_len < MDB_MEMO_OVERHEAD)
        return QByteArray("");
    char header[MDB_MEMO_OVERHEAD];
    // The header is copied into a local array, and that copy is what every mdb_ole_read and
    // mdb_ole_read_next call works from.
    std::memcpy(header, mdb->pg_buf + col->cur_value_start, MDB_MEMO_OVERHEAD);
    const guint32 word = guint32(mdb_get_int32(header, 0));
    const guint32 stored = word & LongValueLengthMask;
    const ProgramText table = ProgramText::verbatim(m_name);
    // Checked before reserve, so a damaged length cannot make reserve ask for more than 256 MiB.
    if (stored > LongestLongValue)
        throw damaged(m_database.path(), ProgramText("AccessLongValueTooLarge", {table, ProgramText::number(stored)}));
    QByteArray value;
    value.reserve(qsizetype(stored));
    // The first part lands in m_chunk, whose size is passed as the limit.
    size_t part = mdb_ole_read(mdb, col, header, size_t(m_chunk.size()));
    while (part > 0) {
        // Each part must fit the chunk, and the running total must never pass the stored length.
        if (part > size_t(m_chunk.size()) || value.size() + qsizetype(part) > qsizetype(stored))
            throw damaged(m_database.path(), ProgramText("AccessLongValueTooLong", {table}));
        value.append(m_chunk.constData(), qsizetype(part));
        // With the inline or single-page flag the first part is the whole value, so no next part
        // is read.
        if (word & (LongValueInline | LongValueSinglePage))
            break;
        part = mdb_ole_read_next(mdb, col, header);
    }
    // For example, a stored length of 5000 whose parts add up to 4096 throws
    // AccessLongValueNotWhole with 4096 and 5000.
    if (value.size() != qsizetype(stored))
        throw damaged(m_database.path(), ProgramText("AccessLongValueNotWhole", {table, ProgramText::number(value.size()), ProgramText::number(stored)}));
    // A zero length can leave the array null; an empty non-null array keeps an empty value
    // distinct from NULL.
    if (value.isNull())
        value = QByteArray("");
    return value;
}
