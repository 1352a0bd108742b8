/*
 * Tests Dataset, the program's table-like view over a SQLite query, on catalogue files built from
 * CatalogueSchema in a temporary folder. Before every test, init builds series.mdb and forgen.mdb
 * anew, adds three series and one long format name, then opens tblFormatos on formatos and
 * qrySeries on the series. qrySeries has imagem and texto as large fields and formato as a lookup
 * through tblFormatos; cleanup deletes it all. Tests cover moving, editing, posting, cancelling,
 * deleting, refreshing and reopening, range checks on values, large fields, filtered reads, and
 * errors worded in six languages.
 */
#include "data/CatalogueSchema.h"
#include "data/DatabaseConnection.h"
#include "data/Dataset.h"
#include "data/SeriesQueries.h"
#include "lang/LanguageTables.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <memory>

// A real catalogue file with a few series and the vocabulary, opened as the program opens it.
class DatasetTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Rebuilt by init and deleted by cleanup, so that each test starts from the same three rows.
    DatabaseConnection *m_series = nullptr;
    DatabaseConnection *m_forgen = nullptr;
    Dataset *m_formats = nullptr;
    Dataset *m_dataset = nullptr;

    // Adds a series straight through SQL, bypassing the dataset. The dataset only sees it after a
    // refresh or a reopen. The default picture is a null QVariant, which binds as NULL.
    void insert(const QString &name, int format, const QVariant &picture = {})
    {
        QSqlQuery query(m_series->database());
        query.prepare("insert into serie (nome_serie, iFormato, imagem) values (?, ?, ?)");
        query.addBindValue(name);
        query.addBindValue(format);
        query.addBindValue(picture);
        QVERIFY(query.exec());
    }

    // Reads the names of the rows the dataset holds, by index through valueAt.
    QStringList names()
    {
        QStringList result;
        for (int row = 0; row < m_dataset->RecordCount(); ++row)
            result << m_dataset->valueAt(row, m_dataset->fieldIndex("nome_serie")).toString();
        return result;
    }

    // Counts the rows in the file itself, so a test can tell what a write stored apart from what
    // the dataset holds.
    int storedCount()
    {
        QSqlQuery query(m_series->database());
        query.exec("select count(*) from serie");
        query.next();
        return query.value(0).toInt();
    }

