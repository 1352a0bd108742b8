#pragma once

#include "cli/CliCommands.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

// A command of quindrelo-cli run in the test's own process, as the program runs it.
struct CliResult
{
    int exitCode;
    QString out;
    QString err;
};

inline CliResult runCliCommand(const QStringList &arguments)
{
    QString out, err;
    QTextStream outStream(&out), errStream(&err);
    const int exitCode = runCli(arguments, outStream, errStream);
    outStream.flush();
    errStream.flush();
    return {exitCode, out, err};
}
