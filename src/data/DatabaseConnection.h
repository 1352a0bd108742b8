#pragma once

#include "app/UserError.h"

#include <QObject>
#include <QSqlDatabase>

struct sqlite3;

class DatabaseError : public UserError
{
    using UserError::UserError;
};

// One catalogue database file, opened through Qt's SQLite driver under its own connection name.
class DatabaseConnection : public QObject
{
    Q_OBJECT

public:
    explicit DatabaseConnection(const QString &name, QObject *parent = nullptr);
    ~DatabaseConnection() override;

    // Opens an existing database file. Throws DatabaseError for a missing file, a file that is
    // not an SQLite database (an Access catalogue of an earlier installation is named as such)
    // or a file the engine refuses.
    void open(const QString &path);

    // Every stored change is in the file afterwards, and no side file is left beside it.
    void close();

    bool Connected() const;
    QString path() const { return m_path; }
    QSqlDatabase database() const;
    // The engine's own handle of the open connection; null when closed.
    sqlite3 *handle() const;
    // Whether the file keeps its texts as UTF-8 (every catalogue this program writes does): the
    // engine then hands out every text as it is stored, in UTF-8.
    bool storesUtf8() const { return m_storesUtf8; }

    // Creates a new, empty database file for tests and tools; refuses to replace a file.
    static void createFile(const QString &path, const QStringList &schemaStatements);

signals:
    // Datasets over this connection close themselves before it goes.
    void aboutToClose();

private:
    QString m_name;
    QString m_path;
    bool m_storesUtf8 = false;
};
