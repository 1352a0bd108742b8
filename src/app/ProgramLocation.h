#pragma once

#include "app/ProgramText.h"

#include <QString>

#include <optional>

// Where a run keeps its catalogue.
//
// Portable: the folder of the executable holds forgen.dll (the build's program folder, a folder
// copied to a USB stick or into a home folder). The catalogue, the settings and the work folder
// "@" live right there, as they always have.
//
// Installed: the executable has no catalogue beside it but finds the first catalogue files
// installed as a template under <prefix>/share/quindrelo (it lives in <prefix>/bin). The program
// then never writes where it was installed; each user's catalogue lives in
// $XDG_DATA_HOME/Quindrelo (~/.local/share/Quindrelo by default), created private to its owner
// and seeded from the template at the first start.
struct ProgramLocation
{
    enum class Kind { Portable, Installed };

    Kind kind = Kind::Portable;
    QString executableFolder;
    QString dataFolder;     // the "program folder" of the sealed files and "@"
    QString templateFolder; // empty when portable

    bool isInstalled() const { return kind == Kind::Installed; }

    // The decision for an executable in executableFolder. userDataHome is the XDG data home
    // (empty: the environment's, see userDataHome()).
    static ProgramLocation forExecutable(const QString &executableFolder, const QString &userDataHome = {});

    // $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
    static QString userDataHome();

    // The template folder of an installed executable: <executableFolder>/../share/quindrelo.
    static QString templateFolderFor(const QString &executableFolder);

    // Makes the data folder ready: for an installed program, creates it (owner-only) and, when it
    // holds no forgen.dll yet, copies in every template file it lacks and, unless the template
    // brought them, writes the default settings (sealed), so that a new user's first start opens
    // the catalogue. Nothing to do when portable. Returns the message of a failure.
    std::optional<ProgramText> prepare() const;
};
