/*
 * Seals files under a password. Argon2id turns a password and a salt into a key, and libsodium's
 * XChaCha20-Poly1305 secretstream encrypts the contents in chunks behind a fixed header. The
 * header records the cost, salt and stream header needed to open the file, and is bound to the
 * first chunk as additional data. Sealer writes the header and then the chunks to a QSaveFile,
 * holding a full chunk back until more bytes follow so the last one carries the final tag. unseal
 * checks the header against the key and pulls chunks into a sink until that tag. SecretBytes and
 * Password keep secrets in sodium memory and wipe them.
 */
#include "app/PasswordSeal.h"

#include "app/DurableFile.h"
#include "app/uSettings.h"
#include "platform/FileAccess.h"

#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <sodium.h>

#include <cstring>
#include <new>

namespace passwordseal {

namespace {

// The first eight bytes of every password-sealed file; isPasswordSealed looks at nothing else.
constexpr char Magic[8] = {'Q', 'N', 'D', 'R', 'L', 'P', 'W', '\x1A'};
// Argon2id (version 1.3) for the key, XChaCha20-Poly1305 secretstream for the contents.
constexpr quint8 Algorithms = 1;
// A header may state a chunk size from 4096 bytes up to 16 << 20 = 16777216 bytes; any other size
// is taken as damage.
constexpr quint32 SmallestChunk = 4096;
constexpr quint32 LargestChunk = 16 << 20;
// No seal of ours costs more; a header asking for more is not ours (or was changed), and must
// not make the program try to take gigabytes.
constexpr quint64 MostOperations = 32;
// 2 << 30 = 2147483648 bytes: the most memory a header may ask Argon2id to use.
constexpr quint64 MostMemory = quint64(2) << 30;
// Each sealed chunk is this many bytes longer than its plain text.
constexpr qsizetype ChunkOverhead = crypto_secretstream_xchacha20poly1305_ABYTES;

// These asserts tie the header's field sizes to libsodium's constants, so a mismatch fails the
// build instead of the file format.
static_assert(SaltSize == crypto_pwhash_SALTBYTES);
static_assert(KeySize == crypto_secretstream_xchacha20poly1305_KEYBYTES);
static_assert(StreamHeaderSize == crypto_secretstream_xchacha20poly1305_HEADERBYTES);

// A failure is reported as std::bad_alloc, the same as a failed sodium_malloc.
void ensureSodium()
{
    // Thread-safe and idempotent; fails only without a source of randomness.
    if (sodium_init() < 0)
        throw std::bad_alloc();
}

QByteArray headerBytes(const Cost &cost, const QByteArray &salt, const unsigned char *streamHeader)
{
    // Layout, little-endian: bytes 0-7 magic, 8 format version, 9 algorithms, 10-11 reserved and
    // left zero (parse insists on it), 12-15 chunk size, 16-23 operations, 24-31 memory bytes, 32
    // onward the salt, 48 onward the stream header.
    QByteArray bytes(HeaderSize, '\0');
    char *at = bytes.data();
    std::memcpy(at, Magic, sizeof Magic);
    at[8] = char(FormatVersion);
    at[9] = char(Algorithms);
    qToLittleEndian<quint32>(ChunkSize, at + 12);
    qToLittleEndian<quint64>(cost.operations, at + 16);
    qToLittleEndian<quint64>(cost.memoryBytes, at + 24);
    std::memcpy(at + 32, salt.constData(), SaltSize);
    std::memcpy(at + 48, streamHeader, StreamHeaderSize);
    return bytes;
}

// m_state is a plain byte buffer that is viewed as libsodium's state type.
crypto_secretstream_xchacha20poly1305_state *state(unsigned char *bytes)
{
    return reinterpret_cast<crypto_secretstream_xchacha20poly1305_state *>(bytes);
}

uSettings::SealError damaged(const QString &file)
{
    return uSettings::SealError(ProgramText("PasswordSealDamaged", {ProgramText::path(file)}));
}

} // namespace

// A cheap cost is possible only when the build allows it and the environment asks for it;
// otherwise libsodium's moderate Argon2id limits apply.
Cost defaultCost()
{
#if QUINDRELO_CHEAP_PASSWORD_COST_ALLOWED
    if (qgetenv("QUINDRELO_TEST_PASSWORD_COST") == "cheap")
        return {crypto_pwhash_argon2id_OPSLIMIT_MIN, crypto_pwhash_argon2id_MEMLIMIT_MIN};
#endif
    return {crypto_pwhash_argon2id_OPSLIMIT_MODERATE, crypto_pwhash_argon2id_MEMLIMIT_MODERATE};
}

SecretBytes::SecretBytes(qsizetype size)
{
    ensureSodium();
    // A size of 0 still allocates one byte, so m_data is never null while m_size stays 0.
    m_data = static_cast<unsigned char *>(sodium_malloc(size_t(std::max<qsizetype>(size, 1))));
    if (!m_data)
        throw std::bad_alloc();
    m_size = size;
}

SecretBytes::~SecretBytes()
{
    if (m_data)
        sodium_free(m_data); // wipes before it frees
}

// The moved-from object keeps null and 0, so its destructor frees nothing.
SecretBytes::SecretBytes(SecretBytes &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0))
{
}

