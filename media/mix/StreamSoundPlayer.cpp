// The stream sound player: messages in, blocks of PCM out to the speaker,
// with the hold until the target is buffered, the drops past the maximum,
// the time compression past 1.2 x the target, and the Nellymoser
// transcoding for speakers that take only PCM.
#include "media/mix/StreamSoundPlayer.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace media {

namespace {

// Spare bytes of a buffer: what a shifter may add at mode 0.
constexpr int32_t kShifterSpareBytes = 2960;
constexpr uint32_t kInitialFormat = 0x52;  // Nellymoser 8 kHz, 16-bit, mono
constexpr int32_t kTransformRecordBytes = 20;
constexpr int32_t kMaxMp3Blocks = 256;

// MP3 leaves a block's sample count to its decoder, which counts the
// frames of the message's data at set-up when asked to.
int32_t decoderCounts(uint32_t format) { return soundCodec(format) == kSoundMp3 ? 1 : 0; }

bool isPcm(uint32_t format) {
  return soundCodec(format) == kSoundPcm || soundCodec(format) == kSoundPcmLittleEndian;
}

// Bytes of one decoded frame: PCM as stored, every other codec 16-bit.
int32_t decodedBytesPerFrame(uint32_t format) {
  return isPcm(format) ? soundBytesPerFrame(format) : 2 * (soundIsStereo(format) ? 2 : 1);
}

uint32_t decodedFormat(uint32_t format) { return streamDecodedFormat(format); }

int32_t readBigEndian32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
}

// A message of the transform stream ends in the sender's sound transform:
// five big-endian words that are not audio. They come off the message before
// anything counts or decodes its payload.
std::optional<SoundXform> takeTransformRecord(StreamAudioMessage* message) {
  if (message->streamId != kTransformRecordStream ||
      message->bytes.size() < size_t(1 + kTransformRecordBytes))
    return std::nullopt;
  const uint8_t* record = message->bytes.data() + message->bytes.size() - kTransformRecordBytes;
  message->bytes = message->bytes.first(message->bytes.size() - kTransformRecordBytes);
  return SoundXform{readBigEndian32(record), readBigEndian32(record + 4), readBigEndian32(record + 8),
                    readBigEndian32(record + 12), readBigEndian32(record + 16)};
}

}  // namespace

uint32_t streamDecodedFormat(uint32_t format) { return isPcm(format) ? format : format | 2; }

StreamSoundPlayer::StreamSoundPlayer(StreamSoundHost& host, StreamSoundOwner* owner)
    : m_host(host), m_owner(owner), m_nativeNelly(!host.transcodesNellymoser()) {
  m_sound.setBlock(kInitialFormat, 0, true);
  m_speaker = host.makeSpeaker(*this);
}

StreamSoundPlayer::~StreamSoundPlayer() {
  stopOutput();
  m_speaker.reset();
}

void StreamSoundPlayer::flush() {
  stopOutput();
  m_skip = 0;
  m_shifter.reset();
  platform::CriticalSectionScope lock(m_lock);
  m_empty = true;
  m_estimator.resetWindow();
}

int32_t StreamSoundPlayer::buffered() {
  platform::CriticalSectionScope lock(m_lock);
  return m_buffered;
}

bool StreamSoundPlayer::waiting() {
  platform::CriticalSectionScope lock(m_lock);
  return m_waiting;
}

bool StreamSoundPlayer::isPlaying() {
  platform::CriticalSectionScope lock(m_lock);
  return !m_empty && m_buffered > 0;
}

CSoundDecomp* StreamSoundPlayer::decoderFor(uint32_t codec) const {
  return soundCodec(m_sound.format) == codec ? m_decoder.get() : nullptr;
}

uint32_t StreamSoundPlayer::messageDuration(const StreamAudioMessage& whole) {
  StreamAudioMessage message = whole;
  takeTransformRecord(&message);
  if (message.bytes.empty()) return 0;
  const uint32_t payload = uint32_t(message.bytes.size() - 1);
  SoundData scratch;
  scratch.setBlock(message.bytes[0], payload, true, message.bytes.data() + 1);
  const uint32_t rate = uint32_t(scratch.sampleRate());
  uint32_t duration = uint32_t(uint64_t(scratch.sampleCount) * 1000 / rate);
  if (duration == 0 && m_decoder) {
    // The decoder counts the samples of the payload.
    scratch.setData(message.bytes.data() + 1);
    scratch.length = payload;
    m_decoder->setup(&scratch, false, decoderCounts(scratch.format));
    duration = uint32_t(uint64_t(scratch.sampleCount) * 1000 / rate);
    // Bound again to the player's record without the last message's bytes,
    // which were the caller's only while it played; the decoder's own state
    // (a frame cut at a message's end, the reservoir) stays.
    m_sound.setData(nullptr);
    m_sound.length = 0;
    m_decoder->setup(&m_sound, false, 0);
  }
  return duration;
}

