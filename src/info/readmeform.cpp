// SPDX-License-Identifier: GPL-3.0-or-later
#include "info/readmeform.h"
#include "Version.h"

#include <QPlainTextEdit>

namespace info {

namespace {

// Builds the ReadMe content as one plain-text box with no parent; InfoWindow's layout adopts it.
// The text is plain, so the dashes and line breaks show exactly as written.
QWidget* readMeText()
{
    auto* text = new QPlainTextEdit;
    text->setObjectName(QStringLiteral("memoReadMe"));
    // Read-only: the user can select and copy the text but cannot change it.
    text->setReadOnly(true);
    const QString readMe = QStringLiteral(
        "Features\n"
        "- Any number of documents, each on its own tab.\n"
        "- New, Open, Reopen, Save, Save As, Close and Print.\n"
        "- Undo, Cut, Copy, Paste, Select All, Find and Replace, Go To Line.\n"
        "- Word wrap, font, text and background colours for all tabs at once.\n"
        "- Text tools: e-mail forward cleanup, word counts, lines-of-code count,\n"
        "  web-ready code, HTML skeleton, date and time insertion.\n"
        "- An icon in the notification area; MinLock hides and locks the program.\n"
        "- One instance per user: a file opened while it runs arrives in a new tab.\n\n"
        "Terms of use\n"
        "Noteloom is free software: you may copy, share and change it under the terms of\n"
        "the GNU General Public License, version 3 or (at your option) any later version\n"
        "(GPL-3.0-or-later). It comes without warranty of any kind; the licence text is\n"
        "at https://www.gnu.org/licenses/gpl-3.0.html.\n");
    // The product title heads the text, followed by one blank line, then the features and terms.
    text->setPlainText(noteloom::ProductTitle + u"\n\n" + readMe);
    // The layout keeps the box at 460 by 300 pixels or more, so the dialog cannot shrink it below
    // that.
    text->setMinimumSize(460, 300);
    return text;
}

} // namespace

TfrmReadMe::TfrmReadMe(QWidget* parent)
    : InfoWindow(QStringLiteral("frmReadMe"), QStringLiteral("ReadMe"), readMeText(), parent)
{
}

} // namespace info
