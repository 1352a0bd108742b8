/*
 * Exercises the password seal end to end. It covers sealing and unsealing whole files under a
 * password key, and the exact sealed size for plain sizes around the chunk boundary. It also
 * checks that each kind of damage is refused with a named error and no change on disk, and how
 * Startup::prepare asks for the password. ScriptedPasswords supplies the answers.
 * cataloguekeys::forgetAll clears remembered keys whenever the next step must ask again, while a
 * remembered key lets later unseals go through without a question.
 */
#include "app/CatalogueBackups.h"
#include "app/CatalogueKeys.h"
#include "app/CatalogueReplacement.h"
#include "app/PasswordSeal.h"
#include "app/Shutdown.h"
#include "app/Startup.h"
#include "app/uSettings.h"
#include "TestSupport.h"
#include "WorkFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTest>

using namespace uSettings;

// A catalogue protected by a password: sealed and unsealed under it, refused whole whenever a
// byte is wrong, asked for at start before anything is read.
class PasswordTest : public QObject
{
    Q_OBJECT

    static QByteArray plainOf(const QString &sealed, const QString &passPhrase)
    {
        // The plain copy lives in a scratch folder that is deleted on return; only its bytes come
        // back.
        QTemporaryDir scratch;
        const QString plain = scratch.filePath("plain");
        // The same call serves built-in and password-sealed files; for password-sealed ones the
        // password key is what opens them, as the first test shows.
        unsealRecognised(sealed, plain, passPhrase, true);
        return readFile(plain);
    }

    // Every file of the folder with its bytes: what "nothing changed" compares.
    static QMap<QString, QByteArray> folderFiles(const QString &folder)
    {
        QMap<QString, QByteArray> files;
        // Hidden files and subfolders are included, so any file written anywhere under the folder
        // changes the map.
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Keys are paths relative to the folder, so two maps of the same folder compare by
            // content alone.
            files.insert(QDir(folder).relativeFilePath(path), readFile(path));
        }
        return files;
    }

    // One chunk as it lies in the sealed file: ChunkSize plain bytes plus 17 more, the same 17 per
    // chunk counted in the size check of the chunk test.
    static qint64 sealedChunk() { return qint64(passwordseal::ChunkSize) + 17; }

