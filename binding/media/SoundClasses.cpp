// The sound object's natives and its loading side (see SoundClasses.h).
#include "binding/media/SoundClasses.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/media/SoundChannelClasses.h"
#include "binding/media/SoundSeams.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "library/player/playerAbc/system/MediaClasses.h"
#include "media/mix/CoreSoundMix.h"
#include "media/sound/MP3FrameHeader.h"
#include "player/core/CorePlayer.h"

namespace velmora {

namespace p = abc::player;

namespace {

// Bytes that arrive between two looks at the buffering state.
constexpr int32_t kBufferCountdownBytes = 2304;
constexpr uint32_t kUnknownSampleCount = 0x7fffffff;
// MP3 at 44.1 kHz, 16-bit stereo: the decoder converts whatever the
// frames hold.
constexpr uint32_t kMp3Format = 0x2f;
constexpr uint32_t kId3v2HeaderBytes = 10;
constexpr uint32_t kId3v1Bytes = 128;

bool endsWithId3v1(const uint8_t* data, uint32_t length) {
  return data && length >= kId3v1Bytes && std::memcmp(data + length - kId3v1Bytes, "TAG", 3) == 0;
}

uint32_t bigEndian32(const uint8_t* b) {
  return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}
uint32_t syncSafe32(const uint8_t* b) {
  return uint32_t(b[0] & 0x7f) << 21 | uint32_t(b[1] & 0x7f) << 14 | uint32_t(b[2] & 0x7f) << 7 |
         (b[3] & 0x7f);
}

// An ID3 text cut at its first NUL, trailing spaces removed.
std::string_view trimmedText(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The text of an ID3v2 text body by its encoding byte (0 Latin-1, 1 UTF-16
// with a byte-order mark, 2 UTF-16 big-endian, 3 UTF-8), cut at its first
// terminator.
String* id3Text(AvmCore* core, uint8_t encoding, std::span<const uint8_t> body) {
  if (encoding == 1 || encoding == 2) {
    bool bigEndian = encoding == 2;
    if (encoding == 1 && body.size() >= 2) {
      bigEndian = body[0] == 0xfe && body[1] == 0xff;
      if ((body[0] == 0xff && body[1] == 0xfe) || bigEndian) body = body.subspan(2);
    }
    std::u16string units;
    for (size_t i = 0; i + 1 < body.size(); i += 2) {
      const char16_t unit =
          bigEndian ? char16_t(body[i] << 8 | body[i + 1]) : char16_t(body[i + 1] << 8 | body[i]);
      if (unit == 0) break;
      units.push_back(unit);
    }
    while (!units.empty() && units.back() == u' ') units.pop_back();
    return core->newStringFromUtf16(units);
  }
  const std::string_view text = trimmedText({reinterpret_cast<const char*>(body.data()), body.size()});
  return encoding == 3 ? core->newStringFromUtf8WithLength(text) : core->newStringFromLatin1(text);
}

// The property an ID3v2 frame also sets beside its own identifier.
const char* id3Property(std::string_view id) {
  static constexpr std::pair<std::string_view, const char*> kFrames[] = {
      {"TALB", "album"}, {"TCON", "genre"}, {"TPE1", "artist"},  {"TIT2", "songName"},
      {"TYER", "year"},  {"TRCK", "track"}, {"COMM", "comment"},
  };
  for (const auto& [frame, property] : kFrames) {
    if (frame == id) return property;
  }
  return nullptr;
}

}  // namespace

ScriptObject* SoundClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  PlayerCodeContext* code = top->currentCodeContext();
  return ScriptObject::createSized<SoundObject>(
      ivtable, ivtable, prototype, code ? code->securityContext : nullptr, code ? code->movie : nullptr);
}

SoundObject::SoundObject(VTable* ivtable, ScriptObject* prototype, player::SecurityContext* creatorContext,
                         player::ScriptPlayer* creatorMovie)
    : EventDispatcherObject(ivtable, prototype),
      m_creatorContext(creatorContext),
      m_creatorMovie(creatorMovie) {
  m_descriptor.sampleCount = kUnknownSampleCount;
  m_descriptor.complete = 1;
  m_descriptor.ownerTag = creatorContext;
}

SoundObject::~SoundObject() {
  m_descriptor = {};
  m_dataBuffer.reset();
  m_creatorContext = nullptr;
  m_creatorMovie = nullptr;
}

platform::PlatformCriticalSection* SoundObject::soundLock() {
  PlayerAvmCore* playerCore = PlayerAvmCore::of(core());
  SoundSeams* seams = playerCore->operations().soundSeams(*playerCore);
  media::CoreSoundMix* mix = seams ? seams->soundMix() : nullptr;
  return mix ? &mix->soundLock() : nullptr;
}

int32_t SoundObject::runningVersion() { return PlayerAvmCore::of(core())->player().effectiveMovieVersion(); }

void SoundObject::beginStreaming(double bufferTime) {
  m_bufferTime = m_bufferTarget = bufferTime;
  m_streaming = true;
  m_loading = true;
  m_bufferCountdown = kBufferCountdownBytes;
  m_descriptor.underrun = 1;
  m_descriptor.complete = 0;
}

void SoundObject::appendData(const uint8_t* bytes, uint32_t count) {
  if (count == 0) return;
  if (!m_dataBuffer) {
    m_dataCapacity = 1024;
    m_dataBuffer.reset(new uint8_t[m_dataCapacity]);
  }
  uint32_t capacity = m_dataCapacity;
  while (capacity < m_dataLength + count) capacity *= 2;
  bool id3Due = false;
  {
    std::optional<platform::CriticalSectionScope> lock;
    if (platform::PlatformCriticalSection* sound = soundLock()) lock.emplace(*sound);
    if (capacity != m_dataCapacity) {
      std::unique_ptr<uint8_t[]> grown(new uint8_t[capacity]);
      std::memcpy(grown.get(), m_dataBuffer.get(), m_dataLength);
      m_dataBuffer = std::move(grown);
      m_dataCapacity = capacity;
      if (m_descriptor.data) m_descriptor.data = m_dataBuffer.get() + m_firstFrameOffset;
    }
    std::memcpy(m_dataBuffer.get() + m_dataLength, bytes, count);
    m_dataLength += count;
    m_bufferCountdown -= int32_t(count);
    m_descriptor.length = m_dataLength - uint32_t(m_firstFrameOffset);

    // The buffering flag (the record's underrun byte, which the mix also
    // sets when playing runs out of data) is looked at again every
    // 2,304 bytes; it clears once the loaded sound reaches the target.
    if (m_descriptor.underrun && m_bufferCountdown <= 0 && length() >= m_bufferTarget)
      m_descriptor.underrun = 0;
    if (!m_descriptor.underrun) {
      m_bufferCountdown = kBufferCountdownBytes;
      m_bufferTarget = length() + m_bufferTime;
    }
    if (m_descriptor.format == 0) detectFormat(&id3Due);
  }
  if (id3Due) dispatchSimpleEvent(p::cls::Event, core()->internLatin1("id3"), false, false);
}

void SoundObject::detectFormat(bool* id3Due) {
  const std::span<const uint8_t> data(m_dataBuffer.get(), m_dataLength);
  int32_t offset = m_firstFrameOffset;
  if (m_dataLength > 12 && offset == 0) {
    const int64_t tag = media::id3v2BlockLength(data);
    if (tag > 0 && tag <= INT32_MAX) {
      offset = m_scanPosition = m_firstFrameOffset = int32_t(tag);
      m_scannedSamples = 0;
      *id3Due = data[3] >= 3;
    }
  }
  for (int64_t at = offset; at + media::kMp3HeaderLength <= int64_t(m_dataLength); ++at) {
    media::MpegFrameInfo frame;
    if (!media::parseMpegFrameHeader(data.data() + at, &frame)) continue;
    m_mp3SampleRate = frame.sampleRate;
    m_descriptor.format = kMp3Format;
    m_descriptor.data = m_dataBuffer.get() + m_firstFrameOffset;
    m_descriptor.length = m_dataLength - uint32_t(m_firstFrameOffset);
    m_descriptor.dataMayMove = 1;
    return;
  }
}

uint32_t SoundObject::countMp3Samples() {
  if (!m_dataBuffer || m_mp3SampleRate == 0) return 0;
  while (int64_t(m_scanPosition) + media::kMp3HeaderLength <= int64_t(m_dataLength)) {
    media::MpegFrameInfo frame;
    if (media::parseMpegFrameHeader(m_dataBuffer.get() + m_scanPosition, &frame)) {
      m_scannedSamples += uint32_t(frame.samplesPerFrame);
      m_scanPosition += media::frameBytes(frame);
    } else {
      ++m_scanPosition;
    }
  }
  if (m_mp3SampleRate == 44100) return m_scannedSamples;
  return uint32_t(std::ceil(m_scannedSamples * 44100.0 / m_mp3SampleRate));
}

void SoundObject::completeLoad() {
  m_loading = false;
  m_descriptor.complete = 1;
  if (const uint32_t frames = countMp3Samples()) m_descriptor.sampleCount = frames;
  if (endsWithId3v1(m_dataBuffer.get(), m_dataLength))
    dispatchSimpleEvent(p::cls::Event, core()->internLatin1("id3"), false, false);
  dispatchSimpleEvent(p::cls::Event, core()->internLatin1("complete"), false, false);
}

// The length in ms: from the sample count once known (MP3 counts are in
// 44.1 kHz frames); while loading, from the frames seen so far, which
// version 9 and older content divides by the file's own rate (twice the
// true length for a 22.05 kHz file), as that content expects.
double SoundObject::length() {
  const uint32_t count = m_descriptor.sampleCount;
  if (count != kUnknownSampleCount) {
    if (m_mp3SampleRate != 0) return count * 1000.0 / 44100.0;
    return double(uint64_t(count) << media::soundRateShift(m_descriptor.format)) / 44.1;
  }
  if (m_descriptor.format == 0 || m_descriptor.complete) return 0;
  if (runningVersion() >= 10) return countMp3Samples() / 44.1;
  return countMp3Samples() * 1000.0 / m_mp3SampleRate;
}

ScriptObject* SoundObject::play(double startTime, int32_t loops, ScriptObject* transform) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!m_loading && !m_descriptor.data)
    top->throwErrorOfClass(ErrorClass::kArgumentError, kInvalidSoundError);
  auto* channel =
      static_cast<SoundChannelObject*>(top->constructWithSignature(top->getClassById(p::cls::SoundChannel)));
  if (!channel->startPlayback({this, &m_descriptor, m_creatorContext}, m_streaming, loops, startTime))
    return nullptr;
  if (transform) channel->setSoundTransform(transform);
  return channel;
}

