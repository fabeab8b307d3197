// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/DateTimeCommands.h"

#include "documents/Workspace.h"
#include "platform/RichEdit.h"

#include <utility>

namespace tools {

// The clock and format provider are kept and called at each command, so the system provider picks
// up locale changes at the next insertion.
DateTimeInsertion::DateTimeInsertion(documents::Workspace& workspace, Clock clock,
                                     FormatsProvider formats)
    : m_workspace(workspace), m_clock(std::move(clock)), m_formats(std::move(formats))
{
}

void DateTimeInsertion::insertDateClick()
{
    insert(&shortDateText);
}

void DateTimeInsertion::dateLongClick()
{
    insert(&longDateText);
}

void DateTimeInsertion::insertTimeClick()
{
    insert(&shortTimeText);
}

void DateTimeInsertion::timeLongClick()
{
    insert(&longTimeText);
}

void DateTimeInsertion::dateandtimeShortClick()
{
    insert(&shortDateAndTimeText);
}

void DateTimeInsertion::dateandtimeLongClick()
{
    insert(&longDateAndTimeText);
}

void DateTimeInsertion::insert(TextOf textOf)
{
    // With no active editor the command does nothing.
    platform::RichEdit* editor = m_workspace.activeEditor();
    if (!editor)
        return;
    // The clock and the formats are each read once per command, and the same instant feeds both
    // halves of a combined date and time.
    const QString text = textOf(m_clock(), m_formats());
    // Collapse onto the lower end first: the selected text is kept, after the insertion.
    editor->setSelLength(0);
    // The text replaces the now empty selection at its lower end, leaving the old selection after
    // it.
    editor->setSelText(text);
}

} // namespace tools
