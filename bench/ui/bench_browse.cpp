// Moving from row to row in the main window, as holding the Down key in the grid does, on a
// catalogue of 10,000 series that all carry a 64 KB picture and a 20 KB RTF synopsis. One
// iteration is one move as the user sees it: the grid's current row changes, the detail panel,
// the picture and the synopsis show the new series, and what changed is painted. A move must
// stay well under a frame (16 ms) for the grid to scroll smoothly.
//
// The parts of a move are measured on their own too: reading the current row's large fields
// from the database, and decoding the picture and the synopsis.

#include "WindowRun.h"

#include "data/Dataset.h"
#include "rtf/RtfReader.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int SeriesCount = 10000;

DemoCatalogue::Options catalogue()
{
    DemoCatalogue::Options options;
    options.series = SeriesCount;
    options.pictures = SeriesCount; // every series: a 64 KB picture and a 20 KB synopsis
    options.synopsisBytes = 20 * 1024;
    return options;
}

std::unique_ptr<WindowRun> g_run;

void pressDown(QWidget *grid)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(grid, &press);
    QCoreApplication::sendEvent(grid, &release);
}

void BM_MoveDownInTheGrid(benchmark::State &state)
{
    Dataset &series = *g_run->data->qrySeries;
    auto *grid = g_run->window->findChild<QWidget *>(QStringLiteral("JvDBGrid"));
    grid->setFocus();
    series.First();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        if (series.RecNo() + 1 >= series.RecordCount()) {
            state.PauseTiming();
            series.First();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
        pressDown(grid);
        QCoreApplication::processEvents(); // paints what changed, as the event loop would
    }
    state.counters["rows"] = series.RecordCount();
    state.counters["picture_bytes"] = double(series.FieldByName(QStringLiteral("imagem")).AsBytes().size());
    state.counters["synopsis_bytes"] = double(series.FieldByName(QStringLiteral("texto")).AsString().size());
}

// The dataset alone: the move and the current row's large fields read from the database.
void BM_MoveAndReadLargeFields(benchmark::State &state)
{
    Dataset &series = *g_run->data->qrySeries;
    series.First();
    for (auto _ : state) {
        if (series.RecNo() + 1 >= series.RecordCount())
            series.First();
        else
            series.Next();
        benchmark::DoNotOptimize(series.FieldByName(QStringLiteral("imagem")).AsBytes());
        benchmark::DoNotOptimize(series.FieldByName(QStringLiteral("texto")).AsString());
    }
}

// Decoding what a move shows: the picture into an image, the synopsis into a document.
void BM_DecodePictureAndSynopsis(benchmark::State &state)
{
    Dataset &series = *g_run->data->qrySeries;
    series.First();
    const QByteArray picture = series.FieldByName(QStringLiteral("imagem")).AsBytes();
    const QByteArray synopsis = series.FieldByName(QStringLiteral("texto")).AsString().toLatin1();
    for (auto _ : state) {
        if (state.range(0) == 0) {
            benchmark::DoNotOptimize(QImage::fromData(picture));
        } else {
            QTextDocument document;
            RtfReader::read(synopsis, &document);
            benchmark::DoNotOptimize(document.characterCount());
        }
    }
}

double minimum(const std::vector<double> &times)
{
    return *std::min_element(times.begin(), times.end());
}

} // namespace

BENCHMARK(BM_MoveDownInTheGrid)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", minimum);
BENCHMARK(BM_MoveAndReadLargeFields)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", minimum);
BENCHMARK(BM_DecodePictureAndSynopsis)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", minimum);

int main(int argc, char **argv)
{
    return runWindowBenchmarks(argc, argv, catalogue(), g_run);
}
