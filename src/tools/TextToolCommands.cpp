// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/TextToolCommands.h"

#include "documents/Workspace.h"
#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "platform/RichEdit.h"
#include "tools/LinesOfCode.h"
#include "tools/WebReady.h"
#include "tools/WordCount.h"

namespace tools {

namespace {

// A count over the whole text under the busy cursor, then its message.
template <typename Count, typename Message>
void countAndReport(documents::Workspace& workspace, platform::Dialogs& dialogs, Count count,
                    Message message, const QString& caption)
{
    // The counts read text(), while the Web Ready rewrite below reads byteExactText().
    platform::RichEdit* editor = workspace.activeEditor();
    if (!editor)
        return;
    qint64 result = 0;
    {
        // The busy cursor lives only inside this block, so it is gone before the message box opens
        // and waits for the user.
        const platform::BusyCursor busy;
        result = count(editor->text());
    }
    // The box belongs to the editor and shows the count's message with a single OK button and no
    // icon.
    dialogs.messageBox(editor, message(result), caption, platform::Dialogs::Buttons::Ok,
                       platform::Dialogs::Icon::None);
}

} // namespace

void wordcount5LettersClick(documents::Workspace& workspace, platform::Dialogs& dialogs)
{
    // The count and message functions go in as plain function pointers; both counts take the whole
    // text and give a qint64.
    countAndReport(workspace, dialogs, wordCountFiveLetters, wordCountFiveLettersMessage,
                   wordCountCaption());
}

void wordcountEachWordClick(documents::Workspace& workspace, platform::Dialogs& dialogs)
{
    countAndReport(workspace, dialogs, wordCountEachWord, wordCountEachWordMessage,
                   wordCountCaption());
}

void programmingLinesOfCodeClick(documents::Workspace& workspace, platform::Dialogs& dialogs)
{
    countAndReport(workspace, dialogs, linesOfCode, linesOfCodeMessage, linesOfCodeCaption());
}

void programmingWebReadyCodeClick(documents::Workspace& workspace, platform::Dialogs&)
{
    platform::RichEdit* editor = workspace.activeEditor();
    if (!editor)
        return;
    // This busy cursor lasts until the handler returns, covering the rewrite and the caret move.
    const platform::BusyCursor busy;
    // A damaged file's bytes go through as they are (see byteExactText()).
    const QString result = webReadyCode(editor->byteExactText(), editor->lineBreak());
    // No comparison with the old text is needed: the result always starts with "<pre>", so it
    // always differs.
    editor->setByteExactText(result);
    // Putting the caret at textLength() leaves it after the final break that follows "</pre>".
    editor->select(editor->textLength(), 0);
}

void programmingHTMLSkeletonClick(documents::Workspace& workspace, platform::Dialogs&)
{
    platform::RichEdit* editor = workspace.activeEditor();
    if (!editor)
        return;
    // Collapsing the selection to its start makes setSelText insert rather than replace, so the
    // selected text stays after the template.
    editor->select(editor->selStart(), 0);
    editor->setSelText(htmlSkeleton(editor->lineBreak()));
}

} // namespace tools
