// A check for news over 1,000 linked series of which 20 shows changed since the last check,
// against the loopback stand-in serving hand-written answers. Reported: the calls made (goal
// 1 + 20) and the time from the last answer's arrival to the list ready (news first), which is
// what the program adds once the network is done; the whole check is reported beside it. The
// call limit's window is shortened: its wait is the database's rule, not the program's work.

#include "LookupServer.h"
#include "StandInBenchmarks.h"

#include "lang/LanguageTables.h"
#include "lookup/WhatsNew.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

std::unique_ptr<LookupServer> g_server;
const QDateTime Now = QDateTime::currentDateTimeUtc();

QList<lookup::WatchedSeries> linkedSeries()
{
    const QDateTime last = Now.addSecs(-3 * 3600);
    QList<lookup::WatchedSeries> series;
    QJsonObject updates;
    for (int i = 0; i < 1000; ++i) {
        const qint64 id = 5000 + i;
        series << lookup::WatchedSeries{i + 1, QStringLiteral("Series %1").arg(i), id, 1, 10, SeriesLinks::Check{last, 1, 10, QStringLiteral("Running"), {}}};
        const bool changed = i % 50 == 3;
        updates.insert(QString::number(id), (changed ? Now.addSecs(-60) : last.addDays(-3)).toSecsSinceEpoch());
        if (changed) {
            g_server->answer(LookupServer::showRequest(id),
                             LookupServer::show(id, QStringLiteral("Running"), {LookupServer::season(1, 12, QDate(2024, 1, 1))}));
        }
    }
    g_server->answer(QStringLiteral("/updates/shows?since=day"), QJsonDocument(updates).toJson(QJsonDocument::Compact));
    return series;
}

void BM_CheckOfThousandLinked(benchmark::State &state)
{
    const QList<lookup::WatchedSeries> series = linkedSeries();
    lookup::LookupSettings settings = LookupServer::clientSettings(g_server->base());
    settings.windowMs = 10;
    double whole = 0;
    int calls = 0;
    for (auto _ : state) {
        lookup::WhatsNewCheck check(settings);
        QElapsedTimer clock;
        qint64 lastAnswer = 0;
        qint64 listReady = 0;
        QObject::connect(&check, &lookup::WhatsNewCheck::progress, &check, [&](int done, int total) {
            if (done == total)
                lastAnswer = clock.nsecsElapsed();
        });
        QEventLoop loop;
        QObject::connect(&check, &lookup::WhatsNewCheck::finished, &loop, [&](const lookup::WhatsNewResult &result) {
            listReady = clock.nsecsElapsed();
            calls = result.calls;
            if (result.withNews() != 20)
                state.SkipWithError("not the 20 series with news");
            loop.quit();
        });
        QObject::connect(&check, &lookup::WhatsNewCheck::failed, &loop, [&] {
            state.SkipWithError("the check failed");
            loop.quit();
        });
        clock.start();
        check.start(series, Now);
        loop.exec();
        state.SetIterationTime(double(listReady - lastAnswer) / 1e9);
        whole += double(listReady) / 1e6;
    }
    state.counters["calls"] = calls;
    state.counters["whole_ms"] = benchmark::Counter(whole, benchmark::Counter::kAvgIterations);
}

} // namespace

BENCHMARK(BM_CheckOfThousandLinked)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    return runAgainstStandIn(g_server, argc, argv);
}
