/*
 * Tests the six language commands on a whole running window built by WindowFixture. Each test
 * makes a fixture with some number of series, usually sets the command's pause to zero, and
 * presses a language action through choose with a scripted answer. It then checks the result in
 * several places: the dispatcher's active language, the Lang key of the settings file, the genre
 * names stored in both databases, the genre list and every translated window text. The helpers in
 * the anonymous namespace read the stored state straight from SQL and QSettings, so those checks
 * do not depend on what the window shows. Other tests inject failures and expect the previous
 * language to remain: a database trigger, an out-of-range typed number, a hand-edited vocabulary,
 * or child processes killed mid-switch.
 */
#include "data/DataModule.h"
#include "data/DatabaseConnection.h"
#include "data/Dataset.h"
#include "data/GenreRewrite.h"
#include "data/FormatVocabulary.h"
#include "data/GenreVocabulary.h"
#include "lang/LanguageDispatcher.h"
#include "lang/LanguageTables.h"
#include "lang/StringHolder.h"
#include "ui/ActionList.h"
#include "ui/LanguageCommands.h"
#include "ui/editors/CheckedComboBox.h"
#include "ui/texts/Translator.h"
#include "ui/widgets/StatusBar.h"
#include "app/uSettings.h"
#include "WindowFixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QApplication>
#include <QStatusTipEvent>
#include <QDir>
#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QProcess>
#include <QSettings>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <csignal>

namespace {

// Indexed by language number: entry 0 is empty so that Commands[1] is Portuguese and Commands[6]
// is Italian. Entries 2 to 5 follow the same numbering, which is not the menu's order.
const char *const Commands[] = {"", "ActPortuguese", "ActDeutsch", "ActEnglish", "ActEspanol", "ActFrancais", "ActItaliano"};

// Reads the genero column of every series row in key order through the series connection, so two
// readings taken before and after a switch line up row by row whatever sort the window uses.
QStringList storedTexts(const WindowFixture &run)
{
    QStringList texts;
    QSqlQuery query("select genero from serie order by PK", run.data->FDConnectionSeries->database());
    while (query.next())
        texts << query.value(0).toString();
    return texts;
}

// Every stored genre name, in the vocabulary and in the series, belongs to `language`.
bool storedIn(const WindowFixture &run, int language)
{
    // The vocabulary table must equal the language's list exactly, order included. After that,
    // every comma-separated name of every series must be in that list. Empty genre fields and
    // stray commas pass because of SkipEmptyParts. For example, "Acção,Drama" passes for language
    // 1 only if both names are in names(1).
    const QStringList names = GenreVocabulary::names(language);
    if (GenreRewrite::storedVocabulary(*run.data->FDConnectionFG) != names)
        return false;
    for (const QString &text : storedTexts(run)) {
        for (const QString &name : text.split(',', Qt::SkipEmptyParts)) {
            if (!names.contains(name))
                return false;
        }
    }
    return true;
}

int savedLanguage(const WindowFixture &run)
{
    // Reads Lang from the INI settings file in the fixture's folder; toInt gives 0 when the key is
    // missing, which matches no language.
    const QString path = uSettings::ProgramPaths::forFolder(run.folder.path()).SettingsDatPath;
    return QSettings(path, QSettings::IniFormat).value("Lang").toInt();
}

QStringList listNames(const WindowFixture &run)
{
    // The names the genre box offers, in the box's own order.
    return run.find<CheckedComboBox>("JvccbGeneros")->names();
}

// Presses a language command as a user would, answering its question with `answer`.
void choose(WindowFixture &run, int language, MessageButton answer = MessageButton::Yes)
{
    // Enabling rules run first so the action states match the current language before the trigger.
    run.window->actionList()->updateActions();
    // The answer is queued before the trigger because the question is asked, and answered, inside
    // trigger().
    run.prompter.answer(answer);
    run.find<QAction>(Commands[language])->trigger();
}

} // namespace

// The six language commands on a whole running program.
class LanguagesTest : public QObject
{
    Q_OBJECT

