#include "data/GenreRewrite.h"

#include "data/DatabaseConnection.h"
#include "data/GenreVocabulary.h"

#include <sqlite3.h>

#include <memory>

namespace {

// The vocabulary file's name on the series connection while the rewrite runs.
constexpr const char *VocabularySchema = "genre_vocabulary";

struct StatementFinalizer
{
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// What the engine was doing when a call failed; its message names it.
enum class Task { Rewrite, Read };

[[noreturn]] void fail(Task task, const ProgramText &reason)
{
    throw DatabaseError(ProgramText(task == Task::Rewrite ? "GenresNotRewritten" : "GenresNotRead", {reason}));
}

// The engine of one connection; a call that fails throws the engine's reason.
class Engine
{
public:
    Engine(sqlite3 *handle, Task task)
        : m_handle(handle)
        , m_task(task)
    {
    }

    [[noreturn]] void fail() const { ::fail(m_task, ProgramText::verbatim(QString::fromUtf8(sqlite3_errmsg(m_handle)))); }

    Statement prepare(const QByteArray &text) const
    {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(m_handle, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK)
            fail();
        return Statement(statement);
    }

    void bind(sqlite3_stmt *statement, int index, const QString &text) const
    {
        const QByteArray utf8 = text.toUtf8();
        if (sqlite3_bind_text(statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
            fail();
    }

    // Runs a statement that returns no rows, then makes it ready to run again.
    void step(sqlite3_stmt *statement) const
    {
        const int result = sqlite3_step(statement);
        sqlite3_reset(statement);
        if (result != SQLITE_DONE)
            fail();
    }

    // Runs statements whose rows, if any, are of no interest (a pragma answers with one).
    void execute(const QByteArray &text) const
    {
        if (sqlite3_exec(m_handle, text.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            fail();
    }

    bool inTransaction() const { return sqlite3_get_autocommit(m_handle) == 0; }

private:
    sqlite3 *m_handle;
    Task m_task;
};

sqlite3 *openHandle(DatabaseConnection &connection, Task task)
{
    sqlite3 *handle = connection.Connected() ? connection.handle() : nullptr;
    if (!handle)
        fail(task, ProgramText("DatabaseNotConnected", {ProgramText::verbatim(connection.objectName())}));
    return handle;
}

// The one value a pragma answers with, as text.
QByteArray pragmaValue(const Engine &engine, const QByteArray &pragma)
{
    const Statement statement = engine.prepare(pragma);
    if (sqlite3_step(statement.get()) != SQLITE_ROW)
        engine.fail();
    return QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), 0)));
}

// The rewrite proper, inside the transaction.
GenreRewrite::Outcome rewrite(const Engine &engine, const GenreVocabulary::Translation &translation)
{
    GenreRewrite::Outcome outcome;
    const Statement vocabulary =
        engine.prepare(QByteArray("UPDATE ") + VocabularySchema + ".generos SET nome_genero = ?1 WHERE ID = ?2");
    for (int id = 1; id <= translation.newNames().size(); ++id) {
        engine.bind(vocabulary.get(), 1, translation.newNames()[id - 1]);
        sqlite3_bind_int(vocabulary.get(), 2, id);
        engine.step(vocabulary.get());
        ++outcome.vocabularyRows;
    }

    // Read first, write afterwards: the texts are never written while the table is being read.
    QList<std::pair<qint64, QString>> changed;
    const Statement texts = engine.prepare("SELECT PK, genero FROM main.serie WHERE genero <> ''");
    int result = SQLITE_ROW;
    while ((result = sqlite3_step(texts.get())) == SQLITE_ROW) {
        const auto *utf8 = reinterpret_cast<const char *>(sqlite3_column_text(texts.get(), 1));
        const QString text = QString::fromUtf8(utf8, sqlite3_column_bytes(texts.get(), 1));
        QString rewritten = translation.apply(text);
        if (rewritten != text)
            changed.append({sqlite3_column_int64(texts.get(), 0), std::move(rewritten)});
    }
    if (result != SQLITE_DONE)
        engine.fail();

    const Statement update = engine.prepare("UPDATE main.serie SET genero = ?1 WHERE PK = ?2");
    for (const auto &[key, text] : std::as_const(changed)) {
        engine.bind(update.get(), 1, text);
        sqlite3_bind_int64(update.get(), 2, key);
        engine.step(update.get());
    }
    outcome.seriesRows = int(changed.size());
    return outcome;
}

} // namespace

namespace GenreRewrite {

Outcome run(DatabaseConnection &forgen, DatabaseConnection &series, int fromLanguage, int toLanguage)
{
    const GenreVocabulary::Translation translation(fromLanguage, toLanguage);
    if (translation.newNames().size() != GenreVocabulary::Count)
        fail(Task::Rewrite, ProgramText("LanguageHasNoGenres", {ProgramText::number(toLanguage)}));
    openHandle(forgen, Task::Rewrite);
    const Engine engine(openHandle(series, Task::Rewrite), Task::Rewrite);

    const Statement attach = engine.prepare(QByteArray("ATTACH DATABASE ?1 AS ") + VocabularySchema);
    engine.bind(attach.get(), 1, forgen.path());
    engine.step(attach.get());
    // Rewriting a row rewrites its picture too: the series with pictures pass through the page
    // cache, which would fill to its whole size for pages that are never read again. A small
    // cache for the rewrite keeps the program's memory as it was; the rows' pages come back with
    // the next read.
    const QByteArray wholeCache = pragmaValue(engine, "PRAGMA main.cache_size");
    Outcome outcome;
    try {
        // Durable as the files' own connections are: each write synced before the commit ends.
        engine.execute(QByteArray("PRAGMA ") + VocabularySchema + ".synchronous=FULL");
        engine.execute(QByteArray("PRAGMA ") + VocabularySchema + ".journal_mode=DELETE");
        engine.execute("PRAGMA main.cache_size=-4096");
        engine.execute("BEGIN IMMEDIATE");
        outcome = rewrite(engine, translation);
        engine.execute("COMMIT");
    } catch (...) {
        sqlite3 *handle = openHandle(series, Task::Rewrite);
        if (engine.inTransaction())
            sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_exec(handle, (QByteArray("DETACH DATABASE ") + VocabularySchema).constData(), nullptr, nullptr, nullptr);
        sqlite3_exec(handle, ("PRAGMA main.cache_size=" + wholeCache).constData(), nullptr, nullptr, nullptr);
        throw;
    }
    engine.execute(QByteArray("DETACH DATABASE ") + VocabularySchema);
    engine.execute("PRAGMA main.cache_size=" + wholeCache);
    return outcome;
}

QStringList storedVocabulary(DatabaseConnection &forgen)
{
    const Engine engine(openHandle(forgen, Task::Read), Task::Read);
    QStringList names(GenreVocabulary::Count);
    const Statement select = engine.prepare("SELECT ID, nome_genero FROM generos WHERE ID BETWEEN 1 AND 20");
    int result = SQLITE_ROW;
    while ((result = sqlite3_step(select.get())) == SQLITE_ROW) {
        const int id = sqlite3_column_int(select.get(), 0);
        const auto *utf8 = reinterpret_cast<const char *>(sqlite3_column_text(select.get(), 1));
        names[id - 1] = QString::fromUtf8(utf8, sqlite3_column_bytes(select.get(), 1));
    }
    if (result != SQLITE_DONE)
        engine.fail();
    return names;
}

std::optional<int> bringToLanguage(DatabaseConnection &forgen, DatabaseConnection &series, int language)
{
    const std::optional<int> found = GenreVocabulary::recognise(storedVocabulary(forgen));
    if (found && *found != language)
        run(forgen, series, *found, language);
    return found;
}

} // namespace GenreRewrite
