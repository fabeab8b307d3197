// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/RichEditWrap.h"
#include "platform/RtfReader.h"
#include "platform/TextFile.h"

#include <QColor>
#include <QFont>
#include <QPair>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;

namespace platform {

class RichEditAnnouncer;
class RichEditView;

// The document editor: a QScintilla view tuned for huge documents, spoken to in
// character positions (UTF-16 code units, as QString counts them), never in the
// component's UTF-8 byte offsets.
//
// Display lines: with word wrap on, each row of a wrapped paragraph is a line of
// its own; with word wrap off a line is a paragraph. Wrapping of a big document
// runs in idle time after loading, so the display-line figures of lines far
// below the view become exact as the background wrapping reaches them
// (displayLinesChanged() tells when they may have moved).
class RichEdit : public QWidget
{
    Q_OBJECT
public:
    explicit RichEdit(QWidget* parent = nullptr);
    ~RichEdit() override;

    // Paragraphs of the document, without their line breaks. A final empty
    // paragraph after a last line break is not counted, so "a\n" has one.
    class Lines
    {
    public:
        int count() const;
        QString at(int index) const;
        // Inserts a paragraph before paragraph index (index == count() appends).
        void insert(int index, const QString& text);
        void remove(int index);
        void add(const QString& text) { insert(count(), text); }

    private:
        friend class RichEdit;
        explicit Lines(RichEdit* edit) : m_edit(edit) {}
        RichEdit* m_edit;
    };

    // Text
    QString text() const;
    qsizetype textLength() const;
    // Replaces the whole text; not undoable; leaves the caret at the start.
    void setText(const QString& text);
    void clear() { setText(QString()); }
    Lines lines() { return Lines(this); }
    // The text for a tool that rewrites it and hands it back: as text(), but a
    // byte that is not part of valid UTF-8 (a damaged file's) comes as the lone
    // surrogate U+DC00 + byte instead of U+FFFD. Valid text never holds such a
    // surrogate, so setByteExactText() can write the byte back as it was.
    QString byteExactText() const;
    // Makes the text equal to text (in byteExactText()'s form) by replacing only
    // the stretch between what the two have in common at the start and at the
    // end, in one edit that leaves no undo record and marks the document
    // modified; bytes outside that stretch, and bytes that text carries as
    // surrogates, stay exactly as they were. Returns false, changing nothing,
    // when the texts are equal. The caret is left for the caller to place.
    bool setByteExactText(const QString& text);

    // Selection, in character positions
    qsizetype selStart() const;
    qsizetype selLength() const;
    void setSelStart(qsizetype start);
    void setSelLength(qsizetype length);
    void select(qsizetype start, qsizetype length);
    QString selText() const;
    // Replaces the selection with text and puts the caret after it. Leaves no
    // undo record (the undo history is emptied) and marks the document modified.
    void setSelText(const QString& text);

    // The first match of text within [start, start + length) (length < 0: to the
    // end), or -1. Whole word: letters, digits and '_' are word characters. An
    // empty text never matches. Without matchCase every letter matches in any
    // case, not ASCII ones only.
    qsizetype findText(const QString& text, qsizetype start, qsizetype length, bool matchCase,
                       bool wholeWord) const;
    // Replaces every match of text from start to the end, each search resuming
    // behind the previous replacement in the text as it now is; returns the
    // count. Leaves no undo record and the caret behind the last replacement;
    // with no match the document and its selection are untouched.
    qsizetype replaceAll(const QString& text, const QString& replacement, qsizetype start,
                         bool matchCase, bool wholeWord);

    // Character position of the first character of a display line (-1: the line
    // of the caret), or -1 when there is no such line. A line that background
    // wrapping has not reached yet is wrapped up to on demand.
    qsizetype lineIndex(int displayLine) const;
    // The caret: x = column, y = display line, both from 0; the caret is the later
    // end of the selection.
    QPoint caretPos() const;
    // The number of display lines as far as wrapping has got.
    int displayLineCount() const;

    // State and appearance
    bool isModified() const;
    void setModified(bool modified);
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool on);
    QFont editorFont() const { return m_font; }
    void setEditorFont(const QFont& font);
    QColor textColor() const { return m_textColor; }
    void setTextColor(const QColor& color);
    QColor backgroundColor() const { return m_background; }
    void setBackgroundColor(const QColor& color);
    // The menu shown on a right click instead of the component's own (null: none).
    void setPopupMenu(QMenu* menu);

    // Plain text of at least this many bytes is loaded without a style per byte
    // (it looks the same; a gigabyte would need another gigabyte): 256 MiB, set
    // lower by tests.
    static void setUnstyledFrom(qsizetype bytes);
    QMenu* popupMenu() const { return m_popupMenu; }

    // Editing commands
    bool canUndo() const;
    void undo();
    void cut();
    void copy();
    void paste();
    void selectAll();
    bool hasSelection() const { return selLength() > 0; }

