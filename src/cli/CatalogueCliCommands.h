#pragma once

#include <QStringList>

#include <optional>

class QTextStream;

// The catalogue commands of quindrelo-cli: export, import, backups and restore.
QString catalogueCliUsage();
// The exit code of `command`, or nothing when it is not one of these commands.
std::optional<int> runCatalogueCliCommand(const QString &command, const QStringList &args, QTextStream &out,
                                          QTextStream &err);
