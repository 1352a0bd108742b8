#include "platform/HardLink.h"

#include <QFile>

#include <cstdio>
#include <unistd.h>

namespace platform {

bool linkReplacing(const QString &existing, const QString &secondName)
{
    const QByteArray source = QFile::encodeName(existing);
    const QByteArray target = QFile::encodeName(secondName);
    // link() refuses to replace, so link under a passing name and rename that into place.
    const QByteArray passing = target + ".linking";
    ::unlink(passing.constData()); // the remains of an interrupted attempt
    if (::link(source.constData(), passing.constData()) != 0)
        return false;
    if (::rename(passing.constData(), target.constData()) != 0) {
        ::unlink(passing.constData());
        return false;
    }
    return true;
}

} // namespace platform
