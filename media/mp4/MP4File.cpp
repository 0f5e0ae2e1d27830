// The MP4 reader's walk and its box handlers. Each handler reads through a
// Box, which holds the bytes of its box still unread: a read past them fails
// the file (the movie box is all present when its children are read, so
// such a read is corrupt structure, not missing data), a read the stream
// cannot satisfy is a short read that the caller retries.
#include "media/mp4/MP4File.h"

#include <cstring>
#include <new>

#include "gc/alloc/SystemMemory.h"

namespace media {

namespace {

// The nine matrix words in file order. The first eight are 16.16 fixed point, so 0x10000 is 1.0;
// the last is 2.30, where 1.0 is 0x40000000.
constexpr int32_t kIdentity[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};

// The sampling frequencies of the AAC configuration's index (ISO/IEC 14496-3).
constexpr uint32_t kAACSampleRates[16] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050,
                                          16000, 12000, 11025, 8000,  0,     0,     0,     0};

// The largest stretch of a sample description searched for its
// configuration box; the box follows the fixed fields in every writer seen.
constexpr int64_t kMaxConfigurationSearch = 1 << 20;

// Only membership is decided here. readVideoDescription then treats avc1 apart from the rest,
// since avc1 also needs its configuration box before the track counts as supported.
constexpr bool isVideoType(uint32_t type) {
  for (uint32_t video : {fourCC("avc1"), fourCC("H264"), fourCC("h264"), fourCC("VP6F"), fourCC("VP6A"),
                         fourCC("VP60"), fourCC("VP61"), fourCC("VP62")}) {
    if (type == video) return true;
  }
  return false;
}

// The magnitude of a 16.16 product sum, rounded, as display pixels (a
// mirrored or rotated track has the size of its picture, not a negative one).
int32_t displaySide(int64_t sum) {
  // Adding 0x8000, half of 65536, rounds to the nearest pixel. A scale of 1.5 (0x18000) on 640
  // pixels sums to 62914560 and gives 960; a mirrored -0x10000 on 640 sums to -41943040 and gives
  // 640. The cap on the next line keeps the result in 32 bits, so a caller can multiply it by
  // another matrix word without leaving 64 bits.
  const int64_t side = ((sum < 0 ? -sum : sum) + 0x8000) / 65536;
  return int32_t(side > INT32_MAX ? INT32_MAX : side);
}

}  // namespace

// Drops the old contents first, so refilling a table does not leak. Zero entries leave it empty
// with a null pointer. The zero fill matters: fields that a handler does not set, and entries
// after a read that stops early, hold zeros and null pointers, not garbage.
template <class T>
void MP4Table<T>::allocate(uint32_t n) {
  release();
  if (n == 0) return;
  items = static_cast<T*>(gc::systemNew(sizeof(T) * size_t(n), gc::kSystemZero));
  count = n;
}

// Clears the pointer and the count after freeing, so a second call does nothing and empty() is
// true again, which the handlers use to tell whether a box was already read.
template <class T>
void MP4Table<T>::release() {
  if (items) gc::systemDelete(items);
  items = nullptr;
  count = 0;
}

// Frees what the track owns and puts it into its starting state. It also serves as the
// initializer, but only on memory already zeroed or previously released, because it frees whatever
// the table pointers hold.
void MP4Track::release() {
  // Font tables hang off the descriptions, so they go first; once the descriptions are freed their
  // pointers are gone.
  for (uint32_t i = 0; i < descriptions.count; ++i) descriptions[i].fonts.release();
  descriptions.release();
  chunkRuns.release();
  sizes.release();
  chunkOffsets.release();
  timeRuns.release();
  compositionRuns.release();
  seekPoints.release();
  // Must follow the releases above, as it wipes the table pointers. The two values that do not
  // start at zero are then set: an identity matrix, for tracks whose header brings none, and -1
  // for no description.
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  std::memcpy(matrix, kIdentity, sizeof(matrix));
  descriptionInForce = -1;
}

// The unread payload of one box.
class MP4File::Box {
 public:
  // The stream must already stand at the first payload byte. The payload may be negative for a box
  // whose size is below its header; then a read fails and only skipRest makes sense.
  Box(ISOStream& stream, int64_t payload) : remaining(payload), m_stream(stream) {}

  // Gives 0 when the read fails, which looks like a real zero, so callers test ok() or status()
  // before trusting a value. Several reads may run before one test, because a failure sticks.
  uint64_t read(int count) {
    if (!take(count)) return 0;
    return ISOFile::readBigEndian(m_stream, count, m_short);
  }
  // Charges the bytes to the box before reading them, and treats a partial read as short. After
  // false the output may be partly written.
  bool readBytes(uint8_t* out, int64_t count) {
    if (!take(count)) return false;
    uint32_t got = 0;
    if (!m_stream.read(out, uint32_t(count), got) || got != count) m_short = true;
    return !m_short;
  }
  void skip(int64_t count) {
    if (!take(count)) return;
    if (count && !m_stream.seek(count, ISOStream::kSeekCurrent)) m_short = true;
  }
  // Moves past whatever is left (back, for a size below its header).
  void skipRest() {
    if (!ok()) return;
    if (remaining && !m_stream.seek(remaining, ISOStream::kSeekCurrent)) m_short = true;
    remaining = 0;
  }
  // A full box of version 0: its version and flags read. False for any
  // other version (the box is skipped) or a failed read.
  bool version0() {
    // Callers answer false with status(): for another version that is kGo, so the walk skips the
    // box and carries on; for a failed read it is the failure itself.
    const uint64_t version = read(1);
    skip(3);
    return ok() && version == 0;
  }
  // Reads count entries of width bytes (at most 64), a block at a time,
  // handing each entry's index and bytes to decode.
  template <class Decode>
  bool readEntries(uint32_t count, int width, Decode decode) {
    // Blocks hold whole entries only: at 12 bytes an entry, 4096 / 12 gives 341 entries, or 4092
    // bytes a block. The stack buffer thus stays fixed however long the table is.
    uint8_t block[4096];
    const uint32_t perBlock = uint32_t(sizeof(block)) / uint32_t(width);
    for (uint32_t done = 0; done < count;) {
      const uint32_t n = count - done < perBlock ? count - done : perBlock;
      if (!readBytes(block, int64_t(n) * width)) return false;
      for (uint32_t i = 0; i < n; ++i) decode(done + i, block + size_t(i) * size_t(width));
      done += n;
    }
    return true;
  }
  bool ok() const { return !m_short && !m_overrun; }
  // Overrun is reported ahead of short: more bytes from the stream cannot mend a box that is too
  // small for its contents, so a retry would be pointless.
  Step status() const { return m_overrun ? Step::kFail : m_short ? Step::kShort : Step::kGo; }
  void markShort() { m_short = true; }

