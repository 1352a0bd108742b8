/*
 * Signs and checks a text ending in a signature section: a "[signature]" line, then one "ed25519="
 * line holding the base64 of a 64-byte Ed25519 signature over everything before the section.
 * SigningKey loads a PEM private key and builds such texts. splitSignedText separates the body
 * from the signature, and verifySignature checks the pair against a 32-byte raw public key through
 * OpenSSL.
 */
#include "update/DescriptionSignature.h"

#include "update/UpdateError.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace update {

namespace {

const QByteArray SignatureHeader = QByteArrayLiteral("[signature]\n");
const QByteArray SignatureKey = QByteArrayLiteral("ed25519=");
constexpr int SignatureSize = 64;
constexpr int PublicKeySize = 32;

struct ContextFree
{
    void operator()(EVP_MD_CTX *context) const { EVP_MD_CTX_free(context); }
};
struct KeyFree
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};

} // namespace

std::optional<SignedText> splitSignedText(const QByteArray &text)
{
    // The signature section is the last one; it starts a line.
    qsizetype start = text.lastIndexOf("\n" + SignatureHeader);
    if (start < 0)
        return std::nullopt;
    // Moved past the newline, so the body keeps its final line end, just as signedText signs it.
    ++start;
    QByteArray line = text.mid(start + SignatureHeader.size());
    // One trailing line end is allowed; any further line after the signature line is rejected.
    if (line.endsWith('\n'))
        line.chop(1);
    if (!line.startsWith(SignatureKey) || line.contains('\n'))
        return std::nullopt;
    const QByteArray encoded = line.mid(SignatureKey.size());
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    // Re-encoding must give back the same text, so only one base64 spelling of a signature is
    // accepted.
    if (!decoded || decoded.decoded.size() != SignatureSize || decoded.decoded.toBase64() != encoded)
        return std::nullopt;
    return SignedText{text.left(start), decoded.decoded};
}

// An empty text counts as complete here.
bool endsMidway(const QByteArray &text)
{
    // Every signed text ends with a line end after its signature line; a text cut off on its way
    // ends inside a line, or right after the signature section's header.
    return (!text.isEmpty() && !text.endsWith('\n')) || text.endsWith("\n" + SignatureHeader);
}

bool verifySignature(const QByteArray &body, const QByteArray &signature, const QByteArray &publicKey)
{
    // Keys and signatures of the wrong length are rejected before OpenSSL is called.
    if (publicKey.size() != PublicKeySize || signature.size() != SignatureSize)
        return false;
    std::unique_ptr<EVP_PKEY, KeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char *>(publicKey.constData()), PublicKeySize));
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    // Ed25519 takes no separate digest, hence the null digest and the one-shot verify below.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char *>(signature.constData()),
                            size_t(signature.size()), reinterpret_cast<const unsigned char *>(body.constData()),
                            size_t(body.size()))
           == 1;
}

SigningKey::SigningKey(const QString &pemPath)
{
    QFile file(pemPath);
    if (!file.open(QIODevice::ReadOnly))
        throw UpdateError(ProgramText("SigningKeyNotRead", {ProgramText::path(pemPath), ProgramText::verbatim(file.errorString())}));
    const QByteArray pem = file.readAll();
    // A read-only memory view over the file's bytes, freed right after the key is read.
    BIO *bio = BIO_new_mem_buf(pem.constData(), int(pem.size()));
    m_key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    // A key of another type is freed here too. The destructor does not run when the constructor
    // throws, so nothing is left held.
    if (!m_key || EVP_PKEY_get_id(m_key) != EVP_PKEY_ED25519) {
        EVP_PKEY_free(m_key);
        m_key = nullptr;
        throw UpdateError(ProgramText("SigningKeyMissing", {ProgramText::path(pemPath)}));
    }
}

SigningKey::~SigningKey()
{
    EVP_PKEY_free(m_key);
}

QByteArray SigningKey::publicKey() const
{
    QByteArray key(PublicKeySize, '\0');
    size_t length = PublicKeySize;
    // The raw Ed25519 public key is 32 bytes; any other length is an error.
    if (EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char *>(key.data()), &length) != 1
        || length != PublicKeySize)
        throw UpdateError(ProgramText("PublicKeyNotRead"));
    return key;
}

QByteArray SigningKey::sign(const QByteArray &body) const
{
    std::unique_ptr<EVP_MD_CTX, ContextFree> context(EVP_MD_CTX_new());
    QByteArray signature(SignatureSize, '\0');
    size_t length = SignatureSize;
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key) != 1
        || EVP_DigestSign(context.get(), reinterpret_cast<unsigned char *>(signature.data()), &length,
                          reinterpret_cast<const unsigned char *>(body.constData()), size_t(body.size()))
               != 1
        || length != SignatureSize)
        throw UpdateError(ProgramText("SigningFailed"));
    return signature;
}

QByteArray SigningKey::signedText(const QByteArray &body) const
{
    QByteArray text = body;
    // The line end is added first, so the signature covers it, and splitSignedText later returns
    // exactly this text as the body.
    if (!text.endsWith('\n'))
        text += '\n';
    // For a body "a" the result is "a\n[signature]\ned25519=" followed by 88 base64 characters and
    // a line end.
    return text + SignatureHeader + SignatureKey + sign(text).toBase64() + '\n';
}

} // namespace update
