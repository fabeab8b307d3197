// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeTrayShell.h"
#include "ScriptedDialogs.h"
#include "TestMain.h"

#include "app/Commands.h"
#include "app/mainform2.h"
#include "documents/Workspace.h"
#include "editing/replaceform.h"
#include "platform/ErrorGuard.h"
#include "platform/RichEdit.h"
#include "platform/RichEditView.h"
#include "settings/Settings.h"
#include "tray/MinLock.h"
#include "tray/minlockpasswordform.h"
#include "tray/PasswordHash.h"
#include "tray/Trayicon.h"
#include "tray/unlockform.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>
#include <set>

using settings::SettingsFile;
using tray::TrayMouse;
namespace keys = settings;

namespace {

// Low, so that the tests do not wait on the hash; the count travels in the value.
constexpr int TestIterations = 1000;

// Renders the icon at 32 by 32 and converts it to the same format resourceImage uses, so the two
// compare by their pixels.
QImage pixels(const QIcon& icon)
{
    return icon.pixmap(QSize(32, 32))
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Loads an image from the application's resources, in that same format.
QImage resourceImage(const char* name)
{
    return QImage(QString::fromLatin1(name)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Writes down what the watched window goes through.
class EventLog : public QObject
{
public:
    // Installs itself as an event filter on the window, so every event the window receives passes
    // through describe first.
    EventLog(QWidget* window, std::function<QString(QEvent*)> describe)
        : m_describe(std::move(describe))
    {
        window->installEventFilter(this);
    }
    // Texts in the order their events arrived; events for which describe returns an empty string
    // are left out.
    QStringList events;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        const QString text = m_describe(event);
        if (!text.isEmpty())
            events.append(text);
        // Returning false lets each event go on to the window unchanged.
        return false;
    }

private:
    std::function<QString(QEvent*)> m_describe;
};

} // namespace

// The three states of the hidden and locked program, driven through the real
// main window with a recording notification area.
class MinLockTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Rebuilt in init after the default settings file is removed, so each test starts with no
    // stored password.
    std::unique_ptr<SettingsFile> m_settings;
    // Stands in for the program's dialogs: it records boxes, prompts and file dialogs, and runs
    // the queued modalScripts in place of the modal ones.
    testsupport::ScriptedDialogs m_dialogs;
    // Shared by reference with FakeTrayShell: each Add, Modify and Delete is written here, and the
    // log outlives the shell.
    QStringList m_log;
    // Owned by the main window through its seams; kept here only to send mouse messages and to
    // read the last icon and tip.
    FakeTrayShell* m_shell = nullptr;

    std::unique_ptr<app::TfrmMain> m_main;
    // The secondary windows the main window made.
    editing::TfrmReplace* m_replace = nullptr;
    // Both point into m_main, so cleanup clears them before destroying it.
    tray::TfrmUnlock* m_unlock = nullptr;

    // Shown is visible and unlocked, InTray is hidden and unlocked, Locked is hidden and locked.
    enum class State
    {
        Shown,
        InTray,
        Locked
    };

    // With withShell false the fake reports no notification area. The shell is handed to the main
    // window together with the low iteration count, and the test waits for the window to be
    // exposed before driving it.
    void start(bool withShell = true)
    {
        auto shell = std::make_unique<FakeTrayShell>(m_log, withShell);
        m_shell = shell.get();
        app::TfrmMain::Seams seams;
        seams.trayShell = std::move(shell);
        seams.passwordIterations = TestIterations;
        m_main = std::make_unique<app::TfrmMain>(m_dialogs, *m_settings, QStringList(),
                                                 std::move(seams));
        m_replace = &m_main->frmReplace();
        m_unlock = &m_main->frmUnlock();
        m_main->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
    }

    void setPassword(const QString& password)
    {
        // The hash uses the same iteration count the main window is given, so a typed password is
        // hashed the same way.
        m_settings->write(keys::MinLockPassword, tray::HashPassword(password, TestIterations));
    }

    bool locked() const { return m_main->minLock().MinLocked(); }

    // Checks visibility, the lock, the tray image index and the tray picture together. The picture
    // is the last one added or modified: the padlock while locked, the application icon otherwise.
    void verifyState(State state)
    {
        QCOMPARE(m_main->isVisible(), state == State::Shown);
        QCOMPARE(locked(), state == State::Locked);
        QCOMPARE(m_main->trayIcon().ImageListIndex(), state == State::Locked ? 1 : 0);
        QCOMPARE(pixels(m_shell->lastIcon),
                 resourceImage(state == State::Locked ? ":/icons/padlock-32.png"
                                                      : ":/icons/noteloom-32.png"));
        // The documents are kept, untouched, in every state.
        QCOMPARE(m_main->workspace().count(), 1);
    }

    void clickMinLock() { m_main->toolButton(QStringLiteral("btnMinLock"))->click(); }
    void trayMenu(const char* item) { m_main->action(QString::fromLatin1(item))->trigger(); }

    // A script for the unlock prompt: types each text in turn and presses Unlock,
    // or presses Cancel for an empty optional.
    static std::function<int(QDialog&)> typeAndPress(const QList<std::optional<QString>>& tries)
    {
        // Tries run in order. An empty optional types some text first and then presses Cancel, so
        // a test can check that the field was emptied, and it ends the script. The script returns
        // the dialog's result.
        return [tries](QDialog& dialog) {
            auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("editPassword"));
            for (const std::optional<QString>& typed : tries) {
                if (!typed) {
                    field->setText(QStringLiteral("half typed"));
                    dialog.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
                    break;
                }
                field->setText(*typed);
                dialog.findChild<QPushButton*>(QStringLiteral("btnUnlock"))->click();
            }
            return dialog.result();
        };
    }

private Q_SLOTS:
    // Sets the title that the tray tip carries once the window has been hidden.
    void initTestCase() { platform::setApplicationTitle(QStringLiteral("Noteloom v2.01")); }

    // The recorded dialogs and the shell log are reset along with the settings, so every count in
    // a test starts at zero.
    void init()
    {
        QFile::remove(SettingsFile::defaultPath());
        m_settings = std::make_unique<SettingsFile>();
        m_dialogs = {};
        m_log.clear();
    }

    // The raw pointers are cleared first, since they point into the window that reset destroys.
    void cleanup()
    {
        m_unlock = nullptr;
        m_replace = nullptr;
        m_main.reset();
    }

