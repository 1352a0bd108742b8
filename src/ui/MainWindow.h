#pragma once

#include "app/SettingsFile.h"

#include <QMainWindow>

#include <memory>

class ActionList;
class TransferCommands;
class PrintCommands;
class StatisticsWindow;
class WhatsNewWindow;
class LookupCommands;
class PasswordCommand;
class AttachmentCommands;
class FileChooser;
class FilterBox;
class RecordCommands;
class ComponentTexts;
class DesktopAlert;
class GeneralErrorReport;
class GenreSelection;
class LanguageCommands;
class MessageBox;
class RecordNavigator;
class StatusBar;
class PictureBox;
class SatisfactionLevel;
class SeriesGrid;
class SortCommands;
class SpeedButton;
class StringHolder;
class DataModule;
class Translator;
class UpdateCommands;
class UserNotifier;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QTextEdit;

// The program's one working window: a series at a time in the detail panel, its synopsis and
// picture on the right, every series in the grid below, the commands in the menus and on the
// tool bar. Every control that shows series data follows the current row of qrySeries.
//
// Components are named as the window's design names them (objectName and member alike); the
// language tables reach them by those names.
class MainWindow : public QMainWindow, public SettingsSubject
{
    Q_OBJECT

public:
    // Creates the window (FormCreate): its components, then the settings (language, position,
    // sort order). The data module must outlive the window.
    MainWindow(DataModule &dataModule, const QString &programFolder, UserNotifier &notifier, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Ends the run now, as the window's destruction would (FormDestroy), once. Returns whether
    // the work files were sealed; false means that they wait in the work folder for the next start.
    bool endRun();

    // The window's parts, for those that work with it.
    ActionList *actionList() const { return m_actions; }
    SortCommands *sortCommands() const { return m_sort.get(); }
    StringHolder *messages() const { return JvStrHolder; }
    MessageBox *messageBox() const { return LMDmsg; }
    Translator *translator() const { return siLang; }
    RecordCommands *recordCommands() const { return m_records; }
    UpdateCommands *updateCommands() const { return m_updates; }
    PrintCommands *printCommands() const { return m_prints; }
    // The statistics window once View ▸ Statistics… has opened it; null before.
    StatisticsWindow *statisticsWindow() const { return m_statistics; }
    LookupCommands *lookupCommands() const { return m_lookup; }
    // The what's-new window once View ▸ What's new… has opened it; null before.
    WhatsNewWindow *whatsNewWindow() const { return m_whatsNew; }
    LanguageCommands *languageCommands() const { return m_languages; }
    PasswordCommand *passwordCommand() const { return m_password; }
    // Where the picture and synopsis commands ask for a file; not owned. Tests answer from a
    // script; nullptr restores the file dialog.
    void setFileChooser(FileChooser *chooser);

    // SettingsSubject: the language, the window position and size and the sort check marks.
    int activeLanguage() const override;
    void setActiveLanguage(int language) override;
    // Where the window stands when it is not maximised, as windowSize() is its size then.
    QPoint windowPosition() const override;
    void setWindowPosition(QPoint position) override;
    // The size the window has when it is not maximised; a remembered one that is smaller than
    // the designed size or fits no screen gives the designed size.
    QSize windowSize() const override;
    void setWindowSize(QSize size) override;
    bool isWindowMaximized() const override;
    void setWindowMaximized(bool maximized) override;
    // The least size: the client area as designed below the menu bar.
    QSize designedSize() const { return m_designedSize; }
    bool isChecked(const QString &command) const override;
    void setChecked(const QString &command, bool checked) override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The close request: true when the window may close. Asks first while a series is being
    // edited; only Yes closes, dropping the edit.
    bool FormCloseQuery();
    // Ends the run: saves the settings, closes both databases, seals the work files back into the
    // program folder and removes the work folder. Runs once, when the window is destroyed.
    bool FormDestroy();

    // The show steps, run when the window is first shown.
    void FormShow();

    // Command handlers. The editing commands themselves live in RecordCommands and
    // AttachmentCommands, the sort commands in SortCommands; the window wires them to its actions.
    void ActionCloseExecute();
    // Shows a new About window, modally, centred over this window.
    void ActionAboutExecute();
    // Shows the statistics window (made once, then raised).
    void ActionStatisticsExecute();
    // Shows the what's-new window (made once, then raised); the first time, it checks at once.
    void ActionWhatsNewExecute();
    // The lookup of series pk, asked for from the what's-new window: the series becomes the
    // current one (the quick filter cleared when it hides it) and the lookup opens on it.
    void lookUpSeries(qint64 pk);
    void createLanguageCommands();
    // After the switch to the active language: refills the genre list and the copyright panel,
    // ends an edit as a re-read does, rewrites the stored genre names (one transaction) and
    // re-reads the genres and the series with the current series kept.
    void RewriteGenres(int oldLanguage);
    // At start: the stored genre names follow the language the settings chose.
    void bringGenresToActiveLanguage();
    void refillGenreList(int language);

    // Event handlers. Each of the first three applies the stale-picture rule: when the current
    // series has no picture, the picture box is emptied.
    void JvDBGridEnter();
    void JvDBImageMouseMove();
    void LMDDBNavigatorNavBtnClick();
    void dsqrySeriesStateChange();
    void ShowChangeState(bool unsaved);
    // Four digits in the year box while the user types there: on to the next box.
    void DBYearChange();


    // The design, in MainWindowDesign.cpp.
    void createActions();
    void createMenus();
    // The regions of the client area, created inside it so that they take the window's font.
    QWidget *createToolBar(QWidget *client);
    QWidget *createDetailPanel(QWidget *client);
    QWidget *createRightSide(QWidget *client);
    void createGrid(QWidget *client);
    void bindControls();
    void createEditingCommands();
    void createUpdateCommands();
    // Makes the designed size the window's least, and its size while it has no other.
    void fixClientArea();
    void shareFontWithPopups();

    void FormCreate();
    // Shows the window where the settings put it, or centred on the primary screen.
    void placeWindow();
    void applyStalePictureRule();
    void showRecordCount();
    // The quick filter: the series narrowed to the words typed, the count following.
    void applyFilter(const QString &words);
    QString settingsPath() const;

    DataModule &m_data;
    QString m_programFolder;
    UserNotifier &m_notifier;
    std::unique_ptr<GeneralErrorReport> m_errors;
    ActionList *m_actions = nullptr;
    std::unique_ptr<SortCommands> m_sort;
    bool m_shown = false;
    bool m_destroyed = false;
    bool m_sealed = false;
    bool m_placedBySettings = false;
    QSize m_designedSize;
    RecordCommands *m_records = nullptr;
    AttachmentCommands *m_attachments = nullptr;
    UpdateCommands *m_updates = nullptr;
    LanguageCommands *m_languages = nullptr;
    TransferCommands *m_transfers = nullptr;
    PrintCommands *m_prints = nullptr;
    StatisticsWindow *m_statistics = nullptr;
    WhatsNewWindow *m_whatsNew = nullptr;
    LookupCommands *m_lookup = nullptr;
    PasswordCommand *m_password = nullptr;
    std::unique_ptr<FileChooser> m_fileDialog;
    FileChooser *m_fileChooser = nullptr;

    // Commands.
    QAction *ActionNew, *ActionSave, *ActionCancel, *ActionDelete, *ActionClose;
    QAction *ActionAddText, *ActionChangeText, *ActionDelText;
    QAction *ActionAddPicture, *ActionChangePicture, *ActionDelPicture;
    QAction *ActionLookup;
    QAction *ActionShowDatabaseKey;
    QAction *AtNumber, *AtNomeSerie, *AtNomeOriginal, *AtGenero, *AtFormato, *AtYear, *AtProducer, *AtSeasons,
        *AtSatisfaction;
    QAction *AtAscendent, *AtDescendant;
    QAction *ActPortuguese, *ActDeutsch, *ActEnglish, *ActEspanol, *ActFrancais, *ActItaliano;
    QAction *ActionUpdates, *ActionAbout;
    QAction *ActionExport;
    QAction *ActionPassword;
    QAction *ActionImport;
    QAction *ActionPrint, *ActionExportPdf, *ActionExportHtml;
    QAction *ActionStatistics;
    QAction *ActionWhatsNew;

    // Menus.
    QMenu *ficheiro1, *edit1, *ver1, *orderby1, *ordem1, *idioma1, *ajuda1;
    QMenu *PopupMenuItem, *PopupMenuOrder;

    // Tool bar.
    SpeedButton *LMDsbOrderBy, *LMDsbOrder;
    RecordNavigator *LMDDBNavigator = nullptr;
    FilterBox *edtFilter = nullptr;

    // Detail panel.
    QLabel *DBTextPK, *lblCount, *imgLCD;
    QLineEdit *DBNome, *DBOriginal, *DBYear, *DBEditor, *DBTemporadas, *DBEpisodios, *DBDuracao;
    QComboBox *JvDBLFormatos;
    GenreSelection *m_genres = nullptr;
    SatisfactionLevel *m_satisfaction = nullptr;

    // Synopsis, picture, grid, status bar.
    QTextEdit *JvDBRichEdit;
    PictureBox *JvDBImage;
    SeriesGrid *JvDBGrid = nullptr;
    StatusBar *JvStatusBar = nullptr;

    // Non-visual components.
    MessageBox *LMDmsg = nullptr;
    DesktopAlert *JvDesktopAlert = nullptr;
    StringHolder *JvStrHolder = nullptr;
    Translator *siLang = nullptr;
    // The catalogue tools' own texts (quick filter, export, import) and their translator.
    StringHolder *m_catalogueTexts = nullptr;
    Translator *m_catalogueTranslator = nullptr;
    // The statistics and printing commands' texts and their translator.
    StringHolder *m_printTexts = nullptr;
    Translator *m_printTranslator = nullptr;
};
