/*
 * Checks the linked series the user watches against the show database for new seasons, episodes
 * and status, and lets the user take the new counts into the catalogue. startCheck reads the
 * watched series, lists the unlinked ones in a separate group and runs a WhatsNewCheck. Its
 * progress, waiting, finished and failed signals set m_status and the figures that statusText
 * turns into the status bar line. A finished check is recorded at once and shown as rows, where
 * only rows with higher counts can be ticked; updateTicked stores the ticked counts. m_check is
 * set only while a check runs, and every way a check ends goes through endCheck.
 */
#include "ui/lookup/WhatsNewWindow.h"

#include "data/CatalogueService.h"
#include "data/DataModule.h"
#include "app/UserError.h"
#include "data/Dataset.h"
#include "lang/LanguageDispatcher.h"
#include "lang/LanguageTables.h"
#include "lang/StringHolder.h"
#include "report/StatisticsText.h"
#include "ui/texts/Translator.h"
#include "ui/widgets/ChangeDebouncer.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The composed texts of WhatsNewTexts.Strings.
enum Text {
    // The values are positions in the window's string table, so their order must follow it;
    // statusName reads FirstStatus + i for StatusNames[i].
    NoNews = 0,
    OneWithNews = 1,
    SomeWithNews = 2,
    Checking = 3,
    Waiting = 4,
    Cancelled = 5,
    NothingLinked = 6,
    Updated = 7,
    CheckFailed = 8,
    NotStored = 9,
    FirstStatus = 10, // Running, Ended, To Be Determined, In Development
};

// The show's status as TVmaze names it, in the order of the texts from FirstStatus.
const char *const StatusNames[] = {"Running", "Ended", "To Be Determined", "In Development"};

// The tick has a column of its own, so that the names line up whether their row has one or not.
enum Column { TickColumn, NameColumn, SeasonsColumn, EpisodesColumn, StatusColumn, NextColumn, ColumnCount };

// Sets the object name and returns the same widget, so creating, naming and keeping a widget fit
// on one line.
template <typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Whether the row has seasons or episodes to bring up to date (a status alone has none).
bool hasNewCounts(const lookup::WhatsNewRow &row)
{
    // With 3 seasons and 30 episodes stored, fetched counts of 3 and 32 give true; a row whose
    // show could not be fetched, or whose status alone changed, gives false, so it gets no tick.
    return row.available && (row.available->seasons > row.storedSeasons || row.available->episodes > row.storedEpisodes);
}

// "3", or "2 → 3" when the show has another count; "20 → 30 (+10)" with the growth.
QString countCell(int stored, int aired, bool showGrowth)
{
    // countCell(20, 30, true) gives "20 → 30 (+10)"; countCell(30, 28, true) gives "30 → 28",
    // because the growth is added only when the count went up.
    if (aired == stored)
        return QString::number(stored);
    QString cell = QStringLiteral("%1 → %2").arg(stored).arg(aired);
    if (showGrowth && aired > stored)
        cell += QStringLiteral(" (+%1)").arg(aired - stored);
    return cell;
}

} // namespace

