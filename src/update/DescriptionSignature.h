#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct evp_pkey_st;

namespace update {

// The Ed25519 signature of an update description. A signed description is its text followed by
// one last section:
//
//   [signature]
//   ed25519=<the 64-byte signature in base64>
//
// The signature covers every byte before the line "[signature]". The program holds only the
// public key (32 bytes); the maker signs with the private key, which never leaves the maker.

struct SignedText
{
    QByteArray body;      // the signed bytes
    QByteArray signature; // 64 bytes
};

// Separates a signed description into its body and signature; nothing when it carries none or
// anything follows the signature line.
std::optional<SignedText> splitSignedText(const QByteArray &text);

// Whether a text that splitSignedText refuses was cut off on its way: it ends inside a line, or
// right after the signature section's header. A text of whole lines without a signature section
// is unsigned, not cut off.
bool endsMidway(const QByteArray &text);

// Whether signature is body's Ed25519 signature under the 32-byte public key.
bool verifySignature(const QByteArray &body, const QByteArray &signature, const QByteArray &publicKey);

// The key pair of a maker, read from a PEM file (as `openssl genpkey -algorithm ed25519` writes).
class SigningKey
{
public:
    // Throws UpdateError when the file cannot be read or holds no Ed25519 private key.
    explicit SigningKey(const QString &pemPath);
    ~SigningKey();
    SigningKey(const SigningKey &) = delete;
    SigningKey &operator=(const SigningKey &) = delete;

    QByteArray publicKey() const; // 32 bytes
    QByteArray sign(const QByteArray &body) const;
    // body followed by its signature section.
    QByteArray signedText(const QByteArray &body) const;

private:
    ::evp_pkey_st *m_key = nullptr;
};

} // namespace update
