#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A message of the program's own, held as the name of its row in the message tables
// ("ProgramMessages.<name>") with the values for its %1, %2, ...; it becomes words only when it
// is shown, in the language of whoever reads it. A value is a text of its own (the reason inside
// a message) or shown as it is (a file name, the system's own words).
//
// The tables belong to the language layer, beside this one: the program gives them once, at its
// start (setTexts). Until then a text reads as its name and values, which no user sees.
class ProgramText
{
public:
    // The text of a row in a language (1..6): how the program reaches its tables.
    using Texts = QString (*)(const QString &name, int language);
    static void setTexts(Texts texts);

    // The languages, numbered as the tables number them.
    static constexpr int Portuguese = 1; // the program's default
    static constexpr int English = 3;

    // The language the user reads: the program's default until the start has read the saved
    // one, then the window's.
    static void setLanguage(int language);
    static int language();

    ProgramText() = default;
    explicit ProgramText(const char *name, QList<ProgramText> values = {});
    // A value shown as it is, in every language.
    static ProgramText verbatim(const QString &value);
    // A whole number in digits, the same in every language.
    static ProgramText number(qint64 value);
    // A file or folder path as it is, with the system's separators.
    static ProgramText path(const QString &path);
    // Several texts shown one after the other, `separator` between them.
    static ProgramText joined(QList<ProgramText> parts, const QString &separator);

    bool isEmpty() const { return m_name.isEmpty() && m_value.isEmpty() && m_values.isEmpty(); }
    // The row's name; empty for a verbatim value or a joined text.
    const QString &name() const { return m_name; }
    // The names of every row this text uses, its values' included.
    QStringList names() const;

    // The words in a language (1..6).
    QString in(int language) const;

    // A table's text with %1..%9 replaced in one pass, so that a value holding "%2" stays as it is.
    static QString filledIn(const QString &text, const QStringList &values);
    // The words in the language the user reads.
    QString shown() const { return in(language()); }

private:
    QString m_name;
    QString m_value;      // verbatim, or the separator of a joined text
    QList<ProgramText> m_values;
};
