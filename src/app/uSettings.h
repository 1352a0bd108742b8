#pragma once

#include "app/PasswordSeal.h"
#include "app/Rc4Stream.h"
#include "app/UserError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The program's files: the three sealed files in the program folder, their plain forms in the
// work folder "@", and the cipher that turns one into the other.
namespace uSettings {

inline const QString SettingsPassPhrase = QStringLiteral("Wq7#LmTz2!HbRk9+YdPc4=GnSv6^JxEf8*UaOi3$KhNw0&");
inline const QString ForgenPassPhrase = QStringLiteral("Zr5%DkVu1?MsXa8~BoFj3(CtGe6)IyHl0/NpQw4=EzKv2-TbM");
inline const QString SeriesPassPhrase = QStringLiteral("Yg9]RcWn4[PdLa7{VsJm2}OhBu5(XkEq8)FtCz1_NiUe3+");

inline const QString WorkFolderName = QStringLiteral("@");

// A settings file holds a few hundred bytes; anything larger than this is not one, wherever it
// is met (a start, a leftover of an unfinished run, the settings read by the window).
inline constexpr qint64 LargestSettingsFile = 1 << 20;
// The largest settings file that the program takes in to work with: the keys it writes back (a
// few hundred bytes) can never make it larger than LargestSettingsFile.
inline constexpr qint64 LargestTakenSettingsFile = LargestSettingsFile - (64 << 10);

// The paths of one program folder. ProgramPath ends with a separator.
struct ProgramPaths
{
    QString ProgramPath;
    QString WorkFolder;
    QString SettingsIniPath;
    QString SettingsDatPath;
    QString ForgenDllPath;
    QString ForgenMdbPath;
    QString SeriesDllPath;
    QString SeriesMdbPath;

    static ProgramPaths forFolder(const QString &programFolder);
};

// One sealed file and its plain counterpart.
struct SealedPair
{
    QString sealed;
    QString plain;
    QString passPhrase;
};

enum class PairId { Settings, Forgen, Series };
SealedPair pair(const ProgramPaths &paths, PairId id);

class SealError : public UserError
{
    using UserError::UserError;
};

// Copies Source to Target, sealing (Encrypt) or unsealing on the way, with the 128-bit key.
// Target is written beside itself and renamed into place only once complete and on disk, so a
// failure never leaves a half-written target: the previous file stays as it was.
void CryptFile(const QString &Source, const QString &Target, const QString &PassPhrase, bool Encrypt);

// The same with a chosen key strength.
void cryptFileWithKey(const QString &source, const QString &target, const QString &passPhrase,
                      SealKeyStrength strength);

// The seal of a catalogue file: null for the seal every installation opens (RC4, the 128-bit
// key), a key derived from the user's password otherwise (PasswordSeal.h). The settings file
// always has the first.
using PasswordKey = std::shared_ptr<const passwordseal::Key>;

// Seals a plain file into target under key, or with passPhrase when key is null. Target is
// replaced only once complete and on disk.
void sealFile(const QString &source, const QString &target, const QString &passPhrase, const PasswordKey &key);

// Seals a sealed file (either seal, either key strength) again under key (passPhrase when null)
// into target, without its plain bytes ever lying on disk. A protected source is opened with its
// key (cataloguekeys::keyFor, which may ask for its password).
void resealFile(const QString &source, const QString &target, const QString &passPhrase, const PasswordKey &key);

// What a plain file is, told by its first bytes.
enum class PlainKind { Empty, SQLite, AccessJet, IniText, Unknown };
PlainKind recognisePlain(QByteArrayView head);
// "an SQLite database", "an empty file"...: the kind in words.
ProgramText describe(PlainKind kind);

struct UnsealOutcome
{
    PlainKind kind = PlainKind::Unknown;
    SealKeyStrength key = SealKeyStrength::Rc4With128BitKey;
    bool password = false; // protected by a password
};

// Unseals a file of an existing installation: tries the 128-bit key, then the 40-bit one, and
// keeps the one whose result is recognisable as a database (SQLite or Access) or, for the
// settings, as INI text. Throws SealError, leaving Target untouched, when neither is. A database
// protected by a password is told by its header and opened with its key
// (cataloguekeys::keyFor, which may ask for the password; PasswordNotGiven when none is given).
UnsealOutcome unsealRecognised(const QString &source, const QString &target, const QString &passPhrase,
                               bool expectDatabase);

// Whether `source` unseals with passPhrase (either key strength) to what unsealRecognised
// accepts, without writing anything: which kind of sealed file a file is.
bool unsealsWith(const QString &source, const QString &passPhrase, bool expectDatabase);

// The plain settings of a sealed settings file, unsealed in memory as unsealRecognised would
// unseal it; nothing when the file cannot be read, is larger than LargestSettingsFile or does not
// unseal to settings text.
std::optional<QByteArray> unsealedSettings(const QString &sealed);

// Whether unsealing sealed gives exactly the bytes of plain, with either key strength or the
// known key of a protected file; sealing plain again would then change nothing. False when
// either cannot be read, and for a protected file whose key is not known.
bool sealsSameAs(const QString &sealed, const QString &plain, const QString &passPhrase);

// Whether an SQLite database has not been written since it was unsealed from sealed, told
// without reading it all: SQLite counts in the file's header every transaction that changed the
// file, so an unchanged header (the counter, the page count) and size mean an unchanged
// database. False for anything that is not an SQLite database, and whenever in doubt.
bool databaseUnchanged(const QString &sealed, const QString &plain, const QString &passPhrase);

} // namespace uSettings
