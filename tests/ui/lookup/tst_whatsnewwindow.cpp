// The what's-new window against a loopback stand-in for the show database: a check of the linked
// series counts the ones with news in the status bars, the user ticks some and only those are
// brought up to date; a second check asks only which shows changed; a cancel or a dead server
// stores nothing; the series not linked are a lookup away; every text follows the language.
#include "LookupServer.h"
#include "WindowFixture.h"

#include "data/CatalogueService.h"
#include "data/DataModule.h"
#include "data/DatabaseConnection.h"
#include "data/Dataset.h"
#include "data/SeriesLinks.h"
#include "lang/LanguageDispatcher.h"
#include "ui/ActionList.h"
#include "ui/lookup/LookupCommands.h"
#include "ui/lookup/LookupDialog.h"
#include "ui/lookup/WhatsNewWindow.h"
#include "ui/texts/Translator.h"
#include "ui/widgets/StatusBar.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>

namespace {

constexpr auto season = &LookupServer::season;
constexpr auto show = &LookupServer::show;
const QDate LongAgo(2020, 1, 6);

// A series of the fixture's catalogue, linked to a show, with its stored counts.
struct Linked
{
    qint64 pk;
    qint64 showId;
    int seasons;
    int episodes;
};

// Five linked series, three of them with news, and series 6 not linked.
const Linked Catalogue[] = {{1, 701, 2, 20}, {2, 702, 2, 20}, {3, 703, 2, 20}, {4, 704, 3, 30}, {5, 705, 2, 20}};

std::pair<int, int> storedCounts(const WindowFixture &run, qint64 pk)
{
    QSqlQuery query(run.data->FDConnectionSeries->database());
    query.exec(QStringLiteral("select temporadas, episodios from serie where PK = %1").arg(pk));
    return query.next() ? std::pair(query.value(0).toInt(), query.value(1).toInt()) : std::pair(-1, -1);
}

QTreeWidgetItem *rowOf(QTreeWidget *list, qint64 pk)
{
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->data(0, Qt::UserRole).toLongLong() == pk)
            return list->topLevelItem(i);
    }
    return nullptr;
}

} // namespace

class TestWhatsNewWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void checkTickConfirmAndCheckAgain();
    void cancelAndDeadServerStoreNothing();
    void notLinkedSeriesOpenTheLookup();

private:
    // Opens the window as View ▸ What's new… does; its first check starts at once.
    WhatsNewWindow *openWindow();
    int requestCount() { return int(m_server.http().requests().size()); }

    LookupServer m_server;
    std::unique_ptr<WindowFixture> m_run;
};

void TestWhatsNewWindow::initTestCase()
{
    QVERIFY(m_server.begin());
    // Every show database client of the run asks the stand-in.
    qputenv("QUINDRELO_LOOKUP_URL", m_server.base().toString().toUtf8());
    m_server.answer(LookupServer::showRequest(701), show(701, QStringLiteral("Running"), {season(1, 10, LongAgo), season(2, 10, LongAgo.addYears(1)), season(3, 10, LongAgo.addYears(2))}));
    m_server.answer(LookupServer::showRequest(702), show(702, QStringLiteral("Running"), {season(1, 10, LongAgo), season(2, 16, LongAgo.addYears(1))}));
    m_server.answer(LookupServer::showRequest(703), show(703, QStringLiteral("Ended"), {season(1, 10, LongAgo), season(2, 10, LongAgo.addYears(1))}));
    m_server.answer(LookupServer::showRequest(704), show(704, QStringLiteral("Running"), {season(1, 10, LongAgo), season(2, 10, LongAgo.addYears(1)), season(3, 10, LongAgo.addYears(2)), season(4, 10, LongAgo.addYears(3))}));
    m_server.answer(LookupServer::showRequest(705), show(705, QStringLiteral("Running"), {season(1, 10, LongAgo), season(2, 10, LongAgo.addYears(1))}));
    // Nothing changed at the source since: a check right after asks this alone.
    m_server.answer(QStringLiteral("/updates/shows?since=day"), QByteArray("{}"));
}

void TestWhatsNewWindow::init()
{
    m_run = std::make_unique<WindowFixture>(6, 0, WindowFixture::settingsWith(LanguageDispatcher::English, QStringLiteral("AtNumber"), true));
    QVERIFY(m_run->isValid());
    for (const Linked &series : Catalogue) {
        m_run->data->catalogue->fillSeries(series.pk, {{QStringLiteral("temporadas"), series.seasons}, {QStringLiteral("episodios"), series.episodes}},
                                           SeriesLinks::Link{QStringLiteral("TVmaze"), series.showId, {}, QDate::currentDate()});
    }
}

