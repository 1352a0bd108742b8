#pragma once

#include "app/ProgramText.h"
#include "update/VersionNumber.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace update {

// The update description: what a published update holds. An INI-like UTF-8 text, written by
// the publish command and signed (see docs/update-description.md):
//
//   [update]                      format=1, version=1.0.1.0, date=dd/mm/yyyy, time=hh:nn, restart=yes
//   [file:quindrelo]              size=..., sha256=..., executable=yes   a program file
//   [cabinet:extras.cab]          size=..., sha256=..., unpacked=..., entry=size,sha256,name ...
//   [actions]                     delete=<program file> ...
//   [whatsnewEN] [eulaEN] ...     free text, one section per language code
//
// The parser is strict: an unknown section or key, a repeated one, a malformed number, digest,
// date or name is refused with the line it stands on.

// One file with its announced size and SHA-256 digest (32 bytes).
struct AnnouncedFile
{
    QString name;
    qint64 size = 0;
    QByteArray sha256;
    bool executable = false; // a new program file gets the owner's execute permission
    bool operator==(const AnnouncedFile &) const = default;
};

// A cabinet: fetched like a file, then unpacked; its entries become program files.
struct AnnouncedCabinet
{
    AnnouncedFile archive;
    qint64 unpackedSize = 0; // the sum of the entries' sizes
    QList<AnnouncedFile> entries;
    bool operator==(const AnnouncedCabinet &) const = default;
};

struct UpdateDescription
{
    VersionNumber version;
    QString date; // dd/mm/yyyy, may be empty
    QString time; // hh:nn, may be empty
    bool restart = true;
    QList<AnnouncedFile> files;
    QList<AnnouncedCabinet> cabinets;
    QStringList deletions;
    // By language code (PT DE EN SP FR IT): the what's-new and licence texts, lines joined by LF.
    QMap<QString, QString> whatsNew;
    QMap<QString, QString> eula;

    bool operator==(const UpdateDescription &) const = default;

    // Every program file the update writes: the plain files and the entries of every cabinet.
    QList<AnnouncedFile> programFiles() const;
    // What is fetched: the plain files and the cabinet archives.
    QList<AnnouncedFile> downloads() const;
    qint64 downloadSize() const;

    // The description's text without its signature; parse(toText()) gives it back.
    QByteArray toText() const;
};

struct ParsedDescription
{
    std::optional<UpdateDescription> description;
    ProgramText error; // "line 12: ..." when description is empty
};

// Largest accepted description, and largest single file or cabinet an update may announce.
inline constexpr qint64 MaximumDescriptionSize = 1024 * 1024;
inline constexpr qint64 MaximumFileSize = qint64(1) << 30;
inline constexpr int MaximumFileCount = 1000;

// The six language codes of the description's text sections; "SP" is Spanish.
const QStringList &languageCodes();

// Parses the (already verified) text of a description.
ParsedDescription parseDescription(const QByteArray &text);

} // namespace update
