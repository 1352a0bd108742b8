#pragma once

#include <QStringList>

class QTextStream;

// The commands of quindrelo-cli. Returns the exit code: 0 success, 1 error, 2 bad usage.
int runCli(const QStringList &arguments, QTextStream &out, QTextStream &err);