  int64_t remaining;

 private:
  // Gate for the reads and skips. Once a flag is set it refuses everything, so the first failure
  // is the one reported and the stream is not moved further. On an overrun the remaining count is
  // left as it was.
  bool take(int64_t count) {
    if (!ok()) return false;
    if (count > remaining) {
      m_overrun = true;
      return false;
    }
    remaining -= count;
    return true;
  }

  ISOStream& m_stream;
  bool m_short = false;
  bool m_overrun = false;
};

// The zeroing has to come before the releases, which would otherwise free uninitialized pointers.
// Releasing each track then gives it the identity matrix and the -1 that plain zeroing cannot.
MP4File::MP4File() {
  std::memset(static_cast<void*>(m_tags), 0, sizeof(m_tags));
  std::memset(static_cast<void*>(m_tracks), 0, sizeof(m_tracks));
  for (MP4Track& track : m_tracks) track.release();
  reset();
}

MP4File::~MP4File() { reset(); }

// Visits only the track and tag slots in use. That is why a handler must not leave an owned
// pointer in a slot it has not counted: nothing here would free it.
void MP4File::reset() {
  for (uint32_t i = 0; i < m_trackCount; ++i) m_tracks[i].release();
  for (uint32_t i = 0; i < m_tagCount; ++i) {
    if (m_tags[i].text) gc::systemDelete(m_tags[i].text);
    if (m_tags[i].image) gc::systemDelete(m_tags[i].image);
    std::memset(static_cast<void*>(&m_tags[i]), 0, sizeof(MP4Tag));
  }
  m_chapters.release();
  m_downloadHints.release();
  m_failed = m_moovParsed = false;
  m_hasAAC = m_hasAVC = m_hasVideo = m_hasAudio = m_hasDataTrack = m_hasTimedText = m_hasImages = false;
  m_avcProfile = m_avcLevel = m_aacObjectType = 0;
  m_tagCount = m_trackCount = 0;
  m_movieTimescale = 0;
  m_movieDuration = 0;
  m_moovPosition = 0;
  m_pendingDescription = nullptr;
}

// Latches the failure. From then on parse() returns false at once, even for a call from the top,
// until reset() is called directly.
MP4File::Step MP4File::fail() {
  m_failed = true;
  return Step::kFail;
}

// The track opened last, or null before the first. Track-level handlers attach their data to it,
// and the box tree is not checked for them, so they depend on the walk's order.
MP4Track* MP4File::currentTrack() { return m_trackCount ? &m_tracks[m_trackCount - 1] : nullptr; }

// A regionEnd of -1 asks for a parse from the top: state is cleared, the stream rewound and the
// region set to the bytes present so far. Each retry therefore starts over, and succeeds only once
// the movie box is parsed. With another regionEnd the walk starts at the stream's current
// position, keeps what was read before, and runs at depth 1 under the rules for nested boxes. A
// negative fileLength means the length is unknown.
bool MP4File::parse(ISOStream& stream, int64_t fileLength, int64_t regionEnd) {
  if (m_failed) return false;
  const bool topLevel = regionEnd == -1;
  if (topLevel) {
    reset();
    if (!stream.seek(0, ISOStream::kSeekStart) || !stream.size(regionEnd)) return false;
  }
  m_fileLength = fileLength;
  if (walk(stream, regionEnd, topLevel ? 0 : 1) != Step::kGo) return false;
  return topLevel ? m_moovParsed : true;
}

// Reads box after box until regionEnd: header, dispatch, then a skip over what the handler left
// unread. Handlers can therefore stop early or ignore a box without losing the position of the
// next one. It recurses through dispatch and descend for containers.
MP4File::Step MP4File::walk(ISOStream& stream, int64_t regionEnd, int depth) {
  for (;;) {
    int64_t position = 0;
    if (!stream.tell(position)) return Step::kShort;
    if (m_fileLength >= 0 && position >= m_fileLength - 1 && m_moovPosition == 0) {
      m_failed = true;  // the end of the file without a movie box
      return Step::kGo;
    }
    // At the top level the region is only what has arrived, so reaching its end is not an error;
    // parse() still returns false because no movie box was parsed.
    if (position >= regionEnd) return Step::kGo;
    // Fewer bytes than a box header left in a container (the zero word
    // that some writers end a user-data box with) close it.
    if (depth > 0 && regionEnd - position < 8) {
      return stream.seek(regionEnd, ISOStream::kSeekStart) ? Step::kGo : Step::kShort;
    }
    ISOBoxHeader header;
    bool error = false;
    switch (readBoxHeader(stream, regionEnd, header, error)) {
      case ISOHeaderResult::kShort:
        return Step::kShort;
      case ISOHeaderResult::kCorrupt:
        return fail();
      case ISOHeaderResult::kRegionEnd:
        // A top-level box that runs to the end of the file leaves no room
        // for a movie box after it, however many bytes come.
        if (depth == 0) m_failed = true;
        return Step::kGo;
      case ISOHeaderResult::kBox:
        break;
    }
    // A child that claims more than its parent holds is corrupt.
    if (depth > 0 && header.end > regionEnd) return fail();
    Box box(stream, header.payload);
    // A negative payload has no contents to hand out, so such a box skips dispatch and goes
    // straight to the repositioning below.
    if (header.payload >= 0) {
      const Step step = dispatch(stream, box, header, depth);
      if (step != Step::kGo) return step;
      // Nothing after the movie box is needed, so the walk stops here and does not wait for the
      // boxes that follow, such as media data.
      if (depth == 0 && m_moovParsed) return Step::kGo;
    }
    box.skipRest();
    if (box.status() != Step::kGo) return box.status();
  }
}

