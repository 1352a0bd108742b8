/*
 * Generates synthetic catalogue databases and puts them into a program folder. writeSeriesDatabase
 * fills a freshly created series database with rows drawn from fixed word lists by a
 * QRandomGenerator seeded from the options, so a seed repeats the same draws. writeForgenDatabase
 * only creates the schema of the genres and formats database. writeSealedCatalogue and
 * initialiseProgramFolder write these plain databases into a ScratchFolder inside the program
 * folder. They then either hand the files to CatalogueService::putInPlace or seal them with
 * uSettings::CryptFile to the program paths. The scratch folder and everything in it are removed
 * when the ScratchFolder goes out of scope.
 */
#include "cli/DemoCatalogue.h"

#include "data/CatalogueService.h"

#include "app/uSettings.h"
#include "data/CatalogueSchema.h"
#include "data/DatabaseConnection.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <functional>

namespace DemoCatalogue {

namespace {

const QStringList &firstWords()
{
    static const QStringList words = {
        QStringLiteral("O Farol"), QStringLiteral("Patrulha"), QStringLiteral("Estrelas"), QStringLiteral("Risos"),
        QStringLiteral("Fronteira"), QStringLiteral("A Casa"), QStringLiteral("Crónicas"), QStringLiteral("Segredos"),
        QStringLiteral("Ecos"), QStringLiteral("Águia"), QStringLiteral("Aguia"), QStringLiteral("Bruno"),
        QStringLiteral("Sombras"), QStringLiteral("Vozes"), QStringLiteral("Caminhos"), QStringLiteral("Mares"),
        QStringLiteral("Élan"), QStringLiteral("Inverno"), QStringLiteral("Ilha"), QStringLiteral("Lendas"),
        QStringLiteral("Memórias"), QStringLiteral("Noites"), QStringLiteral("Oráculo"), QStringLiteral("Ponte"),
    };
    return words;
}

const QStringList &secondWords()
{
    static const QStringList words = {
        QStringLiteral("do Norte"), QStringLiteral("da Meia-Noite"), QStringLiteral("Perdidas"), QStringLiteral("à Mesa"),
        QStringLiteral("D'Ouro"), QStringLiteral("de Papel"), QStringLiteral("do Império"), QStringLiteral("de Lisboa"),
        QStringLiteral("sem Fim"), QStringLiteral("do Vale"), QStringLiteral("Esquecidas"), QStringLiteral("de Vidro"),
        QStringLiteral("do Deserto"), QStringLiteral("da Serra"), QStringLiteral("Urbanas"), QStringLiteral("do Sul"),
    };
    return words;
}

const QStringList &englishWords()
{
    static const QStringList words = {
        QStringLiteral("Lighthouse"), QStringLiteral("Patrol"), QStringLiteral("Stars"), QStringLiteral("Laughter"),
        QStringLiteral("Frontier"), QStringLiteral("House"), QStringLiteral("Chronicles"), QStringLiteral("Secrets"),
        QStringLiteral("Echoes"), QStringLiteral("Eagle"), QStringLiteral("Shadows"), QStringLiteral("Voices"),
    };
    return words;
}

const QStringList &producers()
{
    static const QStringList names = {
        QStringLiteral("Atlântida Vídeo"), QStringLiteral("Videoteca Lda."), QStringLiteral("Órbita Edições"),
        QStringLiteral("Canal Luz"), QStringLiteral("Clássicos & Cª"), QStringLiteral("Northlight Pictures"),
        QStringLiteral("Studio Brandt"), QStringLiteral("Lumière Télévision"), QStringLiteral("Cinecittà Serie"),
        QStringLiteral("Producciones Sol"),
    };
    return names;
}

QString genreText(QRandomGenerator &random, const DemoCatalogue::Options &options)
{
    const QStringList &genres = CatalogueSchema::portugueseGenreNames();
    // The count lies between minGenres and maxGenres inclusive: with 0 and 3, bounded(4) gives 0
    // to 3.
    const int count = options.minGenres + random.bounded(options.maxGenres - options.minGenres + 1);
    QStringList chosen;
    // A repeated genre is drawn again, so the loop ends only if count is no more than the number
    // of distinct genre names.
    while (chosen.size() < count) {
        const QString genre = genres[random.bounded(static_cast<int>(genres.size()))];
        if (!chosen.contains(genre))
            chosen << genre;
    }
    // The genres are stored as one comma-joined text, which is empty when the count is 0.
    return chosen.join(QLatin1Char(','));
}

QByteArray picture(QRandomGenerator &random, int side)
{
    QImage image(side, side, QImage::Format_RGB888);
    // One random base colour is drawn per picture and shaded by x and y, so each picture costs
    // only three draws of the generator.
    const int r = random.bounded(256), g = random.bounded(256), b = random.bounded(256);
    for (int y = 0; y < side; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < side; ++x) {
            // Format_RGB888 holds red, green and blue bytes in that order. Each channel wraps at
            // 256, giving diagonal colour bands.
            line[3 * x] = static_cast<uchar>((r + x) % 256);
            line[3 * x + 1] = static_cast<uchar>((g + y) % 256);
            line[3 * x + 2] = static_cast<uchar>((b + x + y) % 256);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // BMP is stored uncompressed, so the size follows from the side. For side 148, each row is 444
    // bytes (already a multiple of 4, so no padding), and the picture is 65,712 bytes plus
    // headers.
    image.save(&buffer, "BMP");
    return bytes;
}

// A short synopsis as a word processor would write it: cp1252 escapes for accented letters;
// with `size`, further paragraphs of the same text up to about that many bytes.
QByteArray synopsis(const QString &name, int year, int size)
{
    const QString text = QStringLiteral("«%1» estreou em %2. Uma série com personagens memoráveis, "
                                        "reviravoltas e uma fotografia cuidada.")
                             .arg(name)
                             .arg(year);
    QByteArray body;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}')
            body += '\\' + QByteArray(1, static_cast<char>(u));
        else if (u < 0x80)
            body += static_cast<char>(u);
        else
            body += QByteArray("\\u") + QByteArray::number(static_cast<qint16>(u)) + '?';
    }
    // The text up to and including the first '.' is set in bold, and the rest follows in plain
    // text.
    QByteArray document = QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss Tahoma;}}"
                                     "\\pard\\f0\\fs20{\\b ")
                          + body.left(body.indexOf('.') + 1) + QByteArray("}") + body.mid(body.indexOf('.') + 1)
                          + QByteArray("\\par");
    // Whole copies of the body are added only while one more copy, its 5 bytes of "\par\n" and the
    // closing brace still stay below size. The result therefore ends under size, and with size 0
    // nothing is added.
    while (document.size() + body.size() + 6 < size)
        document += body + QByteArray("\\par\n");
    return document + '}';
}

