/*
 * Builds a catalogue for the editor tests: it prepares the folder, opens the datasets, reorders
 * the series by number, then creates a fixed-size window with a left panel, a string holder and a
 * desktop alert as its children. Tests read and write the serie table directly through SQL;
 * store() refreshes the dataset afterwards so it shows each write. translate() creates one
 * Translator on first use, and unappliedRowsOf() filters the rows it left unapplied. The free
 * helpers supply the genre names for a language and one data row per language.
 */
#include "EditorsFixture.h"

#include "app/Startup.h"
#include "data/DatabaseConnection.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "data/SeriesQueries.h"
#include "lang/LanguageDispatcher.h"
#include "lang/LanguageTables.h"
#include "lang/MessageIndex.h"
#include "lang/StringHolder.h"
#include "ui/editors/DesktopAlert.h"
#include "ui/texts/Translator.h"

#include <QLoggingCategory>
#include <QSqlQuery>
#include <QTest>
#include <QWidget>

EditorsFixture::EditorsFixture(int series)
    : m_folder(series)
{
    // Preparing returns something only when it fails, so any value stops the run.
    if (Startup(m_folder.path(), m_notices).prepare({}))
        qFatal("the test catalogue could not be unsealed");
    m_data = std::make_unique<DataModule>(m_folder.path(), m_notices);
    m_data->openDatasets();
    Dataset *rows = m_data->qrySeries;
    rows->Close();
    // The series dataset is reopened in number order for every editor test.
    rows->setSQL(SeriesQueries::sortedText(SeriesQueries::SortAttribute::Number, true));
    rows->Open();

    m_window = std::make_unique<QWidget>();
    m_window->setObjectName(QStringLiteral("TdlgMainMenu"));
    m_window->setFixedSize(1024, 768);
    m_window->move(40, 30);
    m_panel = new QWidget(m_window.get());
    m_panel->setObjectName(QStringLiteral("pnlLeft"));
    m_panel->setGeometry(0, 63, 505, 527);
    // The panel, strings and alert are children of the window and are destroyed with it.
    m_messages = new StringHolder(LanguageTables::mainWindow(), QStringLiteral("JvStrHolder.Strings"),
                                  m_data->siLangDispatcher, m_window.get());
    m_alert = new DesktopAlert(m_window.get());
}

void EditorsFixture::showWindow()
{
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        qWarning("the test window was not exposed");
}

// The window and its children go before DataModule, which owns the dispatcher the string holder
// and translator were given.
EditorsFixture::~EditorsFixture()
{
    m_window.reset();
    m_data.reset();
}

Dataset *EditorsFixture::series() const
{
    return m_data->qrySeries;
}

// Builds the Translator once and returns the same one afterwards; the warning category is silenced
// on every call.
Translator *EditorsFixture::translate()
{
    // The stand-in window lacks most of the main window's components; the rows of the editors
    // are checked with unappliedRowsOf() instead of being logged one by one.
    QLoggingCategory::setFilterRules(QStringLiteral("quindrelo.lang.translator.warning=false"));
    if (!m_translator)
        m_translator = new Translator(m_window.get(), LanguageTables::mainWindow(), m_data->siLangDispatcher);
    return m_translator;
}

// Keeps each unapplied row whose name begins with one of the components followed by a dot, so
// "edtA" keeps "edtA.Caption" but not "edtAB.Caption"; before translate() has run, the list is
// empty.
QStringList EditorsFixture::unappliedRowsOf(const QStringList &components) const
{
    QStringList rows;
    if (!m_translator)
        return rows;
    for (const QString &row : m_translator->unappliedRows()) {
        for (const QString &component : components) {
            if (row.startsWith(component + QLatin1Char('.')))
                rows << row;
        }
    }
    return rows;
}

void EditorsFixture::setLanguage(int language)
{
    m_data->siLangDispatcher->setActiveLanguage(language);
}

// The column name is spliced into the SQL text and only the values are bound; anything other than
// exactly one changed row is fatal.
void EditorsFixture::store(int pk, const QString &column, const QVariant &value)
{
    QSqlQuery query(m_data->FDConnectionSeries->database());
    query.prepare(QStringLiteral("update serie set %1 = ? where PK = ?").arg(column));
    query.addBindValue(value);
    query.addBindValue(pk);
    if (!query.exec() || query.numRowsAffected() != 1)
        qFatal("could not store %s of series %d", qPrintable(column), pk);
    series()->Refresh();
}

// A missing row returns a marker naming the key instead of failing, so a comparison shows which
// series was absent.
QVariant EditorsFixture::stored(int pk, const QString &column) const
{
    QSqlQuery query(m_data->FDConnectionSeries->database());
    query.prepare(QStringLiteral("select %1 from serie where PK = ?").arg(column));
    query.addBindValue(pk);
    if (!query.exec() || !query.next())
        return QStringLiteral("<no series %1>").arg(pk);
    return query.value(0);
}

QList<int> EditorsFixture::keys() const
{
    QList<int> result;
    QSqlQuery query(m_data->FDConnectionSeries->database());
    query.exec(QStringLiteral("select PK from serie order by PK"));
    while (query.next())
        result << query.value(0).toInt();
    return result;
}

QStringList genreNames(const StringHolder &messages, int language)
{
    QStringList names;
    // The range FirstGenre to LastGenre is inclusive, read in the given language.
    for (int index = MessageIndex::FirstGenre; index <= MessageIndex::LastGenre; ++index)
        names << messages.at(index, language);
    return names;
}

void addLanguageRows()
{
    QTest::addColumn<int>("language");
    const char *const names[] = {"Portuguese", "German", "English", "Spanish", "French", "Italian"};
    // Row names come from names[language - 1], so LanguageCount must not exceed the six entries.
    for (int language = 1; language <= LanguageDispatcher::LanguageCount; ++language)
        QTest::newRow(names[language - 1]) << language;
}
