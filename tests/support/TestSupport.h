#pragma once

#include "app/Rc4Stream.h"
#include "app/UserNotifier.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// Records notices instead of showing them. A message of the program's tables is recorded in
// English, with the names of the rows it uses and the language the user would read it in.
class RecordingNotifier : public UserNotifier
{
public:
    struct Notice
    {
        Icon icon;
        QString caption;
        QString text;
        QStringList names = {};
        int language = 0;
    };

    void notify(Icon icon, const QString &caption, const QString &text) override { notices.append({icon, caption, text}); }
    void tell(Icon icon, const ProgramText &caption, const ProgramText &text) override
    {
        notices.append({icon, caption.in(ProgramText::English), text.in(ProgramText::English), text.names(),
                        ProgramText::language()});
    }

    QList<Notice> notices;
};

// A temporary program folder holding the sealed files of a new installation.
class TemporaryProgramFolder
{
public:
    // series: how many demo series the catalogue holds (0: an empty catalogue)
    explicit TemporaryProgramFolder(int series = 0, int pictures = 0);

    bool isValid() const { return m_folder.isValid(); }
    QString path() const { return m_folder.path(); }
    QString filePath(const QString &name) const { return m_folder.filePath(name); }

private:
    QTemporaryDir m_folder;
};

QByteArray readFile(const QString &path);
// The plain bytes of a sealed file (the 128-bit key), whatever they are.
QByteArray unsealedBytes(const QString &sealed, const QString &passPhrase);
void writeFile(const QString &path, const QByteArray &bytes);
// A picture encoded as a file of that format holds it ("BMP", "PNG", "JPEG").
QByteArray encodedImage(const QImage &image, const char *format);

// The folder of shared test data beside the project, or empty when it is absent.
QString sharedDataPath(const QString &relative);

// The files of an earlier installation in folder: the shared Access corpus's catalogue sealed as
// forgen.dll and series.dll with the given key, and the settings sealed as DaZoveri.ini (none
// when settings is empty). False when the corpus is absent.
bool writeAccessInstallation(const QString &folder, SealKeyStrength key, const QByteArray &settings = {});

// Answers the questions for a password with scripted answers, in order (an empty optional: the
// user cancels), and records the questions. Sets the process's prompt for its life; the keys
// the process learnt are forgotten when it goes, so that every test asks afresh. Key derivation
// is set to its cheapest, for a test build.
class ScriptedPasswords
{
public:
    explicit ScriptedPasswords(QList<std::optional<QString>> answers = {});
    ~ScriptedPasswords();
    ScriptedPasswords(const ScriptedPasswords &) = delete;
    ScriptedPasswords &operator=(const ScriptedPasswords &) = delete;

    void answer(QList<std::optional<QString>> answers) { m_answers = std::move(answers); }
    int asked() const { return m_asked; }
    int askedAgain() const { return m_again; }

private:
    QList<std::optional<QString>> m_answers;
    int m_asked = 0;
    int m_again = 0;
};

// Seals the folder's catalogue pair again under password (empty: the seal of every
// installation), as a password change does, without keeping a backup; the process knows no key
// afterwards. False on any error.
bool protectCatalogue(const QString &folder, const QString &password);

// What quindrelo-cli did with a command line, run in this process.
struct CliResult
{
    int exitCode;
    QString out;
    QString err;
};
CliResult runCliCommand(const QStringList &arguments);