void TestWhatsNewWindow::cleanup()
{
    m_server.http().stallNothing();
    m_run.reset();
}

WhatsNewWindow *TestWhatsNewWindow::openWindow()
{
    m_run->trigger(QStringLiteral("ActionWhatsNew"));
    return m_run->window->whatsNewWindow();
}

void TestWhatsNewWindow::checkTickConfirmAndCheckAgain()
{
    // The user is typing into a series while the check runs in the background.
    Dataset &series = *m_run->series();
    QVERIFY(series.Locate(QStringLiteral("PK"), 5));
    series.Edit();
    series.FieldByName(QStringLiteral("nome_serie")).setAsString(QStringLiteral("Half typed"));

    const int before = requestCount();
    WhatsNewWindow *window = openWindow();
    QVERIFY(window && window->isVisible());
    QTRY_VERIFY(!window->isChecking());
    QCOMPARE(requestCount() - before, 5); // the first check fetches every linked show
    // Keeping the checks left the edit in the user's hands: neither saved nor dropped.
    QVERIFY(series.isEditing());
    QCOMPARE(series.value(QStringLiteral("nome_serie")).toString(), QStringLiteral("Half typed"));
    series.Cancel();

    QCOMPARE(window->statusText(), QStringLiteral("3 series have news"));
    QCOMPARE(window->findChild<QStatusBar *>(QStringLiteral("sbWhatsNew"))->currentMessage(), QStringLiteral("3 series have news"));
    QCOMPARE(m_run->find<StatusBar>(QStringLiteral("JvStatusBar"))->panelText(StatusBar::HintPanel), QStringLiteral("3 series have news"));

    auto *list = window->findChild<QTreeWidget *>(QStringLiteral("lvNews"));
    QCOMPARE(list->topLevelItemCount(), 5);
    QSet<qint64> firstThree;
    for (int i = 0; i < 3; ++i)
        firstThree << list->topLevelItem(i)->data(0, Qt::UserRole).toLongLong();
    QCOMPARE(firstThree, (QSet<qint64>{1, 2, 4})); // news first
    QCOMPARE(rowOf(list, 1)->text(3), QStringLiteral("20 → 30 (+10)"));
    QCOMPARE(rowOf(list, 1)->text(2), QStringLiteral("2 → 3"));
    QCOMPARE(rowOf(list, 2)->text(3), QStringLiteral("20 → 26 (+6)"));
    QCOMPARE(rowOf(list, 3)->text(4), QStringLiteral("Ended"));
    QVERIFY(!(rowOf(list, 5)->flags() & Qt::ItemIsUserCheckable)); // nothing to bring up to date

    auto *update = window->findChild<QPushButton *>(QStringLiteral("btnUpdate"));
    QVERIFY(!update->isEnabled());
    rowOf(list, 1)->setCheckState(0, Qt::Checked);
    rowOf(list, 4)->setCheckState(0, Qt::Checked);
    QVERIFY(update->isEnabled());
    QTest::mouseClick(update, Qt::LeftButton);

    QCOMPARE(storedCounts(*m_run, 1), std::pair(3, 30));
    QCOMPARE(storedCounts(*m_run, 4), std::pair(4, 40));
    QCOMPARE(storedCounts(*m_run, 2), std::pair(2, 20)); // not ticked: as it was
    QCOMPARE(storedCounts(*m_run, 3), std::pair(2, 20));
    QCOMPARE(storedCounts(*m_run, 5), std::pair(2, 20));
    QVERIFY(m_run->series()->Locate(QStringLiteral("PK"), 4));
    QCOMPARE(m_run->series()->value(QStringLiteral("episodios")).toInt(), 40); // the grid reads it anew
    QVERIFY(window->statusText().startsWith(QStringLiteral("Series brought up to date: 2")));
    QVERIFY(window->statusText().endsWith(QStringLiteral("1 series has news")));

    // The checks were kept with the links: a check right after asks only which shows changed.
    const int second = requestCount();
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("btnCheck")), Qt::LeftButton);
    QTRY_VERIFY(!window->isChecking());
    QCOMPARE(requestCount() - second, 1);
    QCOMPARE(window->statusText(), QStringLiteral("1 series has news"));
    QCOMPARE(rowOf(list, 1)->text(3), QStringLiteral("30"));

    // Every text follows the language while the window is open.
    m_run->window->actionList()->updateActions();
    m_run->prompter.answer(MessageButton::Yes); // the switch's question
    m_run->find<QAction>(QStringLiteral("ActDeutsch"))->trigger();
    QCOMPARE(window->statusText(), QStringLiteral("1 Serie hat Neuigkeiten"));
    QCOMPARE(rowOf(list, 3)->text(4), QStringLiteral("Beendet"));
    QCOMPARE(list->headerItem()->text(5), QStringLiteral("Nächste Folge"));
    QCOMPARE(window->findChild<Translator *>(QStringLiteral("siLang"))->unappliedRows(), QStringList());
    QCOMPARE(m_run->window->findChild<Translator *>(QStringLiteral("siLangWhatsNew"))->unappliedRows(), QStringList());
}

