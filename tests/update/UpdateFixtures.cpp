/*
 * Makes on-disk fixtures for the update tests: an Ed25519 signing key whose private half is
 * written as PEM and whose raw public half is returned, plain files written with their folders,
 * cabinets built by running the external gcab tool, and equal-length byte patches applied to
 * finished files. Failures that would make a test meaningless stop the run with qFatal.
 * makeCabinet instead reports its error as text, so a test can skip when gcab is missing or fails.
 */
#include "UpdateFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <openssl/evp.h>
#include <openssl/pem.h>

namespace updatetest {

KeyPair makeKeyPair(const QString &folder, const QString &name)
{
    EVP_PKEY *key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!key)
        qFatal("cannot make an Ed25519 key");
    BIO *bio = BIO_new(BIO_s_mem());
    // The key is written without encryption, so the signing code can load it without a passphrase.
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    KeyPair pair;
    pair.privateKeyPath = writeFile(QDir(folder).filePath(name + QStringLiteral(".pem")), QByteArray(data, length));
    BIO_free(bio);
    // An Ed25519 public key in raw form is exactly 32 bytes.
    pair.publicKey.resize(32);
    size_t size = 32;
    EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char *>(pair.publicKey.data()), &size);
    EVP_PKEY_free(key);
    return pair;
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    // Missing parent folders are made first, so callers can name nested paths directly.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

bool gcabAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("gcab")).isEmpty();
}

QString makeCabinet(const QString &cabinetPath, const QString &folder, const QStringList &files, bool compress)
{
    QProcess gcab;
    // Running inside folder stores the entries under the relative names given in files. The
    // cabinet path is made absolute because it would otherwise be resolved against that folder.
    gcab.setWorkingDirectory(folder);
    QStringList arguments{QStringLiteral("-c")};
    if (compress)
        arguments << QStringLiteral("-z");
    arguments << QFileInfo(cabinetPath).absoluteFilePath() << files;
    gcab.start(QStringLiteral("gcab"), arguments);
    // A timeout after 60 s or a nonzero exit returns gcab's error output; success returns an empty
    // string.
    if (!gcab.waitForFinished(60000) || gcab.exitCode() != 0)
        return QString::fromLocal8Bit(gcab.readAllStandardError()) + gcab.errorString();
    return {};
}

void patchBytes(const QString &path, const QByteArray &from, const QByteArray &to)
{
    QFile file(path);
    // Equal lengths keep every offset and the file size unchanged, which is why the file can be
    // overwritten from offset 0 without truncating.
    if (from.size() != to.size() || !file.open(QIODevice::ReadWrite))
        qFatal("cannot patch %s", qPrintable(path));
    QByteArray bytes = file.readAll();
    if (!bytes.contains(from))
        qFatal("%s does not hold the bytes to patch", qPrintable(path));
    bytes.replace(from, to);
    file.seek(0);
    file.write(bytes);
}

} // namespace updatetest
