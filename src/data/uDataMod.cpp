/*
 * TDataMod creates two database connections and four datasets, all owned as Qt children. The
 * genres and formats tables run on the FG connection, and two series queries run on the series
 * connection, with qrySeries given a lookup into tblFormatos. The constructor opens the
 * connections through DataModuleCreate. The datasets open only when openDatasets is called, and
 * the destructor closes both connections.
 */
#include "uDataMod.h"

#include "DatabaseConnection.h"
#include "Dataset.h"
#include "LanguageDispatcher.h"
#include "LanguageTables.h"
#include "StringHolder.h"
#include "SeriesQueries.h"
#include "UserNotifier.h"
#include "uSettings.h"

#include <QDir>
#include <QFileInfo>


TDataMod::TDataMod(const QString &programFolder, UserNotifier &notifier, QObject *parent)
    : QObject(parent)
    , FDConnectionFG(new DatabaseConnection(QStringLiteral("FDConnectionFG"), this))
    , FDConnectionSeries(new DatabaseConnection(QStringLiteral("FDConnectionSeries"), this))
    , tblGeneros(new Dataset(QStringLiteral("tblGeneros"), this))
    , tblFormatos(new Dataset(QStringLiteral("tblFormatos"), this))
    , qrySeries(new Dataset(QStringLiteral("qrySeries"), this))
    , qry(new Dataset(QStringLiteral("qry"), this))
    , siLangDispatcher(new LanguageDispatcher(this))
    , LMDStrList(new StringHolder(LanguageTables::dataModule(), QStringLiteral("LMDStrList.Items"), siLangDispatcher, this))
    , m_programFolder(programFolder)
    , m_notifier(notifier)
{
    setObjectName(QStringLiteral("DataMod"));
    siLangDispatcher->setObjectName(QStringLiteral("siLangDispatcher"));

    // Both tables take their rows from FDConnectionFG, keyed by ID.
    tblGeneros->setConnection(FDConnectionFG);
    tblGeneros->setTable(QStringLiteral("generos"), QStringLiteral("ID"));
    tblFormatos->setConnection(FDConnectionFG);
    tblFormatos->setTable(QStringLiteral("formatos"), QStringLiteral("ID"));

    // imagem and texto are marked as large fields on both series datasets.
    const QStringList largeFields = {QStringLiteral("imagem"), QStringLiteral("texto")};
    qrySeries->setConnection(FDConnectionSeries);
    qrySeries->setKeyField(QStringLiteral("PK"));
    qrySeries->setLargeFields(largeFields);
    qrySeries->setSQL({SeriesQueries::SelectAll});
    // Ties qrySeries to tblFormatos through its ID and nome_formato fields.
    qrySeries->addLookupField({QStringLiteral("formato"), QStringLiteral("iFormato"), tblFormatos,
                               QStringLiteral("ID"), QStringLiteral("nome_formato"), 20});

    qry->setConnection(FDConnectionSeries);
    qry->setKeyField(QStringLiteral("PK"));
    qry->setLargeFields(largeFields);
    qry->setSQL(SeriesQueries::designedGenreQuery());

    // Called last, after every dataset is wired to its connection.
    DataModuleCreate();
}

TDataMod::~TDataMod()
{
    closeConnections();
}

void TDataMod::DataModuleCreate()
{
    const uSettings::ProgramPaths paths = uSettings::ProgramPaths::forFolder(m_programFolder);
    const std::pair<DatabaseConnection *, QString> connections[] = {
        {FDConnectionFG, paths.ForgenMdbPath},
        {FDConnectionSeries, paths.SeriesMdbPath},
    };
    // FG is opened first. A missing file only informs the user and moves on, but an open failure
    // reports the error and returns, so a failure on FG leaves the series connection unopened.
    for (const auto &[connection, path] : connections) {
        // Set up before any language is chosen, so these texts come out in Portuguese.
        const QString caption = LMDStrList->at(0);
        if (!QFileInfo(path).isFile()) {
            m_notifier.notify(UserNotifier::Icon::Information, caption,
                              LMDStrList->at(1) + QStringLiteral("\r'%1'").arg(QDir::toNativeSeparators(path)));
            continue;
        }
        try {
            connection->open(path);
        } catch (const UserError &error) {
            m_notifier.notify(UserNotifier::Icon::Error, caption, error.message());
            return;
        }
    }
}

void TDataMod::openDatasets()
{
    // Opened in this order, so tblFormatos is open before the series queries.
    for (Dataset *dataset : {tblGeneros, tblFormatos, qrySeries, qry})
        dataset->Open();
}

void TDataMod::closeConnections()
{
    FDConnectionFG->close();
    FDConnectionSeries->close();
}
