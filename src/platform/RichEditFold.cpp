// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RichEdit.h"
#include "platform/RichEditView.h"

#include <algorithm>

namespace platform {

namespace {

// The component's three classes of characters; a word ends where the class
// changes.
enum class CharClass
{
    Word,
    Space,
    Punctuation
};

CharClass classOf(QChar c)
{
    if (c.isLetterOrNumber() || c == u'_' || c.isSurrogate())
        return CharClass::Word;
    if (c.isSpace())
        return CharClass::Space;
    return CharClass::Punctuation;
}

// A match of [first, last] between before and after (null: the document's
// edge) is a whole word when the class changes at both ends.
bool isWholeWord(QChar before, QChar first, QChar last, QChar after)
{
    return (before.isNull() || classOf(before) != classOf(first)) &&
           (after.isNull() || classOf(after) != classOf(last));
}

} // namespace

bool needsFullFolding(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= 0x80 && (c.toLower() != c || c.toUpper() != c);
    });
}

qsizetype RichEdit::findFolded(const QString& text, qsizetype start, qsizetype end,
                               bool wholeWord) const
{
    using B = QsciScintillaBase;
    const long startByte = toByte(start);
    const long endByte = toByte(end);
    const QString range = textRange(startByte, endByte);
    // The characters either side, for the whole-word test at the range's edges.
    const QString before =
        textRange(send(B::SCI_POSITIONBEFORE, static_cast<unsigned long>(startByte)), startByte);
    const QString after =
        textRange(endByte, send(B::SCI_POSITIONAFTER, static_cast<unsigned long>(endByte)));
    for (qsizetype at = 0;;) {
        at = range.indexOf(text, at, Qt::CaseInsensitive);
        if (at < 0)
            return -1;
        const qsizetype behind = at + text.size();
        const QChar previous = at > 0             ? range.at(at - 1)
                               : before.isEmpty() ? QChar()
                                                  : before.back();
        const QChar next = behind < range.size() ? range.at(behind)
                           : after.isEmpty()     ? QChar()
                                                 : after.front();
        if (!wholeWord || isWholeWord(previous, range.at(at), range.at(behind - 1), next))
            return start + at;
        ++at;
    }
}

qsizetype RichEdit::replaceAllFolded(const QString& text, const QString& replacement,
                                     qsizetype start, bool wholeWord)
{
    start = std::clamp<qsizetype>(start, 0, textLength());
    const long startByte = toByte(start);
    const QString beforeStart = textRange(
        send(QsciScintillaBase::SCI_POSITIONBEFORE, static_cast<unsigned long>(startByte)),
        startByte);
    const QChar before = beforeStart.isEmpty() ? QChar() : beforeStart.back();
    const long endByte = send(QsciScintillaBase::SCI_GETLENGTH);
    const QString rest = textRange(startByte, endByte);

    // The text from start as it becomes; each search resumes behind the last
    // replacement, and a whole word right behind one is judged against it.
    QString result;
    qsizetype copied = 0;
    qsizetype caret = 0;
    qsizetype count = 0;
    for (qsizetype at = 0;;) {
        at = rest.indexOf(text, at, Qt::CaseInsensitive);
        if (at < 0)
            break;
        const qsizetype behind = at + text.size();
        if (wholeWord) {
            // Right behind a replacement (or at the start), the character
            // before is what the text now holds there.
            const QChar previous = at > copied        ? rest.at(at - 1)
                                   : result.isEmpty() ? before
                                                      : result.back();
            if (!isWholeWord(previous, rest.at(at), rest.at(behind - 1),
                             behind < rest.size() ? rest.at(behind) : QChar())) {
                ++at;
                continue;
            }
        }
        result += QStringView(rest).sliced(copied, at - copied);
        result += replacement;
        caret = result.size();
        copied = behind;
        at = behind;
        ++count;
    }
    if (count == 0)
        return 0;
    result += QStringView(rest).sliced(copied);
    {
        const AnnouncedBatch batch(m_announcer);
        replaceBytes(startByte, endByte, result.toUtf8());
    }
    send(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(toByte(start + caret)));
    return count;
}

} // namespace platform
