/*
 * Builds the catalogue's main window: messages, menus, tool bar, detail panel, grid and status
 * bar. It then wires each command in the action list to the record, attachment, sort, transfer,
 * print, lookup, password, update or language command objects, adding enabling rules where they
 * exist. Handlers and start-up steps run through the general error report, so a failing step is
 * shown and the window carries on. Creation runs the update check, loads the settings and brings
 * the genres to the active language; the first real show opens the datasets. Closing asks about an
 * unsaved edit, and destruction runs the shutdown steps once.
 */
#include "ui/MainWindow.h"

#include "app/CatalogueBackups.h"
#include "app/ErrorBoundary.h"
#include "app/Shutdown.h"
#include "app/UserNotifier.h"
#include "app/uSettings.h"
#include "app/WindowPlacement.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "data/CatalogueService.h"
#include "ui/PasswordDialogs.h"
#include "data/GenreVocabulary.h"
#include "lang/LanguageDispatcher.h"
#include "lang/LanguageTables.h"
#include "lang/MessageIndex.h"
#include "lang/StringHolder.h"
#include "ui/AboutWindow.h"
#include "ui/ActionList.h"
#include "ui/art/Art.h"
#include "ui/commands/AttachmentCommands.h"
#include "ui/commands/PrintCommands.h"
#include "ui/commands/RecordCommands.h"
#include "ui/commands/TransferCommands.h"
#include "ui/lookup/LookupCommands.h"
#include "ui/ComponentTexts.h"
#include "ui/editors/DesktopAlert.h"
#include "ui/editors/GenreSelection.h"
#include "ui/editors/SatisfactionLevel.h"
#include "ui/GeneralErrorReport.h"
#include "ui/LanguageCommands.h"
#include "ui/PictureBox.h"
#include "ui/SeriesGrid.h"
#include "ui/SortCommands.h"
#include "ui/stats/StatisticsWindow.h"
#include "ui/lookup/WhatsNewWindow.h"
#include "ui/texts/FontFaces.h"
#include "ui/texts/Translator.h"
#include "ui/update/UpdateCommands.h"
#include "ui/widgets/DialogFileChooser.h"
#include "ui/widgets/FilterBox.h"
#include "ui/widgets/MessageBox.h"
#include "ui/widgets/RecordNavigator.h"
#include "ui/widgets/StatusBar.h"

#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

using SeriesQueries::SortAttribute;

namespace {

// The update component, its wizard and the wizard's six language sets: the window's table gives
// them their settings and texts, which they hold until the update check uses them.
const char *const UpdateComponents[] = {
    "WebUpdate",
    "WebUpdateWizard",
    "WebUpdateWizardPortugese",
    "WebUpdateWizardGerman",
    "WebUpdateWizardEnglish",
    "WebUpdateWizardSpanish",
    "WebUpdateWizardFrench",
    "WebUpdateWizardItalian",
};

// 8 points at 96 dots per inch is 8 × 96 / 72 = 10.67 pixels, rounded to 11.
constexpr int WindowFontPixels = 11; // Tahoma 8 point

} // namespace

