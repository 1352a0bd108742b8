#pragma once

#include "data/SeriesQueries.h"

#include <QList>
#include <QObject>
#include <QStringList>

class Dataset;
class QAction;

// The series order: one of nine attributes, ascending or descending, over the series that the
// quick filter's words leave. The check marks of the
// eleven sort commands are the state; choosing a command rebuilds the series query from them
// and reads the rows again, and only then moves the marks, so a query that cannot be opened
// leaves the marks as they were. A changed series is saved before the rows are read again; when
// that save fails the order stays as it was and so does the edit.
class SortCommands
{
public:
    // attributes: the nine attribute commands in menu order (SeriesQueries::SortAttribute order).
    SortCommands(Dataset *series, QList<QAction *> attributes, QAction *ascending, QAction *descending);
    ~SortCommands();
    SortCommands(const SortCommands &) = delete;
    SortCommands &operator=(const SortCommands &) = delete;

    // The checked attribute (the first checked in menu order; Number when none is) and direction
    // (ascending unless only the descending command is checked).
    SeriesQueries::SortAttribute checkedAttribute() const;
    bool checkedAscending() const;
    // "select * from serie", the filter line and the order line of the checked commands.
    QStringList queryText() const;

    // The words the series are narrowed to (empty for all). Reads the rows again through the
    // series' re-read, staying on the current series when it still matches; when the re-read
    // fails the previous words stay in force. A series added or edited under the filter stays
    // in the rows until the words change, matching or not.
    void setFilter(const QString &words);
    const QString &filter() const { return m_filter; }
    bool isFiltered() const;

    // Reopen the series with the query text of the checked commands.
    void rebuildQuery();
    // The attribute and direction commands; a command already checked reads the rows anew.
    void chooseAttribute(SeriesQueries::SortAttribute attribute);
    void chooseDirection(bool ascending);

private:
    void open(SeriesQueries::SortAttribute attribute, bool ascending);
    void check(SeriesQueries::SortAttribute attribute, bool ascending);

    Dataset *m_series;
    QList<QAction *> m_attributes;
    QAction *m_ascending;
    QAction *m_descending;
    QString m_filter;
    QList<qint64> m_kept;
    bool m_changingFilter = false;
    QMetaObject::Connection m_keepEdited;
};
