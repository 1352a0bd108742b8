/*
 * Builds a listing in two stages. The constructor runs the grid's query with its select line
 * replaced by one that takes only PK, and keeps those keys in order. It also loads the stored
 * format names and prepares one statement that reads a single row by PK. Each at() call reruns
 * that statement for one key, so memory holds the keys, not the series.
 */
#include "data/CatalogueListing.h"

#include "data/FormatVocabulary.h"
#include "data/SeriesQueries.h"

#include <QSqlError>

namespace {

UserError notRead(const QSqlQuery &query)
{
    return UserError(ProgramText("CatalogueNotRead", {ProgramText::verbatim(query.lastError().text())}));
}

} // namespace

CatalogueListing::CatalogueListing(const QSqlDatabase &series, const QSqlDatabase &forgen, const QStringList &query)
    : m_read(series)
{
    // The keys alone in the query's order; the rest of the select stays as the grid has it.
    QStringList keysQuery = query.isEmpty() ? QStringList{SeriesQueries::SelectAll} : query;
    // Only the first line is replaced, so that line must hold the whole select clause; the where
    // and order by lines keep the filter and order.
    keysQuery[0] = QStringLiteral("select PK from serie");
    QSqlQuery keys(series);
    keys.setForwardOnly(true);
    if (!keys.exec(keysQuery.join(QLatin1Char('\n'))))
        throw notRead(keys);
    while (keys.next())
        m_keys << keys.value(0).toLongLong();

    m_formats = FormatVocabulary::storedNames(forgen);

    m_read.setForwardOnly(true);
    if (!m_read.prepare(QStringLiteral("select nome_serie, nome_original, genero, iFormato, editor, ano, temporadas,"
                                       " episodios, duracao, classifica, imagem, texto from serie where PK = ?")))
        throw notRead(m_read);
}

CatalogueListing::Series CatalogueListing::at(qsizetype index)
{
    Series s;
    s.key = m_keys.value(index);
    m_read.bindValue(0, s.key);
    if (!m_read.exec())
        throw notRead(m_read);
    // A series deleted after the keys were read yields a Series with only its key set. So does an
    // index outside 0..count()-1, which binds key 0.
    if (m_read.next()) {
        s.name = m_read.value(0).toString();
        s.originalName = m_read.value(1).toString();
        s.genres = m_read.value(2).toString();
        // A format ID with no stored name gives an empty format, the same as no format.
        if (!m_read.value(3).isNull())
            s.format = m_formats.value(m_read.value(3).toLongLong());
        s.producer = m_read.value(4).toString();
        s.year = m_read.value(5);
        s.seasons = m_read.value(6);
        s.episodes = m_read.value(7);
        s.duration = m_read.value(8);
        s.satisfaction = m_read.value(9);
        s.picture = m_read.value(10).toByteArray();
        s.synopsis = m_read.value(11).toByteArray();
    }
    // finish() releases the result so the same prepared statement can run again for the next
    // index.
    m_read.finish();
    return s;
}
