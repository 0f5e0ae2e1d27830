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
#include "binding/data/ByteArrayObject.h"
#include "binding/display/DisplayObjectClasses.h"
#include "binding/media/SoundChannelClasses.h"
#include "binding/media/SoundSeams.h"
#include "binding/media/SoundURLStream.h"
#include "player/display/CharacterDefinition.h"
#include "binding/net/PlayerRequestHost.h"
#include "binding/net/URLRequestClasses.h"
#include "gc/barriers/WriteBarrier.h"
#include "gc/roots/GCWeakRef.h"
#include "library/player/playerAbc/events/ProgressEvents.h"
#include "library/player/playerAbc/events/TextEvents.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "library/player/playerAbc/system/MediaClasses.h"
#include "media/mix/CoreSoundMix.h"
#include "media/sound/MP3FrameHeader.h"
#include "player/core/SoundActivity.h"
#include "player/security/SecurityContextTable.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityContextTable.h"
#include "player/security/SecurityUrl.h"
#include "player/util/ID3V2.h"
#include "vm/builtins/ArrayObject.h"

// Implements the script sound object: it gathers MP3 bytes from a URL stream, copies a movie's
// library sound, or plays what script supplies, and gives the result to a channel through one
// shared sound record. A load creates a stream, passes its permission checks, is queued, and then
// feeds the object through the stream callbacks, which fill the buffer and dispatch events. The
// mix reads the same record and buffer while they grow, so appended data is written under the
// mix's sound lock. Security contexts travel beside the data: one for the code that made the
// sound, one for where the data came from, and the tag and URL getters compare the latter with the
// running code.
class CorePlayer;

