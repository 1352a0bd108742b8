// The update description: its parser, its signature, the version comparison, the names an
// update may write, and the publish command that makes a signed release.

#include "UpdateFixtures.h"

#include "app/Version.h"
#include "cli/CliCommands.h"
#include "lang/LanguageTables.h"
#include "update/DescriptionSignature.h"
#include "update/ProgramFiles.h"
#include "update/ReleasePublisher.h"
#include "update/UpdateError.h"
#include "update/VerifiedDescription.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTest>

using namespace update;

namespace {

// Sixty-four lowercase hex digits, the length of a SHA-256 digest written as text.
const QByteArray Digest = QByteArray(64, 'a');

// A description that exercises every section type. It has one file of 10 bytes and one cabinet of
// 300 bytes with one entry, plus a deletion, and free text in which blank lines and a ';' line
// belong to the text.
QByteArray validText()
{
    return "; comment\n[update]\nformat=1\nversion=1.0.10.0\ndate=12/12/2026\ntime=21:40\nrestart=yes\n\n"
           "[file:quindrelo]\nsize=10\nsha256=" + Digest + "\nexecutable=yes\n\n"
           "[cabinet:extras.cab]\nsize=300\nsha256=" + Digest + "\nunpacked=3\nentry=3," + Digest + ",quindrelo-updater\n\n"
           "[actions]\ndelete=quindrelo-cli\n\n"
           "[whatsnewEN]\nLine one\n\n; not a comment here\n\n[eulaSP]\nLicencia\n";
}

} // namespace

class TestUpdateDescription : public QObject
{
    Q_OBJECT

    QTemporaryDir m_keys;
    updatetest::KeyPair m_maker;

    // Signs validText() with the key made in initTestCase, so the cut-off tests cut a real
    // signature.
    QByteArray signedValidText() const { return SigningKey(m_maker.privateKeyPath).signedText(validText()); }

private slots:
    // Installs the program's message tables so that errors can be read in English, then makes the
    // one key pair the class signs with.
    void initTestCase()
    {
        ProgramText::setTexts(&LanguageTables::programMessage);
        QVERIFY(m_keys.isValid());
        m_maker = updatetest::makeKeyPair(m_keys.path());
    }

    void versionsCompareNumerically_data()
    {
        QTest::addColumn<QString>("older");
        QTest::addColumn<QString>("newer");
        QTest::newRow("build") << "1.0.0.0" << "1.0.0.1";
        // "10" must sort after "9", which fails if parts are compared as text.
        QTest::newRow("ten after nine") << "1.0.9.0" << "1.0.10.0";
        // "Major wins": the first part decides, however large the later parts are; 65535 is the
        // largest part that parses.
        QTest::newRow("major wins") << "1.65535.65535.65535" << "2.0.0.0";
        // A leading zero is read as a number, so "01" is 1, which is less than 2.
        QTest::newRow("leading zero") << "1.0.01.0" << "1.0.2.0";
    }
    void versionsCompareNumerically()
    {
        QFETCH(QString, older);
        QFETCH(QString, newer);
        const auto a = VersionNumber::parse(older);
        const auto b = VersionNumber::parse(newer);
        QVERIFY(a && b);
        QVERIFY(*a < *b);
        QVERIFY(!(*b < *a));
        // Printing and reparsing give back the same version.
        QCOMPARE(*VersionNumber::parse(b->toString()), *b);
    }

    void malformedVersionsAreRefused_data()
    {
        QTest::addColumn<QString>("text");
        // Each row must be refused: wrong part counts, signs, inner or trailing spaces, an empty
        // part, and a part of 65536.
        for (const char *text : {"", "1.0.0", "1.0.0.0.0", "1.0.0.x", "1.0.0.-1", "1.0.0.+1", "1.0.0. 1",
                                 "1.0.0.65536", "1..0.0", "1.0.0.0 "})
            QTest::newRow(text) << QString::fromLatin1(text);
    }
    void malformedVersionsAreRefused()
    {
        QFETCH(QString, text);
        QVERIFY(!VersionNumber::parse(text));
    }