private slots:
    void bothFilesGoRoundTheSealAndOnlyThePasswordOpensThem()
    {
        TemporaryProgramFolder folder(4, 2);
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        const QByteArray forgen = unsealedBytes(paths.ForgenDllPath, ForgenPassPhrase);
        const QByteArray series = unsealedBytes(paths.SeriesDllPath, SeriesPassPhrase);
        // A single scripted answer; asked() below must show it was needed only once.
        ScriptedPasswords passwords({QStringLiteral("très secret")});
        QVERIFY(protectCatalogue(folder.path(), QStringLiteral("très secret")));

        // Both files now carry the password seal.
        for (const QString &sealed : {paths.ForgenDllPath, paths.SeriesDllPath}) {
            QVERIFY(passwordseal::isPasswordSealedFile(sealed));
            // Neither key of the built-in seal makes sense of it.
            QVERIFY(!unsealsWith(sealed, ForgenPassPhrase, true));
            QVERIFY(!unsealsWith(sealed, SeriesPassPhrase, true));
        }
        // Both files still unseal to the bytes they held before protection.
        QCOMPARE(plainOf(paths.ForgenDllPath, ForgenPassPhrase), forgen);
        QCOMPARE(plainOf(paths.SeriesDllPath, SeriesPassPhrase), series);
        QCOMPARE(passwords.asked(), 1); // one key for the pair
        const QString unsealed = folder.filePath("unsealed.mdb");
        unsealRecognised(paths.SeriesDllPath, unsealed, SeriesPassPhrase, true);
        // The unsealed copy is readable by neither group nor others.
        QCOMPARE(QFileInfo(unsealed).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        QFile::remove(unsealed);

        // Removing the password gives the files every installation opens.
        QVERIFY(protectCatalogue(folder.path(), QString()));
        QCOMPARE(unsealedBytes(paths.ForgenDllPath, ForgenPassPhrase), forgen);
        QCOMPARE(unsealedBytes(paths.SeriesDllPath, SeriesPassPhrase), series);
    }

    void chunksOfEverySizeComeBackWhole_data()
    {
        QTest::addColumn<qint64>("size");
        const qint64 chunk = passwordseal::ChunkSize;
        // Sizes around each chunk boundary: empty, one byte, one short of a chunk, exactly one
        // chunk, one over, exactly two chunks, and two chunks plus five.
        for (const qint64 size : {qint64(0), qint64(1), chunk - 1, chunk, chunk + 1, 2 * chunk, 2 * chunk + 5})
            QTest::addRow("%lld bytes", size) << size;
    }

    void chunksOfEverySizeComeBackWhole()
    {
        QFETCH(qint64, size);
        ScriptedPasswords passwords;
        QString text = QStringLiteral("pw");
        // The key is made directly and remembered, so the sealing and unsealing below need no
        // question.
        const PasswordKey key = passwordseal::Key::fresh(passwordseal::Password::take(text));
        cataloguekeys::remember(key);
        QTemporaryDir scratch;
        QByteArray plain(size, Qt::Uninitialized);
        // The pattern differs from byte to byte, and the i / 4096 term shifts it every 4096 bytes.
        for (qint64 i = 0; i < size; ++i)
            plain[i] = char(i * 7 + i / 4096);
        // From 16 bytes up, the plain begins with the SQLite header, which the database checks
        // below need.
        if (size >= 16)
            plain.replace(0, 16, QByteArray("SQLite format 3\0", 16));
        writeFile(scratch.filePath("plain"), plain);
        sealFile(scratch.filePath("plain"), scratch.filePath("sealed"), SeriesPassPhrase, key);

        // An empty file still takes one chunk; otherwise the count rounds up. For example,
        // ChunkSize + 1 bytes give two chunks and a sealed size of HeaderSize + ChunkSize + 1 +
        // 34.
        const qint64 chunks = size == 0 ? 1 : (size + passwordseal::ChunkSize - 1) / passwordseal::ChunkSize;
        QCOMPARE(QFileInfo(scratch.filePath("sealed")).size(), passwordseal::HeaderSize + size + 17 * chunks);
        QVERIFY(sealsSameAs(scratch.filePath("sealed"), scratch.filePath("plain"), SeriesPassPhrase));
        // This file is one byte longer than the sealed content, and sealsSameAs must tell even
        // that apart.
        writeFile(scratch.filePath("other"), plain + "x");
        QVERIFY(!sealsSameAs(scratch.filePath("sealed"), scratch.filePath("other"), SeriesPassPhrase));
        // Only files that start with the SQLite header are unsealed as databases.
        if (size >= 16) {
            QCOMPARE(plainOf(scratch.filePath("sealed"), SeriesPassPhrase), plain);
            QVERIFY(databaseUnchanged(scratch.filePath("sealed"), scratch.filePath("plain"), SeriesPassPhrase));
            QVERIFY(!databaseUnchanged(scratch.filePath("sealed"), scratch.filePath("other"), SeriesPassPhrase));
        }
    }

    void everyDamageIsRefusedAndChangesNothing_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("refusal"); // the row that tells it
        QTest::newRow("wrong password") << "none" << "wrong" << "PasswordWrong";
        QTest::newRow("no password given") << "none" << "" << "PasswordNeeded";
        // Each flip:N row changes the lowest bit of the byte at offset N of the sealed file.
        QTest::newRow("flipped version byte") << "flip:8" << "right" << "PasswordSealUnknown";
        QTest::newRow("flipped magic") << "flip:0" << "right" << "UnsealNotCatalogue";
        QTest::newRow("flipped chunk size") << "flip:15" << "right" << "PasswordSealDamaged";
        // A flipped cost, salt, stream header or first-chunk byte each leave the right password
        // unable to open the file, so each is told as a wrong password.
        QTest::newRow("flipped cost") << "flip:24" << "right" << "PasswordWrong";
        QTest::newRow("flipped reserved byte") << "flip:10" << "right" << "PasswordSealDamaged";
        QTest::newRow("flipped salt") << "flip:40" << "right" << "PasswordWrong";
        QTest::newRow("flipped stream header") << "flip:60" << "right" << "PasswordWrong";
        QTest::newRow("flipped byte in the first chunk") << "flip:200" << "right" << "PasswordWrong";
        // Damage past the first chunk is told as damage instead.
        QTest::newRow("flipped byte in a later chunk") << "flip-late" << "right" << "PasswordSealDamaged";
        QTest::newRow("flipped tag of the last chunk") << "flip-last" << "right" << "PasswordSealDamaged";
        QTest::newRow("truncated in a chunk") << "truncate:100" << "right" << "PasswordSealDamaged";
        QTest::newRow("truncated at a chunk's end") << "truncate-chunk" << "right" << "PasswordSealDamaged";
        QTest::newRow("two chunks swapped") << "swap" << "right" << "PasswordSealDamaged";
        QTest::newRow("a chunk appended") << "append-chunk" << "right" << "PasswordSealDamaged";
        QTest::newRow("bytes appended") << "append:1" << "right" << "PasswordSealDamaged";
        QTest::newRow("header cut short") << "truncate-header" << "right" << "PasswordSealDamaged";
        // The RC4 row's file keeps its built-in seal, and trying a password on it is refused.
        QTest::newRow("RC4 file given a password") << "rc4" << "right" << "NotPasswordSealed";
    }

    // A protected series file of four chunks, damaged one way; then unsealing it (or,
    // for the RC4 file, trying a password on it) refuses with the row named, writing nothing.
    void everyDamageIsRefusedAndChangesNothing()
    {
        QFETCH(QString, damage);
        QFETCH(QString, password);
        QFETCH(QString, refusal);
        TemporaryProgramFolder folder(3);
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        // Four chunks, the last a short one.
        QByteArray plain = unsealedBytes(paths.SeriesDllPath, SeriesPassPhrase);
        // Padding brings the plain to three full chunks plus 4000 bytes.
        plain.append(QByteArray(3 * passwordseal::ChunkSize + 4000 - plain.size(), 'p'));
        writeFile(folder.filePath("big.mdb"), plain);
        ScriptedPasswords passwords;
        if (damage != QLatin1String("rc4")) {
            QString text = QStringLiteral("right");
            // Sealed straight over the series file under the password "right".
            sealFile(folder.filePath("big.mdb"), paths.SeriesDllPath, SeriesPassPhrase,
                     passwordseal::Key::fresh(passwordseal::Password::take(text)));
        }
        QFile::remove(folder.filePath("big.mdb"));
        // With the keys forgotten, unsealing has to ask, and the scripted answer decides.
        cataloguekeys::forgetAll();

        QByteArray bytes = readFile(paths.SeriesDllPath);
        // chunk is the length of one sealed chunk, and body is the offset where the first chunk
        // begins, just after the header.
        const qint64 chunk = sealedChunk();
        const qint64 body = passwordseal::HeaderSize;
        // Offsets count from the start of the file. flip-late flips the top bit of a byte ten into
        // the second chunk, and flip-last flips the file's final byte. truncate-chunk keeps the
        // header and two chunks, and truncate-header keeps 40 bytes. swap exchanges the second and
        // third chunks, and append-chunk repeats the second chunk at the end.
        if (damage.startsWith("flip:"))
            bytes[damage.mid(5).toInt()] = char(bytes[damage.mid(5).toInt()] ^ 0x01);
        else if (damage == "flip-late")
            bytes[body + chunk + 10] = char(bytes[body + chunk + 10] ^ 0x80);
        else if (damage == "flip-last")
            bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] ^ 0x01);
        else if (damage.startsWith("truncate:"))
            bytes.chop(damage.mid(9).toInt());
        else if (damage == "truncate-chunk")
            bytes.truncate(body + 2 * chunk);
        else if (damage == "truncate-header")
            bytes.truncate(40);
        else if (damage == "swap")
            bytes = bytes.left(body + chunk) + bytes.mid(body + 2 * chunk, chunk) + bytes.mid(body + chunk, chunk)
                    + bytes.mid(body + 3 * chunk);
        else if (damage == "append-chunk")
            bytes += bytes.mid(body + chunk, chunk);
        else if (damage.startsWith("append:"))
            bytes += QByteArray(damage.mid(7).toInt(), 'z');
        writeFile(paths.SeriesDllPath, bytes);
        // The folder as damaged, before the attempt; it must be byte for byte the same afterwards.
        const QMap<QString, QByteArray> before = folderFiles(folder.path());

        // An empty password becomes nullopt, the same answer the start test below uses for Cancel.
        // The second nullopt answers any further question the same way.
        passwords.answer({password.isEmpty() ? std::nullopt : std::optional<QString>(password), std::nullopt});
        const QString target = folder.filePath("out.mdb");
        QString told;
        // For the RC4 row the password is tried directly on the file; every other row unseals it.
        try {
            if (damage == "rc4") {
                QString text = password;
                cataloguekeys::tryPassword(paths.SeriesDllPath, passwordseal::Password::take(text));
            } else {
                unsealRecognised(paths.SeriesDllPath, target, SeriesPassPhrase, true);
            }
        } catch (const UserError &error) {
            // The refusal's name is what the row expects; if nothing is thrown, told stays empty
            // and the comparison fails.
            told = error.text().name();
        }
        QCOMPARE(told, refusal);
        // A refused unseal leaves no output file behind.
        QVERIFY(!QFileInfo::exists(target));
        QCOMPARE(folderFiles(folder.path()), before);
    }

    void aStartAsksUntilThePasswordIsRightAndUnsealsNothingBefore()
    {
        TemporaryProgramFolder folder(2);
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        ScriptedPasswords passwords;
        QVERIFY(protectCatalogue(folder.path(), QStringLiteral("open sesame")));
        const QMap<QString, QByteArray> before = folderFiles(folder.path());

        // Cancel: the start ends, nothing is made or changed.
        {
            // A nullopt answer stands for Cancel.
            passwords.answer({std::nullopt});
            RecordingNotifier notifier;
            Startup startup(folder.path(), notifier);
            // The cancelled start raises no notice.
            QCOMPARE(startup.prepare({}), std::optional<int>(Startup::EndedOnRequest));
            QVERIFY(notifier.notices.isEmpty());
            // Nothing has been unsealed, so no work folder exists.
            QVERIFY(!QFileInfo::exists(paths.WorkFolder));
            QCOMPARE(folderFiles(folder.path()), before);
        }
        // A wrong one, then the right one: the run has its catalogue.
        passwords.answer({QStringLiteral("open simsim"), QStringLiteral("open sesame")});
        RecordingNotifier notifier;
        Startup startup(folder.path(), notifier);
        QCOMPARE(startup.prepare({}), std::nullopt);
        // The wrong answer costs exactly one repeated question.
        QCOMPARE(passwords.askedAgain(), 1);
        QCOMPARE(seriesNames(paths.SeriesMdbPath).size(), 2);

        // The run's change is sealed at its end under the same password.
        QVERIFY(addSeries(paths.SeriesMdbPath, {"Under lock"}));
        // runShutdown seals the run's working catalogue back into series.dll.
        QVERIFY(runShutdown(paths, {}, notifier));
        QVERIFY(passwordseal::isPasswordSealedFile(paths.SeriesDllPath));
        // The keys are forgotten, so reading the sealed file below needs the password again.
        cataloguekeys::forgetAll();
        passwords.answer({QStringLiteral("open sesame")});
        QTemporaryDir scratch;
        QCOMPARE(sealedSeriesNames(paths.SeriesDllPath, scratch.path()).last(), "Under lock");
    }

    void aPairOfTwoSaltsIsOpenedWithOneQuestion()
    {
        TemporaryProgramFolder folder(2);
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        ScriptedPasswords passwords;
        // Each file gets its own fresh key made from the same password.
        for (const PairId id : {PairId::Forgen, PairId::Series}) {
            const SealedPair files = pair(paths, id);
            writeFile(folder.filePath("plain"), unsealedBytes(files.sealed, files.passPhrase));
            QString text = QStringLiteral("one for both");
            sealFile(folder.filePath("plain"), files.sealed, files.passPhrase, passwordseal::Key::fresh(passwordseal::Password::take(text)));
        }
        QFile::remove(folder.filePath("plain"));
        // As a result, the two headers carry different salts.
        QVERIFY(passwordseal::readHeader(paths.ForgenDllPath).salt != passwordseal::readHeader(paths.SeriesDllPath).salt);
        cataloguekeys::forgetAll();

        passwords.answer({QStringLiteral("one for both")});
        RecordingNotifier notifier;
        Startup startup(folder.path(), notifier);
        QCOMPARE(startup.prepare({}), std::nullopt);
        // One question still opens both files.
        QCOMPARE(passwords.asked(), 1);
        QCOMPARE(seriesNames(paths.SeriesMdbPath).size(), 2);
    }

    void anUnfinishedProtectedRunIsSealedInUnderItsPassword()
    {
        TemporaryProgramFolder folder(2);
        const ProgramPaths paths = ProgramPaths::forFolder(folder.path());
        ScriptedPasswords passwords;
        QVERIFY(protectCatalogue(folder.path(), QStringLiteral("kept")));
        passwords.answer({QStringLiteral("kept")});
        {
            RecordingNotifier notifier;
            QCOMPARE(Startup(folder.path(), notifier).prepare({}), std::nullopt); // and killed: no shutdown
        }
        // A change to the working file, left unsealed the way a killed run would leave it.
        QVERIFY(addSeries(paths.SeriesMdbPath, {"Posted before the kill"}));
        // The sealed file as it was before the leftover is dealt with.
        const QByteArray seriesBefore = readFile(paths.SeriesDllPath);
        cataloguekeys::forgetAll();

        // The next start asks first; a Cancel leaves the leftover as it is.
        passwords.answer({std::nullopt});
        {
            RecordingNotifier notifier;
            QCOMPARE(Startup(folder.path(), notifier).prepare({}), std::optional<int>(Startup::EndedOnRequest));
        }
        // A Cancel leaves both the sealed file and the working leftover untouched.
        QCOMPARE(readFile(paths.SeriesDllPath), seriesBefore);
        QCOMPARE(seriesNames(paths.SeriesMdbPath).last(), "Posted before the kill");

        passwords.answer({QStringLiteral("kept")});
        RecordingNotifier notifier;
        Startup startup(folder.path(), notifier);
        // Given the password, the start seals the leftover into series.dll, still under the
        // password.
        QCOMPARE(startup.prepare({}), std::nullopt);
        QVERIFY(passwordseal::isPasswordSealedFile(paths.SeriesDllPath));
        QVERIFY(readFile(paths.SeriesDllPath) != seriesBefore);
        QTemporaryDir scratch;
        QCOMPARE(sealedSeriesNames(paths.SeriesDllPath, scratch.path()).last(), "Posted before the kill");
        // The pair as it was is kept, under the seal it had.
        const QList<backups::Backup> kept = backups::list(paths);
        // There is exactly one backup, and it holds the series file as it was before the leftover
        // was sealed in.
        QCOMPARE(kept.size(), 1);
        QCOMPARE(readFile(QDir(kept[0].path).filePath("series.dll")), seriesBefore);
    }
};

QTEST_GUILESS_MAIN(PasswordTest)
#include "tst_password.moc"
