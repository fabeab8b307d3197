// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tools/DateTimeFormats.h"

namespace documents {
class Workspace;
}

namespace tools {

// The six Insert > Date/Time commands. Each reads the clock once, so a combined
// text never mixes two instants, and puts its text in front of the active
// editor's selection, which stays in the document unselected.
class DateTimeInsertion
{
public:
    explicit DateTimeInsertion(documents::Workspace& workspace, Clock clock = systemClock(),
                               FormatsProvider formats = systemFormats());

    void insertDateClick();
    void dateLongClick();
    void insertTimeClick();
    void timeLongClick();
    void dateandtimeShortClick();
    void dateandtimeLongClick();

private:
    using TextOf = QString (*)(const QDateTime&, const DateTimeFormats&);
    void insert(TextOf textOf);

    documents::Workspace& m_workspace;
    Clock m_clock;
    FormatsProvider m_formats;
};

} // namespace tools
