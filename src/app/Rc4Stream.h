#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// The key strengths that sealed files may carry. Files are always sealed with the 128-bit key;
// the 40-bit key is only tried when reading files from installations whose cipher provider
// used it.
enum class SealKeyStrength { Rc4With128BitKey, Rc4With40BitKey };

// The RC4 key for a pass phrase: SHA-1 over the first N bytes of the phrase's UTF-16LE form
// (N = its length in characters), then the first 16 digest bytes, or for the 40-bit key the
// first 5 digest bytes followed by 11 zero bytes. Existing sealed files depend on this.
QByteArray deriveSealKey(const QString &passPhrase, SealKeyStrength strength);

// One continuous RC4 keystream; applying it to consecutive pieces of a file gives the same
// bytes as applying it to the whole file at once.
class Rc4Stream
{
public:
    explicit Rc4Stream(const QByteArray &key);
    ~Rc4Stream();
    Rc4Stream(const Rc4Stream &) = delete;
    Rc4Stream &operator=(const Rc4Stream &) = delete;

    void apply(char *data, qsizetype size);

private:
    struct Cipher;
    std::unique_ptr<Cipher> m_cipher;
};