private slots:
    // Errors are worded through these tables, which errorsAreWordedInEveryLanguage depends on.
    void initTestCase() { ProgramText::setTexts(&LanguageTables::programMessage); }

    void init()
    {
        const QString seriesPath = m_folder.filePath("series.mdb");
        const QString forgenPath = m_folder.filePath("forgen.mdb");
        // The files are removed first because createFile refuses a file that already exists.
        QFile::remove(seriesPath);
        QFile::remove(forgenPath);
        DatabaseConnection::createFile(seriesPath, CatalogueSchema::seriesStatements());
        DatabaseConnection::createFile(forgenPath, CatalogueSchema::forgenStatements());
        m_series = new DatabaseConnection("series", this);
        m_series->open(seriesPath);
        m_forgen = new DatabaseConnection("forgen", this);
        m_forgen->open(forgenPath);
        // ID 40 gets a name longer than the lookup's limit of 20 characters.
        QSqlQuery(m_forgen->database()).exec("insert into formatos (ID, nome_formato) values (40, 'A format name that is far too long to show')");
        // Bruno has format 1 and a picture; águia uses format 40; Aguia uses 99, which has no row
        // in formatos.
        insert("Bruno", 1, QByteArray("BM-picture-of-bruno"));
        insert("águia", 40);
        insert("Aguia", 99);

        m_formats = new Dataset("tblFormatos", this);
        m_formats->setConnection(m_forgen);
        m_formats->setTable("formatos", "ID");
        m_formats->Open();

        m_dataset = new Dataset("qrySeries", this);
        m_dataset->setConnection(m_series);
        m_dataset->setLargeFields({"imagem", "texto"});
        // formato shows the nome_formato of the formatos row whose ID equals iFormato, cut to 20
        // characters.
        m_dataset->addLookupField({"formato", "iFormato", m_formats, "ID", "nome_formato", 20});
        // Sorted by number ascending, the rows are Bruno, águia, Aguia, in the order they were
        // inserted.
        m_dataset->setSQL(SeriesQueries::sortedText(SeriesQueries::SortAttribute::Number, true));
        m_dataset->Open();
    }

    void cleanup()
    {
        // The datasets are deleted before the connections they use.
        delete m_dataset;
        delete m_formats;
        delete m_series;
        delete m_forgen;
    }

    void opensWithAllColumnsAndTheFirstRowCurrent()
    {
        // Open leaves the dataset in Browse with row 0 current. The fields are the table's columns
        // followed by the lookup field formato.
        QCOMPARE(m_dataset->state(), Dataset::State::Browse);
        QCOMPARE(m_dataset->RecordCount(), 3);
        QCOMPARE(m_dataset->RecNo(), 0);
        QCOMPARE(m_dataset->fieldNames(),
                 QStringList({"PK", "nome_serie", "nome_original", "genero", "ano", "duracao", "iFormato", "editor",
                              "temporadas", "episodios", "classifica", "imagem", "texto", "iGenero", "formato"}));
        QCOMPARE(m_dataset->FieldByName("nome_serie").AsString(), "Bruno");
        QCOMPARE(m_dataset->FieldByName("ano").AsString(), QString()); // NULL reads as empty
        QVERIFY_THROWS_EXCEPTION(DatasetError, m_dataset->FieldByName("nonsense"));
    }

    void readsLargeFieldsForTheCurrentRowOnly()
    {
        const int picture = m_dataset->fieldIndex("imagem");
        // Large fields are read only through the current row's field, so valueAt gives no value
        // even for row 0.
        QVERIFY(m_dataset->valueAt(0, picture).isNull()); // never held for all rows
        QCOMPARE(m_dataset->FieldByName("imagem").AsBytes(), QByteArray("BM-picture-of-bruno"));
        m_dataset->Next();
        // Moving to águia, which has no picture, must read its NULL rather than keep Bruno's
        // bytes.
        QVERIFY(m_dataset->FieldByName("imagem").isNull());
    }

    // A re-read that finds the same series current shows a picture written since, by this
    // connection or by another one, and the same picture when nothing was written.
    void reReadingShowsLargeFieldsWrittenMeanwhile_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::newRow("nothing written") << QString();
        QTest::newRow("this connection") << "series";
        QTest::newRow("another connection") << "another";
    }

    // Bruno stays current across the Refresh, yet the large field must still be read again,
    // whichever connection wrote it.
    void reReadingShowsLargeFieldsWrittenMeanwhile()
    {
        QFETCH(QString, writer);
        QCOMPARE(m_dataset->FieldByName("imagem").AsBytes(), QByteArray("BM-picture-of-bruno"));
        QByteArray expected = "BM-picture-of-bruno";
        if (!writer.isEmpty()) {
            std::unique_ptr<DatabaseConnection> another;
            DatabaseConnection *connection = m_series;
            // A second connection to the same file. It closes when the unique_ptr leaves this
            // block, after the write.
            if (writer == "another") {
                another = std::make_unique<DatabaseConnection>("another");
                another->open(m_series->path());
                connection = another.get();
            }
            expected = "BM-a-new-picture";
            QSqlQuery update(connection->database());
            QVERIFY(update.prepare("update serie set imagem = ? where nome_serie = 'Bruno'"));
            update.addBindValue(expected);
            QVERIFY(update.exec());
        }
        m_dataset->Refresh();
        QCOMPARE(m_dataset->FieldByName("nome_serie").AsString(), "Bruno");
        QCOMPARE(m_dataset->FieldByName("imagem").AsBytes(), expected);
    }

    void looksUpTheFormatName()
    {
        QCOMPARE(m_dataset->FieldByName("formato").AsString(), "DVD");
        m_dataset->Next();
        QCOMPARE(m_dataset->FieldByName("formato").AsString(), "A format name that i"); // first 20 characters
        m_dataset->Next();
        QCOMPARE(m_dataset->FieldByName("formato").AsString(), QString()); // no such format
    }

    void movesAndReportsTheEnd()
    {
        int visited = 0;
        // At the last row, Next sets Eof without moving, so RecNo stays 2 after three visits.
        for (m_dataset->First(); !m_dataset->Eof(); m_dataset->Next())
            ++visited;
        QCOMPARE(visited, 3);
        QCOMPARE(m_dataset->RecNo(), 2);
        QVERIFY(m_dataset->Locate("nome_serie", "águia"));
        QCOMPARE(m_dataset->RecNo(), 1);
        QVERIFY(!m_dataset->Locate("nome_serie", "Zorro"));
        // With the third argument true, 'Ag' matches the start of a name. Aguia at row 2 matches,
        // while águia, with its accented first letter, does not.
        QVERIFY(m_dataset->Locate("nome_serie", "Ag", true));
        QCOMPARE(m_dataset->RecNo(), 2);
    }

    void editsAndPostsAtOnce()
    {
        // stateChanged fires once on entering Edit and once when Post returns the dataset to
        // Browse.
        QSignalSpy states(m_dataset, &Dataset::stateChanged);
        m_dataset->Edit();
        QCOMPARE(m_dataset->state(), Dataset::State::Edit);
        m_dataset->FieldByName("ano").setAsString("2004");
        // iFormato is set as text and converted. The lookup formato follows at once, before any
        // post.
        m_dataset->FieldByName("iFormato").setAsString("40");
        QCOMPARE(m_dataset->FieldByName("formato").AsString(), "A format name that i"); // follows the edit
        QVERIFY(m_dataset->Modified());
        m_dataset->Post();
        QCOMPARE(m_dataset->state(), Dataset::State::Browse);
        QCOMPARE(states.size(), 2);

        QSqlQuery query(m_series->database());
        // Both values reached the file as integers.
        QVERIFY(query.exec("select ano, iFormato from serie where nome_serie = 'Bruno'") && query.next());
        QCOMPARE(query.value(0).toInt(), 2004);
        QCOMPARE(query.value(1).toInt(), 40);
    }

    void refusesValuesTheColumnCannotHold_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        // Each value breaks one column limit: 255 characters for nome_serie, 50 for editor, 0 to
        // 255 for classifica, and 16 bits for ano.
        QTest::newRow("name of 256 characters") << "nome_serie" << QString(256, 'x');
        QTest::newRow("producer of 51 characters") << "editor" << QString(51, 'x');
        QTest::newRow("level above a byte") << "classifica" << "256";
        QTest::newRow("negative level") << "classifica" << "-1";
        QTest::newRow("year beyond 16 bits") << "ano" << "40000";
        QTest::newRow("year that is no number") << "ano" << "abc";
    }

    void refusesValuesTheColumnCannotHold()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        m_dataset->Edit();
        // The refusal happens at the assignment and leaves the row unmodified.
        QVERIFY_THROWS_EXCEPTION(DatasetError, m_dataset->FieldByName(field).setAsString(value));
        QVERIFY(!m_dataset->Modified());
        m_dataset->FieldByName("nome_serie").setAsString(QString(255, 'x')); // the limit itself is fine
        // The post shows that the edit is still usable after a refused value.
        m_dataset->Post();
    }

    void aTypedTextTheFieldCannotHoldRefusesThePost()
    {
        m_dataset->Edit();
        // setTypedText keeps the raw text together with the message to raise. The check waits
        // until the post.
        m_dataset->setTypedText("temporadas", "40000", "refused: 40000");
        QCOMPARE(m_dataset->FieldByName("temporadas").AsString(), "40000"); // reads back as typed
        try {
            m_dataset->Post();
            QFAIL("posted");
        } catch (const DatasetError &error) {
            QCOMPARE(error.message(), "refused: 40000");
        }
        QVERIFY_THROWS_EXCEPTION(DatasetError, m_dataset->Next()); // moving posts, and so fails too
        // The failed post keeps Edit state and row 0, so the user can still correct the text.
        QCOMPARE(m_dataset->state(), Dataset::State::Edit);
        QCOMPARE(m_dataset->RecNo(), 0);

        // A valid text replaces the pending refusal, and the post goes through.
        m_dataset->setTypedText("temporadas", "4", "refused: 4");
        m_dataset->Post();
        QCOMPARE(m_dataset->FieldByName("temporadas").AsInteger(), 4);

        m_dataset->Edit();
        m_dataset->setTypedText("ano", "-", "refused: -");
        m_dataset->Cancel(); // cancelling drops the refusal with the edit
        m_dataset->Edit();
        m_dataset->FieldByName("nome_serie").setAsString("Bruno II");
        m_dataset->Post();
    }

    void writingOutsideEditingIsRefused()
    {
        QVERIFY_THROWS_EXCEPTION(DatasetError, m_dataset->FieldByName("ano").setAsString("2000"));
        m_dataset->Edit();
        // Even in Edit, the key PK and the lookup field formato refuse any write.
        QVERIFY_THROWS_EXCEPTION(DatasetError, m_dataset->FieldByName("PK").setAsString("7"));
        QVERIFY_THROWS_EXCEPTION(DatasetError, m_dataset->FieldByName("formato").setAsString("DVD"));
    }

    void appendsARowThatGetsItsKey()
    {
        // Append puts the new row at RecNo 3, after the three stored rows, in Insert state with
        // every field empty.
        m_dataset->Append();
        QCOMPARE(m_dataset->state(), Dataset::State::Insert);
        QCOMPARE(m_dataset->RecNo(), 3);
        QVERIFY(m_dataset->FieldByName("imagem").isNull());
        m_dataset->FieldByName("nome_serie").setAsString("Crónicas");
        m_dataset->FieldByName("imagem").setValue(QByteArray("BM-new"));
        m_dataset->Post();
        // The post reads back the key the file gave: 4, the next one after PKs 1 to 3.
        QCOMPARE(m_dataset->FieldByName("PK").AsInteger(), 4);
        QCOMPARE(m_dataset->FieldByName("imagem").AsBytes(), QByteArray("BM-new"));
        QCOMPARE(storedCount(), 4);
    }

    void cancelDropsTheChangeOrTheNewRow()
    {
        m_dataset->Next();
        m_dataset->Edit();
        m_dataset->FieldByName("nome_serie").setAsString("changed");
        // Cancelling an edit restores the stored name.
        m_dataset->Cancel();
        QCOMPARE(m_dataset->FieldByName("nome_serie").AsString(), "águia");

        m_dataset->Append();
        m_dataset->FieldByName("nome_serie").setAsString("dropped");
        // Cancelling an append removes the row and stores nothing.
        m_dataset->Cancel();
        QCOMPARE(m_dataset->RecordCount(), 3);
        QCOMPARE(m_dataset->RecNo(), 1); // back on the row that was current before
        QCOMPARE(storedCount(), 3);
    }

    void movingPostsAChangedRow()
    {
        m_dataset->Edit();
        m_dataset->FieldByName("genero").setAsString("Drama,Crime");
        // Next posts the change first, so row 0 now holds the new genres.
        m_dataset->Next();
        QCOMPARE(m_dataset->state(), Dataset::State::Browse);
        QCOMPARE(m_dataset->valueAt(0, m_dataset->fieldIndex("genero")).toString(), "Drama,Crime");
        m_dataset->Edit(); // unchanged: moving just leaves the editing state
        m_dataset->Next();
        QCOMPARE(m_dataset->state(), Dataset::State::Browse);
    }

    void editOnAnEmptyDatasetAppends()
    {
        // With every row gone, RecNo is -1 and Eof is true. Edit then starts an insert, since
        // there is no row to edit.
        QSqlQuery(m_series->database()).exec("delete from serie");
        m_dataset->Refresh();
        QCOMPARE(m_dataset->RecordCount(), 0);
        QCOMPARE(m_dataset->RecNo(), -1);
        QVERIFY(m_dataset->Eof());
        m_dataset->Edit();
        QCOMPARE(m_dataset->state(), Dataset::State::Insert);
    }

    void deleteRemovesTheRowAndKeepsThePosition()
    {
        m_dataset->Next();
        // Deleting row 1 (águia) leaves Bruno and Aguia and keeps position 1, which is now Aguia.
        m_dataset->Delete();
        QCOMPARE(storedCount(), 2);
        QCOMPARE(names(), QStringList({"Bruno", "Aguia"}));
        QCOMPARE(m_dataset->RecNo(), 1);
        m_dataset->Delete();
        QCOMPARE(m_dataset->RecNo(), 0); // the last row went: the one before is current
        m_dataset->Delete();
        QCOMPARE(m_dataset->RecNo(), -1);
        // With no rows left, Delete throws.
        QVERIFY_THROWS_EXCEPTION(DatasetError, m_dataset->Delete());
    }

    void refreshKeepsTheCurrentRowByKey()
    {
        // Sorted by name, the order is Aguia, águia, Bruno, so Bruno is row 2.
        m_dataset->Close();
        m_dataset->setSQL(SeriesQueries::sortedText(SeriesQueries::SortAttribute::SeriesName, true));
        m_dataset->Open();
        QVERIFY(m_dataset->Locate("nome_serie", "Bruno"));
        const int brunoRow = m_dataset->RecNo();
        insert("Abelha", 1); // sorts first: Bruno moves one place down
        m_dataset->Refresh();
        QCOMPARE(m_dataset->FieldByName("nome_serie").AsString(), "Bruno");
        // Refresh finds Bruno again by its key, not by its old position.
        QCOMPARE(m_dataset->RecNo(), brunoRow + 1);

        // When the current row is gone, the row at the same position is current.
        QVERIFY(m_dataset->Locate("nome_serie", "Aguia"));
        QCOMPARE(m_dataset->RecNo(), 1);
        // After Abelha the order is Abelha, Aguia, águia, Bruno. Aguia at row 1 is deleted behind
        // the dataset's back, so row 1 becomes águia.
        QSqlQuery(m_series->database()).exec("delete from serie where nome_serie = 'Aguia'");
        m_dataset->Refresh();
        QCOMPARE(m_dataset->RecNo(), 1);
        QCOMPARE(m_dataset->FieldByName("nome_serie").AsString(), "águia");
    }

    // A text with a where clause is answered from the rows read without one while the file is
    // unchanged: whatever happened in between, it reads as a dataset that reads it afresh.
    void aFilteredReadAnswersAsAFreshRead_data()
    {
        QTest::addColumn<QString>("between");
        QTest::newRow("nothing") << "nothing";
        QTest::newRow("renamed by this connection") << "this connection";
        QTest::newRow("renamed by another connection") << "another connection";
        QTest::newRow("a new row cancelled") << "cancelled";
        QTest::newRow("a row deleted") << "deleted";
        QTest::newRow("rows beyond those held") << "limit";
    }

    void aFilteredReadAnswersAsAFreshRead()
    {
        QFETCH(QString, between);
        // Ñandú with a picture, and águia with a year, an original name and a fractional
        // classifica, give the filtered read text, numbers, blobs and NULLs to match.
        insert("Ñandú", 2, QByteArray("BM-x"));
        QSqlQuery(m_series->database()).exec("update serie set ano = 1999, nome_original = 'Águia Real', classifica = 2.5 where nome_serie = 'águia'");
        QStringList order = {"order by PK ASC"};
        // With limit 2 only the first two rows by PK are held. The filtered read must still answer
        // as a fresh read with the same limit.
        if (between == "limit")
            order << "limit 2";
        m_dataset->Reopen(QStringList{SeriesQueries::SelectAll} + order); // read whole, then held
        std::unique_ptr<DatabaseConnection> another;
        if (between == "this connection" || between == "another connection") {
            DatabaseConnection *writer = m_series;
            if (between == "another connection") {
                another = std::make_unique<DatabaseConnection>("another");
                another->open(m_series->path());
                writer = another.get();
            }
            // Aguia renamed still matches '%gu%', so the filtered read must show the new name and
            // year.
            QVERIFY(QSqlQuery(writer->database()).exec("update serie set nome_serie = 'Aguia renamed', ano = 2001 where nome_serie = 'Aguia'"));
        } else if (between == "cancelled") {
            m_dataset->Append();
            m_dataset->FieldByName("nome_serie").setValue(QString("Never stored"));
            m_dataset->Cancel();
        } else if (between == "deleted") {
            QVERIFY(m_dataset->Locate("nome_serie", "Bruno"));
            m_dataset->Delete();
        }

        const QStringList filtered = QStringList{SeriesQueries::SelectAll, "where nome_serie like '%gu%' or nome_serie like 'ñ%'"} + order;
        for (int pass = 0; pass < 2; ++pass) { // the second from the held rows
            // Each pass compares every column's type and value with a new Dataset that reads the
            // same text. The unfiltered text is then set back.
            m_dataset->setSQL(filtered);
            m_dataset->Refresh();
            Dataset fresh("qryFresh");
            fresh.setConnection(m_series);
            fresh.setLargeFields({"imagem", "texto"});
            fresh.setSQL(filtered);
            fresh.Open();
            QCOMPARE(m_dataset->RecordCount(), fresh.RecordCount());
            QVERIFY(fresh.RecordCount() > 0);
            for (int row = 0; row < fresh.RecordCount(); ++row) {
                for (int column = 0; column < fresh.fieldNames().size(); ++column) {
                    const QVariant expected = fresh.valueAt(row, column);
                    const QVariant read = m_dataset->valueAt(row, column);
                    // Type is compared as well as value, so a number read with another type fails
                    // even when it prints the same.
                    QCOMPARE(read.metaType(), expected.metaType());
                    QCOMPARE(read, expected);
                }
            }
            m_dataset->setSQL(QStringList{SeriesQueries::SelectAll} + order);
            m_dataset->Refresh();
        }
    }

    void ordersTextAsAReaderExpects()
    {
        m_dataset->Close();
        m_dataset->setSQL(SeriesQueries::sortedText(SeriesQueries::SortAttribute::SeriesName, true));
        m_dataset->Open();
        // This is not byte order, which would put águia after Bruno: the accented name sorts with
        // its letter, after its unaccented twin. Descending is the exact reverse.
        QCOMPARE(names(), QStringList({"Aguia", "águia", "Bruno"}));
        m_dataset->Close();
        m_dataset->setSQL(SeriesQueries::sortedText(SeriesQueries::SortAttribute::SeriesName, false));
        m_dataset->Open();
        QCOMPARE(names(), QStringList({"Bruno", "águia", "Aguia"}));
    }

    void closingTheConnectionClosesTheDataset()
    {
        m_dataset->Edit();
        m_dataset->FieldByName("ano").setAsString("1999");
        m_series->close();
        // Closing the connection closes the dataset on it, and the dataset cannot be opened on it
        // again.
        QVERIFY(!m_dataset->Active());
        QVERIFY_THROWS_EXCEPTION(DatasetError, m_dataset->Open());
    }

    // Texts are read as they are stored in a file of UTF-8 (every catalogue of this program), and
    // converted by the engine in a file of another encoding.
    void readsValuesOfTheSameTypesAsTheDriver_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::newRow("UTF-8") << "UTF-8";
        QTest::newRow("UTF-16le") << "UTF-16le";
    }

    void readsValuesOfTheSameTypesAsTheDriver()
    {
        QFETCH(QString, encoding);
        DatabaseConnection *database = m_series;
        std::unique_ptr<DatabaseConnection> other;
        if (encoding != "UTF-8") {
            const QString path = m_folder.filePath("series-" + encoding + ".mdb");
            QFile::remove(path);
            {
                QSqlDatabase file = QSqlDatabase::addDatabase("QSQLITE", "encoded");
                file.setDatabaseName(path);
                QVERIFY(file.open());
                QVERIFY(QSqlQuery(file).exec("PRAGMA encoding = '" + encoding + "'"));
                for (const QString &statement : CatalogueSchema::seriesStatements())
                    QVERIFY(QSqlQuery(file).exec(statement));
                QVERIFY(QSqlQuery(file).exec("insert into serie (nome_serie, iFormato) values ('Bruno', 1), ('águia', 40)"));
                file.close();
            }
            // removeDatabase runs only after the scope holding the QSqlDatabase has ended.
            QSqlDatabase::removeDatabase("encoded");
            other = std::make_unique<DatabaseConnection>("other");
            other->open(path);
            database = other.get();
            QSqlQuery stored(database->database());
            QVERIFY(stored.exec("PRAGMA encoding") && stored.next());
            QCOMPARE(stored.value(0).toString(), encoding);
        }
        // An empty original name must stay empty text rather than NULL, and the accented producer
        // must come back intact.
        QSqlQuery(database->database()).exec("update serie set nome_original = '', editor = 'Ação' where nome_serie = 'Bruno'");
        Dataset values("qryValues");
        values.setConnection(database);
        // The select mixes integers, text, a NULL year, a division giving a real, a two-byte blob,
        // an empty blob and a quoted alias with spaces and doubled quotes.
        values.setSQL({"select PK, nome_serie, nome_original, editor, ano, PK / 2.0, x'00ff' as bytes, x'' as \"no \"\"bytes\"\"\"",
                       "from serie order by PK"});
        values.Open();

        QSqlQuery driver(database->database());
        // The same text run through QSqlQuery is the reference: names, types, nulls and values
        // must match it column by column.
        QVERIFY(driver.exec(values.SQL().join('\n')));
        const QSqlRecord record = driver.record();
        QCOMPARE(values.fieldNames().size(), record.count());
        for (int column = 0; column < record.count(); ++column)
            QCOMPARE(values.fieldNames()[column], record.fieldName(column));
        int row = 0;
        for (; driver.next(); ++row) {
            for (int column = 0; column < record.count(); ++column) {
                const QVariant expected = driver.value(column);
                const QVariant read = values.valueAt(row, column);
                QCOMPARE(read.metaType(), expected.metaType());
                QCOMPARE(read.isNull(), expected.isNull());
                QCOMPARE(read, expected);
            }
        }
        // Both read the same number of rows, and PK comes back as a 64-bit integer, as the driver
        // gives it.
        QCOMPARE(values.RecordCount(), row);
        QCOMPARE(values.valueAt(0, 0).typeId(), QMetaType::LongLong);
        QCOMPARE(values.FieldByName("editor").AsString(), "Ação");
        QVERIFY(values.FieldByName("ano").isNull());
    }

    void aQueryTheDatabaseRefusesIsAnError()
    {
        Dataset values("qryValues");
        values.setConnection(m_series);
        values.setSQL({"select nonsense from serie"});
        // Both an unknown column and a second statement after ';' are refused. The delete never
        // runs, and the dataset stays closed.
        QVERIFY_THROWS_EXCEPTION(DatasetError, values.Open());
        values.setSQL({"select PK from serie; delete from serie"});
        QVERIFY_THROWS_EXCEPTION(DatasetError, values.Open());
        QVERIFY(!values.Active());
        QCOMPARE(storedCount(), 3);
    }

    void reopeningSavesAChangedRowFirst()
    {
        const QStringList byName = SeriesQueries::sortedText(SeriesQueries::SortAttribute::SeriesName, true);
        m_dataset->Edit();
        m_dataset->FieldByName("nome_serie").setAsString("Zebra");
        // Reopen posts the changed row first, then reads with the new text, in which Zebra sorts
        // last by name.
        m_dataset->Reopen(byName);
        QCOMPARE(m_dataset->state(), Dataset::State::Browse);
        QCOMPARE(m_dataset->SQL(), byName);
        QCOMPARE(names().last(), "Zebra");

        m_dataset->Edit(); // unchanged: the edit is simply dropped
        m_dataset->Reopen(SeriesQueries::sortedText(SeriesQueries::SortAttribute::Number, true));
        QCOMPARE(m_dataset->state(), Dataset::State::Browse);

        // A pending append is also posted by Reopen, so the new row is stored.
        m_dataset->Append();
        m_dataset->FieldByName("nome_serie").setAsString("Nova");
        m_dataset->Reopen(byName);
        QCOMPARE(storedCount(), 4);
        QVERIFY(names().contains("Nova"));
    }

    void aReopenWhosePostFailsReadsNothing()
    {
        m_dataset->Edit();
        m_dataset->FieldByName("ano").setAsString("1999");
        // Bruno's row is deleted under the dataset, so the post of its edit has no row to update
        // and fails.
        QSqlQuery(m_series->database()).exec("delete from serie where nome_serie = 'Bruno'");
        const QStringList before = m_dataset->SQL();
        // The failed post stops the reopen before the new text is set or any row is read.
        QVERIFY_THROWS_EXCEPTION(DatasetError, m_dataset->Reopen(SeriesQueries::sortedText(SeriesQueries::SortAttribute::Year, false)));
        QCOMPARE(m_dataset->state(), Dataset::State::Edit);
        QCOMPARE(m_dataset->SQL(), before);
        QCOMPARE(m_dataset->RecordCount(), 3); // the rows were not read again
        QCOMPARE(m_dataset->FieldByName("ano").AsString(), "1999");
    }

    void aPostThatFailsKeepsTheEdit()
    {
        m_dataset->Edit();
        m_dataset->FieldByName("ano").setAsString("1999");
        QSqlQuery(m_series->database()).exec("delete from serie where nome_serie = 'Bruno'");
        // A failed post keeps Edit state and the typed year, so nothing the user typed is lost.
        QVERIFY_THROWS_EXCEPTION(DatasetError, m_dataset->Post());
        QCOMPARE(m_dataset->state(), Dataset::State::Edit);
        QCOMPARE(m_dataset->FieldByName("ano").AsString(), "1999");
    }

    void everyWriteReportsTheDatabaseRefusalInItsOwnWords_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<std::function<void(Dataset &)>>("write");
        // Each write goes through the dataset, against a trigger that aborts that kind of
        // statement.
        QTest::newRow("update") << "update" << std::function<void(Dataset &)>([](Dataset &series) {
            series.Edit();
            series.FieldByName("ano").setAsString("1999");
            series.Post();
        });
        QTest::newRow("insert") << "insert" << std::function<void(Dataset &)>([](Dataset &series) {
            series.Append();
            series.FieldByName("nome_serie").setAsString("Nova");
            series.Post();
        });
        QTest::newRow("delete") << "delete" << std::function<void(Dataset &)>([](Dataset &series) { series.Delete(); });
    }

    void everyWriteReportsTheDatabaseRefusalInItsOwnWords()
    {
        QFETCH(QString, event);
        QFETCH(std::function<void(Dataset &)>, write);
        // raise(abort, ...) makes SQLite fail the statement with that text, which DatasetError
        // must carry unchanged.
        QVERIFY(QSqlQuery(m_series->database())
                    .exec(QStringLiteral("create trigger refuse before %1 on serie begin select raise(abort, 'refused: %1'); end")
                              .arg(event)));
        try {
            write(*m_dataset);
            QFAIL("the write went through");
        } catch (const DatasetError &error) {
            QCOMPARE(error.message(), QStringLiteral("refused: %1").arg(event));
        }
        // The aborted write stored nothing.
        QCOMPARE(storedCount(), 3);
    }

    // The errors of connections and datasets are rows of the message tables: worded in every
    // language with each value in its place, and in English for the command line and logs.
    void errorsAreWordedInEveryLanguage_data()
    {
        QTest::addColumn<std::function<void(DatasetTest &)>>("fail");
        QTest::addColumn<QString>("english");
        QTest::addColumn<QStringList>("values");
        using Fail = std::function<void(DatasetTest &)>;
        // Each lambda raises one kind of error. english is a part of its English text, and values
        // are the inserted values that every language must show.
        QTest::newRow("missing file") << Fail([](DatasetTest &t) { DatabaseConnection("x").open(t.m_folder.filePath("gone.db")); })
                                      << "The database file '" << QStringList{"gone.db"};
        QTest::newRow("not a database") << Fail([](DatasetTest &t) {
            QFile text(t.m_folder.filePath("notes.txt"));
            QVERIFY(text.open(QIODevice::WriteOnly) && text.write("just some notes\n") > 0);
            text.close();
            DatabaseConnection("x").open(text.fileName());
        }) << "is damaged or is not a catalogue database." << QStringList{"notes.txt"};
        QTest::newRow("file exists") << Fail([](DatasetTest &t) { DatabaseConnection::createFile(t.m_folder.filePath("series.mdb"), {}); })
                                     << "series.mdb' exists already." << QStringList{"series.mdb"};
        QTest::newRow("unknown field") << Fail([](DatasetTest &t) { t.m_dataset->FieldByName("nonsense"); })
                                       << "qrySeries: field 'nonsense' not found." << QStringList{"qrySeries", "nonsense"};
        QTest::newRow("out of range") << Fail([](DatasetTest &t) {
            t.m_dataset->Edit();
            t.m_dataset->FieldByName("ano").setAsString("40000");
        }) << "40000 is out of range for the field 'ano' (" << QStringList{"40000", "ano"};
        QTest::newRow("no number") << Fail([](DatasetTest &t) {
            t.m_dataset->Edit();
            t.m_dataset->FieldByName("ano").setAsString("abc");
        }) << "'abc' is not a valid whole number for the field 'ano'." << QStringList{"abc", "ano"};
        QTest::newRow("too long") << Fail([](DatasetTest &t) {
            t.m_dataset->Edit();
            t.m_dataset->FieldByName("editor").setAsString(QString(51, 'x'));
        }) << "The field 'editor' holds at most 50 characters." << QStringList{"editor", "50"};
        QTest::newRow("key field") << Fail([](DatasetTest &t) {
            t.m_dataset->Edit();
            t.m_dataset->FieldByName("PK").setAsString("7");
        }) << "The field 'PK' cannot be changed." << QStringList{"PK"};
        QTest::newRow("not editing") << Fail([](DatasetTest &t) { t.m_dataset->FieldByName("ano").setAsString("2000"); })
                                     << "qrySeries is not in edit or insert mode." << QStringList{"qrySeries"};
        QTest::newRow("closed connection") << Fail([](DatasetTest &t) {
            t.m_series->close();
            t.m_dataset->Open();
        }) << "qrySeries cannot be used: its database is not connected." << QStringList{"qrySeries"};
    }

    void errorsAreWordedInEveryLanguage()
    {
        QFETCH(std::function<void(DatasetTest &)>, fail);
        QFETCH(QString, english);
        QFETCH(QStringList, values);
        try {
            fail(*this);
            QFAIL("no error");
        } catch (const UserError &error) {
            QVERIFY2(error.message().contains(english), qPrintable(error.message()));
            // message() is the English wording.
            QCOMPARE(error.text().in(ProgramText::English), error.message());
            static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
            QStringList texts;
            // In languages 1 to 6, no %n placeholder may be left unfilled, the row's own name must
            // not show, and every value must appear.
            for (int language = 1; language <= 6; ++language) {
                const QString text = error.text().in(language);
                QVERIFY2(!text.contains(placeholder) && !text.contains(error.text().name()), qPrintable(text));
                for (const QString &value : std::as_const(values))
                    QVERIFY2(text.contains(value), qPrintable(text));
                texts << text;
            }
            // Six distinct texts mean that each language has a wording of its own.
            texts.removeDuplicates();
            QCOMPARE(texts.size(), 6);
        }
    }
};

QTEST_GUILESS_MAIN(DatasetTest)
#include "tst_dataset.moc"