MainWindow::MainWindow(DataModule &dataModule, const QString &programFolder, UserNotifier &notifier, QWidget *parent)
    : QMainWindow(parent)
    , m_data(dataModule)
    , m_programFolder(programFolder)
    , m_notifier(notifier)
    , m_errors(std::make_unique<GeneralErrorReport>(notifier, [this] { return windowTitle(); }))
{
    setObjectName(QStringLiteral("TdlgMainMenu"));
    setWindowIcon(Art::appIcon());
    QFont face = font();
    face.setFamilies(FontFaces::families(QStringLiteral("Tahoma")));
    face.setPixelSize(WindowFontPixels);
    setFont(face);

    // Non-visual components first: the panels use the messages and the notice.
    JvStrHolder = new StringHolder(LanguageTables::mainWindow(), QStringLiteral("JvStrHolder.Strings"),
                                   m_data.siLangDispatcher, this);
    LMDmsg = new MessageBox(this);
    JvDesktopAlert = new DesktopAlert(this);
    // Each ComponentTexts becomes a direct child named after its component; createUpdateCommands
    // later finds the wizard texts by that name.
    for (const char *name : UpdateComponents)
        new ComponentTexts(QLatin1String(name), this);
    m_actions = new ActionList(*m_errors, this);

    createActions();
    createMenus();
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("pnlClient"));
    setCentralWidget(client);
    auto *column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(createToolBar(client));
    auto *middle = new QHBoxLayout;
    middle->setSpacing(0);
    middle->addWidget(createDetailPanel(client));
    middle->addWidget(createRightSide(client));
    column->addLayout(middle);
    // createGrid sets JvDBGrid, which the next line places below the middle row.
    createGrid(client);
    column->addWidget(JvDBGrid);
    JvStatusBar = new StatusBar(this);
    JvStatusBar->setMessages(JvStrHolder);
    setStatusBar(JvStatusBar);

    // The sort commands: each attribute command chooses its attribute, in menu order.
    const std::pair<QAction *, SortAttribute> sortAttributes[] = {
        {AtNumber, SortAttribute::Number},
        {AtNomeSerie, SortAttribute::SeriesName},
        {AtNomeOriginal, SortAttribute::OriginalName},
        {AtGenero, SortAttribute::Genre},
        {AtFormato, SortAttribute::Format},
        {AtYear, SortAttribute::Year},
        {AtProducer, SortAttribute::Producer},
        {AtSeasons, SortAttribute::Seasons},
        {AtSatisfaction, SortAttribute::Satisfaction},
    };
    // Collected in the table's order and handed to SortCommands as its attribute commands.
    QList<QAction *> attributeCommands;
    for (const auto &[action, attribute] : sortAttributes) {
        attributeCommands << action;
        // m_sort is read only when the command runs, so it can be created after this loop.
        m_actions->setExecute(action, [this, attribute] { m_sort->chooseAttribute(attribute); });
    }
    // The sort commands work on qrySeries and are given the two direction commands alongside the
    // attribute commands.
    m_sort = std::make_unique<SortCommands>(m_data.qrySeries, attributeCommands, AtAscendent, AtDescendant);
    m_actions->setExecute(AtAscendent, [this] { m_sort->chooseDirection(true); });
    m_actions->setExecute(AtDescendant, [this] { m_sort->chooseDirection(false); });
    m_actions->setExecute(ActionClose, [this] { ActionCloseExecute(); });
    m_actions->setExecute(ActionAbout, [this] { ActionAboutExecute(); });

    bindControls();
    createEditingCommands();
    createUpdateCommands();
    createLanguageCommands();
    // Each state change updates the unsaved mark and, back in browsing, the count.
    connect(m_data.qrySeries, &Dataset::stateChanged, this, &MainWindow::dsqrySeriesStateChange);
    // Rows read anew (an import, a filter, a sort) may be more or fewer.
    connect(m_data.qrySeries, &Dataset::rowsReset, this, [this] {
        // Nothing is counted before the first show; while a row is being edited, the count waits
        // for the return to browsing.
        if (m_shown && m_data.qrySeries->state() == Dataset::State::Browse)
            showRecordCount();
    });
    connect(DBYear, &QLineEdit::textChanged, this, &MainWindow::DBYearChange);
    connect(JvDBGrid, &SeriesGrid::entered, this, &MainWindow::JvDBGridEnter);
    connect(JvDBImage, &PictureBox::mouseMoved, this, &MainWindow::JvDBImageMouseMove);
    connect(LMDDBNavigator, &RecordNavigator::NavBtnClick, this, &MainWindow::LMDDBNavigatorNavBtnClick);
    // Errors that the navigator, genre and satisfaction editors report as signals go to the same
    // report as errors thrown by handlers.
    const auto report = [this](const QString &message) { m_errors->report(message); };
    connect(LMDDBNavigator, &RecordNavigator::moveFailed, this, report);
    connect(m_genres, &GenreSelection::errorOccurred, this, report);
    connect(m_satisfaction, &SatisfactionLevel::errorOccurred, this, report);

    siLang = new Translator(this, LanguageTables::mainWindow(), m_data.siLangDispatcher);
    siLang->setObjectName(QStringLiteral("siLang"));
    m_catalogueTexts = new StringHolder(LanguageTables::catalogueTools(), QStringLiteral("CatalogueTexts.Strings"),
                                        m_data.siLangDispatcher, this);
    m_catalogueTranslator = new Translator(this, LanguageTables::catalogueTools(), m_data.siLangDispatcher);
    m_catalogueTranslator->setObjectName(QStringLiteral("siLangCatalogueTools"));
    auto *passwordTranslator = new Translator(this, LanguageTables::passwordMenu(), m_data.siLangDispatcher);
    passwordTranslator->setObjectName(QStringLiteral("siLangPassword"));
    auto *keyTranslator = new Translator(this, LanguageTables::showDatabaseKeyMenu(), m_data.siLangDispatcher);
    keyTranslator->setObjectName(QStringLiteral("siLangShowDatabaseKey"));
    auto *whatsNewTranslator = new Translator(this, LanguageTables::whatsNewMenu(), m_data.siLangDispatcher);
    whatsNewTranslator->setObjectName(QStringLiteral("siLangWhatsNew"));
    // The hint on show was worded by the language left; the pointer need not move to renew it.
    connect(m_data.siLangDispatcher, &LanguageDispatcher::languageChanged, this, [this](int language, int previous) {
        // The hint is reworded from the previous language into the new one. The tables of every
        // translator on this window, and the print commands' table, are passed in.
        JvStatusBar->rewordHint({&LanguageTables::mainWindow(), &LanguageTables::catalogueTools(), &LanguageTables::printCommands(),
                                 &LanguageTables::passwordMenu(), &LanguageTables::showDatabaseKeyMenu(), &LanguageTables::whatsNewMenu()},
                                previous, language);
    });
    // The filtered count is worded by this holder's first string, so a language change shows the
    // count again.
    connect(m_catalogueTexts, &StringHolder::stringsChanged, this, [this] { showRecordCount(); });
    // m_fileChooser was already set by createEditingCommands; setFileChooser later swaps it in
    // each command that opens files.
    m_transfers = new TransferCommands(m_data, *m_catalogueTexts, *LMDmsg, *m_fileChooser, this);
    m_actions->setExecute(ActionExport, [this] { m_transfers->ActionExportExecute(); });
    m_actions->setExecute(ActionImport, [this] { m_transfers->ActionImportExecute(); });
    m_printTexts = new StringHolder(LanguageTables::printCommands(), QStringLiteral("PrintTexts.Strings"), m_data.siLangDispatcher, this);
    m_printTranslator = new Translator(this, LanguageTables::printCommands(), m_data.siLangDispatcher);
    m_printTranslator->setObjectName(QStringLiteral("siLangPrintCommands"));
    m_prints = new PrintCommands(m_data, *m_printTexts, *LMDmsg, *m_fileChooser, this);
    m_actions->setExecute(ActionPrint, [this] { m_prints->ActionPrintExecute(); });
    m_actions->setExecute(ActionExportPdf, [this] { m_prints->ActionExportPdfExecute(); });
    m_actions->setExecute(ActionExportHtml, [this] { m_prints->ActionExportHtmlExecute(); });
    m_actions->setExecute(ActionStatistics, [this] { ActionStatisticsExecute(); });
    // The lookup commands get the settings file's path along with the data and this window.
    m_lookup = new LookupCommands(m_data, this, settingsPath(), this);
    m_actions->setExecute(ActionLookup, [this] { m_lookup->ActionLookupExecute(); });
    m_actions->setExecute(ActionShowDatabaseKey, [this] { m_lookup->ActionShowDatabaseKeyExecute(); });
    m_actions->setUpdate(ActionLookup, [this] { return m_lookup->canLookUp(); });
    m_actions->setExecute(ActionWhatsNew, [this] { ActionWhatsNewExecute(); });
    // The password command reads the active language on demand, and it can start an export through
    // the transfer commands.
    m_password = new PasswordCommand(*m_data.catalogue, *LMDmsg, [this] { return activeLanguage(); },
                                     [this] { m_transfers->ActionExportExecute(); }, this);
    m_actions->setExecute(ActionPassword, [this] { m_password->ActionPasswordExecute(); });
    connect(edtFilter, &QLineEdit::textChanged, this, &MainWindow::applyFilter);
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this, [this] {
        edtFilter->setFocus(Qt::ShortcutFocusReason);
        edtFilter->selectAll();
    });
    // Done once here; changeEvent repeats both steps on later font changes.
    shareFontWithPopups();
    fixClientArea();
    // Every enabling rule is applied once before FormCreate loads the settings.
    m_actions->updateActions();
    // Runs last, once every command object and connection exists, because it starts the update
    // check and loads the settings.
    FormCreate();
}