    // Read from the text --version prints; the same as the build's four numbers.
    void theRunningVersionIsTheBuilds()
    {
        QCOMPARE(VersionNumber::running().toString(), QLatin1String(ProgramVersion::Text));
        QCOMPARE(VersionNumber::running(), (VersionNumber{{quint32(ProgramVersion::Major), quint32(ProgramVersion::Minor),
                                                           quint32(ProgramVersion::Release),
                                                           quint32(ProgramVersion::Build)}}));
    }

    // The example of docs/update-description.md, its placeholders filled in, is a description
    // the parser takes, with what the comments beside it say.
    void theDocumentedExampleParses()
    {
        QFile document(QStringLiteral(QUINDRELO_SOURCE_DIR "/docs/update-description.md"));
        QVERIFY(document.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(document.readAll());
        // The example is the indented block from its header line up to the signature line; mid(4)
        // strips the four-space indent, and shorter lines become empty.
        const qsizetype start = text.indexOf(QLatin1String("    ; Quindrelo update description"));
        const qsizetype end = text.indexOf(QLatin1String("    [signature]"), start);
        QVERIFY(start >= 0 && end > start);
        QString example;
        for (const QString &line : text.mid(start, end - start).split(QLatin1Char('\n')))
            example += line.mid(4) + QLatin1Char('\n');
        // Every <placeholder> becomes 64 'a', which is valid as a digest.
        example.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QString(64, QLatin1Char('a')));
        const ParsedDescription parsed = parseDescription(example.toUtf8());
        QVERIFY2(parsed.description, qPrintable(parsed.error.in(ProgramText::English)));
        const UpdateDescription &d = *parsed.description;
        QCOMPARE(d.version.toString(), QStringLiteral("1.0.1.0"));
        QCOMPARE(d.date, QStringLiteral("12/12/2026"));
        QVERIFY(d.restart);
        QVERIFY(d.files.value(0).executable);
        QCOMPARE(d.cabinets.value(0).entries.size(), 1);
        QCOMPARE(d.deletions, QStringList{QStringLiteral("quindrelo-cli")});
        QCOMPARE(d.eula.value(QStringLiteral("EN")), QStringLiteral("The licence text."));
    }

    void aFullDescriptionParsesAndWritesBackTheSame()
    {
        const ParsedDescription parsed = parseDescription(validText());
        QVERIFY2(parsed.description, qPrintable(parsed.error.in(ProgramText::English)));
        const UpdateDescription &d = *parsed.description;
        QCOMPARE(d.version.toString(), QStringLiteral("1.0.10.0"));
        QCOMPARE(d.files.size(), 1);
        QVERIFY(d.files[0].executable);
        QCOMPARE(d.cabinets.size(), 1);
        QCOMPARE(d.cabinets[0].entries[0].name, QStringLiteral("quindrelo-updater"));
        // Two program files: the one plain file plus the one cabinet entry.
        QCOMPARE(d.programFiles().size(), 2);
        // The download size is 10 + 300, the bytes fetched; the cabinet's unpacked size is not
        // counted.
        QCOMPARE(d.downloadSize(), 310);
        QCOMPARE(d.deletions, QStringList{QStringLiteral("quindrelo-cli")});
        // Blank lines inside the text are kept, trailing blank lines are not, and ';' lines inside
        // text sections stay as text.
        QCOMPARE(d.whatsNew.value(QStringLiteral("EN")), QStringLiteral("Line one\n\n; not a comment here"));
        QCOMPARE(d.eula.value(QStringLiteral("SP")), QStringLiteral("Licencia"));
        // Writing back and reparsing must give an equal description, so toText() loses nothing the
        // parser reads.
        const ParsedDescription again = parseDescription(d.toText());
        QVERIFY2(again.description, qPrintable(again.error.in(ProgramText::English)));
        QCOMPARE(*again.description, d);
    }