void run(QSqlQuery &query, const QString &what)
{
    // Wraps the driver's message in a DatabaseError, prefixed by what was being done.
    if (!query.exec())
        throw DatabaseError(QStringLiteral("%1: %2").arg(what, query.lastError().text()));
}

} // namespace

void writeForgenDatabase(const QString &path)
{
    DatabaseConnection::createFile(path, CatalogueSchema::forgenStatements());
}

void writeSeriesDatabase(const QString &path, const Options &options)
{
    DatabaseConnection::createFile(path, CatalogueSchema::seriesStatements());
    DatabaseConnection connection(QStringLiteral("demo:") + path);
    connection.open(path);
    QSqlDatabase db = connection.database();
    QRandomGenerator random(options.seed);
    const int formatCount = static_cast<int>(CatalogueSchema::defaultFormatNames().size());
    // All rows go in one transaction, and the prepared insert is bound and executed once per
    // series.
    db.transaction();
    QSqlQuery query(db);
    query.prepare(QStringLiteral(
        "insert into serie (nome_serie, nome_original, genero, ano, duracao, iFormato, editor, temporadas, "
        "episodios, classifica, imagem, texto, iGenero) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    // Pictures are spread evenly through the catalogue.
    const double pictureStep = options.pictures > 0 ? double(options.series) / options.pictures : 0;
    // With 100 series and 4 pictures the step is 25. Rows 0, 25, 50 and 75 then get a picture,
    // because each chosen row pushes nextPicture one step further.
    double nextPicture = 0;
    for (int i = 0; i < options.series; ++i) {
        const QString &first = firstWords()[random.bounded(static_cast<int>(firstWords().size()))];
        const QString &second = secondWords()[random.bounded(static_cast<int>(secondWords().size()))];
        QString name = first + QLatin1Char(' ') + second;
        // From row 384 on (24 first words times 16 second words), a number is appended: rows 384
        // to 767 get " 2", and rows 768 to 1151 get " 3".
        if (i >= firstWords().size() * secondWords().size())
            name += QStringLiteral(" %1").arg(i / (firstWords().size() * secondWords().size()) + 1);
        // Years run from 1960 to 2025, and seasons from 1 to 12.
        const int year = 1960 + random.bounded(66);
        const int seasons = 1 + random.bounded(12);
        const bool withPicture = options.pictures > 0 && i >= nextPicture && i < options.series;
        if (withPicture)
            nextPicture += pictureStep;
        // Values are bound in the column order of the insert. The random draws happen in this
        // order too, so reordering these lines changes the catalogue a seed yields.
        query.addBindValue(name);
        // About one series in five (bounded(5) == 0) has no original title and stores null.
        query.addBindValue(random.bounded(5) == 0 ? QVariant()
                                                  : QVariant(QStringLiteral("The %1 of %2").arg(
                                                        englishWords()[random.bounded(static_cast<int>(englishWords().size()))],
                                                        englishWords()[random.bounded(static_cast<int>(englishWords().size()))])));
        query.addBindValue(genreText(random, options));
        query.addBindValue(year);
        // Durations run from 20 to 65 in steps of 5, and format numbers from 1 to formatCount.
        query.addBindValue(20 + 5 * random.bounded(10));
        query.addBindValue(1 + random.bounded(formatCount));
        query.addBindValue(producers()[random.bounded(static_cast<int>(producers().size()))]);
        query.addBindValue(seasons);
        // Each season has 6 to 25 episodes. For example, 3 seasons with a draw of 4 give 30
        // episodes.
        query.addBindValue(seasons * (6 + random.bounded(20)));
        // Ratings run from 5 to 100 in steps of 5.
        query.addBindValue(5 * (1 + random.bounded(20)));
        // A typed null variant binds a null of the column's type wherever a row has no picture or
        // synopsis.
        query.addBindValue(withPicture ? QVariant(picture(random, options.pictureSide)) : QVariant(QMetaType(QMetaType::QByteArray)));
        // The RTF text is all ASCII after the escapes above, so fromLatin1 keeps it byte for byte.
        query.addBindValue(withPicture ? QVariant(QString::fromLatin1(synopsis(name, year, options.synopsisBytes))) : QVariant(QMetaType(QMetaType::QString)));
        query.addBindValue(QVariant(QMetaType(QMetaType::Int)));
        run(query, QStringLiteral("Writing the demo catalogue"));
    }
    // The commit can fail on its own after every insert succeeded, so it is checked separately.
    if (!db.commit())
        throw DatabaseError(QStringLiteral("Writing the demo catalogue: %1").arg(db.lastError().text()));
}

namespace {

// A scratch folder inside the program folder, so that sealing renames within one file system.
class ScratchFolder
{
public:
    // QTemporaryDir replaces XXXXXX with random characters, and by default removes the folder and
    // its contents when it is destroyed.
    explicit ScratchFolder(const QString &programFolder)
        : m_folder(QDir(programFolder).filePath(QStringLiteral(".new-XXXXXX")))
    {
        if (!m_folder.isValid())
            throw UserError(QStringLiteral("No scratch folder can be made in '%1'.").arg(programFolder));
    }

    // Writes a plain database with `write`; returns its path.
    QString write(const QString &name, const std::function<void(const QString &)> &writer)
    {
        // The plain file lives only as long as this ScratchFolder, so the caller must use the
        // returned path before the ScratchFolder is destroyed.
        const QString plain = m_folder.filePath(name);
        writer(plain);
        return plain;
    }

    // Writes a plain database with `write`, then seals it to `sealed`.
    void seal(const QString &name, const std::function<void(const QString &)> &write, const QString &sealed,
              const QString &passPhrase)
    {
        const QString plain = m_folder.filePath(name);
        write(plain);
        uSettings::CryptFile(plain, sealed, passPhrase, true);
    }

private:
    QTemporaryDir m_folder;
};

} // namespace

void writeSealedCatalogue(const QString &programFolder, const Options &options, bool replace)
{
    const uSettings::ProgramPaths paths = uSettings::ProgramPaths::forFolder(programFolder);
    // An existing folder only: a mistyped name must not leave a new folder with a catalogue.
    if (!QFileInfo(programFolder).isDir())
        throw UserError(ProgramText("ProgramFolderNotFound", {ProgramText::path(programFolder)}));
    // The scratch folder is made only after the folder check, so nothing is created under a
    // mistyped path.
    ScratchFolder scratch(programFolder);
    // An empty name stands for no new forgen database whenever forgen.dll already exists.
    const QString forgen = QFileInfo::exists(paths.ForgenDllPath) ? QString() : scratch.write(QStringLiteral("forgen.mdb"), writeForgenDatabase);
    // The lambda adapts writeSeriesDatabase to the one-argument writer that ScratchFolder::write
    // calls.
    const QString series = scratch.write(QStringLiteral("series.mdb"), [&options](const QString &plain) { writeSeriesDatabase(plain, options); });
    // A catalogue it replaces is kept among the backups, as every replacement keeps it.
    CatalogueService(programFolder).putInPlace(forgen, series, replace);
}

QStringList initialiseProgramFolder(const QString &programFolder)
{
    const uSettings::ProgramPaths paths = uSettings::ProgramPaths::forFolder(programFolder);
    const bool needForgen = !QFileInfo::exists(paths.ForgenDllPath);
    const bool needSeries = !QFileInfo::exists(paths.SeriesDllPath);
    QStringList written;
    // When both files exist, an empty list is returned and no folder or scratch folder is made.
    if (!needForgen && !needSeries)
        return written;
    // mkpath also succeeds when the folder exists already, so only a failure to create it is
    // refused.
    if (!QDir().mkpath(programFolder))
        throw UserError(QStringLiteral("The folder '%1' cannot be created.").arg(programFolder));
    ScratchFolder scratch(programFolder);
    if (needForgen) {
        scratch.seal(QStringLiteral("forgen.mdb"), writeForgenDatabase, paths.ForgenDllPath, uSettings::ForgenPassPhrase);
        written << QStringLiteral("forgen.dll");
    }
    if (needSeries) {
        // The new series.dll gets the schema only, with no demo rows.
        scratch.seal(QStringLiteral("series.mdb"), [](const QString &plain) {
            DatabaseConnection::createFile(plain, CatalogueSchema::seriesStatements());
        },
                     paths.SeriesDllPath, uSettings::SeriesPassPhrase);
        written << QStringLiteral("series.dll");
    }
    return written;
}

} // namespace DemoCatalogue