// Walks the children of a container. The depth limit bounds the recursion, which the file's own
// nesting would otherwise control.
MP4File::Step MP4File::descend(ISOStream& stream, Box& box, const ISOBoxHeader& header, int depth) {
  if (depth + 1 > kMaxNesting) return fail();
  const Step step = walk(stream, header.end, depth + 1);
  // The children's bytes were read through boxes of their own and not charged here; without this
  // the walk's skipRest would skip them a second time.
  box.remaining = 0;  // the nested walk ends at the box's end
  return step;
}

// Returning kGo without touching the box means "ignore it", and the walk skips its bytes. Unknown
// types, and known ones in a state where they do not count, take that path.
MP4File::Step MP4File::dispatch(ISOStream& stream, Box& box, const ISOBoxHeader& header, int depth) {
  const uint32_t type = header.type;
  // Inside a sample description only its configuration boxes count.
  if (m_pendingDescription) {
    if (type == fourCC("avcC")) return readAVCConfiguration(stream, box, header);
    if (type == fourCC("esds")) return readElementaryStream(stream, box);
    return Step::kGo;
  }
  switch (type) {
    case fourCC("moov"): {
      // A movie box counts only at the top level; one nested in another container is skipped.
      if (depth != 0) return Step::kGo;
      // The position just past the header. Being nonzero, it also tells the walk that a movie box
      // was found, which turns off its end-of-file test.
      if (!stream.tell(m_moovPosition)) return Step::kShort;
      int64_t available = 0;
      if (!stream.size(available)) return Step::kShort;
      // The children are not read until the whole box is present. If it ends at byte 5000 and 3000
      // have arrived, a file of 8000 bytes, or of unknown length, gives a short read to retry,
      // while a file of 4000 can never supply it and fails.
      if (available < header.end) {
        if (m_fileLength < 0 || header.end <= m_fileLength) return Step::kShort;
        return fail();
      }
      const Step step = descend(stream, box, header, depth);
      if (step != Step::kGo) return step;
      m_moovParsed = !m_failed;
      // Comes after the descent because the sample tables of a track may stand in any order inside
      // the movie box.
      if (m_moovParsed) countSamples();
      return m_failed ? Step::kFail : Step::kGo;
    }
    case fourCC("trak"): {
      // Tracks past the 64th are left out; the first 64 still play.
      if (m_trackCount == kMaxTracks) return Step::kGo;
      // Counted before its children are walked, since they find their track through
      // currentTrack(). The slot is cleared first, and the movie's timescale, as read so far,
      // stands in until a media header supplies the track's own.
      MP4Track& track = m_tracks[m_trackCount++];
      track.release();
      track.timescale = m_movieTimescale;
      return descend(stream, box, header, depth);
    }
    case fourCC("meta"): {
      // A full box in MP4 files; some writers give it no version word, and
      // then its first child's size is where the word would be.
      const uint64_t versionWord = box.read(4);
      if (!box.ok()) return box.status();
      // The nonzero word was a child's size, so the stream goes back over it. The box's remaining
      // count is not restored, which does no harm: descend walks by the absolute end and then
      // zeroes it.
      if (versionWord != 0 && !stream.seek(-4, ISOStream::kSeekCurrent)) return Step::kShort;
      return descend(stream, box, header, depth);
    }
    case fourCC("mdia"):
    case fourCC("minf"):
    case fourCC("stbl"):
    case fourCC("udta"):
      return descend(stream, box, header, depth);
    case fourCC("mvhd"):
      return readMovieHeader(box);
    case fourCC("tkhd"):
      return readTrackHeader(box);
    case fourCC("mdhd"):
      return readMediaHeader(box);
    case fourCC("stsd"):
      return readSampleDescriptions(stream, box, depth);
    case fourCC("stts"):
    case fourCC("ctts"):
    case fourCC("stsc"):
    case fourCC("stss"):
    case fourCC("stco"):
    case fourCC("co64"):
      return readTable(box, type);
    case fourCC("stsz"):
      return readSampleSizes(box);
    case fourCC("chpl"):
      return readChapters(box);
    case fourCC("pdin"):
      return readDownloadHints(box);
    case fourCC("ilst"):
      return readItemList(stream, box);
    case fourCC("titl"):
    case fourCC("dscp"):
    case fourCC("cprt"):
    case fourCC("auth"):
      return readAsset(box, type);
    default:
      return Step::kGo;
  }
}

// A second header fails the file once a timescale is set. A zero timescale stores nothing and
// leaves the movie without a duration as well.
MP4File::Step MP4File::readMovieHeader(Box& box) {
  if (m_movieTimescale != 0) return fail();
  const uint64_t version = box.read(1);
  if (version > 1) return box.status();
  // Passes three flag bytes and two times, of 8 bytes each in version 1 (3 + 16 = 19) and 4 bytes
  // each in version 0 (3 + 8 = 11).
  box.skip(version == 1 ? 19 : 11);
  const uint32_t timescale = uint32_t(box.read(4));
  if (timescale == 0 || !box.ok()) return box.status();
  m_movieTimescale = timescale;
  m_movieDuration = box.read(version == 1 ? 8 : 4);
  return box.status();
}

// Takes only the matrix. It is used when a video description is read, so a track header that comes
// after the media box has no effect on the display size already worked out.
MP4File::Step MP4File::readTrackHeader(Box& box) {
  MP4Track* track = currentTrack();
  if (!track) return fail();
  const uint64_t version = box.read(1);
  if (version > 1) return box.status();
  // Three flag bytes, then the times, track number, reserved word and duration (20 bytes, or 32
  // with the 8-byte fields of version 1), then 16 bytes of layer, group, volume and reserved
  // fields. The matrix thus starts at payload byte 40 or 52.
  box.skip(3 + (version == 1 ? 32 : 20) + 16);
  for (int32_t& word : track->matrix) word = int32_t(uint32_t(box.read(4)));
  return box.status();
}

