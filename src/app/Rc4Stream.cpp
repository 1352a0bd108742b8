/*
 * Turns a pass phrase into an RC4 key and runs an RC4 keystream over file bytes through OpenSSL.
 * deriveSealKey hashes the phrase with SHA-1 and cuts the digest down to a 16-byte key. Rc4Stream
 * keys one OpenSSL cipher context with that key, and each apply call carries the same keystream
 * on, in place. The cipher comes from a process-wide LegacyRc4 object, built on first use, which
 * loads OpenSSL's legacy provider into a private library context; when no cipher is available, the
 * stream's constructor throws.
 */
#include "app/Rc4Stream.h"

#include <QCryptographicHash>

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <limits>
#include <stdexcept>

QByteArray deriveSealKey(const QString &passPhrase, SealKeyStrength strength)
{
    QByteArray utf16le(reinterpret_cast<const char *>(passPhrase.utf16()), passPhrase.size() * 2);
    // QString::utf16 gives code units in host order, so on a big-endian host each byte pair is
    // swapped to make the bytes UTF-16LE, with 'A' always stored as 0x41 0x00.
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
        for (qsizetype i = 0; i + 1 < utf16le.size(); i += 2)
            std::swap(utf16le[i], utf16le[i + 1]);
    }
    // Only as many bytes as the phrase has characters are hashed.
    const QByteArray digest = QCryptographicHash::hash(utf16le.left(passPhrase.size()), QCryptographicHash::Sha1);
    // Either way the key is 16 bytes long: the first 5 digest bytes then 11 zeros for the 40-bit
    // strength, otherwise the first 16 of SHA-1's 20 bytes.
    if (strength == SealKeyStrength::Rc4With40BitKey)
        return digest.left(5) + QByteArray(11, '\0');
    return digest.left(16);
}

namespace {

// RC4 lives in OpenSSL's legacy provider; it is loaded into a library context of our own so
// that the rest of the process keeps OpenSSL's default configuration.
class LegacyRc4
{
public:
    LegacyRc4()
        : m_context(OSSL_LIB_CTX_new())
    {
        if (m_context)
            m_provider = OSSL_PROVIDER_load(m_context, "legacy");
        if (m_provider)
            m_cipher = EVP_CIPHER_fetch(m_context, "RC4", nullptr);
    }
    ~LegacyRc4()
    {
        EVP_CIPHER_free(m_cipher);
        if (m_provider)
            OSSL_PROVIDER_unload(m_provider);
        OSSL_LIB_CTX_free(m_context);
    }

    const EVP_CIPHER *cipher() const { return m_cipher; }

    static const LegacyRc4 &instance()
    {
        // A function-local static is built once, on the first call, and freed at program exit; the
        // destructor releases the cipher, then the provider, then the context.
        static const LegacyRc4 rc4;
        return rc4;
    }

private:
    OSSL_LIB_CTX *m_context = nullptr;
    OSSL_PROVIDER *m_provider = nullptr;
    EVP_CIPHER *m_cipher = nullptr;
};

} // namespace

struct Rc4Stream::Cipher
{
    EVP_CIPHER_CTX *context = EVP_CIPHER_CTX_new();
    ~Cipher() { EVP_CIPHER_CTX_free(context); }
};

Rc4Stream::Rc4Stream(const QByteArray &key)
    : m_cipher(std::make_unique<Cipher>())
{
    const EVP_CIPHER *rc4 = LegacyRc4::instance().cipher();
    if (!rc4 || !m_cipher->context)
        throw std::runtime_error("The RC4 cipher is not available (OpenSSL's legacy provider could not be loaded).");
    // The key length has to be set before the key is given, so the context is first bound to RC4,
    // then sized to key.size(), and only then keyed. Encrypt mode serves both directions because
    // RC4 only XORs the keystream in.
    if (EVP_CipherInit_ex2(m_cipher->context, rc4, nullptr, nullptr, 1, nullptr) != 1
        || EVP_CIPHER_CTX_set_key_length(m_cipher->context, static_cast<int>(key.size())) != 1
        || EVP_CipherInit_ex2(m_cipher->context, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                              nullptr, 1, nullptr) != 1)
        throw std::runtime_error("The RC4 cipher could not be keyed.");
}

Rc4Stream::~Rc4Stream() = default;

void Rc4Stream::apply(char *data, qsizetype size)
{
    auto *bytes = reinterpret_cast<unsigned char *>(data);
    while (size > 0) {
        // EVP_CipherUpdate takes an int length, so large buffers go through in pieces of at most
        // INT_MAX/2 bytes. The context keeps its keystream position between pieces and between
        // calls.
        const int piece = static_cast<int>(std::min<qsizetype>(size, std::numeric_limits<int>::max() / 2));
        int written = 0;
        if (EVP_CipherUpdate(m_cipher->context, bytes, &written, bytes, piece) != 1 || written != piece)
            throw std::runtime_error("The RC4 cipher failed.");
        bytes += piece;
        size -= piece;
    }
}
