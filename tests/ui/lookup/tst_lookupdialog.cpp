// The lookup from the main window against a loopback stand-in for the show database: a user
// types a name, picks the show, compares current and fetched values, fills only the empty fields
// and saves (or cancels); what was typed never changes, the link is stored with the save only;
// a busy or dead server is said in the window's language, never shown as an empty list.
#include "LookupServer.h"
#include "WindowFixture.h"

#include "data/DataModule.h"
#include "ui/ActionList.h"
#include "data/DatabaseConnection.h"
#include "data/Dataset.h"
#include "data/GenreVocabulary.h"
#include "data/SeriesLinks.h"
#include "lang/LanguageTables.h"
#include "rtf/RtfReader.h"
#include "ui/lookup/LookupCommands.h"
#include "ui/lookup/LookupDialog.h"
#include "ui/lookup/ShowDatabaseKeyDialog.h"
#include "app/SettingsFile.h"
#include "app/uSettings.h"
#include "ui/texts/Translator.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

// Looks up an action of the main window by object name; findChild gives nullptr when no action has
// that name.
QAction *action(const WindowFixture &run, const char *name)
{
    return run.window->findChild<QAction *>(QLatin1String(name));
}

// The tick of a field in the merge table, by column.
Qt::CheckState tick(LookupDialog &dialog, const QString &column)
{
    // Rows of tblMerge follow lookup::filledColumns(), so a field's row is its index there, and
    // column 0 of that row holds the tick. The column passed in must be in that list.
    auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("tblMerge"));
    return table->item(int(lookup::filledColumns().indexOf(column)), 0)->checkState();
}

QString cell(LookupDialog &dialog, const QString &column, int which)
{
    auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("tblMerge"));
    // As the tests read them, column 1 is the series' current value and column 2 the fetched one;
    // column 3 is read only for genero.
    return table->item(int(lookup::filledColumns().indexOf(column)), which)->text();
}

// A test's steps in the dialog, its result what they leave (Rejected unless they fill in).
std::function<int(LookupDialog &)> driving(const std::function<void(LookupDialog &)> &steps)
{
    // The lambda keeps its own copy of steps, so it stays valid after driving returns. It runs
    // while the lookup command holds the dialog.
    return [steps](LookupDialog &dialog) {
        steps(dialog);
        return dialog.result();
    };
}

