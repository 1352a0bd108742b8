#include "app/uSettings.h"

#include <optional>

#include "app/CatalogueKeys.h"
#include "app/DurableFile.h"
#include "app/ProfileText.h"
#include "platform/FileAccess.h"
#include "platform/HardLink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <sodium.h>

namespace uSettings {

namespace {

// Large enough for full disk throughput, small enough that memory stays constant.
constexpr qsizetype CipherBufferSize = 1 << 20;
constexpr qsizetype RecognitionHeadSize = 4096;
// The header of an SQLite database file, with the counter of the changes made to it at offset 24.
constexpr qsizetype SQLiteHeaderSize = 100;
constexpr qint64 WriteBackStep = 8 << 20;

void openForReading(QFile &file)
{
    if (const QString reason = platform::openRegularFile(file); !reason.isEmpty())
        throw SealError(durable::cannotRead(file.fileName(), ProgramText::verbatim(reason)));
}

QByteArray readHead(const QString &path, qsizetype size)
{
    QFile file(path);
    openForReading(file);
    return file.read(size);
}

bool isIniText(QByteArrayView head)
{
    const QByteArrayView body = head.startsWith("\xEF\xBB\xBF") ? head.sliced(3) : head;
    if (!ProfileText::isText(body))
        return false;
    // The first line with content opens a section, holds a comment or a key.
    const QByteArray text = body.toByteArray().trimmed();
    if (text.isEmpty())
        return true;
    const QByteArray firstLine = text.left(text.indexOf('\n')).trimmed();
    return firstLine.startsWith('[') || firstLine.startsWith(';') || firstLine.contains('=');
}

} // namespace

ProgramPaths ProgramPaths::forFolder(const QString &programFolder)
{
    ProgramPaths paths;
    paths.ProgramPath = QDir(programFolder).absolutePath() + QLatin1Char('/');
    paths.WorkFolder = paths.ProgramPath + WorkFolderName;
    const QString work = paths.WorkFolder + QLatin1Char('/');
    paths.SettingsIniPath = paths.ProgramPath + QStringLiteral("DaZoveri.ini");
    paths.SettingsDatPath = work + QStringLiteral("DaZoveri.dat");
    paths.ForgenDllPath = paths.ProgramPath + QStringLiteral("forgen.dll");
    paths.ForgenMdbPath = work + QStringLiteral("forgen.mdb");
    paths.SeriesDllPath = paths.ProgramPath + QStringLiteral("series.dll");
    paths.SeriesMdbPath = work + QStringLiteral("series.mdb");
    return paths;
}

SealedPair pair(const ProgramPaths &paths, PairId id)
{
    switch (id) {
    case PairId::Settings:
        return {paths.SettingsIniPath, paths.SettingsDatPath, SettingsPassPhrase};
    case PairId::Forgen:
        return {paths.ForgenDllPath, paths.ForgenMdbPath, ForgenPassPhrase};
    case PairId::Series:
        break;
    }
    return {paths.SeriesDllPath, paths.SeriesMdbPath, SeriesPassPhrase};
}

namespace {

// A file being written beside its target: sealed with the RC4 seal of a pass phrase or a
// password's seal, or (unsealing) plain. Nothing replaces the target until commit().
class SealedTarget
{
public:
    // The plain file an unseal writes.
    explicit SealedTarget(const QString &target)
        : m_target(target)
        , m_output(target)
    {
        if (const ProgramText problem = durable::irregularTarget(target); !problem.isEmpty())
            throw SealError(durable::cannotWrite(target, problem));
        if (!m_output.open(QIODevice::WriteOnly))
            throw SealError(durable::cannotWrite(target, ProgramText::verbatim(m_output.errorString())));
    }

    SealedTarget(const QString &target, const QString &passPhrase, SealKeyStrength strength, const PasswordKey &key)
        : SealedTarget(target)
    {
        if (key)
            m_sealer = std::make_unique<passwordseal::Sealer>(m_output, *key);
        else
            m_rc4 = std::make_unique<Rc4Stream>(deriveSealKey(passPhrase, strength));
    }

    // Only the owner may read the new file, from its first byte on (best effort: a file system
    // without permissions keeps its own).
    void restrictToOwner() { m_output.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner); }

    // Takes plain bytes (enciphered in place for RC4). Leaving by an error discards the new file.
    void write(char *data, qint64 size)
    {
        if (m_rc4)
            m_rc4->apply(data, size);
        put(QByteArrayView(data, size));
    }

    // The same for a plain or password target, whose input stays as it is.
    void write(QByteArrayView data)
    {
        Q_ASSERT(!m_rc4);
        put(data);
    }

