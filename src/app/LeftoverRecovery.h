#pragma once

#include "app/ProgramText.h"
#include "app/uSettings.h"

#include <QList>
#include <QStringList>

class UserNotifier;

// Plain files that a run left in the work folder when it never reached the end of its shutdown
// (it was killed, the power went, a seal failed) hold that run's latest changes. Before a start
// unseals anything, each such file is checked and sealed in, so that nothing is lost:
//
// - an intact file that differs from its sealed file is sealed in: the settings alone, the
//   catalogue files as one replacement that keeps the pair as it was among the backups;
// - an intact file equal to its sealed file needs nothing;
// - an intact file that cannot be sealed in (a full disk, a read-only program folder) stays the
//   run's work file, and the end of the run tries again;
// - a damaged file is kept aside in the program folder for the user, sealed like its pair (plain
//   data never lies in the program folder), and the start goes on from the sealed file.
//
// A damaged file that cannot even be kept aside stops the start, since unsealing would
// overwrite it. Whatever happened is told in one message.
class LeftoverRecovery
{
public:
    LeftoverRecovery(const uSettings::ProgramPaths &paths, UserNotifier &notifier);

    struct Result
    {
        // The file pairs whose plain file is to be used as it is: the start must not unseal
        // over them.
        QList<uSettings::PairId> kept;
        // A leftover could be neither used nor moved aside: the start must end here.
        bool mustEnd = false;
    };
    Result run();

private:
    enum class Outcome { None, Unchanged, Sealed, ToSeal, NotSealed, KeptAside, Stuck };
    Outcome recover(uSettings::PairId id);
    bool keepAside(const QString &plain, const QString &passPhrase, const ProgramText &problem);
    void sealCatalogue();
    void tell(bool ending) const;

    uSettings::ProgramPaths m_paths;
    UserNotifier &m_notifier;
    QList<ProgramText> m_sealed;
    QList<ProgramText> m_problems;
    QList<uSettings::PairId> m_toSeal;
};
