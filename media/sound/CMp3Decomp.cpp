// The MP3 front end: set-up with the frame count, the skip that seeks by
// whole frames, the decode loop over the stream decoder's status codes, and
// the drain of the PCM store with its rate and channel conversion.
#include "media/sound/CMp3Decomp.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace media {

namespace {

// Source samples decoded and thrown away before a seek's target, so that
// libmad's overlap and reservoir hold again where output starts.
constexpr int64_t kSeekMargin = 4608;

int32_t outputChannels(uint32_t format) { return soundIsStereo(format) ? 2 : 1; }

int16_t toSample(float value) {
  const float rounded = std::nearbyint(value);  // ties to even
  return static_cast<int16_t>(std::clamp(rounded, -32768.0f, 32767.0f));
}

}  // namespace

CMp3Decomp::CMp3Decomp() : m_decoder(std::make_unique<Mp3StreamDecoder>()) {}

CMp3Decomp::~CMp3Decomp() {
  if (m_decoder) m_decoder->release();
}

bool CMp3Decomp::headerAt(int64_t at, MpegFrameInfo* info) const {
  const int64_t length = dataLength();
  if (at < 0 || length - at < kMp3HeaderLength) return false;
  return parseMpegFrameHeader(m_sound->data + at, info);
}

void CMp3Decomp::clearRing() {
  for (auto& pair : m_pairs) pair[0] = pair[1] = 0;
  m_pairIndex = 0;
}

void CMp3Decomp::setup(const SoundData* sound, bool restart, int32_t countSamples) {
  m_sound = sound;
  m_readPointer = sound->data;
  m_pendingSkip = sound->seekSamples;
  if (m_decoder) {
    m_lastData = sound->data;
    m_dataPosition = 0;
    if (restart) {
      m_decoder->reset();
      m_pcmBytes = 0;
    }
  }
  const int64_t length = dataLength();
  if (length <= kMp3HeaderLength) {
    if (m_decoder && restart) clearRing();
    return;
  }
  m_sourceRate = -1.0;
  int64_t frames = 0;
  if (sound->formatIsExact) {
    m_sourceRate = soundRate(sound->format);
    m_sourceChannels = outputChannels(sound->format);
    frames = sound->sampleCount;
  } else {
    for (int64_t at = 0; at < length;) {
      MpegFrameInfo info;
      if (!headerAt(at, &info)) {
        ++at;
        continue;
      }
      if (m_sourceRate == -1.0) {
        m_sourceRate = info.sampleRate;
        m_sourceChannels = info.channels;
      } else if (info.sampleRate != m_sourceRate) {
        break;
      }
      frames += info.samplesPerFrame;
      if (!countSamples) break;
      at += frameBytes(info);
    }
  }
  if (m_decoder && restart) clearRing();
  if (countSamples) {
    const double count =
        m_sourceRate > 0 ? std::nearbyint(double(frames) * soundRate(sound->format) / m_sourceRate) : 0.0;
    const_cast<SoundData*>(sound)->sampleCount =
        static_cast<uint32_t>(std::clamp(count, 0.0, double(std::numeric_limits<uint32_t>::max())));
  }
}

int32_t CMp3Decomp::decompress(void* out, int32_t frames) {
  if (!out) {
    const int64_t skip = int64_t{m_pendingSkip} + std::max(frames, 0);
    m_pendingSkip = static_cast<int32_t>(std::min<int64_t>(skip, std::numeric_limits<int32_t>::max()));
    return frames;
  }
  if (m_pendingSkip > 0) {
    m_pendingSkip -= work(nullptr, m_pendingSkip);
    if (m_pendingSkip > 0) return 0;
  }
  const int32_t done = work(static_cast<uint8_t*>(out), frames);
  m_pendingSkip = 0;
  return done;
}

bool CMp3Decomp::isUsingRange(const uint8_t* start, size_t length) {
  return m_decoder && m_decoder->isUsingRange(start, length);
}

