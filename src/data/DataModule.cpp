/*
 * Builds the data module: two connections, four datasets bound to them, the language dispatcher,
 * its text holder and the catalogue service. The constructor binds the genre and format tables to
 * the forgen connection and both series queries to the series connection, with the format name of
 * a series looked up in tblFormatos. It then tries to open both work-folder databases. The
 * datasets stay closed until openDatasets is called, and the destructor closes both connections.
 */
#include "data/DataModule.h"

#include "app/ProgramText.h"
#include "app/UserNotifier.h"
#include "app/uSettings.h"
#include "data/CatalogueSchema.h"
#include "data/CatalogueService.h"
#include "data/DatabaseConnection.h"
#include "data/Dataset.h"
#include "data/SeriesQueries.h"
#include "lang/LanguageDispatcher.h"
#include "lang/LanguageTables.h"
#include "lang/QtTranslations.h"
#include "lang/StringHolder.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

#include <tuple>


DataModule::DataModule(const QString &programFolder, UserNotifier &notifier, QObject *parent)
    : QObject(parent)
    , FDConnectionFG(new DatabaseConnection(QStringLiteral("FDConnectionFG"), this))
    , FDConnectionSeries(new DatabaseConnection(QStringLiteral("FDConnectionSeries"), this))
    , tblGeneros(new Dataset(QStringLiteral("tblGeneros"), this))
    , tblFormatos(new Dataset(QStringLiteral("tblFormatos"), this))
    , qrySeries(new Dataset(QStringLiteral("qrySeries"), this))
    , qry(new Dataset(QStringLiteral("qry"), this))
    , siLangDispatcher(new LanguageDispatcher(this))
    , LMDStrList(new StringHolder(LanguageTables::dataModule(), QStringLiteral("LMDStrList.Items"), siLangDispatcher, this))
    , catalogue(nullptr)
    , m_programFolder(programFolder)
    , m_notifier(notifier)
{
    // Made in the body because the service takes *this; until then the pointer is nullptr.
    catalogue = new CatalogueService(*this, this);
    setObjectName(QStringLiteral("DataMod"));
    siLangDispatcher->setObjectName(QStringLiteral("siLangDispatcher"));
    // Qt's own dialogs and buttons follow the interface language too.
    new QtTranslations(siLangDispatcher, QString(), this);

    tblGeneros->setConnection(FDConnectionFG);
    tblGeneros->setTable(QStringLiteral("generos"), QStringLiteral("ID"));
    tblFormatos->setConnection(FDConnectionFG);
    tblFormatos->setTable(QStringLiteral("formatos"), QStringLiteral("ID"));

    const QStringList largeFields = {QStringLiteral("imagem"), QStringLiteral("texto")};
    qrySeries->setConnection(FDConnectionSeries);
    qrySeries->setKeyField(QStringLiteral("PK"));
    qrySeries->setLargeFields(largeFields);
    qrySeries->setSQL({SeriesQueries::SelectAll});
    // The "formato" field shows the nome_formato of the tblFormatos row whose ID equals the
    // series' iFormato, so tblFormatos must be set up before qrySeries reads it.
    qrySeries->addLookupField({QStringLiteral("formato"), QStringLiteral("iFormato"), tblFormatos,
                               QStringLiteral("ID"), QStringLiteral("nome_formato"), 20});

    qry->setConnection(FDConnectionSeries);
    qry->setKeyField(QStringLiteral("PK"));
    qry->setLargeFields(largeFields);
    qry->setSQL(SeriesQueries::designedGenreQuery());

    DataModuleCreate();
}

DataModule::~DataModule()
{
    closeConnections();
}

void DataModule::DataModuleCreate()
{
    const uSettings::ProgramPaths paths = uSettings::ProgramPaths::forFolder(m_programFolder);
    const std::pair<DatabaseConnection *, QString> connections[] = {
        {FDConnectionFG, paths.ForgenMdbPath},
        {FDConnectionSeries, paths.SeriesMdbPath},
    };
    // Forgen comes first, then series.
    for (const auto &[connection, path] : connections) {
        // Set up before any language is chosen, so these texts come out in Portuguese.
        const QString caption = LMDStrList->at(0);
        // A missing file is only an information notice, and the loop goes on to the other file, so
        // its connection stays closed.
        if (!QFileInfo(path).isFile()) {
            m_notifier.notify(UserNotifier::Icon::Information, caption,
                              LMDStrList->at(1) + QStringLiteral("\r'%1'").arg(QDir::toNativeSeparators(path)));
            continue;
        }
        // A file that cannot be opened is reported as an error and ends the loop: when forgen
        // fails, the series file is not tried.
        try {
            connection->open(path);
        } catch (const UserError &error) {
            m_notifier.notify(UserNotifier::Icon::Error, caption, error.text().shown());
            return;
        }
    }
}

QString DataModule::schemaProblem() const
{
    const uSettings::ProgramPaths paths = uSettings::ProgramPaths::forFolder(m_programFolder);
    const std::tuple<DatabaseConnection *, QString, QStringList> catalogues[] = {
        {FDConnectionFG, paths.ForgenDllPath, CatalogueSchema::forgenTables()},
        {FDConnectionSeries, paths.SeriesDllPath, CatalogueSchema::seriesTables()},
    };
    for (const auto &[connection, sealedPath, tables] : catalogues) {
        // A connection left closed by DataModuleCreate yields no schema text here.
        if (!connection->Connected())
            continue;
        const QStringList missing = CatalogueSchema::missingColumns(connection->database(), tables);
        // The first catalogue that lacks something is the one reported, named by its sealed file
        // rather than by the work file that was checked.
        if (!missing.isEmpty())
            return LanguageTables::safetyText(QStringLiteral("SchemaMissing"), ProgramText::language())
                .arg(QFileInfo(sealedPath).fileName(), missing.join(QStringLiteral(", ")));
    }
    return {};
}

void DataModule::openDatasets()
{
    // tblFormatos opens before qrySeries, whose format lookup reads it.
    for (Dataset *dataset : {tblGeneros, tblFormatos, qrySeries, qry})
        dataset->Open();
}

void DataModule::closeConnections()
{
    // Safe on connections that never opened: DatabaseConnection::close returns when its name is
    // not registered.
    FDConnectionFG->close();
    FDConnectionSeries->close();
}
