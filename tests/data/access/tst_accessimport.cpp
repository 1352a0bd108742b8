// Catalogues of earlier installations: Access files read through libmdb into catalogue databases.

#include "data/access/AccessDatabase.h"
#include "data/access/AccessImport.h"
#include "data/access/StoredPicture.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

using namespace AccessImport;

namespace {

// init treats an empty result as an absent corpus and skips the test.
QString corpus(const QString &name)
{
    return sharedDataPath(QStringLiteral("corpus/mdb/") + name);
}

// The rows of a catalogue database table, each a list of its values, in key order.
QList<QVariantList> rowsOf(const QString &path, const QString &table)
{
    QList<QVariantList> rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
        db.setDatabaseName(path);
        // A failed open is not checked; the query then returns no rows, and the size checks in the
        // callers catch it.
        db.open();
        QSqlQuery query(db);
        // ORDER BY 1 sorts by the first column, the key. The table name is pasted into the SQL, so
        // callers pass only fixed names.
        query.exec(QStringLiteral("SELECT * FROM %1 ORDER BY 1").arg(table));
        while (query.next()) {
            QVariantList row;
            for (int i = 0; i < query.record().count(); ++i)
                row << query.value(i);
            rows << row;
        }
    }
    // Runs after the inner scope has destroyed the query and the database handle, because
    // removeDatabase needs the connection to have no live copies; each call reuses the same name.
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
    return rows;
}

QByteArray replaced(QByteArray bytes, const QByteArray &from, const QByteArray &to)
{
    // bytes is a copy taken by value, so the caller's array stays as it was; every occurrence is
    // replaced.
    return bytes.replace(from, to);
}

} // namespace

class AccessImportTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_scratch;