    void commit()
    {
        if (m_sealer) {
            if (const ProgramText reason = m_sealer->finish(); !reason.isEmpty())
                throw SealError(durable::cannotWrite(m_target, reason));
        }
        if (const ProgramText reason = durable::commit(m_output); !reason.isEmpty())
            throw SealError(durable::cannotWrite(m_target, reason));
    }

private:
    void put(QByteArrayView data)
    {
        const qint64 size = data.size();
        const ProgramText reason = m_sealer ? m_sealer->write(data) : durable::write(m_output, data.data(), size);
        if (!reason.isEmpty())
            throw SealError(durable::cannotWrite(m_target, reason));
        m_sinceWriteBack += size;
        // Large files go to disk while we work on, instead of all at the final sync.
        if (m_sinceWriteBack >= WriteBackStep && m_output.flush()) {
            const qint64 position = m_output.pos();
            platform::startWriteBack(m_output.handle(), m_writeBackStart, position - m_writeBackStart);
            m_writeBackStart = position;
            m_sinceWriteBack = 0;
        }
    }

    QString m_target;
    QSaveFile m_output;
    std::unique_ptr<Rc4Stream> m_rc4;
    std::unique_ptr<passwordseal::Sealer> m_sealer;
    qint64 m_sinceWriteBack = 0;
    qint64 m_writeBackStart = 0;
};

// Writes the bytes of input into output, through an RC4 stream first when one is given (the
// source is then RC4-sealed and goes in plain). The caller keeps input open until output is
// committed: the source must not change under a seal that is not yet on disk.
void copyInto(QFile &input, SealedTarget &output, Rc4Stream *unsealing)
{
    const QString source = input.fileName();
    QByteArray buffer(CipherBufferSize, Qt::Uninitialized);
    for (;;) {
        const qint64 read = input.read(buffer.data(), buffer.size());
        if (read < 0)
            throw SealError(durable::cannotRead(source, ProgramText::verbatim(input.errorString())));
        if (read == 0)
            break;
        if (unsealing)
            unsealing->apply(buffer.data(), read);
        output.write(buffer.data(), read);
    }
}

void refuseSameFile(const QString &source, const QString &target)
{
    // Writing a file over itself would encipher it in place, half-read.
    if (platform::sameFile(source, target))
        throw SealError(ProgramText("FileIsBeingRead", {ProgramText::path(target), ProgramText::path(source)}));
}

void sealPlain(const QString &source, const QString &target, const QString &passPhrase, SealKeyStrength strength,
               const PasswordKey &key)
{
    refuseSameFile(source, target);
    QFile input(source);
    openForReading(input);
    SealedTarget output(target, passPhrase, strength, key);
    copyInto(input, output, nullptr);
    output.commit();
}

} // namespace

void cryptFileWithKey(const QString &source, const QString &target, const QString &passPhrase,
                      SealKeyStrength strength)
{
    sealPlain(source, target, passPhrase, strength, nullptr);
}

void sealFile(const QString &source, const QString &target, const QString &passPhrase, const PasswordKey &key)
{
    sealPlain(source, target, passPhrase, SealKeyStrength::Rc4With128BitKey, key);
}

void CryptFile(const QString &Source, const QString &Target, const QString &PassPhrase, bool Encrypt)
{
    Q_UNUSED(Encrypt) // RC4 is symmetric: both directions apply the same keystream
    cryptFileWithKey(Source, Target, PassPhrase, SealKeyStrength::Rc4With128BitKey);
}

PlainKind recognisePlain(QByteArrayView head)
{
    if (head.isEmpty())
        return PlainKind::Empty;
    if (head.startsWith(QByteArrayView("SQLite format 3\0", 16)))
        return PlainKind::SQLite;
    if (head.size() >= 19
        && (head.sliced(4, 15) == QByteArrayView("Standard Jet DB") || head.sliced(4, 15) == QByteArrayView("Standard ACE DB")))
        return PlainKind::AccessJet;
    if (isIniText(head))
        return PlainKind::IniText;
    return PlainKind::Unknown;
}

ProgramText describe(PlainKind kind)
{
    switch (kind) {
    case PlainKind::Empty:
        return ProgramText("KindEmpty");
    case PlainKind::SQLite:
        return ProgramText("KindSQLite");
    case PlainKind::AccessJet:
        return ProgramText("KindAccess");
    case PlainKind::IniText:
        return ProgramText("KindSettings");
    case PlainKind::Unknown:
        break;
    }
    return ProgramText("KindUnknown");
}

