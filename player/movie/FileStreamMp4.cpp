// The MP4 branch of the media-file stream's reader thread: recognition hands
// the file to the movie and XMP readers of media/mp4, the sample table is
// copied into the reader's own array, and one sample a pass becomes a
// TCMessage in the FLV tag form the stream's decoders take (H.264 and AAC
// with their packet-type bytes, VP6 with its adjustment byte, MP3, AMF
// data); the description, the XMP packet, timed text and images become data
// messages. Seeks land on the sample table.
//
// The file is untrusted and may still be arriving: a sample is read only
// when all its bytes are present (else it is tried again after new data),
// the table is capped by the movie reader's own limits before it is
// allocated, and a failed allocation reports "NetStream.Play.Failed". What
// one pass prepares is put into the ring together, after its backend
// section is closed, and only when the ring has room for all of it, so the
// ring is never written over.
#include <algorithm>
#include <cstring>
#include <new>

#include "gc/alloc/SystemMemory.h"
#include "media/mp4/ISOStream.h"
#include "media/mp4/MP4DataMessages.h"
#include "player/movie/FileStreamReader.h"

namespace player {

using media::MP4SampleRecord;
using net::TCMessage;

namespace {

bool isMp4VideoKind(uint8_t kind) {
  return kind >= media::kMP4VP6Video && kind <= media::kMP4AVCEndOfSequence;
}
bool isMp4TextKind(uint8_t kind) { return kind == media::kMP4TimedText || kind == media::kMP4StillImage; }
bool isMp4KeySample(const MP4SampleRecord& sample) {
  return (sample.flags & MP4SampleRecord::kKeyFrame) != 0;
}

// The FLV bytes before a sample of each kind (0 for data messages); -1:
// a kind that makes no message.
int mp4HeaderBytes(uint8_t kind) {
  switch (kind) {
    case media::kMP4Amf0Data:
    case media::kMP4Amf3Data:
      return 0;
    case media::kMP4VP6Video:
    case media::kMP4VP6AlphaVideo:
      return 2;
    case media::kMP4AVCVideo:
    case media::kMP4AVCConfiguration:
    case media::kMP4AVCEndOfSequence:
      return 5;
    case media::kMP4MP3Audio:
      return 1;
    case media::kMP4AACConfiguration:
    case media::kMP4AACAudio:
      return 2;
    default:
      return -1;
  }
}

// The AVC packet types: configuration record, coded frame, end of sequence.
uint8_t avcPacketType(uint8_t kind) {
  if (kind == media::kMP4AVCConfiguration) return 0;
  return kind == media::kMP4AVCEndOfSequence ? 2 : 1;
}

}  // namespace

void FileStream::Reader::freeMp4() {
  m_mp4.movie.reset();
  m_mp4.xmp.reset();
  m_mp4.samples.reset();
  m_mp4.sampleCount = 0;
  m_mp4.textTracks = 0;
  m_mp4.xmpWanted = true;
  m_mp4.xmpPending = true;
  clearPendingTexts();
}

void FileStream::Reader::clearPendingTexts() {
  std::fill(std::begin(m_mp4.pendingText), std::end(m_mp4.pendingText), -1);
  m_mp4.pendingTextCount = 0;
}

// Each play has readers of its own: a reader that declared a file invalid
// never parses again.
void FileStream::Reader::setUpMp4(BaseIO& io, BaseIOSection& section) {
  if (!m_mp4.movie) {
    m_mp4.movie.reset(new (std::nothrow) media::MP4File);
    m_mp4.xmp.reset(new (std::nothrow) media::XMPFile);
  }
  if (!m_mp4.movie || !m_mp4.xmp) {
    section.close(false);
    freeMp4();
    m_headerDone = true;
    setFlags(kFailedPending);
    return;
  }
  media::ISOStreamOver<BaseIO> stream(io);
  if (!m_mp4.movie->parse(stream, s.m_expectedLength, -1)) {
    // Without the invalid mark the movie box may not have arrived yet.
    section.close(true);
    if (!m_mp4.movie->failed()) return;
    m_headerDone = true;
    setFlags(kBadStructurePending);
    return;
  }
  const bool copied = copySampleTable();
  section.close(true);
  if (!copied) {
    freeMp4();
    m_headerDone = true;
    setFlags(kFailedPending);
    return;
  }
  m_mode = Mode::kMp4;
  m_position = 0;
  if (m_mp4.sampleCount == 0) {
    m_headerDone = true;
    setFlags(kNoTrackPending);
    return;
  }
  platform::CriticalSectionScope scope(s.m_queueLock);
  // A seek asked for before the file was known is dropped.
  s.m_flags &= ~kSeekPending;
  s.m_flags |= kPlayStartPending;
}

bool FileStream::Reader::copySampleTable() {
  media::MP4File& movie = *m_mp4.movie;
  // The reader counts at most this many records: every sample it takes and
  // three configuration or end records a track.
  constexpr uint32_t kMostRecords = media::MP4File::kMaxCountedSamples + 3 * media::MP4File::kMaxTracks;
  const uint32_t capacity = std::min(movie.messageTotal(), kMostRecords);
  if (capacity > 0) {
    m_mp4.samples.reset(new (std::nothrow) MP4SampleRecord[capacity]());
    if (!m_mp4.samples) return false;
  }
  uint32_t count = 0;
  MP4SampleRecord record{};
  while (count < capacity && movie.nextSample(record)) {
    if (isMp4TextKind(record.kind) && record.trackIndex < kPendingTextTracks)
      m_mp4.textTracks |= uint64_t(1) << record.trackIndex;
    if (isMp4VideoKind(record.kind)) m_hasVideo = true;
    m_mp4.samples[count++] = record;
  }
  m_mp4.sampleCount = count;
  // Decode order is time order but for the one end of an AVC sequence,
  // which comes after every track and may precede the last audio in time:
  // the halving search needs the whole table in time order.
  MP4SampleRecord* begin = m_mp4.samples.get();
  const auto byTime = [](const MP4SampleRecord& a, const MP4SampleRecord& b) {
    return a.timestamp < b.timestamp;
  };
  if (count && !std::is_sorted(begin, begin + count, byTime)) std::stable_sort(begin, begin + count, byTime);
  return true;
}

void FileStream::Reader::readXmp(BaseIO& io) {
  if (!m_mp4.xmpWanted || !m_mp4.xmp || m_mp4.xmp->found()) return;
  BaseIOSection section(io, true);
  media::ISOStreamOver<BaseIO> stream(io);
  if (!m_mp4.xmp->parse(stream, s.m_expectedLength, -1) && m_mp4.xmp->failed()) m_mp4.xmpWanted = false;
}

bool FileStream::Reader::mp4CanProduce() const { return m_mp4.samples && m_position < m_mp4.sampleCount; }

// The free-slot test keeps one slot free and room for every message the
// pass may add: the pending texts, the sample and at the start the
// description and the XMP packet.
bool FileStream::Reader::mp4HasRoom() const {
  uint32_t needed = m_mp4.pendingTextCount + 1;
  if (m_position == 0) ++needed;
  if (m_position == 0 || m_mp4.xmpPending) ++needed;
  return s.freeSlots() > needed;
}

TCMessage* FileStream::Reader::dataMessage(uint8_t* bytes, uint32_t length, int32_t timeMs) {
  TCMessage* message = nullptr;
  if (length <= TCMessage::kMaxLength) {
    message = makeMessage(length);
    m_outOfMemory = m_outOfMemory || !message;
  }
  if (message) {
    message->setType(s.m_amf3Data ? net::kMessageDataAmf3 : net::kMessageDataAmf0);
    message->setTimestamp(uint32_t(timeMs));
    message->setStreamId(0);
    message->setLength(int32_t(length));
    std::memcpy(message->payload(), bytes, length);
  }
  gc::systemDelete(bytes);
  return message;
}

// A text or image sample as its data message, stamped timeMs; null when
// its bytes are not all there or it makes no message.
TCMessage* FileStream::Reader::textMessage(BaseIO& io, const MP4SampleRecord& sample, int32_t timeMs) {
  if (!io.seekTo(sample.fileOffset, BaseIO::kSeekStart) || !bytesPresent(io, sample.size)) return nullptr;
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[sample.size ? sample.size : 1]);
  if (!bytes) return nullptr;
  Pass read;
  readExact(io, bytes.get(), sample.size, read);
  if (read.readError) return nullptr;
  uint32_t length = 0;
  media::MP4File& movie = *m_mp4.movie;
  uint8_t* built = sample.kind == media::kMP4TimedText
                       ? media::mp4BuildTextDataMessage(movie, sample.trackIndex, s.m_amf3Data, bytes.get(),
                                                        sample.size, length)
                       : media::mp4BuildImageDataMessage(movie, sample.trackIndex, s.m_amf3Data, bytes.get(),
                                                         sample.size, length);
  return built ? dataMessage(built, length, timeMs) : nullptr;
}

