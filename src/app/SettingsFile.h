#pragma once

#include <QPoint>
#include <QString>

// What the settings file remembers lives in the main window and the language dispatcher; the
// window offers it through this interface so that the file's rules stay in one place.
class SettingsSubject
{
public:
    virtual ~SettingsSubject() = default;

    virtual int activeLanguage() const = 0;
    // Values outside 1..6 or equal to the active language are ignored by the dispatcher.
    virtual void setActiveLanguage(int language) = 0;

    virtual QPoint windowPosition() const = 0;
    virtual void setWindowPosition(QPoint position) = 0;

    // The check marks of the sort commands, by command name: "AtAscendent", "AtDescendant",
    // "AtFormato", "AtGenero", "AtNomeOriginal", "AtNomeSerie", "AtNumber", "AtProducer",
    // "AtSeasons", "AtYear", "AtSatisfaction".
    virtual bool isChecked(const QString &command) const = 0;
    virtual void setChecked(const QString &command, bool checked) = 0;
};

// The settings file "@/DaZoveri.dat": section General, fourteen integer keys.
// settingsPath is the plain file's full path. All three throw UserError when the file cannot be
// written.

// Applies the file to the subject; without a file applies the defaults and writes a new file.
// Returns true when the window position came from the file (otherwise the window is centred).
bool LoadSettings(SettingsSubject &subject, const QString &settingsPath);
void SaveSettings(const SettingsSubject &subject, const QString &settingsPath);
void DefaultSettings(SettingsSubject &subject);