// The tags of a loaded MP3: the ID3v1 fields of a complete file, then the
// text frames of a leading ID3v2.3 or 2.4 tag in order (compressed and
// encrypted frames are skipped; a frame larger than the rest of the tag
// ends the walk).
ScriptObject* SoundObject::id3() {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  ScriptObject* info = top->constructWithSignature(top->getClassById(p::cls::ID3Info));
  if (!m_descriptor.data || media::soundCodec(m_descriptor.format) != media::kSoundMp3) return info;
  AvmCore* vm = core();
  auto set = [&](const char* name, String* value) {
    top->setPublicProperty(info->asAtom(), name, value->asAtom());
  };
  const uint8_t* data = m_dataBuffer.get();
  if (m_descriptor.complete && endsWithId3v1(data, m_dataLength)) {
    const uint8_t* tag = data + m_dataLength - kId3v1Bytes;
    auto field = [&](const char* name, uint32_t offset, uint32_t width) {
      set(name, vm->newStringFromLatin1(trimmedText({reinterpret_cast<const char*>(tag + offset), width})));
    };
    field("songName", 3, 30);
    field("artist", 33, 30);
    field("album", 63, 30);
    field("year", 93, 4);
    field("comment", 97, tag[125] == 0 ? 28 : 30);
    if (tag[125] == 0) set("track", vm->newStringFromLatin1(std::to_string(tag[126])));
    set("genre", vm->newStringFromLatin1(std::to_string(tag[127])));
  }
  if (m_dataLength < kId3v2HeaderBytes || std::memcmp(data, "ID3", 3) != 0) return info;
  const uint8_t major = data[3];
  if (major < 3 || major > 4) return info;
  const uint32_t end = std::min<uint32_t>(m_dataLength, kId3v2HeaderBytes + syncSafe32(data + 6));
  uint32_t at = kId3v2HeaderBytes;
  if ((data[5] & 0x40) && at + 4 <= end)
    at += major == 3 ? 4 + bigEndian32(data + at) : syncSafe32(data + at);
  const uint16_t compressed = major == 3 ? 0x0080 : 0x0008;
  const uint16_t encrypted = major == 3 ? 0x0040 : 0x0004;
  while (at + kId3v2HeaderBytes <= end && data[at] != 0) {
    const uint8_t* frame = data + at;
    const uint32_t size = major == 3 ? bigEndian32(frame + 4) : syncSafe32(frame + 4);
    const uint16_t flags = uint16_t(frame[8] << 8 | frame[9]);
    if (size > end - at - kId3v2HeaderBytes) break;
    at += kId3v2HeaderBytes + size;
    const std::string id(reinterpret_cast<const char*>(frame), 4);
    if (size == 0 || (flags & (compressed | encrypted)) || (id[0] != 'T' && id != "COMM")) continue;
    std::span<const uint8_t> body(frame + kId3v2HeaderBytes + 1, size - 1);
    if (id == "COMM" || id == "TXXX") {
      // A comment's language, then for both the NUL-ended description
      // before the text.
      if (id == "COMM") {
        if (body.size() < 3) continue;
        body = body.subspan(3);
      }
      const bool wide = frame[kId3v2HeaderBytes] == 1 || frame[kId3v2HeaderBytes] == 2;
      const size_t unit = wide ? 2 : 1;
      size_t skip = 0;
      while (skip + unit <= body.size() && !(body[skip] == 0 && (!wide || body[skip + 1] == 0))) skip += unit;
      body = body.subspan(std::min(body.size(), skip + unit));
    }
    String* text = id3Text(vm, frame[kId3v2HeaderBytes], body);
    if (const char* property = id3Property(id)) set(property, text);
    if (id != "COMM") set(id.c_str(), text);
  }
  return info;
}

void SoundObject::close() {
  if (!m_loading) {
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    PlayerAvmCore::of(core())->throwPlayerError(top->getClassById(p::cls::IOError),
                                                kURLStreamObjectDoesStreamError);
  }
  m_loading = false;
}

}  // namespace velmora