// The FLV adjustment byte of VP6 video: how many pixels the display size
// takes off the 16-pixel blocks, across (high half) and down (low half).
// The two values it is made of are the track's display width and height
// less one.
uint8_t FileStream::Reader::vp6Adjustment(uint8_t track) const {
  const media::MP4Track& description = m_mp4.movie->track(track);
  if (description.descriptions.count == 0) return 0;
  const uint32_t across = uint32_t(description.descriptions[0].width - 1);
  const uint32_t down = uint32_t(description.descriptions[0].height - 1);
  return uint8_t(~((across & 15) << 4 | (down & 15)));
}

// The message of one sample, null when it cannot be made now; skipped
// tells that it never will (a kind without a message, a sample larger than
// a message holds, or one cut off by the file's end).
TCMessage* FileStream::Reader::sampleMessage(BaseIO& io, const MP4SampleRecord& sample, bool& skipped,
                                             bool& seekFailed) {
  const int headerBytes = mp4HeaderBytes(sample.kind);
  const bool text = isMp4TextKind(sample.kind);
  if (headerBytes < 0 && !text) {
    skipped = true;
    return nullptr;
  }
  if (!io.seekTo(sample.fileOffset, BaseIO::kSeekStart)) {
    seekFailed = true;
    return nullptr;
  }
  if (!bytesPresent(io, sample.size)) {
    skipped = s.m_downloadComplete;
    return nullptr;
  }
  if (text) {
    TCMessage* message = textMessage(io, sample, sample.timestamp);
    // The bytes were all there: a sample that builds nothing never will.
    skipped = message == nullptr;
    return message;
  }
  const uint64_t length = uint64_t(headerBytes) + sample.size;
  if (length > TCMessage::kMaxLength) {
    skipped = true;
    return nullptr;
  }
  TCMessage* message = makeMessage(uint32_t(length));
  if (!message) {
    m_outOfMemory = true;
    return nullptr;
  }
  message->setLength(int32_t(length));
  message->setTimestamp(uint32_t(sample.timestamp));
  message->setStreamId(0);
  uint8_t* out = message->payload();
  const bool key = isMp4KeySample(sample);
  switch (sample.kind) {
    case media::kMP4Amf0Data:
      message->setType(net::kMessageDataAmf0);
      break;
    case media::kMP4Amf3Data:
      message->setType(net::kMessageDataAmf3);
      break;
    case media::kMP4VP6Video:
    case media::kMP4VP6AlphaVideo:
      message->setType(net::kMessageVideo);
      out[0] = uint8_t((key ? 0x10 : 0x20) | (sample.kind == media::kMP4VP6Video ? 4 : 5));
      out[1] = vp6Adjustment(sample.trackIndex);
      break;
    case media::kMP4AVCVideo:
    case media::kMP4AVCConfiguration:
    case media::kMP4AVCEndOfSequence: {
      message->setType(net::kMessageVideo);
      const uint32_t composition =
          sample.kind == media::kMP4AVCVideo ? uint32_t(sample.compositionOffset) & 0xFFFFFF : 0;
      out[0] = key ? 0x17 : 0x27;
      out[1] = avcPacketType(sample.kind);
      out[2] = uint8_t(composition >> 16);
      out[3] = uint8_t(composition >> 8);
      out[4] = uint8_t(composition);
      break;
    }
    case media::kMP4MP3Audio:
      message->setType(net::kMessageAudio);
      out[0] = 0x2F;
      break;
    default:  // the two AAC kinds
      message->setType(net::kMessageAudio);
      out[0] = 0xAF;
      out[1] = sample.kind == media::kMP4AACConfiguration ? 0 : 1;
      break;
  }
  Pass read;
  readExact(io, out + headerBytes, sample.size, read);
  if (read.readError) {
    delete message;
    return nullptr;
  }
  return message;
}

