#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Fixtures of the update tests: throwaway signing keys, cabinets made with gcab.
namespace updatetest {

struct KeyPair
{
    QString privateKeyPath; // PEM
    QByteArray publicKey;   // 32 bytes
};

// A fresh Ed25519 key pair; the private key is written to folder/name.pem.
KeyPair makeKeyPair(const QString &folder, const QString &name = QStringLiteral("maker"));

// Writes a file (making its folders); returns its path.
QString writeFile(const QString &path, const QByteArray &bytes);

// Makes a cabinet at cabinetPath from files named relative to folder (gcab -c); "" on success,
// else why. Paths may then be patched in place with patchBytes.
QString makeCabinet(const QString &cabinetPath, const QString &folder, const QStringList &files, bool compress = false);
bool gcabAvailable();
// Replaces every occurrence of `from` by `to` (same length) in the file.
void patchBytes(const QString &path, const QByteArray &from, const QByteArray &to);

} // namespace updatetest