MainWindow::~MainWindow()
{
    // The application-wide filter installed by createEditingCommands is removed before the
    // shutdown steps run.
    qApp->removeEventFilter(this);
    // FormDestroy runs the shutdown at most once, even when endRun has already called it.
    FormDestroy();
}

void MainWindow::createEditingCommands()
{
    auto dialog = std::make_unique<DialogFileChooser>(this);
    // The work files and the backups are the program's alone: no dialog offers them.
    dialog->setHiddenFolders({uSettings::ProgramPaths::forFolder(m_programFolder).WorkFolder,
                              QDir(m_programFolder).filePath(backups::FolderName)});
    // The window owns the dialog; m_fileChooser points at it until setFileChooser supplies another
    // chooser.
    m_fileDialog = std::move(dialog);
    m_fileChooser = m_fileDialog.get();
    Dataset &series = *m_data.qrySeries;
    m_records = new RecordCommands(series, *JvStrHolder, *LMDmsg, this);
    // The attachment commands work through the record commands as well as through the series
    // dataset.
    m_attachments = new AttachmentCommands(series, *m_records, *JvStrHolder, *LMDmsg, *m_fileChooser, this);
    connect(m_records, &RecordCommands::recordCountChanged, this, [this] { showRecordCount(); });
    // A new series starts with an empty picture box and with the focus in the name box.
    connect(m_records, &RecordCommands::newSeriesStarted, this, [this] {
        JvDBImage->clear();
        DBNome->setFocus();
    });

    RecordCommands *records = m_records;
    m_actions->setExecute(ActionNew, [records] { records->ActionNewExecute(); });
    m_actions->setExecute(ActionSave, [records] { records->ActionSaveExecute(); });
    m_actions->setExecute(ActionCancel, [records] { records->ActionCancelExecute(); });
    m_actions->setExecute(ActionDelete, [records] { records->ActionDeleteExecute(); });
    m_actions->setUpdate(ActionSave, [records] { return records->ActionSaveUpdate(); });
    m_actions->setUpdate(ActionCancel, [records] { return records->ActionCancelUpdate(); });
    // New follows Save's rule (asked directly, so the order in which rules run does not matter).
    m_actions->setUpdate(ActionNew, [records] { return records->ActionNewUpdate(records->ActionSaveUpdate()); });
    m_actions->setUpdate(ActionDelete, [records] { return records->ActionDeleteUpdate(); });

    AttachmentCommands *attachments = m_attachments;
    // Each row pairs a command with the member functions for its action and its enabling rule; the
    // loop binds both to the attachment commands.
    const std::tuple<QAction *, void (AttachmentCommands::*)(), bool (AttachmentCommands::*)() const> commands[] = {
        {ActionAddPicture, &AttachmentCommands::ActionAddPictureExecute, &AttachmentCommands::ActionAddPictureUpdate},
        {ActionChangePicture, &AttachmentCommands::ActionChangePictureExecute, &AttachmentCommands::ActionChangePictureUpdate},
        {ActionDelPicture, &AttachmentCommands::ActionDelPictureExecute, &AttachmentCommands::ActionDelPictureUpdate},
        {ActionAddText, &AttachmentCommands::ActionAddTextExecute, &AttachmentCommands::ActionAddTextUpdate},
        {ActionChangeText, &AttachmentCommands::ActionChangeTextExecute, &AttachmentCommands::ActionChangeTextUpdate},
        {ActionDelText, &AttachmentCommands::ActionDelTextExecute, &AttachmentCommands::ActionDelTextUpdate},
    };
    for (const auto &[action, execute, update] : commands) {
        m_actions->setExecute(action, [attachments, execute] { (attachments->*execute)(); });
        m_actions->setUpdate(action, [attachments, update] { return (attachments->*update)(); });
    }
    // Ctrl+C is Cancel while a series is being edited, and Copy in a box otherwise.
    qApp->installEventFilter(this);
}

