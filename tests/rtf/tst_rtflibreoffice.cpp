// An independent reader: LibreOffice converts RTF that our writer produced to plain text, and
// that text must be the text of the document we wrote. Skips when LibreOffice is not installed
// (Debian package libreoffice-writer-nogui, a test-only dependency).

#include "RtfReader.h"
#include "RtfTestSupport.h"
#include "RtfWriter.h"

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

private:
    void add(const QString &name, std::unique_ptr<QTextDocument> doc);

    QTemporaryDir m_dir;
    QStringList m_names;
    QHash<QString, QString> m_expected;
};

void RtfLibreOfficeTest::add(const QString &name, std::unique_ptr<QTextDocument> doc)
{
    QFile file(m_dir.filePath(name + QStringLiteral(".rtf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(RtfWriter::write(*doc));
    m_names << name;
    m_expected.insert(name, textAsLibreOfficeExportsIt(*doc));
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
                                     "no\u2011break, € – — ‘’ “” … ™ 😊 ő Ω 日本 \\ { }"));
    cursor.insertBlock();
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("after two paragraph ends"));
    add(QStringLiteral("specials"), std::move(specials));

    // Real documents read from the shared corpus, written again by us.
    const QDir corpus(QStringLiteral(QUINDRELO_SHARED_DIR "/corpus/rtf"));
    for (const QString &name : corpus.entryList({QStringLiteral("*.rtf")}, QDir::Files)) {
        QFile in(corpus.filePath(name));
        QVERIFY(in.open(QIODevice::ReadOnly));
        auto doc = std::make_unique<QTextDocument>();
        QVERIFY(RtfReader::read(in.readAll(), doc.get()).ok);
        add(QStringLiteral("corpus-") + QFileInfo(name).completeBaseName(), std::move(doc));
    }

    // One LibreOffice run converts them all; it exits 0 even when a conversion fails.
    QTemporaryDir profile;
    QStringList arguments{QStringLiteral("--headless"),
                          QStringLiteral("-env:UserInstallation=")
                              + QUrl::fromLocalFile(profile.path()).toString(),
                          QStringLiteral("--convert-to"),
                          QStringLiteral("txt:Text (encoded):UTF8,LF,,,false"),
                          QStringLiteral("--outdir"), m_dir.filePath(QStringLiteral("out"))};
    for (const QString &name : m_names)
        arguments << m_dir.filePath(name + QStringLiteral(".rtf"));
    QProcess lo;
    lo.start(soffice, arguments);
    QVERIFY2(lo.waitForFinished(240000), "LibreOffice did not finish in time");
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
    // LibreOffice 7.4 marks each space of a run of spaces with a U+2006 before it.
    const QString text = QString::fromUtf8(converted.readAll()).replace(QStringLiteral("\u2006 "), QStringLiteral(" "));
    QCOMPARE(text, m_expected.value(name));
}

QTEST_MAIN(RtfLibreOfficeTest)
#include "tst_rtflibreoffice.moc"
