// From the user's choice of a candidate in the lookup dialog to the merge table shown, against a
// loopback stand-in for the show database serving hand-written answers. One iteration is one
// choice in a fresh dialog (the candidates and their posters already listed): the details are
// fetched (the show with its episodes, then its alternative titles), mapped, the poster decoded
// and scaled, the synopsis written as RTF and the table filled. The time reported is what the
// program adds beyond the network: the whole choice less the time from the request of the
// details to their arrival, which the counters report beside it.

#include "LookupServer.h"
#include "StandInBenchmarks.h"

#include "lang/LanguageDispatcher.h"
#include "lang/LanguageTables.h"
#include "lookup/TvmazeClient.h"
#include "ui/lookup/LookupDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<LookupServer> g_server;

// Runs the event loop until `signal` of `sender` comes (at most 10 s).
template <typename Sender, typename Signal>
void waitFor(Sender *sender, Signal signal)
{
    QEventLoop loop;
    QObject::connect(sender, signal, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_ChoiceToMergeTable(benchmark::State &state)
{
    LanguageDispatcher dispatcher;
    dispatcher.setActiveLanguage(int(state.range(0)));
    lookup::LookupSettings settings = lookup::LookupSettings::forThisBuild();
    settings.base = g_server->base();
    double network = 0;
    double whole = 0;
    for (auto _ : state) {
        state.PauseTiming();
        lookup::TvmazeClient source(settings);
        QElapsedTimer clock;
        qint64 fetchedAt = 0;
        // Connected before the dialog's own: the moment the details arrive, before they are used.
        QObject::connect(&source, &lookup::ShowSource::detailsFetched, &source, [&] { fetchedAt = clock.nsecsElapsed(); });
        LookupDialog dialog(source, &dispatcher, {}, QStringLiteral("harbour"));
        dialog.show();
        auto *list = dialog.findChild<QTreeWidget *>(QStringLiteral("lstCandidates"));
        while (list->topLevelItemCount() < 3)
            waitFor(&dialog, &LookupDialog::searchEnded);
        QEventLoop settle; // the list's posters
        QTimer::singleShot(50, &settle, &QEventLoop::quit);
        settle.exec();
        state.ResumeTiming();

        clock.start();
        list->setCurrentItem(list->topLevelItem(0));
        waitFor(&dialog, &LookupDialog::mergeShown);
        QCoreApplication::processEvents(); // the table painted
        const qint64 total = clock.nsecsElapsed();
        state.SetIterationTime(double(total - fetchedAt) / 1e9);
        network += double(fetchedAt) / 1e6;
        whole += double(total) / 1e6;
        if (!dialog.mapping())
            state.SkipWithError("no merge table");
    }
    state.counters["network_ms"] = benchmark::Counter(network, benchmark::Counter::kAvgIterations);
    state.counters["whole_ms"] = benchmark::Counter(whole, benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(BM_ChoiceToMergeTable)->Arg(3)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform's remarks about window hints would bury the figures.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type == QtFatalMsg || type == QtCriticalMsg)
            fprintf(stderr, "%s\n", qPrintable(message));
    });
    QApplication application(argc, argv);
    return runAgainstStandIn(g_server, argc, argv);
}
