// SPDX-License-Identifier: GPL-3.0-or-later
#include "Controls.h"
#include "ScriptedDialogs.h"
#include "TestMain.h"

#include "platform/ErrorGuard.h"
#include "platform/PlatformError.h"
#include "tray/minlockpasswordform.h"
#include "tray/PasswordHash.h"
#include "tray/unlockform.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <optional>

namespace {

// Hash iteration count for every hash these tests make through store() and the dialogs. Values
// made with it start with "pbkdf2-sha256$1000$", as change() checks. It is far below
// tray::DefaultIterations, which must be at least 100000.
constexpr int TestIterations = 1000;

// Expected message box texts, compared verbatim with what the dialogs show, so any change to the
// wording breaks these rows.
const QString Wrong = QStringLiteral("The old password is incorrect.  Please try again.");
const QString Missing = QStringLiteral("You must type in a new password.");
const QString Changed = QStringLiteral("The password has been successfully changed.");
// The 64 in this text is the limit the "64 characters" and "65 characters are refused" rows test
// from both sides.
const QString TooLong =
    QStringLiteral("The new password is too long.  A password may have at most 64 characters.");

} // namespace

// Each test drives the real dialogs against an in-memory setting. The scripted dialogs record
// every message box and stand in for each modal run, so nothing waits for a user.
class MinLockPasswordTest : public QObject
{
    Q_OBJECT

    testsupport::ScriptedDialogs m_dialogs;
    // The settings value, as the dialogs read and write it.
    std::optional<QString> m_stored;
    // Counts only writes that got through. change() expects exactly 1 on success and 0 on every
    // refusal.
    int m_writes = 0;
    // When set, the writer throws instead of storing. Only the failed-write test sets it, and
    // init() clears it again.
    bool m_failWrites = false;

    // Builds a fresh setting whose reader and writer both work on m_stored. Several dialogs made
    // from separate calls therefore see each other's changes. A missing value reads as an empty
    // QString, and the file name stays empty unless a test sets fileName itself.
    tray::PasswordSetting setting()
    {
        return {[this] { return m_stored.value_or(QString()); },
                [this](const QString& value) {
                    // The throw comes before the count and the assignment, so a failed write
                    // leaves both m_writes and m_stored exactly as they were.
                    if (m_failWrites)
                        throw platform::PlatformError(QStringLiteral("Unable to write to x.ini"));
                    ++m_writes;
                    m_stored = value;
                },
                QString()};
    }

    // Puts a hash straight into m_stored without going through the writer. Setting up a password
    // this way leaves m_writes at 0.
    void store(const QString& password) { m_stored = tray::HashPassword(password, TestIterations); }

private Q_SLOTS:
    // Error boxes for write failures take this title as their caption, as the failed-write test
    // checks.
    void initTestCase() { platform::setApplicationTitle(QStringLiteral("Noteloom v2.01")); }

    // QtTest runs this before every test function and every data row. Queued scripts, recorded
    // boxes and stored values from one row would otherwise leak into the next.
    void init()
    {
        m_dialogs = {};
        m_stored.reset();
        m_writes = 0;
        m_failWrites = false;
    }

