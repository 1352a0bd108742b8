// Importing 200,000 series from a CSV and from a JSON file as the export writes them, into a
// new catalogue file. Reports the time per import and the process's peak memory during it
// (the peak is reset before the import starts: the file's own bytes, held by the caller as the
// program holds them, count; generating the file does not). Rows are read and written one at
// a time, so the peak follows the file's size, not the rows' number.

#include "data/CatalogueImport.h"
#include "data/CatalogueSchema.h"
#include "PeakMemory.h"
#include "data/DatabaseConnection.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr int Series = 200'000;

// Starts the peak afresh at the memory in use now (Linux: "5" to clear_refs resets it).
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

// Every column of the export, a synopsis's plain text included, for `Series` series.
QByteArray generated(bool json)
{
    QByteArray out = json ? "[\n" : "PK,nome_serie,nome_original,genero,ano,duracao,iFormato,formato,editor,temporadas,episodios,classifica,iGenero,sinopse\r\n";
    for (int i = 1; i <= Series; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray year = QByteArray::number(1950 + i % 70);
        const QByteArray seasons = QByteArray::number(1 + i % 10);
        const QByteArray satisfaction = QByteArray::number(5 * (1 + i % 20));
        if (json) {
            out += "  {\n    \"PK\": " + n + ",\n    \"nome_serie\": \"S\xC3\xA9rie " + n + " \\u2013 Ac\xC3\xA7\xC3\xA3o\",\n"
                   "    \"nome_original\": \"Series " + n + "\",\n    \"genero\": \"Drama,Com\xC3\xA9" "dia\",\n"
                   "    \"ano\": " + year + ",\n    \"duracao\": 45,\n    \"iFormato\": 1,\n    \"formato\": \"DVD\",\n"
                   "    \"editor\": \"RTP\",\n    \"temporadas\": " + seasons + ",\n    \"episodios\": 24,\n"
                   "    \"classifica\": " + satisfaction + ",\n    \"iGenero\": 3,\n"
                   "    \"sinopse\": \"Uma linha.\\nOutra linha, mais longa do que a primeira.\"\n  }";
            out += i < Series ? ",\n" : "\n]\n";
        } else {
            out += n + ",S\xC3\xA9rie " + n + " \xE2\x80\x93 Ac\xC3\xA7\xC3\xA3o,Series " + n + ",\"Drama,Com\xC3\xA9" "dia\"," + year
                   + ",45,1,DVD,RTP," + seasons + ",24," + satisfaction + ",3,\"Uma linha.\r\nOutra linha, mais longa do que a primeira.\"\r\n";
        }
    }
    return out;
}

void BM_ImportSeries(benchmark::State &state)
{
    const bool json = state.range(0) == 1;
    const QByteArray file = generated(json);
    QTemporaryDir folder;
    CatalogueImport::Options options;
    options.format = json ? CatalogueImport::Format::Json : CatalogueImport::Format::Csv;
    int catalogues = 0;
    double peak = 0;
    CatalogueImport::Report report;
    for (auto _ : state) {
        state.PauseTiming();
        const QString name = QString::number(++catalogues);
        DatabaseConnection::createFile(folder.filePath(name + "s.mdb"), CatalogueSchema::seriesStatements());
        DatabaseConnection::createFile(folder.filePath(name + "f.mdb"), CatalogueSchema::forgenStatements());
        DatabaseConnection series("s" + name);
        DatabaseConnection forgen("f" + name);
        series.open(folder.filePath(name + "s.mdb"));
        forgen.open(folder.filePath(name + "f.mdb"));
        resetPeak();
        state.ResumeTiming();
        report = CatalogueImport::import(series.database(), forgen.database(), file, options);
        peak = std::max(peak, peakMegabytes());
    }
    if (report.added != Series || !report.refused.isEmpty())
        state.SkipWithError("the generated file was not imported whole");
    state.counters["rows"] = report.added;
    state.counters["file_MB"] = file.size() / 1048576.0;
    state.counters["peak_MB"] = peak;
}

} // namespace

// 0: CSV; 1: JSON. Each import is long enough to be timed once.
BENCHMARK(BM_ImportSeries)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runBenchmarksWithoutDisplay(argc, argv);
}