WhatsNewWindow::WhatsNewWindow(DataModule &data, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , settings(lookup::LookupSettings::forThisBuild())
    , m_data(data)
{
    setObjectName(QStringLiteral("TWhatsNew"));
    resize(820, 600);
    auto *column = new QVBoxLayout(this);

    lblIntro = named(new QLabel(this), "lblIntro");
    lblIntro->setWordWrap(true);
    column->addWidget(lblIntro);

    auto *checkRow = new QHBoxLayout;
    btnCheck = named(new QPushButton(this), "btnCheck");
    pbCheck = named(new QProgressBar(this), "pbCheck");
    pbCheck->setTextVisible(false);
    // The progress bar and Cancel show only while a check runs; endCheck hides them again.
    pbCheck->hide();
    btnCancel = named(new QPushButton(this), "btnCancel");
    btnCancel->hide();
    checkRow->addWidget(btnCheck);
    checkRow->addWidget(pbCheck, 1);
    checkRow->addWidget(btnCancel);
    checkRow->addStretch();
    column->addLayout(checkRow);

    lvNews = named(new QTreeWidget(this), "lvNews");
    lvNews->setColumnCount(ColumnCount);
    lvNews->setHeaderLabels(QStringList(ColumnCount, QString())); // the tick's stays without a title
    lvNews->setRootIsDecorated(false);
    lvNews->setUniformRowHeights(true);
    lvNews->setAlternatingRowColors(true);
    // Rows are never selected: the tick is the only thing the user changes in this list.
    lvNews->setSelectionMode(QAbstractItemView::NoSelection);
    // Whole names and figures; the status (or a failure's long reason, whole in its tool tip)
    // takes what is left.
    lvNews->header()->setStretchLastSection(false);
    for (int section = 0; section < ColumnCount; ++section)
        lvNews->header()->setSectionResizeMode(section, section == StatusColumn ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    column->addWidget(lvNews, 3);

    auto *updateRow = new QHBoxLayout;
    btnUpdate = named(new QPushButton(this), "btnUpdate");
    updateRow->addWidget(btnUpdate);
    updateRow->addStretch();
    column->addLayout(updateRow);

    grpNotLinked = named(new QGroupBox(this), "grpNotLinked");
    auto *notLinkedRow = new QHBoxLayout(grpNotLinked);
    lvNotLinked = named(new QListWidget(grpNotLinked), "lvNotLinked");
    btnLookUp = named(new QPushButton(grpNotLinked), "btnLookUp");
    notLinkedRow->addWidget(lvNotLinked, 1);
    notLinkedRow->addWidget(btnLookUp, 0, Qt::AlignTop);
    column->addWidget(grpNotLinked, 1);

    auto *bottomRow = new QHBoxLayout;
    sbWhatsNew = named(new QStatusBar(this), "sbWhatsNew");
    sbWhatsNew->setSizeGripEnabled(false);
    btnClose = named(new QPushButton(this), "btnClose");
    bottomRow->addWidget(sbWhatsNew, 1);
    bottomRow->addWidget(btnClose);
    column->addLayout(bottomRow);

    connect(btnCheck, &QPushButton::clicked, this, &WhatsNewWindow::startCheck);
    connect(btnCancel, &QPushButton::clicked, this, &WhatsNewWindow::cancelCheck);
    connect(btnUpdate, &QPushButton::clicked, this, &WhatsNewWindow::updateTicked);
    connect(btnLookUp, &QPushButton::clicked, this, &WhatsNewWindow::lookUpChosen);
    // Activating a name looks it up, just as the button does.
    connect(lvNotLinked, &QListWidget::itemActivated, this, &WhatsNewWindow::lookUpChosen);
    connect(lvNotLinked, &QListWidget::currentRowChanged, this, &WhatsNewWindow::enableCommands);
    // Each change of a tick re-enables the commands, so Update follows the ticks; showResult
    // blocks these signals while it rebuilds the list.
    connect(lvNews, &QTreeWidget::itemChanged, this, &WhatsNewWindow::enableCommands);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);

    // A lookup saved, an import or a deletion may change which series are linked: the list apart
    // follows while it shows, read once the rows stop changing (a word typed into the quick filter
    // re-reads the rows at every letter, and changes no link).
    m_followLinks = new ChangeDebouncer(this, [this] { readNotLinked(); });
    connect(m_data.catalogue, &CatalogueService::catalogueChanged, m_followLinks, &ChangeDebouncer::changed);
    connect(m_data.qrySeries, &Dataset::rowsReset, m_followLinks, &ChangeDebouncer::changed);
    connect(m_data.qrySeries, &Dataset::rowChanged, m_followLinks, &ChangeDebouncer::changed);

    m_texts = new StringHolder(LanguageTables::whatsNew(), QStringLiteral("WhatsNewTexts.Strings"), m_data.siLangDispatcher, this);
    // After a change of language, the rows (status names, failure reasons and dates in that
    // language's locale) and the status line are rebuilt.
    connect(m_texts, &StringHolder::stringsChanged, this, [this] {
        showResult();
        showStatus();
    });
    auto *siLang = new Translator(this, LanguageTables::whatsNew(), m_data.siLangDispatcher);
    siLang->setObjectName(QStringLiteral("siLang"));
    // At first nothing is ticked or chosen, so only Check is enabled.
    enableCommands();
}

void WhatsNewWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Each showing reads the unlinked series again, so the group is current before any check is
    // run.
    readNotLinked();
}

