#pragma once

#include "lookup/ShowSource.h"

#include <functional>

// A show database's calls run to their end in a local event loop, for callers without a window
// (the command line, benchmarks). Each throws LookupError with the source's reason.
namespace lookup::now {

// Told each time the database asks to wait before the next try.
using WaitNotice = std::function<void(int seconds)>;

QList<ShowRecord> search(ShowSource &source, const QString &name, const WaitNotice &waiting = {});
ShowRecord details(ShowSource &source, qint64 id, const WaitNotice &waiting = {});
// The picture's encoded bytes, as fetched.
QByteArray picture(ShowSource &source, const QUrl &url, const WaitNotice &waiting = {});

} // namespace lookup::now