    // Every caption, hint, menu title, label and grid title of the window is the table's text of
    // `language`, and the translator applied every row.
    void verifyTexts(WindowFixture &run, int language)
    {
        // An empty list of unapplied rows means every row of the table found its component.
        QCOMPARE(run.window->translator()->unappliedRows(), QStringList());
        QCOMPARE(run.window->translator()->language(), language);
        int checked = 0;
        // Walks every row of the main window's table that has text for the language and reads what
        // the named component shows, choosing the reading by the row's property.
        for (const TranslationRow &row : LanguageTables::mainWindow().rows()) {
            if (row.isEmpty(language))
                continue;
            QObject *target = run.window->findChild<QObject *>(row.component);
            QString expected = row.text(language);
            std::optional<QString> shown;
            if (row.property == "Caption") {
                if (auto *action = qobject_cast<QAction *>(target))
                    shown = action->text();
                else if (auto *menu = qobject_cast<QMenu *>(target))
                    shown = menu->title();
                else if (auto *label = qobject_cast<QLabel *>(target))
                    shown = label->text();
            } else if (row.property == "Hint") {
                // The hint cell holds more than the tool tip, so only the part splitHint gives as
                // the tool tip is compared with the action.
                expected = splitHint(expected).toolTip;
                if (auto *action = qobject_cast<QAction *>(target))
                    shown = action->toolTip();
            } else if (row.property.startsWith("Columns[")) {
                auto *grid = qobject_cast<QAbstractItemView *>(target);
                // "Columns[" is 8 characters, so for "Columns[3]" the ']' is at 9 and mid(8, 1)
                // gives "3".
                const int column = row.property.mid(8, row.property.indexOf(']') - 8).toInt();
                shown = grid->model()->headerData(column, Qt::Horizontal).toString();
            } else if (row.property == "Panels[3].Text") {
                shown = run.find<StatusBar>("JvStatusBar")->panelText(StatusBar::CopyrightPanel);
            }
            // Rows whose property or component type has no reading here are skipped, not failed.
            if (!shown)
                continue;
            QVERIFY2(*shown == expected, qPrintable(row.name() + ": " + *shown));
            ++checked;
        }
        // A floor on rows actually compared, so a loop that skips every row cannot pass.
        QVERIFY(checked > 60);
        // The message table switched as well, compared with the language's first genre name.
        QCOMPARE(run.window->messages()->at(27), GenreVocabulary::names(language).first());
    }

private slots:
    void menuOrderAndEnabling()
    {
        // Five series are enough; only the menu and the actions are checked.
        WindowFixture run(5);
        QVERIFY(run.isValid());
        QStringList entries;
        // Separators become "-" so both their presence and their place between the native language
        // names are compared.
        for (QAction *action : run.find<QMenu>("idioma1")->actions())
            entries << (action->isSeparator() ? QStringLiteral("-") : action->objectName());
        QCOMPARE(entries, QStringList({"ActDeutsch", "-", "ActEnglish", "-", "ActEspanol", "-", "ActFrancais", "-",
                                       "ActItaliano", "-", "ActPortuguese"}));
        // No pause, so the switch below completes at once.
        run.window->languageCommands()->setPauseMilliseconds(0);
        // Gives one enabled flag per language in number order. It gives an empty list, failing the
        // comparison, if any language action is checkable or has no icon.
        const auto enabled = [&] {
            run.window->actionList()->updateActions();
            QList<bool> flags;
            for (int language = 1; language <= 6; ++language) {
                QAction *action = run.find<QAction>(Commands[language]);
                flags << action->isEnabled();
                if (action->isCheckable())
                    return QList<bool>();
                if (action->icon().isNull())
                    return QList<bool>();
            }
            return flags;
        };
        // At start only Portuguese, the active language, is disabled.
        QCOMPARE(enabled(), QList<bool>({false, true, true, true, true, true}));
        // After English is chosen, its own command is disabled and Portuguese is offered again.
        choose(run, 3);
        QCOMPARE(enabled(), QList<bool>({true, true, false, true, true, true}));
    }

