/*
 * Exports the serie table of a catalogue as CSV or JSON, optionally writing each series' picture
 * and synopsis beside the target as PK.bmp and PK.rtf. write first lists every file it would
 * produce through filesWritten, refuses any that resolves into the program folder and, unless
 * overwriting, any that already exists; only then does it read rows and write files. Each row is
 * gathered into a name-to-value map from the stored columns, the format name looked up in forgen,
 * the series link if there is one and the synopsis text. The map is then emitted in the order that
 * columns() gives, plus the link columns. csvField handles quoting and prefixes text cells that
 * begin with formula characters.
 */
#include "data/CatalogueExport.h"

#include "app/DurableFile.h"
#include "data/CatalogueSchema.h"
#include "data/FormatVocabulary.h"
#include "data/SeriesLinks.h"
#include "platform/FileAccess.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <iterator>

namespace CatalogueExport {

namespace {

// The stored columns written, in table order; the format's name follows its number.
const QStringList StoredColumns = {
    QStringLiteral("PK"),         QStringLiteral("nome_serie"), QStringLiteral("nome_original"), QStringLiteral("genero"),
    QStringLiteral("ano"),        QStringLiteral("duracao"),    QStringLiteral("iFormato"),      QStringLiteral("editor"),
    QStringLiteral("temporadas"), QStringLiteral("episodios"),  QStringLiteral("classifica"),    QStringLiteral("iGenero"),
};
// This is the one column not read from serie: columns() places it right after iFormato, and write
// fills it from the forgen vocabulary.
const QString FormatName = QStringLiteral("formato");
// Of these, only link_id, at index 1, is not treated as a text column by isTextColumn.
const QStringList LinkColumns = {QStringLiteral("link_source"), QStringLiteral("link_id"), QStringLiteral("link_address"),
                                 QStringLiteral("link_date")};
const QString SynopsisText = QStringLiteral("sinopse");

// The SQL error text is passed verbatim into the user-facing message.
UserError notRead(const QSqlQuery &query)
{
    return UserError(ProgramText("CatalogueNotRead", {ProgramText::verbatim(query.lastError().text())}));
}

// Pictures and synopses are placed in the target's own folder, named by the series key.
QString besideTarget(const QString &target, const QString &name)
{
    return QFileInfo(target).absoluteDir().filePath(name);
}

QString picturePath(const QString &target, const QString &key)
{
    return besideTarget(target, key + QStringLiteral(".bmp"));
}

QString synopsisPath(const QString &target, const QString &key)
{
    return besideTarget(target, key + QStringLiteral(".rtf"));
}

// Rows are read forward only and ordered by PK, so filesWritten and write walk the series in the
// same order.
void selectSeries(QSqlQuery &query, const QString &columns)
{
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select %1 from serie order by PK").arg(columns)))
        throw notRead(query);
}

// Where a name leads: the file a symbolic link (or a chain of them) points to, in a folder
// whose own links are resolved; the name itself for a file that does not exist yet.
QString resolved(const QString &path)
{
    // canonicalFilePath is empty for a missing file, a dangling link included, and the code falls
    // through to a manual resolution in that case.
    const QFileInfo info(path);
    if (const QString canonical = info.canonicalFilePath(); !canonical.isEmpty())
        return canonical;
    // A dangling link is followed one step to its target. The target's folder is then
    // canonicalised when it exists; otherwise the unresolved absolute path is returned.
    const QFileInfo leads(info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath());
    const QString folder = QFileInfo(leads.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? leads.absoluteFilePath() : QDir(folder).filePath(leads.fileName());
}

// The files of a list that exist, a link that leads nowhere included.
QStringList existing(const QStringList &files)
{
    // exists() follows links and is false for a dangling one, so isSymLink is what keeps such a
    // link in the list.
    QStringList found;
    std::copy_if(files.begin(), files.end(), std::back_inserter(found), [](const QString &file) {
        const QFileInfo info(file);
        return info.exists() || info.isSymLink();
    });
    return found;
}

// "a, b, c and 4 more": the first few of a long list of files.
ProgramText someFiles(const QStringList &files)
{
    // With five files, the result names the first three, joined by ", ", and adds ExportFilesMore
    // with the number 2. Three or fewer files are all named.
    constexpr int Named = 3;
    QList<ProgramText> named;
    for (qsizetype i = 0; i < files.size() && i < Named; ++i)
        named << ProgramText::path(files[i]);
    const ProgramText list = ProgramText::joined(named, QStringLiteral(", "));
    if (files.size() <= Named)
        return list;
    return ProgramText("ExportFilesMore", {list, ProgramText::number(files.size() - Named)});
}

} // namespace

const QStringList &storedColumns()
{
    return StoredColumns;
}

QStringList columns(const Options &options)
{
    // The format name is inserted right after iFormato, and sinopse is appended last when synopses
    // are on. The link columns are not included here; write appends them itself.
    QStringList names = StoredColumns;
    names.insert(names.indexOf(QStringLiteral("iFormato")) + 1, FormatName);
    if (options.synopses)
        names << SynopsisText;
    return names;
}

const QStringList &linkColumns()
{
    return LinkColumns;
}

bool isTextColumn(const QString &column)
{
    // Format name, synopsis and the link columns other than link_id count as text. Every other
    // column follows the schema, and a column the schema does not know counts as not text.
    if (column == FormatName || column == SynopsisText || (LinkColumns.contains(column) && column != LinkColumns.at(1)))
        return true;
    const std::optional<CatalogueSchema::FieldSpec> spec = CatalogueSchema::fieldSpec(QStringLiteral("serie"), column);
    return spec && spec->kind == CatalogueSchema::FieldSpec::Kind::Text;
}

// A null value gives an empty, unquoted field, while an empty string gives "", so the two stay
// distinguishable. In a text column "-5" becomes '-5 (then stays unquoted), while in a numeric
// column it stays -5.
QString csvField(const QVariant &value, bool textCell)
{
    if (value.isNull())
        return {};
    QString text = value.toString();
    if (textCell && !text.isEmpty() && QStringView(u"=+-@\t\r'").contains(text.front()))
        text.prepend(QLatin1Char('\''));
    // The isEmpty test comes first, so front() and back() are never reached on an empty string.
    // Example: a"b becomes "a""b".
    const bool quoted = text.isEmpty() || text.contains(QLatin1Char(',')) || text.contains(QLatin1Char('"'))
                        || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))
                        || text.front().isSpace() || text.back().isSpace();
    if (!quoted)
        return text;
    text.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QStringList filesWritten(const QString &target, const QSqlDatabase &series, const Options &options)
{
    // The target is always the first entry, as an absolute path, even when no side files are
    // requested.
    QStringList files = {QFileInfo(target).absoluteFilePath()};
    if (!options.pictures && !options.synopses)
        return files;
    QSqlQuery query(series);
    // length() of a null or empty blob is not greater than 0, so such a series gets no side file.
    // This matches write, which skips empty blobs.
    selectSeries(query, QStringLiteral("PK, length(imagem) > 0, length(texto) > 0"));
    while (query.next()) {
        const QString key = query.value(0).toString();
        if (options.pictures && query.value(1).toBool())
            files << picturePath(target, key);
        if (options.synopses && query.value(2).toBool())
            files << synopsisPath(target, key);
    }
    // A failure during the row loop shows up only here, after the loop ends, and is turned into
    // notRead.
    if (query.lastError().isValid())
        throw notRead(query);
    return files;
}

QStringList existingFiles(const QString &target, const QSqlDatabase &series, const Options &options)
{
    return existing(filesWritten(target, series, options));
}

// An empty or non-existent program folder turns off all protection.
void refuseProtectedTarget(const QString &target, const QString &programFolder)
{
    if (programFolder.isEmpty())
        return;
    const QString folder = QFileInfo(programFolder).canonicalFilePath();
    if (folder.isEmpty())
        return; // no folder, nothing in it to protect
    const ProgramText refusal("ExportTargetProtected", {ProgramText::path(target), ProgramText::path(programFolder)});
    const QString leadsTo = resolved(target);
    // The trailing slash keeps "/a/prog2" from matching the folder "/a/prog".
    if (leadsTo == folder || leadsTo.startsWith(folder + QLatin1Char('/')))
        throw UserError(refusal);
    // The hard-link scan runs only for an existing target, and it visits every file under the
    // folder, hidden and system files included.
    if (!QFileInfo::exists(target))
        return;
    // A hard link outside the folder shares its file with a name inside it.
    QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        if (platform::sameFile(target, files.next()))
            throw UserError(refusal);
    }
}

