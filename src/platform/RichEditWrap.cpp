// SPDX-License-Identifier: GPL-3.0-or-later
// When the component wraps (see RichEditWrap.h).
#include "platform/RichEditWrap.h"

#include "platform/RichEdit.h"
#include "platform/RichEditStyles.h"
#include "platform/RichEditView.h"

#include <Qsci/qsciscintillabase.h>

#include <algorithm>
#include <cstdint>

namespace platform {

bool RichEditWrap::componentWraps()
{
    settle();
    return m_componentWrap;
}

void RichEditWrap::widthsScanned(long maxUnits)
{
    m_maxUnits = maxUnits;
    m_dirtyFrom = m_dirtyTo = -1;
    settle();
}

void RichEditWrap::noteEdit(long position, int type, long length)
{
    if (m_maxUnits >= LineWidthBound::Enough)
        return;
    const bool insert = (type & QsciScintillaBase::SC_MOD_BEFOREINSERT) != 0;
    const long end = position + (insert ? length : 0);
    if (m_dirtyFrom < 0) {
        m_dirtyFrom = position;
        m_dirtyTo = end;
    } else {
        // Keep the stretch's end where the text it stood at moves to.
        if (insert && position <= m_dirtyTo)
            m_dirtyTo += length;
        else if (!insert && position < m_dirtyTo)
            m_dirtyTo = std::max(position, m_dirtyTo - length);
        m_dirtyFrom = std::min(m_dirtyFrom, position);
        m_dirtyTo = std::max(m_dirtyTo, end);
    }
    postSettle();
}

void RichEditWrap::postSettle()
{
    if (m_settlePosted)
        return;
    m_settlePosted = true;
    // Posted before the component's own repaint, so the changed lines are shown
    // wrapped at once when they need it.
    QMetaObject::invokeMethod(
        m_edit,
        [this] {
            m_settlePosted = false;
            settle();
        },
        Qt::QueuedConnection);
}

void RichEditWrap::settle()
{
    using B = QsciScintillaBase;
    if (m_dirtyFrom >= 0) {
        const long length = m_edit->send(B::SCI_GETLENGTH);
        const long from =
            m_edit->send(B::SCI_POSITIONFROMLINE,
                         static_cast<unsigned long>(m_edit->send(
                             B::SCI_LINEFROMPOSITION,
                             static_cast<unsigned long>(std::min(m_dirtyFrom, length)))));
        const long to = m_edit->send(
            B::SCI_GETLINEENDPOSITION,
            static_cast<unsigned long>(m_edit->send(
                B::SCI_LINEFROMPOSITION, static_cast<unsigned long>(std::min(m_dirtyTo, length)))));
        m_dirtyFrom = m_dirtyTo = -1;
        if (to > from) {
            LineWidthBound bound(static_cast<int>(m_edit->send(B::SCI_GETTABWIDTH)));
            bound.feed(reinterpret_cast<const char*>(static_cast<intptr_t>(m_edit->send(
                           B::SCI_GETRANGEPOINTER, static_cast<unsigned long>(from), to - from))),
                       to - from);
            m_maxUnits = std::max(m_maxUnits, bound.widest());
        }
    }
    bool wrap = m_edit->m_wordWrap;
    if (wrap && !m_edit->hasRichFormatting() && m_maxUnits < LineWidthBound::Enough) {
        if (m_unitWidth <= 0) {
            // Measured as the component draws, at its zoom.
            for (char c = ' '; c < 0x7f; ++c) {
                const char text[2] = {c, 0};
                m_unitWidth = std::max(
                    m_unitWidth, static_cast<double>(m_edit->sendText(B::SCI_TEXTWIDTH, 0, text)));
            }
        }
        long margins = m_edit->send(B::SCI_GETMARGINLEFT) + m_edit->send(B::SCI_GETMARGINRIGHT);
        for (unsigned long margin = 0; margin < 5; ++margin)
            margins += m_edit->send(B::SCI_GETMARGINWIDTHN, margin);
        const double room = m_edit->m_view->viewport()->width() - margins;
        // Two units to spare for the caret and rounding.
        wrap = double(m_maxUnits + 2) * m_unitWidth > room;
    }
    if (wrap != m_componentWrap)
        setComponentWrap(wrap);
}

void RichEditWrap::setComponentWrap(bool on)
{
    using B = QsciScintillaBase;
    // Without wrapping, styling skips what is scrolled past (see styleNeeded);
    // wrapping measures every line, and measures it fast only when styled.
    // (A rich-text file's styles are all set when it is loaded.)
    if (on && !m_componentWrap && !m_edit->hasRichFormatting())
        m_edit->send(B::SCI_STARTSTYLING, 0);
    m_componentWrap = on;
    m_edit->m_view->setWrapMode(on ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
    // setWrapMode() switches to one cached layout per line, which the styling of
    // every idle chunk invalidates as a whole: wrapping a big document becomes
    // quadratic. A page-sized cache keeps it linear.
    m_edit->send(B::SCI_SETLAYOUTCACHE, B::SC_CACHE_PAGE);
}

} // namespace platform
