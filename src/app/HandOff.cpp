// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HandOff.h"

#include "platform/Dialogs.h"
#include "platform/ErrorGuard.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace app {

using platform::guarded;

namespace {

// How often hand-offs waiting for a dialog outside any command look again.
constexpr int RetryMs = 100;

} // namespace

HandOff::HandOff(platform::Dialogs& dialogs, settings::SettingsFile& settings, QWidget* window,
                 std::function<void()> restore, std::function<void(const QString&)> open)
    : QObject(window), m_dialogs(dialogs), m_settings(settings), m_window(window),
      m_restore(std::move(restore)), m_open(std::move(open)), m_retry(new QTimer(this))
{
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &HandOff::openHandedOver);
}

void HandOff::runCommand(const std::function<void()>& command)
{
    ++m_commandDepth;
    guarded(m_dialogs, m_window, command);
    --m_commandDepth;
    if (m_commandDepth == 0 && m_openRequested)
        m_retry->start(0);
}

void HandOff::openRequest()
{
    // The path leaves the mailbox at once, before anything is loaded, so the
    // next start may write its own.
    guarded(m_dialogs, m_window, [this] {
        const QString path = m_settings.read(settings::FileToOpen);
        m_settings.write(settings::FileToOpen, QString());
        if (!path.isEmpty())
            m_handedOver.append(path);
    });
    m_openRequested = true;
    openHandedOver();
}

void HandOff::openHandedOver()
{
    if (m_stopped || !m_openRequested)
        return;
    if (m_commandDepth > 0 || QApplication::activeModalWidget()) {
        m_retry->start(RetryMs);
        return;
    }
    runCommand([this] {
        m_openRequested = false;
        m_restore();
        // Exit may have run from the tray menu while the unlock prompt was open.
        while (!m_stopped && !m_handedOver.isEmpty()) {
            const QString path = m_handedOver.takeFirst();
            guarded(m_dialogs, m_window, [&] { m_open(path); });
        }
    });
}

} // namespace app
