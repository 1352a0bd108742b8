/*
 * Reads and writes the program's settings file as integer keys of one profile section, moving
 * values between it and a SettingsSubject, which is the window or, for a file written before any
 * window exists, a DefaultChoices object that holds only the language and the check marks. Before
 * any read or write, a file that is oversized or not text is kept aside, sealed, in the folder
 * above the settings file's folder. When loading finds such a file, defaults are written and a
 * UserError is always thrown afterwards. The same file also holds an optional TMDB key, and
 * savedLanguage reads the language before any window exists.
 */
#include "app/SettingsFile.h"

#include "app/KeptAside.h"
#include "app/ProfileFile.h"
#include "app/UserError.h"
#include "app/WorkFileCheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace {

constexpr QByteArrayView Section = "General";

const QString Ascending = QStringLiteral("AtAscendent");
const QString Descending = QStringLiteral("AtDescendant");
// In the order in which they are read and written.
const QStringList Attributes = {
    QStringLiteral("AtFormato"),   QStringLiteral("AtGenero"),  QStringLiteral("AtNomeOriginal"),
    QStringLiteral("AtNomeSerie"), QStringLiteral("AtNumber"),  QStringLiteral("AtProducer"),
    QStringLiteral("AtSeasons"),   QStringLiteral("AtYear"),    QStringLiteral("AtSatisfaction"),
};
const QString DefaultAttribute = QStringLiteral("AtNumber");

constexpr int FirstLanguage = 1;
constexpr int LastLanguage = 6;
constexpr int Portuguese = 1;

// Command names are plain ASCII, so Latin-1 gives the profile key unchanged.
QByteArray keyOf(const QString &command)
{
    return command.toLatin1();
}

// A flag that is missing or not an integer reads as 1.
bool readsOne(const ProfileFile &file, const QString &command)
{
    return file.readInteger(Section, keyOf(command)).value_or(1) == 1;
}

// Checks one command of a group and unchecks the others; checking first keeps a group that
// the window makes exclusive from ever having none checked.
void checkOnly(SettingsSubject &subject, const QString &command, const QStringList &group)
{
    subject.setChecked(command, true);
    for (const QString &other : group) {
        if (other != command)
            subject.setChecked(other, false);
    }
}

// A file that is not text (or far too large to be settings) holds nothing this program wrote;
// it goes beside the work folder, in the program folder, where the end of the run does not
// remove it, sealed like the settings. Returns its new path.
QString keepDamagedAside(const QString &settingsPath)
{
    // The settings file sits in the work folder, so the folder above it is the program folder;
    // freeName gives a name there that is not yet taken.
    const QFileInfo settings(settingsPath);
    const QString programFolder = QFileInfo(settings.absolutePath()).absolutePath();
    const QString kept = keptaside::freeName(programFolder, settings.fileName() + QStringLiteral(".damaged"));
    if (!keptaside::keepSealed(settingsPath, kept, uSettings::SettingsPassPhrase))
        throw UserError(ProgramText("SettingsCannotMoveAside", {ProgramText::path(settingsPath),
                                                                ProgramText::path(kept)}));
    return kept;
}

bool isTooLarge(const QString &settingsPath)
{
    // A path with no file has size 0, so a missing file is never too large.
    return QFileInfo(settingsPath).size() > uSettings::LargestTakenSettingsFile;
}

// Keeps the damaged file aside, applies and writes the defaults, then tells where the file went.
[[noreturn]] void replaceDamaged(SettingsSubject &subject, const QString &settingsPath, const ProgramText &problem)
{
    // Marked noreturn: even when the defaults were applied and written, the caller still gets a
    // UserError, so LoadSettings never returns normally for a damaged file.
    const QString kept = keepDamagedAside(settingsPath);
    DefaultSettings(subject);
    SaveSettings(subject, settingsPath);
    throw UserError(ProgramText("SettingsReplaced", {ProgramText::path(settingsPath),
                                                     problem,
                                                     ProgramText::path(kept)}));
}