namespace {

// The key strength whose unsealed head is of an acceptable kind, with that kind.
std::optional<UnsealOutcome> recognisedHead(const QByteArray &sealedHead, const QString &passPhrase, bool expectDatabase)
{
    const auto acceptable = [expectDatabase](PlainKind kind) {
        if (expectDatabase)
            return kind == PlainKind::SQLite || kind == PlainKind::AccessJet;
        return kind == PlainKind::IniText || kind == PlainKind::Empty;
    };
    for (const SealKeyStrength strength : {SealKeyStrength::Rc4With128BitKey, SealKeyStrength::Rc4With40BitKey}) {
        QByteArray head = sealedHead;
        Rc4Stream(deriveSealKey(passPhrase, strength)).apply(head.data(), head.size());
        const PlainKind kind = recognisePlain(head);
        if (acceptable(kind))
            return UnsealOutcome{kind, strength};
    }
    return std::nullopt;
}

} // namespace

namespace {

// Calls sink with the plain bytes of a protected file, piece by piece.
void readProtected(const QString &source, const PasswordKey &key, const std::function<void(QByteArrayView)> &sink)
{
    QFile input(source);
    openForReading(input);
    passwordseal::unseal(input, source, *key, [&sink](QByteArrayView plain) {
        sink(plain);
        return true;
    });
}

PasswordKey keyToOpen(const QString &source)
{
    return cataloguekeys::keyFor(source, ProgramText("PasswordQuestion"));
}

} // namespace

UnsealOutcome unsealRecognised(const QString &source, const QString &target, const QString &passPhrase,
                               bool expectDatabase)
{
    const QByteArray head = readHead(source, RecognitionHeadSize);
    if (passwordseal::isPasswordSealed(head)) {
        // Settings are never protected: they are read before any password is known.
        if (!expectDatabase)
            throw SealError(ProgramText("UnsealNotSettings", {ProgramText::path(source)}));
        refuseSameFile(source, target);
        const PasswordKey key = keyToOpen(source);
        SealedTarget output(target);
        // The plain bytes of a protected catalogue are for its owner's eyes only, already while
        // they are written.
        output.restrictToOwner();
        UnsealOutcome outcome{PlainKind::Unknown, SealKeyStrength::Rc4With128BitKey, true};
        bool first = true;
        readProtected(source, key, [&](QByteArrayView plain) {
            if (first)
                outcome.kind = recognisePlain(plain.first(std::min<qsizetype>(plain.size(), RecognitionHeadSize)));
            first = false;
            output.write(plain);
        });
        if (outcome.kind != PlainKind::SQLite && outcome.kind != PlainKind::AccessJet)
            throw SealError(ProgramText("UnsealNotCatalogue", {ProgramText::path(source)}));
        output.commit();
        return outcome;
    }
    const std::optional<UnsealOutcome> outcome = recognisedHead(head, passPhrase, expectDatabase);
    if (outcome) {
        cryptFileWithKey(source, target, passPhrase, outcome->key);
        return *outcome;
    }
    throw SealError(ProgramText(expectDatabase ? "UnsealNotCatalogue" : "UnsealNotSettings", {ProgramText::path(source)}));
}

void resealFile(const QString &source, const QString &target, const QString &passPhrase, const PasswordKey &key)
{
    refuseSameFile(source, target);
    const QByteArray head = readHead(source, RecognitionHeadSize);
    SealedTarget output(target, passPhrase, SealKeyStrength::Rc4With128BitKey, key);
    if (passwordseal::isPasswordSealed(head)) {
        readProtected(source, keyToOpen(source), [&output, &key](QByteArrayView plain) {
            if (key) {
                output.write(plain);
                return;
            }
            // RC4 enciphers in place: a copy, wiped after.
            QByteArray piece = plain.toByteArray();
            output.write(piece.data(), piece.size());
            sodium_memzero(piece.data(), size_t(piece.size()));
        });
    } else {
        const std::optional<UnsealOutcome> outcome = recognisedHead(head, passPhrase, true);
        if (!outcome)
            throw SealError(ProgramText("UnsealNotCatalogue", {ProgramText::path(source)}));
        QFile input(source);
        openForReading(input);
        Rc4Stream stream(deriveSealKey(passPhrase, outcome->key));
        copyInto(input, output, &stream);
        output.commit();
        return;
    }
    output.commit();
}

bool unsealsWith(const QString &source, const QString &passPhrase, bool expectDatabase)
{
    return recognisedHead(readHead(source, RecognitionHeadSize), passPhrase, expectDatabase).has_value();
}

std::optional<QByteArray> unsealedSettings(const QString &sealed)
{
    QFile file(sealed);
    if (!platform::openRegularFile(file).isEmpty() || file.size() > LargestSettingsFile)
        return std::nullopt;
    QByteArray bytes = file.readAll();
    const std::optional<UnsealOutcome> outcome = recognisedHead(bytes.left(RecognitionHeadSize), SettingsPassPhrase, false);
    if (!outcome || outcome->kind != PlainKind::IniText)
        return std::nullopt;
    Rc4Stream(deriveSealKey(SettingsPassPhrase, outcome->key)).apply(bytes.data(), bytes.size());
    return bytes;
}

