#pragma once

#include <QString>
#include <QStringList>

// One crash trial: a child process opens a catalogue, posts changes and is killed with SIGKILL
// at a chosen point; then a start in this process must show every change the child had posted
// and every sealed file must unseal to an intact file.
namespace crashtrial {

// Where the child dies. Written as text for scripts:
//   none                      the child ends its run normally
//   after-post:K              right after it reported its K-th post
//   during-post:K:MICROS      that long after its (K-1)-th post, in the middle of the K-th
//   during-seal:FILE          while it reads FILE (settings, forgen, series) to seal it
//   shutdown:MICROS           that long after its shutdown closed the databases
//   during-recovery:K         after post K, and then a second child while the next start
//                             seals the first one's files in
struct KillPoint
{
    enum class Kind { None, AfterPost, DuringPost, DuringSeal, Shutdown, DuringRecovery };
    Kind kind = Kind::None;
    int post = 0;
    int micros = 0;
    QString file;

    static KillPoint parse(const QString &text, bool *ok = nullptr);
    QString toString() const;
};

struct Result
{
    int posted = 0;           // posts the child reported before it died
    int lost = 0;             // of those, how many the next start does not show
    bool killedAsPlanned = false;
    QStringList problems;     // anything else wrong: start refused, a file that does not unseal

    bool passed() const { return lost == 0 && problems.isEmpty(); }
    QString summary() const;
};

// program: the crash child; folder: a program folder holding a sealed catalogue; changes: how
// many posts the child makes; tag: a word that makes this trial's series names unique.
Result run(const QString &program, const QString &folder, int changes, const KillPoint &point, const QString &tag);

// The series name of the child's k-th post.
QString changeName(const QString &tag, int k);

} // namespace crashtrial
