// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestMain.h"

#include "platform/PlatformError.h"
#include "platform/RichEdit.h"
#include "platform/RichEditStyles.h"
#include "platform/RichEditView.h"

#include <QAccessible>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>

#include <Qsci/qsciscintillabase.h>

using platform::RichEdit;

namespace {

// Records what the editor tells assistive technology while it lives (through
// the editor's own seam: without a desktop accessibility layer Qt passes no
// event on): text
// changes as "insert|remove|update <offset> <text>", caret moves as offsets.
class AnnouncedEvents
{
public:
    AnnouncedEvents()
    {
        s_edits.clear();
        s_carets.clear();
        platform::setAccessibilitySink(&record);
    }
    ~AnnouncedEvents() { platform::setAccessibilitySink(nullptr); }
    std::pair<QStringList, QList<int>> take()
    {
        return {std::exchange(s_edits, {}), std::exchange(s_carets, {})};
    }

private:
    static void record(QAccessibleEvent* event)
    {
        switch (event->type()) {
        case QAccessible::TextInserted: {
            auto* e = static_cast<QAccessibleTextInsertEvent*>(event);
            s_edits
                << QStringLiteral("insert %1 %2").arg(e->changePosition()).arg(e->textInserted());
            break;
        }
        case QAccessible::TextRemoved: {
            auto* e = static_cast<QAccessibleTextRemoveEvent*>(event);
            s_edits
                << QStringLiteral("remove %1 %2").arg(e->changePosition()).arg(e->textRemoved());
            break;
        }
        case QAccessible::TextUpdated: {
            auto* e = static_cast<QAccessibleTextUpdateEvent*>(event);
            s_edits
                << QStringLiteral("update %1 %2").arg(e->changePosition()).arg(e->textInserted());
            break;
        }
        case QAccessible::TextCaretMoved:
            s_carets << static_cast<QAccessibleTextCursorEvent*>(event)->cursorPosition();
            break;
        default:
            break;
        }
    }
    static inline QStringList s_edits;
    static inline QList<int> s_carets;
};

// Counts the paint events a widget gets.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

} // namespace

class RichEditTest : public QObject
{
    Q_OBJECT

    RichEdit* m_edit = nullptr;

