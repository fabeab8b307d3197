// SPDX-License-Identifier: GPL-3.0-or-later
// The RTF reader on any bytes: no crash, no hang, and the runs it returns
// always cover the text exactly.
#include "platform/RtfReader.h"

#include <cstdint>
#include <cstdlib>

namespace {

void check(const platform::RtfDocument& doc)
{
    qsizetype at = 0;
    for (size_t i = 0; i < doc.runs.size(); ++i) {
        const platform::RtfRun& run = doc.runs[i];
        if (run.start != at || run.length <= 0 || run.format < 0 ||
            run.format >= doc.formats.size() || (i > 0 && doc.runs[i - 1].format == run.format))
            std::abort();
        at += run.length;
    }
    if (at != doc.text.size())
        std::abort();
    // The text is valid UTF-8 whatever the input.
    if (!QUtf8StringView(doc.text).isValidUtf8())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    check(platform::readRtf(bytes));
    // As a file would start: the reader must cope with whatever follows the header.
    const QByteArray withHeader = QByteArray("{\\rtf1 ") + bytes;
    check(platform::readRtf(withHeader, "\r\n"));
    return 0;
}