namespace velmora {

namespace p = abc::player;

namespace {

// Bytes that arrive between two looks at the buffering state.
constexpr int32_t kBufferCountdownBytes = 2304;
// Marks a sample count that is not known yet; length() then counts MP3 frames or answers 0 instead
// of using the field.
constexpr uint32_t kUnknownSampleCount = 0x7fffffff;
// MP3 at 44.1 kHz, 16-bit stereo: the decoder converts whatever the
// frames hold.
constexpr uint32_t kMp3Format = 0x2f;
// Samples from script: 44.1 kHz, 16-bit stereo.
constexpr uint32_t kScriptSoundFormat = 0x10f;
constexpr uint32_t kId3v1Bytes = 128;

// The length test comes before the subtraction, so a file shorter than 128 bytes never yields a
// pointer in front of the buffer.
bool endsWithId3v1(const uint8_t* data, uint32_t length) {
  return data && length >= kId3v1Bytes && std::memcmp(data + length - kId3v1Bytes, "TAG", 3) == 0;
}

// An ID3 text cut at its first NUL, trailing spaces removed.
std::string_view trimmedText(std::string_view text) {
  // Without a NUL, find gives npos and substr keeps the whole text, so a field that fills its full
  // width needs no terminator.
  text = text.substr(0, text.find('\0'));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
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

// The context and movie of the calling code are recorded at construction; both are null when no
// code context is running, so later users of either test for null.
ScriptObject* SoundClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  PlayerCodeContext* code = top->currentCodeContext();
  return ScriptObject::createSized<SoundObject>(
      ivtable, ivtable, prototype, code ? code->securityContext : nullptr, code ? code->movie : nullptr);
}

// A new sound is complete, with format 0 and an unknown sample count, which makes length() answer
// 0 until something is loaded. The data's owner starts out as the creator and is replaced once the
// data's own context is known.
SoundObject::SoundObject(VTable* ivtable, ScriptObject* prototype, player::SecurityContext* creatorContext,
                         player::ScriptPlayer* creatorMovie)
    : EventDispatcherObject(ivtable, prototype), m_creatorMovie(creatorMovie) {
  gc::GC::writeBarrier(gc(), this, &m_creatorContext, creatorContext);
  m_descriptor.sampleCount = kUnknownSampleCount;
  m_descriptor.complete = 1;
  m_descriptor.ownerTag = creatorContext;
  // The marker lets stream callbacks and the destructor find out whether the core still exists
  // before they reach into it.
  gc::GC::writeBarrier(gc(), this, &m_coreAlive, PlayerAvmCore::of(core())->aliveMarker());
}

// The stream is told first, with the member already cleared, so that it does not call back into a
// dying object. The sound activity count is given back only when extract() took it, and only while
// the core is alive to hold it.
SoundObject::~SoundObject() {
  if (SoundURLStream* stream = std::exchange(m_urlStream, nullptr)) stream->ownerDestroyed();
  m_descriptor = {};
  m_dataBuffer.reset();
  if (m_extractDecoder && coreAlive()) PlayerAvmCore::of(core())->parts().soundActivity.removeUser();
  m_extractDecoder.reset();
  gc::releaseRCPointer(&m_sampleBuffer);
  m_sampleBuffer = nullptr;
  m_creatorContext = nullptr;
  m_creatorMovie = nullptr;
}

// Null when there are no seams or no mix; appendData() then writes without a lock, as there is no
// mix to read the buffer.
platform::PlatformCriticalSection* SoundObject::soundLock() {
  PlayerAvmCore* playerCore = PlayerAvmCore::of(core());
  SoundSeams* seams = playerCore->operations().soundSeams(*playerCore);
  media::CoreSoundMix* mix = seams ? seams->soundMix() : nullptr;
  return mix ? &mix->soundLock() : nullptr;
}

int32_t SoundObject::runningVersion() { return PlayerAvmCore::of(core())->effectiveMovieVersion(); }

// Opens the buffering state: the underrun flag stays set until enough has loaded, and clearing the
// complete flag makes length() count the frames received so far. The target starts at bufferTime
// because nothing is loaded yet.
void SoundObject::beginStreaming(double bufferTime) {
  m_bufferTime = m_bufferTarget = bufferTime;
  m_streaming = true;
  m_loading = true;
  m_bufferCountdown = kBufferCountdownBytes;
  m_descriptor.underrun = 1;
  m_descriptor.complete = 0;
}

// Adds received bytes, keeps the record's pointer and length in step with the buffer, updates the
// buffering state, and looks for the format until it is found.
void SoundObject::appendData(const uint8_t* bytes, uint32_t count) {
  if (count == 0) return;
  if (!m_dataBuffer) {
    m_dataCapacity = 1024;
    m_dataBuffer.reset(new uint8_t[m_dataCapacity]);
  }
  // Capacity doubles until the new bytes fit: with 1,000 bytes held in 1,024 and 3,000 arriving,
  // 4,000 are needed, so it goes 1,024, 2,048, 4,096.
  uint32_t capacity = m_dataCapacity;
  while (capacity < m_dataLength + count) capacity *= 2;
  // Kept outside the locked block because the id3 event runs script listeners, which must not run
  // while the mix is held up by the sound lock.
  bool id3Due = false;
  {
    std::optional<platform::CriticalSectionScope> lock;
    if (platform::PlatformCriticalSection* sound = soundLock()) lock.emplace(*sound);
    if (capacity != m_dataCapacity) {
      std::unique_ptr<uint8_t[]> grown(new uint8_t[capacity]);
      std::memcpy(grown.get(), m_dataBuffer.get(), m_dataLength);
      m_dataBuffer = std::move(grown);
      m_dataCapacity = capacity;
      // The record points into the buffer, so it has to follow a reallocation within the same
      // locked section; otherwise the mix would read freed memory. Before the format is found the
      // pointer is still null and stays so.
      if (m_descriptor.data) m_descriptor.data = m_dataBuffer.get() + m_firstFrameOffset;
    }
    std::memcpy(m_dataBuffer.get() + m_dataLength, bytes, count);
    m_dataLength += count;
    m_bufferCountdown -= int32_t(count);
    // The record's length counts from behind a leading tag, as its data pointer does, not from the
    // start of the buffer.
    m_descriptor.length = m_dataLength - uint32_t(m_firstFrameOffset);

    // The buffering flag (the record's underrun byte, which the mix also
    // sets when playing runs out of data) is looked at again every
    // 2,304 bytes; it clears once the loaded sound reaches the target.
    if (m_descriptor.underrun && m_bufferCountdown <= 0 && length() >= m_bufferTarget)
      m_descriptor.underrun = 0;
    // While playback is not starved, the target moves ahead with each append. With a buffer time
    // of 1,000 ms and 1,200 ms loaded, it becomes 2,200, so an underrun set later by the mix lasts
    // until a further 1,000 ms has arrived.
    if (!m_descriptor.underrun) {
      m_bufferCountdown = kBufferCountdownBytes;
      m_bufferTarget = length() + m_bufferTime;
    }
    if (m_descriptor.format == 0) detectFormat(&id3Due);
  }
  if (id3Due) dispatchSimpleEvent(p::cls::Event, core()->internLatin1("id3"), false, false);
}

// Called on each append until a frame header is found. A leading tag is measured once, as a
// nonzero offset stops it being measured again, so the id3 request is raised at most once here.
void SoundObject::detectFormat(bool* id3Due) {
  const std::span<const uint8_t> data(m_dataBuffer.get(), m_dataLength);
  int32_t offset = m_firstFrameOffset;
  if (m_dataLength > 12 && offset == 0) {
    const int64_t tag = media::id3v2BlockLength(data);
    if (tag > 0 && tag <= INT32_MAX) {
      // The sample scan also starts behind the tag, so tag bytes are never taken for frames. The
      // tag may be longer than the data so far; the search below then does nothing until enough
      // has arrived.
      offset = m_scanPosition = m_firstFrameOffset = int32_t(tag);
      m_scannedSamples = 0;
      *id3Due = data[3] >= 3;
    }
  }
  // Searches byte by byte for the first valid header. The 64-bit index keeps the sum with the
  // header length from overflowing.
  for (int64_t at = offset; at + media::kMp3HeaderLength <= int64_t(m_dataLength); ++at) {
    media::MpegFrameInfo frame;
    if (!media::parseMpegFrameHeader(data.data() + at, &frame)) continue;
    m_mp3SampleRate = frame.sampleRate;
    m_descriptor.format = kMp3Format;
    // The data begins right behind the tag, not at the header just found, so any bytes between the
    // two stay in the sound.
    m_descriptor.data = m_dataBuffer.get() + m_firstFrameOffset;
    m_descriptor.length = m_dataLength - uint32_t(m_firstFrameOffset);
    m_descriptor.dataMayMove = 1;
    return;
  }
}

// Counts samples incrementally: the scan position and running total persist, so each call reads
// only the headers that arrived since the last one. The result is converted to 44.1 kHz frames:
// 22,050 samples at 22,050 Hz give 44,100.
uint32_t SoundObject::countMp3Samples() {
  if (!m_dataBuffer || m_mp3SampleRate == 0) return 0;
  while (int64_t(m_scanPosition) + media::kMp3HeaderLength <= int64_t(m_dataLength)) {
    media::MpegFrameInfo frame;
    if (media::parseMpegFrameHeader(m_dataBuffer.get() + m_scanPosition, &frame)) {
      m_scannedSamples += uint32_t(frame.samplesPerFrame);
      // A frame is counted once its header is here, even if its body is not. The position may then
      // lie past the data, which ends the loop until more bytes come.
      m_scanPosition += media::frameBytes(frame);
    } else {
      // Not a header: move one byte on to find the next frame again after junk.
      ++m_scanPosition;
    }
  }
  if (m_mp3SampleRate == 44100) return m_scannedSamples;
  return uint32_t(std::ceil(m_scannedSamples * 44100.0 / m_mp3SampleRate));
}

// The flag and the sample count are set before any event, so listeners see the final length and
// id3() already reads the trailing tag, which it does only for complete data.
void SoundObject::completeLoad() {
  m_loading = false;
  m_descriptor.complete = 1;
  // A count of zero leaves the unknown marker in place, and length() then answers 0.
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
    // The count is in the sound's own rate and is shifted up to 44.1 kHz first: 11,025 samples
    // with a shift of 2 become 44,100, which is 1,000 ms.
    return double(uint64_t(count) << media::soundRateShift(m_descriptor.format)) / 44.1;
  }
  // Covers a sound with no format yet, a script sound, which is marked complete without a count,
  // and a finished load in which no frame was found. It also keeps the division below from meeting
  // a rate of 0.
  if (m_descriptor.format == 0 || m_descriptor.complete) return 0;
  if (runningVersion() >= 10) return countMp3Samples() / 44.1;
  return countMp3Samples() * 1000.0 / m_mp3SampleRate;
}

// Starts one new channel and returns it, or null when the mix refuses. A sound with no data, load
// or stream turns into a script sound on its first play; one that is loading plays what has
// arrived so far.
ScriptObject* SoundObject::play(double startTime, int32_t loops, ScriptObject* transform) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!m_loading && !m_urlStream && !m_descriptor.data) {
    // Without data a sound plays what its sampleData listeners write.
    if (!m_sampleBuffer && !hasEventListener(core()->internLatin1("sampleData")))
      top->throwErrorOfClass(ErrorClass::kArgumentError, kInvalidSoundError);
    // The sample buffer also marks the object as a script sound: once it exists, load() refuses
    // the object and later plays need no listener check.
    if (!m_sampleBuffer) {
      gc::writeBarrierRC(&m_sampleBuffer, top->constructWithSignature(top->getClassById(p::cls::ByteArray)));
      m_descriptor.underrun = 1;
      m_descriptor.format = kScriptSoundFormat;
      m_descriptor.data = nullptr;
      m_descriptor.length = 0x7fffffff;
      m_descriptor.complete = 1;
      loops = 0;
    }
  }
  auto* channel =
      static_cast<SoundChannelObject*>(top->constructWithSignature(top->getClassById(p::cls::SoundChannel)));
  // The channel gets a pointer to this object's record, not a copy, so data appended later reaches
  // channels that are already playing.
  if (!channel->startPlayback({this, &m_descriptor, m_creatorContext}, m_streaming, loops, startTime))
    return nullptr;
  if (transform) channel->setSoundTransform(transform);
  return channel;
}

