// The MPEG audio frame header reader and the frame scan over untrusted
// bytes: the header's fields, the frame's length in bytes and its samples,
// the size of a leading ID3v2 block, and the scan that finds the first frame
// of a file (a header whose frame is followed by another header, or that
// ends exactly at the data's end).
//
// Invariant: nothing is read outside the span given; every length taken from
// the data (an ID3v2 size, a frame length) is checked against the bytes
// present before it is used, and each scan position is looked at once, so a
// scan stays linear over any prefix of junk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace media {

struct Mp3FrameHeader {
  int32_t version = 0;  // 1 MPEG-1, 2 MPEG-2, 25 MPEG-2.5
  int32_t layer = 0;    // 1, 2 or 3
  int32_t bitrate = 0;  // kilobits a second
  int32_t sampleRate = 0;
  int32_t channels = 0;
  int32_t padding = 0;
  int32_t frameLength = 0;  // bytes, the header included
  int32_t samples = 0;      // samples per channel in the frame
};

inline constexpr int32_t kMp3HeaderLength = 4;

// Reads the four header bytes at the span's start; false when fewer are
// there, the sync is missing or a field holds a reserved or free-format value.
bool readMp3FrameHeader(std::span<const uint8_t> bytes, Mp3FrameHeader* header);

// The length of the ID3v2 block at the span's start (its header, its body
// and a footer when it declares one), or 0 when none starts there. The
// length is what the block declares and may run past the span.
int64_t id3v2BlockLength(std::span<const uint8_t> bytes);

// The frame scan: the first position at or after `from` where a frame starts
// that is followed by another frame header, or that ends exactly at the end.
// -1 when none is found; `resume` then gets the first position that more
// data could still turn into a frame (scan again from there), so repeated
// scans of a growing buffer look at each byte once. A leading ID3v2 block
// (at position 0) is skipped, bounded by the bytes present.
int64_t findMp3Frame(std::span<const uint8_t> bytes, int64_t from, int64_t* resume);

// One frame of a sequential walk: where it starts and its header.
struct Mp3Frame {
  int64_t offset = 0;
  Mp3FrameHeader header;
};

// Walks the frames from `position`: the next frame that lies wholly inside
// the span, bytes that start none skipped one at a time. False at the end
// (position then at the first byte not consumed: a cut frame's start).
bool nextMp3Frame(std::span<const uint8_t> bytes, int64_t* position, Mp3Frame* frame);

}  // namespace media
