// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HandOff.h"

#include "app/CommandRunner.h"
#include "platform/ErrorGuard.h"
#include "settings/Settings.h"

#include <QWidget>

namespace app {

using platform::guarded;

HandOff::HandOff(CommandRunner& runner, platform::Dialogs& dialogs,
                 settings::SettingsFile& settings, QWidget* window, std::function<void()> restore,
                 std::function<void(const QString&)> open)
    : QObject(window), m_runner(runner), m_dialogs(dialogs), m_settings(settings), m_window(window),
      m_restore(std::move(restore)), m_open(std::move(open))
{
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
    // The unlock prompt is how a locked window comes back: no need to wait
    // for the lock.
    m_runner.post(
        QStringLiteral("handOff"), [this] { openHandedOver(); }, CommandRunner::Needs::Nothing);
}

void HandOff::openHandedOver()
{
    m_restore();
    // Exit may have run from the tray menu while the unlock prompt was open.
    while (!m_runner.stopped() && !m_handedOver.isEmpty()) {
        const QString path = m_handedOver.takeFirst();
        guarded(m_dialogs, m_window, [&] { m_open(path); });
    }
}

} // namespace app
