#pragma once

#include "update/UpdateDescription.h"

#include <QString>
#include <QStringList>

namespace update {

// Turns a build's program folder into a signed release folder that a web server serves as is:
// <release>/wuQuindrelo/Quindrelo.INF (the signed description) with the files beside it.
struct PublishRequest
{
    QString programFolder;
    QString releaseFolder;
    QString keyPath;          // the maker's Ed25519 private key (PEM)
    QString version;          // empty: this build's own version
    QStringList files;        // program files to publish, relative to programFolder; empty: its executables
    QStringList cabinets;     // cabinet files (made with gcab) whose entries become program files
    QStringList deletions;    // program files the update removes
    QString notesFolder;      // whatsnew<CODE>.txt and eula<CODE>.txt; empty: none
    QString date, time;       // dd/mm/yyyy and hh:nn; empty: now
};

// The folder under the release folder that the description's address names.
inline const QString ReleaseSubfolder = QStringLiteral("wuQuindrelo");
inline const QString DescriptionFileName = QStringLiteral("Quindrelo.INF");

// Writes the release; returns the description it signed. Throws UpdateError.
UpdateDescription publishRelease(const PublishRequest &request);

// The SHA-256 digest and size of a file; throws UpdateError when it cannot be read.
AnnouncedFile announceFile(const QString &path, const QString &name);

} // namespace update
