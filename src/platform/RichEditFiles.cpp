// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's whole text in and out: replacing it (setText), loading a file
// (plain or rich text) and saving it.
#include "platform/RichEdit.h"

#include "platform/RichEditStyles.h"
#include "platform/RichEditView.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace platform {

namespace {

constexpr qsizetype EditRoom = 1 << 20;

// Our component's message (third_party/qscintilla, patch 0005): keep a style per
// byte or not, asked while the document is empty. Debian's library ignores it.
constexpr unsigned SciSetStylesStored = 9100;

// Plain text this big keeps no style per byte: the component would hold another
// byte for every byte of text, and blanks look the same without their style.
qsizetype s_unstyledFrom = qsizetype(256) << 20;

const char* lineBreakText(TextFormat::LineBreak lineBreak)
{
    switch (lineBreak) {
    case TextFormat::LineBreak::CRLF:
        return "\r\n";
    case TextFormat::LineBreak::CR:
        return "\r";
    case TextFormat::LineBreak::LF:
        break;
    }
    return "\n";
}

// Appends decoded file text straight into the component's buffer, so a huge
// file never exists twice in memory.
class ViewSink final : public Utf8Sink
{
public:
    ViewSink(QsciScintilla* view, bool plain)
        : m_view(view), m_plain(plain),
          m_widths(static_cast<int>(view->SendScintilla(QsciScintillaBase::SCI_GETTABWIDTH)))
    {
    }
    // Whether the old text has gone: it goes with the first of the new, so a
    // file that cannot be opened leaves the editor as it was.
    bool started() const { return m_started; }
    void reserve(qsizetype bytes) override
    {
        start();
        if (m_plain && bytes >= s_unstyledFrom)
            m_view->SendScintilla(SciSetStylesStored, 0L);
        // Room to type into: a buffer of exactly the file's size would be
        // reallocated and copied whole (text and styles) by the first edit.
        m_view->SendScintilla(QsciScintillaBase::SCI_ALLOCATE,
                              static_cast<unsigned long>(bytes + EditRoom), 0L);
    }
    void append(const char* data, qsizetype length) override
    {
        start();
        // Measured here, while the bytes are at hand, not in a pass of its own.
        m_widths.feed(data, length);
        m_view->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<uintptr_t>(length),
                              data);
    }
    void clear() override
    {
        start();
        m_view->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
        m_widths = LineWidthBound(
            static_cast<int>(m_view->SendScintilla(QsciScintillaBase::SCI_GETTABWIDTH)));
    }
    long widestLine() const { return m_widths.widest(); }

private:
    void start()
    {
        if (m_started)
            return;
        m_started = true;
        m_view->SendScintilla(QsciScintillaBase::SCI_CLEARALL);
        m_view->SendScintilla(SciSetStylesStored, 1L);
    }

    QsciScintilla* m_view;
    bool m_plain;
    bool m_started = false;
    LineWidthBound m_widths;
};

// Replaces the whole text with what fill() appends through the sink, leaving no
// undo record. The character index is built again in one pass once the text is
// in: keeping it up to date piece by piece while appending costs twice as much.
// When fill() throws, the editor is left empty and usable. Returns the width
// bound of the widest line (see LineWidthBound). Only plain text may be kept
// without styles.
template <typename Fill> long replaceAllUnrecorded(QsciScintilla* view, bool plain, Fill&& fill)
{
    using B = QsciScintillaBase;
    const auto finish = [view] {
        view->SendScintilla(B::SCI_ALLOCATELINECHARACTERINDEX, B::SC_LINECHARACTERINDEX_UTF16);
        view->SendScintilla(B::SCI_SETUNDOCOLLECTION, 1);
        view->SendScintilla(B::SCI_EMPTYUNDOBUFFER);
    };
    view->SendScintilla(B::SCI_SETUNDOCOLLECTION, 0);
    view->SendScintilla(B::SCI_RELEASELINECHARACTERINDEX, B::SC_LINECHARACTERINDEX_UTF16);
    ViewSink sink(view, plain);
    try {
        fill(sink);
    } catch (...) {
        // Half a text is no text; a file that never opened took nothing away.
        if (sink.started())
            view->SendScintilla(B::SCI_CLEARALL);
        finish();
        throw;
    }
    if (!sink.started()) // an empty file, or bytes that were empty
        sink.clear();
    finish();
    return sink.widestLine();
}

// A byte outside valid UTF-8 travels through a QString as this plus the byte
// (0x80 to 0xFF: ASCII is always valid), a lone low surrogate that decoding
// valid UTF-8 never yields.
constexpr char16_t ByteEscape = 0xDC00;

