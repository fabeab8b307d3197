// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RichEdit.h"

#include "platform/RichEditStyles.h"
#include "platform/RichEditView.h"
#include "platform/WrapRepaintThrottle.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

namespace {

// Closing a document at least this big hands the freed memory back to the system.
constexpr long TrimAfterBytes = 4L << 20;

// The component lays out a whole line at every change to it, in arrays of
// several bytes per character that it allocates afresh each time. For a line
// of megabytes glibc would map those arrays from the system and unmap them
// after every key, and the kernel would fault in and zero tens of megabytes per
// typed character: half its cost. Kept on the heap, they are reused instead;
// closing a big document trims the heap (see ~RichEdit).
void keepBigBlocksOnTheHeap()
{
#if defined(__GLIBC__)
    static const bool once = [] {
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, 512 << 20);
        return true;
    }();
    Q_UNUSED(once);
#endif
}

} // namespace

RichEditView::RichEditView(RichEdit* owner) : QsciScintilla(owner), m_owner(owner) {}

void RichEditView::keyReleaseEvent(QKeyEvent* event)
{
    QsciScintilla::keyReleaseEvent(event);
    Q_EMIT m_owner->keyUp(event->key(), event->modifiers());
}

void RichEditView::mousePressEvent(QMouseEvent* event)
{
    QsciScintilla::mousePressEvent(event);
    Q_EMIT m_owner->mouseDown(event->button());
}

void RichEditView::contextMenuEvent(QContextMenuEvent* event)
{
    if (QMenu* menu = m_owner->popupMenu())
        menu->popup(event->globalPos());
    event->accept();
}

RichEdit::RichEdit(QWidget* parent) : QWidget(parent), m_view(new RichEditView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    setFocusProxy(m_view);
    installRichEditAccessibility();
    keepBigBlocksOnTheHeap();

    m_view->setUtf8(true);
    for (int margin = 0; margin < 5; ++margin)
        m_view->setMarginWidth(margin, 0);
    // Annotations shown make every insert lay out the inserted lines at once,
    // which makes loading a big file with word wrap on very slow.
    m_view->setAnnotationDisplay(QsciScintilla::AnnotationHidden);
    // Only the notices before a change are taken: QScintilla answers the
    // ones after a change itself, counting characters from the start of the
    // document and copying the text, whether anyone listens or not. The
    // notices before tell which lines to measure again (see RichEditWrap) and
    // what screen readers are told (the announcer).
    send(QsciScintillaBase::SCI_SETMODEVENTMASK,
         QsciScintillaBase::SC_MOD_BEFOREINSERT | QsciScintillaBase::SC_MOD_BEFOREDELETE);
    m_announcer = new RichEditAnnouncer(this);
    // QsciScintilla turns every caret move into a column count from the start
    // of the line, for a signal nothing here uses: on a line of megabytes that
    // is tens of milliseconds per key.
    QObject::disconnect(m_view, SIGNAL(SCN_UPDATEUI(int)), m_view, SLOT(handleUpdateUI(int)));
    send(QsciScintillaBase::SCI_ALLOCATELINECHARACTERINDEX,
         QsciScintillaBase::SC_LINECHARACTERINDEX_UTF16);
    send(QsciScintillaBase::SCI_SETPOSITIONCACHE, 65536);
    send(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1);
    send(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1);
    m_view->setTabWidth(8);

    // Keys of the component's own that the program's menus use.
    for (const char key : {'D', 'L', 'T', 'U', 'W'}) {
        const unsigned long ctrl = QsciScintillaBase::SCMOD_CTRL;
        const unsigned long shift = QsciScintillaBase::SCMOD_SHIFT;
        send(QsciScintillaBase::SCI_CLEARCMDKEY, static_cast<unsigned long>(key) + (ctrl << 16));
        send(QsciScintillaBase::SCI_CLEARCMDKEY,
             static_cast<unsigned long>(key) + ((ctrl | shift) << 16));
    }

    m_font = QFont(QStringLiteral("Courier New"), 10);
    m_textColor = Qt::black;
    m_background = Qt::white;
    applyStyles();
    applyLineBreak();
    setWordWrap(false);

    connect(m_view, &QsciScintillaBase::SCN_STYLENEEDED, this, &RichEdit::styleNeeded);
    connect(m_view, &QsciScintillaBase::SCN_MODIFIED, this,
            [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
                columnMarkEdit(position);
                m_wrap.noteEdit(position, type, length);
            });
    connect(m_view, &QsciScintillaBase::SCN_ZOOM, this, [this] {
        m_wrap.fontChanged();
        m_wrap.postSettle();
    });
    m_view->viewport()->installEventFilter(this);
    connect(m_view, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
        if (updated & QsciScintillaBase::SC_UPDATE_SELECTION)
            Q_EMIT selectionChanged();
        if (updated & QsciScintillaBase::SC_UPDATE_CONTENT)
            Q_EMIT contentChanged();
    });
    connect(m_view, &QsciScintillaBase::SCN_FOCUSIN, this, &RichEdit::entered);
    connect(m_view, &QsciScintillaBase::SCN_SAVEPOINTLEFT, this, [this] {
        if (!m_forcedModified)
            Q_EMIT modificationChanged(true);
    });
    connect(m_view, &QsciScintillaBase::SCN_SAVEPOINTREACHED, this, [this] {
        if (!m_forcedModified)
            Q_EMIT modificationChanged(false);
    });
    // Background wrapping changes the number of display lines, and with it the
    // vertical scroll range: the one outward sign that wrapping has moved on.
    auto* throttle = new WrapRepaintThrottle(m_view);
    connect(m_view->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this, throttle] {
        if (!m_wordWrap)
            return;
        throttle->chunkWrapped();
        Q_EMIT displayLinesChanged();
    });
}

