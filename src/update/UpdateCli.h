#pragma once

#include <QString>
#include <QStringList>

class QTextStream;

// The update commands of quindrelo-cli: update-publish (a signed release from a build) and
// update-key (the public key to build the program with).
QString updateCliUsage();
int runUpdateCliCommand(const QString &command, const QStringList &arguments, QTextStream &out, QTextStream &err);
