#pragma once

#include "app/PasswordSeal.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <optional>

// Passwords on the command line come from files or from a person at a terminal, never from the
// command line itself, where every user of the machine could read them.

// --password-file FILE: the present password of a protected catalogue.
QCommandLineOption passwordFileOption();
// --new-password-file FILE: the new password of `password`.
QCommandLineOption newPasswordFileOption();

// The password in a file: its first line, without the line end. Throws UserError when the file
// cannot be read or holds no password.
passwordseal::Password passwordFromFile(const QString &path);

// Lets a protected file opened by this command take its password from --password-file (one
// attempt: a wrong password refuses) or, without it, from the person at the terminal (three
// attempts). Without either a protected file is refused.
void takePasswordsFrom(const QCommandLineParser &line);

// A password from the file named by option, or asked at the terminal with prompt (twice when
// confirm, both the same); nothing when neither is possible. Throws UserError for an unreadable
// file or two answers that differ.
std::optional<passwordseal::Password> passwordFrom(const QCommandLineParser &line, const QString &option,
                                                   const QString &prompt, bool confirm);
