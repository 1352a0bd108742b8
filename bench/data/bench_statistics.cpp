// The statistics' figures on a catalogue file, timed once in a fresh process, for
// bench/scripts/stats-vs-sqlite3.sh: that script gives the sqlite3 shell the same statements
// (printed with --queries) and compares the two, run after run.
//
//   bench_statistics --queries            the statements, one a line, as the shell takes them
//   bench_statistics SERIES.mdb FORGEN.mdb   seconds spent computing every figure

#include "data/CatalogueStatistics.h"
#include "data/DatabaseConnection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTextStream>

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
    QElapsedTimer clock;
    clock.start();
    const CatalogueStatistics::Figures figures = CatalogueStatistics::compute(series.database(), forgen.database());
    const qint64 nanoseconds = clock.nsecsElapsed();
    out << QString::number(nanoseconds / 1e9, 'f', 6) << ' ' << figures.series << '\n';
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