MP4File::Step MP4File::readMediaHeader(Box& box) {
  MP4Track* track = currentTrack();
  // A nonzero duration doubles as the mark that this track's header was read, so a repeat fails
  // the file.
  if (!track || track->duration != 0) return fail();
  const uint64_t version = box.read(1);
  if (version > 1) return box.status();
  box.skip(version == 1 ? 19 : 11);
  const uint32_t timescale = uint32_t(box.read(4));
  const uint64_t duration = box.read(version == 1 ? 8 : 4);
  const uint16_t language = uint16_t(box.read(2));
  if (!box.ok()) return box.status();
  if (int64_t(duration) < 0) return fail();
  // Zero in either field leaves the track as it was, on the movie's timescale and without this
  // part counted. The fields are kept in locals until here so that a rejected header changes
  // nothing.
  if (timescale == 0 || duration == 0) return Step::kGo;
  track->timescale = timescale;
  track->duration = duration;
  track->language = language;
  // partsFound counts the media header, sample descriptions, time runs, chunk runs, chunk offsets
  // and sample sizes. Each handler refuses a repeat, so six means one of each. Composition offsets
  // and sync samples are optional and not counted.
  ++track->partsFound;
  return Step::kGo;
}

// Reads each entry through a Box of its own, so a bad field inside one entry cannot run into the
// next. The table is filled in place, and an early return leaves it allocated for the track's
// release.
MP4File::Step MP4File::readSampleDescriptions(ISOStream& stream, Box& box, int depth) {
  MP4Track* track = currentTrack();
  if (!track || !track->descriptions.empty()) return fail();
  if (!box.version0()) return box.status();
  const uint32_t count = uint32_t(box.read(4));
  if (!box.ok()) return box.status();
  // 16 bytes is the least an entry takes: size, type, six reserved bytes and a two-byte index.
  // Testing the count against the bytes left comes before the allocation, so a false count cannot
  // ask for a large table.
  if (count == 0 || count > kMaxDescriptions || int64_t(count) * 16 > box.remaining) return fail();
  track->descriptions.allocate(count);
  for (uint32_t i = 0; i < count; ++i) {
    int64_t entryStart = 0;
    if (!stream.tell(entryStart)) return Step::kShort;
    const int64_t entrySize = int64_t(box.read(4));
    const uint32_t type = uint32_t(box.read(4));
    if (!box.ok()) return box.status();
    if (entrySize < 16 || entrySize - 8 > box.remaining) return fail();
    // The whole entry is charged to the parent at once. For an entry of 86 bytes, 8 are already
    // read, and the other 78 leave this box and become the payload of the entry's box.
    box.remaining -= entrySize - 8;
    MP4SampleDescription& description = track->descriptions[i];
    description.type = type;
    Box entry(stream, entrySize - 8);
    // Switches dispatch into its configuration-only mode while the entry is read. It has to be
    // cleared before any return, or later boxes of the file would be ignored and the pointer could
    // outlive the table.
    m_pendingDescription = &description;
    const Step step = readDescription(stream, entry, entryStart + entrySize, description, depth);
    m_pendingDescription = nullptr;
    if (step != Step::kGo) return step;
    entry.skipRest();
    if (!entry.ok()) return entry.status();
  }
  ++track->partsFound;
  return Step::kGo;
}

// Reads the fields shared by the entry kinds, then branches on the type. A type matched by no
// branch leaves the track's flags alone, so it is kept but not marked supported.
MP4File::Step MP4File::readDescription(ISOStream& stream, Box& entry, int64_t entryEnd,
                                       MP4SampleDescription& description, int depth) {
  MP4Track& track = *currentTrack();
  entry.skip(4);
  // Four of the six reserved bytes were skipped; the last two are read together with the two-byte
  // index, which gives the index itself as long as they are zero.
  description.dataReference = uint32_t(entry.read(4));
  if (!entry.ok()) return entry.status();
  const uint32_t type = description.type;
  if (isVideoType(type)) return readVideoDescription(stream, entry, entryEnd, description, depth);
  if (type == fourCC("mp4a") || type == fourCC(".mp3"))
    return readAudioDescription(stream, entry, entryEnd, description, depth);
  if (type == fourCC("jpeg") || type == fourCC("png ") || type == fourCC("gif ")) {
    track.supported = m_hasImages = true;
  } else if (type == fourCC("amf0") || type == fourCC("amf3")) {
    // Only the first data track is marked supported, while image and text tracks are marked
    // without such a limit.
    if (!m_hasDataTrack) track.supported = m_hasDataTrack = true;
  } else if (type == fourCC("tx3g")) {
    track.isText = track.supported = m_hasTimedText = true;
    return readTextDescription(entry, description);
  } else if (type == fourCC("text")) {
    track.isText = track.supported = m_hasTimedText = true;
  }
  return Step::kGo;
}

MP4File::Step MP4File::readVideoDescription(ISOStream& stream, Box& entry, int64_t entryEnd,
                                            MP4SampleDescription& description, int depth) {
  MP4Track& track = *currentTrack();
  // Passes 16 bytes of predefined and reserved fields in front of the coded width and height.
  entry.skip(16);
  const int64_t width = int64_t(entry.read(2));
  const int64_t height = int64_t(entry.read(2));
  if (!entry.ok()) return entry.status();
  // Set before the fixed fields are checked, so a track with unexpected values there is still
  // known as video, only not as supported.
  track.isVideo = true;
  // The coded size through the track matrix: width from a and c, height
  // from b and d applied to the transformed width, both folded positive.
  const int32_t* m = track.matrix;
  description.width = displaySide(int64_t(m[0]) * width + int64_t(m[3]) * height);
  description.height = displaySide(int64_t(m[1]) * description.width + int64_t(m[4]) * height);
  entry.skip(8);
  const uint64_t reserved = entry.read(4);
  const uint64_t frameCount = entry.read(2);
  // The 32-byte compressor name and the two-byte depth.
  entry.skip(34);
  const uint64_t predefined = entry.read(2);
  if (!entry.ok()) return entry.status();
  if (reserved != 0 || frameCount != 1 || predefined != 0xFFFF) return Step::kGo;
  // An avc1 track is not marked here: readAVCConfiguration does that when the box is found and
  // usable. The other video types need no configuration and are marked at once.
  if (description.type == fourCC("avc1"))
    return walkConfiguration(stream, entry, entryEnd, fourCC("avcC"), depth);
  track.supported = m_hasVideo = true;
  return Step::kGo;
}

