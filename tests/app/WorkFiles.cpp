/*
 * Implements the test helpers for a run's files. Series rows are read and written straight through
 * SQLite. Sealed files are unsealed into a scratch folder and read there. The ext-style immutable
 * inode flag is set and cleared by ioctl for the life of an ImmutableAttribute.
 */
#include "WorkFiles.h"

#include "app/uSettings.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Opens read-write without creating, so a missing file fails. On failure the handle is closed and
// set to null, which callers test.
struct Database
{
    explicit Database(const QString &path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(handle);
            handle = nullptr;
        }
    }
    ~Database() { sqlite3_close(handle); }
    sqlite3 *handle = nullptr;
};

// Reads the inode flags, sets or clears only the immutable bit and writes them back. A read-only
// open also works on folders. On failure reason gets the strerror text.
bool setFlag(const QString &path, bool on, QString &reason)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (!done)
        reason = QStringLiteral("the immutable attribute cannot be set here (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);
    return done;
}

} // namespace

bool addSeries(const QString &database, const QStringList &names)
{
    Database db(database);
    if (!db.handle)
        return false;
    for (const QString &name : names) {
        sqlite3_stmt *statement = nullptr;
        // Each name is prepared and stepped on its own. The first failure returns false, and names
        // inserted before it stay written.
        if (sqlite3_prepare_v2(db.handle, "INSERT INTO serie (nome_serie) VALUES (?)", -1, &statement, nullptr) != SQLITE_OK)
            return false;
        const QByteArray text = name.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text before the QByteArray is freed.
        sqlite3_bind_text(statement, 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        const bool inserted = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_finalize(statement);
        if (!inserted)
            return false;
    }
    return true;
}

QStringList seriesNames(const QString &database)
{
    QStringList names;
    Database db(database);
    sqlite3_stmt *statement = nullptr;
    // Ordering by PK gives the rows in key order, which is insertion order for new rows.
    if (!db.handle || sqlite3_prepare_v2(db.handle, "SELECT nome_serie FROM serie ORDER BY PK", -1, &statement, nullptr) != SQLITE_OK)
        return names;
    while (sqlite3_step(statement) == SQLITE_ROW)
        names << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    return names;
}

QStringList sealedSeriesNames(const QString &sealed, const QString &scratchFolder)
{
    const QString plain = QDir(scratchFolder).filePath(QStringLiteral("unsealed-series.mdb"));
    // Any copy left by an earlier call is removed first.
    QFile::remove(plain);
    // Either seal: a protected file with the key the process knows (or asks for).
    try {
        uSettings::unsealRecognised(sealed, plain, uSettings::SeriesPassPhrase, true);
    } catch (const UserError &) {
        return {};
    }
    const QStringList names = seriesNames(plain);
    QFile::remove(plain);
    return names;
}

QByteArray sealedSettings(const QString &sealed, const QString &scratchFolder)
{
    const QString plain = QDir(scratchFolder).filePath(QStringLiteral("unsealed-settings.dat"));
    // Unseals with the settings pass phrase; the plain copy is read and then removed.
    uSettings::CryptFile(sealed, plain, uSettings::SettingsPassPhrase, false);
    QFile file(plain);
    file.open(QIODevice::ReadOnly);
    const QByteArray text = file.readAll();
    file.remove();
    return text;
}

ImmutableAttribute::ImmutableAttribute(const QString &path)
    : m_path(path)
{
    // m_set records whether this object changed the flag, and only then does clear undo it.
    m_set = setFlag(path, true, m_reason);
}

ImmutableAttribute::~ImmutableAttribute()
{
    clear();
}

void ImmutableAttribute::clear()
{
    // Undoes the flag once; later calls and the destructor do nothing, and errors are ignored.
    if (m_set) {
        QString ignored;
        setFlag(m_path, false, ignored);
        m_set = false;
    }
}
