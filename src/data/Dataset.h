#pragma once

#include "app/UserError.h"
#include "data/DatabaseConnection.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <string>
#include <vector>

class Dataset;
struct sqlite3_stmt;

class DatasetError : public UserError
{
    using UserError::UserError;
};

// A post refused because a field holds a typed text its column cannot take (a number out of
// range): the user's input to correct, not a failure of the database.
class TypedValueRefused : public DatasetError
{
    using DatasetError::DatasetError;
};

// A handle on one field of a dataset's current row.
class Field
{
public:
    Field(Dataset *dataset, QString name)
        : m_dataset(dataset)
        , m_name(std::move(name))
    {
    }

    const QString &name() const { return m_name; }
    QVariant value() const;
    bool isNull() const;
    QString AsString() const;   // empty for NULL
    int AsInteger() const;      // 0 for NULL
    QByteArray AsBytes() const;
    void setValue(const QVariant &value);
    void setAsString(const QString &text); // an empty text stores NULL in a number field
    void clear();


private:
    Dataset *m_dataset;
    QString m_name;
};

// A look-up field: shows a column of another dataset's row whose key matches one of ours.
struct LookupField
{
    QString name;          // "formato"
    QString keyField;      // our column holding the key: "iFormato"
    Dataset *source = nullptr;
    QString sourceKey;     // "ID"
    QString resultField;   // "nome_formato"
    int size = 0;          // at most this many characters; 0 for all
};

// Rows of one query over one connection, with a current row and the editing states that the
// windows rely on: browsing, editing the current row, inserting a new one. Posting writes the
// row to the database at once; the key column finds it again.
//
// Large columns (pictures, synopses) are never read in bulk: a "select * from <table>" text
// reads the other columns of every row, and the large ones are fetched for the current row
// only, when asked for.
class Dataset : public QObject
{
    Q_OBJECT

public:
    enum class State { Inactive, Browse, Edit, Insert };
    Q_ENUM(State)

    explicit Dataset(const QString &name, QObject *parent = nullptr);

    void setConnection(DatabaseConnection *connection);
    DatabaseConnection *connection() const { return m_connection; }

    // The query text, a list of lines joined by line breaks when opened.
    QStringList SQL() const { return m_sql; }
    void setSQL(const QStringList &lines);
    // All rows of a table ordered by an index column.
    void setTable(const QString &tableName, const QString &indexFieldName);
    void setKeyField(const QString &name) { m_keyField = name; }
    void setLargeFields(const QStringList &names) { m_largeFields = names; }
    void addLookupField(const LookupField &lookup);

    void Open();
    void Close();
    bool Active() const { return m_state != State::Inactive; }
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    bool Modified() const { return !m_changes.isEmpty(); }

    int RecordCount() const;
    // The rows of the table itself, whatever the query's conditions leave out.
    int tableRowCount() const;
    bool IsEmpty() const { return RecordCount() == 0; }
    int RecNo() const { return m_current; } // 0-based; -1 without rows
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }

    // Moving ends a pending edit first: a changed row is posted, an unchanged one left.
    void First();
    void Next();
    void Prior();
    void Last();
    void moveTo(int row);
    bool Locate(const QString &fieldName, const QVariant &value, bool partialKey = false);

    const QStringList &fieldNames() const { return m_fieldNames; }
    int fieldIndex(const QString &name) const;
    Field FieldByName(const QString &name);
    QVariant value(const QString &fieldName) const;
    void setValue(const QString &fieldName, const QVariant &value);
    // A field of any row, for views over all rows; large fields read as null here.
    QVariant valueAt(int row, int fieldIndex) const;
    // The user's text for a field, as typed into its box. A text the field can hold is set as
    // setValue sets it; one it cannot hold (a number too large, a sign alone) is kept as typed,
    // so the field reads it back, and refuses every post with `refusal` until it is replaced.
    void setTypedText(const QString &fieldName, const QString &text, const QString &refusal);

    void Edit();   // on an empty dataset this appends, as typing into an empty form does
    void Append();
    void Post();
    void Cancel();
    void Delete();
    // The re-reads. Each ends an edit in progress first, as moving does: a changed row is
    // posted, an unchanged edit dropped. When that post fails nothing is read: the error is
    // thrown and the row stays in editing with the user's values.
    // Refresh reads the rows of the same query again, the current row kept by its key.
    void Refresh();
    // Reopen reads the rows of another query text (a new order, a filter); the first row is current.
    void Reopen(const QStringList &sql);

    // The query text as it runs: the dataset's text with "*" narrowed to the columns read with
    // every row (the large ones are read for the current row only).
    QString selectText() const;

signals:
    void stateChanged(Dataset::State state);
    // The current row is another one, or its values were read again.
    void currentChanged(int row);
    // The rows were read anew, or a row was added or removed.
    void rowsReset();
    // One row's stored values changed.
    void rowChanged(int row);
    // A field of the current row was given a new value while editing.
    void fieldChanged(const QString &fieldName);