int32_t StreamSoundPlayer::play(const StreamAudioMessage& incoming, const SoundXform* transform) {
  bool wasWaiting;
  int32_t wasBuffered;
  {
    platform::CriticalSectionScope lock(m_lock);
    m_empty = incoming.bytes.size() <= 1;
    wasWaiting = m_waiting;
    wasBuffered = m_buffered;
  }
  if (incoming.bytes.size() <= 1) {
    // An empty message: the stream paused; a held output goes at once.
    m_skip = 0;
    m_estimator.closeWindow();
    if (wasWaiting && wasBuffered > 0) {
      {
        platform::CriticalSectionScope lock(m_lock);
        m_waiting = false;
      }
      if (m_speaker) m_speaker->resume();
    }
    m_shifter.reset();
    return 0;
  }
  if (m_skip > 0) {
    m_skip -= int32_t(messageDuration(incoming));
    return 0;
  }
  if (wasBuffered >= m_estimator.maximum()) {
    m_skip = m_estimator.maximum() - m_estimator.target();
    m_skip -= int32_t(messageDuration(incoming));
    return 0;
  }
  if (wasWaiting && m_speaker && !m_speaker->isPaused()) m_speaker->pause();
  StreamAudioMessage message = incoming;
  const std::optional<SoundXform> carried = takeTransformRecord(&message);
  if (message.bytes.size() <= 1) return 0;  // a record and no audio
  if (!m_nativeNelly) transcode(StreamAudioMessage(message), &message);

  const uint32_t format = message.bytes[0];
  const uint32_t payloadBytes = uint32_t(message.bytes.size() - 1);
  const uint8_t* payloadStart = message.bytes.data() + 1;
  if (format == m_sound.format) {
    m_sound.setBlock(format, payloadBytes, false, payloadStart);
  } else {
    // The few bytes a stream sends between codecs change nothing.
    if (message.bytes.size() == 5 && (format == 0x0F || format == 0x0B)) return 0;
    stopOutput();
    m_sound.setBlock(format, payloadBytes, true, payloadStart);
    // The next message's bytes follow: no block of a stream is the end of
    // its sound.
    m_sound.complete = 0;
    {
      platform::CriticalSectionScope lock(m_lock);
      m_estimator.resetWindow();
    }
    m_shifter.reset();
  }
  const int32_t rate = m_sound.sampleRate();
  m_estimator.record(m_host.nowMilliseconds(), message.timestamp,
                     int32_t(int64_t(m_sound.sampleCount) * 1000 / rate));
  if (!m_speaker || !m_speaker->isAvailable()) {
    m_nativeNelly = false;
    m_skip = 0;
    {
      platform::CriticalSectionScope lock(m_lock);
      m_empty = true;
    }
    m_estimator.closeWindow();
    return 0;
  }
  std::span<const uint8_t> payload = message.bytes.subspan(1);
  m_sound.setData(payload.data());
  m_sound.length = uint32_t(payload.size());
  if (!m_decoder) {
    m_decoder = createSoundDecomp(soundCodec(m_sound.format));
    if (!m_decoder) return 0;
    m_decoder->setup(&m_sound, true, 0);
  }
  // Not resetting: a stream's messages are one stream to the decoder.
  m_decoder->setup(&m_sound, false, decoderCounts(m_sound.format));

  if (!transform && carried) transform = &*carried;
  int32_t ms = decodeBlock(message, transform);
  if (soundCodec(m_sound.format) == kSoundMp3) {
    // Every block the data holds, and never more than a message can carry.
    for (int32_t more, n = 0; n < kMaxMp3Blocks && (more = decodeBlock(message, transform)) >= 1; ++n)
      ms += more;
  }
  if (ms != 0) return ms;
  return int32_t(m_sound.sampleCount << (3 - soundRateCode(m_sound.format)));
}

