/*
 * Builds and edits the comma-joined list text; parts splits it, withName and withoutName add or
 * drop one exact name, and join rebuilds the text.
 */
#include "ui/editors/CheckedText.h"

QStringList CheckedText::parts(const QString &text)
{
    if (text.isEmpty())
        return {};
    // Empty pieces are kept: "a,,b" gives three parts, the middle one empty.
    return text.split(Separator);
}

QString CheckedText::withName(const QString &text, const QString &name)
{
    if (parts(text).contains(name, Qt::CaseSensitive))
        return text;
    return text.isEmpty() ? name : text + Separator + name;
}

QString CheckedText::withoutName(const QString &text, const QString &name)
{
    QStringList names = parts(text);
    const qsizetype index = names.indexOf(name);
    if (index < 0)
        return text;
    names.removeAt(index);
    // Rejoined without the removed part, so "a,b,c" without "b" becomes "a,c".
    return join(names);
}

QString CheckedText::join(const QStringList &names)
{
    return names.join(Separator);
}
