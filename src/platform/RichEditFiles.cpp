// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's whole text in and out: replacing it (setText), loading a file
// (plain or rich text) and saving it.
#include "platform/RichEdit.h"

#include "platform/RichEditStyles.h"
#include "platform/RichEditView.h"

#include <cstdint>

namespace platform {

namespace {

constexpr qsizetype EditRoom = 1 << 20;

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
    explicit ViewSink(QsciScintilla* view) : m_view(view) {}
    void reserve(qsizetype bytes) override
    {
        // Room to type into: a buffer of exactly the file's size would be
        // reallocated and copied whole (text and styles) by the first edit.
        m_view->SendScintilla(QsciScintillaBase::SCI_ALLOCATE,
                              static_cast<unsigned long>(bytes + EditRoom), 0L);
    }
    void append(const char* data, qsizetype length) override
    {
        m_view->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<uintptr_t>(length),
                              data);
    }
    void clear() override { m_view->SendScintilla(QsciScintillaBase::SCI_CLEARALL); }

private:
    QsciScintilla* m_view;
};

// Replaces the whole text with what fill() appends through the sink, leaving no
// undo record. The character index is built again in one pass once the text is
// in: keeping it up to date piece by piece while appending costs twice as much.
// When fill() throws, the editor is left empty and usable.
template <typename Fill> void replaceAllUnrecorded(QsciScintilla* view, Fill&& fill)
{
    using B = QsciScintillaBase;
    const auto finish = [view] {
        view->SendScintilla(B::SCI_ALLOCATELINECHARACTERINDEX, B::SC_LINECHARACTERINDEX_UTF16);
        view->SendScintilla(B::SCI_SETUNDOCOLLECTION, 1);
        view->SendScintilla(B::SCI_EMPTYUNDOBUFFER);
    };
    view->SendScintilla(B::SCI_SETUNDOCOLLECTION, 0);
    view->SendScintilla(B::SCI_CLEARALL);
    view->SendScintilla(B::SCI_RELEASELINECHARACTERINDEX, B::SC_LINECHARACTERINDEX_UTF16);
    ViewSink sink(view);
    try {
        fill(sink);
    } catch (...) {
        view->SendScintilla(B::SCI_CLEARALL);
        finish();
        throw;
    }
    finish();
}

} // namespace

void RichEdit::setText(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    dropRichFormatting();
    replaceAllUnrecorded(m_view,
                         [&](ViewSink& sink) { sink.append(utf8.constData(), utf8.size()); });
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

void RichEdit::loadFromFile(const QString& path)
{
    if (fileStartsWith(path, RtfSignature)) {
        loadRichText(path);
        return;
    }
    dropRichFormatting();
    replaceAllUnrecorded(m_view, [&](ViewSink& sink) { m_format = readTextFile(path, sink); });
    caretToStart();
    applyLineBreak();
    setModified(false);
}

void RichEdit::loadRichText(const QString& path)
{
    using B = QsciScintillaBase;
    const TextFormat::LineBreak lineBreak = platformLineBreak();
    // Read before the editor changes, so a failed read leaves it as it was.
    RtfDocument doc = readRtf(readFileBytes(path), lineBreakText(lineBreak));

    replaceAllUnrecorded(m_view, [&](ViewSink& sink) {
        sink.reserve(doc.text.size());
        sink.append(doc.text.constData(), doc.text.size());
    });
    // Saved as plain text: the file's code page described its RTF, not the text,
    // which may hold any character.
    m_format = TextFormat();
    m_format.lineBreak = lineBreak;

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

void RichEdit::saveToFile(const QString& path)
{
    using B = QsciScintillaBase;
    const long length = send(B::SCI_GETLENGTH);
    const auto* data =
        reinterpret_cast<const char*>(static_cast<intptr_t>(send(B::SCI_GETCHARACTERPOINTER)));
    writeTextFile(path, QByteArrayView(data, length), m_format);
}

} // namespace platform