    // FormShow is called twice on one dialog. The old field's state and colour are worked out
    // again from the stored value at each show, not fixed at construction.
    void theOldFieldIsGreyedUntilAPasswordIsSet()
    {
        tray::TfrmMinLockPassword dialog(m_dialogs, setting(), nullptr, TestIterations);
        auto* editOld = testsupport::control<QLineEdit>(&dialog, "editOld");
        dialog.FormShow();
        QVERIFY(!editOld->isEnabled());
        // Greyed means the field's Base colour is set to the application's Window colour. Once
        // enabled, it returns to the application's Base colour.
        QCOMPARE(editOld->palette().color(QPalette::Base),
                 QApplication::palette().color(QPalette::Window));
        store(QStringLiteral("pw"));
        dialog.FormShow();
        QVERIFY(editOld->isEnabled());
        QCOMPARE(editOld->palette().color(QPalette::Base),
                 QApplication::palette().color(QPalette::Base));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("MinLock Password"));
        QCOMPARE(editOld->echoMode(), QLineEdit::Password);
    }

    // The cases of Change in their order; what is typed, what is shown, what is kept.
    void change_data()
    {
        // An empty string means store() is never called, so the row runs with no password set at
        // all.
        QTest::addColumn<QString>("stored"); // "" for none
        QTest::addColumn<QString>("oldText");
        QTest::addColumn<QString>("newText");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("changed");

        const QString Error = QStringLiteral("Error");
        const QString Success = QStringLiteral("Success");
        const QString pw = QStringLiteral("Secret");
        // With nothing stored, the old field is empty and any non-empty new password is accepted.
        QTest::newRow("first use: any new password")
            << QString() << QString() << QStringLiteral("first") << Changed << Success << true;
        QTest::newRow("first use: empty new password")
            << QString() << QString() << QString() << Missing << Error << false;
        QTest::newRow("right old, new")
            << pw << pw << QStringLiteral("next") << Changed << Success << true;
        QTest::newRow("right old, empty new") << pw << pw << QString() << Missing << Error << false;
        QTest::newRow("wrong old, new")
            << pw << QStringLiteral("Wrong") << QStringLiteral("next") << Wrong << Error << false;
        // The old password is checked before the new one. A wrong old password is what gets
        // reported, even when the new field is also empty.
        QTest::newRow("wrong old, empty new: the old one is named")
            << pw << QStringLiteral("Wrong") << QString() << Wrong << Error << false;
        // The comparison is case sensitive: "secret" does not match the stored "Secret".
        QTest::newRow("old differing in letter case is wrong")
            << pw << QStringLiteral("secret") << QStringLiteral("next") << Wrong << Error << false;
        // Once a password is set, an empty old field counts as a wrong password, not as a missing
        // one.
        QTest::newRow("empty old while one is set")
            << pw << QString() << QStringLiteral("next") << Wrong << Error << false;
        // Re-entering the current password is a real change: it is written and gets a fresh hash.
        QTest::newRow("the same password again") << pw << pw << pw << Changed << Success << true;
        QTest::newRow("64 characters")
            << pw << pw << QString(64, u'x') << Changed << Success << true;
        QTest::newRow("65 characters are refused")
            << pw << pw << QString(65, u'x') << TooLong << Error << false;
        // The check order holds here too: the wrong old password is reported before the over-long
        // new one.
        QTest::newRow("wrong old and too long: the old one is named")
            << pw << QStringLiteral("Wrong") << QString(65, u'x') << Wrong << Error << false;
        // Blanks, quotes, equals signs, tabs and non-Latin letters all go into the hash unchanged
        // and come back as a match.
        QTest::newRow("blanks, quotes, equals signs and other scripts")
            << pw << pw << QStringLiteral(" \"a=b\" ;\tpässwörd 密码 ") << Changed << Success
            << true;
    }

    void change()
    {
        QFETCH(QString, stored);
        QFETCH(QString, oldText);
        QFETCH(QString, newText);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        QFETCH(bool, changed);
        if (!stored.isEmpty())
            store(stored);
        // Snapshot taken before the dialog runs. Every refused row must leave m_stored identical
        // to it, including a missing value staying missing.
        const std::optional<QString> before = m_stored;

        tray::TfrmMinLockPassword dialog(m_dialogs, setting(), nullptr, TestIterations);
        int result = -1;
        // The script runs in place of the modal loop. It types into both fields, clicks Change and
        // captures the dialog's result, which is then Accepted or Rejected depending on whether
        // the change went through.
        m_dialogs.modalScripts.append([&](QDialog& shown) {
            testsupport::control<QLineEdit>(&shown, "editOld")->setText(oldText);
            testsupport::control<QLineEdit>(&shown, "editNew")->setText(newText);
            testsupport::control<QPushButton>(&shown, "btnChange")->click();
            result = shown.result();
            return result;
        });
        dialog.showFromCommand();

        // Every row, whether refused or accepted, shows exactly one message box.
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes.first().text, text);
        QCOMPARE(m_dialogs.boxes.first().caption, caption);
        QCOMPARE(m_dialogs.boxes.first().buttons, platform::Dialogs::Buttons::Ok);
        QCOMPARE(m_dialogs.boxes.first().icon, platform::Dialogs::Icon::None);
        QCOMPARE(m_writes, changed ? 1 : 0);
        QCOMPARE(result, changed ? int(QDialog::Accepted) : int(QDialog::Rejected));
        // Refused: the fields keep their text; done: both are emptied.
        QCOMPARE(testsupport::control<QLineEdit>(&dialog, "editOld")->text(),
                 changed ? QString() : oldText);
        QCOMPARE(testsupport::control<QLineEdit>(&dialog, "editNew")->text(),
                 changed ? QString() : newText);
        if (!changed) {
            QCOMPARE(m_stored, before);
            return;
        }
        // Stored as a hash the new password matches and nothing else does; the
        // password itself is nowhere in it.
        const tray::StoredPassword now(*m_stored);
        QVERIFY(now.matches(newText));
        QVERIFY(!now.matches(newText + u'x'));
        // The probe has to differ from newText in every successful row. Rows with "Secret" stored
        // include "the same password again", so those probe with the empty string, and first use
        // probes with "Secret".
        QVERIFY(!now.matches(stored.isEmpty() ? QStringLiteral("Secret") : QString()));
        // Trimmed, so that even the inner part of the row with surrounding blanks must not appear
        // in the stored value.
        QVERIFY(!m_stored->contains(newText.trimmed()));
        QVERIFY(m_stored->startsWith(QStringLiteral("pbkdf2-sha256$1000$")));
        // Every character of the stored value must be printable ASCII other than the blank and the
        // double quote.
        for (const QChar c : std::as_const(*m_stored))
            QVERIFY(c.unicode() > 32 && c.unicode() < 127 && c != u'"');
    }

    // Both dialogs get their own setting() but read and write the same m_stored. This proves the
    // Unlock dialog sees the hash the password dialog wrote.
    void aChangeIsSeenByTheNextUnlock()
    {
        store(QStringLiteral("old"));
        tray::TfrmMinLockPassword password(m_dialogs, setting(), nullptr, TestIterations);
        m_dialogs.modalScripts.append([&](QDialog& shown) {
            testsupport::control<QLineEdit>(&shown, "editOld")->setText(QStringLiteral("old"));
            testsupport::control<QLineEdit>(&shown, "editNew")->setText(QStringLiteral("new"));
            testsupport::control<QPushButton>(&shown, "btnChange")->click();
            return shown.result();
        });
        password.showFromCommand();

        tray::TfrmUnlock unlock(m_dialogs, setting(), nullptr);
        int unlocked = 0;
        connect(&unlock, &tray::TfrmUnlock::unlocked, this, [&] { ++unlocked; });
        auto* field = testsupport::control<QLineEdit>(&unlock, "editPassword");
        unlock.FormShow();
        field->setText(QStringLiteral("old"));
        testsupport::control<QPushButton>(&unlock, "btnUnlock")->click();
        // After the change, the old password no longer unlocks, and no unlocked signal is emitted.
        QCOMPARE(unlocked, 0);
        field->setText(QStringLiteral("new"));
        testsupport::control<QPushButton>(&unlock, "btnUnlock")->click();
        QCOMPARE(unlocked, 1);
    }

    // Cancel is clicked after both fields are filled, to show that typed text is discarded rather
    // than applied.
    void cancelEmptiesTheFieldsAndWritesNothing()
    {
        store(QStringLiteral("pw"));
        const std::optional<QString> before = m_stored;
        tray::TfrmMinLockPassword dialog(m_dialogs, setting(), nullptr, TestIterations);
        m_dialogs.modalScripts.append([&](QDialog& shown) {
            testsupport::control<QLineEdit>(&shown, "editOld")->setText(QStringLiteral("pw"));
            testsupport::control<QLineEdit>(&shown, "editNew")->setText(QStringLiteral("other"));
            testsupport::control<QPushButton>(&shown, "btnCancel")->click();
            return shown.result();
        });
        // showFromCommand returns what the modal script returned, here Rejected.
        QCOMPARE(dialog.showFromCommand(), int(QDialog::Rejected));
        QVERIFY(testsupport::control<QLineEdit>(&dialog, "editOld")->text().isEmpty());
        QVERIFY(testsupport::control<QLineEdit>(&dialog, "editNew")->text().isEmpty());
        QCOMPARE(m_writes, 0);
        QCOMPARE(m_stored, before);
        // Cancelling shows no message box at all.
        QVERIFY(m_dialogs.boxes.isEmpty());
    }

    // Nothing is stored, so the old field is not needed and only the new field is filled.
    void aFailedWriteIsReportedAndTheDialogStaysAsItWas()
    {
        m_failWrites = true;
        tray::TfrmMinLockPassword dialog(m_dialogs, setting(), nullptr, TestIterations);
        int result = -1;
        m_dialogs.modalScripts.append([&](QDialog& shown) {
            testsupport::control<QLineEdit>(&shown, "editNew")->setText(QStringLiteral("new"));
            testsupport::control<QPushButton>(&shown, "btnChange")->click();
            result = shown.result();
            return result;
        });
        dialog.showFromCommand();
        // The exception's text is shown with a period added, and the box is captioned with the
        // application title instead of "Error".
        QCOMPARE(m_dialogs.texts(), QStringList{QStringLiteral("Unable to write to x.ini.")});
        QCOMPARE(m_dialogs.boxes.first().caption, QStringLiteral("Noteloom v2.01"));
        QCOMPARE(result, int(QDialog::Rejected));
        // After the failed write, the typed new password is still in its field.
        QCOMPARE(testsupport::control<QLineEdit>(&dialog, "editNew")->text(),
                 QStringLiteral("new"));
        // m_stored is still empty: a failed write writes nothing.
        QVERIFY(!m_stored);
    }

    // A value that is not one of ours: reported, the dialogs still open, and no
    // typed text matches it.
    void anUnreadableStoredValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("scrambled text") << QStringLiteral("qwertzuiop");
        QTest::newRow("another scheme") << QStringLiteral("md5$1$c2FsdA==$AAAA");
        QTest::newRow("an iteration count of minutes")
            << QStringLiteral("pbkdf2-sha256$999999999$c2FsdHNhbHQ=$") + QString(44, u'A');
        QTest::newRow("a short hash") << QStringLiteral("pbkdf2-sha256$1000$c2FsdA==$AAAA");
        QTest::newRow("not Base64")
            << QStringLiteral("pbkdf2-sha256$1000$!!!!$") + QString(44, u'A');
    }

    void anUnreadableStoredValue()
    {
        QFETCH(QString, value);
        m_stored = value;
        const tray::StoredPassword stored(value);
        // Such a value counts as set, yet cannot be read.
        QVERIFY(stored.isSet());
        QVERIFY(!stored.isReadable());
        // Even typing the stored text itself does not match.
        for (const QString& typed : {QString(), value, QStringLiteral("qwertzuiop")})
            QVERIFY(!stored.matches(typed));

        tray::TfrmUnlock unlock(m_dialogs, setting(), nullptr);
        unlock.FormShow();
        // Showing Unlock reports the unreadable value once, with a period added to the shared
        // message.
        QCOMPARE(m_dialogs.texts(),
                 QStringList{tray::UnreadablePasswordMessage + QLatin1Char('.')});
        tray::TfrmMinLockPassword password(m_dialogs, setting(), nullptr, TestIterations);
        password.FormShow();
        // The password dialog adds a second box when shown. Its old field stays enabled because a
        // value is set, even though that value is unreadable.
        QCOMPARE(m_dialogs.boxes.size(), 2);
        QVERIFY(testsupport::control<QLineEdit>(&password, "editOld")->isEnabled());
    }

    // The password dialog says what to do about such a value, at every try,
    // instead of calling each old password wrong; once the line is gone from
    // the file a new password is set without an old one.
    void theChangeDialogTellsHowToRecoverFromAnUnreadableValue()
    {
        m_stored = QStringLiteral("qwertzuiop");
        // A file name is given here so the recovery text can be checked for it.
        tray::PasswordSetting where = setting();
        where.fileName = QStringLiteral("/home/someone/.config/Noteloom.ini");
        tray::TfrmMinLockPassword password(m_dialogs, where, nullptr, TestIterations);
        m_dialogs.modalScripts.append([&](QDialog& shown) {
            testsupport::control<QLineEdit>(&shown, "editOld")->setText(QStringLiteral("old"));
            testsupport::control<QLineEdit>(&shown, "editNew")->setText(QStringLiteral("new"));
            testsupport::control<QPushButton>(&shown, "btnChange")->click();
            return shown.result();
        });
        password.showFromCommand();
        // One show and one click of Change give two boxes. Both carry the recovery text, naming
        // the key, the [Options] section and the file, rather than the wrong-password text.
        QCOMPARE(m_dialogs.boxes.size(), 2);
        for (const auto& box : std::as_const(m_dialogs.boxes)) {
            QVERIFY2(box.text.contains(QStringLiteral("\"MinLock Password=\"")),
                     qPrintable(box.text));
            QVERIFY(box.text.contains(QStringLiteral("[Options]")));
            QVERIFY(box.text.contains(where.fileName));
            QVERIFY(box.text != Wrong);
        }
        QCOMPARE(m_dialogs.boxes.last().caption, QStringLiteral("Error"));
        QCOMPARE(m_writes, 0);

        // This stands for the value being removed from the file. The next show has no password to
        // check.
        m_stored.reset();
        m_dialogs.modalScripts.append([&](QDialog& shown) {
            // QVERIFY returns from the function it is in when it fails. The check is wrapped in a
            // void lambda because the script itself has to return an int.
            [&] { QVERIFY(!testsupport::control<QLineEdit>(&shown, "editOld")->isEnabled()); }();
            // Only Change is clicked. The new field still holds "new" from the refused try, since
            // a refusal keeps the typed text.
            testsupport::control<QPushButton>(&shown, "btnChange")->click();
            return shown.result();
        });
        QCOMPARE(password.showFromCommand(), int(QDialog::Accepted));
        QCOMPARE(m_dialogs.boxes.last().text, Changed);
        QVERIFY(tray::StoredPassword(m_stored.value_or(QString())).matches(QStringLiteral("new")));
    }

    // PBKDF2-HMAC-SHA256 itself, against the published test vector
    // (P = "passwd", S = "salt", c = 1).
    void theHashIsPbkdf2HmacSha256()
    {
        // This overload takes an explicit salt. A fixed salt and one iteration make the output
        // reproducible.
        const QString value = tray::HashPassword(QStringLiteral("passwd"), "salt", 1);
        const QByteArray expected =
            QByteArray::fromHex("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc");
        // The stored form is scheme, iteration count, Base64 salt and Base64 hash, joined with
        // "$".
        QCOMPARE(value, QStringLiteral("pbkdf2-sha256$1$c2FsdA==$") +
                            QString::fromLatin1(expected.toBase64()));
    }

    void theProgramsOwnValueIsSlowAndSalted()
    {
        // Without a count, hashing uses tray::DefaultIterations, as the prefix check below shows.
        const QString a = tray::HashPassword(QStringLiteral("same"));
        const QString b = tray::HashPassword(QStringLiteral("same"), 1000);
        QVERIFY(a.startsWith(QStringLiteral("pbkdf2-sha256$%1$").arg(tray::DefaultIterations)));
        QVERIFY(tray::DefaultIterations >= 100000);
        // A fresh salt each time: the same password never gives the same value.
        QCOMPARE(a.section(u'$', 2, 2).size(), 24);
        // Two calls with the same password produce different salts.
        QVERIFY(a.section(u'$', 2, 2) != b.section(u'$', 2, 2));
        QVERIFY(tray::StoredPassword(a).matches(QStringLiteral("same")));
        // Matching is case sensitive for the default-count hash too.
        QVERIFY(!tray::StoredPassword(a).matches(QStringLiteral("Same")));
    }

    // A missing value is readable, not set, and matches only the empty string: a single blank is
    // already refused.
    void noStoredValueMeansTheEmptyPassword()
    {
        const tray::StoredPassword none{QString()};
        QVERIFY(!none.isSet());
        QVERIFY(none.isReadable());
        QVERIFY(none.matches(QString()));
        QVERIFY(!none.matches(QStringLiteral(" ")));
    }
};

// Expands to the program's main, which runs this test class.
NOTELOOM_TEST_MAIN(MinLockPasswordTest)
#include "tst_minlockpassword.moc"
