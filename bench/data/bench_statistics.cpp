// The statistics' figures on a catalogue file, timed once on an open connection, for
// bench/scripts/stats-vs-sqlite3.sh: that script gives the sqlite3 shell the same statements
// (printed with --queries) and compares the two, run after run.
//
//   bench_statistics --queries            the statements, one a line, as the shell takes them
//   bench_statistics SERIES.mdb FORGEN.mdb   processor and wall seconds computing every figure

#include "data/CatalogueStatistics.h"
#include "data/DatabaseConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTextStream>

#include <ctime>

namespace {

double processorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + now.tv_nsec / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    QTextStream out(stdout);
    if (arguments.value(0) == QLatin1String("--queries")) {
        for (const QString &statement : CatalogueStatistics::queries().all())
            out << statement << ";\n";
        return 0;
    }
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: bench_statistics --queries | SERIES.mdb FORGEN.mdb\n";
        return 2;
    }
    DatabaseConnection series(QStringLiteral("series"));
    DatabaseConnection forgen(QStringLiteral("forgen"));
    series.open(arguments[0]);
    forgen.open(arguments[1]);
    // The window computes its figures on the program's open connection, which has read the
    // catalogue before: one computation first, then the one timed.
    CatalogueStatistics::compute(series.database(), forgen.database());
    // Processor time, as the shell's timer gives it beside the wall time: on a shared machine it
    // varies far less.
    const double cpuBefore = processorSeconds();
    QElapsedTimer clock;
    clock.start();
    const CatalogueStatistics::Figures figures = CatalogueStatistics::compute(series.database(), forgen.database());
    const qint64 nanoseconds = clock.nsecsElapsed();
    out << QString::number(processorSeconds() - cpuBefore, 'f', 6) << ' ' << QString::number(nanoseconds / 1e9, 'f', 6) << ' '
        << figures.series << '\n';
    // Each statement on its own, to see where the time goes (the cache is warm by now).
    if (qEnvironmentVariableIsSet("QUINDRELO_BENCH_EACH")) {
        for (const QString &statement : CatalogueStatistics::queries().all()) {
            QSqlQuery query(series.database());
            clock.restart();
            query.exec(statement);
            int rows = 0;
            while (query.next())
                ++rows;
            out << QString::number(clock.nsecsElapsed() / 1e6, 'f', 2) << " ms, " << rows << " rows: " << statement.left(60) << '\n';
        }
    }
    return 0;
}
