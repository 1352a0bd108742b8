/*
 * Tests sealing and unsealing of files with the uSettings pass phrases: the keys derived at both
 * strengths, byte-for-byte agreement with shared vector files, how unsealed content is recognised,
 * and how targets behave when a seal fails or the target is no regular file. Each test slot pairs
 * with a _data slot that supplies its rows. vectorData builds the rows shared by the two vector
 * tests, and it falls back to a single empty row that those tests skip when the vector folder is
 * missing. All slots write their intermediate files into the one scratch folder m_scratch.
 */
#include "app/uSettings.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <sys/stat.h>

using namespace uSettings;

class SealingTest : public QObject
{
    Q_OBJECT

private:
    // Maps a vector's letter to the phrase its files were sealed with: "A" gives the settings
    // phrase, "B" gives the forgen phrase, and any other letter gives the series phrase.
    QString phrase(const QString &letter) const
    {
        if (letter == QLatin1String("A"))
            return SettingsPassPhrase;
        if (letter == QLatin1String("B"))
            return ForgenPassPhrase;
        return SeriesPassPhrase;
    }

    void vectorData()
    {
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("size");
        // An empty path here is treated as the vectors being absent. Adding one row with an empty
        // letter, instead of none, lets the consuming tests report a skip through their isEmpty
        // check.
        if (sharedDataPath(QStringLiteral("vectors/seal")).isEmpty()) {
            QTest::newRow("shared vectors absent") << QString() << QString();
            return;
        }
        // Three letters times three sizes gives nine rows, named like "B-70000". Each row names a
        // .plain and .sealed pair under vectors/seal.
        for (const char *letter : {"A", "B", "C"})
            for (const char *size : {"empty", "1000", "70000"})
                QTest::addRow("%s-%s", letter, size) << QString::fromLatin1(letter) << QString::fromLatin1(size);
    }

    // Lives as long as the test object, so every slot shares this folder. Slots reuse names such
    // as file.sealed and overwrite each other's files.
    QTemporaryDir m_scratch;

private slots:
    void derivesTheKeysOfBothProviders_data()
    {
        QTest::addColumn<QString>("passPhrase");
        QTest::addColumn<QByteArray>("key128");
        QTest::addColumn<QByteArray>("key40");
        // In each row the 40-bit key has the 128-bit key's first five bytes, padded with zero
        // bytes to the same 16-byte length.
        QTest::newRow("settings") << SettingsPassPhrase << QByteArray::fromHex("c00ead92689462f8595c989bda8012bc")
                                  << QByteArray::fromHex("c09f2f74470000000000000000000000");
        QTest::newRow("forgen") << ForgenPassPhrase << QByteArray::fromHex("03ffe2929bb6b4ed17004e53b45f3bff")
                                << QByteArray::fromHex("03d5a410020000000000000000000000");
        QTest::newRow("series") << SeriesPassPhrase << QByteArray::fromHex("cb11f65d597bc57aa3bb72d25c83b843")
                                << QByteArray::fromHex("cb72ea11c00000000000000000000000");
    }

    void derivesTheKeysOfBothProviders()
    {
        QFETCH(QString, passPhrase);
        QFETCH(QByteArray, key128);
        QFETCH(QByteArray, key40);
        // Hex strings are compared instead of raw bytes so that a failure prints readable values.
        QCOMPARE(deriveSealKey(passPhrase, SealKeyStrength::Rc4With128BitKey).toHex(), key128.toHex());
        QCOMPARE(deriveSealKey(passPhrase, SealKeyStrength::Rc4With40BitKey).toHex(), key40.toHex());
    }

    void onlyTheFirstHalfOfAPhraseCounts()
    {
        // Only as many bytes as characters are hashed: the second half of a phrase never matters.
        const QString variant = SettingsPassPhrase.left(23) + QString(23, QLatin1Char('Z'));
        // The variant keeps the phrase's first 23 characters and replaces everything after them
        // with 23 'Z's, yet the derived key must be identical.
        QCOMPARE(deriveSealKey(variant, SealKeyStrength::Rc4With128BitKey),
                 deriveSealKey(SettingsPassPhrase, SealKeyStrength::Rc4With128BitKey));
    }

