#pragma once

#include <QString>

namespace update {

// The update's log: one line per step, with the date and time, appended to a file (WUPDATE.LOG
// in the program folder). A log that cannot be written is skipped: it never stops an update.
class UpdateLog
{
public:
    explicit UpdateLog(QString path = {});
    void write(const QString &line) const;
    const QString &path() const { return m_path; }

private:
    QString m_path;
};

} // namespace update
