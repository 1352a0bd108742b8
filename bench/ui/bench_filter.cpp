// A keystroke in the quick filter on a large catalogue: 10,000 series, 2,000 of them with a
// 64 KB picture and a synopsis. One iteration is one keystroke as the user sees it: the text of
// the filter box changed, the series read again through the filter, the grid and the detail
// controls showing the first row, the changed parts of the window painted. Iterations alternate
// between typing the word's last letter and taking it back, so each one changes the rows. With
// --compare, typing the last letter alternated with SQLite's own API running the query text it
// ran, with the program's folding function registered, and reading every value; and with the
// sqlite3 shell, timed by its own `.timer`, running the same LIKE without the folding it lacks.

#include "WindowRun.h"
#include "data/Dataset.h"

#include <QLineEdit>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Made and ended inside main(), while the application object exists.
std::unique_ptr<WindowRun> g_run;

// The words typed: a narrow one and one that most series hold.
const char *const Words[] = {"fro", "a"};

void BM_FilterKeystroke(benchmark::State &state)
{
    MainWindow &window = *g_run->window;
    auto *box = window.findChild<QLineEdit *>(QStringLiteral("edtFilter"));
    const QString word = QString::fromLatin1(Words[state.range(0)]);
    const QString shorter = word.chopped(1);
    bool full = false;
    for (auto _ : state) {
        full = !full;
        box->setText(full ? word : shorter);
        QCoreApplication::processEvents(); // paints what changed, as the event loop would
    }
    box->setText(word);
    state.counters["rows"] = g_run->data->qrySeries->RecordCount();
    box->clear();
}

void compareWithFloor()
{
    MainWindow &window = *g_run->window;
    auto *box = window.findChild<QLineEdit *>(QStringLiteral("edtFilter"));
    SqliteFloor floor = g_run->floor(SqliteFloor::Folding::CatalogueFolding);
    for (const char *typed : Words) {
        const QString word = QString::fromLatin1(typed);
        QString text;
        // The keystroke: the word's last letter typed, the shorter word shown before it.
        const alternation::Side keystroke{[&] {
                                              box->setText(word.chopped(1));
                                              QCoreApplication::processEvents();
                                          },
                                          [&] {
                                              box->setText(word);
                                              QCoreApplication::processEvents();
                                              text = g_run->data->qrySeries->selectText();
                                          }};
        alternation::compare(std::string("filter keystroke '") + typed + "' vs sqlite3", keystroke, {[] {}, [&] { floor.run(text); }});
        // The shell has no folding function: it runs the same LIKE over the texts as stored.
        const QString database = g_run->data->qrySeries->connection()->path();
        const QString unfolded = QString(text).replace(QStringLiteral("catalogue_fold("), QStringLiteral("("));
        alternation::compare(std::string("filter keystroke '") + typed + "' vs the sqlite3 shell (no folding)", keystroke,
                             {{}, {}, [&](int runs) { return sqliteshell::timedRuns(database, unfolded, runs); }});
    }
    box->clear();
}

} // namespace

BENCHMARK(BM_FilterKeystroke)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", [](const std::vector<double> &times) { return *std::min_element(times.begin(), times.end()); });

int main(int argc, char **argv)
{
    return runWindowBenchmarks(argc, argv, largeCatalogue(), g_run, compareWithFloor);
}
