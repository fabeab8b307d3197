// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/WrapRepaintThrottle.h"

#include <QAbstractScrollArea>
#include <QPaintEvent>
#include <QScrollBar>

namespace platform {

WrapRepaintThrottle::WrapRepaintThrottle(QAbstractScrollArea* view) : QObject(view), m_view(view)
{
    view->installEventFilter(this);
    view->viewport()->installEventFilter(this);
    // Scrolling counts as input, so it lifts the hold like a key or click would.
    for (QScrollBar* bar : {view->verticalScrollBar(), view->horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, this, [this] { m_input = true; });
    m_deferred.setSingleShot(true);
    // A held repaint is not lost: the timer repaints the viewport once the interval since the last
    // paint has passed.
    connect(&m_deferred, &QTimer::timeout, this, [this] { m_view->viewport()->update(); });
    m_clock.start();
}

bool WrapRepaintThrottle::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        m_input = true;
        break;
    case QEvent::Paint:
        if (watched == m_view->viewport())
            return holdBack(static_cast<QPaintEvent*>(event)->rect());
        break;
    default:
        break;
    }
    return false;
}

bool WrapRepaintThrottle::holdBack(const QRect& rect)
{
    const qint64 now = m_clock.elapsed();
    const qint64 sincePaint = now - m_lastPaint;
    // Held only when nothing counted as input came since the last paint, a chunk came in the last
    // 50 ms, the last paint was under 100 ms ago, and the paint covers the whole viewport; a last
    // paint at 1000 and a paint at 1030 start the timer for 70 ms.
    if (!m_input && now - m_lastChunk < ChunkRecent && sincePaint < Interval &&
        rect.contains(m_view->viewport()->rect())) {
        if (!m_deferred.isActive())
            m_deferred.start(static_cast<int>(Interval - sincePaint));
        return true;
    }
    // A paint that goes through clears the input flag and restarts the interval.
    m_input = false;
    m_lastPaint = now;
    return false;
}

} // namespace platform
