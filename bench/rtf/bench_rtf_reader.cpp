// Reading a 1 MB RTF synopsis into a QTextDocument, side by side with Qt's own setHtml() on the
// same document as HTML. Run: build/bench/bench_rtf_reader (offscreen platform by default).

#include "rtf/RtfReader.h"
#include "rtf/RtfWriter.h"

#include <QColor>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <benchmark/benchmark.h>

namespace {

// A long synopsis: paragraphs of text in the six interface languages with the formatting a
// user gives a synopsis (bold names, italic titles, a coloured word, centred headings).
QTextDocument &synopsis()
{
    static QTextDocument doc;
    if (!doc.isEmpty())
        return doc;
    const QStringList sentences = {
        QStringLiteral("A série acompanha a ação, o coração e as emoções de três irmãs em Lisboa."),
        QStringLiteral("Die Serie über Größe und Straße ist spannend für Jüngere und Ältere."),
        QStringLiteral("The detective reopens “cold cases” in a naïve café owner's town."),
        QStringLiteral("Begoña y su ñandú buscan a quién ganó la acción en España."),
        QStringLiteral("Hélène passe l'été à Noël dans une œuvre où ça reste français."),
        QStringLiteral("Niccolò è già partito perché più città così vicine lo chiamano."),
    };
    QTextCursor cursor(&doc);
    QTextCharFormat plain;
    plain.setFontFamilies({QStringLiteral("Calibri")});
    plain.setFontPointSize(11);
    QTextCharFormat bold = plain;
    bold.setFontWeight(QFont::Bold);
    QTextCharFormat italic = plain;
    italic.setFontItalic(true);
    QTextCharFormat red = plain;
    red.setForeground(QColor(180, 20, 20));
    QTextBlockFormat justified;
    justified.setAlignment(Qt::AlignJustify);
    justified.setBottomMargin(6);
    QTextBlockFormat heading;
    heading.setAlignment(Qt::AlignHCenter);

    int para = 0;
    while (RtfWriter::write(doc).size() < 1024 * 1024) {
        // Grow in steps of 50 paragraphs, measuring the RTF size only between them.
        for (int k = 0; k < 50; ++k, ++para) {
            // The first paragraph reuses the document's existing block, so only its format is set;
            // after that every tenth paragraph (0, 10, 20, ...) opens a centred heading block and
            // the rest open justified ones.
            if (para > 0)
                cursor.insertBlock(para % 10 == 0 ? heading : justified);
            else
                cursor.setBlockFormat(heading);
            if (para % 10 == 0) {
                // Heading numbers start at 1: paragraph 20 gives "Episódio 3", and continue skips
                // the body sentences.
                cursor.insertText(QStringLiteral("Episódio %1").arg(para / 10 + 1), bold);
                continue;
            }
            // Each body paragraph takes four consecutive sentences starting at para mod 6, e.g.
            // paragraph 7 uses sentences 1, 2, 3 and 4, so the languages rotate.
            for (int s = 0; s < 4; ++s) {
                const QString &sentence = sentences.at((para + s) % sentences.size());
                // The split falls at the first space at or after index 10, so each sentence gets
                // two runs: the opening run is italic for s 1 and red for s 3, and the remainder
                // is bold for s 2.
                const qsizetype cut = sentence.indexOf(QLatin1Char(' '), 10);
                cursor.insertText(sentence.left(cut), s == 1 ? italic : s == 3 ? red : plain);
                cursor.insertText(sentence.mid(cut) + QLatin1Char(' '), s == 2 ? bold : plain);
            }
        }
    }
    return doc;
}

const QByteArray &synopsisRtf()
{
    // Built on first call only; main calls both fixture functions before the benchmarks run so
    // this serialisation and the HTML export are never timed.
    static const QByteArray rtf = RtfWriter::write(synopsis());
    return rtf;
}

const QString &synopsisHtml()
{
    static const QString html = synopsis().toHtml();
    return html;
}

void BM_RtfReaderRead(benchmark::State &state)
{
    const QByteArray &rtf = synopsisRtf();
    for (auto _ : state) {
        // A new document per iteration means every read starts from an empty document and its
        // construction cost is included alike in both benchmarks.
        QTextDocument doc;
        RtfReader::read(rtf, &doc);
        // Using characterCount keeps the parsed result live so the read cannot be discarded.
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
    state.counters["rtf_bytes"] = double(rtf.size());
}

void BM_QtSetHtml(benchmark::State &state)
{
    const QString &html = synopsisHtml();
    for (auto _ : state) {
        QTextDocument doc;
        doc.setHtml(html);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    // Throughput counts the HTML's UTF-8 bytes, the same unit as the RTF byte array, so the two
    // MB/s figures are comparable.
    state.SetBytesProcessed(state.iterations() * html.toUtf8().size());
    state.counters["html_bytes"] = double(html.toUtf8().size());
}

void BM_RtfToPlainText(benchmark::State &state)
{
    const QByteArray &rtf = synopsisRtf();
    for (auto _ : state)
        benchmark::DoNotOptimize(rtfToPlainText(rtf).size());
    state.SetBytesProcessed(state.iterations() * rtf.size());
}

BENCHMARK(BM_RtfReaderRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QtSetHtml)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RtfToPlainText)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // An explicitly set platform is kept; offscreen is only the default, so the run needs no
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application object must exist before the fixtures build documents with fonts, hence it
    // precedes the fixture calls.
    QGuiApplication app(argc, argv);
    // Consumes the benchmark library's own flags from argc and argv before the fixtures and runs.
    benchmark::Initialize(&argc, argv);
    synopsisRtf();   // build the fixtures outside the timings
    synopsisHtml();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
