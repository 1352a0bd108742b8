// A confirmed language switch on a large catalogue: 10,000 series with 1 to 5 genres each,
// 2,000 of them with a 64 KB picture and a synopsis. One iteration is the command from the
// answer Yes to the window showing the new texts: every window text, the genre list, the stored
// genre names rewritten (one transaction over both files), the series re-read and the window
// painted. The pause at the end of the command is left out. Iterations alternate between
// Portuguese and English, so each one rewrites every stored name. Before the switches the
// quick filter is used once (a word typed, then cleared), so the process's peak memory, reported
// as peak_MB, covers opening, filtering and switching. With --compare, the switch alternated
// with SQLite's own API running, on a fresh copy of the same two files, the 20 "update serie set
// genero = replace(genero, old, new) where genero like '%old%'" and the 20 updates of generos in
// one transaction (synchronous FULL, as the program's connections).
//
//   bench_language --write FOLDER   writes the sealed catalogue into FOLDER and ends
//   QUINDRELO_BENCH_FOLDER=FOLDER bench_language [benchmark options]

#include "../data/PeakMemory.h"
#include "WindowRun.h"
#include "cli/DemoCatalogue.h"
#include "data/DatabaseConnection.h"
#include "data/GenreVocabulary.h"
#include "data/Dataset.h"
#include "lang/LanguageDispatcher.h"
#include "ui/ActionList.h"
#include "ui/LanguageCommands.h"
#include "ui/widgets/MessageBox.h"
#include "ui/widgets/ScriptedPrompter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

DemoCatalogue::Options catalogue()
{
    DemoCatalogue::Options options;
    options.series = 10000;
    options.pictures = 2000;
    options.minGenres = 1;
    options.maxGenres = 5;
    return options;
}

std::unique_ptr<WindowRun> g_run;

void BM_LanguageSwitch(benchmark::State &state)
{
    MainWindow &window = *g_run->window;
    ScriptedPrompter prompter;
    window.messageBox()->setPrompter(&prompter);
    window.languageCommands()->setPauseMilliseconds(0);
    LanguageDispatcher &dispatcher = *g_run->data->siLangDispatcher;
    auto *filter = window.findChild<QLineEdit *>(QStringLiteral("edtFilter"));
    for (const QString &typed : {QStringLiteral("a"), QString()}) {
        filter->setText(typed);
        QCoreApplication::processEvents();
    }
    for (auto _ : state) {
        const bool toEnglish = dispatcher.ActiveLanguage() != LanguageDispatcher::English;
        window.actionList()->updateActions();
        prompter.answer(MessageButton::Yes);
        window.findChild<QAction *>(toEnglish ? "ActEnglish" : "ActPortuguese")->trigger();
        QCoreApplication::processEvents(); // paints what changed, as the event loop would
        if (dispatcher.ActiveLanguage() != (toEnglish ? LanguageDispatcher::English : LanguageDispatcher::Portuguese))
            state.SkipWithError("the switch did not happen");
    }
    window.messageBox()->setPrompter(nullptr);
    state.counters["rows"] = g_run->data->qrySeries->RecordCount();
    state.counters["peak_MB"] = peakMegabytes();
}

// The 40 updates of a switch from Portuguese to English, as one SQL text.
QString switchStatements()
{
    const QStringList portuguese = GenreVocabulary::names(LanguageDispatcher::Portuguese);
    const QStringList english = GenreVocabulary::names(LanguageDispatcher::English);
    const auto quoted = [](QString text) { return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); };
    QString sql = QStringLiteral("PRAGMA synchronous=FULL; ATTACH 'forgen.mdb' AS vocabulary; PRAGMA vocabulary.synchronous=FULL; BEGIN;");
    for (int id = 1; id <= GenreVocabulary::Count; ++id) {
        const QString from = quoted(portuguese[id - 1]);
        const QString to = quoted(english[id - 1]);
        sql += QStringLiteral(" UPDATE serie SET genero = replace(genero, %1, %2) WHERE genero LIKE %3;")
                   .arg(from, to, quoted(QLatin1Char('%') + portuguese[id - 1] + QLatin1Char('%')));
        sql += QStringLiteral(" UPDATE vocabulary.generos SET nome_genero = %1 WHERE ID = %2;").arg(to).arg(id);
    }
    return sql + QStringLiteral(" COMMIT;");
}

void compareWithFloor()
{
    MainWindow &window = *g_run->window;
    ScriptedPrompter prompter;
    window.messageBox()->setPrompter(&prompter);
    window.languageCommands()->setPauseMilliseconds(0);
    LanguageDispatcher &dispatcher = *g_run->data->siLangDispatcher;
    // The floor's files: the run's work files as they are now, in Portuguese, copied afresh
    // before each of its runs.
    if (dispatcher.ActiveLanguage() != LanguageDispatcher::Portuguese)
        qFatal("the catalogue is not in Portuguese");
    QTemporaryDir scratch;
    const QDir work = QFileInfo(g_run->data->qrySeries->connection()->path()).dir();
    for (const char *name : {"series.mdb", "forgen.mdb"})
        QFile::copy(work.filePath(QLatin1String(name)), scratch.filePath(QStringLiteral("pristine-") + QLatin1String(name)));
    const QString sql = switchStatements();
    std::unique_ptr<SqliteFloor> floor;
    alternation::compare("language switch vs sqlite3",
                         {[] {}, [&] {
                              const bool toEnglish = dispatcher.ActiveLanguage() != LanguageDispatcher::English;
                              window.actionList()->updateActions();
                              prompter.answer(MessageButton::Yes);
                              window.findChild<QAction *>(toEnglish ? "ActEnglish" : "ActPortuguese")->trigger();
                              QCoreApplication::processEvents();
                          }},
                         {[&] {
                              floor.reset();
                              for (const char *name : {"series.mdb", "forgen.mdb"}) {
                                  QFile::remove(scratch.filePath(QLatin1String(name)));
                                  QFile::copy(scratch.filePath(QStringLiteral("pristine-") + QLatin1String(name)), scratch.filePath(QLatin1String(name)));
                              }
                              QDir::setCurrent(scratch.path());
                              floor = std::make_unique<SqliteFloor>(scratch.filePath(QStringLiteral("series.mdb")), SqliteFloor::Folding::BuiltInOnly,
                                                                    SqliteFloor::Access::ReadWrite);
                          },
                          [&] { floor->execute(sql); }},
                         3);
    window.messageBox()->setPrompter(nullptr);
}

} // namespace

BENCHMARK(BM_LanguageSwitch)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", [](const std::vector<double> &times) { return *std::min_element(times.begin(), times.end()); });

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication application(argc, argv);
        DemoCatalogue::writeSealedCatalogue(QString::fromLocal8Bit(argv[2]), catalogue(), false);
        return 0;
    }
    return runWindowBenchmarks(argc, argv, catalogue(), g_run, compareWithFloor);
}