// The channel count and rate read here are first values; for mp4a, readElementaryStream replaces
// them when the stream's own configuration can be read.
MP4File::Step MP4File::readAudioDescription(ISOStream& stream, Box& entry, int64_t entryEnd,
                                            MP4SampleDescription& description, int depth) {
  MP4Track& track = *currentTrack();
  track.isAudio = true;
  const uint64_t version = entry.read(2);
  entry.skip(6);
  description.channelCount = uint32_t(entry.read(2));
  description.sampleSize = uint32_t(entry.read(2));
  entry.skip(4);
  // A 16.16 number: 0xAC440000 / 65536 is 44100. The field cannot hold a rate of 65536 or more.
  description.sampleRate = double(entry.read(4)) / 65536.0;
  // Version 1 of the sound description adds four 4-byte fields before its child boxes.
  if (version == 1) entry.skip(16);
  if (!entry.ok()) return entry.status();
  if (description.type == fourCC(".mp3")) {
    // An .mp3 track is marked only while no audio track has been, whereas the AAC path tests for
    // an earlier AAC track alone.
    if (!m_hasAudio) track.supported = m_hasAudio = true;
    return Step::kGo;
  }
  return walkConfiguration(stream, entry, entryEnd, fourCC("esds"), depth);
}

MP4File::Step MP4File::readTextDescription(Box& entry, MP4SampleDescription& description) {
  description.textDisplayFlags = uint32_t(entry.read(4));
  description.horizontalJustification = int8_t(entry.read(1));
  description.verticalJustification = int8_t(entry.read(1));
  description.backgroundColor = uint32_t(entry.read(4));
  description.boxTop = int16_t(entry.read(2));
  description.boxLeft = int16_t(entry.read(2));
  description.boxBottom = int16_t(entry.read(2));
  description.boxRight = int16_t(entry.read(2));
  description.styleStart = uint16_t(entry.read(2));
  description.styleEnd = uint16_t(entry.read(2));
  description.fontId = uint16_t(entry.read(2));
  description.faceStyle = uint8_t(entry.read(1));
  description.fontSize = uint8_t(entry.read(1));
  description.textColor = uint32_t(entry.read(4));
  // 10 bytes are the font table's header and count. With fewer left the description is accepted
  // without fonts.
  if (!entry.ok() || entry.remaining < 10) return entry.status();
  entry.skip(8);  // the font table's box header
  const uint32_t fontCount = uint32_t(entry.read(2));
  if (!entry.ok()) return entry.status();
  // Each font takes at least 3 bytes, a two-byte id and a length byte, so the count is tested
  // before memory is taken for it.
  if (int64_t(fontCount) * 3 > entry.remaining) return fail();
  description.fonts.allocate(fontCount);
  for (uint32_t i = 0; i < fontCount; ++i) {
    MP4Font& font = description.fonts[i];
    font.id = uint16_t(entry.read(2));
    const int64_t length = int64_t(entry.read(1));
    // The length comes from one byte, so a name has at most 255 bytes and font.name must have room
    // for them. No terminator is written; the zero fill of the table leaves zeros after the name.
    entry.readBytes(reinterpret_cast<uint8_t*>(font.name), length);
    if (!entry.ok()) return entry.status();
  }
  return Step::kGo;
}

// Finds the configuration box among the bytes left in a sample description
// (a byte at a time, as writers may put other fields before it) and walks
// the rest of the description from its header as a box region.
MP4File::Step MP4File::walkConfiguration(ISOStream& stream, Box& entry, int64_t entryEnd, uint32_t childType,
                                         int depth) {
  int64_t restStart = 0;
  if (!stream.tell(restStart)) return Step::kShort;
  const int64_t length =
      entry.remaining < kMaxConfigurationSearch ? entry.remaining : kMaxConfigurationSearch;
  // A box header takes 8 bytes, so a shorter rest cannot hold the configuration. Its absence is
  // not an error here; the track just stays unmarked.
  if (length < 8) return Step::kGo;
  auto* bytes = static_cast<uint8_t*>(gc::systemNew(size_t(length)));
  const bool read = entry.readBytes(bytes, length);
  int64_t found = -1;
  // Starts at 4 because a type follows its four-byte size: a match at offset 20 puts the box
  // header at 16. The first match wins. A failed read skips the loop, so the buffer is freed on
  // one path for both outcomes.
  for (int64_t i = 4; read && i + 4 <= length && found < 0; ++i) {
    const uint8_t* p = bytes + i;
    if ((uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]) == childType)
      found = i - 4;
  }
  gc::systemDelete(bytes);
  if (!read) return entry.status();
  if (found < 0) return Step::kGo;
  if (!stream.seek(restStart + found, ISOStream::kSeekStart)) return Step::kShort;
  if (depth + 1 > kMaxNesting) return fail();
  // Runs with m_pendingDescription still set, so dispatch hands out only configuration boxes. The
  // walk ends at entryEnd, so the entry has nothing left to skip, even where the search covered
  // just its first part.
  const Step step = walk(stream, entryEnd, depth + 1);
  entry.remaining = 0;
  return step;
}

MP4File::Step MP4File::readAVCConfiguration(ISOStream& stream, Box& box, const ISOBoxHeader& header) {
  MP4SampleDescription& description = *m_pendingDescription;
  // Noted before anything is read, so that position and length cover the whole configuration, its
  // version byte included.
  if (!stream.tell(description.configPosition)) return Step::kShort;
  description.configLength = uint32_t(header.payload > UINT32_MAX ? UINT32_MAX : header.payload);
  if (box.remaining < 4) return fail();
  const uint64_t head = box.read(4);
  if (!box.ok()) return box.status();
  // The four bytes are version, profile, compatibility and level: 0x01640028 gives version 1,
  // profile 100 and level 40. Another version leaves the track unmarked.
  if ((head >> 24) != 1) return Step::kGo;
  // Profile and level describe the first AVC configuration in the file, and only its track is
  // marked here. Later ones still have their position and length recorded.
  if (m_hasAVC) return Step::kGo;
  m_avcProfile = int32_t((head >> 16) & 0xFF);
  m_avcLevel = int32_t(head & 0xFF);
  currentTrack()->supported = m_hasAVC = m_hasVideo = true;
  return Step::kGo;
}

