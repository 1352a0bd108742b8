#pragma once

#include "data/SeriesQueries.h"

#include <QList>
#include <QStringList>

class Dataset;
class QAction;

// The series order: one of nine attributes, ascending or descending. The check marks of the
// eleven sort commands are the state; choosing a command rebuilds the series query from them
// and reads the rows again, and only then moves the marks, so a query that cannot be opened
// leaves the marks as they were. A changed series is saved before the rows are read again; when
// that save fails the order stays as it was and so does the edit.
class SortCommands
{
public:
    // attributes: the nine attribute commands in menu order (SeriesQueries::SortAttribute order).
    SortCommands(Dataset *series, QList<QAction *> attributes, QAction *ascending, QAction *descending);

    // The checked attribute (the first checked in menu order; Number when none is) and direction
    // (ascending unless only the descending command is checked).
    SeriesQueries::SortAttribute checkedAttribute() const;
    bool checkedAscending() const;
    // "select * from serie" and the order line of the checked commands.
    QStringList queryText() const;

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
};