WhatsNewWindow::~WhatsNewWindow()
{
    // A check still running is cancelled before the window goes.
    if (m_check)
        m_check->cancel();
}

void WhatsNewWindow::startCheck()
{
    // Only one check runs at a time; the disabled button guards clicks, and this guards direct
    // calls.
    if (m_check)
        return;
    QList<lookup::WatchedSeries> watched;
    QList<std::pair<qint64, QString>> notLinked;
    try {
        m_data.catalogue->read([&](const QSqlDatabase &series, const QSqlDatabase &) {
            // Returns the linked series to check and fills notLinked with the key and name of
            // every other watched series.
            watched = lookup::watchedSeries(series, &notLinked);
        });
    } catch (const UserError &error) {
        m_failure = error.text();
        setStatus(Status::Failed);
        return;
    }
    showNotLinked(notLinked);
    // With nothing linked, the previous result is cleared and no check starts.
    if (watched.isEmpty()) {
        m_result = {};
        showResult();
        setStatus(Status::NothingLinked);
        return;
    }

    m_check = new lookup::WhatsNewCheck(settings, this);
    connect(m_check, &lookup::WhatsNewCheck::progress, this, [this](int done, int total) {
        m_done = done;
        m_total = total;
        pbCheck->setRange(0, total);
        pbCheck->setValue(done);
        setStatus(Status::Checking);
    });
    connect(m_check, &lookup::WhatsNewCheck::waiting, this, [this](int seconds) {
        m_waitSeconds = seconds;
        setStatus(Status::Waiting);
    });
    connect(m_check, &lookup::WhatsNewCheck::finished, this, [this](const lookup::WhatsNewResult &result) {
        // endCheck runs first, so Check is enabled again and Update can follow the ticks as soon
        // as the rows are shown.
        endCheck();
        m_result = result;
        // Kept at once, whatever the user ticks: the next check asks only for what changed since.
        try {
            m_data.catalogue->recordWhatsNew(result.checks, {});
            // If storing fails, the result is still shown, with the reason in the status line.
            setStatus(Status::Finished);
        } catch (const UserError &error) {
            m_failure = error.text();
            setStatus(Status::NotStored);
        }
        showResult();
        // Sends the same summary the status line shows after a check.
        emit newsCounted(newsText());
    });
    connect(m_check, &lookup::WhatsNewCheck::failed, this, [this](const ProgramText &why) {
        endCheck();
        m_failure = why;
        setStatus(Status::Failed);
    });
    m_done = 0;
    m_total = int(watched.size());
    pbCheck->setRange(0, 0); // busy until the first show is counted
    pbCheck->show();
    btnCancel->show();
    setStatus(Status::Checking);
    enableCommands();
    m_check->start(watched);
}

void WhatsNewWindow::cancelCheck()
{
    if (!m_check)
        return;
    // The window forgets the check at once, so a new one can be started; its object is deleted
    // later.
    m_check->cancel();
    endCheck();
    setStatus(Status::Cancelled);
}

void WhatsNewWindow::endCheck()
{
    // deleteLater rather than delete, because endCheck is also called from inside the check's own
    // finished and failed signals.
    if (m_check)
        m_check->deleteLater();
    m_check = nullptr;
    pbCheck->hide();
    btnCancel->hide();
    enableCommands();
}

