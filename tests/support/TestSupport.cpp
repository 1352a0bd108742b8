/*
 * Supplies the shared fixtures for the tests: temporary program folders with a demo catalogue,
 * whole-file read and write helpers, sealing and unsealing of an installation's files, scripted
 * password answers, and an in-process run of the command line. The helpers that seal write a plain
 * file first, seal it into the path that uSettings::ProgramPaths gives, and then remove the plain
 * copy. ScriptedPasswords installs the process-wide prompt for its own lifetime, so it must exist
 * before anything that may ask for a password. Linking this file also points ProgramText at the
 * language tables through a namespace-scope initialiser.
 */
#include "TestSupport.h"

#include "app/CatalogueKeys.h"
#include "app/uSettings.h"
#include "cli/CliCommands.h"
#include "cli/DemoCatalogue.h"
#include "lang/LanguageTables.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTextStream>

namespace {

// The program's messages read from its tables in every test that links this support.
const bool textsGiven = (ProgramText::setTexts(&LanguageTables::programMessage), true);

} // namespace

TemporaryProgramFolder::TemporaryProgramFolder(int series, int pictures)
{
    // Q_UNUSED marks the flag as used, since nothing else reads it; its initialiser has already
    // run at static initialisation.
    Q_UNUSED(textsGiven)
    if (!m_folder.isValid())
        return;
    // A positive series count writes a sealed demo catalogue of that many series and pictures.
    // Zero or a negative count only initialises an empty program folder, and pictures is then
    // ignored.
    if (series > 0) {
        DemoCatalogue::Options options;
        options.series = series;
        options.pictures = pictures;
        DemoCatalogue::writeSealedCatalogue(m_folder.path(), options, false);
    } else {
        DemoCatalogue::initialiseProgramFolder(m_folder.path());
    }
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, which looks the same as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Truncate drops any earlier content; if the open fails, nothing is written and nothing is
    // reported.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QByteArray encodedImage(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // If the format cannot be written, the returned array stays empty.
    image.save(&buffer, format);
    return bytes;
}

QString sharedDataPath(const QString &relative)
{
    // The path is resolved against the shared directory fixed at build time. Callers get an empty
    // string rather than the path of a missing file, so they test isEmpty to skip.
    const QString path = QDir(QStringLiteral(QUINDRELO_SHARED_DIR)).filePath(relative);
    return QFileInfo::exists(path) ? path : QString();
}

bool writeAccessInstallation(const QString &folder, SealKeyStrength key, const QByteArray &settings)
{
    const QString forgen = sharedDataPath(QStringLiteral("corpus/mdb/legacy-forgen.mdb"));
    const QString series = sharedDataPath(QStringLiteral("corpus/mdb/legacy-catalogue.mdb"));
    // Both corpus databases must exist; otherwise nothing is written at all.
    if (forgen.isEmpty() || series.isEmpty())
        return false;
    const uSettings::ProgramPaths paths = uSettings::ProgramPaths::forFolder(folder);
    uSettings::cryptFileWithKey(forgen, paths.ForgenDllPath, uSettings::ForgenPassPhrase, key);
    uSettings::cryptFileWithKey(series, paths.SeriesDllPath, uSettings::SeriesPassPhrase, key);
    // The settings are sealed only when given, by way of a plain file in the folder that is
    // removed again.
    if (!settings.isEmpty()) {
        const QString plain = QDir(folder).filePath(QStringLiteral("settings.plain"));
        writeFile(plain, settings);
        uSettings::cryptFileWithKey(plain, paths.SettingsIniPath, uSettings::SettingsPassPhrase, key);
        QFile::remove(plain);
    }
    return true;
}

QByteArray unsealedBytes(const QString &sealed, const QString &passPhrase)
{
    QTemporaryDir scratch;
    const QString plain = scratch.filePath(QStringLiteral("plain"));
    // The plain copy goes into a scratch directory that is deleted on return, after readFile has
    // taken its bytes.
    uSettings::CryptFile(sealed, plain, passPhrase, false);
    return readFile(plain);
}

ScriptedPasswords::ScriptedPasswords(QList<std::optional<QString>> answers)
    : m_answers(std::move(answers))
{
    // The cheap cost is set before any key is derived while this object lives.
    qputenv("QUINDRELO_TEST_PASSWORD_COST", "cheap");
    // Starting with no remembered keys makes the first key lookup in the test reach this prompt.
    cataloguekeys::forgetAll();
    cataloguekeys::setPrompt([this](const cataloguekeys::PasswordRequest &request) -> std::optional<passwordseal::Password> {
        ++m_asked;
        // Every call counts in asked; only the calls that carry the again flag also count in
        // askedAgain.
        if (request.again)
            ++m_again;
        // An exhausted script and an empty optional both answer as a cancel.
        if (m_answers.isEmpty())
            return std::nullopt;
        std::optional<QString> answer = m_answers.takeFirst();
        if (!answer)
            return std::nullopt;
        return passwordseal::Password::take(*answer);
    });
}

ScriptedPasswords::~ScriptedPasswords()
{
    // The prompt's lambda captures this object, so the prompt is removed before the object goes.
    cataloguekeys::setPrompt({});
    cataloguekeys::forgetAll();
}

bool protectCatalogue(const QString &folder, const QString &password)
{
    qputenv("QUINDRELO_TEST_PASSWORD_COST", "cheap");
    const uSettings::ProgramPaths paths = uSettings::ProgramPaths::forFolder(folder);
    try {
        uSettings::PasswordKey key;
        // An empty password leaves key default-constructed.
        if (!password.isEmpty()) {
            QString text = password;
            key = passwordseal::Key::fresh(passwordseal::Password::take(text));
        }
        for (const uSettings::PairId id : {uSettings::PairId::Forgen, uSettings::PairId::Series}) {
            const uSettings::SealedPair files = uSettings::pair(paths, id);
            const QString resealed = files.sealed + QStringLiteral(".test");
            uSettings::resealFile(files.sealed, resealed, files.passPhrase, key);
            // The original is removed first because QFile::rename does not overwrite an existing
            // file; a failure at either step returns false.
            if (!QFile::remove(files.sealed) || !QFile::rename(resealed, files.sealed))
                return false;
        }
        return true;
    } catch (const UserError &) {
        return false;
    }
}

CliResult runCliCommand(const QStringList &arguments)
{
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    // Output is collected in strings through text streams. The streams are flushed so that all
    // buffered text reaches out and err before they are copied.
    const int exitCode = runCli(arguments, outStream, errStream);
    outStream.flush();
    errStream.flush();
    return {exitCode, out, err};
}