    // Inputs the fuzz target once found, each now read and written back the same.
    void foundByFuzzingRoundTrips()
    {
        const QDir data(QStringLiteral(QUINDRELO_SOURCE_DIR "/tests/update/data"));
        const QStringList files = data.entryList({QStringLiteral("fuzz-*.inf")});
        QVERIFY(!files.isEmpty());
        for (const QString &name : files) {
            QFile file(data.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const ParsedDescription parsed = parseDescription(file.readAll());
            // Files the parser refuses are skipped; only those it accepts must write back the
            // same.
            if (!parsed.description)
                continue;
            const ParsedDescription again = parseDescription(parsed.description->toText());
            QVERIFY2(again.description && *again.description == *parsed.description, qPrintable(name));
        }
    }

    void faultyDescriptionsAreRefusedWithTheirLine_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        const QByteArray head = "[update]\nversion=1.0.1.0\n";
        const QByteArray file = "size=1\nsha256=" + Digest + "\n";
        QTest::newRow("no version") << QByteArray("[update]\nformat=1\n") << "no version";
        QTest::newRow("other format") << QByteArray("[update]\nformat=2\n") << "format";
        QTest::newRow("not first") << QByteArray("[actions]\n") + head << "begin with [update]";
        QTest::newRow("unknown section") << head + "[run]\n" << "unknown section";
        QTest::newRow("unknown language") << head + "[whatsnewES]\n" << "unknown section";
        QTest::newRow("twice") << head + "[file:a]\n" + file + "[file:a]\n" + file << "appears twice";
        // A name cannot be both a plain file and a cabinet entry.
        QTest::newRow("a file also in a cabinet") << head + "[file:quindrelo]\n" + file + "[cabinet:c.cab]\n" + file
                                                        + "unpacked=1\nentry=1," + Digest + ",quindrelo\n"
                                                 << "named twice";
        QTest::newRow("key twice") << head + "version=1.0.2.0\n" << "twice";
        QTest::newRow("unknown key") << head + "url=x\n" << "unknown key";
        QTest::newRow("no size") << head + "[file:a]\nsha256=" + Digest + "\n" << "lacks";
        QTest::newRow("negative size") << head + "[file:a]\nsize=-1\n" << "size";
        QTest::newRow("huge size") << head + "[file:a]\nsize=99999999999\n" << "size";
        QTest::newRow("short digest") << head + "[file:a]\nsha256=abc\n" << "sha256";
        QTest::newRow("upper-case digest") << head + "[file:a]\nsha256=" + Digest.toUpper() + "\n" << "sha256";
        QTest::newRow("dot dot") << head + "[file:../a]\n" + file << "leaves the program folder";
        QTest::newRow("absolute") << head + "[file:/etc/passwd]\n" + file << "absolute";
        QTest::newRow("backslash") << head + "[file:..\\a]\n" + file << "forbidden character";
        QTest::newRow("series.dll") << head + "[file:series.dll]\n" + file << "catalogue";
        QTest::newRow("Forgen.DLL") << head + "[file:Forgen.DLL]\n" + file << "catalogue";
        QTest::newRow("settings") << head + "[file:DaZoveri.ini]\n" + file << "catalogue";
        QTest::newRow("work folder") << head + "[file:@/series.mdb]\n" + file << "work folder";
        // Cabinet entries are checked against the same name rules as plain files.
        QTest::newRow("cabinet entry in @") << head + "[cabinet:c.cab]\n" + file + "unpacked=1\nentry=1," + Digest
                                                   + ",@/x\n"
                                            << "work folder";
        // The entry sizes must add up within unpacked: 2 bytes against 1 is refused.
        QTest::newRow("entries exceed unpacked") << head + "[cabinet:c.cab]\n" + file + "unpacked=1\nentry=2," + Digest
                                                        + ",quindrelo-cli\n"
                                                 << "add up";
        QTest::newRow("delete series.dll") << head + "[actions]\ndelete=series.dll\n" << "catalogue";
        QTest::newRow("written and deleted") << head + "[file:quindrelo-cli]\n" + file + "[actions]\ndelete=quindrelo-cli\n"
                                             << "both";
        // An update writes and deletes the program's own files only, and never deletes what the
        // updater needs to start the program again.
        const QString notOwn = QStringLiteral("is not one of the program's own files (quindrelo, quindrelo-cli, quindrelo-updater)");
        QTest::newRow("a backup") << head + "[file:backups/x]\n" + file
                                  << "line 3: refused program file: 'backups/x' " + notOwn;
        QTest::newRow("a file beside the program") << head + "[file:lang/pt.qm]\n" + file << notOwn;
        QTest::newRow("the program in other letters") << head + "[file:Quindrelo]\n" + file << notOwn;
        QTest::newRow("the log") << head + "[file:WUPDATE.LOG]\n" + file << notOwn;
        QTest::newRow("cabinet entry in backups") << head + "[cabinet:c.cab]\n" + file + "unpacked=1\nentry=1," + Digest
                                                         + ",backups/x\n"
                                                  << "line 7: refused program file: 'backups/x' " + notOwn;
        // The entry name is everything after the second comma, so commas inside it do not split
        // it.
        QTest::newRow("cabinet entry with commas, read whole")
            << head + "[cabinet:c.cab]\n" + file + "unpacked=1\nentry=1," + Digest + ",sub/b, c.txt\n"
            << "'sub/b, c.txt' " + notOwn;
        QTest::newRow("delete the program") << head + "[actions]\ndelete=quindrelo\n"
                                            << "line 4: refused deletion: 'quindrelo' is needed to start the program again";
        QTest::newRow("delete the updater") << head + "[actions]\ndelete=quindrelo-updater\n"
                                            << "needed to start the program again";
        QTest::newRow("delete a backup") << head + "[actions]\ndelete=backups/x\n" << "'backups/x' " + notOwn;
        QTest::newRow("delete the catalogue's folder") << head + "[actions]\ndelete=@\n" << "work folder";
        QTest::newRow("bad date") << head + "date=2026-12-12\n" << "date";
        QTest::newRow("bad time") << head + "time=25:00\n" << "time";
        QTest::newRow("not utf-8") << head + "[whatsnewEN]\n\xff\n" << "UTF-8";
        QTest::newRow("key outside") << QByteArray("version=1.0.0.0\n") << "outside";
        QTest::newRow("no equals") << head + "version\n" << "key=value";
    }
    void faultyDescriptionsAreRefusedWithTheirLine()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        const ParsedDescription parsed = parseDescription(text);
        QVERIFY(!parsed.description);
        const QString english = parsed.error.in(ProgramText::English);
        QVERIFY2(english.contains(error), qPrintable(english));
        // Every error names its line, except the encoding error, which concerns the whole text.
        QVERIFY2(english.startsWith(QLatin1String("line ")) || english.contains(QLatin1String("UTF-8")), qPrintable(english));
    }

    void programFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("allowed");
        // Only these three exact names are allowed, case included; all the other rows are refused.
        QTest::newRow("program") << "quindrelo" << true;
        QTest::newRow("command line") << "quindrelo-cli" << true;
        QTest::newRow("updater") << "quindrelo-updater" << true;
        QTest::newRow("other letters") << "Quindrelo" << false;
        QTest::newRow("in a folder") << "lang/pt.qm" << false;
        QTest::newRow("backup") << "backups/x" << false;
        QTest::newRow("series.dll in a folder") << "docs/series.dll" << false;
        QTest::newRow("empty part") << "a//b" << false;
        QTest::newRow("dot") << "./a" << false;
        QTest::newRow("staging") << ".quindrelo-update/x" << false;
        QTest::newRow("journal") << ".quindrelo-update.journal" << false;
        QTest::newRow("kept copy") << "quindrelo.update-old" << false;
        QTest::newRow("control") << "a\nb" << false;
    }
    void programFileNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, allowed);
        QCOMPARE(refusedProgramFileName(name).isEmpty(), allowed);
    }

    // The program's own files are what the build puts in the program folder: every executable
    // there is one, and each of them is there.
    void theProgramFilesAreTheBuildsExecutables()
    {
        const QDir folder(QStringLiteral(QUINDRELO_PROGRAM_DIR));
        const QStringList executables = folder.entryList(QDir::Files | QDir::Executable, QDir::Name);
        // The build's executables, sorted by name, must equal programFileNames() in order and in
        // count.
        QCOMPARE(executables, update::programFileNames());
    }

    void onlyTheTrustedKeysSignatureVerifies()
    {
        QTemporaryDir dir;
        const updatetest::KeyPair maker = updatetest::makeKeyPair(dir.path());
        const updatetest::KeyPair stranger = updatetest::makeKeyPair(dir.path(), QStringLiteral("stranger"));
        const SigningKey key(maker.privateKeyPath);
        QCOMPARE(key.publicKey(), maker.publicKey);
        const QByteArray signedText = key.signedText(validText());

        using Fault = VerifiedDescription::Fault;
        QCOMPARE(verifyDescription(signedText, maker.publicKey).fault, Fault::None);
        QVERIFY(verifyDescription(signedText, maker.publicKey).description);
        QCOMPARE(verifyDescription(signedText, stranger.publicKey).fault, Fault::BadSignature);
        // An empty key is reported as having no key, before any signature check.
        QCOMPARE(verifyDescription(signedText, {}).fault, Fault::NoKey);
        QCOMPARE(verifyDescription(validText(), maker.publicKey).fault, Fault::Unsigned);

        QByteArray tampered = signedText;
        tampered.replace("version=1.0.10.0", "version=9.0.10.0");
        QCOMPARE(verifyDescription(tampered, maker.publicKey).fault, Fault::BadSignature);
        // Text after the signature makes the description count as unsigned, so the signature must
        // end the text.
        QCOMPARE(verifyDescription(signedText + "[file:x]\n", maker.publicKey).fault, Fault::Unsigned);
        QByteArray flipped = signedText;
        // Changing one character near the end, inside the signature, must fail in some way; the
        // exact fault is not fixed. Picking 'B' when the character is 'A' always changes it.
        flipped[flipped.size() - 5] = flipped[flipped.size() - 5] == 'A' ? 'B' : 'A';
        QVERIFY(verifyDescription(flipped, maker.publicKey).fault != Fault::None);

        // A well-signed text that does not parse is still refused.
        const QByteArray signedJunk = key.signedText("[update]\nversion=1\n");
        QCOMPARE(verifyDescription(signedJunk, maker.publicKey).fault, Fault::Malformed);
    }

    // A description cut off on its way is told apart from one that carries no signature, and an
    // oversized one is named for its size.
    void aCutOffDescriptionIsToldFromAnUnsignedOne_data()
    {
        QTest::addColumn<int>("cut"); // bytes kept of the signed text; -1 the unsigned text, -2 one too large
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        using Fault = VerifiedDescription::Fault;
        const QByteArray signedText = signedValidText();
        // The offset of a marker in the signed text plus a shift; for example, at("version=", 5)
        // cuts inside that line.
        const auto at = [&](const char *marker, int offset) { return int(signedText.indexOf(marker)) + offset; };
        QTest::newRow("inside a line of the text") << at("version=", 5) << int(Fault::CutOff) << "ends mid-way";
        QTest::newRow("inside the signature") << int(signedText.size()) - 10 << int(Fault::CutOff) << "ends mid-way";
        // 12 is the length of "[signature]\n", so the cut falls right after the header. A cut at
        // offset 0 keeps no header, and that text reads as unsigned instead.
        QTest::newRow("after the signature's header") << at("[signature]\n", 12) << int(Fault::CutOff) << "ends mid-way";
        QTest::newRow("before the signature's header") << at("[signature]\n", 0) << int(Fault::Unsigned) << "no signature";
        // Dropping only the final line end still verifies.
        QTest::newRow("only the last line end missing") << int(signedText.size()) - 1 << int(Fault::None) << "";
        QTest::newRow("never signed") << -1 << int(Fault::Unsigned) << "no signature";
        QTest::newRow("too large") << -2 << int(Fault::TooLarge)
                                   << QStringLiteral("larger than the limit of %1 bytes").arg(MaximumSignedDescriptionSize);
    }
    void aCutOffDescriptionIsToldFromAnUnsignedOne()
    {
        QFETCH(int, cut);
        QFETCH(int, fault);
        QFETCH(QString, message);
        const QByteArray signedText = signedValidText();
        const QByteArray text = cut == -1   ? validText()
                                : cut == -2 ? signedText + QByteArray(MaximumSignedDescriptionSize, ';')
                                            : signedText.left(cut);
        const VerifiedDescription verified = verifyDescription(text, m_maker.publicKey);
        QCOMPARE(int(verified.fault), fault);
        QVERIFY2(verified.detail.in(ProgramText::English).contains(message), qPrintable(verified.detail.in(ProgramText::English)));
    }

    void publishingSignsTheExecutablesOfABuild()
    {
        QTemporaryDir dir;
        const updatetest::KeyPair maker = updatetest::makeKeyPair(dir.path());
        const QString program = dir.filePath(QStringLiteral("program"));
        // Each file holds its own name. The quindrelo files and the DLLs are made executable;
        // notes.txt is not.
        for (const char *name : {"quindrelo", "quindrelo-updater", "series.dll", "forgen.dll", "notes.txt"}) {
            const QString path = updatetest::writeFile(program + QLatin1Char('/') + QLatin1String(name), name);
            if (QByteArray(name).startsWith("quindrelo") || QByteArray(name).endsWith(".dll"))
                QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
        }
        updatetest::writeFile(dir.filePath(QStringLiteral("notes/whatsnewEN.txt")), "Faster\r\nSafer\r\n");

        PublishRequest request;
        request.programFolder = program;
        request.releaseFolder = dir.filePath(QStringLiteral("release"));
        request.keyPath = maker.privateKeyPath;
        request.version = QStringLiteral("1.0.1.0");
        request.notesFolder = dir.filePath(QStringLiteral("notes"));
        publishRelease(request);

        QFile signedFile(dir.filePath(QStringLiteral("release/wuQuindrelo/Quindrelo.INF")));
        QVERIFY(signedFile.open(QIODevice::ReadOnly));
        const VerifiedDescription verified = verifyDescription(signedFile.readAll(), maker.publicKey);
        QVERIFY2(verified.description, qPrintable(verified.detail.in(ProgramText::English)));
        const UpdateDescription &d = *verified.description;
        QCOMPARE(d.version.toString(), QStringLiteral("1.0.1.0"));
        QStringList names;
        // Each published file must match the digest the description gives for it.
        for (const AnnouncedFile &file : d.files) {
            names << file.name;
            QVERIFY(file.executable);
            QFile published(dir.filePath(QStringLiteral("release/wuQuindrelo/") + file.name));
            QVERIFY(published.open(QIODevice::ReadOnly));
            QCOMPARE(QCryptographicHash::hash(published.readAll(), QCryptographicHash::Sha256), file.sha256);
        }
        // Only the program's own files are published; the executable DLLs and the non-executable
        // notes are left out.
        QCOMPARE(names, (QStringList{QStringLiteral("quindrelo"), QStringLiteral("quindrelo-updater")}));
        // CRLF line ends in the notes are read as LF, and the trailing line end is dropped.
        QCOMPARE(d.whatsNew.value(QStringLiteral("EN")), QStringLiteral("Faster\nSafer"));

        // Naming a file that is not one of the program's own makes publishing throw.
        request.files = QStringList{QStringLiteral("series.dll")};
        QVERIFY_THROWS_EXCEPTION(UpdateError, publishRelease(request));
    }

    // The maker's one command, and the key it prints for the build.
    void theCliPublishesAndPrintsTheKey()
    {
        QTemporaryDir dir;
        const updatetest::KeyPair maker = updatetest::makeKeyPair(dir.path());
        const QString program = updatetest::writeFile(dir.filePath(QStringLiteral("program/quindrelo")), "program");
        QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
        QString outText, errText;
        QTextStream out(&outText), err(&errText);
        const QString release = dir.filePath(QStringLiteral("release"));
        QCOMPARE(runCli({QStringLiteral("update-publish"), dir.filePath(QStringLiteral("program")), release,
                         QStringLiteral("--key"), maker.privateKeyPath, QStringLiteral("--version"), QStringLiteral("1.2.3.4")},
                        out, err),
                 0);
        QVERIFY2(outText.contains(QLatin1String("Published version 1.2.3.4: 1 files")), qPrintable(outText));
        QFile signedFile(release + QStringLiteral("/wuQuindrelo/Quindrelo.INF"));
        QVERIFY(signedFile.open(QIODevice::ReadOnly));
        QVERIFY(verifyDescription(signedFile.readAll(), maker.publicKey).description);

        outText.clear();
        QCOMPARE(runCli({QStringLiteral("update-key"), maker.privateKeyPath}, out, err), 0);
        // update-key prints the raw public key in base64, the same form as the makeKeyPair result.
        QCOMPARE(outText.trimmed().toLatin1(), maker.publicKey.toBase64());

        // Without --key, publishing exits with 2 and names the missing option on the error stream.
        QCOMPARE(runCli({QStringLiteral("update-publish"), dir.filePath(QStringLiteral("program")), release}, out, err), 2);
        QVERIFY(errText.contains(QLatin1String("--key")));
    }
};

QTEST_GUILESS_MAIN(TestUpdateDescription)
#include "tst_updatedescription.moc"