void WhatsNewWindow::updateTicked()
{
    const QList<qint64> ticked = tickedSeries();
    if (ticked.isEmpty())
        return;
    QHash<qint64, std::pair<int, int>> accepted;
    for (const lookup::WhatsNewRow &row : std::as_const(m_result.rows)) {
        // Only rows with new counts are taken; a status change alone has nothing to store.
        if (ticked.contains(row.pk) && hasNewCounts(row))
            accepted.insert(row.pk, {row.available->seasons, row.available->episodes});
    }
    try {
        // The first argument is empty: no checks are recorded again, only the accepted counts.
        m_data.catalogue->recordWhatsNew({}, accepted);
    } catch (const UserError &error) {
        m_failure = error.text();
        setStatus(Status::NotStored);
        return;
    }
    // Those rows now hold what aired; what the user accepted is no longer news.
    for (lookup::WhatsNewRow &row : m_result.rows) {
        if (!accepted.contains(row.pk))
            continue;
        row.storedSeasons = row.available->seasons;
        row.storedEpisodes = row.available->episodes;
        row.statusChanged = false;
    }
    // The number of series updated, used in the Updated text before the news summary.
    m_updated = int(accepted.size());
    showResult();
    setStatus(Status::Updated);
    emit newsCounted(newsText());
}

void WhatsNewWindow::lookUpChosen()
{
    const QListWidgetItem *item = lvNotLinked->currentItem();
    if (item)
        emit lookUpRequested(item->data(Qt::UserRole).toLongLong());
}

void WhatsNewWindow::readNotLinked()
{
    // A pending delayed read is dropped, since this read already covers it.
    m_followLinks->cancel();
    QList<std::pair<qint64, QString>> notLinked;
    try {
        m_data.catalogue->read([&](const QSqlDatabase &series, const QSqlDatabase &) { lookup::watchedSeries(series, &notLinked); });
    } catch (const UserError &) {
        return; // the list stays as it was; the next check says what is wrong
    }
    showNotLinked(notLinked);
}

void WhatsNewWindow::showNotLinked(const QList<std::pair<qint64, QString>> &notLinked)
{
    // The chosen series is kept by its key (0 when none) and chosen again if it is still unlinked
    // after the rebuild.
    const qint64 chosen = lvNotLinked->currentItem() ? lvNotLinked->currentItem()->data(Qt::UserRole).toLongLong() : 0;
    lvNotLinked->clear();
    for (const auto &[pk, name] : notLinked) {
        auto *item = new QListWidgetItem(name, lvNotLinked);
        item->setData(Qt::UserRole, pk);
        if (pk == chosen)
            lvNotLinked->setCurrentItem(item);
    }
    // The group shows only while some watched series is unlinked.
    grpNotLinked->setVisible(!notLinked.isEmpty());
    enableCommands();
}

