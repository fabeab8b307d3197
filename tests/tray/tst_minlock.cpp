#include "FakeTrayShell.h"
#include "ScriptedDialogs.h"
#include "TestMain.h"

#include "app/mainform2.h"
#include "documents/Workspace.h"
#include "editing/replaceform.h"
#include "platform/ErrorGuard.h"
#include "platform/RichEdit.h"
#include "settings/Settings.h"
#include "tray/MinLock.h"
#include "tray/minlockpasswordform.h"
#include "tray/PasswordHash.h"
#include "tray/Trayicon.h"
#include "tray/unlockform.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

using settings::SettingsFile;
using tray::TrayMouse;
namespace keys = settings;

namespace {

// Low, so that the tests do not wait on the hash; the count travels in the value.
constexpr int TestIterations = 1000;

QImage pixels(const QIcon& icon)
{
    return icon.pixmap(QSize(32, 32))
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage resourceImage(const char* name)
{
    return QImage(QString::fromLatin1(name)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

// The three states of the hidden and locked program, driven through the real
// main window with a recording notification area.
class MinLockTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<SettingsFile> m_settings;
    testsupport::ScriptedDialogs m_dialogs;
    QStringList m_log;
    FakeTrayShell* m_shell = nullptr;

    std::unique_ptr<app::TfrmMain> m_main;
    // The secondary windows the main window made.
    editing::TfrmReplace* m_replace = nullptr;
    tray::TfrmUnlock* m_unlock = nullptr;

    enum class State
    {
        Shown,
        InTray,
        Locked
    };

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
        m_settings->write(keys::MinLockPassword, tray::HashPassword(password, TestIterations));
    }

    bool locked() const { return m_main->minLock().MinLocked(); }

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
    void initTestCase() { platform::setApplicationTitle(QStringLiteral("Noteloom v2.01")); }

    void init()
    {
        QFile::remove(SettingsFile::defaultPath());
        m_settings = std::make_unique<SettingsFile>();
        m_dialogs = {};
        m_log.clear();
    }

    void cleanup()
    {
        m_unlock = nullptr;
        m_replace = nullptr;
        m_main.reset();
    }

    void theTrayEntryIsThereFromTheStart()
    {
        start();
        QCOMPARE(m_log.size(), 1);
        QVERIFY(m_log.first().startsWith(QStringLiteral("Add ")));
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
            m_main->showMinimized();
            QTRY_VERIFY(!m_main->isVisible());
        } else {
            QVERIFY(!m_main->close());
        }
        verifyState(State::InTray);
        QVERIFY(!m_main->isMinimized());
        QCOMPARE(m_shell->lastTip, QStringLiteral("Noteloom v2.01"));

        if (doubleClick)
            m_shell->mouse(TrayMouse::LeftBtnDblClick);
        else
            trayMenu("restore");
        verifyState(State::Shown);
        QVERIFY(!m_main->isMinimized());
        QVERIFY(m_dialogs.modalsShown.isEmpty());
    }

    void theTrayMenuPopsUpOnTheRightButton()
    {
        start();
        QMenu* menu = m_main->menu(QStringLiteral("PopupMenuTrayIcon"));
        m_shell->mouse(TrayMouse::RightBtnDown);
        m_shell->mouse(TrayMouse::RightBtnUp);
        QTRY_VERIFY(menu->isVisible());
        menu->hide();
    }

    void aDoubleClickWhileShownChangesNothing()
    {
        start();
        const QStringList before = m_log;
        m_shell->mouse(TrayMouse::LeftBtnDblClick);
        verifyState(State::Shown);
        QCOMPARE(m_log, before);
        QVERIFY(m_dialogs.modalsShown.isEmpty());
    }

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
        m_main->setGeometry(101, 81, 641, 481);
        const QRect main = m_main->frameGeometry();
        clickMinLock();
        QVERIFY(!m_main->isVisible());
        QRect prompt;
        m_dialogs.modalScripts.append([&](QDialog& dialog) {
            prompt = dialog.frameGeometry();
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
            keptAfterWrong = field->text();
            verifyState(State::Locked);
            field->setText(QStringLiteral("Secret"));
            unlock->click();
            [&] { QVERIFY(field->text().isEmpty()); }();
            return dialog.result();
        });
        m_shell->mouse(TrayMouse::LeftBtnDblClick);
        QCOMPARE(keptAfterWrong, QStringLiteral("secret"));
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
        QCOMPARE(m_dialogs.modalsShown.size(), 1);
    }

    void cancelKeepsItLockedAndEmptiesTheField()
    {
        setPassword(QStringLiteral("Secret"));
        start();
        clickMinLock();
        m_dialogs.modalScripts.append(typeAndPress({std::nullopt}));
        trayMenu("restore");
        verifyState(State::Locked);
        QVERIFY(m_unlock->findChild<QLineEdit*>(QStringLiteral("editPassword"))->text().isEmpty());
        // Each request asks again; the password is read afresh from the file.
        setPassword(QStringLiteral("Changed"));
        m_dialogs.modalScripts.append(typeAndPress({QStringLiteral("Changed")}));
        m_shell->mouse(TrayMouse::LeftBtnDblClick);
        QCOMPARE(m_dialogs.modalsShown.size(), 2);
        verifyState(State::Shown);
    }

