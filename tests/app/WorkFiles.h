#pragma once

#include <QString>
#include <QStringList>

// Helpers for the tests of a run's files: catalogue rows read and written straight through
// SQLite, sealed files looked into, and the immutable attribute, which stops even root from
// replacing or removing a file.

// Adds series of these names to a plain series database; returns false on any error.
bool addSeries(const QString &database, const QStringList &names);

// The names of all series of a plain series database, in key order; empty on any error.
QStringList seriesNames(const QString &database);

// The names of all series of a sealed series file (either seal), unsealed into scratch first;
// empty when it does not unseal.
QStringList sealedSeriesNames(const QString &sealed, const QString &scratchFolder);

// The plain text of a sealed settings file.
QByteArray sealedSettings(const QString &sealed, const QString &scratchFolder);

// Sets the immutable attribute on a file or folder for the object's life. When the filesystem
// or the process's rights do not allow it, reason() says why and nothing is changed.
class ImmutableAttribute
{
public:
    explicit ImmutableAttribute(const QString &path);
    ~ImmutableAttribute();
    ImmutableAttribute(const ImmutableAttribute &) = delete;
    ImmutableAttribute &operator=(const ImmutableAttribute &) = delete;

    bool isSet() const { return m_set; }
    const QString &reason() const { return m_reason; }
    void clear();

private:
    QString m_path;
    bool m_set = false;
    QString m_reason;
};
