/*
 * Runs the lookup against the series dataset. ActionLookupExecute reads the current row and any
 * stored link for it, builds the sources through makeSources and runs LookupDialog through
 * runDialog. It then writes the ticked values into the row and keeps the dialog's link as pending.
 * The dataset's signals settle that link: rowChanged with a row stores it under the row's PK, and
 * a return to browsing still in force one event-loop turn later drops it.
 */
#include "ui/lookup/LookupCommands.h"

#include "data/DataModule.h"
#include "data/DatabaseConnection.h"
#include "data/Dataset.h"
#include "lookup/ShowMapping.h"
#include "app/SettingsFile.h"
#include "lang/LanguageDispatcher.h"
#include "lookup/TmdbClient.h"
#include "lookup/TvmazeClient.h"
#include "ui/lookup/LookupDialog.h"
#include "ui/lookup/ShowDatabaseKeyDialog.h"

#include <QTimer>

LookupCommands::LookupCommands(DataModule &data, QWidget *window, const QString &settingsPath, QObject *parent)
    : QObject(parent)
    , runDialog([](LookupDialog &dialog) { return dialog.exec(); })
    , runKeyDialog([](ShowDatabaseKeyDialog &dialog) { return dialog.exec(); })
    , m_data(data)
    , m_window(window)
    , m_settingsPath(settingsPath)
{
    // TVmaze is always offered; TMDB is added only when the settings give a non-empty key.
    makeSources = [this] {
        std::vector<std::unique_ptr<lookup::ShowSource>> sources;
        sources.push_back(std::make_unique<lookup::TvmazeClient>());
        QString key;
        try {
            key = showDatabaseKey(m_settingsPath);
        } catch (const UserError &) {
            // Settings that cannot be read hold no key to use.
        }
        if (!key.isEmpty()) {
            LanguageDispatcher *dispatcher = m_data.siLangDispatcher;
            sources.push_back(std::make_unique<lookup::TmdbClient>(key, [dispatcher] {
                // Passed as a function rather than a value, so the client reads the active
                // language when it calls it; without a dispatcher it is Portuguese.
                return dispatcher ? dispatcher->ActiveLanguage() : int(LanguageDispatcher::Portuguese);
            }));
        }
        return sources;
    };
    Dataset *series = m_data.qrySeries;
    // A post reports the saved row after leaving editing; a cancel reports none. So the link
    // waits until the event loop runs again: a post stores it, anything else drops it.
    connect(series, &Dataset::rowChanged, this, &LookupCommands::storePendingLink);
    connect(series, &Dataset::stateChanged, this, [this](Dataset::State state) {
        if (state == Dataset::State::Browse && m_pendingLink)
            QTimer::singleShot(0, this, [this] {
                // An edit begun again before the timer fires keeps the link waiting.
                if (m_data.qrySeries->state() == Dataset::State::Browse)
                    m_pendingLink.reset();
            });
    });
}

LookupCommands::~LookupCommands() = default;

bool LookupCommands::canLookUp() const
{
    return m_data.qrySeries->Active();
}

void LookupCommands::ActionLookupExecute()
{
    Dataset &series = *m_data.qrySeries;
    if (!series.Active())
        return;
    QHash<QString, QVariant> current;
    const bool hasRow = series.isEditing() || !series.IsEmpty();
    if (hasRow) {
        for (const QString &column : lookup::filledColumns())
            current.insert(column, series.value(column));
    }
    // A series filled from a show before goes straight to that show.
    std::optional<SeriesLinks::Link> linked;
    // A row being inserted has no saved PK, so no link is looked up for it.
    const qint64 pk = hasRow && series.state() != Dataset::State::Insert ? series.value(QStringLiteral("PK")).toLongLong() : 0;
    if (pk > 0)
        linked = SeriesLinks::find(m_data.FDConnectionSeries->database(), pk);
    // Declared before the dialog, so they are destroyed after it; the dialog borrows raw pointers
    // and cancels them in its own destructor.
    const std::vector<std::unique_ptr<lookup::ShowSource>> sources = makeSources();
    QList<lookup::ShowSource *> offered;
    for (const std::unique_ptr<lookup::ShowSource> &source : sources)
        offered << source.get();
    LookupDialog dialog(offered, m_data.siLangDispatcher, current, current.value(QStringLiteral("nome_serie")).toString(), linked,
                        m_window);
    if (runDialog(dialog) != QDialog::Accepted)
        return;
    const QHash<QString, QVariant> values = dialog.chosenValues();
    if (values.isEmpty())
        return;
    if (!series.isEditing())
        series.Edit(); // on an empty catalogue this begins a new series
    for (auto value = values.cbegin(); value != values.cend(); ++value)
        series.FieldByName(value.key()).setValue(value.value());
    m_pendingLink = dialog.link();
}

void LookupCommands::ActionShowDatabaseKeyExecute()
{
    ShowDatabaseKeyDialog dialog(m_settingsPath, m_data.siLangDispatcher, m_window);
    runKeyDialog(dialog);
}

void LookupCommands::storePendingLink(int row)
{
    if (!m_pendingLink || row < 0)
        return;
    const SeriesLinks::Link link = *std::exchange(m_pendingLink, std::nullopt);
    Dataset &series = *m_data.qrySeries;
    const qint64 pk = series.value(QStringLiteral("PK")).toLongLong();
    if (pk > 0)
        SeriesLinks::store(m_data.FDConnectionSeries->database(), pk, link);
}