    void theQuestionAndAnsweringNo()
    {
        // The stored texts are taken before the refused switch, to show that nothing was
        // rewritten.
        WindowFixture run(5);
        const QStringList texts = storedTexts(run);
        choose(run, 2, MessageButton::No);
        // One question, and only one, for one trigger.
        QCOMPARE(run.prompter.requests.size(), 1);
        const MessageRequest &question = run.prompter.requests[0];
        // The caption and button titles are in the current language, Portuguese, while the
        // question itself is worded in the target language.
        QCOMPARE(question.caption, "Atenção");
        QCOMPARE(question.text, "Möchten Sie die Sprache auf Deutsch ändern?");
        QCOMPARE(question.type, DialogType::Confirmation);
        QCOMPARE(question.buttons, QList<MessageButton>({MessageButton::Yes, MessageButton::No}));
        QCOMPARE(question.titles, QStringList({"Sim", "Não"}));
        QCOMPARE(question.defaultButton(), MessageButton::No);
        QCOMPARE(question.soundIndex, 0);
        // Enter at once presses the default: No.
        run.window->actionList()->updateActions();
        run.find<QAction>("ActDeutsch")->trigger();
        // The second trigger, with no queued answer, recorded a second question.
        QCOMPARE(run.prompter.requests.size(), 2);
        // Both refusals leave the language, the settings file and the stored genres as they were,
        // with nothing reported.
        QCOMPARE(run.data->siLangDispatcher->ActiveLanguage(), 1);
        QCOMPARE(savedLanguage(run), 1);
        QCOMPARE(storedTexts(run), texts);
        QVERIFY(run.notifier.notices.isEmpty());
    }

    void questionsOfEveryLanguage()
    {
        // The question for each language number is a static text, each worded in the language it
        // offers.
        QCOMPARE(LanguageCommands::question(1), "Quer mudar o idioma para Português?");
        QCOMPARE(LanguageCommands::question(2), "Möchten Sie die Sprache auf Deutsch ändern?");
        QCOMPARE(LanguageCommands::question(3), "Do you want to change the language to English?");
        QCOMPARE(LanguageCommands::question(4), "¿Quieres cambiar el idioma al Español?");
        QCOMPARE(LanguageCommands::question(5), "Voulez-vous changer la langue en Français?");
        QCOMPARE(LanguageCommands::question(6), "Vuoi cambiare la lingua in Italiano?");
    }

    void portugueseToFrench()
    {
        // Twenty series, so the rewrite covers rows beyond the edited one.
        WindowFixture run(20);
        run.window->languageCommands()->setPauseMilliseconds(0);
        Dataset *series = run.series();
        // Row 3 is given known Portuguese genres and posted, so its rewritten text can be
        // predicted.
        series->moveTo(3);
        const QVariant key = series->value("PK");
        series->Edit();
        series->setValue("genero", "Acção,Drama");
        series->Post();
        // Language 5 is French.
        choose(run, 5);
        QVERIFY2(run.notifier.notices.isEmpty(), qPrintable(run.notifier.notices.value(0).text));
        // The same record is still current after the rewrite, compared by its key.
        QCOMPARE(series->value("PK"), key);
        // Each name is replaced by the French name in its place and the order kept: "Acção"
        // becomes "Action" and "Drama" becomes "Drame".
        QCOMPARE(series->value("genero").toString(), "Action,Drame");
        QCOMPARE(savedLanguage(run), 5);
        QVERIFY(storedIn(run, 5));
        QStringList french = GenreVocabulary::names(5);
        QStringList offered = listNames(run);
        // Both lists are sorted case-insensitively because the box need not offer the names in
        // vocabulary order.
        french.sort(Qt::CaseInsensitive);
        offered.sort(Qt::CaseInsensitive);
        QCOMPARE(offered, french);
        // The ticks follow the current series' stored genres, now French.
        QCOMPARE(run.find<CheckedComboBox>("JvccbGeneros")->text(), "Action,Drame");
        verifyTexts(run, 5);
    }

    // Through all six languages and back: every text follows, and the stored texts come back.
    void everyLanguageAndBack()
    {
        // Two hundred series, so every switch rewrites many rows.
        WindowFixture run(200);
        run.window->languageCommands()->setPauseMilliseconds(0);
        const QStringList portuguese = storedTexts(run);
        // Starts and ends on Portuguese, visits every language, and includes direct switches
        // between two non-Portuguese languages such as 6 to 4 and 5 to 3.
        for (int language : {2, 3, 4, 5, 6, 1, 6, 4, 2, 5, 3, 1}) {
            choose(run, language);
            QVERIFY2(run.notifier.notices.isEmpty(), qPrintable(run.notifier.notices.value(0).text));
            QCOMPARE(run.data->siLangDispatcher->ActiveLanguage(), language);
            QVERIFY(storedIn(run, language));
            QCOMPARE(savedLanguage(run), language);
            verifyTexts(run, language);
            // Every row of the window's tables reaches a component: a row that names none is a
            // text the user never sees (and a warning at every switch).
            for (const Translator *translator : run.window->findChildren<Translator *>())
                QCOMPARE(translator->unappliedRows(), QStringList());
            // The dataset's cached genre values must match the database row for row after each
            // rewrite, not only the stored data.
            for (int row = 0; row < run.series()->RecordCount(); ++row) {
                const QString shown = run.series()->valueAt(row, run.series()->fieldIndex("genero")).toString();
                QCOMPARE(shown, storedTexts(run)[row]);
            }
        }
        // After twelve switches the stored texts equal the first reading exactly, so no name was
        // lost or reordered.
        QCOMPARE(storedTexts(run), portuguese);
    }

