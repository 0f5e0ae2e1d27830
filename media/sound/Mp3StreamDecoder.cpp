// The MP3 stream decoder over libmad: feeding with the carry of cut frames,
// the frame loop with its status codes, and the 16-bit conversion.
#include "media/sound/Mp3StreamDecoder.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace media {

namespace {

// Errors libmad reports for the fields after a sync word: the MPEG-2.5 bit
// with the MPEG-1 id (as lost sync), reserved layer, forbidden bit rate,
// reserved rate, reserved emphasis.
bool isHeaderFieldError(mad_error error) {
  return error >= MAD_ERROR_LOSTSYNC && error <= MAD_ERROR_BADEMPHASIS;
}

}  // namespace

Mp3StreamDecoder::~Mp3StreamDecoder() { release(); }

void Mp3StreamDecoder::reset() {
  if (m_initialised) release();
  {
    std::lock_guard guard(m_lock);
    mad_stream_init(&m_stream);
  }
  mad_frame_init(&m_frame);
  mad_synth_init(&m_synth);
  m_initialised = true;
  m_joinedBuffer.reset();
  m_carryBuffer.reset();
  m_state = 0;
  m_pcmPosition = 0;
  m_pcmLength = 0;
  m_carryLength = 0;
  m_finished = false;
}

void Mp3StreamDecoder::release() {
  if (!m_initialised) return;
  mad_frame_finish(&m_frame);
  {
    std::lock_guard guard(m_lock);
    mad_stream_finish(&m_stream);
    m_stream = mad_stream{};
  }
  m_initialised = false;
  m_joinedBuffer.reset();
  m_carryBuffer.reset();
}

int32_t Mp3StreamDecoder::feed(int32_t length, const uint8_t* bytes) {
  if (length < 1 || !bytes || !m_initialised) {
    m_carryLength = 0;
    return 0;
  }
  const uint8_t* input = bytes;
  size_t inputLength = static_cast<size_t>(length);
  if (m_carryLength > 0) {
    const uint8_t* kept = nullptr;
    const size_t keptLength = carried(&kept);
    const size_t joined = keptLength + inputLength;
    m_joinedBuffer.reset(new (std::nothrow) uint8_t[joined]);
    if (!m_joinedBuffer) return 0;
    if (keptLength) std::memcpy(m_joinedBuffer.get(), kept, keptLength);
    std::memcpy(m_joinedBuffer.get() + keptLength, bytes, inputLength);
    input = m_joinedBuffer.get();
    inputLength = joined;
  }
  {
    std::lock_guard guard(m_lock);
    mad_stream_buffer(&m_stream, input, inputLength);
    // Every new input is searched for a frame that another sync word
    // follows, also when the last one ended on a frame boundary.
    m_stream.sync = 0;
  }
  m_carryLength = 0;
  return length;
}

bool Mp3StreamDecoder::finish() {
  if (!m_initialised || m_finished) return false;
  static constexpr uint8_t kGuard[MAD_BUFFER_GUARD] = {};
  // A carry that begins with a sync word is a frame libmad found and could
  // not finish for want of the bytes after it: it is taken as it is, since
  // no sync word will follow it now.
  const uint8_t* kept = nullptr;
  const bool atFrame = carried(&kept) >= 2 && kept[0] == 0xFF && (kept[1] & 0xE0) == 0xE0;
  if (feed(MAD_BUFFER_GUARD, kGuard) == 0) return false;
  m_finished = true;
  if (atFrame) {
    std::lock_guard guard(m_lock);
    m_stream.sync = 1;
  }
  return true;
}

// The carried bytes still to decode. A carry the stream reads in place (the
// input kept by the first answer) begins where the stream has got to.
size_t Mp3StreamDecoder::carried(const uint8_t** from) const {
  *from = m_carryBuffer.get();
  if (m_carryLength <= 0) return 0;
  if (m_stream.buffer != *from || !m_stream.next_frame) return static_cast<size_t>(m_carryLength);
  *from = m_stream.next_frame;
  return static_cast<size_t>(std::max<ptrdiff_t>(0, m_stream.bufend - m_stream.next_frame));
}

// The first answer: what was fed before it is copied into the carry and the
// stream reads on from the copy, so that, as after every "need input", the
// owner's bytes are free, and a feed or finish that follows joins them.
int32_t Mp3StreamDecoder::keepFedInput() {
  const ptrdiff_t left = m_stream.next_frame ? m_stream.bufend - m_stream.next_frame : 0;
  if (left <= 0) return kNeedInput;
  const auto length = static_cast<size_t>(left);
  std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[length]);
  std::lock_guard guard(m_lock);
  if (!copy) {
    mad_stream_buffer(&m_stream, nullptr, 0);
    m_carryLength = 0;
    return kEmpty;
  }
  std::memcpy(copy.get(), m_stream.next_frame, length);
  m_carryBuffer = std::move(copy);
  m_carryLength = static_cast<int32_t>(length);
  mad_stream_buffer(&m_stream, m_carryBuffer.get(), length);
  m_stream.sync = 0;
  return kNeedInput;
}

