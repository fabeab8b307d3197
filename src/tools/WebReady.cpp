// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/WebReady.h"

#include <QStringList>

namespace tools {

QString webReadyCode(const QString& text, const QString& lineBreak)
{
    const QString open = QStringLiteral("<pre>");
    const QString close = QStringLiteral("</pre>");
    // Each bracket grows from one character to four, so three extra per bracket: "a<b>" has 2, and
    // 4 + 6 = 10 is the length of "a&lt;b&gt;".
    qsizetype angles = 0;
    for (const QChar c : text)
        angles += (c == u'<' || c == u'>') ? 1 : 0;

    QString result;
    // Room is kept for up to three breaks: after "<pre>", before "</pre>" and after "</pre>".
    result.reserve(text.size() + 3 * angles + open.size() + close.size() + 3 * lineBreak.size());
    result += open;
    result += lineBreak;
    // Whole stretches between angle brackets go over in one append each.
    const QChar* data = text.constData();
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (data[i] != u'<' && data[i] != u'>')
            continue;
        result.append(data + from, i - from);
        result += data[i] == u'<' ? QLatin1String("&lt;") : QLatin1String("&gt;");
        from = i + 1;
    }
    // The tail after the last bracket; with no brackets at all, this single append copies the
    // whole text.
    result.append(data + from, text.size() - from);
    // Only a CR or LF as the very last character counts; an empty text gets no break before
    // "</pre>", giving "<pre>", break, "</pre>", break.
    const bool endsWithBreak = !text.isEmpty() && (text.back() == u'\r' || text.back() == u'\n');
    if (!text.isEmpty() && !endsWithBreak)
        result += lineBreak;
    result += close;
    result += lineBreak;
    return result;
}

QString htmlSkeleton(const QString& lineBreak)
{
    static const QStringList lines{
        QStringLiteral("<html>"),
        QStringLiteral("<head>"),
        QStringLiteral("<title>"),
        QString(),
        QStringLiteral("</title>"),
        QStringLiteral("<meta name=\"keywords\" content=\" \">"),
        QStringLiteral("<meta name=\"description\" content=\" \">"),
        QStringLiteral("</head>"),
        QStringLiteral(
            "<body bgcolor=\"\" background=\"\" text=\"\" link=\"\" vlink=\"\" alink=\"\">"),
        QString(),
        QStringLiteral("</body>"),
        QStringLiteral("</html>"),
    };
    // join puts lineBreak only between entries, so the two empty entries become empty lines and
    // "</html>" has no break after it.
    return lines.join(lineBreak);
}

} // namespace tools
