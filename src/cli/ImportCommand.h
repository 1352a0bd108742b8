#pragma once

#include <QStringList>

class QTextStream;

// quindrelo-cli import OLD_FOLDER PROGRAM_FOLDER [--force]: brings the catalogue of an earlier
// installation (sealed with either key, or plain .mdb files) into a program folder.
int importCommand(const QStringList &args, QTextStream &out, QTextStream &err);