// The elementary-stream descriptor of an AAC description, read from memory:
// any descriptor that does not fit or is not the one expected ends its
// reading quietly, leaving the description without a configuration.
MP4File::Step MP4File::readElementaryStream(ISOStream& stream, Box& box) {
  constexpr int64_t kMaxDescriptorBytes = 4096;
  if (!box.version0()) return box.status();
  int64_t payloadStart = 0;
  if (!stream.tell(payloadStart)) return Step::kShort;
  // Larger boxes are ignored, not failed, which keeps the buffer on the stack at a fixed size.
  if (box.remaining > kMaxDescriptorBytes) return Step::kGo;
  uint8_t bytes[kMaxDescriptorBytes];
  const int64_t length = box.remaining;
  if (!box.readBytes(bytes, length)) return box.status();
  const uint8_t* cursor = bytes;
  const uint8_t* end = bytes + length;
  // Stops at the end instead of passing it, so each step below needs only a cursor test before it
  // reads a tag.
  auto advance = [&](int64_t count) { cursor = end - cursor < count ? end : cursor + count; };
  // Lengths come seven bits to a byte, high bits first, with the top bit set while more follow, in
  // at most four bytes: 0x81 0x02 is 1 * 128 + 2 = 130, and 0x80 0x80 0x80 0x22 is 34.
  auto descriptorLength = [&] {
    uint32_t value = 0;
    for (int i = 0; i < 4 && cursor < end; ++i) {
      const uint8_t byte = *cursor++;
      value = value << 7 | (byte & 0x7F);
      if (!(byte & 0x80)) break;
    }
    return value;
  };
  // Tag 3 opens the full descriptor: a length, then a two-byte id and a flag byte. Without the tag
  // just the two-byte id is passed. If optional fields follow, the next byte is not tag 4 and the
  // reading ends.
  if (cursor < end && *cursor == 3) {
    ++cursor;
    descriptorLength();
    advance(3);
  } else {
    advance(2);
  }
  if (cursor >= end || *cursor++ != 4) return Step::kGo;
  descriptorLength();
  // The decoder configuration has 13 fixed bytes (object type, stream type, buffer size and two
  // bit rates) before tag 5, whose content is the AAC configuration.
  advance(13);
  if (cursor >= end || *cursor++ != 5) return Step::kGo;
  const uint32_t infoLength = descriptorLength();
  if (infoLength > 0xFFFFF || end - cursor < 2) return Step::kGo;
  MP4SampleDescription& description = *m_pendingDescription;
  // The cursor's offset in the buffer, added to where the buffer began in the stream, gives the
  // absolute position of the configuration.
  description.configPosition = payloadStart + (cursor - bytes);
  description.configLength = infoLength;
  // Bits: object type (5), frequency index (4), [frequency (24)], channels (4).
  uint64_t bits = 0;
  int available = 0;
  for (const uint8_t* p = cursor; p < end && available < 64; ++p, available += 8) bits = bits << 8 | *p;
  // Takes bits from the top. For the bytes 0x12 0x10 the first 5 bits give object type 2, the next
  // 4 give index 4 (44100 Hz), and the next 4 give 2 channels. Asking for more than is left
  // returns 0 and consumes nothing.
  auto take = [&](int count) {
    if (count > available) return uint32_t(0);
    available -= count;
    return uint32_t((bits >> available) & ((uint64_t(1) << count) - 1));
  };
  const uint32_t objectType = take(5);
  m_aacObjectType = int32_t(objectType);
  // With another object type the rate and channel count stay as the sample description gave them,
  // and the track is not marked.
  if (objectType != 1 && objectType != 2 && objectType != 5) return Step::kGo;
  const uint32_t frequencyIndex = take(4);
  // Index 15 means the rate itself follows in 24 bits. The unassigned indexes 13 and 14 give a
  // rate of 0 through the table.
  description.sampleRate = frequencyIndex == 15 ? double(take(24)) : double(kAACSampleRates[frequencyIndex]);
  description.channelCount = take(4);
  if (!m_hasAAC) currentTrack()->supported = m_hasAAC = m_hasAudio = true;
  return Step::kGo;
}

