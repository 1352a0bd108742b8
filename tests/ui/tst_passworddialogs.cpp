/*
 * Tests the password dialogs: the start-up question in a saved language, the change dialog's
 * layout for an unprotected and a protected catalogue, and File > Password... on a running window.
 * The change test puts a ScriptedAsker in place of the dialog; it counts calls, records whether
 * the catalogue was protected and returns answers built from its script strings. The last test's
 * steps build on each other, in this order: a mismatched repeat is refused, then a first password
 * is set, then a wrong present password is refused, then a restart asks for the password.
 */
#include "app/CatalogueKeys.h"
#include "app/PasswordSeal.h"
#include "data/Dataset.h"
#include "ui/PasswordDialogs.h"
#include "WindowFixture.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <optional>

// The password's dialogs: the question at start in the user's language, and File > Password...
// driving the catalogue service over the running program.
class PasswordDialogsTest : public QObject
{
    Q_OBJECT

    // Answers File > Password... from a script.
    struct ScriptedAsker : PasswordChangeAsker
    {
        PasswordChangeAnswers::Choice choice = PasswordChangeAnswers::Choice::Set;
        QString current, next, repeat;
        bool cancel = false;
        int asked = 0;
        bool askedProtected = false;

        // The count and callback arguments are ignored; only the protected flag is recorded.
        std::optional<PasswordChangeAnswers> ask(bool isProtected, int, const std::function<void()> &) override
        {
            ++asked;
            askedProtected = isProtected;
            // With cancel set, the asker gives no answers at all, so the command gets nothing to
            // act on.
            if (cancel)
                return std::nullopt;
            PasswordChangeAnswers answers;
            answers.choice = choice;
            // take works on the local copies a and b, so current and next keep their script values
            // for later triggers and for the comparison with repeat below.
            QString a = current, b = next;
            answers.current = passwordseal::Password::take(a);
            answers.next = passwordseal::Password::take(b);
            // The repeat check is made on the script strings: "um" against "uma" gives false.
            answers.repeatedAlike = next == repeat;
            return answers;
        }
    };

private slots:
    void theQuestionSpeaksTheSavedLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("again");
        QTest::newRow("German") << 2 << "Der Katalog ist durch ein Passwort geschützt." << "Passwort:"
                                << "Das Passwort ist falsch. Versuchen Sie es erneut.";
        QTest::newRow("French") << 5 << "Le catalogue est protégé par un mot de passe." << "Mot de passe :"
                                << "Le mot de passe est incorrect. Réessayez.";
    }

    void theQuestionSpeaksTheSavedLanguage()
    {
        QFETCH(int, language);
        QFETCH(QString, question);
        QFETCH(QString, label);
        QFETCH(QString, again);
        // With false as the second member, the dialog is a first question and has no lblTryAgain
        // label; the dialog at 396 passes true and shows it.
        PasswordDialog first(language, {ProgramText("PasswordQuestion"), false});
        QCOMPARE(first.findChild<QLabel *>("lblQuestion")->text(), question);
        QVERIFY(!first.findChild<QLabel *>("lblTryAgain"));
        QStringList labels;
        for (const QLabel *each : first.findChildren<QLabel *>())
            labels << each->text();
        QVERIFY2(labels.contains(label), qPrintable(labels.join('|')));

        PasswordDialog second(language, {ProgramText("PasswordQuestion"), true});
        QCOMPARE(second.findChild<QLabel *>("lblTryAgain")->text(), again);
        auto *box = second.findChild<QLineEdit *>("edtPassword");
        QCOMPARE(box->echoMode(), QLineEdit::Password);
        box->setText(QStringLiteral("pässwort"));
        const passwordseal::Password typed = second.takePassword();
        // The non-ASCII "ä" checks that the taken bytes are the UTF-8 encoding of the typed text,
        // not Latin-1.
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(typed.bytes().data()), typed.length()), QStringLiteral("pässwort").toUtf8());
        // Taking the password also empties the box.
        QVERIFY(box->text().isEmpty());
    }

    void theChangeDialogWarnsBeforeAFirstPasswordOnly()
    {
        PasswordChangeDialog dialog;
        int exported = 0;
        // For an unprotected catalogue, the dialog offers only Set, warns about recovery, and the
        // export button calls the given callback once per click.
        dialog.prepare(false, 3, [&exported] { ++exported; });
        QVERIFY(dialog.findChild<QRadioButton *>("rbSet")->isChecked());
        QVERIFY(!dialog.findChild<QLineEdit *>("edtCurrent")->isVisibleTo(&dialog));
        QVERIFY(dialog.findChild<QLabel *>("lblWarning")->text().contains("cannot be recovered"));
        QVERIFY(dialog.findChild<QPushButton *>("btnExportFirst")->isVisibleTo(&dialog));
        dialog.findChild<QPushButton *>("btnExportFirst")->click();
        QCOMPARE(exported, 1);

        // The same dialog is prepared again, now for a protected catalogue; the empty callback can
        // stay because the export button is hidden.
        dialog.prepare(true, 3, {});
        QVERIFY(dialog.findChild<QRadioButton *>("rbChange")->isChecked());
        QVERIFY(!dialog.findChild<QRadioButton *>("rbSet")->isVisibleTo(&dialog));
        QVERIFY(dialog.findChild<QLineEdit *>("edtCurrent")->isVisibleTo(&dialog));
        QVERIFY(!dialog.findChild<QPushButton *>("btnExportFirst")->isVisibleTo(&dialog));
        dialog.findChild<QRadioButton *>("rbRemove")->setChecked(true);
        QVERIFY(!dialog.findChild<QLineEdit *>("edtNew")->isVisibleTo(&dialog));
        QVERIFY(dialog.findChild<QLabel *>("lblRemoveNote")->isVisibleTo(&dialog));
        QTest::keyClicks(dialog.findChild<QLineEdit *>("edtCurrent"), "old");
        // With Remove chosen, only the present password is taken (three characters for "old"),
        // there is no new one, and the box is emptied.
        const PasswordChangeAnswers answers = dialog.takeAnswers();
        QCOMPARE(answers.choice, PasswordChangeAnswers::Choice::Remove);
        QVERIFY(answers.current && answers.current->length() == 3);
        QVERIFY(!answers.next);
        QVERIFY(dialog.findChild<QLineEdit *>("edtCurrent")->text().isEmpty());
    }

    void filePasswordSealsTheCatalogueAtOnceAndTheNextStartAsks()
    {
        // Answers the start-up password question after the restart below.
        ScriptedPasswords passwords;
        WindowFixture run(3);
        QVERIFY(run.isValid());
        const uSettings::ProgramPaths &paths = run.startup->paths();
        ScriptedAsker asker;
        run.window->passwordCommand()->setAsker(&asker);
        QAction *command = run.window->findChild<QAction *>("ActionPassword");
        // The fixture runs in Portuguese, so the menu text and every notice checked below are
        // Portuguese.
        QCOMPARE(command->text(), QStringLiteral("Palavra-passe…"));

        // Two new passwords that differ: refused, nothing changed.
        asker.next = "um";
        asker.repeat = "uma";
        // The sealed catalogue's bytes are kept so the test can show the refused change wrote
        // nothing.
        const QByteArray before = readFile(paths.SeriesDllPath);
        command->trigger();
        QCOMPARE(readFile(paths.SeriesDllPath), before);
        QVERIFY(!run.notifier.notices.isEmpty());
        QVERIFY2(run.notifier.notices.last().text.contains("não são iguais"), qPrintable(run.notifier.notices.last().text));

        asker.repeat = "um";
        // Answers the box that confirms the catalogue is now protected.
        run.prompter.answer(MessageButton::Ok);
        command->trigger();
        // The catalogue had no password yet, so the asker was called unprotected.
        QVERIFY(!asker.askedProtected);
        QVERIFY(passwordseal::isPasswordSealedFile(paths.SeriesDllPath));
        QVERIFY(passwordseal::isPasswordSealedFile(paths.ForgenDllPath));
        QVERIFY(!run.prompter.requests.isEmpty());
        QVERIFY2(run.prompter.requests.last().text.startsWith("O catálogo está agora protegido"),
                 qPrintable(run.prompter.requests.last().text));

        // A wrong present password changes nothing.
        asker.choice = PasswordChangeAnswers::Choice::Change;
        // The password set above is "um", so "dois" is wrong.
        asker.current = "dois";
        asker.next = asker.repeat = "dois";
        const QByteArray protectedSeries = readFile(paths.SeriesDllPath);
        const qsizetype notices = run.notifier.notices.size();
        command->trigger();
        QVERIFY(asker.askedProtected);
        QCOMPARE(readFile(paths.SeriesDllPath), protectedSeries);
        // Exactly one notice is added by the refusal.
        QCOMPARE(run.notifier.notices.size(), notices + 1);
        QVERIFY(run.notifier.notices.last().text.contains("está errada"));

        // The next start asks for it; the run's own changes were sealed under it.
        cataloguekeys::forgetAll();
        passwords.answer({QStringLiteral("um")});
        run.restart();
        QVERIFY(run.isValid());
        QCOMPARE(passwords.asked(), 1);
        // All three records read back under "um", so the run's changes were sealed with it.
        QCOMPARE(run.series()->RecordCount(), 3);
    }
};

QTEST_MAIN(PasswordDialogsTest)
#include "tst_passworddialogs.moc"
