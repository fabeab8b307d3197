// SPDX-License-Identifier: GPL-3.0-or-later
// The recovery snapshot reader on any bytes (a snapshot file that a crash, a full
// disk or another program left in the recovery folder). No crash; a refusal gives
// a reason; and what it reads, written back as a snapshot, reads the same.
#include "documents/RecoverySnapshot.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString reason;
    const std::optional<documents::RecoverySnapshot> read =
        documents::parseRecoverySnapshot(bytes, &reason);
    if (!read) {
        if (reason.isEmpty())
            std::abort();
        return 0;
    }
    // The text travels as it is: what the writer frames, the reader gives back.
    const QByteArray again = documents::recoveryHeader(*read) + read->text +
                             documents::recoveryTrailer(read->text.size());
    const std::optional<documents::RecoverySnapshot> back =
        documents::parseRecoverySnapshot(again, &reason);
    if (!back || back->path != read->path || back->untitled != read->untitled ||
        back->order != read->order || back->caret != read->caret ||
        back->written != read->written || !(back->stamp == read->stamp) ||
        back->text != read->text)
        std::abort();
    return 0;
}