// Shared reader for the per-track tables. The checks common to them come first; each case then
// refuses a second table of its kind, allocates and decodes.
MP4File::Step MP4File::readTable(Box& box, uint32_t type) {
  MP4Track* track = currentTrack();
  if (!track) return fail();
  if (!box.version0()) return box.status();
  const uint32_t count = uint32_t(box.read(4));
  if (!box.ok()) return box.status();
  const bool syncTable = type == fourCC("stss");
  // An empty sync table is allowed because it has a meaning of its own: no sample is a sync
  // sample. In the other tables an empty list is treated as corrupt.
  if ((count == 0 && !syncTable) || count > kMaxTableEntries) return fail();
  const int entryBytes = type == fourCC("stsc")                             ? 12
                         : type == fourCC("stss") || type == fourCC("stco") ? 4
                                                                            : 8;
  // Done in 64 bits and before any allocation, so the memory taken is bounded by bytes the box
  // really has.
  if (int64_t(count) * entryBytes > box.remaining) return fail();
  // A big-endian field of an entry's bytes.
  auto field = [](const uint8_t* bytes, int offset, int width) {
    const uint8_t* cursor = bytes + offset;
    return readBigEndianFromMemory(cursor, width, cursor + width);
  };
  switch (type) {
    case fourCC("stts"):
      if (!track->timeRuns.empty()) return fail();
      track->timeRuns.allocate(count);
      box.readEntries(count, entryBytes, [&](uint32_t i, const uint8_t* bytes) {
        const uint32_t delta = uint32_t(field(bytes, 4, 4));
        // A duration with its top bit set, which would be negative as a signed number, is stored
        // as 0 so that it does not add a huge step to the track's time.
        track->timeRuns[i] = {uint32_t(field(bytes, 0, 4)), delta & 0x80000000u ? 0 : delta};
      });
      ++track->partsFound;
      break;
    case fourCC("ctts"):
      if (!track->compositionRuns.empty()) return fail();
      track->compositionRuns.allocate(count);
      box.readEntries(count, entryBytes, [&](uint32_t i, const uint8_t* bytes) {
        // The offset is kept signed although the box is version 0, so 0xFFFFFFFF is read as -1.
        track->compositionRuns[i] = {uint32_t(field(bytes, 0, 4)), int32_t(uint32_t(field(bytes, 4, 4)))};
      });
      break;
    case fourCC("stsc"): {
      if (!track->chunkRuns.empty()) return fail();
      // One more than the file holds, for the closing run written below.
      track->chunkRuns.allocate(count + 1);
      uint64_t samples = 0;
      box.readEntries(count, entryBytes, [&](uint32_t i, const uint8_t* bytes) {
        // Chunk numbers start at 1 in the file and at 0 in the table, so a run for chunk 1 is
        // stored as 0.
        track->chunkRuns[i] = {uint32_t(field(bytes, 0, 4)) - 1, uint32_t(field(bytes, 4, 4)),
                               uint32_t(field(bytes, 8, 4))};
        samples += track->chunkRuns[i].samplesPerChunk;
      });
      // A closing run at the highest chunk number, so that the last real run also has a successor
      // whose first chunk bounds it.
      track->chunkRuns[count] = {0xFFFFFFFFu, 0, 0};
      // The sum is kept in 64 bits, so it cannot wrap around and slip under the limit.
      if (samples > kMaxChunkRunSamples) return fail();
      ++track->partsFound;
      break;
    }
    case fourCC("stss"):
      if (track->hasSyncTable) return fail();
      // Records that the box was present, which an empty table cannot show: by the format, a
      // missing box makes every sample a sync sample, while an empty one makes none.
      track->hasSyncTable = true;
      track->seekPoints.allocate(count);
      box.readEntries(count, entryBytes, [&](uint32_t i, const uint8_t* bytes) {
        // Kept as the file numbers it, from 1, unlike the chunk numbers above.
        track->seekPoints[i].sampleNumber = uint32_t(field(bytes, 0, 4));
      });
      break;
    default: {  // stco, co64
      if (!track->chunkOffsets.empty()) return fail();
      track->chunkOffsets.allocate(count);
      bool negative = false;
      box.readEntries(count, entryBytes, [&](uint32_t i, const uint8_t* bytes) {
        track->chunkOffsets[i] = field(bytes, 0, entryBytes);
        // Only 8-byte offsets can set this. Collected over the whole table and tested once, it
        // rejects offsets that would turn negative when used as signed stream positions.
        negative |= int64_t(track->chunkOffsets[i]) < 0;
      });
      if (negative) return fail();
      ++track->partsFound;
      break;
    }
  }
  // The results of readEntries are not tested in the cases above. A failed read shows here
  // instead, and stops the parse even though the part was already counted.
  return box.status();
}

MP4File::Step MP4File::readSampleSizes(Box& box) {
  MP4Track* track = currentTrack();
  if (!track || !track->sizes.empty()) return fail();
  if (!box.version0()) return box.status();
  const uint32_t commonSize = uint32_t(box.read(4));
  const uint32_t count = uint32_t(box.read(4));
  if (!box.ok()) return box.status();
  if (commonSize > 0xFFFFFF || (commonSize == 0 && count == 0) || count > kMaxSizes) return fail();
  // With a common size, one entry stands for all the samples and the count is not stored.
  if (commonSize != 0) {
    track->sizes.allocate(1);
    track->sizes[0] = commonSize;
  } else {
    // A count larger than the box is cut to the sizes present: 100 claimed with 360 bytes left
    // gives 90. No size at all is corrupt.
    const uint32_t present = uint32_t(box.remaining / 4 < count ? box.remaining / 4 : count);
    if (present == 0) return fail();
    track->sizes.allocate(present);
    box.readEntries(present, 4, [&](uint32_t i, const uint8_t* bytes) {
      const uint8_t* cursor = bytes;
      track->sizes[i] = uint32_t(readBigEndianFromMemory(cursor, 4, bytes + 4));
    });
  }
  ++track->partsFound;
  return box.status();
}

// Chapters: version 0, or version 1 with four more bytes before the count
// (the form that common writers produce).
MP4File::Step MP4File::readChapters(Box& box) {
  if (!currentTrack()) return fail();
  // The first list that has entries is kept and later ones are skipped.
  if (!m_chapters.empty()) return Step::kGo;
  const uint64_t version = box.read(1);
  box.skip(version == 1 ? 7 : 3);
  if (!box.ok() || version > 1) return box.status();
  const uint32_t count = uint32_t(box.read(1));
  if (!box.ok()) return box.status();
  // A chapter takes at least 9 bytes: an 8-byte start time and the title's length byte.
  if (int64_t(count) * 9 > box.remaining) return fail();
  m_chapters.allocate(count);
  for (uint32_t i = 0; i < count; ++i) {
    MP4Chapter& chapter = m_chapters[i];
    chapter.startTime = box.read(8);
    const int64_t length = int64_t(box.read(1));
    if (!box.ok()) return box.status();
    if (int64_t(chapter.startTime) < 0) return fail();
    if (!box.readBytes(reinterpret_cast<uint8_t*>(chapter.title), length)) return box.status();
  }
  return Step::kGo;
}

