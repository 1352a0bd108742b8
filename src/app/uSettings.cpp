#include "app/uSettings.h"

#include <optional>

#include "app/DurableFile.h"
#include "app/ProfileText.h"
#include "platform/FileAccess.h"
#include "platform/HardLink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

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

void cryptFileWithKey(const QString &source, const QString &target, const QString &passPhrase,
                      SealKeyStrength strength)
{
    // Writing a file over itself would encipher it in place, half-read.
    if (platform::sameFile(source, target))
        throw SealError(ProgramText("FileIsBeingRead", {ProgramText::path(target), ProgramText::path(source)}));
    if (const ProgramText problem = durable::irregularTarget(target); !problem.isEmpty())
        throw SealError(durable::cannotWrite(target, problem));
    QFile input(source);
    openForReading(input);
    Rc4Stream stream(deriveSealKey(passPhrase, strength));

    QSaveFile output(target);
    if (!output.open(QIODevice::WriteOnly))
        throw SealError(durable::cannotWrite(target, ProgramText::verbatim(output.errorString())));

    QByteArray buffer(CipherBufferSize, Qt::Uninitialized);
    qint64 written = 0;
    qint64 writeBackStart = 0;
    for (;;) {
        const qint64 read = input.read(buffer.data(), buffer.size());
        if (read < 0)
            throw SealError(durable::cannotRead(source, ProgramText::verbatim(input.errorString())));
        if (read == 0)
            break;
        stream.apply(buffer.data(), read);
        // Leaving now discards the new file: the old one stays as it was.
        if (const ProgramText reason = durable::write(output, buffer.constData(), read); !reason.isEmpty())
            throw SealError(durable::cannotWrite(target, reason));
        written += read;
        // Large files go to disk while we work on, instead of all at the final sync.
        if (written - writeBackStart >= WriteBackStep && output.flush()) {
            platform::startWriteBack(output.handle(), writeBackStart, written - writeBackStart);
            writeBackStart = written;
        }
    }
    if (const ProgramText reason = durable::commit(output); !reason.isEmpty())
        throw SealError(durable::cannotWrite(target, reason));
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

UnsealOutcome unsealRecognised(const QString &source, const QString &target, const QString &passPhrase,
                               bool expectDatabase)
{
    const std::optional<UnsealOutcome> outcome = recognisedHead(readHead(source, RecognitionHeadSize), passPhrase, expectDatabase);
    if (outcome) {
        cryptFileWithKey(source, target, passPhrase, outcome->key);
        return *outcome;
    }
    throw SealError(ProgramText(expectDatabase ? "UnsealNotCatalogue" : "UnsealNotSettings", {ProgramText::path(source)}));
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

bool sealsSameAs(const QString &sealed, const QString &plain, const QString &passPhrase)
{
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
