// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/WordCount.h"

namespace tools {

namespace {

bool isBreakOrTab(char16_t c)
{
    return c == u'\r' || c == u'\n' || c == u'\t';
}

// Trimming removes codes 0 to 32; anything above is part of a word.
bool isTrimmed(char16_t c)
{
    return c <= 32;
}

} // namespace

qint64 wordCountFiveLetters(const QString& text)
{
    // One pass instead of delete, trim and collapse: characters after the last
    // word are held back in `pending` until another word proves they are inside.
    qint64 length = 0;
    qint64 pending = 0;
    bool started = false;
    bool afterBlank = false;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (isBreakOrTab(c))
            continue; // deleted: the blanks on either side become one run
        if (!isTrimmed(c)) {
            length += started ? pending + 1 : 1;
            started = true;
            pending = 0;
            afterBlank = false;
        } else if (started) {
            if (c != u' ' || !afterBlank)
                ++pending;
            afterBlank = c == u' ';
        }
    }
    return length / 5;
}

qint64 wordCountEachWord(const QString& text)
{
    qint64 blanks = 0;
    qint64 pending = 0;
    bool started = false;
    bool afterBlank = false;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        const bool blank = c == u' ' || isBreakOrTab(c);
        if (!isTrimmed(c)) {
            if (started)
                blanks += pending;
            started = true;
            pending = 0;
            afterBlank = false;
        } else if (started) {
            // Other control characters stay in the text and split blank runs.
            if (blank && !afterBlank)
                ++pending;
            afterBlank = blank;
        }
    }
    return blanks + 1;
}

QString wordCountFiveLettersMessage(qint64 words)
{
    return QStringLiteral("The document contains %1 words based on 5 characters to a word.")
        .arg(words);
}

QString wordCountEachWordMessage(qint64 words)
{
    return QStringLiteral("The document contains %1 individual words.").arg(words);
}

QString wordCountCaption()
{
    return QStringLiteral("Word Count");
}

} // namespace tools