MP4File::Step MP4File::readDownloadHints(Box& box) {
  if (!m_downloadHints.empty()) return fail();
  if (!box.version0()) return box.status();
  // Entries are pairs of 4-byte numbers, so a payload that does not divide into 8 is ignored,
  // while an empty one or one with too many pairs fails the file.
  if (box.remaining % 8 != 0) return Step::kGo;
  const int64_t count = box.remaining / 8;
  if (count == 0 || count > kMaxDownloadHints) return fail();
  m_downloadHints.allocate(uint32_t(count));
  for (uint32_t i = 0; i < count; ++i) {
    m_downloadHints[i].rate = uint32_t(box.read(4));
    m_downloadHints[i].initialDelay = uint32_t(box.read(4));
  }
  return box.status();
}

// Text beyond kMaxTextBytes is cut off, and the bytes left over are for the caller's box to skip.
// The extra zeroed byte terminates the string and is not part of textLength. Null means a failed
// read, not empty text; otherwise the caller owns the memory.
char* MP4File::readText(Box& box, int64_t length, uint32_t& textLength) {
  if (length > kMaxTextBytes) length = kMaxTextBytes;
  textLength = uint32_t(length);
  auto* text = static_cast<char*>(gc::systemNew(size_t(length) + 1, gc::kSystemZero));
  if (!box.readBytes(reinterpret_cast<uint8_t*>(text), length)) {
    gc::systemDelete(text);
    return nullptr;
  }
  return text;
}

// Item boxes, each holding data boxes (and others, skipped). An item or a
// child larger than what holds it ends that list.
MP4File::Step MP4File::readItemList(ISOStream& stream, Box& box) {
  while (m_tagCount < kMaxTags && box.remaining >= 8) {
    const int64_t itemSize = int64_t(box.read(4));
    const uint32_t itemType = uint32_t(box.read(4));
    if (!box.ok()) return box.status();
    // The bytes counted as remaining still match the stream's position here, so leaving the loop
    // lets the walk skip to the end of the list and go on with the file.
    if (itemSize < 8 || itemSize - 8 > box.remaining) break;
    box.remaining -= itemSize - 8;
    Box item(stream, itemSize - 8);
    while (item.remaining >= 8) {
      const int64_t childSize = int64_t(item.read(4));
      const uint32_t childType = uint32_t(item.read(4));
      if (!item.ok()) return item.status();
      if (childSize < 8 || childSize - 8 > item.remaining) break;
      item.remaining -= childSize - 8;
      Box child(stream, childSize - 8);
      // Each data box becomes a tag of its own under the item's type, so one item can fill several
      // slots; hence the second test of the tag limit.
      if (childType == fourCC("data") && m_tagCount < kMaxTags) {
        const Step step = readItemData(child, itemType);
        if (step != Step::kGo) return step;
      }
      child.skipRest();
      if (!child.ok()) return child.status();
    }
    item.skipRest();
    if (!item.ok()) return item.status();
  }
  return box.status();
}

// Fills the next free slot in place and counts it only at the end. Exits before that leave the
// slot free for the next tag, so it must hold no owned memory and a zero valueCount by then.
MP4File::Step MP4File::readItemData(Box& box, uint32_t itemType) {
  const uint32_t dataType = uint32_t(box.read(4));
  box.skip(4);
  if (!box.ok()) return box.status();
  MP4Tag& tag = m_tags[m_tagCount];
  tag.type = itemType;
  tag.dataType = dataType;
  // Data type 1 is UTF-8 text. The two item types named here are read as text whatever data type
  // they give.
  if (dataType == 1 || itemType == fourCC("purl") || itemType == fourCC("egid")) {
    tag.text = readText(box, box.remaining, tag.textLength);
    if (!tag.text) return box.status();
  } else if (dataType == 13 || dataType == 14) {
    // An oversized picture is dropped without failing the file; nothing is allocated yet, and the
    // caller skips its bytes.
    if (box.remaining > kMaxImageBytes) return Step::kGo;
    tag.imageLength = box.remaining;
    tag.image = static_cast<uint8_t*>(gc::systemNew(size_t(tag.imageLength) + 1));
    if (!box.readBytes(tag.image, tag.imageLength)) {
      gc::systemDelete(tag.image);
      // Clears the freed pointer and the length, so the uncounted slot keeps no trace of the
      // picture.
      std::memset(static_cast<void*>(&tag), 0, sizeof(tag));
      return box.status();
    }
  } else if (dataType == 0 && (itemType == fourCC("trkn") || itemType == fourCC("disk")) &&
             box.remaining > 5) {
    // Two unused bytes, then two 16-bit numbers: 00 00 00 03 00 0C is item 3 of 12.
    box.skip(2);
    tag.values[0] = int32_t(box.read(2));
    tag.values[1] = int32_t(box.read(2));
    tag.valueCount = 2;
  } else if (dataType == 0 || dataType == 21) {
    while (box.remaining > 0 && tag.valueCount < kMaxTagValues) {
      // Values are taken four bytes at a time, with a shorter last one: 6 bytes give a 4-byte and
      // a 2-byte value. Short values are not sign-extended, so a single 0xFF is 255.
      const int width = box.remaining < 4 ? int(box.remaining) : 4;
      tag.values[tag.valueCount++] = int32_t(uint32_t(box.read(width)));
    }
  } else {
    std::memset(static_cast<void*>(&tag), 0, sizeof(tag));
    return Step::kGo;
  }
  if (!box.ok()) {
    std::memset(static_cast<void*>(&tag), 0, sizeof(tag));
    return box.status();
  }
  ++m_tagCount;
  return Step::kGo;
}

// Turns the older asset boxes into the same tags as the item list: a packed language code, then
// text to the end of the box. Setting dataType to 1 makes them look like text items. With the
// slots full the status is still kGo, and the box is skipped.
MP4File::Step MP4File::readAsset(Box& box, uint32_t type) {
  if (m_tagCount >= kMaxTags || !box.version0()) return box.status();
  MP4Tag& tag = m_tags[m_tagCount];
  const uint16_t language = uint16_t(box.read(2));
  if (!box.ok()) return box.status();
  char* text = readText(box, box.remaining, tag.textLength);
  if (!text) return box.status();
  tag.type = type;
  tag.dataType = 1;
  tag.language = language;
  // Stored only after the read has succeeded, so a failed one leaves no pointer in the uncounted
  // slot.
  tag.text = text;
  ++m_tagCount;
  return Step::kGo;
}

}  // namespace media
