// What the program trusts and who may change it: the update key and the wizard's answers come
// from the environment in a test build only. The same tests are compiled twice: against this
// build's settings, and against the settings header as a release build generates it
// (QUINDRELO_RELEASE_RULES, with a built-in key), so the release rule is shown without a second
// build of the program.

#include "update/TrustedSettings.h"

#include <QScopeGuard>
#include <QTest>

using namespace update;

namespace {

const QByteArray OtherKey(32, 'k');

// Sets the variables for the length of a test.
struct Environment
{
    Environment(const QByteArray &key, const QByteArray &url, const QByteArray &answers)
    {
        set("QUINDRELO_UPDATE_PUBLIC_KEY", key);
        set("QUINDRELO_UPDATE_URL", url);
        set("QUINDRELO_UPDATE_WIZARD_ANSWERS", answers);
    }
    ~Environment()
    {
        for (const char *name : {"QUINDRELO_UPDATE_PUBLIC_KEY", "QUINDRELO_UPDATE_URL", "QUINDRELO_UPDATE_WIZARD_ANSWERS"})
            qunsetenv(name);
    }
    static void set(const char *name, const QByteArray &value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
};

} // namespace

class TestTrustedSettings : public QObject
{
    Q_OBJECT

private slots:
#ifdef QUINDRELO_RELEASE_RULES
    void aReleaseBuildTrustsOnlyWhatItWasBuiltWith_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QByteArray>("answers");
        QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray();
        QTest::newRow("another key") << OtherKey.toBase64() << QByteArray() << QByteArray();
        QTest::newRow("another key, an address and answers")
            << OtherKey.toBase64() << QByteArray("http://127.0.0.1:1/") << QByteArray("next next next");
        QTest::newRow("a key that is no key") << QByteArray("not base64!") << QByteArray() << QByteArray();
    }
    void aReleaseBuildTrustsOnlyWhatItWasBuiltWith()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, url);
        QFETCH(QByteArray, answers);
        const Environment environment(key, url, answers);
        QVERIFY(!isTestBuild());
        QCOMPARE(trustedPublicKey(), QByteArray::fromBase64(QUINDRELO_BUILT_KEY));
        QCOMPARE(scriptedWizardAnswers(), QStringList());
    }
#else
    void init()
    {
        if (!isTestBuild())
            QSKIP("a release build (configure with -DQUINDRELO_TEST_BUILD=ON to run the update tests)");
    }

    void aTestBuildTakesTheKeyFromTheEnvironment_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("trusted");
        QTest::newRow("a key") << OtherKey.toBase64() << OtherKey;
        QTest::newRow("with a line end") << OtherKey.toBase64() + '\n' << OtherKey;
        QTest::newRow("too short") << QByteArray(31, 'k').toBase64() << QByteArray();
        QTest::newRow("not base64") << QByteArray("k!k") << QByteArray();
    }
    void aTestBuildTakesTheKeyFromTheEnvironment()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, trusted);
        const Environment environment(variable, QByteArray(), QByteArray());
        QCOMPARE(trustedPublicKey(), trusted);
    }

    // The answers count only with an update address from the environment too: the program's
    // own server is never answered by a script.
    void aTestBuildAnswersTheWizardOnlyForAnAddressOfItsOwn_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::addColumn<QByteArray>("answers");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("address and answers") << QByteArray("http://127.0.0.1:1/") << QByteArray(" next  accept next")
                                             << QStringList{"next", "accept", "next"};
        QTest::newRow("answers alone") << QByteArray() << QByteArray("next") << QStringList();
        QTest::newRow("address alone") << QByteArray("http://127.0.0.1:1/") << QByteArray() << QStringList();
    }
    void aTestBuildAnswersTheWizardOnlyForAnAddressOfItsOwn()
    {
        QFETCH(QByteArray, url);
        QFETCH(QByteArray, answers);
        QFETCH(QStringList, expected);
        const Environment environment(QByteArray(), url, answers);
        QCOMPARE(scriptedWizardAnswers(), expected);
    }
#endif
};

QTEST_GUILESS_MAIN(TestTrustedSettings)
#include "tst_trustedsettings.moc"
