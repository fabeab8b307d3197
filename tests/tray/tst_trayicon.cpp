// SPDX-License-Identifier: GPL-3.0-or-later
#include "FakeTrayShell.h"
#include "TestMain.h"

#include "tray/Trayicon.h"

#include <QMenu>
#include <QSignalSpy>
#include <QWidget>

#include <memory>

using tray::TrayMouse;

namespace {

// Colour names as they appear in the fake shell's log entries, for example "Add #0000ff tip".
const QString Red = QStringLiteral("#ff0000");
const QString Green = QStringLiteral("#00ff00");
const QString Blue = QStringLiteral("#0000ff");

} // namespace

// Each test runs TTrayIcon against a fake shell. The shell logs every Add, Modify and Delete into
// m_log, and it can inject mouse messages into the icon.
class TrayIconTest : public QObject
{
    Q_OBJECT

    QStringList m_log;
    // A non-owning pointer to the shell of the icon most recently built by makeTray. Ownership has
    // moved into that icon, so it is valid only while that icon lives.
    FakeTrayShell* m_shell = nullptr;
    // Lists with two, one and no images (red then green, red, none). init() rebuilds them for each
    // test, and some tests destroy them to check that the icon notices.
    std::unique_ptr<tray::TImageList> m_twoImages;
    std::unique_ptr<tray::TImageList> m_oneImage;
    std::unique_ptr<tray::TImageList> m_noImages;

    // With available false, the fake shell acts as though there is no tray. The shell is moved
    // into the icon, and only m_shell keeps a pointer to it.
    std::unique_ptr<tray::TTrayIcon> makeTray(QObject* owner = nullptr, bool available = true)
    {
        auto shell = std::make_unique<FakeTrayShell>(m_log, available);
        m_shell = shell.get();
        return std::make_unique<tray::TTrayIcon>(owner, std::move(shell));
    }

    // One step of a script: "Property=value".
    void apply(tray::TTrayIcon& icon, const QString& step)
    {
        const QString name = step.section(QLatin1Char('='), 0, 0);
        // section(…, 1) keeps everything after the first "=". "Icon=" therefore yields an empty
        // icon, and list names other than two, one or empty, such as "none", yield a null list.
        const QString value = step.section(QLatin1Char('='), 1);
        if (name == u"Visible")
            icon.SetVisible(value == u"1");
        else if (name == u"ShowHint")
            icon.SetShowHint(value == u"1");
        else if (name == u"Hint")
            icon.SetHintString(value);
        else if (name == u"Icon")
            icon.SetIcon(value.isEmpty() ? QIcon() : QIcon(FakeTrayShell::solid(QColor(value))));
        else if (name == u"Source")
            icon.SetIconSource(value == u"list" ? tray::TTrayIcon::srcImageList
                                                : tray::TTrayIcon::srcIcon);
        else if (name == u"List")
            icon.SetImageList(value == u"two"     ? m_twoImages.get()
                              : value == u"one"   ? m_oneImage.get()
                              : value == u"empty" ? m_noImages.get()
                                                  : nullptr);
        else if (name == u"Index")
            icon.SetImageListIndex(value.toInt());
        else if (name == u"Refresh")
            icon.Refresh();
        else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }

private Q_SLOTS:
    // Runs before every test and every data row, so each starts with an empty log and full image
    // lists.
    void init()
    {
        m_log.clear();
        m_twoImages = std::make_unique<tray::TImageList>();
        m_twoImages->Add(FakeTrayShell::solid(Qt::red));
        m_twoImages->Add(FakeTrayShell::solid(Qt::green));
        m_oneImage = std::make_unique<tray::TImageList>();
        m_oneImage->Add(FakeTrayShell::solid(Qt::red));
        m_noImages = std::make_unique<tray::TImageList>();
    }