RichEdit::~RichEdit()
{
#if defined(__GLIBC__)
    // glibc keeps the pages of a freed big document (its text, styles and
    // layouts) for later allocations: after many big documents have been
    // opened and closed, the program would stay at its highest size. The
    // component frees the document after this destructor, so trim once
    // control is back in the event loop.
    if (send(QsciScintillaBase::SCI_GETLENGTH) >= TrimAfterBytes)
        QTimer::singleShot(0, QCoreApplication::instance(), [] { malloc_trim(0); });
#endif
}

long RichEdit::send(unsigned int message, unsigned long wParam, long lParam) const
{
    return m_view->SendScintilla(message, wParam, lParam);
}

long RichEdit::sendText(unsigned int message, unsigned long wParam, const char* lParam) const
{
    return m_view->SendScintilla(message, static_cast<uintptr_t>(wParam), lParam);
}

// ---------------------------------------------------------------- positions

long RichEdit::toByte(qsizetype position) const
{
    using B = QsciScintillaBase;
    if (position <= 0)
        return 0;
    const long lineCount = send(B::SCI_GETLINECOUNT);
    long line = send(B::SCI_LINEFROMINDEXPOSITION, static_cast<unsigned long>(position),
                     B::SC_LINECHARACTERINDEX_UTF16);
    line = std::clamp(line, 0L, lineCount - 1);
    const LineSpan span = lineSpan(line);
    const long offset = static_cast<long>(position) - span.base;
    if (offset <= 0)
        return span.start;
    if (offset >= span.units + (span.next - span.end))
        return span.next;
    if (offset > span.units)
        return span.end + (offset - span.units); // within the line break: ASCII bytes
    // From the nearest place whose column is known.
    long from = span.start;
    long fromColumn = 0;
    if (span.units - offset < offset - fromColumn) {
        from = span.end;
        fromColumn = span.units;
    }
    if (m_columnMark.lineStart == span.start &&
        std::abs(offset - m_columnMark.column) < std::abs(offset - fromColumn)) {
        from = m_columnMark.byte;
        fromColumn = m_columnMark.column;
    }
    // A position inside a surrogate pair has no byte offset of its own (the
    // component answers 0): it stands for the start of that character.
    for (long units = offset; units > 0 && units >= offset - 1; --units) {
        const long byte = send(B::SCI_POSITIONRELATIVECODEUNITS, static_cast<unsigned long>(from),
                               units - fromColumn);
        if (byte > 0 || units == fromColumn) {
            const long found = units == fromColumn ? from : byte;
            m_columnMark = {span.start, found, units};
            return found;
        }
    }
    return span.start;
}

