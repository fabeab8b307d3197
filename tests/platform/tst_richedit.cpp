#include "TestMain.h"

#include "platform/PlatformError.h"
#include "platform/RichEdit.h"
#include "platform/RichEditView.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTemporaryDir>

using platform::RichEdit;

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
};

NOTELOOM_TEST_MAIN(RichEditTest)
#include "tst_richedit.moc"
