// An independent reader: LibreOffice opens RTF that our writer produced. Its plain text must be
// the text of the document we wrote, and the RTF it saves again must read back with the same
// formats. Skips when LibreOffice is not installed (Debian package libreoffice-writer-nogui, a
// test-only dependency).

#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"
#include "RtfTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

#include <memory>

namespace {

// LibreOffice's text export writes every paragraph followed by a line end, a line break as a
// line end, and the stored letters of text formatted in capitals (it does not apply \caps).
QString textAsLibreOfficeExportsIt(const QTextDocument &doc)
{
    QString out;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        out += block.text().replace(QChar::LineSeparator, QLatin1Char('\n')) + QLatin1Char('\n');
    return out;
}

} // namespace

class RtfLibreOfficeTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameText_data();
    void sameText();
    void sameFormats_data() { sameText_data(); }
    void sameFormats();

private:
    void add(const QString &name, std::unique_ptr<QTextDocument> doc);

    QTemporaryDir m_dir;
    QStringList m_names;
    QHash<QString, QString> m_expected;
    QHash<QString, QStringList> m_formats;
};

void RtfLibreOfficeTest::add(const QString &name, std::unique_ptr<QTextDocument> doc)
{
    QFile file(m_dir.filePath(name + QStringLiteral(".rtf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(RtfWriter::write(*doc));
    m_names << name;
    m_expected.insert(name, textAsLibreOfficeExportsIt(*doc));
    m_formats.insert(name, rtftest::describe(*doc));
}

void RtfLibreOfficeTest::initTestCase()
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("LibreOffice (soffice) is not installed");
    QVERIFY(m_dir.isValid());

    auto languages = std::make_unique<QTextDocument>();
    rtftest::buildFormattedDocument(*languages, rtftest::languageSamples().join(QLatin1Char(' ')));
    add(QStringLiteral("languages"), std::move(languages));

    auto specials = std::make_unique<QTextDocument>();
    QTextCursor cursor(specials.get());
    cursor.insertText(QStringLiteral("tab\there, line\u2028break, no\u00A0break, soft\u00ADhyphen, "
                                     "no\u2011break, € – — ‘’ “” … ™ 😊 ő Ω \\ { }"));
    cursor.insertBlock();
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("after two paragraph ends"));
    add(QStringLiteral("specials"), std::move(specials));

    auto cjk = std::make_unique<QTextDocument>();
    QTextCharFormat size;
    size.setFontPointSize(15);
    QTextCursor(cjk.get()).insertText(QStringLiteral("日本語のシリーズ 한국어 中文"), size);
    add(QStringLiteral("cjk"), std::move(cjk));

    // Real documents read from the shared corpus, written again by us.
    const QDir corpus(QStringLiteral(QUINDRELO_SHARED_DIR "/corpus/rtf"));
    for (const QString &name : corpus.entryList({QStringLiteral("*.rtf")}, QDir::Files)) {
        QFile in(corpus.filePath(name));
        QVERIFY(in.open(QIODevice::ReadOnly));
        auto doc = std::make_unique<QTextDocument>();
        QVERIFY(RtfReader::read(in.readAll(), doc.get()).ok);
        add(QStringLiteral("corpus-") + QFileInfo(name).completeBaseName(), std::move(doc));
    }

    // One LibreOffice run a format converts them all; it exits 0 even when a conversion fails.
    QTemporaryDir profile;
    const auto convert = [&](const QString &filter, const QString &outDir) {
        QStringList arguments{QStringLiteral("--headless"),
                              QStringLiteral("-env:UserInstallation=")
                                  + QUrl::fromLocalFile(profile.path()).toString(),
                              QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"),
                              m_dir.filePath(outDir)};
        for (const QString &name : m_names)
            arguments << m_dir.filePath(name + QStringLiteral(".rtf"));
        QProcess lo;
        lo.start(soffice, arguments);
        return lo.waitForFinished(240000);
    };
    QVERIFY2(convert(QStringLiteral("txt:Text (encoded):UTF8,LF,,,false"), QStringLiteral("out")),
             "LibreOffice did not finish in time");
    QVERIFY2(convert(QStringLiteral("rtf"), QStringLiteral("saved")),
             "LibreOffice did not finish in time");
}

void RtfLibreOfficeTest::sameText_data()
{
    QTest::addColumn<QString>("name");
    for (const QString &name : m_names)
        QTest::newRow(qPrintable(name)) << name;
}

void RtfLibreOfficeTest::sameText()
{
    QFETCH(QString, name);
    QFile converted(m_dir.filePath(QStringLiteral("out/") + name + QStringLiteral(".txt")));
    QVERIFY2(converted.open(QIODevice::ReadOnly), "LibreOffice did not convert the file");
    // LibreOffice 7.4 reads each space of a run of spaces as U+2006 and a space.
    const QString text = QString::fromUtf8(converted.readAll()).replace(QStringLiteral("\u2006 "), QStringLiteral(" "));
    QCOMPARE(text, m_expected.value(name));
}


void RtfLibreOfficeTest::sameFormats()
{
    QFETCH(QString, name);
    QFile saved(m_dir.filePath(QStringLiteral("saved/") + name + QStringLiteral(".rtf")));
    QVERIFY2(saved.open(QIODevice::ReadOnly), "LibreOffice did not save the file");
    QTextDocument doc;
    QVERIFY(RtfReader::read(saved.readAll(), &doc).ok);
    QStringList formats = rtftest::describe(doc);
    formats.replaceInStrings(QStringLiteral("\u2006 "), QStringLiteral(" "));
    QCOMPARE(formats, m_formats.value(name));
}

QTEST_MAIN(RtfLibreOfficeTest)
#include "tst_rtflibreoffice.moc"
