// The MP3 stream decoder: MPEG audio bytes that arrive in pieces become
// interleaved signed 16-bit PCM, one frame a `decode`, on libmad. The decoder
// reads the owner's bytes in place; a frame cut by the end of a piece is
// carried (copied) and joined with the next piece.
//
// Invariant: while `isUsingRange` says the owner's bytes are in use they must
// not be freed or moved, except through `moveBuffer`, which rebases the
// stream's pointers under the lock. The lock guards only the stream's buffer
// pointers (so another thread may ask `isUsingRange`); `feed` and `decode`
// run on one thread at a time. A carry of input that holds no frame start is
// bounded, so no input grows memory without limit.
#pragma once

#include <mad.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace media {

class Mp3StreamDecoder {
 public:
  // What `decode` answers.
  enum Status : int32_t {
    kDecoded = 0,    // a frame's samples (or a zero-filled area) are in the output
    kNeedInput = 1,  // feed more bytes; also the first answer after a reset
    kStop = 2,       // never answered; owners treat it as a stop
    kBroken = 3,     // the stream is unusable: discard the decoder
    kEmpty = 4,      // out of memory or a frame without samples: give up this call
  };

  // The most bytes carried between feeds; beyond it the input holds no
  // frame start (a frame is at most 2881 bytes and its guard 8), so all but
  // the last 3 bytes go, keeping a sync word split across pieces findable.
  static constexpr int32_t kCarryBound = 4096;

  Mp3StreamDecoder() = default;
  ~Mp3StreamDecoder();
  Mp3StreamDecoder(const Mp3StreamDecoder&) = delete;
  Mp3StreamDecoder& operator=(const Mp3StreamDecoder&) = delete;

  // Initialises libmad's records (releasing earlier ones): before first use,
  // on restart and on seek. The next `decode` answers kNeedInput; bytes fed
  // before it are kept (copied) and decode after it.
  void reset();
  // Finishes libmad's records and frees the carry.
  void release();

  // Hands `length` bytes to the stream (they stay the owner's and must live
  // until the next feed or reset, or until `decode` answers kNeedInput: what
  // is left of them is carried then); answers `length`, or 0 when nothing
  // was taken (length below 1, or no memory for joining a carry).
  int32_t feed(int32_t length, const uint8_t* bytes);
  // The input has ended: libmad's guard bytes follow what is carried, so the
  // last frame, which no sync word follows, decodes too; after it `decode`
  // answers kNeedInput. Answers whether the guard was fed (once a reset).
  bool finish();
  bool finished() const { return m_finished; }
  // Decodes the next frame into `out` (room for `capacityBytes`). The rate
  // and channels are written when a frame header was read.
  int32_t decode(uint8_t* out, int32_t capacityBytes, int32_t* outBytes, int32_t* outSampleRate,
                 int32_t* outChannels);

  // True when the stream's whole input lies inside [start, start + length).
  bool isUsingRange(const uint8_t* start, size_t length);
  // The owner's bytes moved from `oldBase` to `newBase`; nothing happens
  // unless the stream reads from `oldBase`.
  void moveBuffer(const uint8_t* oldBase, const uint8_t* newBase);

  // Bytes of the last input from the first frame not yet passed to its end
  // (a carry included): where the owner's bytes still to decode begin.
  // The guard bytes of `finish` are none of the owner's.
  int64_t unreadBytes() const {
    if (!m_initialised) return 0;
    int64_t unread = m_carryLength;
    if (m_stream.buffer) unread = m_stream.next_frame ? m_stream.bufend - m_stream.next_frame : 0;
    return std::max<int64_t>(0, m_finished ? unread - MAD_BUFFER_GUARD : unread);
  }
  // Bytes kept from the last input for the next feed.
  int32_t carriedBytes() const { return m_carryLength; }

  // A fixed-point sample (28 fraction bits) rounded half up to 16 bits,
  // saturating at plus and minus one.
  static int16_t toPcm16(mad_fixed_t sample) {
    const int64_t t = int64_t{sample} + 0x1000;
    if (t > 0x0FFFFFFF) return 32767;
    if (t > -0x10000000) return static_cast<int16_t>(t >> 13);
    return -32768;
  }

 private:
  size_t carried(const uint8_t** from) const;
  int32_t keepFedInput();
  int32_t carry();
  int32_t handOut(uint8_t* out, int32_t capacityBytes);

  mad_frame m_frame{};
  mad_stream m_stream{};
  mad_synth m_synth{};
  int32_t m_state = 0;  // 0 primed by a reset, 1 running
  int32_t m_pcmPosition = 0;
  int32_t m_pcmLength = 0;
  int32_t m_carryLength = 0;
  bool m_initialised = false;
  bool m_finished = false;  // the guard was fed: no input follows
  std::unique_ptr<uint8_t[]> m_joinedBuffer;
  std::unique_ptr<uint8_t[]> m_carryBuffer;
  std::recursive_mutex m_lock;
};

}  // namespace media
