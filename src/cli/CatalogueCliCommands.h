#pragma once

#include <QStringList>

#include <optional>

class QTextStream;

// The catalogue commands of quindrelo-cli: backups and restore (export and import join them).
QString catalogueCliUsage();
// The exit code of `command`, or nothing when it is not one of these commands.
std::optional<int> runCatalogueCliCommand(const QString &command, const QStringList &args, QTextStream &out,
                                          QTextStream &err);