// Skips whole frames by their headers up to the margin before the target;
// answers the output bytes credited, or -1 when no frame header is found.
int64_t CMp3Decomp::seekByFrames(int32_t count, int32_t bytesPerFrame) {
  const int32_t outputRate = soundRate(m_sound->format);
  const int64_t startSkip = m_sound->seekSamples;
  const int64_t length = dataLength();
  int64_t margin = std::llrint(double(count) * m_sourceRate / outputRate) - kSeekMargin;
  int64_t credited = 0;
  while (length - m_dataPosition > 3) {
    MpegFrameInfo info;
    if (!headerAt(m_dataPosition, &info)) {
      int64_t at = m_dataPosition;
      while (length - at > 3 && (m_sound->data[at] != 0xFF || !headerAt(at, &info))) ++at;
      if (length - at <= 3) return -1;
      m_dataPosition = at;
    }
    if (startSkip + info.samplesPerFrame >= margin) break;
    if (m_dataPosition + frameBytes(info) > length) break;
    m_dataPosition += frameBytes(info);
    const int64_t ratio = std::llrint(outputRate / m_sourceRate);
    credited += ratio * info.samplesPerFrame * bytesPerFrame;
    margin -= info.samplesPerFrame;
  }
  m_pcmBytes = 0;
  m_decoder->reset();
  return credited;
}

int32_t CMp3Decomp::work(uint8_t* out, int32_t count) {
  if (!m_decoder || count <= 0 || !m_sound) return 0;
  if (m_sound->dataMayMove && m_sound->data != m_lastData) m_decoder->moveBuffer(m_lastData, m_sound->data);
  m_lastData = m_sound->data;
  if (!m_lastData) return 0;
  const int32_t bytesPerFrame = 2 * outputChannels(m_sound->format);
  const int64_t total = int64_t{count} * bytesPerFrame;
  int64_t wanted = total, done = 0;
  const auto result = [&] { return static_cast<int32_t>(std::min(done, total) / bytesPerFrame); };
  if (!out) {
    // The frames in the store come first; the seek then starts at the first
    // frame the stream decoder has not passed, not at the end of what it
    // was fed, so a skip in the middle of a sound lands where it should.
    const int64_t stored = drain(nullptr, wanted);
    done += stored;
    wanted -= stored;
    if (wanted <= 0) return result();
    m_dataPosition = std::max<int64_t>(0, m_dataPosition - m_decoder->unreadBytes());
    const int64_t credited = seekByFrames(static_cast<int32_t>(wanted / bytesPerFrame), bytesPerFrame);
    if (credited < 0) return result();
    wanted -= credited;
    done += credited;
  }
  const int64_t first = drain(out, wanted);
  done += first;
  wanted -= first;
  if (out) out += first;
  if (wanted <= 0) return result();

  const int64_t length = dataLength();
  const int64_t startSkip = m_sound->seekSamples;
  while (wanted > 0) {
    int32_t written = 0, rate = 0, channels = 0;
    const int32_t status =
        m_decoder->decode(m_pcm + m_pcmBytes, kPcmBytes - m_pcmBytes, &written, &rate, &channels);
    if (rate > 0) m_sourceRate = rate;
    if (channels > 0) m_sourceChannels = channels;
    m_pcmBytes += written;
    if (status == Mp3StreamDecoder::kDecoded) {
      if (written == 0) break;
      const int64_t delivered = drain(out, wanted);
      done += delivered;
      wanted -= delivered;
      if (out) out += delivered;
    } else if (status == Mp3StreamDecoder::kNeedInput) {
      // A skip jumps whole frames too, but as the seek does, it stops the
      // margin short of the target so libmad has warmed up where it lands.
      int64_t needed = wanted / bytesPerFrame - kSeekMargin;
      if (needed >= 1 && !out) {
        for (MpegFrameInfo info; headerAt(m_dataPosition, &info) &&
                                 startSkip + info.samplesPerFrame < needed &&
                                 m_dataPosition + frameBytes(info) <= length;) {
          m_dataPosition += frameBytes(info);
          wanted -= int64_t{info.samplesPerFrame} * bytesPerFrame;
          done += int64_t{info.samplesPerFrame} * bytesPerFrame;
          needed -= info.samplesPerFrame;
        }
      }
      const int64_t left = length - m_dataPosition;
      if (left <= 0) {
        // All of a complete sound was fed: its last frame decodes once the
        // stream decoder knows no more input comes. The record of a
        // stream's block or message is not complete while the next one's
        // bytes follow, so its last frame waits for them.
        if (m_sound->complete && m_decoder->finish()) continue;
        break;
      }
      const int32_t piece =
          static_cast<int32_t>(std::min<int64_t>(left, std::numeric_limits<int32_t>::max()));
      const int32_t accepted = m_decoder->feed(piece, m_sound->data + m_dataPosition);
      if (accepted == 0) break;
      m_dataPosition += accepted;
    } else if (status == Mp3StreamDecoder::kStop) {
      break;
    } else if (status == Mp3StreamDecoder::kEmpty) {
      if (out && wanted > written) std::memset(out, 0, size_t(wanted - written));
      break;
    } else {
      m_decoder.reset();
      break;
    }
  }
  return result();
}

