// The MPEG audio frame header parser and the frame scans over untrusted
// bytes: the one parser of the system (`parseMpegFrameHeader`, four bytes to
// a frame's length, samples, rate and channels), the size of a leading ID3v2
// block, and the scans built on the parser that find the first frame of a
// file (a header whose frame is followed by another header, or that ends
// exactly at the data's end) and walk the frames after it.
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

// One frame header's meaning; every field is zero after a refused header.
struct MpegFrameInfo {
  int32_t frameBits = 0;        // the whole frame, header included; a multiple of 8
  int32_t samplesPerFrame = 0;  // per channel: 384, 576 or 1152
  int32_t version = 0;          // 0 MPEG-1, 1 MPEG-2, 2 MPEG-2.5
  int32_t rateIndex = 0;        // the header's raw sampling-frequency index
  int32_t sampleRate = 0;       // Hz
  int32_t channels = 0;         // 1 for the single-channel mode, else 2
  float durationMs = 0;         // one frame's duration, in single precision
};

inline constexpr int32_t kMp3HeaderLength = 4;

// Reads the four bytes at `bytes` (the caller guarantees they are readable);
// false, with the record all zero, for a missing sync, the reserved version,
// free-format or reserved bit rate, the reserved rate index or layer.
bool parseMpegFrameHeader(const uint8_t* bytes, MpegFrameInfo* info);

inline int32_t frameBytes(const MpegFrameInfo& info) { return info.frameBits / 8; }

// parseMpegFrameHeader at the span's start, false when fewer than four
// bytes are there.
bool readMp3FrameHeader(std::span<const uint8_t> bytes, MpegFrameInfo* header);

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
  MpegFrameInfo header;
};

// Walks the frames from `position`: the next frame that lies wholly inside
// the span, bytes that start none skipped one at a time. False at the end
// (position then at the first byte not consumed: a cut frame's start).
bool nextMp3Frame(std::span<const uint8_t> bytes, int64_t* position, Mp3Frame* frame);

}  // namespace media
