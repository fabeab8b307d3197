// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <Qsci/qsciscintilla.h>

#include <QObject>

class QAccessibleEvent;

class QMenu;

namespace platform {

class RichEdit;

// The component inside a RichEdit. It exists to show the editor's own pop-up
// menu and to be recognised by the editor's accessibility interface.
class RichEditView : public QsciScintilla
{
public:
    explicit RichEditView(RichEdit* owner);
    RichEdit* owner() const { return m_owner; }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    // The owner hears of a key release and a mouse press after the component
    // has handled them (the caret is in its new place by then).
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    RichEdit* m_owner;
};

// Tells assistive technology of one editor's edits and caret moves: each insert
// and removal with its place and text, each caret move with its place. Places
// are found through the line index, so no announcement costs more on a bigger
// document, and nothing is done while no assistive technology listens or while
// the editor is concealed.
class RichEditAnnouncer : public QObject
{
public:
    explicit RichEditAnnouncer(RichEdit* owner);

    // The edits between begin and end are announced as one change of the text,
    // without the text: a Replace All of thousands of hits is one event.
    void beginBatch();
    void endBatch();

private:
    void modified(int position, int type, int length);
    void updated(int what);
    void announceInsert();
    bool listening() const;

    RichEdit* m_owner;
    // An insert about to happen: its text is read when it is in the document.
    long m_insertAt = -1;
    long m_insertLength = 0;
    int m_batchDepth = 0;
    // The first place a batch changed, as a byte offset; -1 when nothing changed.
    long m_batchFrom = -1;
    bool m_hadSelection = false;
};

// Whether matching text without regard to case needs more than the
// component's ASCII-only folding: it holds another letter that has a case.
bool needsFullFolding(const QString& text);

// The edits of its lifetime are announced as one change of the text.
class AnnouncedBatch
{
public:
    explicit AnnouncedBatch(RichEditAnnouncer* announcer) : m_announcer(announcer)
    {
        m_announcer->beginBatch();
    }
    ~AnnouncedBatch() { m_announcer->endBatch(); }
    AnnouncedBatch(const AnnouncedBatch&) = delete;
    AnnouncedBatch& operator=(const AnnouncedBatch&) = delete;

private:
    RichEditAnnouncer* m_announcer;
};

// Where announcements go when set: a recorder in tests, where no desktop
// accessibility layer runs; the desktop's otherwise.
using AccessibilitySink = void (*)(QAccessibleEvent* event);
void setAccessibilitySink(AccessibilitySink sink);

// Installs the accessibility factory for RichEditView (once per process; must
// run after the first QsciScintilla exists so it is asked before QScintilla's own).
void installRichEditAccessibility();

} // namespace platform