void StreamSoundPlayer::applySoundTransform(const SoundXform* transform, uint8_t* samples, int32_t frames) {
  SoundXform own;
  if (!m_owner || !m_owner->ownerSoundTransform(&own)) return;
  SoundXform x;  // the identity
  combineTransforms(&x, x, transform ? *transform : own);
  combineTransforms(&x, x, m_host.globalSoundTransform());
  if (soundIs16Bit(decodedFormat(m_sound.format)))
    applyTransform(samples, frames, decodedFormat(m_sound.format), x);
}

int32_t StreamSoundPlayer::decodeBlock(const StreamAudioMessage& message, const SoundXform* transform) {
  const int32_t frameBytes = decodedBytesPerFrame(m_sound.format);
  const int32_t blockFrames = int32_t(std::min<uint32_t>(m_sound.sampleCount, 1u << 20));
  SoundBuffer* buffer = takeBuffer(blockFrames * frameBytes + kShifterSpareBytes);
  if (!buffer) return 0;
  int32_t frames = m_decoder->decompress(buffer->samples.get(), blockFrames);
  if (frames <= 0) {
    platform::CriticalSectionScope lock(m_lock);
    buffer->free = true;
    return 0;
  }
  applySoundTransform(transform, buffer->samples.get(), frames);

  const int32_t rate = m_sound.sampleRate();
  const int32_t target = m_estimator.target();
  int32_t wasBuffered;
  {
    platform::CriticalSectionScope lock(m_lock);
    wasBuffered = m_buffered;
  }
  const uint32_t format = decodedFormat(m_sound.format);
  auto* samples = reinterpret_cast<int16_t*>(buffer->samples.get());
  int32_t ms;
  m_lastMode = 0;
  if (wasBuffered > target * 6 / 5 && soundIs16Bit(format)) {
    const int32_t mode = wasBuffered > target + 1200  ? 16
                         : wasBuffered > target + 600 ? 32
                         : wasBuffered > target + 300 ? 64
                                                      : 128;
    m_lastMode = mode;
    if (!m_shifter) {
      if (soundIsStereo(format)) {
        m_shifter = std::make_unique<SimpleSoundShifter>();
      } else {
        m_shifter = std::make_unique<DSPSoundShifter>();
      }
    }
    const int32_t shifted = m_shifter->shift(samples, frames, mode, buffer->capacity, &format);
    if (shifted > 0 && shifted * frameBytes <= buffer->capacity) frames = shifted;
    ms = int32_t(int64_t(frames) * 1000 / rate);
    platform::CriticalSectionScope lock(m_lock);
    m_buffered += ms;
    buffer->bytes = frames * frameBytes;
    buffer->duration = ms;
    buffer->endTime = message.timestamp + uint32_t(ms);
  } else {
    ms = int32_t(int64_t(frames) * 1000 / rate);
    platform::CriticalSectionScope lock(m_lock);
    m_buffered += ms;
    buffer->bytes = frames * frameBytes;
    buffer->duration = ms;
    buffer->endTime = message.timestamp + uint32_t(ms);
    if (m_shifter && soundIs16Bit(format)) {
      const int32_t m = m_shifter->shift(samples, frames, 0, buffer->capacity, &format);
      if (m == 0) {
        buffer->duration = 0;
        buffer->bytes = 0;
        m_buffered -= ms;
      } else if (m != frames && m * frameBytes <= buffer->capacity) {
        const int32_t extra = int32_t(int64_t(m - frames) * 1000 / rate);
        m_buffered += extra;
        buffer->endTime += uint32_t(extra);
        buffer->duration += extra;
        buffer->bytes += (m - frames) * frameBytes;
      }
    }
  }
  if (buffer->duration != 0) {
    m_speaker->enqueue(buffer);
  } else {
    platform::CriticalSectionScope lock(m_lock);
    buffer->free = true;
  }
  bool release = false;
  {
    platform::CriticalSectionScope lock(m_lock);
    if (m_waiting && m_buffered >= target) {
      m_waiting = false;
      release = true;
    }
  }
  if (release) m_speaker->resume();
  return ms;
}

