#include "app/WorkFileCheck.h"

#include "app/ProfileText.h"
#include "app/uSettings.h"
#include "platform/FileAccess.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sqlite3.h>

namespace workfilecheck {

namespace {

ProgramText describeRows(const QStringList &rows)
{
    const ProgramText first = rows.isEmpty() ? ProgramText("ProblemNoAnswer") : ProgramText::verbatim(rows.first());
    return rows.size() > 1 ? ProgramText("ProblemsMore", {first, ProgramText::number(rows.size() - 1)})
                           : first;
}

} // namespace

ProgramText databaseProblem(const QString &path)
{
    QFile file(path);
    if (const QString reason = platform::openRegularFile(file); !reason.isEmpty())
        return ProgramText("ProblemUnreadable", {ProgramText::verbatim(reason)});
    const uSettings::PlainKind kind = uSettings::recognisePlain(file.read(100));
    file.close();
    if (kind != uSettings::PlainKind::SQLite)
        return ProgramText("ProblemNotDatabase", {uSettings::describe(kind)});

    sqlite3 *database = nullptr;
    const QByteArray name = QFile::encodeName(path);
    // Read-write: a hot journal can only be rolled back by a connection that may write.
    int status = sqlite3_open_v2(name.constData(), &database, SQLITE_OPEN_READWRITE, nullptr);
    QStringList rows;
    if (status == SQLITE_OK) {
        sqlite3_busy_timeout(database, 2000);
        sqlite3_stmt *statement = nullptr;
        // Deliberately without the program's own text collation: no index of the catalogue uses
        // one, so the check needs only SQLite's built-in ones.
        status = sqlite3_prepare_v2(database, "PRAGMA integrity_check(20)", -1, &statement, nullptr);
        while (status == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
            rows << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
        if (status == SQLITE_OK)
            status = sqlite3_finalize(statement);
    }
    const QString engineError = database ? QString::fromUtf8(sqlite3_errmsg(database)) : QStringLiteral("out of memory");
    sqlite3_close(database);

    if (status != SQLITE_OK)
        return ProgramText("ProblemSQLiteCannotRead", {ProgramText::verbatim(engineError)});
    if (rows != QStringList{QStringLiteral("ok")})
        return ProgramText("ProblemSQLiteDamaged", {describeRows(rows)});
    // A journal may still lie beside it: one that was never made valid (the process died before
    // the journal was synced, so the database had not been touched). SQLite passes over such a
    // journal and replaces it at the next write; a valid one it would have rolled back above, or
    // failed to read.
    return {};
}

ProgramText settingsProblem(const QString &path)
{
    QFile file(path);
    if (const QString reason = platform::openRegularFile(file); !reason.isEmpty())
        return ProgramText("ProblemUnreadable", {ProgramText::verbatim(reason)});
    if (file.size() > uSettings::LargestSettingsFile)
        return ProgramText("ProblemTooLarge");
    const QByteArray bytes = file.readAll();
    if (bytes.trimmed().isEmpty())
        return ProgramText("ProblemEmpty");
    if (!ProfileText::isText(bytes))
        return ProgramText("ProblemNotText");
    if (!ProfileText(bytes).hasSection("General"))
        return ProgramText("ProblemNoGeneral");
    return {};
}

QStringList databaseSideFiles(const QString &path)
{
    QStringList present;
    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        const QString side = path + QLatin1String(suffix);
        if (QFileInfo::exists(side))
            present << side;
    }
    return present;
}

} // namespace workfilecheck
