#pragma once

#include "app/uSettings.h"

#include <QPoint>
#include <QSize>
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

    // The window's size when it is not maximised, and whether it is maximised. The window judges
    // a remembered size (restoredWindowSize, WindowPlacement.h); the file passes it as read.
    virtual QSize windowSize() const = 0;
    virtual void setWindowSize(QSize size) = 0;
    virtual bool isWindowMaximized() const = 0;
    virtual void setWindowMaximized(bool maximized) = 0;

    // The check marks of the sort commands, by command name: "AtAscendent", "AtDescendant",
    // "AtFormato", "AtGenero", "AtNomeOriginal", "AtNomeSerie", "AtNumber", "AtProducer",
    // "AtSeasons", "AtYear", "AtSatisfaction".
    virtual bool isChecked(const QString &command) const = 0;
    virtual void setChecked(const QString &command, bool checked) = 0;
};

// The settings file "@/DaZoveri.dat": section General, fourteen integer keys (Lang, Left, Top,
// AtAscendent, AtDescendant and the nine attribute flags), then the window's Width, Height and
// Maximized. These three come last, so that a file without them still reads (the window keeps
// its designed size) and a program that knows only the first fourteen passes over them.
// settingsPath is the plain file's full path. Each value reaches the disk as soon as it is set,
// the file being replaced whole every time, so a crash never leaves it half-written. Values read
// as decimal or hexadecimal ("$" or "0x"); anything else reads as the key's default (a missing
// flag reads as 1; a missing or unreadable Width or Height leaves the size alone, and only
// Maximized=1 maximises). All three throw UserError naming the file when it cannot be read or
// written.

// Applies the file to the subject; without a file applies the defaults and writes a new file.
// Returns true when the file gave both Left and Top, so that the window is shown there
// (through visibleWindowPosition, WindowPlacement.h); otherwise the window is centred. A file
// that is not text or is larger than uSettings::LargestSettingsFile is kept aside, sealed, in
// the program folder, the defaults are applied and written, and then a UserError tells the
// user where the damaged file went.
bool LoadSettings(SettingsSubject &subject, const QString &settingsPath);
// Writes the current state: language, position, direction, attribute, size, in that order.
void SaveSettings(const SettingsSubject &subject, const QString &settingsPath);
// Portuguese, sorted by number, ascending; the window position is left as it is.
void DefaultSettings(SettingsSubject &subject);
// Writes the defaults' language and sort order to a new file at settingsPath, without a window
// position or size, so that the first window is centred at its designed size. Throws UserError
// naming the file when it cannot be written.
void SaveDefaultSettings(const QString &settingsPath);

// The user's own key for TMDB's API (the program carries none): key TmdbKey of section General,
// kept by SaveSettings as it is. Empty when there is none or what the file holds is not a key.
QString showDatabaseKey(const QString &settingsPath);
// Stores the key (an empty one removes it, leaving the key empty). Throws UserError naming the
// file when it cannot be written, or saying the key is not one (isShowDatabaseKey).
void setShowDatabaseKey(const QString &settingsPath, const QString &key);
// Whether a text can be a key: 16 to 128 letters and digits (TMDB's API key is 32 of them).
bool isShowDatabaseKey(const QString &key);

// The language (1..6) the user chose last, for the messages shown before the window exists: from
// the settings that an unfinished run left in the work folder when they are whole, else from the
// sealed settings. Portuguese, the program's default, when neither can be read.
int savedLanguage(const uSettings::ProgramPaths &paths);