int write(const QSqlDatabase &series, const QSqlDatabase &forgen, const QString &target, const Options &options)
{
    // Everything is checked before the first file is written.
    const QStringList files = filesWritten(target, series, options);
    for (const QString &file : files)
        refuseProtectedTarget(file, options.programFolder);
    if (!options.overwrite) {
        if (const QStringList found = existing(files); !found.isEmpty())
            throw UserError(ProgramText("ExportFilesExist", {ProgramText::number(found.size()), someFiles(found)}));
    }
    const QHash<qint64, QString> formats = FormatVocabulary::storedNames(forgen);
    const QHash<qint64, SeriesLinks::Link> links = SeriesLinks::all(series);
    QStringList names = columns(options);
    // A catalogue without links is written as before there were any.
    if (!links.isEmpty())
        names << LinkColumns;
    // The query selects StoredColumns first, so positions 0 to 11 match them in the loop below;
    // the blobs are read by name.
    QStringList selected = StoredColumns;
    if (options.pictures)
        selected << QStringLiteral("imagem");
    if (options.synopses)
        selected << QStringLiteral("texto");
    QSqlQuery query(series);
    selectSeries(query, selected.join(QStringLiteral(", ")));

    QByteArray csv;
    QJsonArray json;
    QList<bool> textCells;
    for (const QString &name : names)
        textCells << isTextColumn(name);
    // The optional UTF-8 byte-order mark comes before the header, and every line ends in CRLF.
    if (options.format == Format::Csv) {
        if (options.byteOrderMark)
            csv += "\xEF\xBB\xBF";
        csv += names.join(QLatin1Char(',')).toUtf8() + "\r\n";
    }
    int count = 0;
    while (query.next()) {
        QHash<QString, QVariant> row;
        for (qsizetype i = 0; i < StoredColumns.size(); ++i)
            row.insert(StoredColumns[i], query.value(static_cast<int>(i)));
        const QVariant format = row.value(QStringLiteral("iFormato"));
        row.insert(FormatName, format.isNull() ? QVariant() : QVariant(formats.value(format.toLongLong())));
        const QString key = row.value(QStringLiteral("PK")).toString();
        // A series without a link leaves the link cells absent. row.value then returns a null
        // QVariant, which becomes an empty CSV field or a JSON null.
        if (const auto link = links.constFind(row.value(QStringLiteral("PK")).toLongLong()); link != links.constEnd()) {
            row.insert(LinkColumns.at(0), link->source);
            row.insert(LinkColumns.at(1), link->showId);
            row.insert(LinkColumns.at(2), link->address.isEmpty() ? QVariant() : QVariant(link->address.toString()));
            row.insert(LinkColumns.at(3), link->lookedUp.isValid() ? QVariant(link->lookedUp.toString(Qt::ISODate)) : QVariant());
        }
        // Side files are written row by row, before the target. The target itself is written only
        // after every row has been read without error.
        if (options.pictures) {
            const QByteArray picture = query.value(QStringLiteral("imagem")).toByteArray();
            if (!picture.isEmpty())
                durable::writeFile(picturePath(target, key), picture);
        }
        if (options.synopses) {
            const QVariant stored = query.value(QStringLiteral("texto"));
            const QByteArray rtf = stored.toByteArray();
            if (!rtf.isEmpty())
                durable::writeFile(synopsisPath(target, key), rtf);
            // A null synopsis stays null; otherwise the text comes from synopsisText when it is
            // set, or from the raw bytes decoded as UTF-8.
            row.insert(SynopsisText, stored.isNull() ? QVariant()
                                     : QVariant(options.synopsisText ? options.synopsisText(rtf) : QString::fromUtf8(rtf)));
        }
        if (options.format == Format::Csv) {
            QStringList fields;
            for (qsizetype i = 0; i < names.size(); ++i)
                fields << csvField(row.value(names[i]), textCells[i]);
            csv += fields.join(QLatin1Char(',')).toUtf8() + "\r\n";
        } else {
            QJsonObject object;
            for (const QString &name : names) {
                const QVariant value = row.value(name);
                object.insert(name, value.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue::fromVariant(value));
            }
            json.append(object);
        }
        ++count;
    }
    if (query.lastError().isValid())
        throw notRead(query);
    // The count returned is the number of rows emitted, which is also the number of series in the
    // file.
    durable::writeFile(target, options.format == Format::Csv ? csv : QJsonDocument(json).toJson(QJsonDocument::Indented));
    return count;
}

} // namespace CatalogueExport