void WhatsNewWindow::showResult()
{
    // Ticks are read before the list is cleared, so a rebuild keeps the user's ticks on rows that
    // can still be ticked.
    const QList<qint64> ticked = tickedSeries();
    const int language = m_texts->language();
    const QLocale locale = StatisticsText::locale(language);
    const QSignalBlocker quiet(lvNews); // ticks set here are not the user's
    lvNews->clear();
    for (const lookup::WhatsNewRow &row : std::as_const(m_result.rows)) {
        auto *item = new QTreeWidgetItem(lvNews);
        item->setData(TickColumn, Qt::UserRole, row.pk);
        item->setText(NameColumn, row.name);
        // A show that could not be fetched shows what is stored.
        item->setText(SeasonsColumn, countCell(row.storedSeasons, row.available ? row.available->seasons : row.storedSeasons, false));
        item->setText(EpisodesColumn, countCell(row.storedEpisodes, row.available ? row.available->episodes : row.storedEpisodes, true));
        // A row that failed shows its reason, greyed, in the status column; otherwise the fetched
        // status, and the next air date in the locale's short format when there is one.
        if (row.failure) {
            item->setText(StatusColumn, row.failure->in(language));
            item->setToolTip(StatusColumn, item->text(StatusColumn));
            item->setForeground(StatusColumn, palette().brush(QPalette::Disabled, QPalette::Text));
        } else if (row.available) {
            item->setText(StatusColumn, statusName(row.available->status));
            if (row.available->nextAirdate.isValid())
                item->setText(NextColumn, locale.toString(row.available->nextAirdate, QLocale::ShortFormat));
        }
        for (int column = SeasonsColumn; column < ColumnCount; ++column)
            item->setTextAlignment(column, column == StatusColumn ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
        // A row with news is bold in every column.
        if (row.hasNews()) {
            QFont bold = item->font(NameColumn);
            bold.setBold(true);
            for (int column = 0; column < ColumnCount; ++column)
                item->setFont(column, bold);
        }
        // A row without new counts gets no check box, so it can be neither ticked nor returned by
        // tickedSeries.
        Qt::ItemFlags flags = Qt::ItemIsEnabled;
        if (hasNewCounts(row)) {
            flags |= Qt::ItemIsUserCheckable;
            item->setCheckState(TickColumn, ticked.contains(row.pk) ? Qt::Checked : Qt::Unchecked);
        }
        item->setFlags(flags);
    }
    enableCommands();
}

QList<qint64> WhatsNewWindow::tickedSeries() const
{
    QList<qint64> ticked;
    for (int i = 0; i < lvNews->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lvNews->topLevelItem(i);
        if ((item->flags() & Qt::ItemIsUserCheckable) && item->checkState(TickColumn) == Qt::Checked)
            ticked << item->data(TickColumn, Qt::UserRole).toLongLong();
    }
    return ticked;
}

void WhatsNewWindow::enableCommands()
{
    btnCheck->setEnabled(!m_check);
    // Update needs a tick and no check running.
    btnUpdate->setEnabled(!m_check && !tickedSeries().isEmpty());
    btnLookUp->setEnabled(lvNotLinked->currentItem() != nullptr);
}

QString WhatsNewWindow::statusName(const QString &status) const
{
    for (int i = 0; i < int(std::size(StatusNames)); ++i) {
        // The match ignores case; the i-th name gives text FirstStatus + i.
        if (status.compare(QLatin1String(StatusNames[i]), Qt::CaseInsensitive) == 0)
            return m_texts->at(FirstStatus + i);
    }
    return status; // a status the show database added since: as it names it
}

QString WhatsNewWindow::newsText() const
{
    const int withNews = m_result.withNews();
    if (withNews == 0)
        return m_texts->at(NoNews);
    if (withNews == 1)
        return m_texts->at(OneWithNews);
    // With 3 series that have news, the SomeWithNews text is given 3 for its placeholder.
    return m_texts->at(SomeWithNews).arg(withNews);
}

QString WhatsNewWindow::statusText() const
{
    switch (m_status) {
    case Status::Idle:
        return QString();
    case Status::Checking:
        // With 5 of 20 series counted, the Checking text is given 5 and then 20.
        return m_texts->at(Checking).arg(m_done).arg(m_total);
    case Status::Waiting:
        return m_texts->at(Waiting).arg(m_waitSeconds);
    case Status::Finished:
        return newsText();
    case Status::Failed:
        // The reason is given in the current language, or left empty when there is none.
        return m_texts->at(CheckFailed).arg(m_failure ? m_failure->in(m_texts->language()) : QString());
    case Status::NotStored:
        return m_texts->at(NotStored).arg(m_failure ? m_failure->in(m_texts->language()) : QString());
    case Status::Cancelled:
        return m_texts->at(Cancelled);
    case Status::NothingLinked:
        return m_texts->at(NothingLinked);
    case Status::Updated:
        // For example, after updating 2 series: the Updated text with 2, a dot, then the news
        // summary.
        return m_texts->at(Updated).arg(m_updated) + QStringLiteral(" · ") + newsText();
    }
    return QString();
}

void WhatsNewWindow::setStatus(Status status)
{
    m_status = status;
    showStatus();
}

void WhatsNewWindow::showStatus()
{
    // No timeout is given, so the message stays until the next status replaces it.
    sbWhatsNew->showMessage(statusText());
}