void MainWindow::createUpdateCommands()
{
    // Finds a wizard's texts by component name among the window's direct children; an unknown
    // component gives an empty text.
    const auto wizardTexts = [this](const QString &component, const QString &property) {
        const auto *texts = findChild<ComponentTexts *>(component, Qt::FindDirectChildrenOnly);
        return texts ? texts->text(property) : QString();
    };
    const auto activeLanguage = [this] { return m_data.siLangDispatcher->ActiveLanguage(); };
    // Before the window is shown (the run at start) it closes once the message loop runs.
    const auto endRun = [this] {
        // Once the window is shown, close() reports whether it really closed. Before that, the
        // close is queued and true is returned.
        if (isVisible())
            return close();
        QTimer::singleShot(0, this, &QWidget::close);
        return true;
    };
    m_updates = new UpdateCommands(m_programFolder, *JvStrHolder, *LMDmsg, wizardTexts, activeLanguage, endRun, this);
    m_actions->setExecute(ActionUpdates, [this] { m_updates->ActionUpdatesExecute(); });
}

void MainWindow::setFileChooser(FileChooser *chooser)
{
    // Null returns to the window's own dialog. The choice is then given to every command object
    // that opens files.
    m_fileChooser = chooser ? chooser : m_fileDialog.get();
    m_attachments->setFileChooser(*m_fileChooser);
    m_transfers->setFileChooser(*m_fileChooser);
    m_prints->setFileChooser(*m_fileChooser);
}