    void aLongPasswordCanBeTypedToUnlock()
    {
        const QString longest(tray::MaxPasswordLength, u'k');
        setPassword(longest);
        start();
        clickMinLock();
        m_dialogs.modalScripts.append([&](QDialog& dialog) {
            auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("editPassword"));
            // Typed key by key, as the field's length limit applies to typing.
            QTest::keyClicks(field, longest + QStringLiteral("extra"));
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

    // The tray menu's Exit is the Exit command in every state, with its questions.
    void trayExitWhileLocked()
    {
        start();
        m_main->workspace().activeEditor()->setText(QStringLiteral("unsaved"));
        clickMinLock();
        m_dialogs.answers = {platform::Dialogs::Answer::Cancel};
        trayMenu("exit");
        QCOMPARE(m_dialogs.boxes.size(), 1);
        QCOMPARE(m_dialogs.boxes.first().caption, QStringLiteral("File Has Changed"));
        QCOMPARE(m_dialogs.boxes.first().buttons, platform::Dialogs::Buttons::YesNoCancel);
        verifyState(State::Locked);

        m_dialogs.answers = {platform::Dialogs::Answer::No};
        trayMenu("exit");
        QCOMPARE(m_dialogs.boxes.size(), 2);
        QVERIFY(m_main->workspace().editors().isEmpty());
        QVERIFY(m_dialogs.modalsShown.isEmpty());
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
        m_main->action(QStringLiteral("fileExit"))->trigger();
        QVERIFY(m_main->workspace().editors().isEmpty());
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
        m_dialogs.modalScripts.append([&](QDialog& dialog) {
            openedBeforeTheAnswer = m_main->workspace().count() != 1;
            return typeAndPress(
                {rightPassword ? std::optional(QStringLiteral("Secret")) : std::nullopt})(dialog);
        });
        m_main->WMOpenRequest();
        QVERIFY(!openedBeforeTheAnswer);
        QCOMPARE(m_dialogs.modalsShown.size(), 1);
        QCOMPARE(m_main->workspace().count(), 2);
        QCOMPARE(m_main->workspace().caption(1), QStringLiteral("handed.txt"));
        QCOMPARE(m_settings->read(keys::FileToOpen), QString());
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
            m_settings->write(keys::FileToOpen, second);
            m_main->WMOpenRequest();
            takenAtOnce = m_settings->read(keys::FileToOpen).isEmpty();
            openedBeforeTheAnswer = m_main->workspace().count() != 1;
            return typeAndPress({QStringLiteral("Secret")})(dialog);
        });
        m_main->WMOpenRequest();
        QVERIFY(takenAtOnce);
        QVERIFY(!openedBeforeTheAnswer);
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
        m_dialogs.modalScripts.append([this](QDialog&) {
            m_main->action(QStringLiteral("exit"))->trigger();
            QApplication::closeAllWindows();
            return int(QDialog::Rejected);
        });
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
        QVERIFY(!m_main->close());
        QVERIFY(!m_replace->isVisible());
        trayMenu("restore");
        QVERIFY(m_replace->isVisible());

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
        QVERIFY(!m_main->close());
        QVERIFY(m_main->isVisible());
        QVERIFY(m_main->isMinimized());
        QVERIFY(!locked());
        m_main->showNormal(); // from the taskbar
        QTRY_VERIFY(!m_main->isMinimized());
        QVERIFY(m_dialogs.modalsShown.isEmpty());

        m_main->action(QStringLiteral("editReplace"))->trigger();
        QTRY_VERIFY(m_replace->isVisible());
        m_main->showMinimized(); // the title bar's button
        QTRY_VERIFY(!m_replace->isVisible());
        QVERIFY(m_main->isVisible());
        QVERIFY(m_main->isMinimized());
        m_main->showNormal();
        QTRY_VERIFY(m_replace->isVisible());
        QVERIFY(m_log.isEmpty());
    }

    void withoutANotificationAreaMinLockMinimisesAndLocks()
    {
        setPassword(QStringLiteral("Secret"));
        start(false);
        QWidget* documents = m_main->findChild<QTabWidget*>(QStringLiteral("PageControl"));
        clickMinLock();
        QVERIFY(locked());
        QVERIFY(m_main->isMinimized());
        QVERIFY(m_main->isVisible());
        QVERIFY(documents->isHidden());

        // Restored from the taskbar: asked first; Cancel keeps it minimised and locked.
        bool documentsHiddenWhileAsking = false;
        m_dialogs.modalScripts.append([&](QDialog& dialog) {
            documentsHiddenWhileAsking = documents->isHidden();
            return typeAndPress({std::nullopt})(dialog);
        });
        m_main->showNormal();
        QTRY_COMPARE(m_dialogs.modalsShown.size(), 1);
        QTRY_VERIFY(m_main->isMinimized());
        QVERIFY(documentsHiddenWhileAsking);
        QVERIFY(locked());
        QVERIFY(documents->isHidden());

        // A hand-off asks too; the right password brings everything back.
        m_dialogs.modalScripts.append(typeAndPress({QStringLiteral("Secret")}));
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
