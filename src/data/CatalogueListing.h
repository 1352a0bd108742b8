#pragma once

#include "app/UserError.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

// The series of a query one at a time, with their pictures and synopses, for a report over
// many of them: only the keys are held, each series is read when its turn comes.
class CatalogueListing
{
public:
    // One series as stored; a number column is null when it holds no value.
    struct Series
    {
        qint64 key = 0;
        QString name;
        QString originalName;
        QString genres;
        QString format; // the stored format name; empty for none
        QString producer;
        QVariant year;
        QVariant seasons;
        QVariant episodes;
        QVariant duration;
        QVariant satisfaction;
        QByteArray picture;  // a BMP, or empty
        QByteArray synopsis; // RTF, or empty
    };

    // query: the lines of a series query ("select * from serie", a "where" line, an "order by"
    // line), as the grid is read; its order is the listing's. Throws UserError when the
    // catalogue cannot be read.
    CatalogueListing(const QSqlDatabase &series, const QSqlDatabase &forgen, const QStringList &query);

    qsizetype count() const { return m_keys.size(); }
    const QList<qint64> &keys() const { return m_keys; }
    // Series `index` (0 .. count()-1) in the query's order.
    Series at(qsizetype index);

private:
    QList<qint64> m_keys;
    QHash<qint64, QString> m_formats;
    QSqlQuery m_read;
};
