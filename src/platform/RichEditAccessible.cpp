// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RichEdit.h"
#include "platform/RichEditView.h"

#include <QAccessibleWidget>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace platform {

// What a screen reader sees of an editor: its text, caret and selection, each
// answered through the editor's line index, so that no query walks the whole
// document. QScintilla's own interface counts characters from the start of the
// document on every caret move, which at the end of a huge file costs a large
// fraction of a second.
class RichEditAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface
{
public:
    explicit RichEditAccessible(RichEditView* view)
        : QAccessibleWidget(view, QAccessible::EditableText), m_view(view)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.multiLine = true;
        state.editable = !m_view->isReadOnly() && !concealed();
        state.readOnly = m_view->isReadOnly();
        state.focused = m_view->hasFocus();
        return state;
    }

    // QAccessibleEditableTextInterface: ordinary edits, undone as typing is.
    // A concealed or read-only editor changes nothing.
    void deleteText(int startOffset, int endOffset) override
    {
        replaceText(startOffset, endOffset, QString());
    }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override
    {
        if (concealed() || m_view->isReadOnly() || startOffset > endOffset)
            return;
        using B = QsciScintillaBase;
        const QByteArray utf8 = text.toUtf8();
        edit()->send(B::SCI_SETTARGETRANGE, static_cast<unsigned long>(edit()->toByte(startOffset)),
                     edit()->toByte(endOffset));
        m_view->SendScintilla(B::SCI_REPLACETARGET, static_cast<uintptr_t>(utf8.size()),
                              utf8.constData());
    }

    QString text(QAccessible::Text t) const override
    {
        if (concealed())
            return QString();
        if (t == QAccessible::Name) {
            const QString name = QAccessibleWidget::text(t);
            return name.isEmpty() ? edit()->accessibleName() : name;
        }
        return QAccessibleWidget::text(t);
    }

    // QAccessibleActionInterface: a concealed editor cannot be acted on either.
    QStringList actionNames() const override
    {
        return concealed() ? QStringList() : QAccessibleWidget::actionNames();
    }
    void doAction(const QString& actionName) override
    {
        if (!concealed())
            QAccessibleWidget::doAction(actionName);
    }

    // QAccessibleTextInterface. A concealed editor answers as an empty one.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || concealed() || !edit()->hasSelection())
            return;
        *startOffset = clampInt(edit()->selStart());
        *endOffset = clampInt(edit()->selStart() + edit()->selLength());
    }
    int selectionCount() const override { return !concealed() && edit()->hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        if (!concealed())
            edit()->select(startOffset, endOffset - startOffset);
    }
    void removeSelection(int) override
    {
        if (!concealed())
            edit()->setSelStart(edit()->selStart());
    }
    void setSelection(int, int startOffset, int endOffset) override
    {
        if (!concealed())
            edit()->select(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override
    {
        if (concealed())
            return 0;
        return clampInt(edit()->toChar(edit()->send(QsciScintillaBase::SCI_GETCURRENTPOS)));
    }
    void setCursorPosition(int position) override
    {
        if (!concealed())
            edit()->setSelStart(position);
    }
    QString text(int startOffset, int endOffset) const override
    {
        if (concealed())
            return QString();
        return edit()->textRange(edit()->toByte(startOffset), edit()->toByte(endOffset));
    }
    int characterCount() const override { return concealed() ? 0 : clampInt(edit()->textLength()); }
    QRect characterRect(int offset) const override
    {
        if (concealed())
            return QRect();
        const long byte = edit()->toByte(offset);
        const int x =
            static_cast<int>(edit()->send(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, byte));
        const int y =
            static_cast<int>(edit()->send(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, byte));
        const int height = static_cast<int>(edit()->send(QsciScintillaBase::SCI_TEXTHEIGHT, 0));
        const QPoint topLeft = m_view->viewport()->mapToGlobal(QPoint(x, y));
        return QRect(topLeft, QSize(1, height));
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        if (concealed())
            return -1;
        const QPoint local = m_view->viewport()->mapFromGlobal(point);
        const long byte = edit()->send(QsciScintillaBase::SCI_POSITIONFROMPOINTCLOSE,
                                       static_cast<unsigned long>(local.x()), local.y());
        return byte < 0 ? -1 : clampInt(edit()->toChar(byte));
    }
    void scrollToSubstring(int startIndex, int) override
    {
        if (concealed())
            return;
        edit()->send(QsciScintillaBase::SCI_SCROLLRANGE,
                     static_cast<unsigned long>(edit()->toByte(startIndex)),
                     edit()->toByte(startIndex));
    }
    // No attributes are exposed: one run covers the whole text. A run that
    // did not hold the offset would make a screen reader ask again for every
    // character, and drop the last one of each line.
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override
    {
        if (boundaryType == QAccessible::NoBoundary && !concealed()) {
            *startOffset = 0;
            *endOffset = characterCount();
            return edit()->text();
        }
        return answer(segmentAt(offset, boundaryType), startOffset, endOffset);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override
    {
        if (concealed() || boundaryType == QAccessible::NoBoundary)
            return answer({0, 0}, startOffset, endOffset);
        const qsizetype anchor = segmentAt(offset, boundaryType).start;
        if (anchor <= 0)
            return answer({0, 0}, startOffset, endOffset);
        Segment before = segmentAt(anchor - 1, boundaryType);
        before.end = std::min(before.end, anchor);
        return answer(before, startOffset, endOffset);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override
    {
        if (concealed() || boundaryType == QAccessible::NoBoundary)
            return answer({0, 0}, startOffset, endOffset);
        const qsizetype length = edit()->textLength();
        const qsizetype anchor = segmentAt(offset, boundaryType).end;
        if (anchor >= length)
            return answer({length, length}, startOffset, endOffset);
        Segment after = segmentAt(anchor, boundaryType);
        after.start = std::max(after.start, anchor);
        return answer(after, startOffset, endOffset);
    }

private:
    struct Segment
    {
        qsizetype start;
        qsizetype end;
    };

    // Characters either side of an offset that a word or sentence query
    // looks at: a "word" of machine-written text (minified data, base64) may
    // run for megabytes.
    static constexpr long Reach = 4096;

    QString answer(Segment segment, int* startOffset, int* endOffset) const
    {
        *startOffset = clampInt(segment.start);
        *endOffset = clampInt(segment.end);
        if (segment.end <= segment.start)
            return QString();
        return edit()->textRange(edit()->toByte(segment.start), edit()->toByte(segment.end));
    }

    // The piece of text of the given kind that holds offset. At the end of the
    // text it is empty, but for a line, which is the last line. Every answer
    // is found from the line that holds the offset, never the whole text.
    Segment segmentAt(qsizetype offset, QAccessible::TextBoundaryType boundaryType) const
    {
        using B = QsciScintillaBase;
        if (concealed())
            return {0, 0};
        const qsizetype length = edit()->textLength();
        offset = std::clamp<qsizetype>(offset, 0, length);
        const long byte = edit()->toByte(offset);
        const long line = edit()->send(B::SCI_LINEFROMPOSITION, static_cast<unsigned long>(byte));
        const long lineStart =
            edit()->send(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
        const long nextLine =
            edit()->send(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1));
        switch (boundaryType) {
        case QAccessible::LineBoundary:
        case QAccessible::ParagraphBoundary:
            return {edit()->toChar(lineStart), edit()->toChar(nextLine)};
        case QAccessible::CharBoundary:
            if (offset >= length)
                return {length, length};
            return {edit()->toChar(byte),
                    edit()->toChar(edit()->send(B::SCI_POSITIONAFTER,
                                                static_cast<unsigned long>(byte)))};
        case QAccessible::WordBoundary:
        case QAccessible::SentenceBoundary:
            break;
        default:
            return {offset, offset};
        }
        if (offset >= length)
            return {length, length};
        // A stretch of the line around the offset, cut at character starts.
        const auto characterStart = [this](long at) {
            return edit()->send(
                B::SCI_POSITIONAFTER,
                static_cast<unsigned long>(
                    edit()->send(B::SCI_POSITIONBEFORE, static_cast<unsigned long>(at))));
        };
        const long from = byte - lineStart > Reach ? characterStart(byte - Reach) : lineStart;
        const long to = nextLine - byte > Reach ? characterStart(byte + Reach) : nextLine;
        const qsizetype base = edit()->toChar(from);
        const Segment found =
            segmentIn(edit()->textRange(from, to), offset - base,
                      boundaryType == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                                : QTextBoundaryFinder::Sentence);
        return {base + found.start, base + found.end};
    }

    // The piece of text holding position at: from the last start or end of a
    // word (or sentence) at or before it to the first after it, the ends of
    // text counting as both. Every step moves on, and the finder's -1 (no
    // boundary left) ends the walk.
    static Segment segmentIn(const QString& text, qsizetype at, QTextBoundaryFinder::BoundaryType type)
    {
        const qsizetype size = text.size();
        if (size == 0)
            return {0, 0};
        at = std::clamp<qsizetype>(at, 0, size - 1);
        const auto itemEdge = [](const QTextBoundaryFinder& finder) {
            return (finder.boundaryReasons() &
                    (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem)) != 0;
        };
        QTextBoundaryFinder finder(type, text);
        finder.setPosition(at);
        qsizetype start = at;
        while (start > 0 && !itemEdge(finder)) {
            start = finder.toPreviousBoundary();
            if (start < 0)
                start = 0;
        }
        finder.setPosition(at);
        qsizetype end = size;
        for (qsizetype next = finder.toNextBoundary(); next > at && next < size;
             next = finder.toNextBoundary()) {
            if (itemEdge(finder)) {
                end = next;
                break;
            }
        }
        return {start, end};
    }

    static int clampInt(qsizetype value)
    {
        return static_cast<int>(std::min<qsizetype>(value, std::numeric_limits<int>::max()));
    }
    RichEdit* edit() const { return m_view->owner(); }
    bool concealed() const { return edit()->isConcealed(); }

    RichEditView* m_view;
};

namespace {

// Edits bigger than this are announced without their text.
constexpr long MaxAnnouncedBytes = 64 * 1024;

AccessibilitySink s_sink = nullptr;

void announce(QAccessibleEvent&& event)
{
    if (s_sink)
        s_sink(&event);
    else
        QAccessible::updateAccessibility(&event);
}

} // namespace

RichEditAnnouncer::RichEditAnnouncer(RichEdit* owner) : QObject(owner), m_owner(owner)
{
    using B = QsciScintillaBase;
    RichEditView* view = owner->view();
    connect(view, &B::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
                modified(position, type, length);
            });
    connect(view, &B::SCN_UPDATEUI, this, &RichEditAnnouncer::updated);
}

void setAccessibilitySink(AccessibilitySink sink)
{
    s_sink = sink;
}

bool RichEditAnnouncer::listening() const
{
    return (s_sink || QAccessible::isActive()) && !m_owner->isConcealed();
}

void RichEditAnnouncer::beginBatch()
{
    announceInsert();
    ++m_batchDepth;
}

void RichEditAnnouncer::endBatch()
{
    if (--m_batchDepth > 0 || m_batchFrom < 0)
        return;
    // The text before the first change is as it was: its place in characters
    // is found once, now that the line index is whole again.
    const long from = std::exchange(m_batchFrom, -1);
    if (listening())
        announce(QAccessibleTextUpdateEvent(m_owner->view(), int(m_owner->toChar(from)), QString(),
                                            QString()));
}

void RichEditAnnouncer::modified(int position, int type, int length)
{
    using B = QsciScintillaBase;
    // The insert before this edit is in the document now.
    announceInsert();
    if (!listening())
        return;
    if (m_batchDepth > 0) {
        m_batchFrom = m_batchFrom < 0 ? position : std::min<long>(m_batchFrom, position);
        return;
    }
    if (type & B::SC_MOD_BEFOREINSERT) {
        m_insertAt = position;
        m_insertLength = length;
    } else if (type & B::SC_MOD_BEFOREDELETE) {
        const int at = int(m_owner->toChar(position));
        if (length > MaxAnnouncedBytes)
            announce(QAccessibleTextUpdateEvent(m_owner->view(), at, QString(), QString()));
        else
            announce(QAccessibleTextRemoveEvent(m_owner->view(), at,
                                                m_owner->textRange(position, position + length)));
    }
}

void RichEditAnnouncer::announceInsert()
{
    if (m_insertAt < 0)
        return;
    const long position = std::exchange(m_insertAt, -1);
    if (!listening())
        return;
    const int at = int(m_owner->toChar(position));
    if (m_insertLength > MaxAnnouncedBytes)
        announce(QAccessibleTextUpdateEvent(m_owner->view(), at, QString(), QString()));
    else
        announce(QAccessibleTextInsertEvent(
            m_owner->view(), at, m_owner->textRange(position, position + m_insertLength)));
}

void RichEditAnnouncer::updated(int what)
{
    using B = QsciScintillaBase;
    announceInsert();
    if (!listening() || !(what & (B::SC_UPDATE_SELECTION | B::SC_UPDATE_CONTENT)))
        return;
    RichEditView* view = m_owner->view();
    const bool selection = m_owner->hasSelection();
    if (selection || m_hadSelection) {
        const qsizetype start = m_owner->selStart();
        QAccessibleTextSelectionEvent event(view, int(start), int(start + m_owner->selLength()));
        event.setCursorPosition(int(m_owner->toChar(m_owner->send(B::SCI_GETCURRENTPOS))));
        announce(std::move(event));
    }
    m_hadSelection = selection;
    announce(QAccessibleTextCursorEvent(view,
                                        int(m_owner->toChar(m_owner->send(B::SCI_GETCURRENTPOS)))));
}

namespace {

// The editor's frame (the tab's page) and the view's viewport. The keyboard
// focus they pass on to the text is the text's alone: a part that also said it
// had the focus could be the first focused object a screen reader finds, and
// it would announce that part instead of the document.
class RichEditPartAccessible : public QAccessibleWidget
{
public:
    RichEditPartAccessible(QWidget* part, RichEdit* edit) : QAccessibleWidget(part), m_edit(edit)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focused = false;
        return state;
    }
    QAccessibleInterface* focusChild() const override
    {
        return m_edit->view()->hasFocus() ? QAccessible::queryAccessibleInterface(m_edit->view())
                                          : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        return m_edit->isConcealed() ? QString() : QAccessibleWidget::text(t);
    }

private:
    RichEdit* m_edit;
};

QAccessibleInterface* richEditFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("QsciScintilla"))
        if (auto* view = dynamic_cast<RichEditView*>(object))
            return new RichEditAccessible(view);
    if (className == QLatin1String(RichEdit::staticMetaObject.className()))
        return new RichEditPartAccessible(static_cast<RichEdit*>(object),
                                          static_cast<RichEdit*>(object));
    if (className == QLatin1String("QWidget"))
        if (auto* view = dynamic_cast<RichEditView*>(object->parent()))
            if (view->viewport() == object)
                return new RichEditPartAccessible(view->viewport(), view->owner());
    return nullptr;
}

} // namespace

void installRichEditAccessibility()
{
    // Factories installed later are asked first; QScintilla installs its own
    // when the first editor is made, so ours goes in right after that.
    static const bool installed = [] {
        QAccessible::installFactory(richEditFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace platform