// Saves the dialog as a picture when QUINDRELO_LOOKUP_SHOTS names a folder (to look at it).
void shoot(LookupDialog &dialog, const QString &name)
{
    const QString folder = qEnvironmentVariable("QUINDRELO_LOOKUP_SHOTS");
    // When the variable is unset or empty, no picture is taken and the dialog is never shown.
    if (folder.isEmpty())
        return;
    dialog.show();
    // The short wait lets the shown dialog lay out and paint before grab.
    QTest::qWait(300);
    // The file is the name plus .png inside the given folder; for example, merge-3.png is the
    // English run.
    dialog.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace

// All tests share one LookupServer, started in initTestCase. Its request log grows across tests,
// so a test counts the requests before it acts and reads only the ones after.
class TestLookupDialog : public QObject
{
    Q_OBJECT

    LookupServer m_server;

    // A new series with a typed name and producer, looked up and filled from the first candidate.
    // Returns the window's run, the series still being edited.
    void lookUpTypedSeries(WindowFixture &run, const std::function<void(LookupDialog &)> &inDialog)
    {
        // ActionNew opens an inserted series, so the typed name and producer are values of a new
        // row.
        run.trigger("ActionNew");
        QTest::keyClicks(run.find<QLineEdit>(QStringLiteral("DBNome")), QStringLiteral("harbour"));
        QTest::keyClicks(run.find<QLineEdit>(QStringLiteral("DBEditor")), QStringLiteral("My own note"));
        // The hook must be set before ActionLookup, which runs the dialog through it while the
        // trigger is handled.
        run.window->lookupCommands()->runDialog = driving(inDialog);
        run.trigger("ActionLookup");
    }

    static void chooseFirst(LookupDialog &dialog)
    {
        auto *list = dialog.findChild<QTreeWidget *>(QStringLiteral("lstCandidates"));
        // The server answers the search for harbour with three candidates; waiting on the count
        // covers the round trip, up to 10 s.
        QTRY_COMPARE_WITH_TIMEOUT(list->topLevelItemCount(), 3, 10000);
        // The spy is made before the selection, so a mergeShown emitted during setCurrentItem is
        // not missed.
        QSignalSpy merged(&dialog, &LookupDialog::mergeShown);
        list->setCurrentItem(list->topLevelItem(0));
        QTRY_VERIFY_WITH_TIMEOUT(!merged.isEmpty(), 10000);
        // The poster of the list arrives on its own; the merge offers it once it is there.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.mapping() && !dialog.mapping()->value(QStringLiteral("imagem")).isNull(), 10000);
    }

private slots:
    void initTestCase()
    {
        // Message texts must be in place before any window is built, so that labels and status
        // lines resolve.
        ProgramText::setTexts(&LanguageTables::programMessage);
        QVERIFY(m_server.begin());
        // Every window built later reads this variable, so all lookups go to the local server. The
        // trouble test points it elsewhere and then sets it back.
        qputenv("QUINDRELO_LOOKUP_URL", m_server.base().toString().toUtf8());
    }

    void fillsOnlyEmptyFieldsAndSaves_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("name");
        // The number picks the window's language, and name is the show's name as fetched in that
        // language.
        QTest::newRow("English") << 3 << "Harbour Lights";
        QTest::newRow("German") << 2 << "Hafenlichter";
    }

    void fillsOnlyEmptyFieldsAndSaves()
    {
        QFETCH(int, language);
        QFETCH(QString, name);
        WindowFixture run(0, 0, WindowFixture::settingsWith(language, QStringLiteral("AtNumber"), true));
        QVERIFY(run.isValid());
        // The lookup action must carry a caption in this language.
        QVERIFY(!action(run, "ActionLookup")->text().isEmpty());

        lookUpTypedSeries(run, [&](LookupDialog &dialog) {
            QCOMPARE(dialog.findChild<QLineEdit *>(QStringLiteral("edName"))->text(), QStringLiteral("harbour"));
            QVERIFY(dialog.findChild<Translator *>(QStringLiteral("siLang"))->unappliedRows().isEmpty());
            chooseFirst(dialog);
            // Typed values are offered unticked, empty fields ticked.
            QCOMPARE(tick(dialog, "nome_serie"), Qt::Unchecked);
            QCOMPARE(tick(dialog, "editor"), Qt::Unchecked);
            // Every field the new row left empty is offered ticked, and a failure names the column
            // that is not.
            for (const char *column : {"nome_original", "genero", "ano", "temporadas", "episodios", "duracao", "texto", "imagem"})
                QVERIFY2(tick(dialog, column) == Qt::Checked, column);
            // The typed name stays as the current value, beside the name fetched in the row's
            // language.
            QCOMPARE(cell(dialog, "nome_serie", 1), QStringLiteral("harbour"));
            QCOMPARE(cell(dialog, "nome_serie", 2), name);
            QCOMPARE(cell(dialog, "editor", 1), QStringLiteral("My own note"));
            QCOMPARE(cell(dialog, "editor", 2), QStringLiteral("BBC One"));
            QVERIFY(cell(dialog, "genero", 3).contains(QLatin1String("Espionage, Legal")));
            QVERIFY2(cell(dialog, "imagem", 2).contains(QStringLiteral("210 × 295")), qPrintable(cell(dialog, "imagem", 2)));
            QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("lblCredit"))->text().contains(QLatin1String("https://www.tvmaze.com")));
            shoot(dialog, QStringLiteral("merge-%1").arg(language));
            dialog.findChild<QPushButton *>(QStringLiteral("btnFill"))->click();
        });

        Dataset *series = run.series();
        // Fill only writes into the open insert; nothing is saved until ActionSave.
        QCOMPARE(series->state(), Dataset::State::Insert); // an edit, Save or Cancel to come
        QCOMPARE(run.find<QLineEdit>(QStringLiteral("DBOriginal"))->text(), QStringLiteral("Harbour Lights"));
        run.trigger("ActionSave");
        QCOMPARE(series->state(), Dataset::State::Browse);
        // Unticked typed fields keep what was typed, while each ticked field takes the fetched
        // value.
        QCOMPARE(series->value("nome_serie").toString(), QStringLiteral("harbour"));
        QCOMPARE(series->value("editor").toString(), QStringLiteral("My own note"));
        QCOMPARE(series->value("ano").toInt(), 2019);
        QCOMPARE(series->value("temporadas").toInt(), 2);
        QCOMPARE(series->value("episodios").toInt(), 5);
        QCOMPARE(series->value("duracao").toInt(), 58);
        const QStringList genres = GenreVocabulary::names(language);
        // The genres are stored as the language's vocabulary names at index 5 and 8, joined by a
        // comma with no space.
        QCOMPARE(series->value("genero").toString(), genres.at(5) + QLatin1Char(',') + genres.at(8));
        // The text field is RTF; converted to plain text, it carries the credit line naming show
        // 101.
        QVERIFY(rtfToPlainText(series->value("texto").toString().toLatin1()).contains(QLatin1String("TVmaze, https://www.tvmaze.com/shows/101")));
        // The poster is stored as BMP at the fetched size of 210 × 295, the same size the merge
        // table offered.
        QCOMPARE(QImage::fromData(series->value("imagem").toByteArray(), "BMP").size(), QSize(210, 295));
        // One turn of the event loop after the save is allowed to pass before the link is read.
        QTest::qWait(0);
        const std::optional<SeriesLinks::Link> link =
            SeriesLinks::find(run.data->FDConnectionSeries->database(), series->value("PK").toLongLong());
        QVERIFY(link);
        QCOMPARE(link->showId, 101);
        // The link records the day of the lookup, so it is compared with today's date.
        QCOMPARE(link->lookedUp, QDate::currentDate());
    }

    void cancelUndoesTheFillAndDropsTheLink()
    {
        WindowFixture run(2);
        QVERIFY(run.isValid());
        Dataset *series = run.series();
        // Kept to compare against after Cancel.
        const QVariant before = series->value("nome_original");
        run.window->lookupCommands()->runDialog = driving([](LookupDialog &dialog) {
            chooseFirstIfAny(dialog);
            dialog.findChild<QPushButton *>(QStringLiteral("btnFill"))->click();
        });
        run.window->lookupCommands()->ActionLookupExecute();
        // Fill on an existing series puts it in Edit, not Insert.
        QCOMPARE(series->state(), Dataset::State::Edit);
        run.trigger("ActionCancel");
        QTest::qWait(0);
        QCOMPARE(series->value("nome_original"), before);
        // Having no link table at all means the pending link was never written.
        QVERIFY(!SeriesLinks::hasTable(run.data->FDConnectionSeries->database()));
        // A later save of another edit stores no link either.
        series->Edit();
        series->setValue("duracao", 33);
        series->Post();
        // There is still no table, so the cancelled lookup's link is not kept for a later post.
        QVERIFY(!SeriesLinks::hasTable(run.data->FDConnectionSeries->database()));
    }

    // A series filled from a show before: the lookup fetches that show at once, without searching;
    // a search by name is still at hand in the dialog.
    void linkedSeriesGoesStraightToItsShow()
    {
        WindowFixture run(2);
        QVERIFY(run.isValid());
        Dataset *series = run.series();
        const qint64 pk = series->value("PK").toLongLong();
        // The link to show 102 is stored directly, as an earlier lookup would leave it, with a
        // date in the past.
        SeriesLinks::store(run.data->FDConnectionSeries->database(), pk,
                           SeriesLinks::Link{QStringLiteral("TVmaze"), 102, QUrl(QStringLiteral("https://www.tvmaze.com/shows/102")),
                                             QDate(2024, 1, 2)});
        // The requests are counted now, so the checks below see only the ones this lookup makes.
        const qsizetype before = m_server.http().requests().size();
        QStringList searchedAfterwards;
        run.window->lookupCommands()->runDialog = driving([&](LookupDialog &dialog) {
            QSignalSpy merged(&dialog, &LookupDialog::mergeShown);
            QTRY_VERIFY_WITH_TIMEOUT(!merged.isEmpty(), 10000);
            QCOMPARE(cell(dialog, "editor", 2), QStringLiteral("Netflix"));
            QCOMPARE(cell(dialog, "nome_original", 2), QStringLiteral("Harbour Street"));
            // Going straight to the show leaves the candidate list empty.
            QCOMPARE(dialog.findChild<QTreeWidget *>(QStringLiteral("lstCandidates"))->topLevelItemCount(), 0);
            const QStringList asked = m_server.http().requests().mid(before);
            QVERIFY2(!asked.join(QLatin1Char('\n')).contains(QLatin1String("/search/")), qPrintable(asked.join(QLatin1Char('\n'))));
            QVERIFY2(asked.join(QLatin1Char('\n')).contains(QLatin1String("/shows/102?")), qPrintable(asked.join(QLatin1Char('\n'))));
            chooseFirstIfAny(dialog); // then a search by name, as the user may still ask
            dialog.findChild<QPushButton *>(QStringLiteral("btnFill"))->click();
        });
        run.window->lookupCommands()->ActionLookupExecute();
        run.trigger("ActionSave");
        QTest::qWait(0);
        // Filling from candidate 101 after the direct fetch of 102 replaces the stored link with
        // 101 on save.
        QCOMPARE(SeriesLinks::find(run.data->FDConnectionSeries->database(), pk)->showId, 101);
    }

    // Without a key nothing of TMDB shows: no choice of database, no credit of it.
    void noKeyNoTmdb()
    {
        WindowFixture run(1);
        run.window->lookupCommands()->runDialog = driving([](LookupDialog &dialog) {
            auto *sources = dialog.findChild<QComboBox *>(QStringLiteral("cmbSource"));
            // Without a key there is only one source, and the choice is hidden rather than shown
            // with a single entry.
            QCOMPARE(sources->count(), 1);
            QVERIFY(sources->isHidden());
            QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("lblSource"))->isHidden());
            QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("lblCreditTmdb"))->isHidden());
        });
        run.window->lookupCommands()->ActionLookupExecute();
    }

    // With the user's key, TMDB is a choice: its candidates and merge in the window's language, its
    // credit shown, and the link it leaves names it, so the next lookup goes straight to its show.
    void withAKeyTmdbGivesTheNameInTheWindowsLanguage()
    {
        // Both TMDB addresses are set before the window is built, so the dialog it opens talks to
        // the local server.
        qputenv("QUINDRELO_TMDB_URL", m_server.tmdbBase().toString().toUtf8());
        qputenv("QUINDRELO_TMDB_IMAGES", m_server.tmdbImages().toString().toUtf8());
        // The settings text gains a TmdbKey line, which is what makes TMDB offered as a choice.
        WindowFixture run(0, 0, WindowFixture::settingsWith(2, QStringLiteral("AtNumber"), true) + "TmdbKey=" + LookupServer::TmdbKey + "\n");
        QVERIFY(run.isValid());
        run.trigger("ActionNew");
        QTest::keyClicks(run.find<QLineEdit>(QStringLiteral("DBNome")), QStringLiteral("harbour"));
        run.window->lookupCommands()->runDialog = driving([&](LookupDialog &dialog) {
            auto *sources = dialog.findChild<QComboBox *>(QStringLiteral("cmbSource"));
            QVERIFY(!sources->isHidden());
            QCOMPARE(sources->itemText(1), QStringLiteral("TMDB"));
            auto *list = dialog.findChild<QTreeWidget *>(QStringLiteral("lstCandidates"));
            QTRY_COMPARE_WITH_TIMEOUT(list->topLevelItemCount(), 3, 10000); // TVmaze's first
            // Switching the source runs the search again on TMDB, which answers with two
            // candidates.
            sources->setCurrentIndex(1);
            QTRY_COMPARE_WITH_TIMEOUT(list->topLevelItemCount(), 2, 10000);
            QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("lblCredit"))->isHidden());
            QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("lblCreditTmdb"))->text().contains(QLatin1String("TMDB")));
            QVERIFY(!dialog.findChild<QLabel *>(QStringLiteral("lblCreditTmdb"))->isHidden());
            QSignalSpy merged(&dialog, &LookupDialog::mergeShown);
            list->setCurrentItem(list->topLevelItem(0));
            // This waits until the mapping holds a poster, since the image arrives after the rest
            // of the merge.
            QTRY_VERIFY_WITH_TIMEOUT(dialog.mapping() && !dialog.mapping()->value(QStringLiteral("imagem")).isNull(), 10000);
            // With German as the window's language, TMDB's fetched name is German, while the
            // original name stays English.
            QCOMPARE(cell(dialog, "nome_serie", 2), QStringLiteral("Hafenlichter"));
            QCOMPARE(cell(dialog, "nome_original", 2), QStringLiteral("Harbour Lights"));
            QVERIFY(cell(dialog, "texto", 2).startsWith(QLatin1String("Eine stille Hafenstadt")));
            QVERIFY(cell(dialog, "genero", 3).contains(QLatin1String("Talkshow")));
            shoot(dialog, QStringLiteral("tmdb-merge-2"));
            dialog.findChild<QPushButton *>(QStringLiteral("btnFill"))->click();
        });
        run.trigger("ActionLookup");
        run.trigger("ActionSave");
        QTest::qWait(0);
        Dataset *series = run.series();
        QCOMPARE(series->value("nome_serie").toString(), QStringLiteral("harbour")); // typed: kept
        QCOMPARE(series->value("temporadas").toInt(), 2);
        // TMDB's poster is stored at its own size of 185 × 278, which differs from TVmaze's 210 ×
        // 295.
        QCOMPARE(QImage::fromData(series->value("imagem").toByteArray(), "BMP").size(), QSize(185, 278));
        const qint64 pk = series->value("PK").toLongLong();
        const std::optional<SeriesLinks::Link> link = SeriesLinks::find(run.data->FDConnectionSeries->database(), pk);
        QVERIFY(link);
        QCOMPARE(link->source, QStringLiteral("TMDB"));
        // The link also names its source, which the next lookup uses to pick TMDB.
        QCOMPARE(link->showId, 9101);

        // The next lookup goes straight to that show on TMDB, without a search.
        const qsizetype before = m_server.http().requests().size();
        run.window->lookupCommands()->runDialog = driving([&](LookupDialog &dialog) {
            QSignalSpy merged(&dialog, &LookupDialog::mergeShown);
            QTRY_VERIFY_WITH_TIMEOUT(!merged.isEmpty(), 10000);
            QCOMPARE(dialog.findChild<QComboBox *>(QStringLiteral("cmbSource"))->currentText(), QStringLiteral("TMDB"));
            QCOMPARE(cell(dialog, "nome_serie", 2), QStringLiteral("Hafenlichter"));
            QVERIFY(!m_server.http().requests().mid(before).join(QLatin1Char('\n')).contains(QLatin1String("/search/")));
        });
        run.window->lookupCommands()->ActionLookupExecute();
        // Unset again, so that later tests build windows with no TMDB address.
        qunsetenv("QUINDRELO_TMDB_URL");
        qunsetenv("QUINDRELO_TMDB_IMAGES");
    }

    // Edit > show database key...: a text that is no key is said in the dialog, which stays open;
    // a key is stored in the settings, and an empty box clears it.
    void theKeyIsEnteredAndCleared()
    {
        WindowFixture run(0, 0, WindowFixture::settingsWith(3, QStringLiteral("AtNumber"), true));
        // The settings file in the fixture's folder, from which showDatabaseKey reads the stored
        // key.
        const QString settings = uSettings::ProgramPaths::forFolder(run.folder.path()).SettingsDatPath;
        const QString key = QString::fromLatin1(LookupServer::TmdbKey);
        QVERIFY(!action(run, "ActionShowDatabaseKey")->text().isEmpty());
        QString problem;
        QStringList unapplied;
        bool acceptedNoKey = false;
        run.window->lookupCommands()->runKeyDialog = [&](ShowDatabaseKeyDialog &dialog) {
            unapplied = dialog.findChild<Translator *>(QStringLiteral("siLang"))->unappliedRows();
            auto *box = dialog.findChild<QLineEdit *>(QStringLiteral("edKey"));
            box->setText(QStringLiteral("not a key"));
            // Saving a text that is no key leaves the dialog open, with a problem text and no
            // Accepted result.
            dialog.save();
            problem = dialog.findChild<QLabel *>(QStringLiteral("lblProblem"))->text();
            acceptedNoKey = dialog.result() == QDialog::Accepted;
            box->setText(key);
            // The same dialog accepts the real key on the second save, so a rejected text does not
            // lock it.
            dialog.save();
            return dialog.result();
        };
        run.trigger("ActionShowDatabaseKey");
        // Every translation row of the key dialog was applied.
        QCOMPARE(unapplied, QStringList());
        QVERIFY(!acceptedNoKey);
        QVERIFY2(problem.startsWith(QLatin1String("This is not a TMDB API key")), qPrintable(problem));
        QCOMPARE(showDatabaseKey(settings), key);

        QString shown;
        run.window->lookupCommands()->runKeyDialog = [&](ShowDatabaseKeyDialog &dialog) {
            auto *box = dialog.findChild<QLineEdit *>(QStringLiteral("edKey"));
            // The dialog opens with the stored key already in the box.
            shown = box->text();
            box->clear();
            // Saving an empty box removes the key, so reading it afterwards gives an empty string.
            dialog.save();
            return dialog.result();
        };
        run.trigger("ActionShowDatabaseKey");
        QCOMPARE(shown, key);
        QCOMPARE(showDatabaseKey(settings), QString());
    }

    void closingChangesNothing()
    {
        WindowFixture run(1);
        // A candidate is chosen but Fill is never pressed, so the result stays unaccepted and the
        // series stays in Browse.
        run.window->lookupCommands()->runDialog = driving(&chooseFirstIfAny);
        run.window->lookupCommands()->ActionLookupExecute();
        QCOMPARE(run.series()->state(), Dataset::State::Browse);
    }

    void troubleIsSaidInTheWindowsLanguage_data()
    {
        QTest::addColumn<QString>("trouble");
        QTest::addColumn<QString>("said");
        // Language 5 gives French texts; each row's said value is the expected start of the status
        // line.
        QTest::newRow("nobody listening") << "closed" << "Impossible de joindre TVmaze";
        QTest::newRow("an error 500") << "500" << "TVmaze a répondu par une erreur (500";
        QTest::newRow("malformed") << "broken" << "Impossible de lire la réponse de TVmaze";
        QTest::newRow("nothing found") << "nothing at all" << "Aucune série trouvée sous ce nom.";
    }

    void troubleIsSaidInTheWindowsLanguage()
    {
        QFETCH(QString, trouble);
        QFETCH(QString, said);
        WindowFixture run(0, 0, WindowFixture::settingsWith(5, QStringLiteral("AtNumber"), true));
        // Nobody listens on closedLoopbackPort, so the request fails to connect.
        if (trouble == QLatin1String("closed"))
            qputenv("QUINDRELO_LOOKUP_URL", QStringLiteral("http://127.0.0.1:%1").arg(closedLoopbackPort()).toUtf8());
        if (trouble == QLatin1String("500"))
            m_server.http().answerStatus("/search/shows?q=harbour", 500);
        QString shown;
        run.window->lookupCommands()->runDialog = driving([&](LookupDialog &dialog) {
            QSignalSpy ended(&dialog, &LookupDialog::searchEnded);
            // For these two cases the trouble text itself is searched as the name; the other cases
            // search for harbour.
            const bool named = trouble == QLatin1String("broken") || trouble == QLatin1String("nothing at all");
            dialog.findChild<QLineEdit *>(QStringLiteral("edName"))->setText(named ? trouble : QStringLiteral("harbour"));
            dialog.search();
            QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 10000);
            shown = dialog.findChild<QLabel *>(QStringLiteral("lblStatus"))->text();
            // After any failure Fill stays disabled, so an empty merge cannot be applied.
            QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("btnFill"))->isEnabled());
            if (trouble == QLatin1String("closed"))
                shoot(dialog, QStringLiteral("unreachable-fr"));
        });
        run.window->lookupCommands()->ActionLookupExecute();
        // The lookup address and the server are set back after each row, so the next row and later
        // tests start from the usual setup.
        qputenv("QUINDRELO_LOOKUP_URL", m_server.base().toString().toUtf8());
        m_server.http().stallNothing();
        QVERIFY2(shown.startsWith(said), qPrintable(shown));
    }

    void tooManyRequestsIsSaidWhileWaiting()
    {
        WindowFixture run(0, 0, WindowFixture::settingsWith(3, QStringLiteral("AtNumber"), true));
        // The search answers 429 with a one-second Retry-After, so the dialog waits and then
        // searches again.
        m_server.http().answerStatus("/search/shows?q=harbour", 429, "Retry-After: 1\r\n");
        QStringList statuses;
        run.window->lookupCommands()->runDialog = driving([&](LookupDialog &dialog) {
            auto *status = dialog.findChild<QLabel *>(QStringLiteral("lblStatus"));
            QSignalSpy ended(&dialog, &LookupDialog::searchEnded);
            dialog.findChild<QLineEdit *>(QStringLiteral("edName"))->setText(QStringLiteral("harbour"));
            dialog.search();
            // The wait ends on whichever comes first, the waiting text or the end of the search,
            // and that text is recorded.
            QTRY_VERIFY_WITH_TIMEOUT(status->text().contains(QLatin1String("slow down")) || !ended.isEmpty(), 10000);
            statuses << status->text();
            QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 10000);
            // The retry after the wait gets the three candidates, so the search ends in a list
            // rather than an error.
            QCOMPARE(dialog.findChild<QTreeWidget *>(QStringLiteral("lstCandidates"))->topLevelItemCount(), 3);
        });
        run.window->lookupCommands()->ActionLookupExecute();
        m_server.http().stallNothing();
        // Exactly one status line was recorded: the waiting text, with the count of seconds taken
        // from Retry-After.
        QCOMPARE(statuses, QStringList{"TVmaze asks us to slow down: trying again in 1 s…"});
    }

private:
    static void chooseFirstIfAny(LookupDialog &dialog)
    {
        // Any series, new or stored, is searched as harbour, so the server's three candidates come
        // back.
        dialog.findChild<QLineEdit *>(QStringLiteral("edName"))->setText(QStringLiteral("harbour"));
        dialog.search();
        chooseFirst(dialog);
    }
};

QTEST_MAIN(TestLookupDialog)
#include "tst_lookupdialog.moc"
