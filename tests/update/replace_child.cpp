// Runs the replacement of program files and kills itself after a given number of files, as a
// power cut or a killed updater would stop it: replace_child PROGRAM STAGING KEY_BASE64 N.

#include "update/FileReplacement.h"
#include "update/UpdateLog.h"

#include <QCoreApplication>

#include <csignal>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 5)
        return 2;
    const int killAfter = arguments.at(4).toInt();
    update::ReplacementHooks hooks;
    hooks.afterReplacing = [killAfter](int replaced) {
        if (replaced == killAfter)
            std::raise(SIGKILL);
    };
    update::replaceProgramFiles(arguments.at(1), arguments.at(2), QByteArray::fromBase64(arguments.at(3).toLatin1()),
                                update::UpdateLog(), hooks);
    return 0;
}
