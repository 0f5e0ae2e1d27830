// One round of both ISO readers over hostile bytes: the first four bytes
// seed how the rest arrives (in random pieces, with the file's length
// announced or not), and every arrival is parsed again, as the media-file
// stream does. The seeded test and the libFuzzer target share it.
//
// Invariant checked: a failed reader never parses again, whatever a reader
// keeps can be walked whole, and a parsed file's samples iterate within
// their tracks and their message total, and its data messages (and the XMP
// packet's) are built whole.
#pragma once

#include <cstdint>
#include <span>

namespace media::test {

void exerciseISOReaders(std::span<const uint8_t> input);

}  // namespace media::test