// The tags of a loaded MP3: the ID3v1 fields of a complete file, then the
// text frames of a leading ID3v2.3 or 2.4 tag in order (compressed frames
// inflated, encrypted ones skipped; a frame larger than the rest of the tag
// ends the walk).
ScriptObject* SoundObject::id3() {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  ScriptObject* info = top->constructWithSignature(top->getClassById(p::cls::ID3Info));
  // The tags are the data's: code that may not reach the data's context
  // reads none of them.
  player::SecurityContext* running = top->currentSecurityContext();
  // This is the context the data came from, which after a redirect differs from that of the
  // requested URL.
  player::SecurityContext* owner = dataContext();
  if (running && owner && running != owner) {
    const int32_t code = running->checkAccess(owner);
    if (code != player::SecurityContext::kAccessAllowed) {
      AvmCore* c = core();
      top->throwSecurityRefusal(code, c->newStringFromLatin1("Sound.id3"), securityContextUrl(c, running),
                                securityContextUrl(c, owner));
    }
  }
  // Other codecs, and sounds whose format is not found yet, give an info object with no fields
  // set.
  if (!m_descriptor.data || media::soundCodec(m_descriptor.format) != media::kSoundMp3) return info;
  AvmCore* vm = core();
  auto set = [&](const char* name, String* value) {
    top->setPublicProperty(info->asAtom(), name, value->asAtom());
  };
  // Reads from the start of the buffer, because the record's data pointer already skips the
  // leading tag that is parsed below.
  const uint8_t* data = m_dataBuffer.get();
  // The last 128 bytes are the file's tail only once the load is complete. These fields are set
  // first, so a leading tag's values replace them where both have one.
  if (m_descriptor.complete && endsWithId3v1(data, m_dataLength)) {
    const uint8_t* tag = data + m_dataLength - kId3v1Bytes;
    auto field = [&](const char* name, uint32_t offset, uint32_t width) {
      set(name, vm->newStringFromLatin1(trimmedText({reinterpret_cast<const char*>(tag + offset), width})));
    };
    field("songName", 3, 30);
    field("artist", 33, 30);
    field("album", 63, 30);
    field("year", 93, 4);
    // A zero at offset 125 means the comment gives up its last two bytes: it then covers 97 to
    // 124, and offset 126 holds the track number. Otherwise it runs through 126, just before the
    // genre at 127.
    field("comment", 97, tag[125] == 0 ? 28 : 30);
    if (tag[125] == 0) set("track", vm->newStringFromLatin1(std::to_string(tag[126])));
    set("genre", vm->newStringFromLatin1(std::to_string(tag[127])));
  }
  // The text frames of a leading ID3v2 tag, in order, each under its id and
  // the friendly name some ids have (a comment only under its name).
  player::ID3V2 tag;
  if (tag.readHeader({data, m_dataLength}) <= 0) return info;
  // The frame reader works by the version of the movie that made the sound, or as version 10 when
  // there was none.
  const int32_t version = m_creatorMovie ? m_creatorMovie->movieVersion() : 10;
  const char *id, *text;
  while (tag.nextFrame(&id, &text, version) == 1) {
    player::trimTrailingSpace(const_cast<char*>(text));
    String* value = vm->newStringFromUtf8WithLength(text);
    if (const char* property = id3Property(id)) set(property, value);
    if (std::strcmp(id, "COMM") != 0) set(id, value);
  }
  return info;
}

