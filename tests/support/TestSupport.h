#pragma once

#include "app/Rc4Stream.h"
#include "app/UserNotifier.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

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

// The folder of shared test data beside the project, or empty when it is absent.
QString sharedDataPath(const QString &relative);

// The files of an earlier installation in folder: the shared Access corpus's catalogue sealed as
// forgen.dll and series.dll with the given key, and the settings sealed as DaZoveri.ini (none
// when settings is empty). False when the corpus is absent.
bool writeAccessInstallation(const QString &folder, SealKeyStrength key, const QByteArray &settings = {});