// ---- creation, showing, closing ----

QString MainWindow::settingsPath() const
{
    return uSettings::ProgramPaths::forFolder(m_programFolder).SettingsDatPath;
}

void MainWindow::FormCreate()
{
    // Runs before the settings load; an error here is reported and start-up goes on.
    m_errors->run([this] { m_updates->DoUpdate(); });
    // The program's own messages follow the window's language from now on.
    connect(m_data.siLangDispatcher, &LanguageDispatcher::languageChanged, this,
            [](int language) { ProgramText::setLanguage(language); });
    // The settings choose the language, the position, the size and the sort order.
    m_errors->run([this] { m_placedBySettings = LoadSettings(*this, settingsPath()); });
    // Set directly as well, in case loading the settings sent no language change signal.
    ProgramText::setLanguage(activeLanguage());
    // Runs after the language is settled, so stored genre names are brought to the language the
    // window will show.
    m_errors->run([this] { bringGenresToActiveLanguage(); });
    // Placing the window brings it back to its normal state: the settings' state comes after.
    const bool maximized = isMaximized();
    // Placing may take the window out of the maximised state, so that state is read before and set
    // again after.
    placeWindow();
    if (maximized)
        setWindowMaximized(true);
}

void MainWindow::placeWindow()
{
    // Without a primary screen, the window stays where it is.
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return;
    // A position from the settings is checked against the available area of every screen, with the
    // primary screen's area given too. Without settings, the window is centred in the primary
    // screen's available area.
    if (m_placedBySettings) {
        QList<QRect> screens;
        for (const QScreen *screen : QGuiApplication::screens())
            screens << screen->availableGeometry();
        move(visibleWindowPosition(QRect(pos(), size()), screens, primary->availableGeometry()));
    } else {
        move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), primary->availableGeometry()).topLeft());
    }
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first show that does not come from the window system runs FormShow; a restore from
    // minimised sends spontaneous shows, which are skipped.
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        FormShow();
    }
}

void MainWindow::FormShow()
{
    // A step that fails is reported and ends the steps; the window shows all the same.
    m_errors->run([this] {
        // The datasets open only at the first show; the genre list, the sort query and the count
        // read them afterwards, and a failure skips the remaining steps.
        m_data.openDatasets();
        refillGenreList(activeLanguage());
        m_sort->rebuildQuery();
        imgLCD->setPixmap(Art::picture(QStringLiteral("TV_LED"), QSize(96, 96), devicePixelRatioF()));
        showRecordCount();
        LMDDBNavigator->setFocus();
    });
}

void MainWindow::showRecordCount()
{
    const Dataset *series = m_data.qrySeries;
    // No sort object, no filter or a closed series shows the plain row count. Otherwise the first
    // placeholder gets the rows shown and the second the table's rows, e.g. 12 and 340.
    if (!m_sort || !m_sort->isFiltered() || !series->Active()) {
        lblCount->setText(QString::number(series->RecordCount()));
        return;
    }
    // The filtered wording reads the texts and the table's row count, which can fail, so it runs
    // through the error report.
    m_errors->run([&] {
        lblCount->setText(m_catalogueTexts->at(0).arg(series->RecordCount()).arg(series->tableRowCount()));
    });
}

void MainWindow::applyFilter(const QString &words)
{
    // The count is shown again even when setting the filter failed.
    m_errors->run([&] { m_sort->setFilter(words); });
    showRecordCount();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The close goes ahead only when the close query allows it; ending the pause lets a waiting
    // language switch return, and no later pause starts.
    if (FormCloseQuery()) {
        event->accept();
        m_languages->endPause();
    } else {
        event->ignore();
    }
}

