#pragma once

#include "app/UserError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QIODevice;
class QSaveFile;

// The seal of a catalogue protected by a password (docs/password-seal.md): a key derived from
// the password by Argon2id, and the file enciphered and authenticated in chunks by libsodium's
// XChaCha20-Poly1305 secretstream, so that any changed, truncated, reordered or appended byte is
// refused. All cryptography is libsodium's.
namespace passwordseal {

inline constexpr int FormatVersion = 1;
inline constexpr qsizetype SaltSize = 16;
inline constexpr qsizetype KeySize = 32;
inline constexpr qsizetype StreamHeaderSize = 24;
inline constexpr qsizetype HeaderSize = 72;
// The plain bytes of one chunk as this version writes them.
inline constexpr quint32 ChunkSize = 1 << 20;

// How much work and memory the key derivation costs; stored in every file.
struct Cost
{
    quint64 operations = 0;
    quint64 memoryBytes = 0;
    bool operator==(const Cost &) const = default;
};

// The cost new seals are made with: about half a second on a desktop of today. A test build
// takes the cheapest cost when QUINDRELO_TEST_PASSWORD_COST is "cheap", so that tests derive
// keys at once; the cost read from a file is always the one used to open it.
Cost defaultCost();

// Bytes held in guarded, locked memory that is wiped when they go.
class SecretBytes
{
public:
    SecretBytes() = default;
    explicit SecretBytes(qsizetype size);
    ~SecretBytes();
    SecretBytes(SecretBytes &&other) noexcept;
    SecretBytes &operator=(SecretBytes &&other) noexcept;
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;

    unsigned char *data() { return m_data; }
    const unsigned char *data() const { return m_data; }
    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }

private:
    unsigned char *m_data = nullptr;
    qsizetype m_size = 0;
};

// A password as the user typed it (UTF-8), in guarded memory.
class Password
{
public:
    // Takes the text and wipes the caller's copy of it.
    static Password take(QString &text);
    static Password take(QByteArray &utf8);

    bool isEmpty() const { return m_bytes.size() <= 1; }
    const SecretBytes &bytes() const { return m_bytes; } // with a final zero byte
    qsizetype length() const { return m_bytes.size() - 1; }

private:
    SecretBytes m_bytes;
};

// What a protected file's header holds.
struct Header
{
    Cost cost;
    QByteArray salt;
    QByteArray streamHeader;
    quint32 chunkSize = ChunkSize;
    QByteArray bytes; // the header as it lies in the file

    // The header of a protected file, or nothing when head does not start with one. A header
    // with the magic but unusable values (another format version, a cost beyond what any seal of
    // ours uses) throws SealError naming file.
    static std::optional<Header> parse(QByteArrayView head, const QString &file);
};

// Whether the first bytes of a file are those of a protected file.
bool isPasswordSealed(QByteArrayView head);
// The same for a file; false when it cannot be read.
bool isPasswordSealedFile(const QString &path);
// The header of a protected file. Throws SealError when it has none.
Header readHeader(const QString &path);

// A key derived from a password, with the cost and salt it was derived with.
class Key
{
public:
    // Derives with the cost and salt of a file's header.
    static std::shared_ptr<const Key> derive(const Password &password, const Cost &cost, const QByteArray &salt);
    // A new key for new seals: the default cost and a random salt.
    static std::shared_ptr<const Key> fresh(const Password &password);

    const Cost &cost() const { return m_cost; }
    const QByteArray &salt() const { return m_salt; }
    const unsigned char *bytes() const { return m_key.data(); }
    // Whether this key was derived with the cost and salt of header.
    bool fits(const Header &header) const { return header.cost == m_cost && header.salt == m_salt; }

private:
    Key() = default;
    Cost m_cost;
    QByteArray m_salt;
    SecretBytes m_key;
};

// Seals plain bytes given piece by piece into output (opened for writing) under key, in chunks
// of ChunkSize; finish() writes the final chunk. Each returns the reason of a write failure, an
// empty text otherwise.
class Sealer
{
public:
    Sealer(QSaveFile &output, const Key &key);
    ~Sealer();
    Sealer(const Sealer &) = delete;
    Sealer &operator=(const Sealer &) = delete;

    ProgramText write(QByteArrayView plain);
    ProgramText finish();

private:
    ProgramText push(QByteArrayView plain, bool last);

    QSaveFile &m_output;
    QByteArray m_header;
    QByteArray m_pending;
    QByteArray m_sealed;
    bool m_first = true;
    ProgramText m_failure;
    std::unique_ptr<unsigned char[]> m_state;
};

// Unseals a protected file chunk by chunk: each chunk's plain bytes go to `sink`, which returns
// false to stop early (then unseal returns false). Throws SealError for a file that is not
// whole under this key: a wrong key, a changed, truncated, reordered or appended byte.
bool unseal(QIODevice &input, const QString &inputName, const Key &key, const std::function<bool(QByteArrayView)> &sink);

// Whether key opens the first chunk of a protected file: the password was the right one.
bool opensFirstChunk(const QString &path, const Key &key);

} // namespace passwordseal
