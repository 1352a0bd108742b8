#pragma once

// The floor as the sqlite3 shell gives it: the same query text run `runs` times in one shell with
// `.timer on` and its rows written to /dev/null, each run timed by the shell itself (user plus
// system time, as the program's side is timed in processor time). The shell orders with its
// built-in collations.

#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace sqliteshell {

// The processor seconds of each run, as the shell's timer reports them.
inline std::vector<double> timedRuns(const QString &databasePath, const QString &query, int runs)
{
    QString script = QStringLiteral(".output /dev/null\n.timer on\n");
    for (int i = 0; i < runs; ++i)
        script += query + QStringLiteral(";\n");
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-batch"), QStringLiteral("-readonly"), databasePath});
    shell.write(script.toUtf8());
    shell.closeWriteChannel();
    if (!shell.waitForFinished(120000) || shell.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 shell: %s\n", shell.readAllStandardError().constData());
        std::exit(1);
    }
    static const QRegularExpression timer(QStringLiteral("Run Time: real [0-9.]+ user ([0-9.]+) sys ([0-9.]+)"));
    std::vector<double> seconds;
    const QString printed = QString::fromUtf8(shell.readAllStandardOutput() + shell.readAllStandardError());
    for (auto match = timer.globalMatch(printed); match.hasNext();) {
        const QRegularExpressionMatch one = match.next();
        seconds.push_back(one.captured(1).toDouble() + one.captured(2).toDouble());
    }
    if (int(seconds.size()) != runs) {
        std::fprintf(stderr, "sqlite3 shell: %d timings for %d runs\n", int(seconds.size()), runs);
        std::exit(1);
    }
    return seconds;
}

} // namespace sqliteshell