    // A changed series is saved by the switch and its genres rewritten with the others.
    void aPendingEditIsSavedFirst()
    {
        // Ten series; the edit goes to row 2.
        WindowFixture run(10);
        run.window->languageCommands()->setPauseMilliseconds(0);
        Dataset *series = run.series();
        // A name change that is already posted.
        series->moveTo(2);
        series->Edit();
        series->setValue("nome_serie", "Renamed while switching");
        series->Post();
        // A second edit is left unposted, holding Portuguese genres and a new year when the switch
        // starts.
        series->Edit();
        series->setValue("genero", "Guerra,Terror");
        series->setValue("ano", 1999);
        choose(run, 3);
        QVERIFY2(run.notifier.notices.isEmpty(), qPrintable(run.notifier.notices.value(0).text));
        // The switch ended the edit by saving it.
        QVERIFY(!series->isEditing());
        QCOMPARE(series->value("nome_serie").toString(), "Renamed while switching");
        // The unposted year reached the store.
        QCOMPARE(series->value("ano").toInt(), 1999);
        // The pending edit's genres were rewritten with the rest: "Guerra" becomes "War" and
        // "Terror" is unchanged.
        QCOMPARE(series->value("genero").toString(), "War,Terror");
        QVERIFY(storedIn(run, 3));
    }

    // A rewrite that fails half-way stores nothing and leaves the old language, with the error shown.
    void aFailedRewriteGoesBack()
    {
        // Fifty series, so rows with keys below 25 come before the refused ones.
        WindowFixture run(50);
        run.window->languageCommands()->setPauseMilliseconds(0);
        QSqlQuery trigger(run.data->FDConnectionSeries->database());
        // The SQLite trigger aborts any update of genero on rows whose key is 25 or more, so the
        // rewrite fails part of the way through. Equal stored texts afterwards mean that the
        // earlier updates were not kept either.
        QVERIFY(trigger.exec("create trigger refuse before update of genero on serie when old.PK >= 25 "
                             "begin select raise(abort, 'disk full'); end"));
        const QStringList texts = storedTexts(run);
        choose(run, 3);
        // One notice, with a warning icon and a Portuguese caption.
        QCOMPARE(run.notifier.notices.size(), 1);
        QCOMPARE(run.notifier.notices[0].icon, UserNotifier::Icon::Warning);
        QCOMPARE(run.notifier.notices[0].caption, "Atenção");
        // All of it in the language the window went back to, the engine's own words inside.
        QVERIFY(run.notifier.notices[0].text.startsWith("Ocorreu um erro na ligação à base de dados. Erro:\r\r"
                                                        "Não é possível reescrever os nomes dos géneros: "));
        QVERIFY(run.notifier.notices[0].text.contains("disk full"));
        // The language, the stored names, the settings and the genre list are all back on
        // Portuguese.
        QCOMPARE(run.data->siLangDispatcher->ActiveLanguage(), 1);
        QCOMPARE(storedTexts(run), texts);
        QVERIFY(storedIn(run, 1));
        QCOMPARE(savedLanguage(run), 1);
        // The box still holds the twenty Portuguese names.
        QCOMPARE(listNames(run).size(), 20);
        for (const QString &name : GenreVocabulary::names(1))
            QVERIFY(listNames(run).contains(name));
        verifyTexts(run, 1);
    }

