/*
 * Runs a ShowSource's asynchronous calls to completion. run connects the wanted result signal, the
 * failure signals and the waiting notice to a local QEventLoop, then starts the call. It spins the
 * loop until a result or failure quits it, then disconnects and rethrows any failure as a
 * LookupError. search, details and picture each pass their call, their result signal and a lambda
 * that stores the result.
 */
#include "lookup/LookupNow.h"

#include <QEventLoop>

#include <optional>

namespace lookup::now {

namespace {

// Starts a call and waits for `done` (which stores the result) or a failure.
template <typename Signal, typename Store>
void run(ShowSource &source, const std::function<void()> &call, Signal done, Store store, const WaitNotice &waiting)
{
    QEventLoop loop;
    std::optional<ProgramText> failure;
    // The connections are made before call() starts the request, and the loop is their context
    // object.
    const QList<QMetaObject::Connection> connections = {
        QObject::connect(&source, done, &loop, [&](auto &&...values) {
            store(values...);
            loop.quit();
        }),
        QObject::connect(&source, &ShowSource::failed, &loop, [&](const ProgramText &why) {
            failure = why;
            loop.quit();
        }),
        QObject::connect(&source, &ShowSource::pictureFailed, &loop, [&](int, const ProgramText &why) {
            failure = why;
            loop.quit();
        }),
        QObject::connect(&source, &ShowSource::waiting, &loop, [&](int seconds) {
            if (waiting)
                waiting(seconds);
        }),
    };
    call();
    loop.exec();
    // The lambdas capture locals by reference, so their connections are dropped here before those
    // locals go.
    for (const QMetaObject::Connection &connection : connections)
        QObject::disconnect(connection);
    if (failure)
        throw LookupError(*failure);
}

} // namespace

QList<ShowRecord> search(ShowSource &source, const QString &name, const WaitNotice &waiting)
{
    QList<ShowRecord> found;
    run(source, [&] { source.search(name); }, &ShowSource::searched, [&](const QList<ShowRecord> &records) { found = records; }, waiting);
    return found;
}

ShowRecord details(ShowSource &source, qint64 id, const WaitNotice &waiting)
{
    ShowRecord record;
    run(source, [&] { source.fetchDetails(id); }, &ShowSource::detailsFetched, [&](const ShowRecord &fetched) { record = fetched; },
        waiting);
    return record;
}

QByteArray picture(ShowSource &source, const QUrl &url, const WaitNotice &waiting)
{
    QByteArray bytes;
    // Tag 0 is used, since each call fetches one picture.
    run(source, [&] { source.fetchPicture(url, 0); }, &ShowSource::pictureFetched, [&](int, const QByteArray &fetched) { bytes = fetched; },
        waiting);
    return bytes;
}

} // namespace lookup::now