    void unsealsAndSealsTheVectors_data() { vectorData(); }
    void unsealsAndSealsTheVectors()
    {
        QFETCH(QString, letter);
        QFETCH(QString, size);
        if (letter.isEmpty())
            QSKIP("the shared seal vectors are absent");
        // ".plain" is appended so that sharedDataPath resolves a file that exists, and chopped(6)
        // then removes those six characters. For example, ".../A-1000.plain" becomes the base
        // ".../A-1000".
        const QString base = sharedDataPath(QStringLiteral("vectors/seal/%1-%2").arg(letter, size).append(".plain")).chopped(6);
        const QString plain = m_scratch.filePath(letter + size + ".plain");
        const QString sealed = m_scratch.filePath(letter + size + ".sealed");
        // Unsealing runs first and is checked against the plain vector. Sealing then runs on the
        // plain vector and must reproduce the sealed vector exactly, so sealing the same input
        // with the same phrase has to give the same bytes every time.
        CryptFile(base + ".sealed", plain, phrase(letter), false);
        QCOMPARE(readFile(plain), readFile(base + ".plain"));
        CryptFile(base + ".plain", sealed, phrase(letter), true);
        QCOMPARE(readFile(sealed), readFile(base + ".sealed"));
    }

    void sealsWithTheFortyBitKeyOfOlderSystems_data() { vectorData(); }
    void sealsWithTheFortyBitKeyOfOlderSystems()
    {
        QFETCH(QString, letter);
        QFETCH(QString, size);
        if (letter.isEmpty())
            QSKIP("the shared seal vectors are absent");
        const QString plain = sharedDataPath(QStringLiteral("vectors/seal/%1-%2.plain").arg(letter, size));
        // The 40-bit expectations live in their own subfolder, while the plain inputs are shared
        // with the 128-bit vectors.
        const QString expected = sharedDataPath(QStringLiteral("vectors/seal/base-provider-40bit/%1-%2.sealed").arg(letter, size));
        const QString sealed = m_scratch.filePath(letter + size + ".40");
        // Only the sealing direction is checked at the 40-bit strength.
        cryptFileWithKey(plain, sealed, phrase(letter), SealKeyStrength::Rc4With40BitKey);
        QCOMPARE(readFile(sealed), readFile(expected));
    }

    void recognisesFilesSealedWithEitherKey_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<bool>("database");
        QTest::addColumn<int>("kind");

        // A real SQLite file is built here so that recognition sees a genuine header, not just a
        // hand-written prefix.
        const QString sqlite = m_scratch.filePath("catalogue.sqlite");
        {
            // The inner scope destroys db before removeDatabase("make") runs, so Qt does not find
            // the connection still in use.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "make");
            db.setDatabaseName(sqlite);
            QVERIFY(db.open());
            QSqlQuery(db).exec("create table serie (PK integer primary key, nome_serie text)");
            QSqlQuery(db).exec("insert into serie (nome_serie) values ('O Farol do Norte')");
            db.close();
        }
        QSqlDatabase::removeDatabase("make");
        const QString ini = m_scratch.filePath("settings.ini");
        // CRLF line ends, as in the settings files the program writes.
        writeFile(ini, "[General]\r\nLang=3\r\nLeft=12\r\nTop=40\r\n");