bool MainWindow::FormCloseQuery()
{
    // While browsing, nothing is unsaved and the window closes without asking.
    if (!m_data.qrySeries->isEditing())
        return true;
    const QString text = JvStrHolder->at(MessageIndex::UnsavedOnClose) + QStringLiteral("\r\r")
                         + JvStrHolder->at(MessageIndex::ReallyClose);
    const MessageButton answer = LMDmsg->Execute(JvStrHolder->at(MessageIndex::Attention), text, DialogType::Warning,
                                                 MessageButton::Yes | MessageButton::No, 1, 0);
    // Only Yes closes: No, Esc or the box's close button keep the window and the edit.
    if (answer != MessageButton::Yes)
        return false;
    // Connections are closed and settings are saved before closing. A failure here is reported,
    // and the window still closes.
    m_errors->run([this] {
        m_data.closeConnections();
        SaveSettings(*this, settingsPath());
    });
    return true;
}

bool MainWindow::FormDestroy()
{
    // A repeated call does no work and returns the sealed result of the first run.
    if (m_destroyed)
        return m_sealed;
    m_destroyed = true;
    ShutdownSteps steps;
    steps.saveSettings = [this] { SaveSettings(*this, settingsPath()); };
    steps.closeConnections = [this] { m_data.closeConnections(); };
    // The shutdown gets the program's paths and both steps; its sealed result is kept for later
    // calls and for endRun.
    m_sealed = runShutdown(uSettings::ProgramPaths::forFolder(m_programFolder), steps, m_notifier).sealed;
    return m_sealed;
}

bool MainWindow::endRun()
{
    return FormDestroy();
}

void MainWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // siLang is set late in the constructor, so font changes made during construction are skipped;
    // the constructor makes both calls itself.
    if (event->type() == QEvent::FontChange && siLang) {
        shareFontWithPopups();
        fixClientArea();
    }
}

void MainWindow::shareFontWithPopups()
{
    // Menus and drop-down lists are windows of their own and do not inherit the window's font.
    for (QMenu *menu : findChildren<QMenu *>())
        menu->setFont(font());
    for (QComboBox *combo : findChildren<QComboBox *>()) {
        // Both the drop-down's popup window and the list view inside it get the font.
        combo->view()->window()->setFont(font());
        combo->view()->setFont(font());
    }
}

// ---- commands ----

void MainWindow::ActionCloseExecute()
{
    close();
}

void MainWindow::ActionStatisticsExecute()
{
    // Created on first use and kept as a child; each call only brings it forward.
    if (!m_statistics)
        m_statistics = new StatisticsWindow(m_data, this);
    m_statistics->show();
    m_statistics->raise();
    m_statistics->activateWindow();
}

void MainWindow::ActionWhatsNewExecute()
{
    // Only the first call connects the window, centres it on this one and starts its check. Later
    // calls only show it and bring it forward.
    const bool first = !m_whatsNew;
    if (first) {
        m_whatsNew = new WhatsNewWindow(m_data, this);
        connect(m_whatsNew, &WhatsNewWindow::lookUpRequested, this, &MainWindow::lookUpSeries);
        connect(m_whatsNew, &WhatsNewWindow::newsCounted, JvStatusBar, &StatusBar::setHint);
        // This window's centre minus the new window's own centre point gives the position that
        // centres it here.
        m_whatsNew->move(geometry().center() - m_whatsNew->rect().center());
    }
    m_whatsNew->show();
    m_whatsNew->raise();
    m_whatsNew->activateWindow();
    if (first)
        m_whatsNew->startCheck();
}

void MainWindow::lookUpSeries(qint64 pk)
{
    // If the key is not found under a filter, the filter is cleared and the lookup tried once
    // more. Clearing the box runs applyFilter through textChanged before the second try.
    m_errors->run([&] {
        Dataset &series = *m_data.qrySeries;
        const QString key = QStringLiteral("PK");
        if (!series.Locate(key, pk)) {
            if (edtFilter->text().isEmpty())
                return; // deleted since the list was read; the list follows
            edtFilter->clear();
            if (!series.Locate(key, pk))
                return;
        }
        // When the row is found, it is current, this window comes forward and the lookup command
        // runs on it.
        activateWindow();
        m_lookup->ActionLookupExecute();
    });
}

void MainWindow::ActionAboutExecute()
{
    AboutWindow::showModal(*m_data.siLangDispatcher, this);
}

// ---- languages ----

