// SPDX-License-Identifier: GPL-3.0-or-later
// The program as main() builds it, with scripted dialogs, driven from the
// command line for crash trials:
//   crash FILE TEXT0 TEXT1  types TEXT0 into the first tab and TEXT1 at the
//                           start of FILE's second line, prints "ready" once
//                           both are in the recovery store, then runs until killed
//   trial LOGFILE           types into 10 tabs until killed, logging every
//                           100 ms how many characters have been typed
//   restore yes|no          answers the start-up question, prints each box and
//                           each tab, and ends normally
//   save FILE TEXT          opens FILE, types TEXT at its start and saves it;
//                           prints "writing" once a write in place has begun to
//                           overwrite the file, and stops there until killed
#include "ScriptedDialogs.h"

#include "app/mainform2.h"
#include "app/Startup.h"
#include "documents/RecoveryStore.h"
#include "documents/SafetyCopies.h"
#include "documents/Workspace.h"
#include "platform/AtomicFile.h"
#include "platform/ErrorGuard.h"
#include "platform/RichEdit.h"
#include "platform/RichEditView.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

void print(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QByteArray percent(const QString& text)
{
    return text.toUtf8().toPercentEncoding();
}

// The character that trial types as its k-th, into tab k % 10: each tab's
// text starts with a letter of its own, so a restored tab tells which it was.
char trialChar(qint64 k)
{
    return char('a' + (3 * (k % 10) + k / 10) % 26);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Noteloom"));
    QApplication::setQuitOnLastWindowClosed(false);
    platform::setApplicationTitle(QStringLiteral("Noteloom v2.01"));
    const QStringList args = QApplication::arguments().mid(1);
    const QString mode = args.value(0);

    const documents::SafetyCopiesInstalled safetyCopies(documents::RecoveryStore::defaultFolder());
    testsupport::ScriptedDialogs dialogs;
    settings::SettingsFile settings;
    app::Startup startup(dialogs, settings);
    const app::Course course = startup.settle({});
    if (mode == QLatin1String("restore"))
        dialogs.answers = {args.value(1) == QLatin1String("yes") ? platform::Dialogs::Answer::Yes
                                                                 : platform::Dialogs::Answer::No};
    auto main = std::make_unique<app::TfrmMain>(dialogs, settings, QStringList());
    main->show();
    if (course == app::Course::FirstInstance)
        main->offerRecovery();
    documents::Workspace& tabs = main->workspace();

    int code = 0;
    if (mode == QLatin1String("restore")) {
        for (const auto& box : dialogs.boxes)
            print("BOX " + percent(box.text));
        for (int i = 0; i < tabs.count(); ++i) {
            platform::RichEdit* editor = tabs.editors().at(i);
            print("TAB " + percent(tabs.fileNames().at(i)) + ' ' + percent(tabs.caption(i)) + ' ' +
                  QByteArray::number(editor->selStart()) + ' ' +
                  QByteArray::number(int(editor->isModified())) + ' ' + percent(editor->text()));
        }
        print("END");
    } else if (mode == QLatin1String("crash")) {
        const QString file = args.value(1);
        QTest::keyClicks(tabs.activeEditor()->view(), args.value(2));
        platform::RichEdit* opened = tabs.AddEditorTab(file);
        opened->select(opened->lineIndex(1), 0);
        QTest::keyClicks(opened->view(), args.value(3));
        int written = 0;
        QObject::connect(&main->recovery(), &documents::RecoveryStore::snapshotWritten,
                         &application, [&written] {
                             if (++written == 2)
                                 print("ready");
                         });
        code = QApplication::exec();
    } else if (mode == QLatin1String("save")) {
        platform::RichEdit* opened = tabs.AddEditorTab(args.value(1));
        QTest::keyClicks(opened->view(), args.value(2));
        platform::AtomicFileWriter::setInPlaceHookForTesting(+[] {
            print("writing");
            for (;;)
                ::pause();
        });
        main->action(QStringLiteral("fileSave"))->trigger();
        code = 3; // the save ended: it did not write in place
    } else if (mode == QLatin1String("trial")) {
        for (int i = 1; i < 10; ++i)
            tabs.AddEditorTab(QString());
        QFile log(args.value(1));
        if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 2;
        qint64 typed = 0;
        QElapsedTimer clock;
        clock.start();
        QTimer typing;
        QObject::connect(&typing, &QTimer::timeout, &application, [&] {
            platform::RichEdit* editor = tabs.editors().at(int(typed % 10));
            QTest::keyClick(editor->view(), trialChar(typed));
            ++typed;
        });
        QTimer logging;
        QObject::connect(&logging, &QTimer::timeout, &application, [&] {
            log.write(QByteArray::number(clock.elapsed()) + ' ' + QByteArray::number(typed) + '\n');
            log.flush();
        });
        typing.start(2);
        logging.start(100);
        code = QApplication::exec();
    }
    main.reset();
    startup.releaseLock();
    return code;
}