        QTest::newRow("sqlite database") << sqlite << true << int(PlainKind::SQLite);
        QTest::newRow("settings text") << ini << false << int(PlainKind::IniText);
        // The Access row is added only when the corpus file is present.
        const QString access = sharedDataPath("corpus/mdb/legacy-catalogue.mdb");
        if (!access.isEmpty())
            QTest::newRow("access catalogue") << access << true << int(PlainKind::AccessJet);
    }

    void recognisesFilesSealedWithEitherKey()
    {
        QFETCH(QString, plain);
        QFETCH(bool, database);
        QFETCH(int, kind);
        // Each plain file is sealed with both strengths. Unsealing must report the key that
        // actually worked, the kind of content, and the exact original bytes.
        for (const SealKeyStrength strength : {SealKeyStrength::Rc4With128BitKey, SealKeyStrength::Rc4With40BitKey}) {
            const QString sealed = m_scratch.filePath("file.sealed");
            const QString unsealed = m_scratch.filePath("file.unsealed");
            cryptFileWithKey(plain, sealed, SeriesPassPhrase, strength);
            // The last argument says whether database kinds are acceptable; the text row passes
            // false.
            const UnsealOutcome outcome = unsealRecognised(sealed, unsealed, SeriesPassPhrase, database);
            QCOMPARE(int(outcome.kind), kind);
            QCOMPARE(outcome.key, strength);
            QCOMPARE(readFile(unsealed), readFile(plain));
        }
    }

    void refusesAFileThatUnsealsToNothingKnown()
    {
        const QString sealed = m_scratch.filePath("noise.dll");
        // Bytes are deterministic, not random: byte i is (i*7919+13) mod 256, so byte 0 is 13 and
        // byte 1 is 7932 mod 256 = 252.
        QByteArray noise(5000, Qt::Uninitialized);
        for (qsizetype i = 0; i < noise.size(); ++i)
            noise[i] = char((i * 7919 + 13) % 256);
        writeFile(sealed, noise);
        const QString target = m_scratch.filePath("noise.mdb");
        // The target is filled beforehand so the check below can prove that a refused unseal
        // leaves it untouched.
        writeFile(target, "previous contents");
        QVERIFY_THROWS_EXCEPTION(SealError, unsealRecognised(sealed, target, SeriesPassPhrase, true));
        QCOMPARE(readFile(target), QByteArray("previous contents"));
        // The settings kind does not accept a database either.
        const QString sqliteSealed = m_scratch.filePath("db.sealed");
        // A 16-byte SQLite header followed by 4080 zero bytes, 4096 bytes in all. That is enough
        // to be recognised as SQLite once unsealed.
        writeFile(m_scratch.filePath("db.plain"), QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\0'));
        CryptFile(m_scratch.filePath("db.plain"), sqliteSealed, SettingsPassPhrase, true);
        // A correctly sealed SQLite file is still refused when databases are not accepted.
        QVERIFY_THROWS_EXCEPTION(SealError, unsealRecognised(sqliteSealed, target, SettingsPassPhrase, false));
    }

    void aFailedSealLeavesThePreviousFileIntact()
    {
        // The folder starts out writable; it is made read-only only for the second case below.
        const QString folder = m_scratch.filePath("readonly");
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + "/series.dll";
        // This content stands for the previously sealed file, and every failure must leave it as
        // it is.
        writeFile(target, "previous sealed catalogue");
        const QString source = m_scratch.filePath("new.mdb");
        writeFile(source, QByteArray(3000, 'x'));

        // A source that cannot be read.
        QVERIFY_THROWS_EXCEPTION(SealError, CryptFile(m_scratch.filePath("missing.mdb"), target, SeriesPassPhrase, true));
        QCOMPARE(readFile(target), QByteArray("previous sealed catalogue"));

        // A folder where nothing new can be created (root ignores permission bits, so skip there).
        if (::geteuid() != 0) {
            // Mode 0555 removes write permission on the folder, so no new file can be created in
            // it.
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0555) == 0);
            // The source here is readable, so the throw can only come from the folder refusing new
            // files.
            QVERIFY_THROWS_EXCEPTION(SealError, CryptFile(source, target, SeriesPassPhrase, true));
            ::chmod(QFile::encodeName(folder).constData(), 0755);
            QCOMPARE(readFile(target), QByteArray("previous sealed catalogue"));
        }
        // Whatever happened, no half-written sibling is left behind.
        QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"series.dll"});

        // And a seal that succeeds replaces the file, never appends to it.
        CryptFile(source, target, SeriesPassPhrase, true);
        // A 3000-byte source gives a 3000-byte sealed file. A file that had been appended to would
        // be longer than the 25 bytes of previous content plus 3000.
        QCOMPARE(readFile(target).size(), 3000);
    }

    // Whether the run wrote a database is told by its header alone; a write that keeps the file's
    // size (a name changed letter for letter) must still count as one.
    void tellsAnUnchangedDatabaseByItsHeader_data()
    {
        // An empty statement leaves the database untouched. "text" corrupts its header instead,
        // and a "; undone" suffix adds a second UPDATE that writes the original value back.
        QTest::addColumn<QString>("afterUnsealing");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("unchanged");
        const int strong = int(SealKeyStrength::Rc4With128BitKey);
        QTest::newRow("untouched") << "" << strong << true;
        QTest::newRow("read only") << "SELECT * FROM serie" << strong << true;
        QTest::newRow("sealed with the 40-bit key, untouched") << "" << int(SealKeyStrength::Rc4With40BitKey) << true;
        QTest::newRow("a row changed in place") << "UPDATE serie SET nome_serie = 'Bruno' WHERE PK = 1" << strong << false;
        QTest::newRow("a row added") << "INSERT INTO serie (nome_serie) VALUES ('Nova')" << strong << false;
        // The bytes end up as they were, yet two writes happened, and the header must still show
        // the database as changed.
        QTest::newRow("a change undone") << "UPDATE serie SET nome_serie = 'Bruno' WHERE PK = 1; undone" << strong << false;
        QTest::newRow("not a database") << "text" << strong << false;
    }

    void tellsAnUnchangedDatabaseByItsHeader()
    {
        QFETCH(QString, afterUnsealing);
        QFETCH(int, key);
        QFETCH(bool, unchanged);
        // Each row gets its own folder, so no row sees another row's files.
        QTemporaryDir folder;
        const QString plain = folder.filePath("series.mdb");
        const QString sealed = folder.filePath("series.dll");
        {
            // Scoped so that both the query and db are destroyed before the connection is removed.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "header");
            db.setDatabaseName(plain);
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec("CREATE TABLE serie (PK INTEGER PRIMARY KEY, nome_serie TEXT)"));
            QVERIFY(query.exec("INSERT INTO serie (nome_serie) VALUES ('Bruna')"));
        }
        QSqlDatabase::removeDatabase("header");
        // Sealed with the row's strength, and before any later edit of the plain file.
        cryptFileWithKey(plain, sealed, SeriesPassPhrase, SealKeyStrength(key));
        if (afterUnsealing == "text") {
            // Overwrites the first six header bytes with the same number of bytes, so the file
            // keeps its size but no longer starts as SQLite.
            writeFile(plain, readFile(plain).replace(0, 6, "SQLitX"));
        } else if (!afterUnsealing.isEmpty()) {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "header");
            db.setDatabaseName(plain);
            QVERIFY(db.open());
            QSqlQuery query(db);
            // section(';', 0, 0) keeps the text before the first ';', which is the statement
            // itself in the "undone" row.
            QVERIFY(query.exec(afterUnsealing.section(';', 0, 0)));
            if (afterUnsealing.endsWith("undone")) // the same bytes again, after two writes
                QVERIFY(query.exec("UPDATE serie SET nome_serie = 'Bruna' WHERE PK = 1"));
        }
        QSqlDatabase::removeDatabase("header");
        // Compares the plain file against the sealed one it came from, which was sealed with the
        // series phrase.
        QCOMPARE(databaseUnchanged(sealed, plain, SeriesPassPhrase), unchanged);
        // Here the edit kept the file's length, so the two files are equal in size and only the
        // header shows the change.
        if (afterUnsealing == "UPDATE serie SET nome_serie = 'Bruno' WHERE PK = 1")
            QCOMPARE(QFileInfo(plain).size(), QFileInfo(sealed).size()); // the case the size alone would miss
    }

    // Sealing or unsealing never writes through a link or replaces a device or a FIFO with a
    // regular file: the target is refused as it is.
    void refusesATargetThatIsNoRegularFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a link to a file elsewhere") << "link";
        QTest::newRow("a link that leads nowhere") << "dangling link";
        QTest::newRow("a FIFO") << "fifo";
    }

    void refusesATargetThatIsNoRegularFile()
    {
        QFETCH(QString, kind);
        QTemporaryDir folder;
        const QString plain = folder.filePath("plain");
        const QString target = folder.filePath("target");
        const QString elsewhere = folder.filePath("elsewhere");
        writeFile(plain, "[General]\r\nLang=3\r\n");
        if (kind == "link") {
            writeFile(elsewhere, "someone else's");
            QVERIFY(QFile::link(elsewhere, target));
        } else if (kind == "dangling link") {
            QVERIFY(QFile::link(elsewhere, target));
        } else {
            QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        }
        // Both sealing and unsealing must refuse the target.
        for (const bool seal : {true, false}) {
            try {
                CryptFile(plain, target, SettingsPassPhrase, seal);
                QFAIL("written over a target that is no regular file");
            } catch (const SealError &error) {
                // The message is printed on failure to make an unexpected error visible.
                QVERIFY2(error.message().contains("cannot be written"), qPrintable(error.message()));
            }
        }
        // The link is still a link, so it was not replaced by a regular file, and a FIFO stays a
        // non-link.
        QCOMPARE(QFileInfo(target).isSymLink(), kind != "fifo");
        // For the "link" row the file behind it keeps its content. In the other rows "elsewhere"
        // must read as empty, so nothing was created at the place the dangling link names.
        QCOMPARE(readFile(elsewhere), kind == "link" ? QByteArray("someone else's") : QByteArray());
        if (kind == "fifo") {
            // lstat, not stat, so the entry examined is the target itself.
            struct stat info {};
            QVERIFY(::lstat(QFile::encodeName(target).constData(), &info) == 0 && S_ISFIFO(info.st_mode));
        }
    }

    void recognisesPlainContent_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("kind");
        QTest::newRow("empty") << QByteArray() << int(PlainKind::Empty);
        // An 18-byte SQLite header, including the bytes after "SQLite format 3\0".
        QTest::newRow("sqlite") << QByteArray("SQLite format 3\0\x10\0", 18) << int(PlainKind::SQLite);
        QTest::newRow("jet 4") << QByteArray("\0\x01\0\0Standard Jet DB\0", 20) << int(PlainKind::AccessJet);
        // Both the Jet and the ACE signature count as AccessJet.
        QTest::newRow("ace") << QByteArray("\0\x01\0\0Standard ACE DB\0", 20) << int(PlainKind::AccessJet);
        QTest::newRow("ini") << QByteArray("[General]\r\nLang=1\r\n") << int(PlainKind::IniText);
        // A UTF-8 byte order mark followed by LF line ends must still be recognised as INI text.
        QTest::newRow("ini with bom") << QByteArray("\xEF\xBB\xBF[General]\nLang=1\n") << int(PlainKind::IniText);
        QTest::newRow("binary") << QByteArray("\x01\x02\x03garbage") << int(PlainKind::Unknown);
        // Plain text without an INI shape is not enough to count as IniText.
        QTest::newRow("prose") << QByteArray("just some words") << int(PlainKind::Unknown);
    }

    void recognisesPlainContent()
    {
        QFETCH(QByteArray, head);
        QFETCH(int, kind);
        QCOMPARE(int(recognisePlain(head)), kind);
    }
};

// Runs the tests under a QCoreApplication, with no GUI application object.
QTEST_GUILESS_MAIN(SealingTest)
#include "tst_sealing.moc"