void MainWindow::createLanguageCommands()
{
    // The rewrite is this window's RewriteGenres, the cancel is the record commands' Cancel, and
    // an abort is shown as a warning notice.
    LanguageCommands::Steps steps;
    steps.rewriteGenres = [this](int oldLanguage) { RewriteGenres(oldLanguage); };
    steps.cancelEdit = [this] { m_records->ActionCancelExecute(); };
    steps.saveSettings = [this] { SaveSettings(*this, settingsPath()); };
    steps.reportAbort = [this](const QString &caption, const QString &text) {
        m_notifier.notify(UserNotifier::Icon::Warning, caption, text);
    };
    m_languages = new LanguageCommands(*m_data.siLangDispatcher, *JvStrHolder, *LMDmsg, std::move(steps), this);
    // Each language command switches to its language and is enabled for every language except the
    // active one.
    const std::pair<QAction *, int> commands[] = {
        {ActPortuguese, LanguageDispatcher::Portuguese}, {ActDeutsch, LanguageDispatcher::German},
        {ActEnglish, LanguageDispatcher::English},       {ActEspanol, LanguageDispatcher::Spanish},
        {ActFrancais, LanguageDispatcher::French},       {ActItaliano, LanguageDispatcher::Italian},
    };
    LanguageCommands *languages = m_languages;
    for (const auto &[action, language] : commands) {
        m_actions->setExecute(action, [languages, language] { languages->switchTo(language); });
        m_actions->setUpdate(action, [languages, language] { return languages->canSwitchTo(language); });
    }
}

void MainWindow::refillGenreList(int language)
{
    m_genres->refill(GenreVocabulary::names(language));
}

void MainWindow::RewriteGenres(int oldLanguage)
{
    // The scope guard restores the normal cursor on every exit, including the throws below.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto normalCursor = qScopeGuard([] { QGuiApplication::restoreOverrideCursor(); });
    const int language = activeLanguage();
    refillGenreList(language);
    const TranslationRow *copyright = LanguageTables::mainWindow().find(QStringLiteral("JvStatusBar"), QStringLiteral("Panels[3].Text"));
    JvStatusBar->setPanelText(StatusBar::CopyrightPanel, QString());
    if (copyright && !copyright->isEmpty(language))
        JvStatusBar->setPanelText(StatusBar::CopyrightPanel, copyright->text(language));

    try {
        // Every failure of the stored rewrite restores the old language's genre list and is thrown
        // on as LanguageSwitchAborted. LanguageCommands answers it by returning to the old
        // language. A refused typed value keeps the Refusal cause; anything else counts as a
        // database cause.
        m_data.catalogue->rewriteGenres(oldLanguage, language);
    } catch (const TypedValueRefused &error) {
        refillGenreList(oldLanguage);
        throw LanguageSwitchAborted(error.text(), LanguageSwitchAborted::Cause::Refusal);
    } catch (const UserError &error) {
        // Nothing was stored: the switch goes back, the cause kept as a named text so that it
        // is worded in the language the window returns to.
        refillGenreList(oldLanguage);
        throw LanguageSwitchAborted(error.text());
    } catch (...) {
        refillGenreList(oldLanguage);
        throw LanguageSwitchAborted(ErrorBoundary::currentErrorText());
    }
}

void MainWindow::bringGenresToActiveLanguage()
{
    // A returned value ends the step. No value shows a warning with the notice text in the active
    // language; a missing table row gives an empty text.
    const std::optional<int> stored = m_data.catalogue->bringGenresToLanguage(activeLanguage());
    if (stored)
        return;
    const TranslationRow *notice =
        LanguageTables::languages().find(QStringLiteral("GenreVocabularyUnknown"), QStringLiteral("Caption"));
    m_notifier.notify(UserNotifier::Icon::Warning, JvStrHolder->at(MessageIndex::Attention),
                      notice ? notice->text(activeLanguage()) : QString());
}

// ---- events ----

void MainWindow::applyStalePictureRule()
{
    Dataset *series = m_data.qrySeries;
    m_errors->run([&] {
        // The picture box is cleared when the series is closed, has no current row or the row's
        // imagem field is empty, so another row's picture is not left on show.
        if (!series->Active() || series->RecNo() < 0 || series->FieldByName(QStringLiteral("imagem")).AsBytes().isEmpty())
            JvDBImage->clear();
    });
}

void MainWindow::JvDBGridEnter()
{
    applyStalePictureRule();
}