void FileStream::Reader::produceMp4(BaseIO& io, Pass& pass) {
  TCMessage* prepared[2 + kPendingTextTracks + 1];
  uint32_t count = 0;
  BaseIOSection section(io, true);
  const bool endBefore = isAtEnd(io);
  const MP4SampleRecord& sample = m_mp4.samples[m_position];
  uint32_t length = 0;
  if (m_position == 0) {
    // Queued again with every retry of the first sample.
    if (uint8_t* bytes = media::mp4BuildMetaDataMessage(*m_mp4.movie, s.m_amf3Data, length))
      if (TCMessage* message = dataMessage(bytes, length, 0)) prepared[count++] = message;
  }
  if (m_mp4.xmp->found() && (m_position == 0 || m_mp4.xmpPending)) {
    if (uint8_t* bytes = media::mp4BuildXmpDataMessage(*m_mp4.xmp, s.m_amf3Data, length))
      if (TCMessage* message = dataMessage(bytes, length, 0)) prepared[count++] = message;
    m_mp4.xmpPending = false;
  }
  if (m_mp4.pendingTextCount) {
    for (int64_t& entry : m_mp4.pendingText) {
      if (entry < 0) continue;
      if (TCMessage* message = textMessage(io, m_mp4.samples[entry], sample.timestamp))
        prepared[count++] = message;
      entry = -1;
    }
    m_mp4.pendingTextCount = 0;
  }
  bool skipped = false, seekFailed = false;
  TCMessage* message = sampleMessage(io, sample, skipped, seekFailed);
  if (m_outOfMemory) {
    // Nothing of the pass goes into the ring.
    m_outOfMemory = false;
    section.close(false);
    for (uint32_t i = 0; i < count; ++i) delete prepared[i];
    delete message;
    stopForMemory(pass);
    return;
  }
  if (message) {
    section.close(true);
    prepared[count++] = message;
    if (isMp4VideoKind(sample.kind)) m_hasVideo = true;
  } else {
    // A seek that failed says nothing of an end that held before.
    const bool end = isAtEnd(io) && !(seekFailed && endBefore);
    section.close(false);
    if (end && !m_endRaised) {
      m_endRaised = true;
      pass.end = true;
    }
  }
  {
    platform::CriticalSectionScope scope(s.m_queueLock);
    for (uint32_t i = 0; i < count; ++i) s.enqueue(prepared[i], pass.epoch);
  }
  if (!message && !skipped) return;  // the same sample after the next wake-up
  pass.progressed = true;
  ++m_position;
  if (m_position == m_mp4.sampleCount && !m_endRaised) {
    m_endRaised = true;
    pass.end = true;
  }
}