// Ends a running load, and throws when there is none. Bytes already received stay in the buffer.
void SoundObject::close() {
  if (!m_loading && !m_urlStream) {
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    PlayerAvmCore::of(core())->throwPlayerError(top->getClassById(p::cls::IOError),
                                                kURLStreamObjectDoesStreamError);
  }
  m_loading = false;
  if (SoundURLStream* stream = m_urlStream) stream->detach();
}

// ---- extraction ----

namespace {

// The codecs extract decodes (a script sound's has no data to decode).
bool isExtractable(uint32_t codec) {
  switch (codec) {
    case 0x00:
    case 0x10:
    case 0x20:
    case 0x30:
    case 0x40:
    case 0x50:
    case 0x60:
    case 0xa0:
      return true;
    default:
      return false;
  }
}

// One decoding step; at 4 bytes for a 16-bit stereo frame, the work buffer is 8,192 bytes.
constexpr int32_t kExtractChunkFrames = 2048;
// Maps 16-bit samples to floats from -1.0 (for -32,768) to just under 1.0 (for 32,767).
constexpr float kSampleScale = 1.0f / 32768.0f;

// A frame count by truncation, saturated (NaN: 0).
uint64_t frameCountOf(double value) {
  // Written as a negated comparison so that NaN, which fails every comparison, lands here too.
  if (!(value > 0)) return 0;
  // The constant rounds to 2 to the 64th as a double, so every value that gets past this test fits
  // the cast below.
  if (value >= 18446744073709551615.0) return UINT64_MAX;
  return uint64_t(value);
}

}  // namespace

