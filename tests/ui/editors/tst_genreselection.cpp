/*
 * Tests the genre selection against a real catalogue of demo series. It is a check list, a
 * read-only memo of the stored text and a help button, all built on the fixture's panel. build()
 * creates them, translates and shows the window, fills the list with the active language's twenty
 * genre names and binds the list to the series dataset. init then writes known texts straight into
 * the file; each write reads the dataset again. A mouse tick edits the current row and posts it at
 * once, while moving, cancelling or rereading only retick the list from the stored text.
 */
#include "data/DatabaseConnection.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "lang/LanguageDispatcher.h"
#include "lang/MessageIndex.h"
#include "lang/StringHolder.h"
#include "ui/editors/CheckedComboBox.h"
#include "ui/editors/CheckedText.h"
#include "ui/editors/DatasetMemo.h"
#include "ui/editors/DesktopAlert.h"
#include "ui/editors/DesktopAlertStack.h"
#include "ui/editors/DesktopAlertWindow.h"
#include "ui/editors/GenreSelection.h"
#include "ui/editors/HelpButton.h"
#include "EditorsFixture.h"

#include <QAbstractItemView>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

// The genre selection over a real catalogue: what each tick stores, what showing a series does
// to the ticks, the refill after a language change, and the help notice.
class GenreSelectionTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<EditorsFixture> m_fixture;
    // Owned by the fixture's panel, so it is destroyed with the fixture.
    GenreSelection *m_genres = nullptr;
    // The series keys, ascending and so in the dataset's order; m_keys[i] is the key of row i as
    // the helpers below use it.
    QList<int> m_keys;

    Dataset *series() const { return m_fixture->series(); }
    CheckedComboBox *list() const { return m_genres->list(); }
    // Reads straight from the file, so it shows what was posted, not what the current row holds.
    QString stored(int row) const { return m_fixture->stored(m_keys[row], "genero").toString(); }
    bool storedIsNull(int row) const { return m_fixture->stored(m_keys[row], "genero").isNull(); }

    // Ticks or unticks a genre in the open list with the mouse, as the user does.
    void tick(const QString &name)
    {
        QAbstractItemView *view = list()->view();
        // The list is opened only when closed, so consecutive ticks reuse the open popup.
        if (!view->isVisible()) {
            QTest::mouseClick(list(), Qt::LeftButton);
            QVERIFY(QTest::qWaitForWindowExposed(view->window()));
        }
        const QModelIndex index = view->model()->index(int(list()->names().indexOf(name)), 0);
        QVERIFY2(index.isValid(), qPrintable(name));
        view->scrollTo(index);
        const QPoint centre = view->visualRect(index).center();
        QTest::mousePress(view->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, centre);
    }

    void build(int seriesCount = 3)
    {
        m_fixture = std::make_unique<EditorsFixture>(seriesCount);
        // The pieces go on the panel before translate(), as the fixture requires, so the rows that
        // name them can find their takers.
        m_genres = new GenreSelection(m_fixture->panel(), m_fixture->messages(), m_fixture->alert());
        m_genres->list()->setGeometry(215, 140, 266, 21);
        m_genres->helpButton()->move(483, 140);
        m_genres->storedGenres()->move(215, 100);
        m_fixture->translate();
        m_fixture->showWindow();
        // The names of the active language fill the list before bind ties it to the series
        // dataset.
        m_genres->refill(genreNames(*m_fixture->messages(), m_fixture->data().siLangDispatcher->ActiveLanguage()));
        m_genres->bind(series());
        m_keys = m_fixture->keys();
    }

