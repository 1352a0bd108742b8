#pragma once

#include "app/UserError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

// Series read from a CSV or JSON file as CatalogueExport writes them, added to a catalogue.
// Every value is checked against the schema and against what the window's own editors can hold
// (text lengths; numbers in their boxes' ranges, the satisfaction 5 to 100 in steps of 5; a
// known format by number or name; genre names of any of the six languages, written in the
// catalogue's own vocabulary). All or nothing: one refused row adds nothing, unless bad rows
// are skipped. A row whose PK exists already is refused unless replacing is asked for; a
// replaced series takes the values the file gives and keeps every column the file lacks.
// Without a PK a series gets a new one, with NULL or the defaults for the columns not given.
//
// Pictures and synopses come back from beside the file, as the export writes them: <PK>.bmp
// and <PK>.rtf in besideFolder, named by the file's PK. A picture must be a BMP file of at
// most 64 MB, a synopsis an RTF document or UTF-8 text within the synopsis limits
// (rtf/RtfLimits.h); anything else refuses its row. Without its .rtf, a series takes the
// column "sinopse" (the synopsis's plain text, which the synopsis box shows as such) as its
// synopsis: NULL stays NULL, an empty text stays empty, and a file moved without its .rtf
// files still carries the words, if not their look. Without either, the synopsis is not
// given; without its .bmp, neither is the picture (an empty picture is exported as no file,
// so it comes back as none).
//
// Files are read one row at a time and each row is written as soon as it is checked, inside
// one transaction that is rolled back when a row is refused (and bad rows are not skipped) or
// the file turns out broken further down: memory follows the longest row, not the file.
// Text columns hold no control characters (the synopsis's plain text may hold tabs and line
// breaks). A CSV text field that begins with an apostrophe loses it: the export writes one
// before texts a spreadsheet would take for a formula (and before those that begin with one).
namespace CatalogueImport {

enum class Format { Csv, Json };

struct Options
{
    Format format = Format::Csv;
    bool skipBadRows = false;
    bool replaceExisting = false;
    // A row whose PK exists already is added as a new series with a new PK (wins over replacing).
    bool renumberExisting = false;
    // The folder of the pictures and synopses written beside the file (usually the file's own
    // folder); empty: none are read.
    QString besideFolder;
};

// What is wrong with a file or one of its rows: a kind and the values its text names. The texts
// are data in six languages ("ImportProblems.Strings" of import_problems.tsv, in Kind's order):
// the command line words them in English, the window in the user's language.
struct Problem
{
    enum class Kind {
        // The file as a whole.
        NotUtf8, NoHeader, FieldCount, NotJsonArray, EntryNotObject, UnknownColumns, NameColumnMissing,
        FieldTooLong, QuoteNotClosed, NotAHeader, ColumnTwice,
        // One row.
        NotWholeNumber, OutOfRange, TooLong, NoName, UnknownFormat, FormatMismatch, UnknownGenre, Exists,
        KeyTwice, NotTextOrNumber, OffStep, ControlCharacter, HalfCharacter,
        // One row's picture or synopsis, beside the file or in the column "sinopse".
        NotABitmap, NotASynopsis, FileTooLarge, FileNotRead, TooManyParagraphs,
        // One row's link to an online show database (the columns link_...).
        BadLink,
    };
    Kind kind;
    QStringList values; // %1, %2, ... of the text

    // The text in language 1..6.
    QString text(int language) const;
};

// A file that cannot be read as a whole; message() is the problem in English.
class FileProblem : public UserError
{
public:
    explicit FileProblem(Problem problem);
    const Problem &problem() const { return m_problem; }

private:
    Problem m_problem;
};

struct Refusal
{
    int row = 0; // 1 for the first series of the file
    Problem problem;

    // "row 3: ..." in language 1..6.
    QString text(int language) const;
};

struct Report
{
    int rows = 0;           // the series the file holds
    int added = 0;          // replaced series included
    QList<Refusal> refused; // the rows refused, in the file's order
    bool written = false;   // false: nothing was changed

    // Whether some refused row is refused only because its PK exists.
    bool refusesExistingKeys() const;
};

// Throws FileProblem for a file that cannot be read as a whole (encoding, layout, columns), and
// UserError when the catalogue cannot be read or written.
Report import(const QSqlDatabase &series, const QSqlDatabase &forgen, const QByteArray &data, const Options &options);

// The records of an RFC 4180 text; throws FileProblem for an unterminated quote or a field over 16 MB.
QList<QStringList> parseCsv(const QString &text);

// Throws FileProblem (NotUtf8) unless `bytes` are UTF-8 throughout, a sequence cut off at the
// end included.
void requireUtf8(QByteArrayView bytes);

// The records of RFC 4180 text one at a time, from UTF-8 bytes (checked by requireUtf8). An
// empty field is a null text, a quoted empty field an empty one.
class CsvReader
{
public:
    explicit CsvReader(QByteArrayView bytes);
    // The next record; false after the last. Throws FileProblem for an unterminated quote or a
    // field over 16 MB.
    bool next(QStringList &record);
    // The records read so far.
    int records() const { return m_records; }

private:
    QByteArrayView m_bytes;
    qsizetype m_at = 0;
    int m_records = 0;
};

// One name and value of a JSON object.
struct JsonField
{
    enum class Kind {
        Null,
        Text,
        WholeNumber, // text: its digits
        Other,       // true, false, an object, an array, a fraction
        HalfText,    // a text with half of a UTF-16 pair escaped alone; text: that escape
    };
    QString name;
    Kind kind = Kind::Null;
    QString text;
};

// The objects of a JSON array one at a time, from UTF-8 bytes (checked by requireUtf8), so that
// a file of any length takes the memory of its longest entry. Throws FileProblem: NotJsonArray
// (the line of the fault) for what is not JSON or not an array, EntryNotObject for an entry
// that is not an object, FieldTooLong for a text over 16 MB.
class JsonArrayReader
{
public:
    explicit JsonArrayReader(QByteArrayView bytes);
    // The next object's names and values in the file's order; false after the last.
    bool next(QList<JsonField> &object);

private:
    [[noreturn]] void fail() const;
    int line() const;
    void skipBlanks();
    bool take(char c);
    void expect(char c);
    bool close();
    std::optional<char16_t> unitAt(qsizetype at) const;
    QString text(QString *half);
    JsonField value(int depth);
    JsonField number();
    void skipContainer(int depth);

    QByteArrayView m_bytes;
    qsizetype m_at = 0;
    int m_entries = 0;
    bool m_opened = false;
    bool m_ended = false;
};

} // namespace CatalogueImport
