#include "tools/TextToolCommands.h"

#include "documents/Workspace.h"
#include "platform/BusyCursor.h"
#include "platform/Dialogs.h"
#include "platform/RichEdit.h"
#include "platform/TextFile.h"
#include "tools/LinesOfCode.h"
#include "tools/WebReady.h"
#include "tools/WordCount.h"

namespace tools {

namespace {

// What the editor writes for a new line.
QString lineBreakOf(const platform::RichEdit& editor)
{
    switch (editor.textFormat().lineBreak) {
    case platform::TextFormat::LineBreak::CRLF:
        return QStringLiteral("\r\n");
    case platform::TextFormat::LineBreak::CR:
        return QStringLiteral("\r");
    case platform::TextFormat::LineBreak::LF:
        break;
    }
    return QStringLiteral("\n");
}

void report(platform::Dialogs& dialogs, platform::RichEdit* editor, const QString& text,
            const QString& caption)
{
    dialogs.messageBox(editor, text, caption, platform::Dialogs::Buttons::Ok,
                       platform::Dialogs::Icon::None);
}

} // namespace

void wordcount5LettersClick(documents::Workspace& workspace, platform::Dialogs& dialogs)
{
    platform::RichEdit* editor = workspace.activeEditor();
    if (!editor)
        return;
    qint64 words = 0;
    {
        const platform::BusyCursor busy;
        words = wordCountFiveLetters(editor->text());
    }
    report(dialogs, editor, wordCountFiveLettersMessage(words), wordCountCaption());
}

void wordcountEachWordClick(documents::Workspace& workspace, platform::Dialogs& dialogs)
{
    platform::RichEdit* editor = workspace.activeEditor();
    if (!editor)
        return;
    qint64 words = 0;
    {
        const platform::BusyCursor busy;
        words = wordCountEachWord(editor->text());
    }
    report(dialogs, editor, wordCountEachWordMessage(words), wordCountCaption());
}

void programmingLinesOfCodeClick(documents::Workspace& workspace, platform::Dialogs& dialogs)
{
    platform::RichEdit* editor = workspace.activeEditor();
    if (!editor)
        return;
    qint64 lines = 0;
    {
        const platform::BusyCursor busy;
        lines = linesOfCode(editor->text());
    }
    report(dialogs, editor, linesOfCodeMessage(lines), linesOfCodeCaption());
}

void programmingWebReadyCodeClick(documents::Workspace& workspace, platform::Dialogs&)
{
    platform::RichEdit* editor = workspace.activeEditor();
    if (!editor)
        return;
    const platform::BusyCursor busy;
    const QString result = webReadyCode(editor->text(), lineBreakOf(*editor));
    editor->selectAll();
    editor->setSelText(result);
}

void programmingHTMLSkeletonClick(documents::Workspace& workspace, platform::Dialogs&)
{
    platform::RichEdit* editor = workspace.activeEditor();
    if (!editor)
        return;
    editor->select(editor->selStart(), 0);
    editor->setSelText(htmlSkeleton(lineBreakOf(*editor)));
}

} // namespace tools
