// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPair>
#include <QString>
#include <QtGlobal>

namespace documents {

// What the recovery store keeps of one document, in the document's own record:
// it dies with the tab, so a tab opened later starts with none of it.
struct RecoverySlot
{
    // Names the snapshot file and the jobs on the writer's thread; never reused in
    // a run, so an answer for a closed document finds no slot. 0 until tracked.
    int serial = 0;
    QString file;
    bool dirty = false;
    bool inFlight = false;
    bool onDisk = false;
    // The text's edit mark when last seen edited.
    QPair<qsizetype, qsizetype> mark;
    // Counts removals, so a snapshot begun before one is dropped.
    int epoch = 0;
    // Not before this time (ms since the epoch): big documents wait longer.
    qint64 notBefore = 0;
};

} // namespace documents