qsizetype RichEdit::toChar(long byte) const
{
    using B = QsciScintillaBase;
    if (byte <= 0)
        return 0;
    const long line = send(B::SCI_LINEFROMPOSITION, static_cast<unsigned long>(byte));
    const LineSpan span = lineSpan(line);
    if (byte > span.end)
        return span.base + span.units + (byte - span.end);
    return span.base + columnOf(span, byte);
}

RichEdit::LineSpan RichEdit::lineSpan(long line) const
{
    using B = QsciScintillaBase;
    LineSpan span;
    span.start = send(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    span.end = send(B::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(line));
    const bool last = line + 1 >= send(B::SCI_GETLINECOUNT);
    span.next =
        last ? span.end : send(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1));
    span.base = send(B::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line),
                     B::SC_LINECHARACTERINDEX_UTF16);
    // The index holds the start of the line after the last as well (the
    // length of the text); a line break's bytes are ASCII.
    span.units = send(B::SCI_INDEXPOSITIONFROMLINE, static_cast<unsigned long>(line + 1),
                      B::SC_LINECHARACTERINDEX_UTF16) -
                 span.base - (span.next - span.end);
    return span;
}

long RichEdit::columnOf(const LineSpan& span, long byte) const
{
    using B = QsciScintillaBase;
    const auto count = [this](long from, long to) {
        return from == to ? 0L : send(B::SCI_COUNTCODEUNITS, static_cast<unsigned long>(from), to);
    };
    // Counting costs as many bytes as it passes: count from the nearest of the
    // line's start, its end and the last place asked, so that a key at the end
    // or in the middle of a line of megabytes counts a few characters.
    long column = 0;
    const long fromStart = byte - span.start;
    const long fromEnd = span.end - byte;
    const bool markHere = m_columnMark.lineStart == span.start;
    const long fromMark = markHere ? std::abs(byte - m_columnMark.byte) : fromStart + 1;
    if (fromMark <= fromStart && fromMark <= fromEnd)
        column = byte >= m_columnMark.byte ? m_columnMark.column + count(m_columnMark.byte, byte)
                                           : m_columnMark.column - count(byte, m_columnMark.byte);
    else if (fromEnd < fromStart)
        column = span.units - count(byte, span.end);
    else
        column = count(span.start, byte);
    m_columnMark = {span.start, byte, column};
    return column;
}

// Before an edit at position: a column known at or before the edit stays
// true; one after it on the edit's line moves back to the edit (counted while
// the text is still there); one on a later line is dropped.
void RichEdit::columnMarkEdit(long position)
{
    using B = QsciScintillaBase;
    if (m_columnMark.lineStart < 0 || position >= m_columnMark.byte)
        return;
    if (position < m_columnMark.lineStart) {
        m_columnMark = {};
        return;
    }
    // From whichever side is nearer (replacing the whole text deletes from 0).
    if (position - m_columnMark.lineStart < m_columnMark.byte - position)
        m_columnMark.column = send(B::SCI_COUNTCODEUNITS,
                                   static_cast<unsigned long>(m_columnMark.lineStart), position);
    else
        m_columnMark.column -=
            send(B::SCI_COUNTCODEUNITS, static_cast<unsigned long>(position), m_columnMark.byte);
    m_columnMark.byte = position;
}

QString RichEdit::textRange(long startByte, long endByte) const
{
    if (endByte <= startByte)
        return QString();
    const auto* data = reinterpret_cast<const char*>(
        static_cast<intptr_t>(send(QsciScintillaBase::SCI_GETRANGEPOINTER,
                                   static_cast<unsigned long>(startByte), endByte - startByte)));
    return QString::fromUtf8(data, endByte - startByte);
}