int64_t CMp3Decomp::drain(uint8_t* out, int64_t wanted) {
  if (wanted <= 0) return 0;
  const int32_t outputRate = soundRate(m_sound->format);
  const int32_t channels = outputChannels(m_sound->format);
  if (m_sourceRate == outputRate && m_sourceChannels == channels) {
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(wanted, m_pcmBytes));
    if (out) std::memcpy(out, m_pcm, size_t(n));
    std::memmove(m_pcm, m_pcm + n, size_t(m_pcmBytes - n));
    m_pcmBytes -= n;
    return n;
  }
  const int32_t outBytesPerFrame = 2 * channels;
  const int32_t sourceBytesPerFrame = 2 * m_sourceChannels;
  int64_t outFrames = wanted / outBytesPerFrame;
  int32_t sourceFrames = m_pcmBytes / sourceBytesPerFrame;
  const uint8_t* source = m_pcm;
  auto* pcm = reinterpret_cast<int16_t*>(out);
  while (outFrames > 0 && sourceFrames > 0) {
    while (m_phase >= 0 && sourceFrames > 0) {
      m_phase -= outputRate;
      int16_t left, right;
      std::memcpy(&left, source, 2);
      std::memcpy(&right, source + (m_sourceChannels == 2 ? 2 : 0), 2);
      source += sourceBytesPerFrame;
      m_pairs[m_pairIndex % 32][0] = std::bit_cast<uint32_t>(float(left));
      m_pairs[m_pairIndex % 32][1] = std::bit_cast<uint32_t>(float(right));
      m_pairIndex = (m_pairIndex + 1) % 32;
      --sourceFrames;
    }
    if (m_phase >= 0) break;
    uint32_t first, second;
    if (m_sourceRate == outputRate) {
      first = m_pairs[(m_pairIndex + 31) % 32][0];
      second = m_pairs[(m_pairIndex + 31) % 32][1];
    } else {
      // The base's fetch at the phase's index: the oldest pair, unfiltered.
      pairAtIndex(&first, &second);
    }
    if (pcm) {
      const int16_t left = toSample(std::bit_cast<float>(first));
      std::memcpy(pcm++, &left, 2);
      if (channels == 2) {
        const int16_t right = toSample(std::bit_cast<float>(second));
        std::memcpy(pcm++, &right, 2);
      }
    }
    m_phase += m_sourceRate;
    --outFrames;
  }
  const int32_t rest = sourceFrames * sourceBytesPerFrame;
  std::memmove(m_pcm, source, size_t(rest));
  m_pcmBytes = rest;
  return wanted - outFrames * outBytesPerFrame;
}

}  // namespace media