    // start on its own must add exactly one tray entry.
    void theTrayEntryIsThereFromTheStart()
    {
        start();
        QCOMPARE(m_log.size(), 1);
        QVERIFY(m_log.first().startsWith(QStringLiteral("Add ")));
        // The tip of the first Add is not the title set in initTestCase; hideAndComeBack finds
        // that title in the tip after the window hides.
        QCOMPARE(m_shell->lastTip, QStringLiteral("Noteloom v1.0"));
        verifyState(State::Shown);
        const QList<QAction*> items = m_main->menu(QStringLiteral("PopupMenuTrayIcon"))->actions();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0)->text(), QStringLiteral("&Open Noteloom"));
        QCOMPARE(items.at(1)->text(), QStringLiteral("&Exit"));
        QToolButton* minLock = m_main->toolButton(QStringLiteral("btnMinLock"));
        QVERIFY(minLock->isEnabled());
        QCOMPARE(minLock->toolTip(), QStringLiteral("MinLock"));
        QCOMPARE(minLock->statusTip(), QStringLiteral("MinLock Noteloom for security"));
        QVERIFY(m_main->action(QStringLiteral("optionsMinLockPassword"))->isEnabled());
        // The prompt blocks the main window only: the tray menu, Exit included,
        // stays usable while it is open.
        QCOMPARE(m_unlock->windowModality(), Qt::WindowModal);
    }

    // The close box and minimising hide to the tray and come back without a password.
    void hideAndComeBack_data()
    {
        QTest::addColumn<bool>("minimise");
        QTest::addColumn<bool>("doubleClick");
        QTest::newRow("close box, tray menu") << false << false;
        QTest::newRow("close box, double-click") << false << true;
        QTest::newRow("minimise, tray menu") << true << false;
        QTest::newRow("minimise, double-click") << true << true;
    }

    void hideAndComeBack()
    {
        QFETCH(bool, minimise);
        QFETCH(bool, doubleClick);
        setPassword(QStringLiteral("Secret"));
        start();
        if (minimise) {
            // Minimising goes through the window system, so the test waits for the hiding.
            m_main->showMinimized();
            QTRY_VERIFY(!m_main->isVisible());
        } else {
            // close returns false because the close box hides the window to the tray instead of
            // closing it.
            QVERIFY(!m_main->close());
        }
        verifyState(State::InTray);
        // After hiding, the window is no longer minimised, so it comes back in its normal state.
        QVERIFY(!m_main->isMinimized());
        QCOMPARE(m_shell->lastTip, QStringLiteral("Noteloom v2.01"));

        if (doubleClick)
            m_shell->mouse(TrayMouse::LeftBtnDblClick);
        else
            trayMenu("restore");
        verifyState(State::Shown);
        QVERIFY(!m_main->isMinimized());
        // Not locked, so the stored password is never asked for.
        QVERIFY(m_dialogs.modalsShown.isEmpty());
    }

    // A status-notifier host (every Wayland panel, most others today) reports
    // one activation and never a double-click: that activation restores, as
    // the double-click does. Qt's own X11 tray window keeps the double-click.
    void theShellsActivationRestores_data()
    {
        // The reason is kept as an int in the data and cast back to an activation reason in the
        // test.
        QTest::addColumn<bool>("reportsDoubleClicks");
        QTest::addColumn<int>("reason");
        QTest::addColumn<bool>("restores");
        QTest::newRow("status notifier, activation")
            << false << int(QSystemTrayIcon::Trigger) << true;
        QTest::newRow("X11 tray, click") << true << int(QSystemTrayIcon::Trigger) << false;
        QTest::newRow("X11 tray, double-click")
            << true << int(QSystemTrayIcon::DoubleClick) << true;
    }

    void theShellsActivationRestores()
    {
        QFETCH(bool, reportsDoubleClicks);
        QFETCH(int, reason);
        QFETCH(bool, restores);
        // Turns one shell activation into the tray mouse messages the main window receives; which
        // messages these are depends on whether the shell reports double-clicks.
        const auto activate = [&] {
            const auto why = QSystemTrayIcon::ActivationReason(reason);
            for (TrayMouse message : tray::mouseMessagesFor(why, reportsDoubleClicks))
                m_shell->mouse(message);
        };
        setPassword(QStringLiteral("Secret"));
        start();
        QVERIFY(!m_main->close());
        activate();
        verifyState(restores ? State::Shown : State::InTray);
        // A shell that reports double-clicks does not restore on a single click, so the rest of
        // the test applies only where the activation restores.
        if (!restores)
            return;
        clickMinLock();
        // Once the window is locked, the same activation brings up the unlock prompt instead of
        // restoring straight away.
        m_dialogs.modalScripts.append(typeAndPress({QStringLiteral("Secret")}));
        activate();
        QCOMPARE(m_dialogs.modalsShown, QStringList{QStringLiteral("frmUnlock")});
        verifyState(State::Shown);
    }

    void theTrayMenuPopsUpOnTheRightButton()
    {
        start();
        QMenu* menu = m_main->menu(QStringLiteral("PopupMenuTrayIcon"));
        // Both the press and the release are sent, and the test waits for the menu to show.
        m_shell->mouse(TrayMouse::RightBtnDown);
        m_shell->mouse(TrayMouse::RightBtnUp);
        QTRY_VERIFY(menu->isVisible());
        menu->hide();
        // Owned by the main window, so it has a window to show on.
        QCOMPARE(menu->parentWidget(), m_main.get());
    }

    void aDoubleClickWhileShownChangesNothing()
    {
        start();
        const QStringList before = m_log;
        m_shell->mouse(TrayMouse::LeftBtnDblClick);
        verifyState(State::Shown);
        // The log is unchanged: the tray entry received no Modify.
        QCOMPARE(m_log, before);
        QVERIFY(m_dialogs.modalsShown.isEmpty());
    }

    // Without a stored password MinLock still locks, and an empty field is the right answer, so no
    // error box appears.
    void minLockWithoutAPasswordUnlocksWithAnEmptyField()
    {
        start();
        clickMinLock();
        verifyState(State::Locked);
        m_dialogs.modalScripts.append(typeAndPress({QString()}));
        trayMenu("restore");
        QCOMPARE(m_dialogs.modalsShown, QStringList{QStringLiteral("frmUnlock")});
        QVERIFY(m_dialogs.boxes.isEmpty());
        verifyState(State::Shown);
    }

    // Centred on the outer bounds the hidden window keeps; halves truncated.
    void thePromptIsCentredOnTheHiddenWindow()
    {
        start();
        // The odd sizes make the halves fractional; the prompt's 281/2 is truncated to 140.
        m_main->setGeometry(101, 81, 641, 481);
        const QRect main = m_main->frameGeometry();
        clickMinLock();
        QVERIFY(!m_main->isVisible());
        QRect prompt;
        m_dialogs.modalScripts.append([&](QDialog& dialog) {
            prompt = dialog.frameGeometry();
            // Rejecting keeps the window locked; only the prompt's geometry matters here.
            return int(QDialog::Rejected);
        });
        trayMenu("restore");
        QCOMPARE(prompt.size(), QSize(281, 116));
        QCOMPARE(prompt.topLeft(), QPoint(main.left() + main.width() / 2 - 281 / 2,
                                          main.top() + main.height() / 2 - 116 / 2));
    }

    void aWrongPasswordThenTheRightOne()
    {
        setPassword(QStringLiteral("Secret"));
        start();
        clickMinLock();
        QString keptAfterWrong;
        m_dialogs.modalScripts.append([&](QDialog& dialog) {
            auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("editPassword"));
            auto* unlock = dialog.findChild<QPushButton*>(QStringLiteral("btnUnlock"));
            field->setText(QStringLiteral("secret")); // case counts
            unlock->click();
            // Records the field right after the wrong try, to show that the text typed stays in
            // it.
            keptAfterWrong = field->text();
            // Still locked while the prompt stays open after a wrong try.
            verifyState(State::Locked);
            field->setText(QStringLiteral("Secret"));
            unlock->click();
            // QVERIFY returns nothing when it fails, so it runs in a void lambda inside the
            // script, which has to return an int.
            [&] { QVERIFY(field->text().isEmpty()); }();
            return dialog.result();
        });
        m_shell->mouse(TrayMouse::LeftBtnDblClick);
        QCOMPARE(keptAfterWrong, QStringLiteral("secret"));
        // One box only: the one for the wrong try.
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes.first().text, QStringLiteral("Sorry, the password is incorrect."));
        QCOMPARE(m_dialogs.boxes.first().caption, QStringLiteral("Incorrect Password"));
        QCOMPARE(m_dialogs.boxes.first().buttons, platform::Dialogs::Buttons::Ok);
        QCOMPARE(m_dialogs.boxes.first().icon, platform::Dialogs::Icon::None);
        verifyState(State::Shown);

        // Unlocked for good: the close box and the tray bring it back without asking.
        QVERIFY(!m_main->close());
        verifyState(State::InTray);
        trayMenu("restore");
        verifyState(State::Shown);
        // Still one prompt in all: restoring after the unlock asks nothing more.
        QCOMPARE(m_dialogs.modalsShown.size(), 1);
    }

    void cancelKeepsItLockedAndEmptiesTheField()
    {
        setPassword(QStringLiteral("Secret"));
        start();
        clickMinLock();
        // The script types "half typed" before pressing Cancel, so the empty field checked next
        // shows that Cancel cleared it.
        m_dialogs.modalScripts.append(typeAndPress({std::nullopt}));
        trayMenu("restore");
        verifyState(State::Locked);
        QVERIFY(m_unlock->findChild<QLineEdit*>(QStringLiteral("editPassword"))->text().isEmpty());
        // Each request asks again, for the password stored when the lock engaged.
        m_dialogs.modalScripts.append(typeAndPress({QStringLiteral("Secret")}));
        m_shell->mouse(TrayMouse::LeftBtnDblClick);
        QCOMPARE(m_dialogs.modalsShown.size(), 2);
        verifyState(State::Shown);
    }

    // The settings file edited while locked (the value deleted, or a hash of
    // one's own written) changes nothing until the lock is lifted.
    void theStoredPasswordIsTakenWhenTheLockEngages_data()
    {
        QTest::addColumn<bool>("deleteTheLine");
        QTest::newRow("line deleted") << true;
        QTest::newRow("another hash written") << false;
    }

    void theStoredPasswordIsTakenWhenTheLockEngages()
    {
        QFETCH(bool, deleteTheLine);
        setPassword(QStringLiteral("Secret"));
        start();
        clickMinLock();
        if (deleteTheLine) {
            // Removes exactly the password line from the file on disk; the settings object then
            // reads nothing for that key.
            QFile file(SettingsFile::defaultPath());
            QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
            const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
            file.close();
            QStringList kept;
            for (const QString& line : lines)
                if (!line.startsWith(QStringLiteral("MinLock Password=")))
                    kept.append(line);
            QCOMPARE(kept.size(), lines.size() - 1);
            testsupport::writeFile(file.fileName(), kept.join(u'\n').toUtf8());
            QCOMPARE(m_settings->read(keys::MinLockPassword), QString());
        } else {
            // Writes the hash of a different password while locked.
            setPassword(QStringLiteral("Intruder"));
        }
        // Tried in order: the empty field and "Intruder" both fail against the password stored
        // when the lock engaged, which gives two error boxes; "Secret" unlocks.
        m_dialogs.modalScripts.append(
            typeAndPress({QString(), QStringLiteral("Intruder"), QStringLiteral("Secret")}));
        trayMenu("restore");
        const QString wrong = QStringLiteral("Sorry, the password is incorrect.");
        QCOMPARE(m_dialogs.texts(), (QStringList{wrong, wrong}));
        verifyState(State::Shown);

        // The next lock takes the value as it is by then.
        clickMinLock();
        // Now the value stored at this time unlocks at once: empty after the deletion, "Intruder"
        // otherwise. The box count staying at 2 shows that no error appeared.
        m_dialogs.modalScripts.append(
            typeAndPress({deleteTheLine ? QString() : QStringLiteral("Intruder")}));
        trayMenu("restore");
        QCOMPARE(m_dialogs.boxes.size(), 2);
        verifyState(State::Shown);
    }

    void aLongPasswordCanBeTypedToUnlock()
    {
        // A password of exactly the maximum length.
        const QString longest(tray::MaxPasswordLength, u'k');
        setPassword(longest);
        start();
        clickMinLock();
        m_dialogs.modalScripts.append([&](QDialog& dialog) {
            auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("editPassword"));
            // Typed key by key, as the field's length limit applies to typing.
            QTest::keyClicks(field, longest + QStringLiteral("extra"));
            // The five extra characters are refused by the field, so the typed text equals the
            // stored password and unlocks.
            dialog.findChild<QPushButton*>(QStringLiteral("btnUnlock"))->click();
            return dialog.result();
        });
        trayMenu("restore");
        verifyState(State::Shown);
    }

    void aFurtherRequestWhileThePromptIsOpenOpensNoSecond()
    {
        setPassword(QStringLiteral("Secret"));
        start();
        clickMinLock();
        // Three more requests arrive while the prompt is open: a double-click, the tray menu item
        // and a direct restore. None of them opens a second prompt.
        m_dialogs.modalScripts.append([this](QDialog& dialog) {
            m_shell->mouse(TrayMouse::LeftBtnDblClick);
            m_main->action(QStringLiteral("restore"))->trigger();
            m_main->RestoreFromTray();
            dialog.findChild<QLineEdit*>(QStringLiteral("editPassword"))
                ->setText(QStringLiteral("Secret"));
            dialog.findChild<QPushButton*>(QStringLiteral("btnUnlock"))->click();
            return dialog.result();
        });
        trayMenu("restore");
        QCOMPARE(m_dialogs.modalsShown, QStringList{QStringLiteral("frmUnlock")});
        QVERIFY(m_dialogs.boxes.isEmpty());
        verifyState(State::Shown);
    }

    // Exit while locked with unsaved work asks for the password before any of
    // Exit's questions: a passer-by gets neither Save As nor No. Cancel keeps
    // everything; the right password lets the owner answer them.
    void exitWhileLockedWithUnsavedWorkAsksForThePassword_data()
    {
        QTest::addColumn<QString>("item");
        QTest::newRow("tray menu") << QStringLiteral("exit");
        QTest::newRow("File > Exit") << QStringLiteral("fileExit");
    }

    void exitWhileLockedWithUnsavedWorkAsksForThePassword()
    {
        QFETCH(QString, item);
        setPassword(QStringLiteral("Secret"));
        start();
        platform::RichEdit* editor = m_main->workspace().activeEditor();
        editor->setText(QStringLiteral("unsaved"));
        clickMinLock();
        // A wrong password and then Cancel: one error box, and Exit stops there.
        m_dialogs.modalScripts.append(typeAndPress({QStringLiteral("wrong"), std::nullopt}));
        if (item == QStringLiteral("exit"))
            trayMenu("exit");
        else
            QVERIFY(!m_main->fileExitClick());
        QCOMPARE(m_dialogs.modalsShown, QStringList{QStringLiteral("frmUnlock")});
        QCOMPARE(m_dialogs.texts(),
                 QStringList{QStringLiteral("Sorry, the password is incorrect.")});
        // No Save As dialog was offered to a passer-by.
        QVERIFY(m_dialogs.fileDialogs.isEmpty());
        verifyState(State::Locked);
        QCOMPARE(editor->text(), QStringLiteral("unsaved"));
        QVERIFY(editor->isModified());

        m_dialogs.modalScripts.append(typeAndPress({QStringLiteral("Secret")}));
        // After the right password, Exit asks about the changed file; answering Cancel keeps the
        // document and leaves the window shown and unlocked.
        m_dialogs.answers = {platform::Dialogs::Answer::Cancel};
        trayMenu("exit");
        // Two boxes: the earlier wrong-password box and the changed-file question.
        QCOMPARE(m_dialogs.boxes.size(), 2);
        QCOMPARE(m_dialogs.boxes.last().caption, QStringLiteral("File Has Changed"));
        QCOMPARE(m_dialogs.boxes.last().buttons, platform::Dialogs::Buttons::YesNoCancel);
        verifyState(State::Shown);
        QVERIFY(editor->isModified());
    }

    void exitWhileLockedWithNothingModifiedEnds()
    {
        setPassword(QStringLiteral("Secret"));
        start();
        clickMinLock();
        // With nothing modified, Exit while locked needs no password and closes every document.
        trayMenu("exit");
        QVERIFY(m_main->workspace().editors().isEmpty());
        QVERIFY(m_dialogs.modalsShown.isEmpty());
        QVERIFY(m_dialogs.boxes.isEmpty());
    }

    // The session's end asks nothing over a locked window and drops nothing:
    // unsaved work refuses the end.
    void theSessionEndWhileLocked()
    {
        start();
        platform::RichEdit* editor = m_main->workspace().activeEditor();
        editor->setText(QStringLiteral("unsaved"));
        clickMinLock();
        bool askedToInteract = false;
        // Records whether the end of the session asked to interact with the user.
        const auto interaction = [&] {
            askedToInteract = true;
            return true;
        };
        // Refused while locked with unsaved work, without asking to interact and without any box
        // or prompt.
        QVERIFY(!m_main->WMQueryEndSession(interaction));
        QVERIFY(!askedToInteract);
        QVERIFY(m_dialogs.boxes.isEmpty());
        QVERIFY(m_dialogs.modalsShown.isEmpty());
        QVERIFY(editor->isModified());
        verifyState(State::Locked);

        editor->setModified(false);
        // With nothing modified the end of the session is allowed, still without a word.
        QVERIFY(m_main->WMQueryEndSession(interaction));
        QVERIFY(m_dialogs.boxes.isEmpty());
        QVERIFY(m_dialogs.modalsShown.isEmpty());
    }

    // Nothing of a locked window answers: every command but the tray menu's
    // two is disabled, from its menu, its button, its key or a screen reader,
    // and the editors give screen readers no text.
    void nothingOfALockedWindowAnswers()
    {
        setPassword(QStringLiteral("Secret"));
        start();
        platform::RichEdit* editor = m_main->workspace().activeEditor();
        editor->setText(QStringLiteral("private words"));
        editor->select(0, 7);
        editor->setModified(false);
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QStringList enabled;
        // Only commands enabled before locking are collected, so the check below covers just those
        // the lock is meant to disable.
        for (const app::Command& command : app::commandTable())
            if (QAction* item = m_main->action(QString::fromLatin1(command.name)))
                if (item->isEnabled())
                    enabled.append(item->objectName());
        QVERIFY(enabled.contains(QStringLiteral("fileNew")));
        // Before locking, the editor's accessible text gives the document's words.
        QAccessibleTextInterface* text =
            QAccessible::queryAccessibleInterface(editor->view())->textInterface();
        QCOMPARE(text->text(0, 13), QStringLiteral("private words"));

        clickMinLock();
        // The two tray menu items stay enabled; every other collected command must be disabled.
        const std::set<QString> trayItems = {QStringLiteral("restore"), QStringLiteral("exit")};
        for (const QString& name : std::as_const(enabled))
            QVERIFY2(m_main->action(name)->isEnabled() == (trayItems.count(name) > 0),
                     qPrintable(name));
        for (QToolButton* button : m_main->toolbar()->findChildren<QToolButton*>())
            QVERIFY2(!button->isEnabled(), qPrintable(button->objectName()));
        QVERIFY(!m_replace->isEnabled());
        // The locked editor reports no characters to a screen reader.
        QCOMPARE(text->characterCount(), 0);
        QCOMPARE(text->text(0, 13), QString());
        QAccessibleInterface* tabs =
            QAccessible::queryAccessibleInterface(m_main->findChild<QTabBar*>());
        // The tab's accessible name is "Document" rather than its caption.
        QCOMPARE(tabs->child(0)->text(QAccessible::Name), QStringLiteral("Document"));

        // Every key, the Edit menu's included (whose greying would enable Copy
        // for the selection), does nothing.
        const QList<QShortcut*> keys = m_main->findChildren<QShortcut*>();
        QVERIFY(!keys.isEmpty());
        // Emitting activated directly runs each shortcut's handler just as its key would.
        for (QShortcut* key : keys)
            Q_EMIT key->activated();
        QVERIFY(!m_main->action(QStringLiteral("editCopy"))->isEnabled());
        QToolButton* btnNew = m_main->toolButton(QStringLiteral("btnNew"));
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(btnNew);
        // Pressing New through the accessibility action must not add a document either.
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        m_main->action(QStringLiteral("editReplace"))->trigger();
        // The clipboard still holds "before", so nothing was copied from the selection.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(m_main->workspace().count(), 1);
        QCOMPARE(editor->text(), QStringLiteral("private words"));
        QVERIFY(!editor->isModified());
        QVERIFY(!m_replace->isVisible());
        QVERIFY(m_dialogs.modalsShown.isEmpty());
        QVERIFY(m_dialogs.boxes.isEmpty());
        QVERIFY(m_dialogs.fileDialogs.isEmpty());
        verifyState(State::Locked);

        m_dialogs.modalScripts.append(typeAndPress({QStringLiteral("Secret")}));
        trayMenu("restore");
        verifyState(State::Shown);
        for (const QString& name : std::as_const(enabled))
            QVERIFY2(m_main->action(name)->isEnabled(), qPrintable(name));
        QVERIFY(m_replace->isEnabled());
        QCOMPARE(text->text(0, 13), QStringLiteral("private words"));
        // After unlocking, the tab's accessible name is its caption again.
        QCOMPARE(tabs->child(0)->text(QAccessible::Name), m_main->workspace().caption(0));
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        // The same accessible press now adds a second document.
        QCOMPARE(m_main->workspace().count(), 2);
    }

    // A locked window names nothing it hides: no object of it, shown or
    // hidden, tells a screen reader a file name, a folder or a word of a
    // document (tabs, pages, the Reopen menu, the caret panel), and no action
    // of it does anything but the tray menu's and the unlock prompt's.
    void aLockedWindowTellsNothingAndDoesNothing()
    {
        setPassword(QStringLiteral("Secret"));
        const QString path = testsupport::writeFile(
            m_dir.filePath(QStringLiteral("diary-4711.txt")), "meet at noon by the mill");
        start();
        m_main->workspace().AddEditorTab(path);
        // Selects part of the file's text, then makes the first document the active one.
        m_main->workspace().activeEditor()->select(8, 4);
        m_main->workspace().setActiveIndex(0);
        m_main->workspace().activeEditor()->setText(QStringLiteral("nothing to see"));
        // The caret sits after seven characters, which the status panel shows as "1, 8", as the
        // check after unlocking confirms.
        m_main->workspace().activeEditor()->select(7, 0);
        clickMinLock();
        QVERIFY(locked());

        const QMenu* trayMenu = m_main->menu(QStringLiteral("PopupMenuTrayIcon"));
        // An object is spared when it is the unlock prompt or the tray menu, lies beneath either
        // of them, or is an action shown in the tray menu.
        const auto spared = [&](QObject* object) {
            for (QObject* o = object; o; o = o->parent())
                if (o == m_unlock || o == trayMenu)
                    return true;
            const auto* item = qobject_cast<QAction*>(object);
            return item && item->associatedObjects().contains(trayMenu);
        };
        QList<QAccessibleInterface*> nodes;
        QList<QAccessibleInterface*> pending;
        // Starts from every widget of the application, shown or hidden.
        for (QWidget* widget : QApplication::allWidgets())
            pending.append(QAccessible::queryAccessibleInterface(widget));
        while (!pending.isEmpty()) {
            // takeLast walks the tree depth first; the contains check skips an interface reached
            // twice, once as a widget and once as a child.
            QAccessibleInterface* node = pending.takeLast();
            if (!node || nodes.contains(node) || spared(node->object()))
                continue;
            nodes.append(node);
            for (int i = 0; i < node->childCount(); ++i)
                pending.append(node->child(i));
        }
        // The file name, its folder, a word of the file, the other document's text and the caret
        // position.
        const QStringList secrets = {QStringLiteral("diary"), m_dir.path(), QStringLiteral("noon"),
                                     QStringLiteral("nothing to see"), QStringLiteral("1, 8")};
        for (QAccessibleInterface* node : std::as_const(nodes)) {
            QStringList heard;
            // Every kind of text, plus the whole text interface, is joined into one string per
            // node.
            for (const auto kind : {QAccessible::Name, QAccessible::Description,
                                    QAccessible::Value, QAccessible::Help})
                heard.append(node->text(kind));
            if (QAccessibleTextInterface* text = node->textInterface())
                heard.append(text->text(0, text->characterCount()));
            const QString said = heard.join(u'|');
            for (const QString& secret : secrets)
                QVERIFY2(!said.contains(secret), qPrintable(said));
        }

        // Performs every action that every remaining node offers; afterwards the documents, the
        // active tab and the texts must be unchanged, with no dialog shown.
        for (QAccessibleInterface* node : std::as_const(nodes))
            if (QAccessibleActionInterface* actions = node->actionInterface())
                for (const QString& name : actions->actionNames())
                    actions->doAction(name);
        QCOMPARE(m_main->workspace().count(), 2);
        QCOMPARE(m_main->workspace().activeIndex(), 0);
        QCOMPARE(m_main->workspace().editors().at(1)->text(),
                 QStringLiteral("meet at noon by the mill"));
        QCOMPARE(m_main->workspace().editors().at(0)->text(), QStringLiteral("nothing to see"));
        QVERIFY(m_dialogs.modalsShown.isEmpty());
        QVERIFY(m_dialogs.boxes.isEmpty());
        QVERIFY(m_dialogs.fileDialogs.isEmpty());
        QVERIFY(locked());

        // Unlocked, all of it is back.
        m_dialogs.modalScripts.append(typeAndPress({QStringLiteral("Secret")}));
        // The tray menu's first item is the one that restores.
        trayMenu->actions().first()->trigger();
        QVERIFY(!locked());
        QCOMPARE(m_main->workspace().editors().at(1)->accessibleName(),
                 QStringLiteral("diary-4711.txt"));
        QVERIFY(m_main->menu(QStringLiteral("fileReopen"))->actions().first()->text().contains(path));
        QCOMPARE(m_main->statusPanel(1)->text(), QStringLiteral("1, 8"));
    }

    // A stored value that cannot be read would lock the owner out for good:
    // MinLock says why and does not lock. A value that becomes unreadable
    // while locked lets Exit go on to its questions.
    void anUnreadableStoredPasswordNeverTrapsTheOwner()
    {
        // A value that is not a hash the program can read.
        m_settings->write(keys::MinLockPassword, QStringLiteral("scrambled-by-someone-else"));
        start();
        platform::RichEdit* editor = m_main->workspace().activeEditor();
        editor->setText(QStringLiteral("unsaved"));
        // MinLock refuses to lock: the window stays shown, and one box gives the recovery text
        // naming the settings file.
        clickMinLock();
        verifyState(State::Shown);
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QVERIFY(m_dialogs.boxes.first().text.startsWith(
            tray::UnreadablePasswordRecovery(m_settings->fileName())));
        QVERIFY(m_dialogs.modalsShown.isEmpty());

        setPassword(QStringLiteral("Secret"));
        clickMinLock();
        verifyState(State::Locked);
        // The stored value is made unreadable while the window is locked.
        m_settings->write(keys::MinLockPassword, QStringLiteral("garbage"));
        m_dialogs.answers = {platform::Dialogs::Answer::Cancel};
        trayMenu("exit");
        // Exit then skips the prompt and goes straight to the changed-file question, and Cancel
        // there keeps the text.
        QVERIFY(m_dialogs.modalsShown.isEmpty());
        QCOMPARE(m_dialogs.boxes.last().caption, QStringLiteral("File Has Changed"));
        QCOMPARE(editor->text(), QStringLiteral("unsaved"));
    }

    // The prompt that Exit shows says why a password is asked.
    void theExitPromptSaysWhatWaits()
    {
        setPassword(QStringLiteral("Secret"));
        start();
        m_main->workspace().activeEditor()->setText(QStringLiteral("unsaved"));
        clickMinLock();
        QList<bool> said;
        // Records whether the prompt's exit label is visible; rejecting keeps the window locked
        // for the next request.
        const auto sayWhetherItTells = [&said](QDialog& dialog) {
            said.append(dialog.findChild<QLabel*>(QStringLiteral("labelExit"))->isVisibleTo(&dialog));
            return int(QDialog::Rejected);
        };
        m_dialogs.modalScripts = {sayWhetherItTells, sayWhetherItTells};
        trayMenu("restore");
        trayMenu("exit");
        // The prompt for restoring hides the label; the prompt for Exit shows it.
        QCOMPARE(said, (QList<bool>{false, true}));
        verifyState(State::Locked);
    }

    // A file handed over while locked, with the prompt cancelled, opens
    // concealed like the rest.
    void aFileOpenedWhileLockedIsConcealed()
    {
        setPassword(QStringLiteral("Secret"));
        const QString path =
            testsupport::writeFile(m_dir.filePath(QStringLiteral("late.txt")), "late words");
        start();
        clickMinLock();
        // The file is handed over through the settings value, and the open request follows.
        m_settings->write(keys::FileToOpen, path);
        m_main->WMOpenRequest();
        // The file opens as a second document even while the window is locked.
        QCOMPARE(m_main->workspace().count(), 2);
        // Every document, the new one included, gives screen readers no characters while locked.
        for (platform::RichEdit* editor : m_main->workspace().editors())
            QCOMPARE(QAccessible::queryAccessibleInterface(editor->view())
                         ->textInterface()
                         ->characterCount(),
                     0);
        m_dialogs.modalScripts.append(typeAndPress({QStringLiteral("Secret")}));
        trayMenu("restore");
        // After the unlock, the new document's text can be read again.
        QCOMPARE(QAccessible::queryAccessibleInterface(m_main->workspace().editors().at(1)->view())
                     ->textInterface()
                     ->text(0, 10),
                 QStringLiteral("late words"));
    }

    // The primary selection (a middle click pastes it anywhere) is not served
    // while locked, nor brought back by the unlock.
    void theSelectionIsNotServedWhileLocked()
    {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard->supportsSelection())
            QSKIP("This platform has no primary selection");
        start();
        platform::RichEdit* editor = m_main->workspace().activeEditor();
        editor->setText(QStringLiteral("private words"));
        editor->select(0, 7);
        clipboard->setText(QStringLiteral("private"), QClipboard::Selection);
        // The selection is taken over asynchronously, so the test waits until it is owned.
        QTRY_VERIFY(clipboard->ownsSelection());
        clickMinLock();
        // Locking empties the primary selection.
        QTRY_COMPARE(clipboard->text(QClipboard::Selection), QString());
        m_dialogs.modalScripts.append(typeAndPress({QString()}));
        trayMenu("restore");
        verifyState(State::Shown);
        // Unlocking does not bring it back.
        QCOMPARE(clipboard->text(QClipboard::Selection), QString());
    }

    // Without a notification area the window stays on the taskbar, where its
    // last picture may be shown: painted without the documents before it goes.
    void withoutANotificationAreaTheDocumentsArePaintedAwayFirst()
    {
        start(false);
        QWidget* documents = m_main->findChild<QTabWidget*>(QStringLiteral("PageControl"));
        // Records each paint, noting whether the document pages were hidden at the time, and the
        // change into the minimised state.
        EventLog log(m_main.get(), [&](QEvent* event) {
            if (event->type() == QEvent::Paint)
                return documents->isHidden() ? QStringLiteral("painted without documents")
                                             : QStringLiteral("painted");
            if (event->type() == QEvent::WindowStateChange && m_main->isMinimized())
                return QStringLiteral("minimised");
            return QString();
        });
        clickMinLock();
        QVERIFY(m_main->isMinimized());
        const qsizetype painted = log.events.indexOf(QStringLiteral("painted without documents"));
        QVERIFY2(painted >= 0, qPrintable(log.events.join(u',')));
        // A paint without the documents must come before the window is minimised.
        QVERIFY2(painted < log.events.indexOf(QStringLiteral("minimised")),
                 qPrintable(log.events.join(u',')));
    }

    // Exit ends in the application's quit, which closes every window and stops
    // at one that refuses; a minimised window would stay with no documents.
    void theWindowClosesOnceExitHasRun_data()
    {
        QTest::addColumn<bool>("withShell");
        QTest::addColumn<bool>("lockedFirst");
        QTest::newRow("tray") << true << false;
        QTest::newRow("tray, locked") << true << true;
        QTest::newRow("no tray") << false << false;
        QTest::newRow("no tray, locked") << false << true;
    }

    void theWindowClosesOnceExitHasRun()
    {
        QFETCH(bool, withShell);
        QFETCH(bool, lockedFirst);
        start(withShell);
        if (lockedFirst)
            clickMinLock();
        // While locked the File menu is disabled; the tray menu's Exit is there.
        m_main->action(lockedFirst ? QStringLiteral("exit") : QStringLiteral("fileExit"))
            ->trigger();
        QVERIFY(m_main->workspace().editors().isEmpty());
        // Exit has closed every document, so a later close is accepted and the window goes away,
        // for every combination of shell and lock.
        QVERIFY(m_main->close());
        QVERIFY(!m_main->isVisible());
    }

    // A second start's file comes in through RestoreFromTray, so a locked program
    // asks first; the file is opened whatever the answer.
    void aHandOffWhileLocked_data()
    {
        QTest::addColumn<bool>("rightPassword");
        QTest::newRow("unlocked") << true;
        QTest::newRow("cancelled") << false;
    }

    void aHandOffWhileLocked()
    {
        QFETCH(bool, rightPassword);
        setPassword(QStringLiteral("Secret"));
        const QString path =
            testsupport::writeFile(m_dir.filePath(QStringLiteral("handed.txt")), "handed over");
        start();
        clickMinLock();
        m_settings->write(keys::FileToOpen, path);
        bool openedBeforeTheAnswer = true;
        // Counts the documents when the prompt opens; a count of one means the hand-off has not
        // opened the file before the answer.
        m_dialogs.modalScripts.append([&](QDialog& dialog) {
            openedBeforeTheAnswer = m_main->workspace().count() != 1;
            return typeAndPress(
                {rightPassword ? std::optional(QStringLiteral("Secret")) : std::nullopt})(dialog);
        });
        m_main->WMOpenRequest();
        QVERIFY(!openedBeforeTheAnswer);
        QCOMPARE(m_dialogs.modalsShown.size(), 1);
        QCOMPARE(m_main->workspace().count(), 2);
        // The file opens whatever the answer.
        QCOMPARE(m_main->workspace().caption(1), QStringLiteral("handed.txt"));
        // The hand-off value is cleared.
        QCOMPARE(m_settings->read(keys::FileToOpen), QString());
        // Only the right password shows the window and unlocks it; Cancel keeps it hidden and
        // locked.
        QCOMPARE(m_main->isVisible(), rightPassword);
        QCOMPARE(locked(), !rightPassword);
    }

    // A second hand-off while the password is asked for waits for it like the
    // first; both leave the mailbox at once and open in order.
    void handOffsDuringTheUnlockPromptWaitForThePassword()
    {
        setPassword(QStringLiteral("Secret"));
        const QString first =
            testsupport::writeFile(m_dir.filePath(QStringLiteral("first.txt")), "1");
        const QString second =
            testsupport::writeFile(m_dir.filePath(QStringLiteral("second.txt")), "2");
        start();
        clickMinLock();
        m_settings->write(keys::FileToOpen, first);
        bool takenAtOnce = false;
        bool openedBeforeTheAnswer = true;
        m_dialogs.modalScripts.append([&](QDialog& dialog) {
            // A second hand-off arrives while the prompt is open.
            m_settings->write(keys::FileToOpen, second);
            m_main->WMOpenRequest();
            // It is taken from the mailbox at once, though not yet opened.
            takenAtOnce = m_settings->read(keys::FileToOpen).isEmpty();
            openedBeforeTheAnswer = m_main->workspace().count() != 1;
            return typeAndPress({QStringLiteral("Secret")})(dialog);
        });
        m_main->WMOpenRequest();
        QVERIFY(takenAtOnce);
        QVERIFY(!openedBeforeTheAnswer);
        // The test waits for the opening. Both files follow the first document in the order they
        // were handed over, and a single prompt served for both.
        QTRY_COMPARE(m_main->workspace().count(), 3);
        QCOMPARE(m_main->workspace().caption(1), QStringLiteral("first.txt"));
        QCOMPARE(m_main->workspace().caption(2), QStringLiteral("second.txt"));
        QCOMPARE(m_dialogs.modalsShown.size(), 1);
        QVERIFY(!locked());
    }

    void exitFromTheTrayWhileAHandOffAsksForThePassword()
    {
        const QString path =
            testsupport::writeFile(m_dir.filePath(QStringLiteral("late.txt")), "late");
        start();
        clickMinLock();
        m_settings->write(keys::FileToOpen, path);
        // No password is stored here, yet the window is locked, so the hand-off prompts and this
        // script's Exit runs inside that prompt.
        m_dialogs.modalScripts.append([this](QDialog&) {
            m_main->action(QStringLiteral("exit"))->trigger();
            return int(QDialog::Rejected);
        });
        m_main->WMOpenRequest();
        // The documents are gone with Exit; nothing is opened into them.
        QVERIFY(m_main->workspace().editors().isEmpty());
        QCOMPARE(m_main->workspace().count(), 0);
    }

    // Exit from the tray while the prompt asks, then the windows closed as the
    // application's quit closes them: nothing comes back up afterwards.
    void exitWhileThePromptIsOpenLeavesNoWindow_data()
    {
        QTest::addColumn<bool>("withShell");
        QTest::newRow("tray") << true;
        QTest::newRow("no tray") << false;
    }

    void exitWhileThePromptIsOpenLeavesNoWindow()
    {
        QFETCH(bool, withShell);
        setPassword(QStringLiteral("Secret"));
        start(withShell);
        clickMinLock();
        // Exit, and then every window closed the way the application's quit closes them, both from
        // inside the prompt.
        m_dialogs.modalScripts.append([this](QDialog&) {
            m_main->action(QStringLiteral("exit"))->trigger();
            QApplication::closeAllWindows();
            return int(QDialog::Rejected);
        });
        // The restore request that opened the prompt must not bring the window back once the
        // prompt returns.
        m_main->RestoreFromTray();
        QCOMPARE(m_dialogs.modalsShown.size(), 1);
        QVERIFY(m_main->workspace().editors().isEmpty());
        QVERIFY(!m_main->isVisible());
    }

    void modelessWindowsHideAndComeBackWithTheMainWindow()
    {
        setPassword(QStringLiteral("Secret"));
        start();
        m_main->action(QStringLiteral("editReplace"))->trigger();
        QTRY_VERIFY(m_replace->isVisible());
        // Hiding to the tray also hides the Replace window, and restoring brings it back.
        QVERIFY(!m_main->close());
        QVERIFY(!m_replace->isVisible());
        trayMenu("restore");
        QVERIFY(m_replace->isVisible());

        // Locking hides it; it stays hidden after Cancel and returns only after the unlock.
        clickMinLock();
        QVERIFY(!m_replace->isVisible());
        m_dialogs.modalScripts.append(typeAndPress({std::nullopt}));
        trayMenu("restore");
        QVERIFY(!m_replace->isVisible());
        m_dialogs.modalScripts.append(typeAndPress({QStringLiteral("Secret")}));
        trayMenu("restore");
        QVERIFY(m_replace->isVisible());
        // A window closed in the meantime stays closed.
        QVERIFY(!m_main->close());
        trayMenu("restore");
        // Hidden by hand while the main window was shown, it is not brought back by the next hide
        // and restore.
        m_replace->hide();
        QVERIFY(!m_main->close());
        trayMenu("restore");
        QVERIFY(!m_replace->isVisible());
    }

    // Without a notification area nothing may strand the window: it goes to
    // the taskbar, and while locked its documents stay hidden.
    void withoutANotificationAreaTheWindowIsMinimised()
    {
        start(false);
        QVERIFY(m_main->trayIcon().NoShell());
        // Without a shell, close minimises instead of hiding; the window stays visible and
        // unlocked.
        QVERIFY(!m_main->close());
        QVERIFY(m_main->isVisible());
        QVERIFY(m_main->isMinimized());
        QVERIFY(!locked());
        // Restoring from the taskbar asks nothing, because the window is not locked.
        m_main->showNormal(); // from the taskbar
        QTRY_VERIFY(!m_main->isMinimized());
        QVERIFY(m_dialogs.modalsShown.isEmpty());

        m_main->action(QStringLiteral("editReplace"))->trigger();
        QTRY_VERIFY(m_replace->isVisible());
        // Minimising hides the Replace window, and restoring to normal brings it back.
        m_main->showMinimized(); // the title bar's button
        QTRY_VERIFY(!m_replace->isVisible());
        QVERIFY(m_main->isVisible());
        QVERIFY(m_main->isMinimized());
        m_main->showNormal();
        QTRY_VERIFY(m_replace->isVisible());
        // No call reached the shell that reported no area.
        QVERIFY(m_log.isEmpty());
    }

    void withoutANotificationAreaMinLockMinimisesAndLocks()
    {
        setPassword(QStringLiteral("Secret"));
        start(false);
        QWidget* documents = m_main->findChild<QTabWidget*>(QStringLiteral("PageControl"));
        // MinLock without a shell minimises and locks, with the document pages hidden.
        clickMinLock();
        QVERIFY(locked());
        QVERIFY(m_main->isMinimized());
        QVERIFY(m_main->isVisible());
        QVERIFY(documents->isHidden());

        // Restored from the taskbar: asked first; Cancel keeps it minimised and locked.
        bool documentsHiddenWhileAsking = false;
        // Records whether the documents were hidden while the prompt was up, then cancels.
        m_dialogs.modalScripts.append([&](QDialog& dialog) {
            documentsHiddenWhileAsking = documents->isHidden();
            return typeAndPress({std::nullopt})(dialog);
        });
        m_main->showNormal();
        QTRY_COMPARE(m_dialogs.modalsShown.size(), 1);
        // After Cancel the window goes back to minimised, still locked and with the documents
        // hidden.
        QTRY_VERIFY(m_main->isMinimized());
        QVERIFY(documentsHiddenWhileAsking);
        QVERIFY(locked());
        QVERIFY(documents->isHidden());

        // A hand-off asks too; the right password brings everything back.
        m_dialogs.modalScripts.append(typeAndPress({QStringLiteral("Secret")}));
        // The open request prompts as well; the right password unlocks, restores the window and
        // shows the documents.
        m_main->WMOpenRequest();
        QCOMPARE(m_dialogs.modalsShown.size(), 2);
        QVERIFY(!locked());
        QVERIFY(!m_main->isMinimized());
        QVERIFY(m_main->isVisible());
        QVERIFY(!documents->isHidden());
        QVERIFY(m_log.isEmpty());
    }
};

NOTELOOM_TEST_MAIN(MinLockTest)
#include "tst_minlock.moc"