private:
    struct Column
    {
        QString name;
        int storedIndex = -1; // index into a row's values; -1 for large and look-up fields
        bool large = false;
        int lookup = -1;      // index into m_lookups
    };

    // What tells whether the file was written between two moments.
    struct WriteMark
    {
        sqlite3 *handle;
        qint64 dataVersion; // changes with another connection's writes
        qint64 ownChanges;  // changes with this connection's writes
        friend bool operator==(const WriteMark &, const WriteMark &) = default;
    };
    WriteMark writeMark() const;
    // The stored values of all rows, row after row, `width` cells each. A cell is 16 bytes that
    // hold a number, or the place of a text's UTF-8 bytes in one shared block: reading a large
    // catalogue makes two allocations, not one per cell, and a text becomes a QString only when
    // someone reads it (the grid reads the rows it shows). The rows shown may be some of the
    // stored ones, in an order of their own (show()); rows are counted and numbered as shown.
    class Rows
    {
    public:
        explicit Rows(int width = 0);
        // Empties the store for rows `width` cells wide, keeping the room it has.
        void restart(int width);
        int size() const { return m_showing ? static_cast<int>(m_shown.size()) : storedSize(); }
        bool isEmpty() const { return size() == 0; }
        int storedSize() const { return m_width > 0 ? static_cast<int>(m_cells.size() / size_t(m_width)) : 0; }
        // Shows these stored rows, in this order, in place of all of them in the order stored.
        void show(std::vector<int> storedRows);
        // The integer a stored row holds in `column`; none for a cell of another kind.
        std::optional<qint64> storedInteger(int storedRow, int column) const;
        QVariant value(int row, int column) const;
        // The first row whose cell in `column` equals `value`; -1 when none does.
        int find(int column, const QVariant &value) const;
        // Room for about this many rows and bytes of text, so that reading does not reallocate.
        void reserve(qsizetype rows, qsizetype textBytes);
        qsizetype textBytes() const { return qsizetype(m_bytes.size()); }
        // Appends the current row of a statement whose first `width` columns are the cells. With
        // `utf8Texts` (a database that stores UTF-8) texts are taken as they are stored.
        void appendRow(sqlite3_stmt *statement, bool utf8Texts);
        void appendEmpty();
        void replace(int row, const QList<QVariant> &values); // values missing from the list read as invalid
        void removeAt(int row);

    private:
        enum class Kind : quint8 { Invalid, Null, Integer, Real, Text, Blob };
        struct Cell
        {
            qint64 payload = 0; // the integer, the real's bits, or the offset of the bytes
            qint32 size = 0;    // bytes of a text or blob
            Kind kind = Kind::Invalid;
        };
        void store(Cell &cell, const QVariant &value);
        qint64 appendBytes(const char *bytes, qsizetype size);
        int storedRow(int row) const { return m_showing ? m_shown[size_t(row)] : row; }
        Cell &cell(int row, int column) { return m_cells[size_t(storedRow(row)) * size_t(m_width) + size_t(column)]; }
        const Cell &cell(int row, int column) const
        {
            return m_cells[size_t(storedRow(row)) * size_t(m_width) + size_t(column)];
        }

        int m_width;
        std::vector<Cell> m_cells;
        std::string m_bytes;
        bool m_showing = false;
        std::vector<int> m_shown; // the stored rows shown, when m_showing
    };

    // Rows read by a text without a where clause, kept to answer the same text with one: while
    // the file is not written, a series it finds again is the row held, not read a second time
    // (every letter typed into the quick filter reads the rows).
    struct HeldRows
    {
        QString text;          // the text read, with any where clause left out
        WriteMark mark;        // the file's mark before the rows were read
        bool indexed = false;  // whether storedRowOfKey has been made
        QHash<qint64, int> storedRowOfKey;
    };
    // The held rows that answer the query text, their keys (stored in `keyColumn`) indexed; none
    // when the rows are not held (another text, a write since, keys not one integer per row).
    HeldRows *heldRowsFor(int keyColumn);

    // The engine's handle of the connection; throws when it is not connected.
    sqlite3 *engine() const;
    void requireActive() const;
    // The index of the field; throws when the dataset has no such field.
    int requireField(const QString &name) const;
    void requireTable() const;
    void describeColumns();
    QString smallColumnList() const;
    QString selectText(QStringList lines) const;
    void readRows();
    QList<QVariant> readRow(const QVariant &key) const;
    void loadLargeFields() const;
    QVariant lookupValue(int lookup, const QVariant &key) const;
    QVariant keyOfCurrent() const;
    QVariant checkedValue(const QString &fieldName, const QVariant &value) const;
    void checkBrowseMode();
    void setState(State state);
    void setCurrent(int row);
    void resetRows(int row);
    void leaveEditing();
    void postUpdate();
    void postInsert();

    QPointer<DatabaseConnection> m_connection;
    QStringList m_sql;
    QString m_tableName;   // the table written to; empty for read-only texts
    QString m_keyField = QStringLiteral("PK");
    QStringList m_largeFields;
    QList<LookupField> m_lookups;

    QList<Column> m_columns;
    QStringList m_fieldNames;
    Rows m_rows;
    Rows m_spareRows; // the rows read before the present ones: their room is read into next
    std::optional<HeldRows> m_held; // what m_rows holds, when it answers texts with a where clause
    // The most rows and text bytes read so far, kept across Close() so that reading again reserves enough.
    qsizetype m_lastRowCount = 0;
    qsizetype m_lastTextBytes = 0;
    // The table's rows as last counted, and the file's mark then.
    struct TableCount
    {
        WriteMark mark;
        int rows;
    };
    mutable std::optional<TableCount> m_tableCount;
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
    State m_state = State::Inactive;

    QHash<QString, QVariant> m_changes; // edit buffer, by field name
    QHash<QString, QString> m_refusals;  // typed texts the fields cannot hold: why a post fails
    int m_rowBeforeInsert = -1;

    // The large fields of one row, read for the current row: a re-read of the rows that finds the
    // same series current, in a file not written since (every letter typed into a filter), keeps them.
    mutable int m_largeRow = -1; // the row whose large fields are cached; -1 until asked again
    mutable QVariant m_largeKey;
    mutable std::optional<WriteMark> m_largeMark;
    mutable QHash<QString, QVariant> m_largeValues;
};
