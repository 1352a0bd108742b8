// Converting an earlier installation's catalogue: the Access files of the shared corpus read
// through libmdb into new catalogue databases. Reports the time per conversion and the
// process's peak memory; rows are streamed, so memory follows the largest row, not the table.

#include "PeakMemory.h"
#include "data/access/AccessImport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

QString corpus(const char *name)
{
    return QDir(QStringLiteral(QUINDRELO_SHARED_DIR "/corpus/mdb")).filePath(QLatin1String(name));
}

void BM_ImportAccessDatabase(benchmark::State &state)
{
    const bool series = state.range(0) == 1;
    const QString source = corpus(series ? "legacy-catalogue.mdb" : "legacy-forgen.mdb");
    if (!QFileInfo::exists(source)) {
        state.SkipWithError("the shared Access corpus is absent");
        return;
    }
    QTemporaryDir scratch;
    const QString target = scratch.filePath(QStringLiteral("converted.mdb"));
    AccessImport::Report report;
    for (auto _ : state) {
        report = {};
        AccessImport::importDatabase(series ? uSettings::PairId::Series : uSettings::PairId::Forgen, source, target, report);
    }
    state.counters["rows"] = series ? report.series : report.genres + report.formats;
    state.counters["file_KB"] = QFileInfo(source).size() / 1024.0;
    state.counters["peak_MB"] = peakMegabytes();
}

} // namespace

// 0: legacy-forgen.mdb (generos, formatos); 1: legacy-catalogue.mdb (serie).
BENCHMARK(BM_ImportAccessDatabase)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runBenchmarksWithoutDisplay(argc, argv);
}
