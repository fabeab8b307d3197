// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QTest>

namespace testsupport {

// Points XDG_CONFIG_HOME, XDG_RUNTIME_DIR, XDG_DATA_HOME and XDG_STATE_HOME at fresh folders of
// this test run (mode 0700), removed at exit. Called before the application object exists.
void isolateUserFolders();

// Writes a fixture file (the test fails hard when it cannot) and returns its path.
QString writeFile(const QString& path, const QByteArray& bytes);

} // namespace testsupport

// QTEST_MAIN with the user folders isolated first.
#define NOTELOOM_TEST_MAIN(TestObject)                                                             \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        testsupport::isolateUserFolders();                                                         \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
