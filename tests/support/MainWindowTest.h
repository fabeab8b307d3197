// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ScriptedDialogs.h"

#include "app/mainform2.h"
#include "documents/Workspace.h"
#include "settings/Settings.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// A test class that drives the real main window, built as main() builds it,
// with the scripted dialogs, a fresh settings file and a temporary folder.
// init() calls startMainWindow(), cleanup() stopMainWindow().
class MainWindowTest : public QObject
{
protected:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<settings::SettingsFile> m_settings;
    ScriptedDialogs m_dialogs;
    std::unique_ptr<app::TfrmMain> m_main;

    void startMainWindow()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QFile::remove(settings::SettingsFile::defaultPath());
        m_settings = std::make_unique<settings::SettingsFile>();
        m_dialogs = {};
        m_main = std::make_unique<app::TfrmMain>(m_dialogs, *m_settings, QStringList{});
    }
    void stopMainWindow() { m_main.reset(); }

    documents::Workspace& workspace() { return m_main->workspace(); }
    void trigger(const char* name) { m_main->action(QString::fromLatin1(name))->trigger(); }
    // A file's bytes, or "<missing>" when it cannot be read.
    static QByteArray contents(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

} // namespace testsupport
