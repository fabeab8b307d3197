// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tray/TrayShell.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QStringList>

// A notification area that writes down every call, as "Add #rrggbb tip",
// "Modify #rrggbb tip" or "Delete", the image named by its colour. The log
// belongs to the test, so it outlives the component that owns the shell.
class FakeTrayShell : public tray::TrayShell
{
public:
    explicit FakeTrayShell(QStringList& log, bool available = true)
        : m_log(log), m_available(available)
    {
    }

    bool available() const override { return m_available; }

    void notify(Command command, const QIcon& icon, const QString& tip) override
    {
        if (command != Command::Delete) {
            lastIcon = icon;
            lastTip = tip;
        }
        if (command == Command::Delete) {
            m_log.append(QStringLiteral("Delete"));
            return;
        }
        const QString colour = icon.pixmap(QSize(8, 8)).toImage().pixelColor(4, 4).name();
        m_log.append(
            (command == Command::Add ? QStringLiteral("Add ") : QStringLiteral("Modify ")) +
            colour + QLatin1Char(' ') + tip);
    }

    // The image and tip of the last add or modify.
    QIcon lastIcon;
    QString lastTip;

    // The mouse on the entry.
    void mouse(tray::TrayMouse message) { Q_EMIT mouseMessage(message); }

    static QPixmap solid(const QColor& colour)
    {
        QPixmap pixmap(32, 32);
        pixmap.fill(colour);
        return pixmap;
    }

private:
    QStringList& m_log;
    bool m_available;
};
