// The work of the rtf-text and rtf-roundtrip commands of quindrelo-cli (their command lines are
// read, and checked, by tests/cli).

#include "rtf/RtfCli.h"
#include "rtf/RtfReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <sys/stat.h>

// Each test calls the functions behind the commands directly and captures their output in strings.
class RtfCliTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void textPrintsOneLinePerParagraph();
    void textIsUtf8();
    void errors_data();
    void errors();
    void roundTripWritesReadableRtf();

private:
    QString write(const QString &name, const QByteArray &content);
    bool run(const QString &command, const QStringList &arguments);

    // Shared by every test function of this object, so files written by one test stay in place for
    // the later ones.
    QTemporaryDir m_dir;
    QString m_out;
    QString m_err;
};

// Runs before each test function and each data row, so captured text never leaks from one row into
// the next.
void RtfCliTest::init()
{
    QVERIFY(m_dir.isValid());
    m_out.clear();
    m_err.clear();
}

// qFatal stops the whole run, because a test whose input could not be written would check nothing.
QString RtfCliTest::write(const QString &name, const QByteArray &content)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Any command other than rtf-text is treated as rtf-roundtrip, which needs two arguments. The
// round trip gets no output stream, so m_out stays empty for it.
bool RtfCliTest::run(const QString &command, const QStringList &arguments)
{
    QTextStream out(&m_out);
    QTextStream err(&m_err);
    const bool done = command == QLatin1String("rtf-text") ? printRtfText(arguments.at(0), out, err)
                                                           : roundTripRtf(arguments.at(0), arguments.at(1), err);
    // The streams buffer, so the text reaches m_out and m_err only after these flushes.
    out.flush();
    err.flush();
    return done;
}

void RtfCliTest::textPrintsOneLinePerParagraph()
{
    const QString file = write(QStringLiteral("a.rtf"),
                               "{\\rtf1\\ansi {\\b One}\\par Two\\tab x\\par\\par Three\\par}");
    QVERIFY(run(QStringLiteral("rtf-text"), {file}));
    // The space after \ansi and after \tab only ends the control word, so x follows the tab
    // directly; the \par\par pair gives the empty line.
    QCOMPARE(m_out, QStringLiteral("One\nTwo\tx\n\nThree\n"));
    QVERIFY(m_err.isEmpty());
}

void RtfCliTest::textIsUtf8()
{
    // Through a byte stream, as the real command writes to stdout.
    const QString file = write(QStringLiteral("u.rtf"), "{\\rtf1\\ansi S\\'e9rie \\u8364\\'80\\par}");
    QByteArray bytes;
    QTextStream out(&bytes);
    QString errText;
    QTextStream err(&errText);
    QVERIFY(printRtfText(file, out, err));
    out.flush();
    QCOMPARE(bytes, QByteArray("S\xc3\xa9rie \xe2\x82\xac\n"));
}

// Rows for missing files and for the FIFO carry empty content because nothing is written for them.
void RtfCliTest::errors_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("input");   // a file name in the temporary folder
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("text of a file that is not RTF")
        << "rtf-text" << "plain.rtf" << QByteArray("just words") << "is not an RTF file";
    QTest::newRow("text of an empty file") << "rtf-text" << "empty.rtf" << QByteArray() << "is not an RTF file";
    QTest::newRow("text of a missing file") << "rtf-text" << "missing.rtf" << QByteArray() << "cannot read";
    QTest::newRow("roundtrip of a file that is not RTF")
        << "rtf-roundtrip" << "picture.bmp" << QByteArray("BM\x10\0\0\0", 6) << "is not an RTF file";
    QTest::newRow("roundtrip of a missing file") << "rtf-roundtrip" << "missing.rtf" << QByteArray() << "cannot read";
    // The writer's bounds are a synopsis's: a file too large to be one is refused before work.
    QTest::newRow("roundtrip of 5 MB") << "rtf-roundtrip" << "large.rtf"
                                       << "{\\rtf1\\ansi " + QByteArray(5 << 20, 'x') + "}" << "too large to be a synopsis";
    QTest::newRow("roundtrip of 200,000 paragraphs")
        << "rtf-roundtrip" << "paragraphs.rtf" << "{\\rtf1\\ansi " + QByteArray("\\par ").repeated(200'000) + "}"
        << "too large to be a synopsis";
    // A FIFO with no writer; the expected message concerns the file type.
    QTest::newRow("text of a FIFO") << "rtf-text" << "fifo" << QByteArray() << "not a regular file";
}

void RtfCliTest::errors()
{
    QFETCH(QString, command);
    QFETCH(QString, input);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    // Missing inputs get a path but no file; the FIFO row creates its own node, and every other
    // row is written with its content.
    QString path = input.startsWith(QLatin1String("missing")) ? m_dir.filePath(input) : QString();
    if (input == QLatin1String("fifo")) {
        path = m_dir.filePath(input);
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (path.isEmpty()) {
        path = write(input, content);
    }
    QStringList arguments{path};
    if (command == QLatin1String("rtf-roundtrip"))
        arguments << m_dir.filePath(QStringLiteral("out.rtf"));
    QVERIFY(!run(command, arguments));
    // The message must also name the offending path.
    QVERIFY2(m_err.contains(message) && m_err.contains(path), qPrintable(m_err));
    QVERIFY(m_out.isEmpty());
    // The round trip writes out.rtf only on success. This check counts on errors running before
    // roundTripWritesReadableRtf, which creates that file in the same folder.
    QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("out.rtf"))));
}

void RtfCliTest::roundTripWritesReadableRtf()
{
    const QString in = write(QStringLiteral("in.rtf"),
                             "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset238 Arial;}}\\f0\\qc\\b \\'c8l\\'e1nek\\b0  "
                             "\\u8364\\'80\\par}");
    const QString out = m_dir.filePath(QStringLiteral("out.rtf"));
    QVERIFY(run(QStringLiteral("rtf-roundtrip"), {in, out}));
    QFile file(out);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // The header declares code page 1252 although the input used a charset-238 font table.
    QVERIFY(written.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
    // Č has no byte in code page 1252, so this equality shows the writer carries such letters some
    // other way.
    QCOMPARE(rtfToPlainText(written), QStringLiteral("Článek €"));

    // An output that cannot be written.
    m_err.clear();
    // The folders do not exist, so the output cannot be created.
    const QString blocked = m_dir.filePath(QStringLiteral("no/such/folder/out.rtf"));
    QVERIFY(!run(QStringLiteral("rtf-roundtrip"), {in, blocked}));
    QVERIFY2(m_err.contains(QLatin1String("cannot write")) && m_err.contains(blocked), qPrintable(m_err));
}

QTEST_MAIN(RtfCliTest)
#include "tst_rtfcli.moc"
