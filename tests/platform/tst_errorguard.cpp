// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScriptedDialogs.h"
#include "TestMain.h"

#include "platform/Dialogs.h"
#include "platform/ErrorGuard.h"
#include "platform/PlatformError.h"

#include <QMessageBox>
#include <QTimer>

#include <new>

using platform::Dialogs;

// Checks how error text is finished with a full stop, how guarded turns exceptions into a standard
// error box, and how real message boxes show text as plain text.
class ErrorGuardTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { platform::setApplicationTitle(QStringLiteral("Noteloom v2.01")); }

    void fullStopRule_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << QStringLiteral("Disk full") << QStringLiteral("Disk full.");
        QTest::newRow("full stop") << QStringLiteral("Done.") << QStringLiteral("Done.");
        // The rows fit this rule: a full stop is added only when the last character sorts after
        // '.'. '?' (0x3F) and 'ä' do; ')' (0x29) does not; a text already ending in '.' is left
        // alone.
        QTest::newRow("question mark sorts after")
            << QStringLiteral("Why?") << QStringLiteral("Why?.");
        QTest::newRow("bracket sorts before") << QStringLiteral("(x)") << QStringLiteral("(x)");
        QTest::newRow("non-ASCII") << QStringLiteral("Fehler ä") << QStringLiteral("Fehler ä.");
        // An empty message stays empty, with no lone full stop.
        QTest::newRow("empty") << QString() << QString();
    }

    void fullStopRule()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(platform::standardErrorText(message), shown);
    }

    void guardShowsTheStandardBoxAndGoesOn()
    {
        testsupport::ScriptedDialogs dialogs;
        // When the callable returns normally, guarded returns true and shows no box.
        QVERIFY(platform::guarded(dialogs, nullptr, [] {}));
        QVERIFY(dialogs.boxes.isEmpty());

        // A PlatformError and a std::bad_alloc are both caught. guarded returns false and the test
        // carries on, which shows that neither escapes.
        QVERIFY(!platform::guarded(dialogs, nullptr, [] {
            throw platform::PlatformError(QStringLiteral("Unable to write to x.ini"));
        }));
        QVERIFY(!platform::guarded(dialogs, nullptr, [] { throw std::bad_alloc(); }));
        // The PlatformError message gets its full stop by the rule above; bad_alloc is reported
        // with the fixed text "Out of memory.".
        QCOMPARE(dialogs.texts(), QStringList({QStringLiteral("Unable to write to x.ini."),
                                               QStringLiteral("Out of memory.")}));
        for (const auto& box : dialogs.boxes) {
            QCOMPARE(box.caption, QStringLiteral("Noteloom v2.01"));
            QCOMPARE(box.buttons, Dialogs::Buttons::Ok);
            QCOMPARE(box.icon, Dialogs::Icon::Error);
        }
    }

    // The real boxes show their text as it is: a file named like markup is
    // not rendered bold.
    void realBoxesShowPlainText()
    {
        platform::QtDialogs dialogs;
        Qt::TextFormat format = Qt::AutoText;
        QString shown;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            format = box->textFormat();
            shown = box->text();
            box->accept();
        });
        // The message contains tags that would be rendered if the box used rich text.
        dialogs.messageBox(nullptr, QStringLiteral("File <b>x</b>.txt"), QStringLiteral("Caption"),
                           Dialogs::Buttons::Ok, Dialogs::Icon::None);
        // The box must report PlainText. AutoText, the starting value, would mean the lambda never
        // ran.
        QCOMPARE(format, Qt::PlainText);
        QCOMPARE(shown, QStringLiteral("File <b>x</b>.txt"));
    }
};

NOTELOOM_TEST_MAIN(ErrorGuardTest)
#include "tst_errorguard.moc"