    // Non-ASCII and a character outside the BMP, so character positions and the
    // component's byte offsets differ.
    const QString sample = QStringLiteral("Zoë 😀 Straße\nsecond line é\n\nlast");

private Q_SLOTS:
    void init()
    {
        m_edit = new RichEdit;
        m_edit->resize(400, 300);
        m_edit->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_edit));
    }

    void cleanup() { delete m_edit; }

    void textAndSelectionSpeakInCharacters()
    {
        m_edit->setText(sample);
        QCOMPARE(m_edit->text(), sample);
        QCOMPARE(m_edit->textLength(), sample.size());

        const qsizetype at = sample.indexOf(QStringLiteral("Straße"));
        m_edit->select(at, 6);
        QCOMPARE(m_edit->selStart(), at);
        QCOMPARE(m_edit->selLength(), 6);
        QCOMPARE(m_edit->selText(), QStringLiteral("Straße"));

        // Clamped at the end, never wrapped round to the start.
        m_edit->select(sample.size() - 2, 100);
        QCOMPARE(m_edit->selText(), QStringLiteral("st"));
    }

    void setSelTextLeavesNoUndoRecordAndMarksModified()
    {
        m_edit->setText(QStringLiteral("abc"));
        m_edit->setModified(false);
        m_edit->select(1, 1);
        QSignalSpy modified(m_edit, &RichEdit::modificationChanged);
        m_edit->setSelText(QStringLiteral("ÄÖ"));
        QCOMPARE(m_edit->text(), QStringLiteral("aÄÖc"));
        QCOMPARE(m_edit->selStart(), 3);
        QCOMPARE(m_edit->selLength(), 0);
        QVERIFY(m_edit->isModified());
        QCOMPARE(modified.size(), 1);
        QVERIFY(!m_edit->canUndo());
        m_edit->undo();
        QCOMPARE(m_edit->text(), QStringLiteral("aÄÖc"));

        // Typed text is undoable and undo never corrupts what a command wrote.
        m_edit->setFocus();
        QTest::keyClicks(m_edit->view(), QStringLiteral("xy"));
        QCOMPARE(m_edit->text(), QStringLiteral("aÄÖxyc"));
        QVERIFY(m_edit->canUndo());
        m_edit->undo();
        QCOMPARE(m_edit->text(), QStringLiteral("aÄÖc"));

        m_edit->setModified(false);
        QVERIFY(!m_edit->isModified());
    }

    void byteExactTextReplacesOnlyWhatDiffers_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("equal") << sample << sample;
        // é and è share their first byte: the stretch must not start inside é.
        QTest::newRow("within a character") << QStringLiteral("xé y") << QStringLiteral("xè y");
        QTest::newRow("a character outside the BMP")
            << QStringLiteral("a😀b") << QStringLiteral("a😁b");
        QTest::newRow("appended") << sample << sample + QStringLiteral("ü");
        QTest::newRow("prepended") << sample << QStringLiteral("ü") + sample;
        QTest::newRow("cut in the middle") << sample << QStringLiteral("Zoë last");
        QTest::newRow("to empty") << sample << QString();
        QTest::newRow("from empty") << QString() << sample;
    }

    void byteExactTextReplacesOnlyWhatDiffers()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        m_edit->setText(before);
        m_edit->setModified(false);
        QCOMPARE(m_edit->byteExactText(), before);
        QCOMPARE(m_edit->setByteExactText(after), before != after);
        QCOMPARE(m_edit->text(), after);
        QCOMPARE(m_edit->isModified(), before != after);
        QVERIFY(!m_edit->canUndo());
    }

    // Bytes that are not UTF-8 (here an unpaired surrogate kept from a UTF-16
    // file) come out as lone surrogates and go back as the same bytes.
    void byteExactTextCarriesBytesThatAreNotUtf8()
    {
        m_edit->loadFromFile(QStringLiteral(NOTELOOM_FIXTURES "/text/utf16be-lone-surrogates.txt"));
        const QString text = m_edit->byteExactText();
        const QChar start[] = {QChar(0xDCED), QChar(0xDCA0), QChar(0xDC80), QChar(u'a')};
        QCOMPARE(text.first(4), QString(start, 4));
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("copy.txt"));
        m_edit->setByteExactText(QStringLiteral("z") + text);
        m_edit->saveToFile(copy);
        QFile saved(copy);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QFile original(QStringLiteral(NOTELOOM_FIXTURES "/text/utf16be-lone-surrogates.txt"));
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray bytes = original.readAll();
        QCOMPARE(saved.readAll(), bytes.first(2) + QByteArray("\0z", 2) + bytes.sliced(2));
    }

    void findText_data()
    {
        QTest::addColumn<QString>("needle");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("matchCase");
        QTest::addColumn<bool>("wholeWord");
        QTest::addColumn<int>("found");
        QTest::newRow("case folded") << QStringLiteral("word") << 0 << -1 << false << false << 8;
        QTest::newRow("after the start")
            << QStringLiteral("word") << 9 << -1 << false << false << 14;
        QTest::newRow("match case") << QStringLiteral("WORD") << 0 << -1 << true << false << 19;
        QTest::newRow("whole word skips sword")
            << QStringLiteral("word") << 9 << -1 << false << true << 19;
        QTest::newRow("hyphen ends a word")
            << QStringLiteral("word") << 24 << -1 << false << true << 30;
        QTest::newRow("outside the range")
            << QStringLiteral("words") << 0 << 20 << false << false << -1;
        QTest::newRow("non-ASCII") << QStringLiteral("nïc") << 0 << -1 << true << false << 1;
        QTest::newRow("missing") << QStringLiteral("absent") << 0 << -1 << false << false << -1;
        QTest::newRow("empty") << QString() << 0 << -1 << false << false << -1;
        QTest::newRow("regex characters are plain")
            << QStringLiteral(".*") << 0 << -1 << false << false << -1;
    }

    void findText()
    {
        QFETCH(QString, needle);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(bool, matchCase);
        QFETCH(bool, wholeWord);
        QFETCH(int, found);
        m_edit->setText(QStringLiteral("Ünïcode word sword WORD words-word"));
        QCOMPARE(m_edit->findText(needle, start, length, matchCase, wholeWord), found);
    }

    void linesAndCaretWithoutWrap()
    {
        m_edit->setWordWrap(false);
        m_edit->setText(sample);
        QCOMPARE(m_edit->lineIndex(0), 0);
        QCOMPARE(m_edit->lineIndex(1), sample.indexOf(QLatin1Char('s')));
        QCOMPARE(m_edit->lineIndex(3), sample.lastIndexOf(QLatin1Char('\n')) + 1);
        QCOMPARE(m_edit->lineIndex(4), -1);
        const qsizetype inSecond = sample.indexOf(QStringLiteral("line"));
        m_edit->select(inSecond, 0);
        QCOMPARE(m_edit->caretPos(), QPoint(7, 1));
        QCOMPARE(m_edit->lineIndex(-1), sample.indexOf(QStringLiteral("second")));
        // The caret is the later end of a selection.
        m_edit->select(2, sample.indexOf(QStringLiteral("line")) - 2);
        QCOMPARE(m_edit->caretPos(), QPoint(7, 1));
    }

    void wrappedRowsAreLinesOfTheirOwn()
    {
        m_edit->setWordWrap(true);
        QString paragraph;
        for (int i = 0; i < 60; ++i)
            paragraph += QStringLiteral("word%1 ").arg(i);
        m_edit->setText(paragraph + QStringLiteral("\nnext"));
        QTRY_VERIFY(m_edit->displayLineCount() > 3);
        const int rows = m_edit->displayLineCount() - 1;

        qsizetype previous = -1;
        for (int row = 0; row < rows; ++row) {
            const qsizetype start = m_edit->lineIndex(row);
            QVERIFY(start > previous);
            previous = start;
            m_edit->select(start, 0);
            QCOMPARE(m_edit->caretPos(), QPoint(0, row));
            m_edit->select(start + 2, 0);
            QCOMPARE(m_edit->caretPos(), QPoint(2, row));
        }
        QCOMPARE(m_edit->lineIndex(rows), paragraph.size() + 1);
        QCOMPARE(m_edit->lineIndex(rows + 1), -1);
    }

    // While no line can be as wide as the view, the component does not wrap;
    // whatever makes a line wider than the view makes it wrap again.
    void wrapsAsSoonAsALineCanWrap_data()
    {
        QTest::addColumn<QString>("change");
        for (const char* change : {"typed", "paragraph inserted", "line break deleted",
                                   "narrower view", "bigger font", "zoomed in", "tabs inserted"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }
    void wrapsAsSoonAsALineCanWrap()
    {
        QFETCH(QString, change);
        m_edit->setWordWrap(true);
        // Four lines about half as wide as the view.
        const QString half = QStringLiteral("abc defgh ijk lmnop qrs tuvwx yz");
        m_edit->setText(QStringList{half, half, half, half}.join(QLatin1Char('\n')));
        QCOMPARE(m_edit->displayLineCount(), 4);
        m_edit->select(half.size(), 0);
        QCOMPARE(m_edit->caretPos(), QPoint(int(half.size()), 0));
        QCOMPARE(m_edit->lineIndex(3), 3 * (half.size() + 1));

        QWidget* view = m_edit->view();
        if (change == QLatin1String("typed"))
            QTest::keyClicks(view, QStringLiteral(" and some more words typed on"));
        else if (change == QLatin1String("paragraph inserted"))
            m_edit->lines().insert(2, half + QLatin1Char(' ') + half);
        else if (change == QLatin1String("line break deleted"))
            QTest::keyClick(view, Qt::Key_Delete);
        else if (change == QLatin1String("narrower view"))
            m_edit->resize(m_edit->width() / 2, m_edit->height());
        else if (change == QLatin1String("bigger font"))
            m_edit->setEditorFont(QFont(m_edit->editorFont().family(), 20));
        else if (change == QLatin1String("zoomed in"))
            m_edit->view()->SendScintilla(QsciScintillaBase::SCI_SETZOOM, 10);
        else
            m_edit->lines().insert(1, QStringLiteral("\t\t\t\t\t\t\tx"));

        QTRY_VERIFY(m_edit->displayLineCount() > m_edit->lines().count());
        // The caret's row and the rows' starts follow the wrapping.
        m_edit->select(m_edit->textLength(), 0);
        const QPoint end = m_edit->caretPos();
        QCOMPARE(end.y(), m_edit->displayLineCount() - 1);
        QCOMPARE(m_edit->lineIndex(end.y()) + end.x(), m_edit->textLength());
    }

    // Blanks are styled apart from words (see BlankStyle), byte by byte, both
    // when the text is set and when a blank is typed.
    void everyByteGetsItsStyle_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("typed");
        QTest::newRow("set") << QStringLiteral("ab cd\te ") << QString();
        QTest::newRow("typed") << QStringLiteral("abc") << QStringLiteral(" x ");
    }
    void everyByteGetsItsStyle()
    {
        QFETCH(QString, text);
        QFETCH(QString, typed);
        using B = QsciScintillaBase;
        m_edit->setText(text);
        m_edit->select(text.size(), 0);
        for (const QChar c : typed) {
            QTest::sendKeyEvent(QTest::Click, m_edit->view(), Qt::Key_unknown, QString(c),
                                Qt::NoModifier);
            m_edit->view()->SendScintilla(B::SCI_COLOURISE, 0, -1);
        }
        m_edit->view()->SendScintilla(B::SCI_COLOURISE, 0, -1);
        const QByteArray bytes = (text + typed).toUtf8();
        for (int i = 0; i < bytes.size(); ++i) {
            const bool blank = bytes[i] == ' ' || bytes[i] == '\t';
            QCOMPARE(m_edit->view()->SendScintilla(B::SCI_GETSTYLEAT, i),
                     long(blank ? platform::BlankStyle : 0));
        }
    }

    // Plain text from a size on keeps no style per byte: it reads, wraps and
    // takes typing as a styled document does, and a rich-text file loaded into
    // the same editor afterwards has its formatting again.
    void bigPlainTextKeepsNoStyles()
    {
        using B = QsciScintillaBase;
        constexpr unsigned SetStylesStored = 9100; // our component's own message
        if (m_edit->view()->SendScintilla(SetStylesStored, 1L) == 0)
            QSKIP("the system's QScintilla keeps a style per byte");
        QTemporaryDir dir;
        QString text;
        for (int i = 0; i < 40; ++i)
            // Runs of blanks, so that some rows end inside them.
            text +=
                QStringLiteral("%1 words\tand more    words on a  line that   wraps at last é\n")
                    .arg(i)
                    .repeated(1 + i % 3);
        const QString path = dir.filePath(QStringLiteral("big.txt"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();

        m_edit->setWordWrap(true);
        RichEdit::setUnstyledFrom(1000);
        {
            const auto restore =
                qScopeGuard([] { RichEdit::setUnstyledFrom(qsizetype(256) << 20); });
            m_edit->loadFromFile(path);
        }
        auto* view = m_edit->view();
        QVERIFY(view->SendScintilla(B::SCI_GETDOCUMENTOPTIONS) & B::SC_DOCUMENTOPTION_STYLES_NONE);

        RichEdit styled;
        styled.resize(m_edit->size());
        styled.show();
        QVERIFY(QTest::qWaitForWindowExposed(&styled));
        styled.setWordWrap(true);
        styled.loadFromFile(path);
        QCOMPARE(styled.view()->SendScintilla(B::SCI_GETDOCUMENTOPTIONS), 0L);
        QCOMPARE(m_edit->text(), styled.text());
        // The same rows at every width (some end inside a run of blanks) and the
        // caret in the same place.
        for (int width = 250; width < 370; width += 3) {
            m_edit->resize(width, 300);
            styled.resize(width, 300);
            // Asking for a row past the end wraps everything still pending.
            QCOMPARE(m_edit->lineIndex(1 << 20), -1);
            QCOMPARE(styled.lineIndex(1 << 20), -1);
            const int rows = styled.displayLineCount();
            QVERIFY(rows > m_edit->lines().count());
            QCOMPARE(m_edit->displayLineCount(), rows);
            for (int row = 0; row < rows; ++row) {
                const qsizetype start = styled.lineIndex(row);
                QCOMPARE(m_edit->lineIndex(row), start);
                m_edit->select(start + 3, 0);
                styled.select(start + 3, 0);
                QCOMPARE(m_edit->caretPos(), styled.caretPos());
            }
        }
        m_edit->select(5, 0);
        QTest::keyClicks(view, QStringLiteral("typed "));
        QCOMPARE(m_edit->text(), text.left(5) + QStringLiteral("typed ") + text.mid(5));

        m_edit->loadFromFile(QStringLiteral(NOTELOOM_FIXTURES "/rtf/basic.rtf"));
        QCOMPARE(view->SendScintilla(B::SCI_GETDOCUMENTOPTIONS), 0L);
        QVERIFY(m_edit->formatAt(m_edit->text().indexOf(QStringLiteral("bold"))).bold);
    }

    // A line of many thousand characters is laid out again only around an edit;
    // afterwards every character must sit where a fresh layout of the same text
    // puts it, in every row, with word wrap on and off.
    void aLongLineLaysOutAsANewOneWould_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("font");
        for (bool wrap : {true, false}) {
            for (const char* edit : {"type at start", "type in middle", "type at end",
                                     "backspace in middle", "delete words", "replace a word",
                                     "break and join", "tab in middle", "undo and redo"})
                QTest::addRow("%s, %s", wrap ? "wrap" : "no wrap", edit)
                    << wrap << QString::fromLatin1(edit) << QString();
            // A font that kerns sets a pair closer inside a piece measured at
            // once than across two pieces: a run without blanks must be
            // measured in the pieces a new layout cuts it into.
            for (const char* font : {"DejaVu Sans", "DejaVu Serif"})
                for (const char* edit : {"type in middle", "backspace in middle", "replace a word"})
                    QTest::addRow("%s, %s, %s, no blanks", wrap ? "wrap" : "no wrap", edit, font)
                        << wrap << QString::fromLatin1(edit) << QString::fromLatin1(font);
        }
    }
    void aLongLineLaysOutAsANewOneWould()
    {
        QFETCH(bool, wrap);
        QFETCH(QString, edit);
        QFETCH(QString, font);
        using B = QsciScintillaBase;
        QString line;
        for (int i = 0; line.size() < 12000; ++i) {
            if (!font.isEmpty() && line.size() > 4500 && line.size() < 9500)
                line += QStringLiteral("AVATarToYaWaLTffi."); // kerning pairs, no blank
            else
                line +=
                    (i % 37 == 0 ? QStringLiteral("Straße ") : QStringLiteral("w%1 ").arg(i % 9));
        }
        line.insert(40, QLatin1Char('\t')); // before every edit
        if (!font.isEmpty())
            m_edit->setEditorFont(QFont(font, 10));
        m_edit->setWordWrap(wrap);
        m_edit->setText(line + QStringLiteral("\nshort"));
        auto* view = m_edit->view();
        const auto settle = [] { QCoreApplication::processEvents(); };
        const auto at = [&](qsizetype position) {
            m_edit->select(position, 0);
            settle();
        };
        settle();

        if (edit == QLatin1String("type at start")) {
            at(0);
            QTest::keyClicks(view, QStringLiteral("ab cd"));
        } else if (edit == QLatin1String("type in middle")) {
            at(6001);
            // One character at a time, laid out after each (keyClicks takes ASCII only).
            for (const QChar c : QStringLiteral("x yé")) {
                QTest::sendKeyEvent(QTest::Click, view, Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
                settle();
            }
        } else if (edit == QLatin1String("type at end")) {
            at(line.size());
            QTest::keyClicks(view, QStringLiteral(" the end"));
        } else if (edit == QLatin1String("backspace in middle")) {
            at(7000);
            for (int i = 0; i < 5; ++i) {
                QTest::keyClick(view, Qt::Key_Backspace);
                settle();
            }
        } else if (edit == QLatin1String("delete words")) {
            m_edit->select(3000, 250);
            settle();
            QTest::keyClick(view, Qt::Key_Delete);
        } else if (edit == QLatin1String("replace a word")) {
            m_edit->select(9000, 3);
            settle();
            QTest::keyClicks(view, QStringLiteral("longer words here"));
        } else if (edit == QLatin1String("break and join")) {
            at(5000);
            QTest::keyClick(view, Qt::Key_Return);
            settle();
            QTest::keyClick(view, Qt::Key_Backspace);
        } else if (edit == QLatin1String("tab in middle")) {
            at(8000);
            QTest::keyClick(view, Qt::Key_Tab);
        } else {
            at(4000);
            QTest::keyClicks(view, QStringLiteral("abc"));
            settle();
            view->SendScintilla(B::SCI_UNDO);
            settle();
            view->SendScintilla(B::SCI_REDO);
        }
        settle();

        RichEdit fresh;
        fresh.resize(m_edit->size());
        fresh.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fresh));
        fresh.setEditorFont(m_edit->editorFont());
        fresh.setWordWrap(wrap);
        fresh.setText(m_edit->text());
        settle();
        QCOMPARE(fresh.text(), m_edit->text());

        auto* other = fresh.view();
        for (auto* v : {view, other}) {
            v->SendScintilla(B::SCI_SETFIRSTVISIBLELINE, 0);
            v->SendScintilla(B::SCI_SETXOFFSET, 0);
        }
        settle();
        QCOMPARE(view->SendScintilla(B::SCI_WRAPCOUNT, 0),
                 other->SendScintilla(B::SCI_WRAPCOUNT, 0));
        const long end = view->SendScintilla(B::SCI_GETLINEENDPOSITION, 0);
        for (long position = 0; position <= end;
             position = position == end ? end + 1 : std::min(end, position + 53)) {
            const long mine = view->SendScintilla(B::SCI_POINTXFROMPOSITION, 0, position);
            const long theirs = other->SendScintilla(B::SCI_POINTXFROMPOSITION, 0, position);
            const long mineY = view->SendScintilla(B::SCI_POINTYFROMPOSITION, 0, position);
            const long theirsY = other->SendScintilla(B::SCI_POINTYFROMPOSITION, 0, position);
            if (mine != theirs || mineY != theirsY)
                QFAIL(qPrintable(QStringLiteral("byte %1 at (%2, %3), new layout (%4, %5)")
                                     .arg(position)
                                     .arg(mine)
                                     .arg(mineY)
                                     .arg(theirs)
                                     .arg(theirsY)));
        }
    }

    // Lines of plain ASCII in a fixed-pitch font get their rows counted without
    // being laid out; the count must be the one the layout gives, at every view
    // width (so that words end exactly at the margin for any character width),
    // with runs of spaces and words longer than a row.
    void rowsCountedWithoutLayoutMatchTheLayout()
    {
        using B = QsciScintillaBase;
        m_edit->setWordWrap(true);
        QStringList lines;
        quint32 seed = 7;
        const auto next = [&seed](quint32 below) {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 16) % below;
        };
        for (int i = 0; i < 120; ++i) {
            QString line(int(next(4)) / 3 * 2, QLatin1Char(' '));
            const int length = 1 + int(next(200));
            while (line.size() < length) {
                const int word = 1 + int(next(i % 10 == 0 ? 90 : 12));
                for (int c = 0; c < word; ++c)
                    line += QLatin1Char(char('a' + next(26)));
                line += QString(1 + int(next(8)) / 5, QLatin1Char(' '));
                if (next(9) == 0)
                    line += QStringLiteral(".,;-");
            }
            lines << line.left(length);
        }
        m_edit->setText(lines.join(QLatin1Char('\n')));
        auto* view = m_edit->view();
        const long height = view->SendScintilla(B::SCI_TEXTHEIGHT, 0);
        int wrapped = 0;
        for (int width = 250; width < 400; ++width) {
            m_edit->resize(width, 300);
            QCoreApplication::processEvents();
            QVERIFY(m_edit->lineIndex(m_edit->displayLineCount() - 1) > 0); // wraps all
            for (int line = 0; line + 1 < lines.size(); ++line) {
                const long start = view->SendScintilla(B::SCI_POSITIONFROMLINE, line);
                const long end = view->SendScintilla(B::SCI_GETLINEENDPOSITION, line);
                const long laidOut = (view->SendScintilla(B::SCI_POINTYFROMPOSITION, 0, end) -
                                      view->SendScintilla(B::SCI_POINTYFROMPOSITION, 0, start)) /
                                         height +
                                     1;
                // The rows wrapping gave the line (SCI_WRAPCOUNT would lay it out).
                const long counted = view->SendScintilla(B::SCI_VISIBLEFROMDOCLINE, line + 1) -
                                     view->SendScintilla(B::SCI_VISIBLEFROMDOCLINE, line);
                if (counted != laidOut)
                    QFAIL(
                        qPrintable(QStringLiteral("width %1, line %2: %3 rows counted, %4 laid out")
                                       .arg(width)
                                       .arg(line)
                                       .arg(counted)
                                       .arg(laidOut)));
                wrapped += laidOut > 1;
            }
        }
        QVERIFY(wrapped > 1000); // the edge cases above are really reached
    }

    // Columns are counted from the nearest known place (the line's start or
    // end, or the last column worked out, kept across edits): after every
    // kind of edit, before and after that place, on its line and above it, the
    // caret's column and the character positions must be what the text says.
    void caretColumnFollowsEveryEdit_data()
    {
        QTest::addColumn<bool>("wrap");
        QTest::newRow("no wrap") << false;
        QTest::newRow("wrap") << true;
    }
    void caretColumnFollowsEveryEdit()
    {
        QFETCH(bool, wrap);
        auto* view = m_edit->view();
        m_edit->setWordWrap(wrap);
        QString line;
        for (int i = 0; line.size() < 3000; ++i)
            line += i % 5 == 0 ? QStringLiteral("😀é ") : QStringLiteral("word%1 ").arg(i);
        m_edit->setText(QStringLiteral("first é\n") + line + QStringLiteral("\nlast"));
        quint32 seed = 11;
        const auto next = [&seed](quint32 below) {
            seed = seed * 1103515245u + 12345u;
            return qsizetype((seed >> 16) % below);
        };
        const QStringList typed{QStringLiteral("x"), QStringLiteral("😀"), QStringLiteral("é"),
                                QStringLiteral("\n"), QStringLiteral(" ")};
        for (int step = 0; step < 150; ++step) {
            const QString text = m_edit->text();
            qsizetype position = next(quint32(text.size() + 1));
            if (position < text.size() && text.at(position).isLowSurrogate())
                --position;
            const qsizetype kind = next(6);
            if (kind == 0) { // select a stretch and delete it
                m_edit->select(position, std::min<qsizetype>(next(40), text.size() - position));
                QTest::keyClick(view, Qt::Key_Delete);
            } else if (kind == 1) {
                m_edit->select(position, 0);
                QTest::keyClick(view, Qt::Key_Backspace);
            } else if (kind == 2) {
                m_edit->select(position, 0);
                QTest::keyClick(view, Qt::Key_Delete);
            } else if (kind == 3) {
                m_edit->select(position, 0);
            } else {
                m_edit->select(position, 0);
                QTest::sendKeyEvent(QTest::Click, view, Qt::Key_unknown,
                                    typed.at(next(quint32(typed.size()))), Qt::NoModifier);
            }
            QCoreApplication::processEvents();
            // The truth, from the text alone.
            const QString now = m_edit->text();
            const qsizetype caret = m_edit->selStart() + m_edit->selLength();
            const qsizetype byte = now.left(caret).toUtf8().size();
            QCOMPARE(view->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND), long(byte));
            const QPoint at = m_edit->caretPos();
            if (!wrap)
                QCOMPARE(at.x(), caret - (now.lastIndexOf(QLatin1Char('\n'), caret - 1) + 1));
            QCOMPARE(m_edit->lineIndex(at.y()) + at.x(), caret);
        }
    }

    // A tab in a line's indentation indents the line; anywhere after its first
    // character that is no blank, it is a tab character. A backspace deletes
    // one character (the component's patches decide both without counting
    // columns from the line's start).
    void tabAndBackspaceKnowTheIndentation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("expected"); // "indented": blanks, then the text unchanged
        const int tab = Qt::Key_Tab;
        const int backspace = Qt::Key_Backspace;
        QTest::newRow("tab at the line start") << "  abc" << 0 << tab << "indented";
        QTest::newRow("tab inside the blanks") << "  abc" << 1 << tab << "indented";
        QTest::newRow("tab at the first letter") << "\t abc" << 2 << tab << "indented";
        QTest::newRow("tab after the first letter") << "  abc" << 3 << tab << "  a\tbc";
        QTest::newRow("tab after a wide character") << "\t\u00e9x" << 2 << tab << "\t\u00e9\tx";
        QTest::newRow("tab in a blank line") << "   " << 3 << tab << "indented";
        QTest::newRow("backspace in the blanks") << "\t abc" << 1 << backspace << " abc";
        QTest::newRow("backspace after a letter") << "  abc" << 4 << backspace << "  ac";
    }
    void tabAndBackspaceKnowTheIndentation()
    {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(int, key);
        QFETCH(QString, expected);
        m_edit->setText(text);
        m_edit->select(caret, 0);
        QTest::keyClick(m_edit->view(), Qt::Key(key));
        const QString now = m_edit->text();
        if (expected == QLatin1String("indented")) {
            const QString rest = text.trimmed();
            QVERIFY2(now.endsWith(rest) && now.chopped(rest.size()).trimmed().isEmpty(),
                     qPrintable(now));
            QVERIFY2(now.size() > text.size() ||
                         now.count(QLatin1Char('\t')) > text.count(QLatin1Char('\t')),
                     qPrintable(now));
        } else {
            QCOMPARE(now, expected);
        }
    }

    // The caret panel asks for the caret's row and column whenever the display
    // lines move. On a wrapped row of characters of two or three bytes (no
    // blank to break at) that answer must come, be right, and leave the idle
    // editor painting nothing.
    void anIdleWrappedLineMakesNoRepaint_data()
    {
        QTest::addColumn<QString>("text");
        QString greek;
        for (int i = 0; i < 20000; ++i)
            greek += QChar(0x03b1 + i % 24);
        QTest::newRow("CJK, three bytes") << QString(20000, QChar(0x6f22));
        QTest::newRow("Greek, two bytes") << greek;
    }
    void anIdleWrappedLineMakesNoRepaint()
    {
        QFETCH(QString, text);
        auto* view = m_edit->view();
        // The caret's blinking is the one repaint an idle editor makes.
        view->SendScintilla(QsciScintillaBase::SCI_SETCARETPERIOD, 0);
        QPoint caret;
        const auto askCaret = [&] { caret = m_edit->caretPos(); };
        connect(m_edit, &RichEdit::displayLinesChanged, m_edit, askCaret);
        connect(m_edit, &RichEdit::selectionChanged, m_edit, askCaret);
        m_edit->setWordWrap(true);
        m_edit->setText(text + QStringLiteral("\nshort"));
        const qsizetype position = text.size() / 2 + 1;
        m_edit->select(position, 0);
        QTRY_VERIFY(caret.y() > 0);
        QCOMPARE(m_edit->lineIndex(caret.y()) + caret.x(), position);

        PaintCounter paints(view->viewport());
        // Settled: a fifth of a second without a paint (wrapping has long ended).
        for (int round = 0; round < 25 && (round == 0 || paints.count > 0); ++round) {
            paints.count = 0;
            QTest::qWait(200);
        }
        paints.count = 0;
        QTest::qWait(500);
        QCOMPARE(paints.count, 0);
        QCOMPARE(m_edit->lineIndex(caret.y()) + caret.x(), position);
    }

    void paragraphView()
    {
        struct Case
        {
            const char* text;
            int count;
        } cases[] = {{"", 0}, {"a", 1}, {"a\n", 1}, {"a\r\nb", 2}, {"a\n\n", 2}};
        for (const Case& c : cases) {
            m_edit->setText(QString::fromUtf8(c.text));
            QCOMPARE(m_edit->lines().count(), c.count);
        }

        m_edit->setText(QStringLiteral("one\r\ntwo"));
        RichEdit::Lines lines = m_edit->lines();
        QCOMPARE(lines.at(1), QStringLiteral("two"));
        lines.add(QStringLiteral("three"));
        lines.insert(0, QStringLiteral("zero"));
        lines.remove(2);
        QCOMPARE(m_edit->text(), QStringLiteral("zero\none\r\nthree\n"));
        QVERIFY_THROWS_EXCEPTION(platform::PlatformError, lines.at(3));
        QVERIFY(m_edit->isModified());
    }

    void fileRoundTripKeepsEveryByte()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("mixed.txt"));
        const QByteArray bytes("caf\xc3\xa9\r\nnul\0here\nlast\r", 21);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        m_edit->loadFromFile(path);
        QVERIFY(!m_edit->isModified());
        QCOMPARE(m_edit->textLength(), 20);
        QCOMPARE(m_edit->lines().at(1), QString::fromUtf8("nul\0here", 8));
        m_edit->saveToFile(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);

        QVERIFY_THROWS_EXCEPTION(platform::PlatformError,
                                 m_edit->loadFromFile(dir.filePath(QStringLiteral("none"))));
    }

    // Rich text: shown formatted through styles, saved as plain text.
    void rtfFileIsShownFormatted()
    {
        m_edit->loadFromFile(QStringLiteral(NOTELOOM_FIXTURES "/rtf/wordpad.rtf"));
        QVERIFY(m_edit->hasRichFormatting());
        QVERIFY(!m_edit->isModified());
        const QString text = m_edit->text();
        QVERIFY(text.startsWith(QStringLiteral("Plain Bold Italic Under Red Big Times\n")));
        QVERIFY(text.contains(QStringLiteral("Привет 😀 café Пр\n")));
        QVERIFY(!text.contains(QStringLiteral("Header")));

        const auto at = [&](const QString& word) {
            const qsizetype position = text.indexOf(word);
            return m_edit->formatAt(position);
        };
        QVERIFY(at(QStringLiteral("Bold")).bold);
        QVERIFY(!at(QStringLiteral("Plain")).bold);
        QVERIFY(at(QStringLiteral("Italic")).italic);
        QVERIFY(at(QStringLiteral("Under")).underline);
        QCOMPARE(at(QStringLiteral("Red")).color, QColor(255, 0, 0));
        QCOMPARE(at(QStringLiteral("Big")).face, QStringLiteral("Times New Roman"));
        QCOMPARE(at(QStringLiteral("Big")).halfPoints, 32);
        // The blank inside a run is shown in that run's format.
        QCOMPARE(at(QStringLiteral(" Times")), at(QStringLiteral("Big")));
        QCOMPARE(at(QStringLiteral("link")).color, QColor(0, 0, 255));

        // The editor's other commands work on the shown text.
        QCOMPARE(m_edit->findText(QStringLiteral("café"), 0, -1, true, false),
                 text.indexOf(QStringLiteral("café")));
        m_edit->setWordWrap(true);
        QCOMPARE(m_edit->lineIndex(1), text.indexOf(QStringLiteral("Привет")));
    }

    void rtfDocumentIsSavedAsPlainText()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("basic.rtf"));
        QVERIFY(QFile::copy(QStringLiteral(NOTELOOM_FIXTURES "/rtf/basic.rtf"), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        m_edit->loadFromFile(path);
        m_edit->saveToFile(path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray eol = m_edit->lineBreak().toLatin1();
        QCOMPARE(file.readAll(),
                 QByteArray("Hello bold and italic") + eol + "second" + eol + "line\tend");
        QCOMPARE(m_edit->textFormat().encoding, platform::TextFormat::Encoding::Utf8);
        QVERIFY(!m_edit->textFormat().bom);
        // Loaded again, the saved file is plain text.
        m_edit->loadFromFile(path);
        QVERIFY(!m_edit->hasRichFormatting());
    }

    void fontOrTextColourReplacesTheLoadedFormatting_data()
    {
        QTest::addColumn<bool>("font");
        QTest::newRow("font") << true;
        QTest::newRow("text colour") << false;
    }

    void fontOrTextColourReplacesTheLoadedFormatting()
    {
        QFETCH(bool, font);
        m_edit->loadFromFile(QStringLiteral(NOTELOOM_FIXTURES "/rtf/basic.rtf"));
        const qsizetype bold = m_edit->text().indexOf(QStringLiteral("bold"));
        QVERIFY(m_edit->formatAt(bold).bold);
        // The background is no format of the text: it keeps the formatting.
        m_edit->setBackgroundColor(Qt::yellow);
        QVERIFY(m_edit->formatAt(bold).bold);

        if (font)
            m_edit->setEditorFont(QFont(QStringLiteral("Courier New"), 14));
        else
            m_edit->setTextColor(Qt::darkGreen);
        QVERIFY(!m_edit->hasRichFormatting());
        const platform::RtfCharFormat now = m_edit->formatAt(bold);
        QCOMPARE(now, m_edit->formatAt(0));
        QVERIFY(!now.bold);
        QCOMPARE(now.color, m_edit->textColor());
        QCOMPARE(now.face, m_edit->editorFont().family());
        QVERIFY(!m_edit->isModified());
    }

    void moreFormatsThanStylesUseTheNearest()
    {
        // 200 sizes, each on ten characters, and one size on a single one.
        QByteArray rtf("{\\rtf1 ");
        for (int size = 20; size < 420; size += 2)
            rtf += "\\fs" + QByteArray::number(size) + " xxxxxxxxxx";
        rtf += "\\fs21 y\\fs20 z}";
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("many.rtf"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(rtf);
        file.close();

        m_edit->loadFromFile(path);
        const QString text = m_edit->text();
        QCOMPARE(text.size(), 200 * 10 + 2);
        QCOMPARE(m_edit->formatAt(0).halfPoints, 20);
        QCOMPARE(m_edit->formatAt(10).halfPoints, 22);
        const int y = m_edit->formatAt(text.indexOf(u'y')).halfPoints;
        QVERIFY2(y == 20 || y == 22, qPrintable(QString::number(y)));
        // Sizes past the styles there are are shown in the nearest one: the
        // largest size shown, for the largest size of the file.
        QSet<int> shown;
        for (int run = 0; run < 200; ++run)
            shown.insert(m_edit->formatAt(run * 10).halfPoints);
        QVERIFY(shown.size() < 200);
        QCOMPARE(m_edit->formatAt(199 * 10).halfPoints,
                 *std::max_element(shown.begin(), shown.end()));
    }

    void typingInRichTextKeepsTheOtherRuns()
    {
        m_edit->loadFromFile(QStringLiteral(NOTELOOM_FIXTURES "/rtf/basic.rtf"));
        m_edit->setSelStart(0);
        QTest::keyClicks(m_edit->view(), QStringLiteral("typed "));
        QCOMPARE(m_edit->text().left(12), QStringLiteral("typed Hello "));
        QVERIFY(m_edit->isModified());
        m_edit->view()->viewport()->repaint();
        QVERIFY(m_edit->formatAt(m_edit->text().indexOf(QStringLiteral("bold"))).bold);
        QVERIFY(m_edit->formatAt(m_edit->text().indexOf(QStringLiteral("italic"))).italic);
    }

    void screenReadersSeeTheText()
    {
        m_edit->setText(sample);
        m_edit->select(5, 2);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(m_edit->view());
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::EditableText);
        QAccessibleTextInterface* text = accessible->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), sample.size());
        QCOMPARE(text->text(0, int(sample.size())), sample);
        QCOMPARE(text->cursorPosition(), 7);
        int start = 0;
        int end = 0;
        text->selection(0, &start, &end);
        // Half a surrogate pair stands for the whole character.
        QCOMPARE(QPoint(start, end), QPoint(4, 7));
        QCOMPARE(text->textAtOffset(int(sample.indexOf(QStringLiteral("line"))),
                                    QAccessible::LineBoundary, &start, &end),
                 QStringLiteral("second line é\n"));
    }

    // Every boundary query a screen reader makes, answered from the line that
    // holds the offset, against a plain reading of the whole text: segments
    // of a word or sentence run between the starts and ends of items (the
    // ends of the text and of its lines count as both), a line runs to its
    // line break, and a character is one. The texts start with what cannot start a word, where
    // a walk over the whole text used to loop for ever.
    void everyBoundaryQueryIsAnsweredAndBounded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("boundary");
        QTest::addColumn<int>("where");
        const QStringList texts = {QString(),
                                   QStringLiteral("a"),
                                   QStringLiteral(" abc"),
                                   QStringLiteral("\nabc"),
                                   QStringLiteral("(abc) def"),
                                   QStringLiteral("abc def"),
                                   QStringLiteral("abc\n"),
                                   QStringLiteral("# Title here. Then more.\n\"quoted\" text")};
        const struct
        {
            QAccessible::TextBoundaryType type;
            const char* name;
        } boundaries[] = {{QAccessible::CharBoundary, "char"},
                          {QAccessible::WordBoundary, "word"},
                          {QAccessible::SentenceBoundary, "sentence"},
                          {QAccessible::LineBoundary, "line"}};
        const char* wheres[] = {"at", "before", "after"};
        for (const QString& text : texts)
            for (const int offset : {0, int(text.size() / 2), int(text.size())})
                for (const auto& boundary : boundaries)
                    for (int where = 0; where < 3; ++where)
                        QTest::addRow("\"%s\" %d %s %s",
                                      qPrintable(QString(text).replace(u'\n', u'|')), offset,
                                      boundary.name, wheres[where])
                            << text << offset << int(boundary.type) << where;
    }

    void everyBoundaryQueryIsAnsweredAndBounded()
    {
        QFETCH(QString, text);
        QFETCH(int, offset);
        QFETCH(int, boundary);
        QFETCH(int, where);
        const auto type = QAccessible::TextBoundaryType(boundary);
        m_edit->setText(text);
        QAccessibleTextInterface* accessible =
            QAccessible::queryAccessibleInterface(m_edit->view())->textInterface();

        // The slow reading: every segment of the whole text, in order.
        QList<int> edges = {0};
        const int size = int(text.size());
        if (type == QAccessible::LineBoundary) {
            for (int i = 0; i < size; ++i)
                if (text.at(i) == u'\n')
                    edges.append(i + 1);
        } else if (type == QAccessible::CharBoundary) {
            for (int i = 1; i < size; ++i)
                edges.append(i);
        } else {
            QTextBoundaryFinder finder(type == QAccessible::WordBoundary
                                           ? QTextBoundaryFinder::Word
                                           : QTextBoundaryFinder::Sentence,
                                       text);
            // A line's start is one too: no piece runs on into the next line.
            for (int i = 1; i < size; ++i) {
                finder.setPosition(i);
                if (text.at(i - 1) == u'\n' ||
                    finder.boundaryReasons() &
                        (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem))
                    edges.append(i);
            }
        }
        // A text that ends in a line break ends with an empty line.
        if (edges.last() != size || size == 0 ||
            (type == QAccessible::LineBoundary && text.endsWith(u'\n')))
            edges.append(size);
        // The segment holding the offset; at the end of the text an empty one,
        // but for a line, which is the last line.
        const auto holding = [&](int at) -> QPair<int, int> {
            if (at >= size && type != QAccessible::LineBoundary)
                return {size, size};
            for (int i = 0; i + 1 < edges.size(); ++i)
                if (at < edges.at(i + 1) || i + 2 == edges.size())
                    return {edges.at(i), edges.at(i + 1)};
            return {size, size};
        };
        QPair<int, int> expected = holding(offset);
        if (where == 1)
            expected = expected.first > 0 ? holding(expected.first - 1) : QPair<int, int>(0, 0);
        else if (where == 2)
            expected =
                expected.second < size ? holding(expected.second) : QPair<int, int>(size, size);

        int start = -1;
        int end = -1;
        const QString answer = where == 0 ? accessible->textAtOffset(offset, type, &start, &end)
                               : where == 1
                                   ? accessible->textBeforeOffset(offset, type, &start, &end)
                                   : accessible->textAfterOffset(offset, type, &start, &end);
        QVERIFY(0 <= start && start <= end && end <= size);
        QCOMPARE(answer, text.mid(start, end - start));
        QCOMPARE((QPair<int, int>(start, end)), expected);
    }

    // Formatting runs: none are exposed, and the run given holds the offset
    // asked about, so a screen reader reads each line whole.
    void theAttributeRunHoldsTheOffset()
    {
        m_edit->setText(sample);
        QAccessibleTextInterface* text =
            QAccessible::queryAccessibleInterface(m_edit->view())->textInterface();
        for (int k = 0; k < sample.size(); ++k) {
            int start = -1;
            int end = -1;
            QCOMPARE(text->attributes(k, &start, &end), QString());
            QVERIFY2(start <= k && k < end, qPrintable(QString::number(k)));
        }
    }

    void screenReadersCanEditTheText()
    {
        m_edit->setText(sample);
        m_edit->setModified(false);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(m_edit->view());
        QAccessibleEditableTextInterface* editable = accessible->editableTextInterface();
        QVERIFY(editable);
        QAccessible::State state = accessible->state();
        QVERIFY(state.multiLine);
        QVERIFY(state.editable);
        QVERIFY(!state.readOnly);
        m_edit->setFocus();
        QTRY_VERIFY(accessible->state().focused);

        // In characters: the emoji before "Straße" is two of them.
        const int at = int(sample.indexOf(QStringLiteral("Straße")));
        editable->replaceText(at, at + 6, QStringLiteral("Weg"));
        editable->insertText(0, QStringLiteral("¡"));
        editable->deleteText(1, 2);
        QString expected = sample;
        expected.replace(QStringLiteral("Straße"), QStringLiteral("Weg")).replace(0, 1, u"¡"_qs);
        QCOMPARE(m_edit->text(), expected);
        QVERIFY(m_edit->isModified());
        // Ordinary edits: undone as typing is.
        m_edit->undo();
        m_edit->undo();
        m_edit->undo();
        QCOMPARE(m_edit->text(), sample);

        m_edit->setConcealed(true);
        editable->insertText(0, QStringLiteral("x"));
        editable->deleteText(0, 3);
        QVERIFY(!accessible->state().editable);
        m_edit->setConcealed(false);
        m_edit->view()->setReadOnly(true);
        editable->replaceText(0, 3, QStringLiteral("x"));
        QVERIFY(accessible->state().readOnly);
        QVERIFY(!accessible->state().editable);
        m_edit->view()->setReadOnly(false);
        QCOMPARE(m_edit->text(), sample);
    }

    // What a screen reader hears of typing, deleting and moving the caret, in
    // characters; a Replace All is one change, and a concealed editor says nothing.
    void editsAndCaretMovesAreAnnounced()
    {
        m_edit->setText(sample);
        m_edit->setFocus();
        const int lineStart = int(sample.indexOf(QLatin1Char('\n'))) + 1;
        m_edit->setSelStart(lineStart + 6); // after "second"
        QCoreApplication::processEvents();

        AnnouncedEvents heard;
        // Caret moves are told once a frame: keys typed faster come together.
        for (const int key :
             {int(Qt::Key_X), int(Qt::Key_Y), int(Qt::Key_Backspace), int(Qt::Key_Home)}) {
            QTest::keyClick(m_edit->view(), Qt::Key(key));
            QCoreApplication::processEvents();
        }
        const auto [edits, carets] = heard.take();
        const QStringList expectedEdits = {
            QStringLiteral("insert %1 x").arg(lineStart + 6),
            QStringLiteral("insert %1 y").arg(lineStart + 7),
            QStringLiteral("remove %1 y").arg(lineStart + 7),
        };
        QCOMPARE(edits, expectedEdits);
        QCOMPARE(carets, (QList<int>{lineStart + 7, lineStart + 8, lineStart + 7, lineStart}));

        m_edit->replaceAll(QStringLiteral("e"), QStringLiteral("E"), 0, true, false);
        QCoreApplication::processEvents();
        const QString firstHit = QString::number(sample.indexOf(QLatin1Char('e')));
        QCOMPARE(heard.take().first, QStringList{QStringLiteral("update %1 ").arg(firstHit)});
        // A whole new text (a load) is one change too.
        m_edit->setText(sample);
        QCOMPARE(heard.take().first, QStringList{QStringLiteral("update 0 ")});

        m_edit->setConcealed(true);
        QTest::keyClicks(m_edit->view(), QStringLiteral("z"));
        QTest::keyClick(m_edit->view(), Qt::Key_End);
        QCoreApplication::processEvents();
        const auto [concealedEdits, concealedCarets] = heard.take();
        QVERIFY(concealedEdits.isEmpty());
        QVERIFY(concealedCarets.isEmpty());
        m_edit->setConcealed(false);
    }

    // A concealed editor (its window locked) answers as an empty one and takes
    // no action; the text is back once it is no longer concealed.
    void aConcealedEditorGivesScreenReadersNothing()
    {
        m_edit->setText(sample);
        m_edit->select(5, 2);
        const qsizetype selStart = m_edit->selStart();
        const qsizetype selLength = m_edit->selLength();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(m_edit->view());
        QAccessibleTextInterface* text = accessible->textInterface();
        QAccessibleActionInterface* actions = accessible->actionInterface();
        QVERIFY(text);
        m_edit->setConcealed(true);
        QCOMPARE(text->characterCount(), 0);
        QCOMPARE(text->text(0, int(sample.size())), QString());
        QCOMPARE(text->cursorPosition(), 0);
        QCOMPARE(text->selectionCount(), 0);
        int start = -1;
        int end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(QPoint(start, end), QPoint(0, 0));
        for (const auto boundary : {QAccessible::CharBoundary, QAccessible::WordBoundary,
                                    QAccessible::LineBoundary, QAccessible::NoBoundary})
            QCOMPARE(text->textAtOffset(3, boundary, &start, &end), QString());
        QCOMPARE(text->textBeforeOffset(8, QAccessible::CharBoundary, &start, &end), QString());
        QCOMPARE(text->textAfterOffset(0, QAccessible::CharBoundary, &start, &end), QString());
        QCOMPARE(accessible->text(QAccessible::Value), QString());
        if (actions)
            QVERIFY(actions->actionNames().isEmpty());
        // Nor can the selection or the caret be moved from outside.
        text->setSelection(0, 0, 3);
        text->setCursorPosition(1);
        QCOMPARE(m_edit->selStart(), selStart);
        QCOMPARE(m_edit->selLength(), selLength);

        m_edit->setConcealed(false);
        QCOMPARE(text->characterCount(), sample.size());
        QCOMPARE(text->text(0, int(sample.size())), sample);
    }
};

NOTELOOM_TEST_MAIN(RichEditTest)
#include "tst_richedit.moc"
