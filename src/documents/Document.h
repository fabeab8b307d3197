// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "documents/RecoverySlot.h"
#include "platform/FileStamp.h"

#include <QString>

namespace platform {
class RichEdit;
}

namespace documents {

// One open document: what the program knows of one tab. A new per-tab fact
// goes here, and lives and dies with the tab.
struct Document
{
    // The tab's page; owned by the page control.
    platform::RichEdit* editor = nullptr;
    // The file behind it, "" for a document never saved.
    QString path;
    // The n of "Untitled<n>" for a document never saved.
    int untitledNumber = 0;
    // The file as this tab loaded or last saved it: a different stamp on disk
    // means another program wrote it.
    platform::FileStamp diskStamp;
    // The disk's stamp last asked about, so each outside change is asked about once.
    platform::FileStamp reportedStamp;
    // What the recovery store keeps of it (RecoveryStore).
    RecoverySlot recovery;

    // The tab's caption: the file name part of the path, or "Untitled<n>".
    QString caption() const;
    static QString fileNamePart(const QString& path);
};

} // namespace documents
