// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/RichEdit.h"
#include "platform/RichEditView.h"

#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

namespace {

// Hits close together are replaced by one edit of the component, which
// re-inserts the text between them: about 10 ns a byte against 2 us an edit
// (measured), so a hit further away than this gets an edit of its own.
constexpr long NearHit = 256;
// At most this much new text per edit, so a huge document never exists twice
// in memory.
constexpr qsizetype BatchBytes = qsizetype(1) << 22;

// Finds the places where the search text's bytes occur, ASCII letters folded
// when case does not matter (Boyer-Moore-Horspool). The component folds ASCII
// letters only, so every match it would accept is one of these places; it
// still judges each one, which keeps its rules for case and whole words.
class Candidates
{
public:
    Candidates(const QByteArray& needle, bool matchCase)
    {
        for (int c = 0; c < 256; ++c)
            m_fold[static_cast<size_t>(c)] =
                static_cast<unsigned char>(!matchCase && c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        for (const char c : needle)
            m_needle.push_back(m_fold[static_cast<unsigned char>(c)]);
        const size_t m = m_needle.size();
        m_skip.fill(m);
        for (size_t i = 0; i + 1 < m; ++i)
            m_skip[m_needle[i]] = m - 1 - i;
    }

    // The first place in data[from, to) where the text fits, or -1.
    long find(const char* data, long from, long to) const
    {
        const auto* text = reinterpret_cast<const unsigned char*>(data);
        const auto m = static_cast<long>(m_needle.size());
        const unsigned char last = m_needle.back();
        for (long at = from; at + m <= to;) {
            const unsigned char c = m_fold[text[at + m - 1]];
            if (c == last && matchesAt(text + at))
                return at;
            at += static_cast<long>(m_skip[c]);
        }
        return -1;
    }

private:
    bool matchesAt(const unsigned char* text) const
    {
        for (size_t i = 0; i + 1 < m_needle.size(); ++i)
            if (m_fold[text[i]] != m_needle[i])
                return false;
        return true;
    }

    std::array<unsigned char, 256> m_fold{};
    std::array<size_t, 256> m_skip{};
    std::vector<unsigned char> m_needle;
};

// An edit that spans line breaks is a deletion and then an insertion to the
// component, and each moves the scroll range, so a Replace All of thousands of
// edits would move it back and forth thousands of times; everyone listening
// (the caret panel, the scroll area laying out its bars) would follow every
// move. The bars' signals are held while the edits run, and what changed in
// the end is signalled once.
class ScrollBarsHeld
{
public:
    explicit ScrollBarsHeld(QAbstractScrollArea* view)
        : m_bars{Held(view->verticalScrollBar()), Held(view->horizontalScrollBar())}
    {
    }
    ~ScrollBarsHeld()
    {
        for (Held& held : m_bars) {
            QScrollBar* bar = held.bar;
            held.blocker.unblock();
            if (bar->minimum() != held.minimum || bar->maximum() != held.maximum)
                Q_EMIT bar->rangeChanged(bar->minimum(), bar->maximum());
            if (bar->value() != held.value)
                Q_EMIT bar->valueChanged(bar->value());
        }
    }
    ScrollBarsHeld(const ScrollBarsHeld&) = delete;
    ScrollBarsHeld& operator=(const ScrollBarsHeld&) = delete;

private:
    struct Held
    {
        explicit Held(QScrollBar* scrollBar)
            : bar(scrollBar), minimum(bar->minimum()), maximum(bar->maximum()), value(bar->value()),
              blocker(bar)
        {
        }
        QScrollBar* bar;
        int minimum;
        int maximum;
        int value;
        QSignalBlocker blocker;
    };
    std::array<Held, 2> m_bars;
};

} // namespace

// The result is that of searching, selecting the hit and replacing the
// selection hit by hit, each search starting behind the previous replacement in
// the text as it then is. The searches here run on the text before the
// gathered replacements are applied. Only a whole-word match right behind a
// gathered replacement can tell the difference (the character before a word
// decides whether it starts there), so the gathered replacements are applied
// first and that match is judged again.
qsizetype RichEdit::replaceAll(const QString& text, const QString& replacement, qsizetype start,
                               bool matchCase, bool wholeWord)
{
    using B = QsciScintillaBase;
    if (text.isEmpty())
        return 0;
    if (!matchCase && needsFullFolding(text))
        return replaceAllFolded(text, replacement, start, wholeWord);
    const QByteArray needle = text.toUtf8();
    const QByteArray inserted = replacement.toUtf8();
    const auto m = static_cast<long>(needle.size());
    const Candidates candidates(needle, matchCase);
    unsigned long flags = 0;
    if (matchCase)
        flags |= B::SCFIND_MATCHCASE;
    if (wholeWord)
        flags |= B::SCFIND_WHOLEWORD;
    send(B::SCI_SETSEARCHFLAGS, flags);

    long length = 0;
    long pos = toByte(std::clamp<qsizetype>(start, 0, textLength()));
    long scan = pos;
    // The text from ahead on, valid until the next edit.
    const char* data = nullptr;
    long ahead = 0;
    const auto readAhead = [&] {
        length = send(B::SCI_GETLENGTH);
        ahead = pos;
        data = reinterpret_cast<const char*>(static_cast<intptr_t>(
            send(B::SCI_GETRANGEPOINTER, static_cast<unsigned long>(pos), length - pos)));
    };
    readAhead();

    // Gathered: [batchStart, pos) of the text becomes batch.
    long batchStart = -1;
    QByteArray batch;
    qsizetype count = 0;
    const auto flush = [&] {
        if (batchStart < 0)
            return;
        send(B::SCI_SETTARGETRANGE, static_cast<unsigned long>(batchStart), pos);
        m_view->SendScintilla(B::SCI_REPLACETARGET, static_cast<uintptr_t>(batch.size()),
                              batch.constData());
        pos = batchStart + static_cast<long>(batch.size());
        scan = pos;
        batchStart = -1;
        batch.resize(0);
        readAhead();
    };

    // Edits outside the undo history must empty it, or a later undo would
    // replay stale positions and corrupt the text.
    send(B::SCI_SETUNDOCOLLECTION, 0);
    m_announcer->beginBatch();
    std::optional<ScrollBarsHeld> bars(std::in_place, m_view);
    for (;;) {
        const long found = candidates.find(data, scan - ahead, length - ahead);
        if (found < 0)
            break;
        long at = ahead + found;
        if (wholeWord && at == pos && batchStart >= 0) {
            flush();
            continue;
        }
        send(B::SCI_SETTARGETRANGE, static_cast<unsigned long>(at), at + m);
        if (m_view->SendScintilla(B::SCI_SEARCHINTARGET, static_cast<uintptr_t>(m),
                                  needle.constData()) != at) {
            scan = at + 1;
            continue;
        }
        ++count;
        if (batchStart >= 0 && at - pos > NearHit) {
            const long before = pos;
            flush();
            at += pos - before;
        }
        if (batchStart < 0)
            batchStart = at;
        else
            batch.append(data + (pos - ahead), at - pos);
        batch.append(inserted);
        pos = at + m;
        scan = pos;
        if (batch.size() >= BatchBytes)
            flush();
    }
    flush();
    bars.reset();
    m_announcer->endBatch();
    send(B::SCI_SETUNDOCOLLECTION, 1);
    if (count == 0)
        return 0;
    send(B::SCI_EMPTYUNDOBUFFER);
    send(B::SCI_GOTOPOS, static_cast<unsigned long>(pos));
    setForcedModified(true);
    return count;
}

} // namespace platform