void TestWhatsNewWindow::cancelAndDeadServerStoreNothing()
{
    // The third show's answer never comes: the check waits there until cancelled.
    m_server.http().stall(LookupServer::showRequest(703));
    WhatsNewWindow *window = openWindow();
    const auto asked = [this](qint64 show) {
        return !m_server.http().requests().filter(LookupServer::showRequest(show)).isEmpty();
    };
    QTRY_VERIFY(asked(703));
    QVERIFY(window->isChecking());
    auto *cancel = window->findChild<QPushButton *>(QStringLiteral("btnCancel"));
    QVERIFY(cancel->isVisible());
    QVERIFY(!window->findChild<QPushButton *>(QStringLiteral("btnCheck"))->isEnabled());
    // The main window stays usable meanwhile.
    QVERIFY(m_run->series()->Locate(QStringLiteral("PK"), 2));
    QTest::mouseClick(cancel, Qt::LeftButton);
    QVERIFY(!window->isChecking());
    QCOMPARE(window->statusText(), QStringLiteral("Check cancelled; nothing was changed."));
    QVERIFY(SeriesLinks::checks(m_run->data->FDConnectionSeries->database()).isEmpty());
    m_server.http().stallNothing();

    // A server that is gone: the whole check fails, said in words, nothing stored.
    window->settings.base = QUrl(QStringLiteral("http://127.0.0.1:9"));
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("btnCheck")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window->isChecking(), 30000);
    QVERIFY2(window->statusText().startsWith(QStringLiteral("The check failed: ")), qPrintable(window->statusText()));
    QVERIFY(window->statusText().size() > QStringLiteral("The check failed: ").size());
    QVERIFY(SeriesLinks::checks(m_run->data->FDConnectionSeries->database()).isEmpty());
    QCOMPARE(storedCounts(*m_run, 1), std::pair(2, 20));
}

void TestWhatsNewWindow::notLinkedSeriesOpenTheLookup()
{
    qint64 lookedUp = 0;
    m_run->window->lookupCommands()->runDialog = [&](LookupDialog &) {
        lookedUp = m_run->series()->value(QStringLiteral("PK")).toLongLong();
        return int(QDialog::Rejected);
    };
    // The series to look up is hidden by the quick filter: the filter makes way for it.
    m_run->find<QLineEdit>(QStringLiteral("edtFilter"))->setText(QStringLiteral("no such series at all"));
    m_server.http().stall(LookupServer::showRequest(701)); // the check stays under way: the list is there before it ends
    WhatsNewWindow *window = openWindow();

    auto *notLinked = window->findChild<QListWidget *>(QStringLiteral("lvNotLinked"));
    QCOMPARE(notLinked->count(), 1);
    QCOMPARE(notLinked->item(0)->data(Qt::UserRole).toLongLong(), 6);
    auto *lookUp = window->findChild<QPushButton *>(QStringLiteral("btnLookUp"));
    QVERIFY(!lookUp->isEnabled());
    notLinked->setCurrentRow(0);
    QTest::mouseClick(lookUp, Qt::LeftButton);
    QCOMPARE(lookedUp, 6);
    QVERIFY(m_run->find<QLineEdit>(QStringLiteral("edtFilter"))->text().isEmpty());
    window->cancelCheck();
}

QTEST_MAIN(TestWhatsNewWindow)
#include "tst_whatsnewwindow.moc"