QString decodeKeepingBytes(QByteArrayView utf8)
{
    if (utf8.isValidUtf8())
        return QString::fromUtf8(utf8);
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const qsizetype n = utf8.size();
    QString out;
    out.reserve(n);
    qsizetype valid = 0;
    for (qsizetype i = 0; i < n;) {
        const int length = utf8SequenceLength(s + i, n - i);
        if (length > 0) {
            i += length;
            continue;
        }
        out.append(QString::fromUtf8(utf8.sliced(valid, i - valid)));
        out.append(QChar(char16_t(ByteEscape + s[i])));
        valid = ++i;
    }
    out.append(QString::fromUtf8(utf8.sliced(valid)));
    return out;
}

QByteArray encodeKeepingBytes(QStringView text)
{
    // Raw pointers: this scan runs over every character of a huge document.
    const char16_t* units = text.utf16();
    const qsizetype n = text.size();
    QByteArray out;
    qsizetype from = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = units[i];
        if (char16_t(u - (ByteEscape + 0x80)) >= 0x80 ||
            (i > 0 && QChar::isHighSurrogate(units[i - 1])))
            continue;
        if (out.isEmpty())
            out.reserve(n + n / 2);
        out.append(text.sliced(from, i - from).toUtf8());
        out.append(char(u - ByteEscape));
        from = i + 1;
    }
    if (from == 0)
        return text.toUtf8();
    out.append(text.sliced(from).toUtf8());
    return out;
}

} // namespace

QString RichEdit::byteExactText() const
{
    const long length = send(QsciScintillaBase::SCI_GETLENGTH);
    const auto* data = reinterpret_cast<const char*>(
        static_cast<intptr_t>(send(QsciScintillaBase::SCI_GETRANGEPOINTER, 0, length)));
    return decodeKeepingBytes(QByteArrayView(data, length));
}

bool RichEdit::setByteExactText(const QString& text)
{
    using B = QsciScintillaBase;
    const QByteArray utf8 = encodeKeepingBytes(text);
    const long length = send(B::SCI_GETLENGTH);
    const auto* old = reinterpret_cast<const unsigned char*>(
        static_cast<intptr_t>(send(B::SCI_GETRANGEPOINTER, 0, length)));
    const auto* now = reinterpret_cast<const unsigned char*>(utf8.constData());
    const qsizetype common = std::min<qsizetype>(length, utf8.size());
    qsizetype head = std::mismatch(old, old + common, now).first - old;
    if (head == common && length == utf8.size())
        return false;
    qsizetype tail = 0;
    while (tail < common - head && old[length - 1 - tail] == now[utf8.size() - 1 - tail])
        ++tail;
    // The stretch starts and ends on character boundaries, as the component's
    // positions must.
    while (head > 0 && head < length && isUtf8Continuation(old[head]))
        --head;
    while (tail > 0 && isUtf8Continuation(old[length - tail]))
        --tail;
    replaceBytes(static_cast<long>(head), static_cast<long>(length - tail),
                 utf8.sliced(head, utf8.size() - tail - head));
    return true;
}

void RichEdit::setUnstyledFrom(qsizetype bytes)
{
    s_unstyledFrom = bytes;
}

void RichEdit::setText(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    dropRichFormatting();
    m_fromRichText = false;
    const AnnouncedBatch batch(m_announcer);
    m_wrap.widthsScanned(replaceAllUnrecorded(
        m_view, true, [&](ViewSink& sink) { sink.append(utf8.constData(), utf8.size()); }));
    caretToStart();
    setForcedModified(true);
}

void RichEdit::caretToStart()
{
    using B = QsciScintillaBase;
    // Not SCI_GOTOPOS: making the caret visible lays out its whole line at
    // once, before any styling, which for a line of megabytes takes seconds.
    // Replacing the text has already scrolled to the top.
    send(B::SCI_SETEMPTYSELECTION, 0);
    send(B::SCI_SETXOFFSET, 0);
}

void RichEdit::applyLineBreak()
{
    using B = QsciScintillaBase;
    switch (m_format.lineBreak) {
    case TextFormat::LineBreak::CRLF:
        send(B::SCI_SETEOLMODE, B::SC_EOL_CRLF);
        break;
    case TextFormat::LineBreak::CR:
        send(B::SCI_SETEOLMODE, B::SC_EOL_CR);
        break;
    case TextFormat::LineBreak::LF:
        send(B::SCI_SETEOLMODE, B::SC_EOL_LF);
        break;
    }
}

void RichEdit::loadFromFile(const QString& path, const std::optional<TextFormat>& as)
{
    if (as) {
        loadPlainText([&](Utf8Sink& sink) { return readTextFileAs(path, sink, *as); });
        return;
    }
    if (fileStartsWith(path, RtfSignature)) {
        loadRichText(path);
        return;
    }
    loadPlainText([&](Utf8Sink& sink) { return readTextFile(path, sink); });
}

void RichEdit::loadFromBytes(QByteArrayView bytes)
{
    loadPlainText([&](Utf8Sink& sink) { return decodeText(bytes, sink); });
}