std::optional<int> languageIn(const ProfileText &text)
{
    const std::optional<QByteArray> value = text.value(Section, "Lang");
    const std::optional<int> language = value ? parseProfileInteger(*value) : std::nullopt;
    // Only 1..6 is accepted; a stored 7 or 0 counts as no language, and the caller keeps what it
    // had.
    if (language && *language >= FirstLanguage && *language <= LastLanguage)
        return language;
    return std::nullopt;
}

void writeSortOrder(ProfileFile &file, const SettingsSubject &subject)
{
    const bool ascending = subject.isChecked(Ascending);
    // Only the ascending mark decides: when it is unchecked, Descending is written as 1 even if it
    // is unchecked too, so the file always names exactly one direction.
    file.writeInteger(Section, keyOf(ascending ? Ascending : Descending), 1);
    file.writeInteger(Section, keyOf(ascending ? Descending : Ascending), 0);

    for (const QString &attribute : Attributes)
        file.writeInteger(Section, keyOf(attribute), subject.isChecked(attribute) ? 1 : 0);
}

// The language and sort order of DefaultSettings, for a file written before any window exists.
class DefaultChoices : public SettingsSubject
{
public:
    // DefaultSettings sets the language and the check marks here; the window position, size and
    // maximised state stay empty, and setting them does nothing.
    DefaultChoices() { DefaultSettings(*this); }

    int activeLanguage() const override { return m_language; }
    void setActiveLanguage(int language) override { m_language = language; }
    QPoint windowPosition() const override { return {}; }
    void setWindowPosition(QPoint) override {}
    QSize windowSize() const override { return {}; }
    void setWindowSize(QSize) override {}
    bool isWindowMaximized() const override { return false; }
    void setWindowMaximized(bool) override {}
    bool isChecked(const QString &command) const override { return m_checked.contains(command); }
    void setChecked(const QString &command, bool checked) override
    {
        if (checked)
            m_checked.insert(command);
        else
            m_checked.remove(command);
    }

private:
    int m_language = Portuguese;
    QSet<QString> m_checked;
};

} // namespace

bool LoadSettings(SettingsSubject &subject, const QString &settingsPath)
{
    // The size is checked before the file is opened, so an oversized file is never parsed.
    if (isTooLarge(settingsPath))
        replaceDamaged(subject, settingsPath, ProgramText("ProblemTooLarge"));
    const ProfileFile file(settingsPath);
    if (!file.existed()) {
        DefaultSettings(subject);
        SaveSettings(subject, settingsPath);
        return false;
    }
    if (!file.isText())
        replaceDamaged(subject, settingsPath, ProgramText("ProblemNotText"));

    // The language is set only when it differs from the active one.
    if (const std::optional<int> language = languageIn(file.text()); language && *language != subject.activeLanguage())
        subject.setActiveLanguage(*language);

    const std::optional<int> left = file.readInteger(Section, "Left");
    const std::optional<int> top = file.readInteger(Section, "Top");
    // A file with only one of Left and Top moves just that coordinate and keeps the other from the
    // current position, but the function then returns false.
    if (left || top) {
        const QPoint current = subject.windowPosition();
        subject.setWindowPosition(QPoint(left.value_or(current.x()), top.value_or(current.y())));
    }

    const QStringList directions = {Ascending, Descending};
    // A missing AtAscendent reads as 1 and wins. With AtAscendent=0, Descending is chosen unless
    // it is 0 too; with both at 0, the subject keeps the direction it already had.
    if (readsOne(file, Ascending))
        checkOnly(subject, Ascending, directions);
    else if (readsOne(file, Descending))
        checkOnly(subject, Descending, directions);

    // The first attribute in list order that reads as 1 is checked alone. Since a missing key
    // reads as 1, a file without AtFormato selects AtFormato even if AtNumber=1.
    for (const QString &attribute : Attributes) {
        if (readsOne(file, attribute)) {
            checkOnly(subject, attribute, Attributes);
            break;
        }
    }

    // The size keys came later: a file without them leaves the window at its designed size.
    const std::optional<int> width = file.readInteger(Section, "Width");
    const std::optional<int> height = file.readInteger(Section, "Height");
    // Width and height are applied only as a pair; one alone is ignored.
    if (width && height)
        subject.setWindowSize(QSize(*width, *height));
    // Any value other than 1, such as 2, leaves the window unmaximised.
    if (const std::optional<int> maximized = file.readInteger(Section, "Maximized"))
        subject.setWindowMaximized(*maximized == 1);
    return left && top;
}