    // Every property has its default, and nothing reaches the shell until something is shown.
    void defaultsAndNothingSentAtConstruction()
    {
        auto icon = makeTray();
        QVERIFY(icon->AutoPopup());
        QVERIFY(icon->GetAppVisible());
        QCOMPARE(icon->Hint(), QString());
        QVERIFY(icon->Icon().isNull());
        QCOMPARE(icon->IconSource(), tray::TTrayIcon::srcIcon);
        QCOMPARE(icon->ImageList(), nullptr);
        QCOMPARE(icon->ImageListIndex(), 0);
        QCOMPARE(icon->PopupMenu(), nullptr);
        QVERIFY(icon->RemoveOnDelete());
        QVERIFY(icon->ShowHint());
        QVERIFY(!icon->Visible());
        QVERIFY(!icon->NoShell());
        // The properties are reachable by name too.
        QCOMPARE(icon->property("ImageListIndex").toInt(), 0);
        QVERIFY(icon->setProperty("Hint", QStringLiteral("by name")));
        QCOMPARE(icon->Hint(), QStringLiteral("by name"));
        QVERIFY(m_log.isEmpty());
    }

    // Steps before "|" set the scene; the calls of the steps after it are compared.
    void setters_data()
    {
        QTest::addColumn<QStringList>("setup");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("index");

        // Shown from the two-image list with index 1, so the entry carries green and the tip
        // "tip".
        const QStringList shownList = {QStringLiteral("Hint=tip"), QStringLiteral("Source=list"),
                                       QStringLiteral("List=two"), QStringLiteral("Visible=1"),
                                       QStringLiteral("Index=1")};
        // Shown with a blue icon and the tip "tip".
        const QStringList shownIcon = {QStringLiteral("Hint=tip"), QStringLiteral("Icon=#0000ff"),
                                       QStringLiteral("Visible=1")};
        // Turns C string literals into a QStringList to keep the rows short.
        const auto L = [](std::initializer_list<const char*> items) {
            QStringList list;
            for (const char* item : items)
                list.append(QString::fromUtf8(item));
            return list;
        };

        QTest::newRow("shown: the entry is added once, with its tip")
            << QStringList() << shownIcon << QStringList{QStringLiteral("Add ") + Blue + u" tip"}
            << true << 0;
        QTest::newRow("index 1 shows image 1")
            << L({"Hint=tip", "Source=list", "List=two", "Visible=1"}) << L({"Index=1"})
            << QStringList{QStringLiteral("Modify ") + Green + u" tip"} << true << 1;
        // The two-image list only has index 1 as its last. Index 5 clamps to 1, which is already
        // shown, so nothing changes.
        QTest::newRow("index past the end clamps to the last and sends nothing")
            << shownList << L({"Index=5"}) << QStringList() << true << 1;
        // -3 is stored as 0, so the entry switches to red.
        QTest::newRow("negative index stores 0 and modifies")
            << shownList << L({"Index=-3"})
            << QStringList{QStringLiteral("Modify ") + Red + u" tip"} << true << 0;
        // With no list, the index stays 0.
        QTest::newRow("index without an image list is ignored")
            << QStringList() << L({"Index=1"}) << QStringList() << false << 0;
        QTest::newRow("index while the image is the icon: stored, nothing sent")
            << L({"Icon=#0000ff", "List=two", "Visible=1"}) << L({"Index=1"}) << QStringList()
            << true << 1;
        QTest::newRow("index while hidden: stored, nothing sent")
            << L({"Source=list", "List=two"}) << L({"Index=1"}) << QStringList() << false << 1;
        QTest::newRow("hint off empties the tip, on brings it back")
            << shownIcon << L({"ShowHint=0", "ShowHint=1"})
            << QStringList{QStringLiteral("Modify ") + Blue + u" ",
                           QStringLiteral("Modify ") + Blue + u" tip"}
            << true << 0;
        QTest::newRow("hint switch to its own value sends nothing")
            << shownIcon << L({"ShowHint=1"}) << QStringList() << true << 0;
        QTest::newRow("hint text written again is sent again")
            << shownIcon << L({"Hint=tip"})
            << QStringList{QStringLiteral("Modify ") + Blue + u" tip"} << true << 0;
        QTest::newRow("hint while hidden: stored, nothing sent")
            << L({"Icon=#0000ff"}) << L({"Hint=other"}) << QStringList() << false << 0;
        // The tip is cut to 63 UTF-16 units.
        QTest::newRow("a hint of 70 characters is cut to 63")
            << shownIcon << QStringList{QStringLiteral("Hint=") + QString(70, u'x')}
            << QStringList{QStringLiteral("Modify ") + Blue + u' ' + QString(63, u'x')} << true
            << 0;
        // 62 "x" plus a surrogate pair make 64 units. Cutting at 63 would split the pair, so both
        // halves and the "z" are dropped, leaving 62 "x".
        QTest::newRow("the cut never splits a character")
            << shownIcon
            << QStringList{QStringLiteral("Hint=") + QString(62, u'x') +
                           QStringLiteral("\U0001F512z")}
            << QStringList{QStringLiteral("Modify ") + Blue + u' ' + QString(62, u'x')} << true
            << 0;
        QTest::newRow("show while shown sends nothing")
            << shownIcon << L({"Visible=1"}) << QStringList() << true << 0;
        QTest::newRow("hide while hidden sends nothing")
            << L({"Icon=#0000ff"}) << L({"Visible=0"}) << QStringList() << false << 0;
        QTest::newRow("hide removes the entry")
            << shownIcon << L({"Visible=0"}) << L({"Delete"}) << false << 0;
        // Visible reads true, but no entry is added until an image exists. The following row shows
        // the entry being added once an icon arrives.
        QTest::newRow("shown without an image: wanted, nothing added")
            << QStringList() << L({"Visible=1"}) << QStringList() << true << 0;
        QTest::newRow("shown with an empty image list: nothing added")
            << L({"Source=list", "List=empty"}) << L({"Visible=1"}) << QStringList() << true << 0;
        QTest::newRow("an empty icon replaced while shown: added")
            << L({"Visible=1"}) << L({"Icon=#0000ff"})
            << QStringList{QStringLiteral("Add ") + Blue + u" "} << true << 0;
        QTest::newRow("an icon replaced while shown: modified")
            << shownIcon << L({"Icon=#ff0000"})
            << QStringList{QStringLiteral("Modify ") + Red + u" tip"} << true << 0;
        QTest::newRow("an icon replaced while the image comes from the list: nothing")
            << shownList << L({"Icon=#ff0000"}) << QStringList() << true << 1;
        // The entry is added with image 0 (red). Its tip is empty because no hint was set.
        QTest::newRow("an image list set after showing adds the entry")
            << L({"Source=list", "Visible=1"}) << L({"List=two"})
            << QStringList{QStringLiteral("Add ") + Red + u" "} << true << 0;
        // The one-image list has no index 1, so the index clamps to 0 and red is sent.
        QTest::newRow("a shorter image list clamps the index and modifies")
            << shownList << L({"List=one"})
            << QStringList{QStringLiteral("Modify ") + Red + u" tip"} << true << 0;
        // An empty list keeps Visible true and sends nothing, whereas a null list, in the row that
        // removes it, deletes the entry and hides.
        QTest::newRow("an empty image list stores index 0 and sends nothing")
            << shownList << L({"List=empty"}) << QStringList() << true << 0;
        QTest::newRow("a list after an empty one shows image 0")
            << shownList << L({"List=empty", "List=two"})
            << QStringList{QStringLiteral("Modify ") + Red + u" tip"} << true << 0;
        QTest::newRow("removing the image list while shown removes the entry")
            << shownList << L({"List=none"}) << L({"Delete"}) << false << 0;
        // While the image comes from the icon, list changes, even to null, are only stored.
        QTest::newRow("image list changes while the image is the icon: nothing")
            << shownIcon << L({"List=two", "List=none"}) << QStringList() << true << 0;
        QTest::newRow("source to the list modifies")
            << L({"Icon=#0000ff", "List=two", "Visible=1"}) << L({"Source=list"})
            << QStringList{QStringLiteral("Modify ") + Red + u" "} << true << 0;
        QTest::newRow("source to its own value sends nothing")
            << shownIcon << L({"Source=icon"}) << QStringList() << true << 0;
        QTest::newRow("refresh while shown modifies")
            << shownIcon << L({"Refresh"})
            << QStringList{QStringLiteral("Modify ") + Blue + u" tip"} << true << 0;
        QTest::newRow("refresh while hidden sends nothing")
            << L({"Icon=#0000ff"}) << L({"Refresh"}) << QStringList() << false << 0;
    }

