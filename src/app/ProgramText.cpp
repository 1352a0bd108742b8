/*
 * Keeps the global text lookup and reader language, and turns a ProgramText tree into a string. A
 * named text is looked up in the table for a language and filled with its values; a verbatim value
 * is returned as it is; a joined text joins its parts with its separator.
 */
#include "app/ProgramText.h"

#include <QDir>

namespace {

// Set by setTexts; while it is null, every named text prints as its name followed by its values in
// parentheses.
ProgramText::Texts tables = nullptr;
int readerLanguage = ProgramText::Portuguese;

} // namespace

QString ProgramText::filledIn(const QString &text, const QStringList &values)
{
    QString filled;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Only one digit follows "%", so "%12" is %1 followed by "2", and a number beyond the
        // values is copied as written.
        const int number = i + 1 < text.size() && text[i] == QLatin1Char('%') ? text[i + 1].digitValue() : -1;
        if (number >= 1 && number <= values.size()) {
            filled += values[number - 1];
            ++i;
        } else {
            filled += text[i];
        }
    }
    return filled;
}

void ProgramText::setTexts(Texts texts)
{
    tables = texts;
}

void ProgramText::setLanguage(int language)
{
    // Languages outside 1 to 6 are ignored, and the previous one stays.
    if (language >= 1 && language <= 6)
        readerLanguage = language;
}

int ProgramText::language()
{
    return readerLanguage;
}

ProgramText::ProgramText(const char *name, QList<ProgramText> values)
    : m_name(QLatin1String(name))
    , m_values(std::move(values))
{
}

ProgramText ProgramText::verbatim(const QString &value)
{
    ProgramText text;
    text.m_value = value;
    return text;
}

ProgramText ProgramText::number(qint64 value)
{
    return verbatim(QString::number(value));
}

ProgramText ProgramText::path(const QString &path)
{
    return verbatim(QDir::toNativeSeparators(path));
}

ProgramText ProgramText::joined(QList<ProgramText> parts, const QString &separator)
{
    ProgramText text;
    text.m_value = separator;
    text.m_values = std::move(parts);
    return text;
}

QStringList ProgramText::names() const
{
    QStringList found;
    if (!m_name.isEmpty())
        found << m_name;
    for (const ProgramText &value : m_values)
        found << value.names();
    return found;
}

QString ProgramText::in(int language) const
{
    QStringList values;
    for (const ProgramText &value : m_values)
        values << value.in(language);
    if (m_name.isEmpty())
        return m_values.isEmpty() ? m_value : values.join(m_value);
    const QString text = tables ? tables(m_name, language) : QString();
    // A missing or empty translation shows the name with its values, e.g. "Missing(a, b)", so the
    // details still reach the reader.
    if (text.isEmpty())
        return values.isEmpty() ? m_name : m_name + QLatin1Char('(') + values.join(QStringLiteral(", ")) + QLatin1Char(')');
    return filledIn(text, values);
}