    // Files. loadFromFile replaces the text (not undoable, not modified), in
    // the encoding given (see decodeTextAs) or, with none, the one it detects;
    // saveToFile writes the text back in the encoding, BOM and line breaks the
    // file was loaded with. Both throw PlatformError. A rich-text file is shown
    // formatted and saved as plain text (UTF-8 without BOM, the platform's line
    // breaks); setting the editor's font or text colour drops its formatting.
    // When the encoding cannot hold the text, saveToFile writes nothing and
    // returns false, unless conversion is ToUtf8 (the format then says UTF-8).
    void loadFromFile(const QString& path, const std::optional<TextFormat>& as = std::nullopt);
    bool saveToFile(const QString& path, Conversion conversion = Conversion::Refuse);
    // The characters (up to three different ones) the text's encoding cannot
    // hold, and the line (from 1) of the first; no characters when it holds all.
    struct Unencodable
    {
        QString characters;
        long line = 0;
    };
    Unencodable unencodable() const;
    // The encoding the next save writes (Save As with a chosen encoding); the
    // line break stays the document's.
    void setEncoding(const TextFormat& format);
    // True from loading a rich-text file until the text is first saved or replaced:
    // saving it over its file would lose the formatting.
    bool isFromRichText() const { return m_fromRichText; }
    // Replaces the text with a file's bytes held in memory, decoded as
    // loadFromFile decodes a plain-text file (the format follows them).
    void loadFromBytes(QByteArrayView bytes);
    // A copy of the whole text as the component holds it (UTF-8, damaged bytes
    // and all), taken without rearranging the component's buffer. The copy
    // goes into room when room is large enough: memory already touched takes a
    // big copy many times faster than fresh memory does.
    QByteArray textBytes(QByteArray room = QByteArray()) const;
    // The size of that copy.
    qsizetype textBytesLength() const;
    // A mark that an edit of the text changes (its size and where the last
    // edit was, both read in constant time) and styling leaves alone. An edit
    // may in rare cases leave it as it was (a character typed over another
    // right where the previous edit ended).
    QPair<qsizetype, qsizetype> editMark() const;
    const TextFormat& textFormat() const { return m_format; }
    // What the editor writes for a new line: the loaded file's line break, or
    // the platform's for a new document.
    QString lineBreak() const;
    // True while the text shows the formatting of a rich-text file.
    bool hasRichFormatting() const { return !m_richStyles.isEmpty(); }
    // The format shown at a character position (a rich-text file's, or the
    // editor's font and text colour).
    RtfCharFormat formatAt(qsizetype position) const;

    // The editing component, for the accessibility layer and benchmarks.
    RichEditView* view() const { return m_view; }
    // Concealed (the window is locked): accessibility clients get no text and
    // no actions from the editor.
    void setConcealed(bool on) { m_concealed = on; }
    bool isConcealed() const { return m_concealed; }

Q_SIGNALS:
    void entered();
    void selectionChanged();
    void keyUp(int key, Qt::KeyboardModifiers modifiers);
    void mouseDown(Qt::MouseButton button);
    void modificationChanged(bool modified);
    // The text may have changed (its styling alone also tells): sent once per
    // update of the view, not per character.
    void contentChanged();
    // Background wrapping has moved display lines; caret figures may have changed.
    void displayLinesChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class Lines;
    friend class RichEditView;
    friend class RichEditAccessible;
    friend class RichEditAnnouncer;
    friend class RichEditWrap;

    long send(unsigned int message, unsigned long wParam = 0, long lParam = 0) const;
    long sendText(unsigned int message, unsigned long wParam, const char* lParam) const;
    // Character position <-> byte offset
    long toByte(qsizetype position) const;
    qsizetype toChar(long byte) const;
    QString textRange(long startByte, long endByte) const;
    // A line: where it starts, ends (before its line break) and the next one
    // starts, in bytes; where it starts and how long it is without its line
    // break, in characters.
    struct LineSpan
    {
        long start = 0;
        long end = 0;
        long next = 0;
        long base = 0;
        long units = 0;
    };
    LineSpan lineSpan(long line) const;
    // Characters from the start of the line to byte (a character start within
    // it); the answer becomes the column mark.
    long columnOf(const LineSpan& span, long byte) const;
    void columnMarkEdit(long position);
    // Search and Replace All with every letter folded: the component folds
    // ASCII letters only, so a text with other letters that have a case goes
    // through these.
    qsizetype findFolded(const QString& text, qsizetype start, qsizetype end, bool wholeWord) const;
    qsizetype replaceAllFolded(const QString& text, const QString& replacement, qsizetype start,
                               bool wholeWord);
    // Replaces [startByte, endByte) outside the undo history and marks the document modified.
    void replaceBytes(long startByte, long endByte, const QByteArray& utf8);
    long displayLineStart(long byte) const;
    long firstPositionAtY(long lo, long hi, long y) const;
    long ensureWrappedTo(int displayLine) const;
    void applyStyles();
    void loadRichText(const QString& path);
    // The component's text in one piece (closes the gap).
    QByteArrayView wholeText() const;
    // Replaces the text with what decode gives the sink (its format kept),
    // measuring line widths as it streams in; leaves it unmodified.
    void loadPlainText(const std::function<TextFormat(Utf8Sink&)>& decode);
    void dropRichFormatting();
    void applyLineBreak();
    void styleNeeded(int position);
    void caretToStart();
    void setForcedModified(bool modified);
    RichEditView* m_view;
    RichEditAnnouncer* m_announcer = nullptr;
    QFont m_font;
    QColor m_textColor;
    QColor m_background;
    QMenu* m_popupMenu = nullptr;
    bool m_wordWrap = false;
    bool m_concealed = false;
    // Set by edits made outside the undo history, which the component's own
    // save-point tracking cannot see.
    bool m_forcedModified = false;
    TextFormat m_format;
    bool m_fromRichText = false;
    // The format of each pair of styles (a style and its blank twin) while a
    // rich-text file's formatting is shown; empty otherwise.
    QList<RtfCharFormat> m_richStyles;
    // When the component wraps. Queries that only read (caretPos, lineIndex)
    // settle it first, hence mutable.
    mutable RichEditWrap m_wrap{this};
    // The last column worked out (byte offset and characters from its line's
    // start), kept true across edits, so that the next one counts from there.
    struct ColumnMark
    {
        long lineStart = -1;
        long byte = 0;
        long column = 0;
    };
    mutable ColumnMark m_columnMark;
};

} // namespace platform