SecretBytes &SecretBytes::operator=(SecretBytes &&other) noexcept
{
    // Without this check a self-move would free its own buffer and then keep the dangling pointer.
    if (this != &other) {
        if (m_data)
            sodium_free(m_data);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

Password Password::take(QByteArray &utf8)
{
    Password password;
    // One byte more than the text, for a terminating zero: a 5-byte UTF-8 password takes 6 bytes.
    password.m_bytes = SecretBytes(utf8.size() + 1);
    std::memcpy(password.m_bytes.data(), utf8.constData(), size_t(utf8.size()));
    password.m_bytes.data()[utf8.size()] = 0;
    // The caller's bytes are wiped and emptied, so the secret stays only in sodium memory.
    sodium_memzero(utf8.data(), size_t(utf8.size()));
    utf8.clear();
    return password;
}

Password Password::take(QString &text)
{
    QByteArray utf8 = text.toUtf8();
    // The characters are overwritten with spaces before clear, so the caller's string does not
    // keep the password.
    text.fill(QChar(u' '));
    text.clear();
    return take(utf8);
}

// Returns nothing only when the magic is absent. A file that carries the magic but has a short or
// out-of-range header throws, and an unknown version or algorithm gets its own message.
std::optional<Header> Header::parse(QByteArrayView head, const QString &file)
{
    if (!isPasswordSealed(head))
        return std::nullopt;
    if (head.size() < HeaderSize)
        throw damaged(file);
    const char *at = head.data();
    if (quint8(at[8]) != FormatVersion || quint8(at[9]) != Algorithms)
        throw uSettings::SealError(ProgramText("PasswordSealUnknown", {ProgramText::path(file)}));
    Header header;
    header.chunkSize = qFromLittleEndian<quint32>(at + 12);
    header.cost.operations = qFromLittleEndian<quint64>(at + 16);
    header.cost.memoryBytes = qFromLittleEndian<quint64>(at + 24);
    header.salt = QByteArray(at + 32, SaltSize);
    header.streamHeader = QByteArray(at + 48, StreamHeaderSize);
    // The raw header exactly as read; unseal passes it as the first chunk's additional data.
    header.bytes = head.first(HeaderSize).toByteArray();
    const bool reservedClear = at[10] == 0 && at[11] == 0;
    // These limits are checked before any key is derived: a header asking for 8 GiB of memory is
    // rejected as damaged rather than attempted.
    if (!reservedClear || header.chunkSize < SmallestChunk || header.chunkSize > LargestChunk
        || header.cost.operations < crypto_pwhash_argon2id_OPSLIMIT_MIN || header.cost.operations > MostOperations
        || header.cost.memoryBytes < crypto_pwhash_argon2id_MEMLIMIT_MIN || header.cost.memoryBytes > MostMemory)
        throw damaged(file);
    return header;
}

bool isPasswordSealed(QByteArrayView head)
{
    return head.startsWith(QByteArrayView(Magic, sizeof Magic));
}

bool isPasswordSealedFile(const QString &path)
{
    QFile file(path);
    // Any file that openRegularFile refuses counts as not password-sealed.
    return platform::openRegularFile(file).isEmpty() && isPasswordSealed(file.read(sizeof Magic));
}

Header readHeader(const QString &path)
{
    QFile file(path);
    if (const QString reason = platform::openRegularFile(file); !reason.isEmpty())
        throw uSettings::SealError(durable::cannotRead(path, ProgramText::verbatim(reason)));
    // A short file yields a short read; parse throws on it if the magic is there, and returns
    // nothing if it is not.
    const std::optional<Header> header = Header::parse(file.read(HeaderSize), path);
    if (!header)
        throw uSettings::SealError(ProgramText("NotPasswordSealed", {ProgramText::path(path)}));
    return *header;
}

std::shared_ptr<const Key> Key::derive(const Password &password, const Cost &cost, const QByteArray &salt)
{
    std::shared_ptr<Key> key(new Key);
    key->m_cost = cost;
    key->m_salt = salt;
    key->m_key = SecretBytes(KeySize);
    // A non-zero result, for example when the memory cost cannot be had, becomes a UserError.
    if (crypto_pwhash(key->m_key.data(), KeySize, reinterpret_cast<const char *>(password.bytes().data()),
                      quint64(password.length()), reinterpret_cast<const unsigned char *>(salt.constData()),
                      cost.operations, size_t(cost.memoryBytes), crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        throw UserError(ProgramText("PasswordKeyNotDerived"));
    return key;
}

std::shared_ptr<const Key> Key::fresh(const Password &password)
{
    ensureSodium();
    // A new random salt is drawn for each call, so the same password gives a different key each
    // time.
    QByteArray salt(SaltSize, Qt::Uninitialized);
    randombytes_buf(salt.data(), size_t(salt.size()));
    return derive(password, defaultCost(), salt);
}

Sealer::Sealer(QSaveFile &output, const Key &key)
    : m_output(output)
    , m_state(new unsigned char[sizeof(crypto_secretstream_xchacha20poly1305_state)])
{
    unsigned char streamHeader[StreamHeaderSize];
    crypto_secretstream_xchacha20poly1305_init_push(state(m_state.get()), streamHeader, key.bytes());
    m_header = headerBytes(key.cost(), key.salt(), streamHeader);
    // A failed header write is kept in m_failure; write and finish then return it without writing
    // anything more.
    m_failure = durable::write(m_output, m_header.constData(), m_header.size());
    m_pending.reserve(ChunkSize);
    // Room for the largest output push can make: a full chunk plus its overhead.
    m_sealed.resize(ChunkSize + ChunkOverhead);
}

Sealer::~Sealer()
{
    sodium_memzero(m_state.get(), sizeof(crypto_secretstream_xchacha20poly1305_state));
    if (!m_pending.isEmpty())
        sodium_memzero(m_pending.data(), size_t(m_pending.size()));
}

ProgramText Sealer::push(QByteArrayView plain, bool last)
{
    // Only the first chunk carries the header as additional data; after it, m_first is false.
    unsigned long long sealedSize = 0;
    // The header is the first chunk's additional data: a changed header byte fails that chunk.
    crypto_secretstream_xchacha20poly1305_push(
        state(m_state.get()), reinterpret_cast<unsigned char *>(m_sealed.data()), &sealedSize,
        reinterpret_cast<const unsigned char *>(plain.data()), quint64(plain.size()),
        m_first ? reinterpret_cast<const unsigned char *>(m_header.constData()) : nullptr,
        m_first ? quint64(m_header.size()) : 0, last ? crypto_secretstream_xchacha20poly1305_TAG_FINAL : 0);
    m_first = false;
    // The sealed size is the plain size plus ChunkOverhead.
    return durable::write(m_output, m_sealed.constData(), qint64(sealedSize));
}

// With C as ChunkSize and nothing pending, 2.5C bytes are handled like this: C is pushed straight
// from the input, then another C, then 0.5C waits in pending. Exactly C bytes also wait, since no
// more may follow them.
ProgramText Sealer::write(QByteArrayView plain)
{
    // A full chunk goes out only once more bytes follow it: the last chunk is always the final one.
    while (m_failure.isEmpty() && !plain.isEmpty()) {
        if (m_pending.size() == qsizetype(ChunkSize)) {
            m_failure = push(m_pending, false);
            // The pending bytes are plain text, so they are wiped before they are dropped.
            sodium_memzero(m_pending.data(), size_t(m_pending.size()));
            m_pending.clear();
            continue;
        }
        if (m_pending.isEmpty() && plain.size() > qsizetype(ChunkSize)) {
            m_failure = push(plain.first(ChunkSize), false);
            plain = plain.sliced(ChunkSize);
            continue;
        }
        const qsizetype taken = std::min(plain.size(), qsizetype(ChunkSize) - m_pending.size());
        m_pending.append(plain.first(taken));
        plain = plain.sliced(taken);
    }
    return m_failure;
}

ProgramText Sealer::finish()
{
    // Pushes whatever is pending, even nothing: an empty input still ends in one final chunk.
    // finish does not commit the save file.
    if (m_failure.isEmpty())
        m_failure = push(m_pending, true);
    return m_failure;
}

bool unseal(QIODevice &input, const QString &inputName, const Key &key, const std::function<bool(QByteArrayView)> &sink)
{
    const std::optional<Header> header = Header::parse(input.read(HeaderSize), inputName);
    // A header that the key does not fit counts as damage.
    if (!header || !key.fits(*header))
        throw damaged(inputName);
    crypto_secretstream_xchacha20poly1305_state state;
    if (crypto_secretstream_xchacha20poly1305_init_pull(
            &state, reinterpret_cast<const unsigned char *>(header->streamHeader.constData()), key.bytes())
        != 0)
        throw damaged(inputName);

    // Both buffers are sized from the header's chunk size, which parse has already bounded.
    QByteArray sealed(qsizetype(header->chunkSize) + ChunkOverhead, Qt::Uninitialized);
    QByteArray plain(qsizetype(header->chunkSize), Qt::Uninitialized);
    bool first = true;
    bool complete = true;
    try {
        for (;;) {
            // Every chunk before the final one is exactly chunkSize plus overhead bytes, because
            // Sealer pushes only full chunks before it.
            const qint64 read = input.read(sealed.data(), sealed.size());
            if (read < 0)
                throw uSettings::SealError(durable::cannotRead(inputName, ProgramText::verbatim(input.errorString())));
            // Ended before the final chunk: truncated.
            if (read < ChunkOverhead)
                throw damaged(inputName);
            unsigned long long plainSize = 0;
            unsigned char tag = 0;
            if (crypto_secretstream_xchacha20poly1305_pull(
                    &state, reinterpret_cast<unsigned char *>(plain.data()), &plainSize, &tag,
                    reinterpret_cast<const unsigned char *>(sealed.constData()), quint64(read),
                    first ? reinterpret_cast<const unsigned char *>(header->bytes.constData()) : nullptr,
                    first ? quint64(header->bytes.size()) : 0)
                != 0)
                throw damaged(inputName);
            first = false;
            const bool final = tag == crypto_secretstream_xchacha20poly1305_TAG_FINAL;
            // Bytes after the final chunk were appended; a short chunk that is not final was cut.
            if ((final && !input.atEnd()) || (!final && read < sealed.size()))
                throw damaged(inputName);
            // When the sink returns false, reading stops and unseal returns false; the rest of the
            // file is then not checked.
            if (!sink(QByteArrayView(plain.constData(), qsizetype(plainSize)))) {
                complete = false;
                break;
            }
            if (final)
                break;
        }
    } catch (...) {
        // The plain buffer and the stream state are wiped on every way out, including when an
        // exception is thrown again.
        sodium_memzero(plain.data(), size_t(plain.size()));
        sodium_memzero(&state, sizeof state);
        throw;
    }
    sodium_memzero(plain.data(), size_t(plain.size()));
    sodium_memzero(&state, sizeof state);
    return complete;
}

bool opensFirstChunk(const QString &path, const Key &key)
{
    QFile file(path);
    if (!platform::openRegularFile(file).isEmpty())
        return false;
    try {
        // The sink stops after the first chunk, so only the header and that chunk are
        // authenticated. A fault later in the file is not seen here, and any UserError gives
        // false.
        unseal(file, path, key, [](QByteArrayView) { return false; });
        return true;
    } catch (const UserError &) {
        return false;
    }
}

} // namespace passwordseal
