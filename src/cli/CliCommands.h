#pragma once

#include <QStringList>

class QTextStream;

// The commands of quindrelo-cli. Returns the exit code, one of ExitCode's (cli/ExitCode.h).
int runCli(const QStringList &arguments, QTextStream &out, QTextStream &err);