// Decodes into the target as pairs of 32-bit floats at 44.1 kHz and returns the number of pairs
// written. The decoder and its position are kept between calls, so a negative start position goes
// on where the last call ended.
double SoundObject::extract(ScriptObject* target, double length, double startPosition) {
  const uint32_t codec = media::soundCodec(m_descriptor.format);
  if (!target || m_descriptor.length == 0 || !isExtractable(codec) || !(length > 0)) return 0;
  const uint64_t start = startPosition < 0 ? m_extractPosition : frameCountOf(startPosition);
  if (m_extractDecoder) {
    // The decoder only moves forward, so an earlier start means setting it up again from the
    // beginning and skipping ahead.
    if (start < m_extractPosition) {
      m_extractDecoder->setup(&m_descriptor, true, 0);
      m_extractPosition = 0;
    }
  } else {
    m_extractDecoder = media::createSoundDecomp(codec);
    if (!m_extractDecoder) return 0;
    m_extractDecoder->setup(&m_descriptor, true, 0);
    m_extractPosition = 0;
    m_workBuffer.reset(new uint8_t[kExtractChunkFrames * 4]);
    // The decoder is a sound user of the player's until the sound goes.
    PlayerAvmCore::of(core())->parts().soundActivity.addUser();
  }
  while (m_extractPosition < start) {
    // The skip is cut into steps that fit the decoder's 32-bit count. If the sound ends first, the
    // loop stops, and the decoding below normally finds nothing to write.
    const int32_t step = int32_t(std::min<uint64_t>(start - m_extractPosition, 0x40000000));
    const int32_t skipped = m_extractDecoder->decompress(nullptr, step);
    if (skipped <= 0) break;
    m_extractPosition += uint64_t(skipped);
  }
  const int32_t shift = media::soundRateShift(m_descriptor.format);
  const uint64_t hold = uint64_t(1) << shift;
  // The requested length is in output frames, and each decoded frame fills `hold` of them. With a
  // shift of 1, a length of 1,001 gives 500 decoded frames and a return value of 1,000; a length
  // below `hold` writes nothing.
  const uint64_t wanted = std::min<uint64_t>(frameCountOf(length), 0x7fffffff) / hold;
  if (wanted == 0) return 0;
  const bool stereo = media::soundIsStereo(m_descriptor.format);
  const bool wide = media::soundIs16Bit(m_descriptor.format);
  ByteArrayFile& out = static_cast<ByteArrayObject*>(target)->file();
  uint64_t done = 0;
  while (done < wanted) {
    const int32_t ask = int32_t(std::min<uint64_t>(wanted - done, kExtractChunkFrames));
    const int32_t got = m_extractDecoder->decompress(m_workBuffer.get(), ask);
    if (got <= 0) break;
    m_extractPosition += uint64_t(got);
    for (int32_t i = 0; i < got; ++i) {
      int32_t left;
      int32_t right;
      if (wide) {
        const auto* frame = reinterpret_cast<const int16_t*>(m_workBuffer.get()) + (stereo ? 2 * i : i);
        left = frame[0];
        right = stereo ? frame[1] : frame[0];
      } else {
        const uint8_t* frame = m_workBuffer.get() + (stereo ? 2 * i : i);
        // 8-bit samples are unsigned around 128 and are widened to the 16-bit range: 0 becomes
        // -32,768, 128 becomes 0 and 255 becomes 32,512.
        left = (int32_t(frame[0]) - 128) << 8;
        right = stereo ? (int32_t(frame[1]) - 128) << 8 : left;
      }
      // Lower rates are raised by repeating each frame, without interpolation: a shift of 2 writes
      // it four times.
      for (uint64_t k = 0; k < hold; ++k) {
        out.writeFloat(float(left) * kSampleScale);
        out.writeFloat(float(right) * kSampleScale);
      }
    }
    done += uint64_t(got);
  }
  return double(done * hold);
}

// ---- loading from a URL ----

