#pragma once

#include "app/UserError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// mdbtools' table type, kept out of every other file.
struct S_MdbTableDef;

// A Microsoft Access file that cannot be read: the message names the file and what is wrong.
class AccessError : public UserError
{
    using UserError::UserError;
};

// One Microsoft Access database (Jet 3 or Jet 4 .mdb), opened read-only through mdbtools' libmdb.
class AccessDatabase
{
public:
    // Throws AccessError for a missing or unreadable file, an .accdb file (Access 2007 and
    // later) and a file libmdb cannot make sense of.
    explicit AccessDatabase(const QString &path);
    ~AccessDatabase();
    AccessDatabase(const AccessDatabase &) = delete;
    AccessDatabase &operator=(const AccessDatabase &) = delete;

    const QString &path() const { return m_path; }
    // 3 for Access 97 files, 4 for Access 2000 to 2003 files.
    int jetVersion() const;
    // The user tables, in catalogue order.
    QStringList tableNames() const;

private:
    friend class AccessTable;
    struct Handle; // libmdb's handle of the open file
    QString m_path;
    std::unique_ptr<Handle> m_handle;
};

// The rows of one table, read one at a time: only the current row's values are in memory, and
// a long text or a picture is read from the file when it is asked for.
class AccessTable
{
public:
    enum class ColumnKind { Boolean, Integer, Text, LongText, Binary, Other };
    struct Column
    {
        QString name;
        ColumnKind kind = ColumnKind::Other;
        int accessType = 0; // libmdb's type code
    };

    // Throws AccessError when the table does not exist or its definition cannot be read.
    AccessTable(AccessDatabase &database, const QString &name);
    ~AccessTable();
    AccessTable(const AccessTable &) = delete;
    AccessTable &operator=(const AccessTable &) = delete;

    const QString &name() const { return m_name; }
    const QList<Column> &columns() const { return m_columns; }
    // The position of a column by name (case-insensitive), or -1.
    int columnIndex(const QString &name) const;

    // Moves to the next live row (deleted rows are passed over); false after the last one.
    bool next();

    // The current row's value of a column: null for NULL; a Boolean as bool; an integer as
    // qint64; a text (a zero-length one included) as QString; a long binary value (OLE object)
    // or a binary as QByteArray; anything else as libmdb writes it as text.
    // Throws AccessError when a long value cannot be read whole.
    QVariant value(int column);

private:
    bool isNull(int column) const;
    QString longText(int column);
    QByteArray longBinary(int column);

    AccessDatabase &m_database;
    QString m_name;
    S_MdbTableDef *m_table = nullptr;
    QList<Column> m_columns;
    QList<bool> m_nulls;             // of the current row, by column
    QByteArray m_chunk;              // where libmdb copies one page's part of a long value
};