    // The log is cleared after setup, so only the calls caused by the steps are compared.
    void setters()
    {
        QFETCH(QStringList, setup);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, calls);
        QFETCH(bool, visible);
        QFETCH(int, index);
        auto icon = makeTray();
        for (const QString& step : setup)
            apply(*icon, step);
        m_log.clear();
        for (const QString& step : steps)
            apply(*icon, step);
        QCOMPARE(m_log, calls);
        QCOMPARE(icon->Visible(), visible);
        QCOMPARE(icon->ImageListIndex(), index);
    }

    // Each mouse message fires its own event and no other.
    void mouseMessages_data()
    {
        QTest::addColumn<int>("message");
        QTest::addColumn<QString>("event");
        QTest::newRow("move") << int(TrayMouse::MouseMove) << QStringLiteral("OnMouseMove");
        QTest::newRow("left down")
            << int(TrayMouse::LeftBtnDown) << QStringLiteral("OnLeftBtnDown");
        QTest::newRow("left up") << int(TrayMouse::LeftBtnUp) << QStringLiteral("OnLeftBtnUp");
        QTest::newRow("left double")
            << int(TrayMouse::LeftBtnDblClick) << QStringLiteral("OnLeftBtnDblClick");
        QTest::newRow("right down")
            << int(TrayMouse::RightBtnDown) << QStringLiteral("OnRightBtnDown");
        QTest::newRow("right up") << int(TrayMouse::RightBtnUp) << QStringLiteral("OnRightBtnUp");
        QTest::newRow("right double")
            << int(TrayMouse::RightBtnDblClick) << QStringLiteral("OnRightBtnDblClick");
        // A message outside the listed ones must fire none of the events.
        QTest::newRow("anything else") << 0x0207 << QString();
    }

    void mouseMessages()
    {
        QFETCH(int, message);
        QFETCH(QString, event);
        auto icon = makeTray();
        QStringList fired;
        // A table of pointers to signals, so each event can be connected and named in one loop.
        const QList<QPair<QString, void (tray::TTrayIcon::*)()>> events = {
            {QStringLiteral("OnMouseMove"), &tray::TTrayIcon::OnMouseMove},
            {QStringLiteral("OnLeftBtnDown"), &tray::TTrayIcon::OnLeftBtnDown},
            {QStringLiteral("OnLeftBtnUp"), &tray::TTrayIcon::OnLeftBtnUp},
            {QStringLiteral("OnLeftBtnDblClick"), &tray::TTrayIcon::OnLeftBtnDblClick},
            {QStringLiteral("OnRightBtnDown"), &tray::TTrayIcon::OnRightBtnDown},
            {QStringLiteral("OnRightBtnUp"), &tray::TTrayIcon::OnRightBtnUp},
            {QStringLiteral("OnRightBtnDblClick"), &tray::TTrayIcon::OnRightBtnDblClick},
        };
        for (const auto& [name, signal] : events)
            connect(icon.get(), signal, this, [&fired, name = name] { fired.append(name); });
        m_shell->mouse(static_cast<TrayMouse>(message));
        QCOMPARE(fired, event.isEmpty() ? QStringList() : QStringList{event});
    }

    // The menu pops up on the right button's release only with AutoPopup and a menu.
    void popupMenu_data()
    {
        QTest::addColumn<bool>("autoPopup");
        QTest::addColumn<bool>("withMenu");
        QTest::newRow("auto, menu") << true << true;
        QTest::newRow("auto off") << false << true;
        QTest::newRow("no menu") << true << false;
    }

    void popupMenu()
    {
        QFETCH(bool, autoPopup);
        QFETCH(bool, withMenu);
        auto icon = makeTray();
        QMenu menu;
        menu.addAction(QStringLiteral("&Open"));
        QSignalSpy shown(&menu, &QMenu::aboutToShow);
        QSignalSpy rightUp(icon.get(), &tray::TTrayIcon::OnRightBtnUp);
        icon->SetAutoPopup(autoPopup);
        if (withMenu)
            icon->SetPopupMenu(&menu);
        m_shell->mouse(TrayMouse::RightBtnDown);
        // Pressing the right button never shows the menu.
        QCOMPARE(shown.size(), 0);
        // Releasing it always fires OnRightBtnUp. The menu shows only when AutoPopup is on and a
        // menu is set.
        m_shell->mouse(TrayMouse::RightBtnUp);
        QCOMPARE(rightUp.size(), 1);
        QCOMPARE(shown.size(), autoPopup && withMenu ? 1 : 0);
        // Closes a menu that may have popped up, before it is destroyed.
        menu.hide();
    }

    void removalNotices()
    {
        auto icon = makeTray();
        auto menu = std::make_unique<QMenu>();
        icon->SetPopupMenu(menu.get());
        icon->SetIconSource(tray::TTrayIcon::srcImageList);
        icon->SetImageList(m_twoImages.get());
        icon->SetVisible(true);
        icon->SetImageListIndex(1);
        m_log.clear();

        // Destroying the menu must clear PopupMenu. The following right-button release then has no
        // menu to show.
        menu.reset();
        QCOMPARE(icon->PopupMenu(), nullptr);
        m_shell->mouse(TrayMouse::RightBtnUp); // no menu to pop up any more

        // Destroying the list that supplies the image deletes the entry, clears Visible and resets
        // the index to 0.
        m_twoImages.reset();
        QCOMPARE(icon->ImageList(), nullptr);
        QCOMPARE(m_log, QStringList{QStringLiteral("Delete")});
        QVERIFY(!icon->Visible());
        QCOMPARE(icon->ImageListIndex(), 0);
    }

    // A destroyed list is forgotten even while the icon is the image source. Switching to the list
    // and showing afterwards then sends nothing.
    void aListGoneWhileTheImageIsTheIconIsForgottenToo()
    {
        auto icon = makeTray();
        icon->SetImageList(m_oneImage.get());
        m_oneImage.reset();
        QCOMPARE(icon->ImageList(), nullptr);
        icon->SetIconSource(tray::TTrayIcon::srcImageList);
        icon->SetVisible(true);
        QVERIFY(m_log.isEmpty());
    }

    // Without a shell, every setter and Show, Refresh and Hide log nothing, and injected mouse
    // messages fire no signal.
    void noShellSendsNothingAndReportsNothing()
    {
        auto icon = makeTray(nullptr, false);
        QVERIFY(icon->NoShell());
        QSignalSpy doubleClicks(icon.get(), &tray::TTrayIcon::OnLeftBtnDblClick);
        icon->SetIcon(QIcon(FakeTrayShell::solid(Qt::blue)));
        icon->SetHintString(QStringLiteral("tip"));
        icon->Show();
        icon->Refresh();
        icon->Hide();
        m_shell->mouse(TrayMouse::LeftBtnDblClick);
        QVERIFY(m_log.isEmpty());
        QCOMPARE(doubleClicks.size(), 0);
    }

    void destruction_data()
    {
        QTest::addColumn<bool>("removeOnDelete");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<QStringList>("calls");
        // A shown icon deletes its entry on destruction unless RemoveOnDelete is off. A hidden one
        // has nothing to delete.
        QTest::newRow("shown: removed") << true << true << QStringList{QStringLiteral("Delete")};
        QTest::newRow("shown, RemoveOnDelete off: left") << false << true << QStringList();
        QTest::newRow("hidden: nothing to remove") << true << false << QStringList();
    }

    void destruction()
    {
        QFETCH(bool, removeOnDelete);
        QFETCH(bool, visible);
        QFETCH(QStringList, calls);
        auto icon = makeTray();
        QMenu menu;
        icon->SetPopupMenu(&menu);
        icon->SetImageList(m_oneImage.get());
        icon->SetIcon(QIcon(FakeTrayShell::solid(Qt::blue)));
        icon->SetRemoveOnDelete(removeOnDelete);
        icon->SetVisible(visible);
        m_log.clear();
        icon.reset();
        QCOMPARE(m_log, calls);
        // What it referred to belongs to others and is still there.
        QCOMPARE(m_oneImage->Count(), 1);
        menu.addAction(QStringLiteral("still here"));
    }

    void applicationVisibleHidesAndShowsTheOwnersWindow()
    {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        {
            auto icon = makeTray(&window);
            // HideApplication and ShowApplication hide and show the owner window, and
            // GetAppVisible follows them.
            icon->HideApplication();
            QVERIFY(!window.isVisible());
            QVERIFY(!icon->GetAppVisible());
            icon->ShowApplication();
            QVERIFY(window.isVisible());
            QVERIFY(icon->GetAppVisible());
            icon->HideApplication();
            icon->setParent(nullptr);
        }
        // One flag for all, and every new component starts it afresh.
        auto other = makeTray();
        // The previous icon left the application hidden, yet a newly built icon starts with
        // GetAppVisible true again.
        QVERIFY(other->GetAppVisible());
        QVERIFY(m_log.isEmpty());
    }
};

NOTELOOM_TEST_MAIN(TrayIconTest)
#include "tst_trayicon.moc"