private slots:
    void init()
    {
        build();
        // Series 1 "Drama,Crime", series 2 "Terror,Comédia" (in that order), series 3 without genres.
        m_fixture->store(m_keys[0], "genero", "Drama,Crime");
        m_fixture->store(m_keys[1], "genero", "Terror,Comédia");
        m_fixture->store(m_keys[2], "genero", QVariant());
        series()->First();
    }

    void cleanup()
    {
        m_fixture.reset();
    }

    void buildsTheWidgetsUnderTheirNames()
    {
        QWidget *panel = m_fixture->panel();
        QCOMPARE(panel->findChild<CheckedComboBox *>("JvccbGeneros"), list());
        QCOMPARE(panel->findChild<DatasetMemo *>("DBMemo1"), m_genres->storedGenres());
        QCOMPARE(panel->findChild<HelpButton *>("LMDsbGenero"), m_genres->helpButton());
        QCOMPARE(m_genres->storedGenres()->size(), QSize(266, 35));
        QVERIFY(m_genres->storedGenres()->isReadOnly());
        QCOMPARE(m_genres->storedGenres()->frameShape(), QFrame::NoFrame);
        QCOMPARE(m_genres->helpButton()->size(), QSize(23, 22));
        QCOMPARE(m_genres->helpButton()->cursor().shape(), Qt::WhatsThisCursor);
        QCOMPARE(list()->maxVisibleItems(), 11);
        // Every translation row naming these four components found a taker.
        QCOMPARE(m_fixture->unappliedRowsOf({"JvccbGeneros", "DBMemo1", "LMDsbGenero", "JvDesktopAlert"}), QStringList());
    }

    void theMenuCaptionsAreEnglishInEveryLanguage_data()
    {
        addLanguageRows();
    }

    void theMenuCaptionsAreEnglishInEveryLanguage()
    {
        QFETCH(int, language);
        // Whatever the language, the three captions must remain English.
        m_fixture->setLanguage(language);
        QCOMPARE(list()->capSelectAll(), "&Select all");
        QCOMPARE(list()->capDeSelectAll(), "&Deselect all");
        QCOMPARE(list()->capInvertAll(), "&Invert all");
    }

    void eachTickStoresTheTextInTheOrderOfTicking()
    {
        // Series 3, whose genre column is null.
        series()->Last(); // no genres yet
        tick("Drama");
        QCOMPARE(stored(2), "Drama");
        tick("Crime");
        QCOMPARE(stored(2), "Drama,Crime");
        QCOMPARE(series()->state(), Dataset::State::Browse); // posted at once
        tick("Drama");
        QCOMPARE(stored(2), "Crime");
        tick("Drama");
        QCOMPARE(stored(2), "Crime,Drama");
        // The memo follows the posted text.
        QCOMPARE(m_genres->storedGenres()->toPlainText(), "Crime,Drama");
        QCOMPARE(stored(0), "Drama,Crime"); // the others untouched
        QCOMPARE(stored(1), "Terror,Comédia");
    }

    void aTickStoresTheRowsOtherChangesWithIt()
    {
        // The name change is not posted yet when the tick comes, so the tick posts it together
        // with the genre.
        series()->Edit();
        series()->FieldByName("nome_serie").setAsString("Twin Peaks");
        tick("Mistério");
        QCOMPARE(m_fixture->stored(m_keys[0], "nome_serie").toString(), "Twin Peaks");
        QCOMPARE(stored(0), "Drama,Crime,Mistério");
        QCOMPARE(series()->state(), Dataset::State::Browse);
    }

    void selectAllStoresEveryNameInAlphabeticalOrder_data()
    {
        addLanguageRows();
    }

    void selectAllStoresEveryNameInAlphabeticalOrder()
    {
        QFETCH(int, language);
        m_fixture->setLanguage(language);
        // setLanguage alone does not refill the list, so the slot refills it with the same
        // language's names.
        m_genres->refill(genreNames(*m_fixture->messages(), language));
        series()->Last();
        list()->selectAll();
        QCOMPARE(stored(2), CheckedText::join(list()->names()));
        QCOMPARE(CheckedText::parts(stored(2)).size(), 20);
        // The joined text of all twenty names must fit within 185 characters in each of the six
        // languages.
        QVERIFY2(stored(2).size() <= 185, qPrintable(QString::number(stored(2).size())));
        if (language == LanguageDispatcher::German)
            QCOMPARE(stored(2).size(), 185); // the longest of the six
        list()->deselectAll();
        QCOMPARE(stored(2), QString());
    }

    void invertAllStoresTheTickedNamesInTheListsOrder()
    {
        series()->First(); // "Drama,Crime"
        // Series 1 has Drama and Crime ticked, so the first inversion stores the other eighteen
        // names in list order.
        list()->invertAll();
        QStringList expected = list()->names();
        expected.removeAll("Drama");
        expected.removeAll("Crime");
        QCOMPARE(stored(0), CheckedText::join(expected));
        list()->invertAll();
        // The second inversion ticks the two names back, in the list's order rather than the
        // "Drama,Crime" first stored.
        QCOMPARE(stored(0), "Crime,Drama");
    }

    // Showing a series ticks its own genres and continues its own text; the ticks of the series
    // shown before do not travel with the user.
    void showingASeriesTicksItsStoredGenres()
    {
        QCOMPARE(list()->text(), "Drama,Crime");
        QCOMPARE(list()->checkedNames(), QStringList({"Crime", "Drama"}));
        series()->Next();
        QCOMPARE(list()->text(), "Terror,Comédia"); // the stored order
        QCOMPARE(list()->checkedNames(), QStringList({"Comédia", "Terror"}));
        QCOMPARE(m_genres->storedGenres()->toPlainText(), "Terror,Comédia");
        series()->Next();
        QCOMPARE(list()->text(), QString());
        QVERIFY(list()->checkedNames().isEmpty());
        QCOMPARE(m_genres->storedGenres()->toPlainText(), QString());

        // Back on series 2, a tick continues its stored text, and unticking "Terror" removes it
        // from the front.
        series()->moveTo(1);
        tick("Drama");
        QCOMPARE(stored(1), "Terror,Comédia,Drama");
        tick("Terror");
        QCOMPARE(stored(1), "Comédia,Drama");
        QCOMPARE(stored(0), "Drama,Crime");
    }

    void aClickIntoTheListAfterMovingStoresNothing()
    {
        QSignalSpy states(series(), &Dataset::stateChanged);
        series()->Next();
        QTest::mouseClick(list(), Qt::LeftButton); // into the edit part; opens the list
        QTRY_VERIFY(list()->view()->isVisible());
        list()->hidePopup();
        series()->Next(); // leaving the row would post a change
        QCOMPARE(stored(0), "Drama,Crime");
        QCOMPARE(stored(1), "Terror,Comédia");
        QVERIFY(storedIsNull(2));
        // The click only opens the list. Since no row was put into editing, moving on has nothing
        // to post.
        QCOMPARE(states.size(), 0); // never even put into the editing state
    }

    void aChangeMadeElsewhereIsFollowedWhenTheSeriesIsReadAgain()
    {
        // store() rereads the dataset, and the list follows the new text without any move.
        m_fixture->store(m_keys[0], "genero", "Guerra,Drama");
        QCOMPARE(list()->text(), "Guerra,Drama");
        QCOMPARE(list()->checkedNames(), QStringList({"Drama", "Guerra"}));
    }

    void cancellingAnEditShowsTheStoredGenresAgain()
    {
        series()->Edit();
        // "Western" is not a Portuguese item, so the text shows it but nothing is ticked.
        series()->FieldByName("genero").setAsString("Western");
        QCOMPARE(list()->text(), "Western");
        QVERIFY(list()->checkedNames().isEmpty());
        // Cancel restores the stored row, and the list is reticked from it.
        series()->Cancel();
        QCOMPARE(list()->text(), "Drama,Crime");
        QCOMPARE(list()->checkedNames(), QStringList({"Crime", "Drama"}));
    }

    void aTickOnANewSeriesStoresTheNewSeries()
    {
        const int before = series()->RecordCount();
        // Append gives a row that is not stored yet; the tick posts it as a new series with a new
        // key.
        series()->Append();
        QCOMPARE(list()->text(), QString()); // a new series starts without genres
        QVERIFY(list()->checkedNames().isEmpty());
        series()->FieldByName("nome_serie").setAsString("Fargo");
        tick("Crime");
        QCOMPARE(series()->state(), Dataset::State::Browse);
        QCOMPARE(series()->RecordCount(), before + 1);
        const QList<int> keys = m_fixture->keys();
        QCOMPARE(keys.size(), before + 1);
        QCOMPARE(m_fixture->stored(keys.last(), "genero").toString(), "Crime");
        QCOMPARE(m_fixture->stored(keys.last(), "nome_serie").toString(), "Fargo");
        // After posting, the dataset's PK holds the new key, the last and so highest of the
        // ascending keys.
        QCOMPARE(series()->FieldByName("PK").AsInteger(), keys.last());
    }

    void aTickOnAnEmptyCatalogueBeginsAndStoresASeries()
    {
        m_fixture.reset();
        // A catalogue with no series; the tick must begin a row itself and post it.
        build(0);
        QCOMPARE(series()->RecordCount(), 0);
        tick("Drama");
        QCOMPARE(m_fixture->keys().size(), 1);
        QCOMPARE(m_fixture->stored(m_fixture->keys().first(), "genero").toString(), "Drama");
        QCOMPARE(list()->text(), "Drama");
        QCOMPARE(list()->checkedNames(), QStringList({"Drama"}));
    }

    void aRefillStoresNothing()
    {
        // The language change: the interface switches, the list is refilled with the new names
        // while the stored texts still hold the old ones, then the rewrite stores the new texts
        // and reads the series again.
        QSignalSpy states(series(), &Dataset::stateChanged);
        m_fixture->setLanguage(LanguageDispatcher::English);
        m_genres->refill(genreNames(*m_fixture->messages(), LanguageDispatcher::English));
        QCOMPARE(list()->count(), 20);
        QCOMPARE(list()->names().first(), "Action");
        QCOMPARE(stored(0), "Drama,Crime");
        QCOMPARE(stored(1), "Terror,Comédia");
        QVERIFY(storedIsNull(2));
        QCOMPARE(states.size(), 0);
        // Until the rewrite the list shows what is stored; "Drama" and "Crime" are English too.
        QCOMPARE(list()->text(), "Drama,Crime");

        series()->moveTo(1);
        QCOMPARE(list()->text(), "Terror,Comédia");
        // "Comédia" has no English item, so only "Terror" is ticked while the text keeps both
        // parts.
        QCOMPARE(list()->checkedNames(), QStringList({"Terror"}));

        // Storing the English text takes the place of the rewrite, and the list follows it.
        m_fixture->store(m_keys[1], "genero", "Terror,Comedy");
        QCOMPARE(list()->checkedNames(), QStringList({"Comedy", "Terror"}));
        tick("War");
        QCOMPARE(stored(1), "Terror,Comedy,War");
    }

    void aRefillOnASeriesWithoutGenresLeavesTheListEmpty()
    {
        series()->Last();
        // Series 3 has a null genre, so the refill ticks nothing and stores nothing.
        m_genres->refill(genreNames(*m_fixture->messages(), LanguageDispatcher::Italian));
        QVERIFY(list()->checkedNames().isEmpty());
        QCOMPARE(list()->text(), QString());
        QVERIFY(storedIsNull(2));
        tick("Azione");
        QCOMPARE(stored(2), "Azione");
    }

    void aRefusedRowIsReportedAndStaysInEditing()
    {
        // The trigger makes every update of the serie table fail with this message, so posting the
        // tick is refused.
        QSqlQuery(m_fixture->data().FDConnectionSeries->database())
            .exec("create trigger refuse before update on serie begin select raise(abort, 'the disk is full'); end");
        QSignalSpy errors(m_genres, &GenreSelection::errorOccurred);
        tick("Guerra");
        QCOMPARE(errors.size(), 1);
        // The first argument of errorOccurred carries the database's message.
        QVERIFY2(errors.first().first().toString().contains("the disk is full"), qPrintable(errors.first().first().toString()));
        // The row stays in editing with the tick in it, while the file keeps the old text.
        QCOMPARE(series()->state(), Dataset::State::Edit);
        QCOMPARE(stored(0), "Drama,Crime");
        QCOMPARE(list()->text(), "Drama,Crime,Guerra"); // what the row now holds
        QCOMPARE(m_genres->storedGenres()->toPlainText(), "Drama,Crime,Guerra");
        // Cancelling drops the refused change, and the list is reticked from the stored row.
        series()->Cancel();
        QCOMPARE(list()->text(), "Drama,Crime");
        QCOMPARE(list()->checkedNames(), QStringList({"Crime", "Drama"}));
    }

    void theHelpButtonShowsTheGenreNotice_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("text");
        QTest::newRow("Portuguese") << 1 << "Géneros:" << "Clique na caixa e seleccione um ou mais para esta série.";
        QTest::newRow("English") << 3 << "Genres:" << "Click in the box and select one or more for this series.";
    }

    void theHelpButtonShowsTheGenreNotice()
    {
        QFETCH(int, language);
        QFETCH(QString, header);
        QFETCH(QString, text);
        m_fixture->setLanguage(language);
        // The notice is shown within the click, so the stack can be read immediately.
        QTest::mouseClick(m_genres->helpButton(), Qt::LeftButton);
        const QList<DesktopAlertWindow *> notices = m_fixture->alert()->stack()->notices();
        QCOMPARE(notices.size(), 1); // shown by the time the click returns
        const DesktopAlertWindow *notice = notices.first();
        // The help button shows a 300 x 100 notice for 6000 ms, centred on the window.
        QCOMPARE(notice->size(), QSize(300, 100));
        QCOMPARE(notice->content().displayTime, 6000);
        QCOMPARE(notice->content().header, header);
        QCOMPARE(notice->content().text, text);
        QCOMPARE(notice->frameGeometry().center(), m_fixture->window()->frameGeometry().center());
        QVERIFY(!notice->isModal());
    }
};

// Tests need a QApplication because they create widgets, popups and notices.
QTEST_MAIN(GenreSelectionTest)
#include "tst_genreselection.moc"