// Keeps the bytes from the frame being read to the end for the next feed.
int32_t Mp3StreamDecoder::carry() {
  const ptrdiff_t left = m_stream.bufend - m_stream.this_frame;
  if (left <= 0 || !m_stream.this_frame) {
    m_carryLength = 0;
    return kNeedInput;
  }
  const uint8_t* from = m_stream.this_frame;
  size_t length = static_cast<size_t>(left);
  if (length > static_cast<size_t>(kCarryBound)) {
    // No frame is this long: the bytes hold no frame start but perhaps the
    // first bytes of a header at their very end.
    from += length - 3;
    length = 3;
  }
  std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[length]);
  if (!copy) {
    m_carryLength = 0;
    return kEmpty;
  }
  std::memcpy(copy.get(), from, length);
  m_carryBuffer = std::move(copy);
  m_carryLength = static_cast<int32_t>(length);
  // What is left of the input now lives in the carry: the stream lets go of
  // the owner's bytes, which may be gone before the next feed (a stream's
  // messages are), and answers "need input" until then.
  {
    std::lock_guard guard(m_lock);
    mad_stream_buffer(&m_stream, nullptr, 0);
  }
  return kNeedInput;
}

int32_t Mp3StreamDecoder::handOut(uint8_t* out, int32_t capacityBytes) {
  const int32_t channels = MAD_NCHANNELS(&m_frame.header) == 1 ? 1 : 2;
  const int32_t frameBytes = 2 * channels;
  const int32_t n = std::min(capacityBytes / frameBytes, m_pcmLength - m_pcmPosition);
  const mad_fixed_t* left = m_synth.pcm.samples[0] + m_pcmPosition;
  const mad_fixed_t* right = m_synth.pcm.samples[1] + m_pcmPosition;
  auto* pcm = reinterpret_cast<int16_t*>(out);
  for (int32_t i = 0; i < n; ++i) {
    int16_t value = toPcm16(left[i]);
    std::memcpy(pcm++, &value, 2);
    if (channels == 2) {
      value = toPcm16(right[i]);
      std::memcpy(pcm++, &value, 2);
    }
  }
  m_pcmPosition += n;
  if (m_pcmPosition >= m_pcmLength) m_pcmPosition = m_pcmLength = 0;
  return n * frameBytes;
}

int32_t Mp3StreamDecoder::decode(uint8_t* out, int32_t capacityBytes, int32_t* outBytes,
                                 int32_t* outSampleRate, int32_t* outChannels) {
  *outBytes = 0;
  if (!m_initialised) return kBroken;
  if (m_state == 0) {
    m_state = 1;
    return m_stream.buffer ? keepFedInput() : kNeedInput;
  }
  if (m_state != 1) return kBroken;
  if (capacityBytes < 0) capacityBytes = 0;
  if (m_pcmPosition < m_pcmLength) {
    *outBytes = handOut(out, capacityBytes);
    return kDecoded;
  }
  mad_header header;
  mad_header_init(&header);
  for (;;) {
    const bool searching = m_stream.sync == 0;
    if (mad_header_decode(&header, &m_stream) == 0) break;
    if (m_stream.error == MAD_ERROR_BUFLEN) return carry();
    if (m_stream.error == MAD_ERROR_BUFPTR) return kNeedInput;
    // Past the last frame only the guard's zeros are left.
    if (m_finished) return kNeedInput;
    // A false sync word with reserved fields, met while searching: libmad
    // has moved one byte past it, so the search goes on from there.
    if (searching && isHeaderFieldError(m_stream.error)) continue;
    return kBroken;
  }
  *outSampleRate = static_cast<int32_t>(header.samplerate);
  *outChannels = header.mode == MAD_MODE_SINGLE_CHANNEL ? 1 : 2;
  m_frame.header = header;
  if (mad_frame_decode(&m_frame, &m_stream) != 0 && !MAD_RECOVERABLE(m_stream.error)) {
    if (out && capacityBytes > 0) std::memset(out, 0, static_cast<size_t>(capacityBytes));
    return kDecoded;
  }
  mad_synth_frame(&m_synth, &m_frame);
  m_pcmLength = m_synth.pcm.length;
  m_pcmPosition = 0;
  if (m_pcmLength == 0) return kEmpty;
  *outBytes = handOut(out, capacityBytes);
  return kDecoded;
}

bool Mp3StreamDecoder::isUsingRange(const uint8_t* start, size_t length) {
  std::lock_guard guard(m_lock);
  const auto begin = reinterpret_cast<uintptr_t>(m_stream.buffer);
  const auto end = reinterpret_cast<uintptr_t>(m_stream.bufend);
  const auto from = reinterpret_cast<uintptr_t>(start);
  return begin >= from && from + length >= end;
}

void Mp3StreamDecoder::moveBuffer(const uint8_t* oldBase, const uint8_t* newBase) {
  if (!m_stream.buffer || m_stream.buffer != oldBase) return;
  // The distance as an integer: the two blocks are unrelated objects.
  const auto distance = reinterpret_cast<uintptr_t>(newBase) - reinterpret_cast<uintptr_t>(oldBase);
  auto shift = [distance](const unsigned char* p) {
    return p ? reinterpret_cast<const unsigned char*>(reinterpret_cast<uintptr_t>(p) + distance) : p;
  };
  {
    std::lock_guard guard(m_lock);
    m_stream.buffer = newBase;
    m_stream.bufend = shift(m_stream.bufend);
  }
  m_stream.this_frame = shift(m_stream.this_frame);
  m_stream.next_frame = shift(m_stream.next_frame);
  m_stream.ptr.byte = shift(m_stream.ptr.byte);
}

}  // namespace media
