#pragma once

#include "lang/LanguageTables.h"
#include "lang/TranslationTable.h"

#include <QFile>
#include <QStringList>

// The rows of the main window's own table that name these components, so that a test's
// translator can prove every one of them reaches its widget (unappliedRows() empty).
inline TranslationTable mainWindowRowsOf(const QStringList &components)
{
    QFile file(LanguageTables::resourcePath(QStringLiteral("main_window.tsv")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray kept;
    bool header = true;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString component = QString::fromUtf8(line.left(line.indexOf('\t')));
        const bool comment = line.startsWith('#') || line.trimmed().isEmpty();
        if (comment || header || components.contains(component))
            kept += line + '\n';
        header = header && comment;
    }
    return TranslationTable::fromUtf8(kept, QStringLiteral("main_window.tsv"));
}