SoundBuffer* StreamSoundPlayer::takeBuffer(int32_t bytes) {
  SoundBuffer* dropped = nullptr;
  {
    platform::CriticalSectionScope lock(m_lock);
    for (SoundBuffer** link = &m_buffers; *link; link = &(*link)->next) {
      SoundBuffer* buffer = *link;
      if (!buffer->free) continue;
      if (buffer->capacity == bytes) {
        buffer->free = false;
        return buffer;
      }
      *link = buffer->next;
      dropped = buffer;
      break;
    }
  }
  // The speaker hears of it outside the lock (its own comes first).
  if (dropped) {
    m_speaker->bufferFreed(dropped);
    delete dropped;
  }
  auto* made = new SoundBuffer;
  made->owner = this;
  made->capacity = bytes;
  made->samples = std::make_unique<uint8_t[]>(size_t(bytes));
  {
    platform::CriticalSectionScope lock(m_lock);
    made->next = m_buffers;
    m_buffers = made;
  }
  m_speaker->bufferCreated(made);
  return made;
}

void StreamSoundPlayer::bufferDone(SoundBuffer* buffer) {
  platform::CriticalSectionScope lock(m_lock);
  buffer->free = true;
  m_buffered -= buffer->duration;
  m_lastPlayed = buffer->endTime;
  m_lastReported = buffer->endTime;
  m_mark = m_host.nowMilliseconds();
  if (m_buffered < 1) {
    m_waiting = true;
    m_lastPlayed = 0;
  }
}

uint32_t StreamSoundPlayer::currentTime() {
  const bool paused = m_speaker && m_speaker->isPaused();
  platform::CriticalSectionScope lock(m_lock);
  if (!m_empty && m_buffered > 0 && !paused && m_mark != 0) {
    m_lastReported = m_lastPlayed + (m_host.nowMilliseconds() - m_mark);
  }
  return m_lastReported;
}

void StreamSoundPlayer::freeBuffers() {
  SoundBuffer* list;
  {
    platform::CriticalSectionScope lock(m_lock);
    list = std::exchange(m_buffers, nullptr);
  }
  // The speaker is told outside the lock: it takes its own, which it holds
  // while it hands buffers back to this player.
  while (SoundBuffer* buffer = list) {
    list = buffer->next;
    if (m_speaker) m_speaker->bufferFreed(buffer);
    delete buffer;
  }
}

void StreamSoundPlayer::stopOutput() {
  if (m_speaker) {
    m_host.setSoundStopping(true);
    m_speaker->stop();
    m_host.setSoundStopping(false);
  }
  freeBuffers();
  if (m_speaker) m_speaker->closeOutput();
  m_decoder.reset();
  m_shifter.reset();
  platform::CriticalSectionScope lock(m_lock);
  m_buffered = 0;
  m_waiting = true;
}

bool StreamSoundPlayer::transcode(const StreamAudioMessage& message, StreamAudioMessage* out) {
  const uint32_t codec = soundCodec(message.bytes[0]);
  if (codec != kSoundNelly16k && codec != kSoundNelly8k) return false;
  if (!m_transcoder || soundCodec(m_transcoderSound.format) != codec) {
    m_transcoder = createSoundDecomp(codec);
    if (!m_transcoder) return false;
  }
  const size_t payload = message.bytes.size() - 1;
  const int32_t in = int32_t(payload >> 6) * 256;
  const int32_t outCount = int32_t(payload >> 6) * 352;
  if (outCount == 0) return false;
  m_transcoded.assign(size_t(2 * outCount + 1), 0);
  m_transcoded[0] = codec == kSoundNelly16k ? 0x0A : 0x06;
  m_transcoderSound.setBlock(message.bytes[0], uint32_t(payload), true);
  m_transcoderSound.setData(message.bytes.data() + 1);
  m_transcoderSound.length = uint32_t(payload);
  m_transcoder->setup(&m_transcoderSound, false, 0);
  // Samples are unaligned in the message: decoded and stretched in a copy.
  std::vector<int16_t> samples(size_t(outCount), 0);
  m_transcoder->decompress(samples.data(), in);
  // Stretched in place from the end down: output n reads inputs at or
  // below n, so nothing is overwritten before it is read.
  const double step = double(in) / double(outCount);
  const int16_t last = samples[size_t(in - 1)];
  for (int32_t n = outCount - 2; n >= 1; --n) {
    const double p = n * step;
    const int32_t i = int32_t(p);
    const double f = p - i;
    samples[size_t(n)] =
        int16_t(samples[size_t(i)] + int32_t(f * (samples[size_t(i + 1)] - samples[size_t(i)])));
  }
  samples[size_t(outCount - 1)] = last;
  std::memcpy(m_transcoded.data() + 1, samples.data(), size_t(outCount) * 2);
  out->bytes = m_transcoded;
  out->timestamp = message.timestamp;
  out->streamId = message.streamId;
  return true;
}

}  // namespace media
