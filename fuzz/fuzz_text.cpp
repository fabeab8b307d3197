// SPDX-License-Identifier: GPL-3.0-or-later
// The text decoder on any bytes. The first byte picks how many bytes are decoded
// at a time, so small inputs cross many piece boundaries; the rest is the file.
// No crash; the same result whatever the piece size; and encoding the decoded
// text in the format it reports gives back the very same bytes (what a save
// relies on).
#include "platform/TextCodec.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype chunk = 4 + 2 * (data[0] % 16);
    const QByteArrayView bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    platform::ByteArraySink small;
    platform::TextFormat format = platform::decodeText(bytes, small, chunk);
    // In one piece (a file's default piece is a megabyte, costly to allocate per run).
    platform::ByteArraySink whole;
    const platform::TextFormat once = platform::decodeText(bytes, whole, bytes.size() + 8);
    if (small.bytes != whole.bytes || !(format == once))
        std::abort();

    const QByteArray encoded = platform::encodeText(whole.bytes, format);
    if (encoded != bytes || !(format == once))
        std::abort();
    return 0;
}