void MainWindow::JvDBImageMouseMove()
{
    applyStalePictureRule();
}

void MainWindow::LMDDBNavigatorNavBtnClick()
{
    // After a navigator button, the focus moves to the synopsis box before the picture rule runs.
    JvDBRichEdit->setFocus();
    applyStalePictureRule();
}

void MainWindow::dsqrySeriesStateChange()
{
    // The status bar shows the unsaved mark exactly while the series is being edited.
    ShowChangeState(m_data.qrySeries->isEditing());
    // Back to browsing, the rows are all stored ones: whatever stored a new row (Save, a genre
    // tick, a picture) or dropped one, the count says so. While a new row waits it is not counted.
    if (m_shown && m_data.qrySeries->state() == Dataset::State::Browse)
        showRecordCount();
}

void MainWindow::ShowChangeState(bool unsaved)
{
    JvStatusBar->setChangeState(unsaved);
}

void MainWindow::DBYearChange()
{
    // Only while the user types in the box: moving through the series must not pull the focus
    // away from the grid.
    if (!DBYear->hasFocus() || DBYear->text().size() != DBYear->maxLength())
        return;
    // Walks the focus chain to the next enabled, visible widget that takes Tab focus, and stops if
    // the chain comes back to the year box. With a length limit of 4, the fourth digit typed moves
    // the focus on.
    for (QWidget *next = DBYear->nextInFocusChain(); next && next != DBYear; next = next->nextInFocusChain()) {
        if ((next->focusPolicy() & Qt::TabFocus) && next->isEnabled() && next->isVisible()) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A text box claims Ctrl+C for copying before shortcuts are looked at; while a series is
    // being edited the claim is refused for the window's boxes, so the shortcut reaches Cancel.
    if (event->type() == QEvent::ShortcutOverride && m_data.qrySeries->isEditing()) {
        // A ShortcutOverride event is always a key event, so the cast follows from the type
        // checked above.
        auto *key = static_cast<QKeyEvent *>(event);
        auto *widget = qobject_cast<QWidget *>(watched);
        // Only widgets of this window, and only Cancel's key combination; ignoring the override
        // and returning true keeps the box from taking the key.
        if (widget && widget->window() == this
            && QKeySequence(key->keyCombination()) == ActionCancel->shortcut()) {
            event->ignore();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---- settings ----

int MainWindow::activeLanguage() const
{
    return m_data.siLangDispatcher->ActiveLanguage();
}

void MainWindow::setActiveLanguage(int language)
{
    m_data.siLangDispatcher->setActiveLanguage(language);
}

QPoint MainWindow::windowPosition() const
{
    // Maximised, the window stands at the screen's corner: the place kept is the one it returns
    // to, as a frame position (normalGeometry is the client area's).
    if (isMaximized() || isFullScreen()) {
        const QRect normal = normalGeometry();
        if (normal.isValid())
            return normal.topLeft() - (geometry().topLeft() - frameGeometry().topLeft());
    }
    return pos();
}

void MainWindow::setWindowPosition(QPoint position)
{
    move(position);
}

QSize MainWindow::windowSize() const
{
    // Maximised or full screen, the normal size is the one kept; an invalid normal geometry falls
    // back to the current size.
    if (isMaximized() || isFullScreen()) {
        const QRect normal = normalGeometry();
        if (normal.isValid())
            return normal.size();
    }
    return size();
}

void MainWindow::setWindowSize(QSize size)
{
    QList<QRect> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    // The requested size is passed with the designed size and every screen's available area to
    // restoredWindowSize before resizing.
    resize(restoredWindowSize(size, m_designedSize, screens));
}

bool MainWindow::isWindowMaximized() const
{
    return isMaximized();
}

void MainWindow::setWindowMaximized(bool maximized)
{
    // Only the maximised flag changes; the minimised and full-screen flags stay as they were.
    setWindowState(maximized ? windowState() | Qt::WindowMaximized : windowState() & ~Qt::WindowMaximized);
}

bool MainWindow::isChecked(const QString &command) const
{
    // An unknown command name reads as unchecked.
    const QAction *action = m_actions->action(command);
    return action && action->isChecked();
}

void MainWindow::setChecked(const QString &command, bool checked)
{
    // Unknown and non-checkable commands are left unchanged.
    if (QAction *action = m_actions->action(command); action && action->isCheckable())
        action->setChecked(checked);
}
