#pragma once

// The floor of the query comparisons: SQLite's own API running a query text over a catalogue and
// reading every value of every row (as the sqlite3 shell does before it prints), with SQLite's
// built-in collations; the catalogue's folding function is registered only where asked, so a
// filter's floor folds as the program does.

#include "data/TextCollation.h"

#include <QString>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

class SqliteFloor
{
public:
    enum class Folding { BuiltInOnly, CatalogueFolding };
    enum class Access { ReadOnly, ReadWrite };

    SqliteFloor(const QString &databasePath, Folding folding, Access access = Access::ReadOnly)
    {
        const int flags = access == Access::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
        if (sqlite3_open_v2(databasePath.toUtf8().constData(), &m_handle, flags, nullptr) != SQLITE_OK)
            fail("open");
        if (folding == Folding::CatalogueFolding && !installCatalogueFolding(m_handle))
            fail("folding");
    }
    ~SqliteFloor() { sqlite3_close(m_handle); }
    SqliteFloor(const SqliteFloor &) = delete;
    SqliteFloor &operator=(const SqliteFloor &) = delete;

    // Runs statements that return no rows (or whose rows are of no interest).
    void execute(const QString &text)
    {
        if (sqlite3_exec(m_handle, text.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sqlite3_errmsg(m_handle));
    }

    // Runs the text, prepared anew as the shell prepares each statement; returns the rows read.
    int run(const QString &text)
    {
        sqlite3_stmt *statement = nullptr;
        const QByteArray utf8 = text.toUtf8();
        if (sqlite3_prepare_v2(m_handle, utf8.constData(), int(utf8.size()), &statement, nullptr) != SQLITE_OK)
            fail(sqlite3_errmsg(m_handle));
        int rows = 0;
        const int columns = sqlite3_column_count(statement);
        size_t touched = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            ++rows;
            for (int i = 0; i < columns; ++i) {
                // One engine call per cell, the fewest there are; the value read as it is stored.
                sqlite3_value *value = sqlite3_column_value(statement, i);
                if (sqlite3_value_type(value) == SQLITE_INTEGER)
                    touched += size_t(sqlite3_value_int64(value));
                else if (const unsigned char *text = sqlite3_value_text(value))
                    touched += text[0];
            }
        }
        sqlite3_finalize(statement);
        m_sink += touched;
        return rows;
    }

private:
    [[noreturn]] static void fail(const char *what)
    {
        std::fprintf(stderr, "floor: %s\n", what);
        std::exit(1);
    }

    sqlite3 *m_handle = nullptr;
    size_t m_sink = 0; // keeps the reads from being optimised away
};