void RichEdit::loadPlainText(const std::function<TextFormat(Utf8Sink&)>& decode)
{
    dropRichFormatting();
    const AnnouncedBatch batch(m_announcer);
    long widest = LineWidthBound::Enough;
    try {
        widest =
            replaceAllUnrecorded(m_view, true, [&](ViewSink& sink) { m_format = decode(sink); });
    } catch (...) {
        // Emptied, or kept whole when the file never opened.
        if (textBytesLength() == 0)
            m_wrap.widthsScanned(0);
        throw;
    }
    m_wrap.widthsScanned(widest);
    m_fromRichText = false;
    caretToStart();
    applyLineBreak();
    setModified(false);
}

qsizetype RichEdit::textBytesLength() const
{
    return send(QsciScintillaBase::SCI_GETLENGTH);
}

QPair<qsizetype, qsizetype> RichEdit::editMark() const
{
    return {send(QsciScintillaBase::SCI_GETLENGTH), send(QsciScintillaBase::SCI_GETGAPPOSITION)};
}

QByteArray RichEdit::textBytes(QByteArray room) const
{
    using B = QsciScintillaBase;
    // Asking for the whole text at once would first close the gap where the
    // last edit happened, moving up to the whole document; the two sides of
    // the gap are copied as they lie.
    const long length = send(B::SCI_GETLENGTH);
    const long gap = std::clamp<long>(send(B::SCI_GETGAPPOSITION), 0, length);
    QByteArray bytes = std::move(room);
    bytes.resize(length);
    const auto piece = [this](long start, long size) {
        return reinterpret_cast<const char*>(static_cast<intptr_t>(
            send(B::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), size)));
    };
    if (gap > 0)
        std::memcpy(bytes.data(), piece(0, gap), size_t(gap));
    if (length > gap)
        std::memcpy(bytes.data() + gap, piece(gap, length - gap), size_t(length - gap));
    return bytes;
}

void RichEdit::loadRichText(const QString& path)
{
    using B = QsciScintillaBase;
    const TextFormat::LineBreak lineBreak = platformLineBreak();
    // Read before the editor changes, so a failed read leaves it as it was.
    RtfDocument doc = readRtf(readFileBytes(path), lineBreakText(lineBreak));

    const AnnouncedBatch batch(m_announcer);
    m_wrap.widthsScanned(replaceAllUnrecorded(m_view, false, [&](ViewSink& sink) {
        sink.reserve(doc.text.size());
        sink.append(doc.text.constData(), doc.text.size());
    }));
    // Saved as plain text: the file's code page described its RTF, not the text,
    // which may hold any character.
    m_format = TextFormat();
    m_format.lineBreak = lineBreak;
    m_fromRichText = true;

    const StylePairAssignment assignment = assignStylePairs(doc.formats, bytesPerFormat(doc));
    m_richStyles = assignment.pairFormats;
    applyStyles();

    send(B::SCI_STARTSTYLING, 0);
    styleRuns(doc, assignment.pairOfFormat, [this](const char* styles, qsizetype length) {
        m_view->SendScintilla(B::SCI_SETSTYLINGEX, static_cast<uintptr_t>(length), styles);
    });

    caretToStart();
    applyLineBreak();
    setModified(false);
}

QByteArrayView RichEdit::wholeText() const
{
    using B = QsciScintillaBase;
    const long length = send(B::SCI_GETLENGTH);
    const auto* data =
        reinterpret_cast<const char*>(static_cast<intptr_t>(send(B::SCI_GETCHARACTERPOINTER)));
    return QByteArrayView(data, length);
}

bool RichEdit::saveToFile(const QString& path, Conversion conversion)
{
    if (!writeTextFile(path, wholeText(), m_format, conversion))
        return false;
    m_fromRichText = false;
    return true;
}

RichEdit::Unencodable RichEdit::unencodable() const
{
    const QByteArrayView text = wholeText();
    Unencodable found;
    for (qsizetype at = firstUnencodable(text, m_format); at >= 0;) {
        if (found.line == 0)
            found.line =
                send(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(at)) + 1;
        const qsizetype end = std::clamp<qsizetype>(
            send(QsciScintillaBase::SCI_POSITIONAFTER, static_cast<unsigned long>(at)), at + 1,
            text.size());
        const QString character = decodeKeepingBytes(text.sliced(at, end - at));
        if (!found.characters.contains(character))
            found.characters += character;
        if (found.characters.size() >= 3)
            break;
        at = firstUnencodable(text, m_format, end);
    }
    return found;
}

void RichEdit::setEncoding(const TextFormat& format)
{
    const TextFormat::LineBreak lineBreak = m_format.lineBreak;
    m_format = format;
    m_format.lineBreak = lineBreak;
}

} // namespace platform