namespace {

String* utf8(AvmCore* core, const char* text) { return core->newStringFromUtf8Z(text ? text : ""); }

// The steps of a load's permission chain, in order: the upload of a body
// that needs permission, then the request's own headers; once both are
// allowed or not needed, the policy file the load asked for is checked
// first, and the stream is queued whatever its verdict (the data's own
// access checks decide later).
enum class LoadStep { kUpload, kHeaders, kPolicy, kQueue };

// What the steps share while they wait for answers. The stream is held by id and not by pointer,
// since it may be closed or gone when an answer arrives.
struct LoadChain {
  const player::PlayerParts& parts;
  player::ZVGlobals* globals;  // the player's, whose message queue holds the stream
  PlayerRequestHost* named;    // the core's own request host, else the player's is made for each step
  int32_t streamId;
  player::SecurityContext* requester;
  std::string url;
  bool upload;
  bool headers;
  bool policy;
};

// Looks the stream up again after each wait; null if the queue is gone, the id belongs to another
// kind of target, or the stream has been closed meanwhile.
SoundURLStream* findStream(player::ZVGlobals* globals, int32_t id) {
  player::ASyncManager* queue = globals ? globals->messageQueue() : nullptr;
  auto* stream = queue ? dynamic_cast<SoundURLStream*>(queue->findTarget(id)) : nullptr;
  return stream && !stream->closed() ? stream : nullptr;
}

// Skips the steps the load does not need, then runs one check whose answer continues the chain. A
// load with headers only goes from kUpload to kHeaders; when allowed, it passes kPolicy and is
// queued.
void runLoadStep(std::shared_ptr<LoadChain> chain, LoadStep step) {
  // This host lives only for the current step, so the callbacks capture the chain and each later
  // step gets a host of its own.
  PlayerRequestHost own(chain->parts);
  PlayerRequestHost& host = chain->named ? *chain->named : own;
  if (step == LoadStep::kUpload && !chain->upload) step = LoadStep::kHeaders;
  if (step == LoadStep::kHeaders && !chain->headers) step = LoadStep::kPolicy;
  if (step == LoadStep::kPolicy && !chain->policy) step = LoadStep::kQueue;
  if (step == LoadStep::kQueue) {
    host.queueStream(chain->streamId);
    return;
  }
  if (step == LoadStep::kPolicy) {
    // The verdict is ignored, but the stream must still be open: a close() during the check leaves
    // nothing to queue.
    host.checkRequest(chain->requester, chain->url, false, false, [chain](bool) {
      if (findStream(chain->globals, chain->streamId)) runLoadStep(chain, LoadStep::kQueue);
    });
    return;
  }
  const bool upload = step == LoadStep::kUpload;
  host.checkRequest(chain->requester, chain->url, upload, !upload, [chain, upload](bool allowed) {
    SoundURLStream* stream = findStream(chain->globals, chain->streamId);
    if (!stream) return;
    if (allowed) {
      runLoadStep(chain, upload ? LoadStep::kHeaders : LoadStep::kPolicy);
      return;
    }
    SoundObject* owner = stream->owner();
    // The refused stream goes unsent; the sound hears why.
    if (owner)
      owner->dispatchLoadRefusal(
          upload ? SoundObject::kUploadRefusedError : SoundObject::kHeadersRefusedError, chain->url.c_str());
    stream->detach();
  });
}

}  // namespace

