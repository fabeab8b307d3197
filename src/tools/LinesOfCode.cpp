// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/LinesOfCode.h"

namespace tools {

qint64 linesOfCode(const QString& text)
{
    qint64 count = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // The first character above 32 decides the line; line breaks are below it.
        while (i < n && text.at(i).unicode() <= 32 && text.at(i) != u'\r' && text.at(i) != u'\n')
            ++i;
        if (i < n && text.at(i).unicode() > 32) {
            const bool comment = text.at(i) == u'/' && i + 1 < n && text.at(i + 1) == u'/';
            if (!comment)
                ++count;
            while (i < n && text.at(i) != u'\r' && text.at(i) != u'\n')
                ++i;
        }
        // Past the line break; CR LF is one break.
        if (i < n && text.at(i) == u'\r')
            ++i;
        if (i < n && text.at(i) == u'\n')
            ++i;
    }
    return count;
}

QString linesOfCodeMessage(qint64 lines)
{
    return QStringLiteral("The document contains %1 lines of code.").arg(lines);
}

QString linesOfCodeCaption()
{
    return QStringLiteral("Lines of Code Count");
}

} // namespace tools
