// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QAbstractScrollArea;
class QRect;

namespace platform {

// While wrapping runs in the background, the component repaints the whole view
// after every chunk of lines, because the scroll range moved, although what is
// shown has not changed: a fifth of the cost of wrapping a big document. Such
// repaints are held back to ten a second while chunks keep coming; input and
// scrolling lift the hold, so keys, clicks and scrolls are answered at once.
// The view keeps its pixels meanwhile (it has no system background).
class WrapRepaintThrottle final : public QObject
{
public:
    // Watches view, which owns the throttle.
    explicit WrapRepaintThrottle(QAbstractScrollArea* view);
    // A chunk of background wrapping has moved the scroll range.
    void chunkWrapped() { m_lastChunk = m_clock.elapsed(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr qint64 Interval = 100;
    static constexpr qint64 ChunkRecent = 50;

    bool holdBack(const QRect& rect);

    QAbstractScrollArea* m_view;
    QTimer m_deferred;
    QElapsedTimer m_clock;
    qint64 m_lastChunk = -Interval;
    qint64 m_lastPaint = -Interval;
    bool m_input = true;
};

} // namespace platform