// Checks the object's state, the request and the URL before it creates a stream, so a refusal
// there leaves the sound unchanged. The permission steps that may take time run afterwards and
// report by event rather than by exception.
void SoundObject::load(ScriptObject* object, AotBool checkPolicyFile, double bufferTime) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  PlayerAvmCore* playerCore = PlayerAvmCore::of(core());
  // An object takes one source only: a running load, existing data, or having become a script
  // sound each rule out another load.
  if (m_loading || m_urlStream || m_descriptor.data || m_sampleBuffer) {
    playerCore->throwPlayerError(top->getClassById(p::cls::IllegalOperationError),
                                 kFunctionsCalledIncorrectSequenceError);
  }
  // No request: a sound of a movie's library, bound to this object's class.
  if (!object) {
    bindLibrarySound();
    return;
  }
  auto* request = static_cast<URLRequestObject*>(object);
  if (request->digestBytes())
    playerCore->throwPlayerError(top->getClassById(p::cls::IOError), kDigestPropertySupportedLoadError);
  player::SecurityContext* requester = top->currentSecurityContext();
  if (!requester) top->throwErrorOfClass(ErrorClass::kSecurityError, kNoSecurityContextError);
  const net::UrlResolution resolved = request->resolveUrl();
  const std::string url = resolved.m_url.c_str() ? resolved.m_url.c_str() : "";
  PlayerRequestHost fallback(playerCore->parts());
  PlayerRequestHost& host = PlayerRequestHost::of(playerCore, fallback);
  const bool bodyNeedsCheck = request->checkPostBody() != 0;
  const int32_t code = host.classifyUrl(requester, url, ::player::kRequestData, bodyNeedsCheck);
  if (code != ::player::kUrlAllowed) {
    top->throwSecurityRefusal(code, core()->newStringFromLatin1("Sound.load"),
                              utf8(core(), requester->urlText()), utf8(core(), url.c_str()));
  }
  DataStreamRoad road = host.dataStreamRoad(*playerCore);
  if (!road.manager || !road.host || !road.transfer)
    playerCore->throwPlayerError(top->getClassById(p::cls::IOError), kStreamError);
  auto* stream =
      new SoundURLStream(gc(), *road.manager, road.player, *road.host, std::move(road.transfer), this);
  m_urlStream = stream;
  try {
    stream->load(request, 0, requester);
  } catch (...) {
    // The stream never opened: closed, it is left to the queue's reap.
    stream->detach();
    throw;
  }
  // Loading state is set only after the stream accepted the request, so a throw above does not
  // leave the sound marked as loading.
  m_checkPolicyFile = checkPolicyFile != 0;
  beginStreaming(bufferTime);
  m_requestedUrl = url;
  // The requested URL and the requester have to be stored before reportUrl(), which judges local
  // file access by them.
  gc::GC::writeBarrier(gc(), this, &m_requestContext, requester);
  // A violation has already been reported to the stream as an error, so the request is not queued.
  if (!reportUrl(url.c_str())) return;
  // An empty header list sends no header of its own.
  ArrayObject* headers = request->requestHeaders();
  auto chain = std::make_shared<LoadChain>(LoadChain{playerCore->parts(), playerCore->parts().globals,
                                                     playerCore->operations().requestHost(*playerCore),
                                                     stream->targetId(), requester, url, bodyNeedsCheck,
                                                     headers && headers->getLength() > 0, m_checkPolicyFile});
  // When no check is needed, this queues the stream before load() returns.
  runLoadStep(std::move(chain), LoadStep::kUpload);
}

void SoundObject::bindLibrarySound() {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // The movies of the top level in order, the first character bound to the
  // class (or a base class) wins; none leaves the sound empty.
  player::CharacterDefinition* character = top->findInMovies(traits(), player::kSoundCharacter);
  if (!character) return;
  const player::StreamFormat& sound = character->kindData.sound;
  // The samples are copied: the sound and its channels may outlive the
  // movie that defined them (an unloaded movie frees its bytes).
  const uint32_t length = sound.data ? uint32_t(std::max(sound.dataLength, 0)) : 0;
  // At least one byte is allocated, so even an empty library sound has a non-null data pointer, by
  // which play() and load() tell that the object has its source.
  m_dataBuffer.reset(new uint8_t[std::max<uint32_t>(length, 1)]);
  if (length) std::memcpy(m_dataBuffer.get(), sound.data, length);
  m_dataLength = m_dataCapacity = length;
  m_descriptor.format = uint32_t(sound.format);
  m_descriptor.sampleCount = uint32_t(std::max(sound.sampleCount, 0));
  m_descriptor.data = m_dataBuffer.get();
  m_descriptor.length = length;
  m_descriptor.seekSamples = sound.latency;
  m_descriptor.complete = 1;
  m_bytesLoaded = m_bytesTotal = m_descriptor.length;
  m_streaming = false;
  // Without a context for the movie, the data keeps the creator's context as its owner.
  if (player::SecurityContext* context = PlayerAvmCore::of(core())->movieSecurityContext(character->movie)) {
    gc::GC::writeBarrier(gc(), this, &m_dataContext, context);
    m_descriptor.ownerTag = context;
  }
}

bool SoundObject::coreAlive() const { return m_coreAlive && m_coreAlive->get(); }

// Only the current stream is forgotten; a late call from an earlier one must not drop its
// successor.
void SoundObject::forgetStream(SoundURLStream* stream) {
  if (m_urlStream == stream) m_urlStream = nullptr;
}

void SoundObject::dispatchProgress() {
  dispatchNativeEvent<"Sbbnn">(p::cls::ProgressEvent, core()->internLatin1("progress"), false, false,
                               double(m_bytesLoaded), double(m_bytesTotal));
}

void SoundObject::onStreamOpen() {
  if (!coreAlive()) return;
  dispatchSimpleEvent(p::cls::Event, core()->internLatin1("open"), false, false);
}

void SoundObject::onStreamData(std::span<const uint8_t> bytes) {
  if (!coreAlive() || bytes.empty()) return;
  // The bytes are stored before the progress event, so a listener that asks for the length or
  // plays the sound already has them.
  appendData(bytes.data(), uint32_t(bytes.size()));
  m_bytesLoaded += uint32_t(bytes.size());
  dispatchProgress();
}

void SoundObject::onStreamTotal(uint32_t total) {
  if (!coreAlive()) return;
  m_bytesTotal = total;
  dispatchProgress();
}