    // The hint on show is worded anew at the switch, wherever the pointer is; a text that is no
    // hint of the window stays.
    void theShownHintFollowsTheSwitch_data()
    {
        // from is the language of the settings at start and to is the language chosen. widget is
        // the control whose status tip is shown; it is empty when the text is put on the bar
        // directly. before and after are the hint panel's text on either side of the switch.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("widget");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("tool-bar button") << 2 << 3 << "LMDsbChangeImage" << "Bild ändern" << "change image";
        QTest::newRow("navigator button") << 6 << 3 << "nbPrior" << "record precedente" << "prior record";
        QTest::newRow("picture") << 3 << 1 << "JvDBImage" << "bmp file" << "ficheiro bmp";
        QTest::newRow("catalogue tool")
            << 1 << 2 << "edtFilter"
            << "mostra só as séries cujo nome, nome original, produtor ou géneros contêm as palavras escritas"
            << "zeigt nur die Serien, deren Name, Originalname, Produzent oder Genres die eingegebenen Wörter enthalten";
        // A text set directly that matches no hint of the window survives the switch unchanged.
        QTest::newRow("no hint") << 1 << 3 << "" << "typed by someone" << "typed by someone";
    }

    void theShownHintFollowsTheSwitch()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QString, widget);
        QFETCH(QString, before);
        QFETCH(QString, after);
        // Two series, settings in the from language with sorting by number ascending.
        WindowFixture run(2, 0, WindowFixture::settingsWith(from, "AtNumber", true));
        run.window->languageCommands()->setPauseMilliseconds(0);
        auto *bar = run.find<StatusBar>("JvStatusBar");
        if (widget.isEmpty()) {
            // A text placed straight on the hint panel, as no control gives it.
            bar->setHint(before);
        } else {
            // As the pointer entering the control shows it.
            QWidget *control = run.find<QWidget>(widget);
            QVERIFY(control);
            // The control's status tip must already be the from language's text.
            QCOMPARE(control->statusTip(), before);
            // A status-tip event sent to the control stands for the pointer entering it.
            QStatusTipEvent tip(control->statusTip());
            QApplication::sendEvent(control, &tip);
        }
        // The panel shows the text before the switch, whichever way it got there.
        QCOMPARE(bar->panelText(StatusBar::HintPanel), before);
        choose(run, to);
        QCOMPARE(run.data->siLangDispatcher->ActiveLanguage(), to);
        // After the switch the panel holds the to language's wording, or the unchanged text for
        // the no-hint row.
        QCOMPARE(bar->panelText(StatusBar::HintPanel), after);
    }

    // The built-in format names show in the active language in the list and the grid; a format
    // the user added shows as typed; the stored names stay as they are.
    void formatNamesFollowTheLanguage()
    {
        // Three series: the first and the last get formats below, the middle one keeps its own.
        WindowFixture run(3);
        run.window->languageCommands()->setPauseMilliseconds(0);
        QSqlQuery forgen(run.data->FDConnectionFG->database());
        // Adds a format with ID 11 of the user's own to the format table, in the format and genre
        // database.
        QVERIFY(forgen.exec("insert into formatos (ID, nome_formato) values (11, 'Super 8')"));
        QSqlQuery series(run.data->FDConnectionSeries->database());
        // The first series gets the built-in format 7 and the last gets the user's format 11.
        QVERIFY(series.exec("update serie set iFormato = 7 where PK = (select min(PK) from serie)"));
        QVERIFY(series.exec("update serie set iFormato = 11 where PK = (select max(PK) from serie)"));
        // Both datasets are refreshed so they see the rows changed by plain SQL.
        run.data->tblFormatos->Refresh();
        run.series()->Refresh();
        run.series()->First();
        auto *combo = run.find<QComboBox>("JvDBLFormatos");
        auto *grid = run.find<QAbstractItemView>("JvDBGrid");
        // Column 4 of the grid is the format column.
        const auto gridFormat = [&](int row) { return grid->model()->index(row, 4).data().toString(); };
        // Format 7 shows as Televisão in Portuguese, in the box and in row 0 of the grid.
        QCOMPARE(combo->currentText(), "Televisão");
        QCOMPARE(gridFormat(0), "Televisão");

        const QList<std::pair<int, QString>> switches = {{3, "Television"}, {2, "Fernsehen"}, {1, "Televisão"}};
        for (const auto &[language, television] : switches) {
            choose(run, language);
            QCOMPARE(run.data->siLangDispatcher->ActiveLanguage(), language);
            QCOMPARE(combo->currentText(), television);
            QCOMPARE(gridFormat(0), television);
            // Row 2 is the last series, whose user format shows as typed in every language.
            QCOMPARE(gridFormat(2), "Super 8");
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            // The box lists the built-in names in the active language, then the user's entry.
            QCOMPARE(items, FormatVocabulary::names(language) << "Super 8");
        }
        // After a final switch to English, the table still holds the Portuguese names and the
        // user's one, so translation changes only what is shown.
        choose(run, 3);
        QSqlQuery stored("select nome_formato from formatos order by ID", run.data->FDConnectionFG->database());
        QStringList names;
        while (stored.next())
            names << stored.value(0).toString();
        QCOMPARE(names, FormatVocabulary::names(1) << "Super 8");
    }

    // A number typed out of range stops the switch as the user's input to correct: the refusal
    // alone, as a warning, not as a database error.
    void aTypedNumberOutOfRangeGoesBack()
    {
        WindowFixture run(3);
        run.window->languageCommands()->setPauseMilliseconds(0);
        // The seasons box holds a typed number beyond the signed 16-bit range of -32768 to 32767.
        auto *seasons = run.find<QLineEdit>("DBTemporadas");
        seasons->setFocus();
        seasons->selectAll();
        QTest::keyClicks(seasons, "99999");
        choose(run, 3);
        QCOMPARE(run.notifier.notices.size(), 1);
        const RecordingNotifier::Notice &notice = run.notifier.notices[0];
        QCOMPARE(notice.icon, UserNotifier::Icon::Warning);
        QCOMPARE(notice.caption, "Atenção");
        // The notice text is the program message in Portuguese, filled with the typed text and the
        // two bounds.
        QCOMPARE(notice.text, LanguageTables::programMessage("NumberOutOfRange", 1).arg("99999").arg(-32768).arg(32767));
        QCOMPARE(run.data->siLangDispatcher->ActiveLanguage(), 1);
        // The edit and the typed text are kept so the user can correct them, and nothing was
        // rewritten.
        QVERIFY(run.series()->isEditing());
        QCOMPARE(seasons->text(), "99999");
        QVERIFY(storedIn(run, 1));
    }

    void aLaterWindowIsTranslatedOnCreation()
    {
        WindowFixture run(2);
        run.window->languageCommands()->setPauseMilliseconds(0);
        // Italian first, so that a translator made afterwards has a language to pick up.
        choose(run, 6);
        // A bare window: the rows that find no component are beside the point here.
        QLoggingCategory::setFilterRules("quindrelo.lang.translator.warning=false");
        QWidget later;
        later.setObjectName("TAbout");
        // Made after the switch, it takes the dispatcher's active language at once.
        const Translator translator(&later, LanguageTables::about(), run.data->siLangDispatcher);
        QCOMPARE(translator.language(), 6);
        // An empty rule string clears the filter so later tests see translator warnings again.
        QLoggingCategory::setFilterRules(QString());
    }

    void closingEndsThePause()
    {
        // Two series; the pause here is a minute long.
        WindowFixture run(2);
        run.window->languageCommands()->setPauseMilliseconds(60000);
        // The close is queued on the event loop, so it can only run if the pause lets events
        // through.
        QTimer::singleShot(200, run.window.get(), &QWidget::close);
        QElapsedTimer clock;
        clock.start();
        choose(run, 4);
        // The switch returned far short of the minute, so closing ended the pause.
        QVERIFY(clock.elapsed() < 10000);
        // The language was still saved even though the window closed.
        QCOMPARE(savedLanguage(run), 4);
    }

    // A Portuguese catalogue (as quindrelo-cli demo writes it) opened with English settings.
    void theStartBringsStoredNamesIntoTheSettingsLanguage()
    {
        // Thirty series, stored in Portuguese, opened with English settings.
        WindowFixture run(30, 0, WindowFixture::settingsWith(3, "AtNumber", true));
        QVERIFY(run.notifier.notices.isEmpty());
        // The start rewrote the stored names into English without reporting anything.
        QVERIFY(storedIn(run, 3));
        QCOMPARE(run.window->translator()->language(), 3);
        QCOMPARE(listNames(run).size(), 20);
        QVERIFY(listNames(run).contains("Science Fiction"));
    }

    void aVocabularyOfNoLanguageIsReportedAndLeftAlone()
    {
        // Runs on the fixture's folder before the window opens. It decrypts the format and genre
        // file to a plain copy, renames genre 2 to a name of no language, and encrypts the copy
        // back in place of the original.
        const auto editByHand = [](const QString &folder) {
            const uSettings::ProgramPaths paths = uSettings::ProgramPaths::forFolder(folder);
            const QString plain = QDir(folder).filePath("forgen.plain");
            uSettings::CryptFile(paths.ForgenDllPath, plain, uSettings::ForgenPassPhrase, false);
            {
                // The connection is scoped so it is closed before the plain file is encrypted and
                // removed.
                DatabaseConnection connection("edit-by-hand");
                connection.open(plain);
                QSqlQuery(connection.database()).exec("update generos set nome_genero = 'Anime' where ID = 2");
            }
            QFile::remove(paths.ForgenDllPath);
            uSettings::CryptFile(plain, paths.ForgenDllPath, uSettings::ForgenPassPhrase, true);
            QFile::remove(plain);
        };
        // German settings, so that the start tries to bring the stored names into German.
        WindowFixture run(30, 0, WindowFixture::settingsWith(2, "AtNumber", true), true, editByHand);
        // One notice, in German.
        QCOMPARE(run.notifier.notices.size(), 1);
        QCOMPARE(run.notifier.notices[0].caption, "Achtung");
        QVERIFY(run.notifier.notices[0].text.startsWith("Die gespeicherte Genreliste entspricht keiner"));
        // Nothing was rewritten: the edited name stays at index 1 and the Portuguese name at index
        // 0.
        QCOMPARE(GenreRewrite::storedVocabulary(*run.data->FDConnectionFG)[1], "Anime");
        QCOMPARE(GenreRewrite::storedVocabulary(*run.data->FDConnectionFG)[0], "Acção");
    }

    // kill -9 in the middle of switches on a 10,000-series catalogue: after the next start every
    // stored genre name is in one language, the one the window shows.
    void killedDuringASwitch()
    {
        // Counts the kills that came before the child printed "switched".
        int landed = 0;
        // Runs before the window opens, switching the catalogue in child processes that are killed
        // at chosen moments.
        const auto killedSwitches = [&](const QString &folder) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            // The offscreen platform lets the child build its window without a display.
            environment.insert("QT_QPA_PLATFORM", "offscreen");
            // First a whole switch, to know how long one takes; then kills at points spread over it.
            QElapsedTimer clock;
            qint64 duration = 0;
            // Trial 0 measures a whole switch. Trials 1 to 6 sleep duration * trial / 7 after
            // "switching" and then kill; for example, with a 700 ms switch, trial 3 kills after
            // 300 ms.
            for (int trial = 0; trial < 7; ++trial) {
                QProcess child;
                child.setProcessEnvironment(environment);
                // The target language cycles as 2 + trial % 5: trials 0 to 4 give 2 to 6, trial 5
                // gives 2 and trial 6 gives 3.
                child.start(QStringLiteral(QUINDRELO_CRASH_CHILD), {"switch", folder, QString::number(2 + trial % 5)});
                QByteArray said;
                // Reads output until the child says "switching", or a minute passes with nothing
                // new.
                while (!said.contains("switching") && child.waitForReadyRead(60000))
                    said += child.readAll();
                QVERIFY2(said.contains("switching"), said.constData());
                clock.start();
                if (trial == 0) {
                    while (!said.contains("switched") && child.waitForReadyRead(60000))
                        said += child.readAll();
                    duration = clock.elapsed();
                    QVERIFY(child.waitForFinished(60000));
                    continue;
                }
                QTest::qSleep(int(duration * trial / 7));
                ::kill(pid_t(child.processId()), SIGKILL);
                QVERIFY(child.waitForFinished(60000));
                said += child.readAll();
                // If "switched" never appeared, the kill landed inside the switch.
                landed += said.contains("switched") ? 0 : 1;
            }
            qInfo("a whole switch took %lld ms; %d of 6 kills landed inside one", duration, landed);
        };
        // The window opens on the 10,000-series folder after all the kills.
        WindowFixture run(10000, 0, WindowFixture::defaultSettings(), true, killedSwitches);
        QVERIFY(run.isValid());
        // Without at least one kill inside a switch, the checks below would prove nothing about
        // interruption.
        QVERIFY2(landed > 0, "no kill landed inside a switch");
        const int shown = run.window->translator()->language();
        // Whatever language the window shows, every stored name is in it, and no series was lost.
        QVERIFY(storedIn(run, shown));
        QCOMPARE(run.series()->RecordCount(), 10000);
    }
};

// QTEST_MAIN supplies main, creating the application object and running each private slot in turn.
QTEST_MAIN(LanguagesTest)
#include "tst_languages.moc"