namespace {

// The known key of a protected file; null when it is not protected (it has no header to read)
// or its key is not known.
PasswordKey knownKeyOf(const QString &sealed)
{
    try {
        return cataloguekeys::knownKey(passwordseal::readHeader(sealed));
    } catch (const UserError &) {
        return nullptr;
    }
}

// Whether the plain bytes of a protected file are those of plain: all of them, or the first
// `compared` bytes only.
bool protectedSameAs(const QString &sealed, const PasswordKey &key, const QString &plain, qsizetype compared)
{
    QFile plainFile(plain);
    if (!platform::openRegularFile(plainFile).isEmpty())
        return false;
    bool same = true;
    qsizetype left = compared;
    try {
        QFile input(sealed);
        openForReading(input);
        passwordseal::unseal(input, sealed, *key, [&](QByteArrayView piece) {
            if (compared >= 0)
                piece = piece.first(std::min(piece.size(), left));
            same = plainFile.read(piece.size()) == piece;
            if (compared >= 0)
                left -= piece.size();
            return same && (compared < 0 || left > 0);
        });
    } catch (const UserError &) {
        return false;
    }
    return same && (compared >= 0 ? left == 0 : plainFile.atEnd());
}

} // namespace

bool sealsSameAs(const QString &sealed, const QString &plain, const QString &passPhrase)
{
    if (passwordseal::isPasswordSealedFile(sealed)) {
        const PasswordKey key = knownKeyOf(sealed);
        return key && protectedSameAs(sealed, key, plain, -1);
    }
    QFile sealedFile(sealed);
    QFile plainFile(plain);
    if (!platform::openRegularFile(sealedFile).isEmpty() || !platform::openRegularFile(plainFile).isEmpty()
        || sealedFile.size() != plainFile.size())
        return false;
    QByteArray sealedPart(CipherBufferSize, Qt::Uninitialized);
    QByteArray plainPart(CipherBufferSize, Qt::Uninitialized);
    for (const SealKeyStrength strength : {SealKeyStrength::Rc4With128BitKey, SealKeyStrength::Rc4With40BitKey}) {
        if (!sealedFile.seek(0) || !plainFile.seek(0))
            return false;
        Rc4Stream stream(deriveSealKey(passPhrase, strength));
        bool same = true;
        for (;;) {
            const qint64 read = sealedFile.read(sealedPart.data(), sealedPart.size());
            if (read < 0 || plainFile.read(plainPart.data(), read) != read)
                return false;
            if (read == 0)
                break;
            stream.apply(sealedPart.data(), read);
            if (QByteArrayView(sealedPart.constData(), read) != QByteArrayView(plainPart.constData(), read)) {
                same = false;
                break;
            }
        }
        if (same)
            return true;
    }
    return false;
}

bool databaseUnchanged(const QString &sealed, const QString &plain, const QString &passPhrase)
{
    if (passwordseal::isPasswordSealedFile(sealed)) {
        const PasswordKey key = knownKeyOf(sealed);
        const qint64 plainSize = QFileInfo(plain).size();
        const qint64 chunks = plainSize == 0 ? 1 : (plainSize + passwordseal::ChunkSize - 1) / passwordseal::ChunkSize;
        const qint64 sealedSize = passwordseal::HeaderSize + plainSize + chunks * crypto_secretstream_xchacha20poly1305_ABYTES;
        QFile plainFile(plain);
        if (!key || QFileInfo(sealed).size() != sealedSize || !platform::openRegularFile(plainFile).isEmpty()
            || recognisePlain(plainFile.read(SQLiteHeaderSize)) != PlainKind::SQLite)
            return false;
        return protectedSameAs(sealed, key, plain, SQLiteHeaderSize);
    }
    QFile sealedFile(sealed);
    QFile plainFile(plain);
    if (!platform::openRegularFile(sealedFile).isEmpty() || !platform::openRegularFile(plainFile).isEmpty()
        || sealedFile.size() != plainFile.size())
        return false;
    const QByteArray plainHead = plainFile.read(SQLiteHeaderSize);
    if (plainHead.size() != SQLiteHeaderSize || recognisePlain(plainHead) != PlainKind::SQLite)
        return false;
    const QByteArray sealedHead = sealedFile.read(SQLiteHeaderSize);
    for (const SealKeyStrength strength : {SealKeyStrength::Rc4With128BitKey, SealKeyStrength::Rc4With40BitKey}) {
        QByteArray head = sealedHead;
        Rc4Stream(deriveSealKey(passPhrase, strength)).apply(head.data(), head.size());
        if (head == plainHead)
            return true;
    }
    return false;
}

} // namespace uSettings