private slots:
    void init()
    {
        // init runs before each test function, so every test is skipped when the corpus is
        // missing.
        if (corpus(QStringLiteral("legacy-catalogue.mdb")).isEmpty())
            QSKIP("the shared Access corpus is absent");
    }

    void bringsOverEverySeriesAsStored()
    {
        const QString target = m_scratch.filePath(QStringLiteral("series.mdb"));
        Report report;
        // The report counts what came over: six series, two pictures (one of them unwrapped from
        // OLE) and two synopses.
        importSeries(corpus(QStringLiteral("legacy-catalogue.mdb")), target, report);
        QCOMPARE(report.series, 6);
        QCOMPARE(report.pictures, 2);
        QCOMPARE(report.unwrappedPictures, 1);
        QCOMPARE(report.synopses, 2);
        QVERIFY(report.skipped.isEmpty());
        // No .partial file is left beside the target.
        QVERIFY(!QFileInfo::exists(target + QStringLiteral(".partial")));

        const QList<QVariantList> rows = rowsOf(target, QStringLiteral("serie"));
        QCOMPARE(rows.size(), 6);
        QStringList keys;
        for (const QVariantList &row : rows)
            keys << row[0].toString();
        QCOMPARE(keys, QStringList({"1", "2", "3", "5", "6", "7"})); // the deleted 4 stays a gap

        // PK, nome_serie, nome_original, genero, ano, duracao, iFormato, editor, temporadas,
        // episodios, classifica
        const QList<QVariantList> expected = {
            {1, "O Farol do Norte", "The Northern Light", "Drama,Mistério", 2004, 45, 1, "Atlântida Vídeo", 3, 36, 4},
            {2, "Patrulha da Meia-Noite", "Midnight Patrol", "Acção,Drama", 1998, 50, 3, "Videoteca Lda.", 2, 26, 3},
            {3, "Estrelas Perdidas", "Lost Stars", "Ficção Científica,Aventura", 2011, 42, 2, "Órbita Edições", 1, 60, 5},
            {5, "Risos à Mesa", QVariant(), "Comédia", 2015, 25, 4, "Canal Luz", 4, 52, 2},
            {6, "Fronteira D'Ouro", "Golden Frontier \"Redux\"", "Far West,Acção,Drama", 1972, 60, 5, "Clássicos & Cª", 2, 24, 0},
        };
        // Values are compared as text, so a number stored as an integer or as a string matches
        // either way; a null expectation needs a null value. Only the first five rows and eleven
        // columns are checked here.
        for (qsizetype r = 0; r < expected.size(); ++r) {
            for (qsizetype c = 0; c < expected[r].size(); ++c) {
                const QVariant &want = expected[r][c];
                const QVariant &got = rows[r][c];
                QVERIFY2(want.isNull() ? got.isNull() : got.toString() == want.toString(),
                         qPrintable(QStringLiteral("row %1 column %2: %3").arg(r).arg(c).arg(got.toString())));
            }
        }
        // Row 7: empty texts stay empty texts, missing values stay NULL.
        const QVariantList &empty = rows[5];
        QCOMPARE(empty[1].toString(), QStringLiteral("Sem Género"));
        QVERIFY(empty[2].isNull());
        QVERIFY(!empty[3].isNull());
        QCOMPARE(empty[3].toString(), QString());
        // By the column list above, index 3 is genero; index 12 is the synopsis column, as the
        // long synopsis below shows, and index 11 holds the picture.
        for (int c : {4, 5, 6, 7, 8, 9, 10, 11, 13})
            QVERIFY2(empty[c].isNull(), qPrintable(QString::number(c)));
        QVERIFY(!empty[12].isNull());
        QCOMPARE(empty[12].toString(), QString());

        // Pictures: the raw BMP as it is, the OLE-wrapped one as the BMP inside it.
        QCOMPARE(rows[0][11].toByteArray(), readFile(corpus(QStringLiteral("expected-row1-imagem.bmp"))));
        QCOMPARE(rows[4][11].toByteArray(), readFile(corpus(QStringLiteral("expected-row6-native.bmp"))));
        QVERIFY(rows[1][11].isNull());

        // Synopses whole, longer than libmdb's default 16 KiB buffer included.
        const QString longSynopsis = rows[2][12].toString();
        // The exact length is checked, so a synopsis cut at any buffer boundary fails.
        QCOMPARE(longSynopsis.size(), 19085);
        QVERIFY(longSynopsis.startsWith(QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang2070")));
        QVERIFY(longSynopsis.trimmed().endsWith(QLatin1Char('}')));
        QCOMPARE(rows[0][12].toString().size(), 552);
        QCOMPARE(rows[0][13].toInt(), 9);
    }

    void bringsOverTheVocabulariesAsStored()
    {
        const QString target = m_scratch.filePath(QStringLiteral("forgen.mdb"));
        Report report;
        importVocabularies(corpus(QStringLiteral("legacy-forgen.mdb")), target, report);
        QCOMPARE(report.genres, 20);
        QCOMPARE(report.formats, 5);
        const QList<QVariantList> genres = rowsOf(target, QStringLiteral("generos"));
        QCOMPARE(genres.size(), 20);
        // Vocabulary rows are the key and the name.
        QCOMPARE(genres[0], QVariantList({1, QStringLiteral("Acção")}));
        QCOMPARE(genres[11], QVariantList({12, QStringLiteral("Ficção Científica")}));
        QCOMPARE(genres[19], QVariantList({20, QStringLiteral("Terror")}));
        const QList<QVariantList> formats = rowsOf(target, QStringLiteral("formatos"));
        QCOMPARE(formats.size(), 5);
        QCOMPARE(formats[1], QVariantList({2, QStringLiteral("Blu-ray")}));
        QCOMPARE(formats[4], QVariantList({5, QStringLiteral("4K UHD")}));
    }

    void keepsAPictureItCannotReadInTheReport()
    {
        // Row 6's OLE object made into one of another class.
        const QString access = m_scratch.filePath(QStringLiteral("other-object.mdb"));
        // PBrush and QBrush have the same length, so the file stays readable while the picture's
        // object class changes to one the reader does not know.
        writeFile(access, replaced(readFile(corpus(QStringLiteral("legacy-catalogue.mdb"))), "PBrush", "QBrush"));
        const QString target = m_scratch.filePath(QStringLiteral("other-object-series.mdb"));
        Report report;
        importSeries(access, target, report);
        QCOMPARE(report.series, 6);
        // Only one picture is counted; all six series still come over, and the unreadable picture
        // is reported rather than failing the import.
        QCOMPARE(report.pictures, 1);
        QCOMPARE(report.skipped.size(), 1);
        QCOMPARE(report.skipped[0].key, 6);
        QCOMPARE(report.skipped[0].column, QStringLiteral("imagem"));
        // The problem text names the unknown class, and summary turns the entry into a line that
        // names the key and the column.
        QVERIFY(report.skipped[0].problem.in(ProgramText::English).contains(QStringLiteral("QBrush")));
        QVERIFY(summary(report).contains(QStringLiteral("serie 6, column imagem")));
        // The picture that could not be read is stored as null at index 4, key 6.
        QVERIFY(rowsOf(target, QStringLiteral("serie"))[4][11].isNull());
    }

    void readsPicturesInBothForms_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("form");
        QTest::addColumn<QByteArray>("bitmap");
        const QByteArray bmp = readFile(corpus(QStringLiteral("expected-row1-imagem.bmp")));
        const QByteArray ole = readFile(corpus(QStringLiteral("expected-row6-imagem-ole.bin")));
        const QByteArray native = readFile(corpus(QStringLiteral("expected-row6-native.bmp")));
        QTest::newRow("raw BMP") << bmp << int(StoredPicture::Form::Bitmap) << bmp;
        QTest::newRow("OLE-wrapped BMP") << ole << int(StoredPicture::Form::WrappedBitmap) << native;
        // Cutting the object to 300 bytes leaves it incomplete.
        QTest::newRow("OLE object cut short") << ole.left(300) << int(StoredPicture::Form::Unknown) << QByteArray();
        // Packag has the same length as PBrush, so only the class changes.
        QTest::newRow("OLE object of another class") << replaced(ole, "PBrush", "Packag") << int(StoredPicture::Form::Unknown) << QByteArray();
        // Six bytes are swapped for six of the same length; the reader must then report Unknown
        // and give no bitmap.
        QTest::newRow("size past the end") << replaced(ole, QByteArray("\x36\x03\x00\x00\x42\x4d", 6), QByteArray("\x36\x13\x00\x00\x42\x4d", 6))
                                           << int(StoredPicture::Form::Unknown) << QByteArray();
        QTest::newRow("a JPEG") << QByteArray("\xff\xd8\xff\xe0\x00\x10JFIF", 10) << int(StoredPicture::Form::Unknown) << QByteArray();
        QTest::newRow("empty") << QByteArray("") << int(StoredPicture::Form::Unknown) << QByteArray();
    }

    void readsPicturesInBothForms()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, form);
        QFETCH(QByteArray, bitmap);
        const StoredPicture::Reading reading = StoredPicture::read(stored);
        QCOMPARE(int(reading.form), form);
        QCOMPARE(reading.bitmap, bitmap);
        // A problem text is present exactly when the form is Unknown.
        QCOMPARE(reading.problem.isEmpty(), form != int(StoredPicture::Form::Unknown));
    }

    void readsFilesWrittenByAccess_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("jet");
        // jet is the engine version the reader must report: 3 for the 1997 file and 4 for the
        // others.
        QTest::newRow("Access 97") << QStringLiteral("jackcess-test2V1997.mdb") << 3;
        QTest::newRow("Access 2000") << QStringLiteral("jackcess-test2V2000.mdb") << 4;
        QTest::newRow("Access 2003, compressed Unicode") << QStringLiteral("jackcess-testUnicodeCompV2003.mdb") << 4;
    }

    void readsFilesWrittenByAccess()
    {
        QFETCH(QString, file);
        QFETCH(int, jet);
        AccessDatabase database(corpus(file));
        QCOMPARE(database.jetVersion(), jet);
        int values = 0;
        for (const QString &name : database.tableNames()) {
            AccessTable table(database, name);
            // Every value of every table is read and discarded; the test passes if nothing throws
            // and at least one value was read.
            while (table.next()) {
                for (int i = 0; i < table.columns().size(); ++i) {
                    table.value(i);
                    ++values;
                }
            }
        }
        QVERIFY(values > 0);
    }

    void readsTextInEveryScript()
    {
        AccessDatabase database(corpus(QStringLiteral("jackcess-testUnicodeCompV2003.mdb")));
        AccessTable table(database, QStringLiteral("Table"));
        QStringList texts;
        while (table.next())
            texts << table.value(table.columnIndex(QStringLiteral("Unicode"))).toString();
        // All eight rows of the Unicode column are collected. Four values are checked whole; the
        // Greek text is checked only in the joined texts, so it may be part of a longer value.
        QCOMPARE(texts.size(), 8);
        for (const QString &text : {QStringLiteral("ääkkösiä"), QStringLiteral("Мир"), QStringLiteral("漢字仮名交じり文"),
                                    QStringLiteral("ümlaut")})
            QVERIFY2(texts.contains(text), qPrintable(text));
        QVERIFY(texts.join(QString()).contains(QStringLiteral("λωπα")));
    }

    void readsCodePageTextOfAccess97AsAccess2000Has()
    {
        const auto values = [](const QString &file) {
            AccessDatabase database(corpus(file));
            AccessTable table(database, QStringLiteral("MSP_PROJECTS"));
            QStringList texts;
            while (table.next()) {
                for (int i = 0; i < table.columns().size(); ++i) {
                    // Only text and long-text columns count, each as name=value, so the two lists
                    // are compared in row and column order.
                    if (table.columns()[i].kind == AccessTable::ColumnKind::Text || table.columns()[i].kind == AccessTable::ColumnKind::LongText)
                        texts << table.columns()[i].name + QLatin1Char('=') + table.value(i).toString();
                }
            }
            return texts;
        };
        const QStringList jet3 = values(QStringLiteral("jackcess-test2V1997.mdb"));
        // Both files must give the same list, so the 1997 file's code-page text has to decode to
        // the same characters, the pound sign included.
        QCOMPARE(jet3, values(QStringLiteral("jackcess-test2V2000.mdb")));
        QVERIFY(jet3.contains(QStringLiteral("PROJ_OPT_CURRENCY_SYMBOL=£")));
    }

    void refusesWhatItCannotReadAndTouchesNothing_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("message");
        const QByteArray catalogue = readFile(corpus(QStringLiteral("legacy-catalogue.mdb")));
        // The first 4096 bytes are kept, followed by 8192 bytes of filler.
        QTest::newRow("damaged") << catalogue.left(4096) + QByteArray(8192, '\xA5') << "damaged";
        // Replacing the Jet signature text with ACE makes the header read as the newer format.
        QTest::newRow("accdb") << replaced(catalogue.left(4096), "Standard Jet DB", "Standard ACE DB") << ".accdb";
        // An SQLite header padded with zero bytes.
        QTest::newRow("not Access") << QByteArray("SQLite format 3\0", 16) + QByteArray(4000, '\0') << "not a Microsoft Access database";
        // A readable Access file that has no serie table.
        QTest::newRow("no table serie") << readFile(corpus(QStringLiteral("legacy-forgen.mdb"))) << "has no table 'serie'";
    }

    void refusesWhatItCannotReadAndTouchesNothing()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, message);
        const QString access = m_scratch.filePath(QStringLiteral("bad.mdb"));
        writeFile(access, contents);
        const QString target = m_scratch.filePath(QStringLiteral("kept.mdb"));
        // The target holds known bytes, so the test can show that a refused import leaves it as it
        // was.
        writeFile(target, "the catalogue before");
        Report report;
        try {
            importSeries(access, target, report);
            // Reached only if importSeries returns normally; a refusal has to be thrown as
            // UserError.
            QFAIL("the file was imported");
        } catch (const UserError &error) {
            QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        }
        QCOMPARE(readFile(target), QByteArray("the catalogue before"));
        QVERIFY(!QFileInfo::exists(target + QStringLiteral(".partial")));
        // Nothing from a refused file is counted in the report.
        QCOMPARE(report.series, 0);
    }

    void aFailureHalfWayLeavesNoHalfConvertedDatabase()
    {
        // The genres go over, then the formats table is not there.
        const QString access = m_scratch.filePath(QStringLiteral("no-formats.mdb"));
        const auto utf16 = [](const QString &text) {
            // The raw UTF-16 bytes of the name in host byte order, the form the replacement below
            // searches the file for.
            return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        };
        // formatos and formatoz have the same length, so only the formats table's name changes and
        // the genres can still be read.
        writeFile(access, replaced(readFile(corpus(QStringLiteral("legacy-forgen.mdb"))), utf16(QStringLiteral("formatos")),
                                   utf16(QStringLiteral("formatoz"))));
        const QString target = m_scratch.filePath(QStringLiteral("forgen-before.mdb"));
        writeFile(target, "the vocabularies before");
        Report report;
        // A failure part-way through throws AccessError rather than UserError.
        QVERIFY_THROWS_EXCEPTION(AccessError, importVocabularies(access, target, report));
        QCOMPARE(readFile(target), QByteArray("the vocabularies before"));
        QVERIFY(!QFileInfo::exists(target + QStringLiteral(".partial")));
        // The failed import leaves no other file starting with forgen-before in the scratch
        // directory.
        QCOMPARE(QDir(m_scratch.path()).entryList({QStringLiteral("forgen-before*")}), QStringList({"forgen-before.mdb"}));
    }
};

QTEST_GUILESS_MAIN(AccessImportTest)
#include "tst_accessimport.moc"