void SaveSettings(const SettingsSubject &subject, const QString &settingsPath)
{
    if (isTooLarge(settingsPath))
        keepDamagedAside(settingsPath);
    ProfileFile file(settingsPath);
    if (file.existed() && !file.isText())
        keepDamagedAside(settingsPath); // the first write below starts the file anew

    // The keys are written in the order the file's layout keeps: Lang, Left, Top, the sort flags,
    // then Width, Height and Maximized last.
    file.writeInteger(Section, "Lang", subject.activeLanguage());
    const QPoint position = subject.windowPosition();
    file.writeInteger(Section, "Left", position.x());
    file.writeInteger(Section, "Top", position.y());

    writeSortOrder(file, subject);

    const QSize size = subject.windowSize();
    file.writeInteger(Section, "Width", size.width());
    file.writeInteger(Section, "Height", size.height());
    file.writeInteger(Section, "Maximized", subject.isWindowMaximized() ? 1 : 0);
}

void SaveDefaultSettings(const QString &settingsPath)
{
    // Only Lang and the sort flags are written, so a later LoadSettings finds no Left or Top,
    // returns false, and the window is centred.
    const DefaultChoices defaults;
    ProfileFile file(settingsPath);
    file.writeInteger(Section, "Lang", defaults.activeLanguage());
    writeSortOrder(file, defaults);
}

void DefaultSettings(SettingsSubject &subject)
{
    subject.setActiveLanguage(Portuguese);
    // The attribute is set before the direction; each checkOnly leaves exactly one mark checked in
    // its group.
    checkOnly(subject, DefaultAttribute, Attributes);
    checkOnly(subject, Ascending, {Ascending, Descending});
}

bool isShowDatabaseKey(const QString &key)
{
    // The expression is compiled once and anchored at both ends, so a 32-character key matches
    // while one of 15 characters, or one with a '-' or a space, does not.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9]{16,128}$"));
    return form.match(key).hasMatch();
}

QString showDatabaseKey(const QString &settingsPath)
{
    const std::optional<QByteArray> value = ProfileFile(settingsPath).text().value(Section, "TmdbKey");
    const QString key = value ? QString::fromLatin1(*value) : QString();
    // A stored value that is not a valid key reads as empty rather than being passed on.
    return isShowDatabaseKey(key) ? key : QString();
}

void setShowDatabaseKey(const QString &settingsPath, const QString &key)
{
    const QString given = key.trimmed();
    // The key is checked before the file is touched, so an invalid key leaves the file as it was;
    // an empty key after trimming is allowed and stores an empty TmdbKey.
    if (!given.isEmpty() && !isShowDatabaseKey(given))
        throw UserError(ProgramText("ShowDatabaseKeyInvalid"));
    if (isTooLarge(settingsPath))
        keepDamagedAside(settingsPath);
    ProfileFile file(settingsPath);
    if (file.existed() && !file.isText())
        keepDamagedAside(settingsPath);
    file.writeText(Section, "TmdbKey", given.toLatin1());
}

int savedLanguage(const uSettings::ProgramPaths &paths)
{
    std::optional<int> language;
    try {
        // The work-folder copy is read only when it is a regular file with no problem reported; a
        // UserError while checking it is swallowed, and the sealed settings are tried instead.
        if (QFileInfo(paths.SettingsDatPath).isFile() && workfilecheck::settingsProblem(paths.SettingsDatPath).isEmpty())
            language = languageIn(ProfileFile(paths.SettingsDatPath).text());
    } catch (const UserError &) {
    }
    if (!language) {
        if (const std::optional<QByteArray> plain = uSettings::unsealedSettings(paths.SettingsIniPath))
            language = languageIn(ProfileText(*plain));
    }
    return language.value_or(Portuguese);
}