void SoundObject::onStreamComplete() {
  if (!coreAlive()) return;
  completeLoad();
}

void SoundObject::onStreamError() {
  // Cleared before the core test, so the load counts as over even when no event can be sent any
  // more.
  m_loading = false;
  if (!coreAlive()) return;
  String* text = PlayerAvmCore::of(core())->getErrorMessage(kStreamError);
  text = core()->concatOrNull(text, utf8(core(), (" URL: " + m_url).c_str()));
  dispatchNativeEvent<"SbbSi">(p::cls::IOErrorEvent, core()->internLatin1("ioError"), false, false, text,
                               kStreamError);
}

// Ends the load and sends a securityError event whose text names the creator's URL and the refused
// target.
void SoundObject::dispatchLoadRefusal(int32_t id, const char* targetUrl) {
  m_loading = false;
  if (!coreAlive()) return;
  PlayerErrorArguments arguments{};
  arguments[0] = utf8(core(), m_creatorContext ? m_creatorContext->urlText() : "");
  arguments[1] = utf8(core(), targetUrl);
  String* text = PlayerAvmCore::of(core())->formatErrorMessage(id, arguments);
  dispatchNativeEvent<"SbbSi">(p::cls::SecurityErrorEvent, core()->internLatin1("securityError"), false,
                               false, text, id);
}

// True only when the requested and the reported URL are both local files, the requester is neither
// local, privileged nor an application or runtime domain, and enforcement is on. The enforcement
// state is asked last, after the tests on the URLs and the requester.
bool isSoundLocalFileViolation(const char* requestedUrl, const char* url,
                               const player::SecurityContext* requester,
                               player::LocalSecurityEnforcement* enforcement) {
  const auto isFile = [](const char* text) {
    net::UrlResolution resolved;
    resolved.resolve(text ? text : "", nullptr, false);
    return resolved.m_protocol == net::kProtocolFile;
  };
  if (!requester || !isFile(requestedUrl) || !isFile(url)) return false;
  if (requester->isApplicationOrRuntimeDomain() || requester->url().m_protocol == net::kProtocolFile ||
      requester->isPrivileged())
    return false;
  return enforcement && enforcement->lockAndGet();
}

bool SoundObject::reportUrl(const char* url) {
  const std::string reported = url ? url : "";
  // Compares with the previously reported URL: the first report never counts as a redirect, a
  // different one after it does.
  m_urlRedirected = !m_url.empty() && m_url != reported;
  m_url = reported;
  PlayerAvmCore* player = PlayerAvmCore::of(core());
  if (player::SecurityContext* context =
          player->parts().securityContexts.getContextForUrl(m_url.c_str(), runningVersion())) {
    // The table keeps no context alive: this object does, through the
    // barrier (it may be marked already).
    gc::GC::writeBarrier(gc(), this, &m_dataContext, context);
    // The record holds a bare pointer that keeps nothing alive; the member written above does that
    // for as long as this sound exists.
    m_descriptor.ownerTag = context;
  }
  player::ZVGlobals* globals = player->parts().globals;
  if (!isSoundLocalFileViolation(m_requestedUrl.c_str(), m_url.c_str(), m_requestContext,
                                 globals ? &globals->localSecurityEnforcement : nullptr))
    return true;
  player->parts().securityContexts.reportViolation(player::SecurityContextTable::kViolationLocalFile,
                                                   m_requestContext->urlText(), m_url.c_str());
  if (SoundURLStream* stream = m_urlStream) stream->onError();
  return false;
}

// The record's tag is untyped, but the constructor, the library binding and reportUrl() store only
// security contexts in it, which is what makes this cast valid.
player::SecurityContext* SoundObject::dataContext() const {
  return static_cast<player::SecurityContext*>(const_cast<void*>(m_descriptor.ownerTag));
}

// Inaccessible when either context is missing. Otherwise it takes both a refused access and a
// redirect, since without a redirect the URL is the one that was asked for and reveals nothing
// new.
AotBool SoundObject::isURLInaccessible() {
  player::SecurityContext* running = static_cast<PlayerToplevel*>(toplevel())->currentSecurityContext();
  player::SecurityContext* data = dataContext();
  if (!running || !data) return 1;
  if (running == data || running->canAccess(data, 0)) return 0;
  return m_urlRedirected ? 1 : 0;
}

// Null before any URL is reported; the full URL when it may be seen, otherwise only its reduced
// domain.
String* SoundObject::url() {
  if (m_url.empty()) return nullptr;
  if (!isURLInaccessible()) return utf8(core(), m_url.c_str());
  return utf8(core(), ::player::reducedDomain(m_url.c_str(), false).c_str());
}

}  // namespace velmora
