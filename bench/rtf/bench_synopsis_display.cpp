// Showing the worst synopses of the hostile-files attack in a synopsis box: read within the
// display limits, laid out and painted, as the window does. Without the limits the first two
// took minutes and the third ran out of memory. Run: build/bench/bench_synopsis_display.

#include "rtf/RtfLimits.h"
#include "rtf/RtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QTextEdit>

#include <benchmark/benchmark.h>

namespace {

QByteArray worst(int which)
{
    switch (which) {
    case 0:
        return "{\\rtf1\\ansi " + QByteArray(1 << 20, 'x') + "}"; // one 1 MB word
    case 1:
        return "{\\rtf1\\ansi " + QByteArray(200 << 10, 'x') + "}"; // one 200 KB word
    case 2:
        return "{\\rtf1\\ansi " + QByteArray("\\par ").repeated(5'000'000) + "}"; // 5 million empty paragraphs
    default:
        break;
    }
    // A long but ordinary synopsis: 4,000 paragraphs of words.
    return "{\\rtf1\\ansi " + QByteArray("Uma frase de sinopse com palavras normais e pontos. \\par ").repeated(4'000) + "}";
}

void showSynopsis(benchmark::State &state)
{
    const QByteArray rtf = worst(int(state.range(0)));
    QTextEdit edit;
    edit.resize(330, 210); // about the synopsis box
    const rtf::DisplayLimits bounds;
    for (auto _ : state) {
        RtfReader::read(rtf, edit.document(), {bounds.characters, bounds.paragraphs, bounds.longestWord});
        benchmark::DoNotOptimize(edit.document()->documentLayout()->documentSize());
        benchmark::DoNotOptimize(edit.grab());
    }
    state.SetLabel(std::array{"1 MB word", "200 KB word", "5M empty paragraphs", "4,000 paragraphs"}[state.range(0)]);
}
BENCHMARK(showSynopsis)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
