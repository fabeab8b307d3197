// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace platform {

class RichEdit;

// Word wrap as the component does it, for one RichEdit. Wrapping makes the
// component lay out every line of the document in the background, although a
// line that is narrower than the view can never wrap; so while no line can be
// as wide as the view, the component does not wrap at all and shows the same.
//
// The state settles lazily: edits only widen the stretch to measure again, and
// the next question (or a call posted to the event loop) measures it.
class RichEditWrap
{
public:
    explicit RichEditWrap(RichEdit* edit) : m_edit(edit) {}

    // Whether the component wraps now (settles first).
    bool componentWraps();
    // Whether it wrapped when last settled, without settling.
    bool componentWrapped() const { return m_componentWrap; }
    // Measures what changed and switches the component's wrapping to match
    // the editor's word wrap, the widest line and the view's width.
    void settle();
    // Settles once control is back in the event loop.
    void postSettle();
    // Sets the width bound of the widest line after the text was replaced.
    void widthsScanned(long maxUnits);
    // The component's notice before an insertion or deletion: widens the
    // stretch whose lines are measured again.
    void noteEdit(long position, int type, long length);
    // The font or zoom changed: the width of a character is measured again.
    void fontChanged() { m_unitWidth = 0; }

private:
    void setComponentWrap(bool on);

    RichEdit* m_edit;
    // Whether the component wraps; true at first, so the first setting is applied.
    bool m_componentWrap = true;
    // An upper bound of the widest line in units of the widest ASCII
    // character (a tab counts a whole tab stop, other bytes more than their
    // glyphs can take); grows with edits, is measured anew with each new text.
    long m_maxUnits = 0;
    // The lines around [m_dirtyFrom, m_dirtyTo] changed since they were measured.
    long m_dirtyFrom = -1;
    long m_dirtyTo = -1;
    bool m_settlePosted = false;
    // Pixels of the widest ASCII character (0: to be measured).
    double m_unitWidth = 0;
};

} // namespace platform