// ---------------------------------------------------------------- text

QString RichEdit::text() const
{
    return textRange(0, send(QsciScintillaBase::SCI_GETLENGTH));
}

qsizetype RichEdit::textLength() const
{
    return toChar(send(QsciScintillaBase::SCI_GETLENGTH));
}

void RichEdit::replaceBytes(long startByte, long endByte, const QByteArray& utf8)
{
    using B = QsciScintillaBase;
    // Edits outside the undo history must empty it, or a later undo would
    // replay stale positions and corrupt the text.
    send(B::SCI_SETUNDOCOLLECTION, 0);
    send(B::SCI_SETTARGETRANGE, static_cast<unsigned long>(startByte), endByte);
    m_view->SendScintilla(B::SCI_REPLACETARGET, static_cast<uintptr_t>(utf8.size()),
                          utf8.constData());
    send(B::SCI_SETUNDOCOLLECTION, 1);
    send(B::SCI_EMPTYUNDOBUFFER);
    setForcedModified(true);
}

void RichEdit::setForcedModified(bool modified)
{
    const bool before = isModified();
    m_forcedModified = modified;
    if (before != isModified())
        Q_EMIT modificationChanged(isModified());
}

// ---------------------------------------------------------------- selection

qsizetype RichEdit::selStart() const
{
    return toChar(send(QsciScintillaBase::SCI_GETSELECTIONSTART));
}

qsizetype RichEdit::selLength() const
{
    const long start = send(QsciScintillaBase::SCI_GETSELECTIONSTART);
    const long end = send(QsciScintillaBase::SCI_GETSELECTIONEND);
    return end > start ? toChar(end) - toChar(start) : 0;
}

void RichEdit::setSelStart(qsizetype start)
{
    select(start, 0);
}

void RichEdit::setSelLength(qsizetype length)
{
    select(selStart(), length);
}

void RichEdit::select(qsizetype start, qsizetype length)
{
    const qsizetype total = textLength();
    start = std::clamp<qsizetype>(start, 0, total);
    const qsizetype end = length < 0 ? total : std::min(total, start + length);
    const long anchor = toByte(start);
    const long caret = toByte(end);
    send(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(anchor), caret);
}

QString RichEdit::selText() const
{
    return textRange(send(QsciScintillaBase::SCI_GETSELECTIONSTART),
                     send(QsciScintillaBase::SCI_GETSELECTIONEND));
}

void RichEdit::setSelText(const QString& text)
{
    using B = QsciScintillaBase;
    const long start = send(B::SCI_GETSELECTIONSTART);
    const long end = send(B::SCI_GETSELECTIONEND);
    const QByteArray utf8 = text.toUtf8();
    replaceBytes(start, end, utf8);
    send(B::SCI_GOTOPOS, static_cast<unsigned long>(start + utf8.size()));
}

qsizetype RichEdit::findText(const QString& text, qsizetype start, qsizetype length, bool matchCase,
                             bool wholeWord) const
{
    using B = QsciScintillaBase;
    if (text.isEmpty())
        return -1;
    const qsizetype total = textLength();
    start = std::clamp<qsizetype>(start, 0, total);
    const qsizetype end = length < 0 ? total : std::min(total, start + length);
    if (end < start)
        return -1;
    if (!matchCase && needsFullFolding(text))
        return findFolded(text, start, end, wholeWord);
    const QByteArray needle = text.toUtf8();
    int flags = 0;
    if (matchCase)
        flags |= B::SCFIND_MATCHCASE;
    if (wholeWord)
        flags |= B::SCFIND_WHOLEWORD;
    send(B::SCI_SETSEARCHFLAGS, static_cast<unsigned long>(flags));
    send(B::SCI_SETTARGETRANGE, static_cast<unsigned long>(toByte(start)), toByte(end));
    const long found = m_view->SendScintilla(
        B::SCI_SEARCHINTARGET, static_cast<uintptr_t>(needle.size()), needle.constData());
    return found < 0 ? -1 : toChar(found);
}

