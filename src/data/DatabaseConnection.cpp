#include "data/DatabaseConnection.h"

#include "app/uSettings.h"
#include "data/TextCollation.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

namespace {

// Throws DatabaseError naming the file, with the driver's message.
void execute(QSqlDatabase &database, const QString &statement, const QString &path)
{
    QSqlQuery query(database);
    if (!query.exec(statement))
        throw DatabaseError(ProgramText("DatabaseNotUsable", {ProgramText::path(path), ProgramText::verbatim(query.lastError().text())}));
}

} // namespace

DatabaseConnection::DatabaseConnection(const QString &name, QObject *parent)
    : QObject(parent)
    , m_name(name)
{
    setObjectName(name);
}

DatabaseConnection::~DatabaseConnection()
{
    close();
}

void DatabaseConnection::open(const QString &path)
{
    // Reopening drops the previous file first, so the name is never registered twice.
    close();
    QFile file(path);
    if (!QFileInfo(path).isFile())
        throw DatabaseError(ProgramText("DatabaseFileNotFound", {ProgramText::path(path)}));
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(ProgramText("FileNotRead", {ProgramText::path(path), ProgramText::verbatim(file.errorString())}));
    // The kind is judged from the first 100 bytes alone.
    const uSettings::PlainKind kind = uSettings::recognisePlain(file.read(100));
    file.close();
    if (kind == uSettings::PlainKind::AccessJet)
        throw DatabaseError(ProgramText("DatabaseIsAccess", {ProgramText::path(path)}));
    if (kind != uSettings::PlainKind::SQLite)
        throw DatabaseError(ProgramText("DatabaseNotCatalogue", {ProgramText::path(path)}));

    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    database.setDatabaseName(path);
    if (!database.open()) {
        const QString reason = database.lastError().text();
        // No copy of the handle may remain when the name is removed, so the local copy is cleared
        // first.
        database = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        throw DatabaseError(ProgramText("DatabaseNotOpened", {ProgramText::path(path), ProgramText::verbatim(reason)}));
    }
    m_path = path;
    try {
        // A rollback journal that is deleted at each commit: between writes the database is one
        // complete file, ready to be sealed, and a crash mid-write is rolled back at the next open.
        // FULL synchronisation makes every posted row durable at once; posts are single rows, so
        // the cost is one sync per user action.
        execute(database, QStringLiteral("PRAGMA journal_mode=DELETE"), path);
        execute(database, QStringLiteral("PRAGMA synchronous=FULL"), path);
        // The rows' small columns of a large catalogue (10,000 series) fit in 32 MB: a sort or a
        // filter then reads them from memory rather than page by page from the file.
        execute(database, QStringLiteral("PRAGMA cache_size=-32768"), path);
        // handle() is null unless the driver is the SQLite one, and a file that cannot sort or
        // fold catalogue text is refused.
        if (sqlite3 *engine = handle(); !engine || !installCatalogueCollation(engine) || !installCatalogueFolding(engine))
            throw DatabaseError(ProgramText("DatabaseNoSorting", {ProgramText::path(path)}));
        // SQLite reads the file only on first use, so a damaged file fails here and not at a later
        // query.
        execute(database, QStringLiteral("SELECT count(*) FROM sqlite_schema"), path);
        QSqlQuery encoding(database);
        // True only when the query succeeds and answers UTF-8; any failure leaves it false.
        m_storesUtf8 = encoding.exec(QStringLiteral("PRAGMA encoding")) && encoding.next()
                       && encoding.value(0).toString() == QLatin1String("UTF-8");
    } catch (...) {
        database = QSqlDatabase(); // let go of it, so that close() removes the connection whole
        close();
        throw;
    }
}

void DatabaseConnection::close()
{
    if (!QSqlDatabase::contains(m_name))
        return;
    // Listeners hear of the close while the connection still exists.
    emit aboutToClose();
    {
        // Kept in its own scope so that this copy is gone before removeDatabase.
        QSqlDatabase database = QSqlDatabase::database(m_name, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_path.clear();
    m_storesUtf8 = false;
}

bool DatabaseConnection::Connected() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase DatabaseConnection::database() const
{
    return QSqlDatabase::database(m_name, false);
}

sqlite3 *DatabaseConnection::handle() const
{
    const QSqlDatabase db = database();
    // The driver's handle is taken only when its type is "sqlite3*"; any other case gives nullptr.
    const QVariant handle = db.isOpen() ? db.driver()->handle() : QVariant();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3 *const *>(handle.constData());
    return nullptr;
}

void DatabaseConnection::createFile(const QString &path, const QStringList &schemaStatements)
{
    // An existing file is never overwritten.
    if (QFileInfo::exists(path))
        throw DatabaseError(ProgramText("DatabaseFileExists", {ProgramText::path(path)}));
    // A name of its own per path keeps clear of the program's open connections.
    const QString name = QStringLiteral("create:") + path;
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        database.setDatabaseName(path);
        if (!database.open())
            throw DatabaseError(
                ProgramText("DatabaseFileNotCreated", {ProgramText::path(path), ProgramText::verbatim(database.lastError().text())}));
        try {
            execute(database, QStringLiteral("PRAGMA journal_mode=DELETE"), path);
            // The whole schema goes in one transaction. On any failure the file is deleted, so no
            // half-made catalogue remains.
            execute(database, QStringLiteral("BEGIN"), path);
            for (const QString &statement : schemaStatements)
                execute(database, statement, path);
            execute(database, QStringLiteral("COMMIT"), path);
        } catch (...) {
            database.close();
            database = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
            QFile::remove(path);
            throw;
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
}