void FileStream::Reader::seekMp4(BaseIO& io, int32_t targetMs, Pass& pass) {
  if (!m_mp4.samples || m_mp4.sampleCount == 0) return;  // pending until the table exists
  clearPendingTexts();
  const MP4SampleRecord* samples = m_mp4.samples.get();
  const uint32_t count = m_mp4.sampleCount;
  const int32_t lastTime = samples[count - 1].timestamp;
  if (targetMs > lastTime) {
    // Past the last sample: the stream ends there.
    s.m_lastValidTimeMs = lastTime;
    pass.seekInvalid = true;
    m_position = count;
    m_endRaised = true;
    pass.end = true;
    pass.progressed = true;
    return;
  }
  const MP4SampleRecord* after =
      std::upper_bound(samples, samples + count, targetMs,
                       [](int32_t t, const MP4SampleRecord& sample) { return t < sample.timestamp; });
  uint32_t landing = after == samples ? 0 : uint32_t(after - samples) - 1;
  const auto stepBackOverSharedTime = [&] {
    while (landing > 0 && samples[landing - 1].timestamp == samples[landing].timestamp) --landing;
  };
  stepBackOverSharedTime();
  if (m_hasVideo && !isMp4KeySample(samples[landing])) {
    // No key frame before it: decoding starts from the beginning.
    while (landing > 0 && !isMp4KeySample(samples[landing])) --landing;
    stepBackOverSharedTime();
  }
  {
    BaseIOSection section(io, true);
    const bool sought = io.seekTo(samples[landing].fileOffset, BaseIO::kSeekStart);
    section.close(sought);
    m_endRaised = false;
    if (sought) {
      pass.seekNotify = true;
    } else {
      m_endRaised = true;
      pass.end = true;
    }
  }
  pass.seekDone = true;
  pass.progressed = true;
  m_position = landing;
  // The latest text or image sample of each such track before the landing
  // point goes first, in one walk back that stops once every track has one.
  uint64_t missing = m_mp4.textTracks;
  for (uint32_t i = landing; i > 0 && missing; --i) {
    const MP4SampleRecord& sample = samples[i - 1];
    if (!isMp4TextKind(sample.kind) || sample.trackIndex >= kPendingTextTracks) continue;
    const uint64_t bit = uint64_t(1) << sample.trackIndex;
    if (!(missing & bit)) continue;
    missing &= ~bit;
    m_mp4.pendingText[sample.trackIndex] = int64_t(i - 1);
    ++m_mp4.pendingTextCount;
  }
}

}  // namespace player