// ---------------------------------------------------------------- state and appearance

bool RichEdit::isModified() const
{
    return m_forcedModified || send(QsciScintillaBase::SCI_GETMODIFY) != 0;
}

void RichEdit::setModified(bool modified)
{
    if (!modified)
        send(QsciScintillaBase::SCI_SETSAVEPOINT);
    setForcedModified(modified);
}

void RichEdit::setWordWrap(bool on)
{
    m_wordWrap = on;
    m_wrap.settle();
    m_view->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

bool RichEdit::eventFilter(QObject* watched, QEvent* event)
{
    // A narrower view may make lines wrap that did not.
    if (watched == m_view->viewport() && event->type() == QEvent::Resize)
        m_wrap.postSettle();
    return QWidget::eventFilter(watched, event);
}

// The editor's font and text colour are the format of the whole text: setting
// either replaces a rich-text file's formatting.
void RichEdit::setEditorFont(const QFont& font)
{
    m_font = font;
    m_richStyles.clear();
    applyStyles();
}

void RichEdit::setTextColor(const QColor& color)
{
    m_textColor = color;
    m_richStyles.clear();
    applyStyles();
}

void RichEdit::dropRichFormatting()
{
    // Every style looks like the default one again, so the style bytes the text
    // still carries need no rewriting.
    if (m_richStyles.isEmpty())
        return;
    m_richStyles.clear();
    applyStyles();
}

RtfCharFormat RichEdit::formatAt(qsizetype position) const
{
    const int pair = pairOfStyle(static_cast<int>(
        send(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(toByte(position))) &
        0xff));
    if (pair < m_richStyles.size())
        return m_richStyles.at(pair);
    RtfCharFormat format;
    format.face = m_font.family();
    format.halfPoints =
        static_cast<int>(std::lround((m_font.pointSizeF() > 0 ? m_font.pointSizeF() : 10.0) * 2));
    format.bold = m_font.bold();
    format.italic = m_font.italic();
    format.underline = m_font.underline();
    format.color = m_textColor;
    return format;
}

void RichEdit::setBackgroundColor(const QColor& color)
{
    m_background = color;
    applyStyles();
}

void RichEdit::applyStyles()
{
    using B = QsciScintillaBase;
    const QByteArray family = m_font.family().toUtf8();
    sendText(B::SCI_STYLESETFONT, B::STYLE_DEFAULT, family.constData());
    const double points = m_font.pointSizeF() > 0 ? m_font.pointSizeF() : 10.0;
    send(B::SCI_STYLESETSIZEFRACTIONAL, B::STYLE_DEFAULT, static_cast<long>(points * 100));
    send(B::SCI_STYLESETBOLD, B::STYLE_DEFAULT, m_font.bold() ? 1 : 0);
    send(B::SCI_STYLESETITALIC, B::STYLE_DEFAULT, m_font.italic() ? 1 : 0);
    m_view->SendScintilla(B::SCI_STYLESETFORE, B::STYLE_DEFAULT, m_textColor);
    m_view->SendScintilla(B::SCI_STYLESETBACK, B::STYLE_DEFAULT, m_background);
    // Every style (the blank style included) looks like the default one.
    send(B::SCI_STYLECLEARALL);
    for (int pair = 0; pair < m_richStyles.size(); ++pair) {
        const RtfCharFormat& format = m_richStyles.at(pair);
        const QByteArray face = format.face.isEmpty() ? family : format.face.toUtf8();
        for (const int style : {pairStyle(pair), pairStyle(pair) | BlankStyle}) {
            const auto s = static_cast<unsigned long>(style);
            sendText(B::SCI_STYLESETFONT, s, face.constData());
            send(B::SCI_STYLESETSIZEFRACTIONAL, s, format.halfPoints * 50L);
            send(B::SCI_STYLESETBOLD, s, format.bold ? 1 : 0);
            send(B::SCI_STYLESETITALIC, s, format.italic ? 1 : 0);
            send(B::SCI_STYLESETUNDERLINE, s, format.underline ? 1 : 0);
            m_view->SendScintilla(B::SCI_STYLESETFORE, s,
                                  format.color.isValid() ? format.color : m_textColor);
        }
    }
    m_view->setCaretForegroundColor(m_textColor);
    m_wrap.fontChanged();
    m_wrap.settle();
}

void RichEdit::setPopupMenu(QMenu* menu)
{
    m_popupMenu = menu;
}

// Blanks get a style of their own that looks like the text around them (see
// BlankStyle): wrapping, and laying out a very long line, become much cheaper.
void RichEdit::styleNeeded(int position)
{
    using B = QsciScintillaBase;
    const long end = std::min<long>(position, send(B::SCI_GETLENGTH));
    // Each byte's style depends on that byte alone, so styling resumes where it
    // stopped, not at the start of its line: typing into a line of megabytes
    // restyles what changed, not the whole line.
    long start = send(B::SCI_GETENDSTYLED);
    if (!m_wrap.componentWrapped()) {
        // Only shown lines are measured without wrapping, so lines scrolled
        // past keep the default style (which looks the same): a jump to the
        // end of a huge document does not style all of it.
        const long firstShown =
            send(B::SCI_POSITIONFROMLINE,
                 static_cast<unsigned long>(
                     send(B::SCI_DOCLINEFROMVISIBLE,
                          static_cast<unsigned long>(send(B::SCI_GETFIRSTVISIBLELINE)))));
        if (firstShown > start && firstShown < end)
            start = firstShown;
    }
    if (end <= start)
        return;
    if (send(B::SCI_GETDOCUMENTOPTIONS) & B::SC_DOCUMENTOPTION_STYLES_NONE) {
        // Nothing to store: only the styled position moves on.
        send(B::SCI_STARTSTYLING, static_cast<unsigned long>(start));
        send(B::SCI_SETSTYLING, static_cast<unsigned long>(end - start), 0L);
        return;
    }
    std::vector<char> styles(static_cast<size_t>(std::min(end - start, StyleChunk)));
    // A rich-text file's text keeps the style pair it has (typed text gets the
    // first pair); only the blank twin is chosen afresh.
    const qsizetype pairs = m_richStyles.size();
    std::vector<char> styled(pairs > 0 ? 2 * styles.size() + 2 : 0);
    send(B::SCI_STARTSTYLING, static_cast<unsigned long>(start));
    for (long at = start; at < end; at += StyleChunk) {
        const long length = std::min(end - at, StyleChunk);
        if (pairs > 0) {
            m_view->SendScintilla(B::SCI_GETSTYLEDTEXT, at, at + length, styled.data());
            restyleBlanks(styled.data(), length, static_cast<int>(pairs), styles.data());
        } else {
            const auto* text = reinterpret_cast<const char*>(static_cast<intptr_t>(
                send(B::SCI_GETRANGEPOINTER, static_cast<unsigned long>(at), length)));
            styleBlanks(text, length, 0, styles.data());
        }
        m_view->SendScintilla(B::SCI_SETSTYLINGEX, static_cast<uintptr_t>(length), styles.data());
    }
}

// ---------------------------------------------------------------- commands

bool RichEdit::canUndo() const
{
    return send(QsciScintillaBase::SCI_CANUNDO) != 0;
}

void RichEdit::undo()
{
    send(QsciScintillaBase::SCI_UNDO);
}

void RichEdit::cut()
{
    send(QsciScintillaBase::SCI_CUT);
}

void RichEdit::copy()
{
    send(QsciScintillaBase::SCI_COPY);
}

void RichEdit::paste()
{
    send(QsciScintillaBase::SCI_PASTE);
}

void RichEdit::selectAll()
{
    send(QsciScintillaBase::SCI_SELECTALL);
}

} // namespace platform
