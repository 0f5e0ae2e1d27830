// MP4File: the reader of MP4-family files. A top-level parse walks the file
// from its start until the movie box ('moov') has been read and fills one
// fixed-size description: the movie header, up to 64 tracks with their
// sample descriptions and sample tables, up to 256 metadata items,
// chapters and progressive-download hints. Nothing after the movie box is
// read; a movie box that is not all present yet makes the walk return
// false with failed clear, so the caller calls again as bytes arrive.
//
// Invariant: every count read from the file is checked against its limit
// and against the bytes of its box before anything is allocated for it, a
// read that would pass the end of its box fails the file, and container
// nesting is bounded, so no value of the file reaches memory or the stack
// unchecked. Once failed is set, every walk returns false at once.
#pragma once

#include <cstdint>

#include "media/mp4/ISOFile.h"

namespace media {

// An owned array of plain records from system memory, zeroed.
template <class T>
struct MP4Table {
  T* items = nullptr;
  uint32_t count = 0;

  bool empty() const { return items == nullptr; }
  T& operator[](uint32_t i) const { return items[i]; }
  void allocate(uint32_t n);
  void release();
};

struct MP4TimeRun {
  uint32_t sampleCount;
  uint32_t delta;  // a delta with its top bit set is kept as 0
};
struct MP4CompositionRun {
  uint32_t sampleCount;
  int32_t offset;
};
struct MP4ChunkRun {
  uint32_t firstChunk;  // the file's first chunk - 1; the terminating run has 0xFFFFFFFF
  uint32_t samplesPerChunk;
  uint32_t descriptionIndex;
};
struct MP4SeekPoint {
  uint32_t sampleNumber;  // 1-based
  uint64_t decodeTime;
  uint64_t fileOffset;
};
struct MP4Font {
  uint16_t id;
  char name[256];
};
struct MP4DownloadHint {
  uint32_t rate;
  uint32_t initialDelay;
};
struct MP4Chapter {
  uint64_t startTime;
  char title[256];
};

struct MP4SampleDescription {
  uint32_t type;
  uint32_t dataReference;  // the 4 bytes ending with the data reference index
  uint32_t channelCount;
  uint32_t sampleSize;     // bits
  double sampleRate;       // Hz
  int32_t width, height;   // display pixels
  int64_t configPosition;  // avcC payload or AAC decoder-specific information
  uint32_t configLength;
  uint32_t textDisplayFlags;
  int8_t horizontalJustification, verticalJustification;
  uint32_t backgroundColor;  // RGBA
  int16_t boxTop, boxLeft, boxBottom, boxRight;
  uint16_t styleStart, styleEnd, fontId;
  uint8_t faceStyle, fontSize;
  uint32_t textColor;  // RGBA
  MP4Table<MP4Font> fonts;
};

// Where sample iteration stands in one track; zero after the movie box is
// read (the description in force, MP4Track::descriptionInForce, starts at -1).
struct MP4TrackCursor {
  uint64_t decodeTime;  // track timescale units since the track start
  uint64_t fileOffset;  // of the next sample
  uint32_t chunk;       // 0-based; the chunk count once the track is done
  uint32_t positionInChunk;
  uint32_t sampleIndex;  // 0-based, of the next sample
  uint32_t chunkRun;
  uint32_t compositionRun, compositionPosition;
  uint32_t nextSeekPoint;
  uint32_t timeRunPosition, timeRun;
  uint32_t samplesPerChunk;
  uint8_t kind;  // MP4SampleKind of the description in force
};

// What one record of sample iteration names.
enum MP4SampleKind : uint8_t {
  kMP4Skipped = 0,  // a description without a kind: its samples are stepped over
  kMP4Amf0Data = 1,
  kMP4Amf3Data = 2,
  kMP4VP6Video = 3,
  kMP4VP6AlphaVideo = 4,
  kMP4AVCVideo = 5,
  kMP4AVCConfiguration = 6,
  kMP4AVCEndOfSequence = 7,
  kMP4MP3Audio = 8,
  kMP4AACConfiguration = 9,
  kMP4AACAudio = 10,
  kMP4TimedText = 11,
  kMP4StillImage = 12,
};

// One piece of the file in decode order, as MP4File::nextSample names it.
struct MP4SampleRecord {
  int64_t fileOffset;
  uint32_t size;
  int32_t timestamp;          // milliseconds
  int32_t compositionOffset;  // milliseconds
  uint8_t kind;               // MP4SampleKind
  uint8_t trackIndex;
  uint8_t flags;  // bit 0: a key frame or a configuration record

  static constexpr uint8_t kKeyFrame = 1;
};

struct MP4Track {
  bool isVideo, isAudio, isText, supported;
  int32_t matrix[9];   // a, b, u, c, d, v, x, y, w
  int32_t partsFound;  // mdhd, stsd, stts, stsc, stsz and stco/co64: complete at 6
  MP4Table<MP4SampleDescription> descriptions;
  MP4Table<MP4ChunkRun> chunkRuns;  // with one terminating run
  MP4Table<uint32_t> sizes;         // count 1: every sample has the one size
  MP4Table<uint64_t> chunkOffsets;
  MP4Table<MP4TimeRun> timeRuns;
  MP4Table<MP4CompositionRun> compositionRuns;
  MP4Table<MP4SeekPoint> seekPoints;
  bool hasSyncTable;  // stss was read (its count may be 0)
  uint32_t timescale;
  uint64_t duration;
  uint16_t language;
  int32_t descriptionInForce;
  MP4TrackCursor cursor;

  static constexpr int32_t kCompleteParts = 6;
  bool complete() const { return partsFound == kCompleteParts; }
  void release();  // frees every table and zeroes the record, matrix to identity
};

struct MP4Tag {
  uint32_t type;      // the item or asset box
  uint32_t dataType;  // the data box's type indicator; 1 for asset strings
  uint32_t valueCount;
  int32_t values[64];
  char* text;           // NUL-terminated; owned (UTF-16 when it starts FE FF)
  uint32_t textLength;  // the bytes read, up to 65,535
  int64_t imageLength;
  uint8_t* image;  // owned
  uint16_t language;
};

class MP4File final : public ISOFile {
 public:
  static constexpr uint32_t kMaxTracks = 64;
  static constexpr uint32_t kMaxTags = 256;
  static constexpr uint32_t kMaxTagValues = 64;
  static constexpr uint32_t kMaxTextBytes = 0xFFFF;
  static constexpr int64_t kMaxImageBytes = 0x400000;
  static constexpr uint32_t kMaxDescriptions = 155344;
  static constexpr uint32_t kMaxTableEntries = 1398101;
  static constexpr uint32_t kMaxSizes = 0x400000;
  static constexpr uint32_t kMaxChunkRunSamples = 0xFFFFFF;
  static constexpr uint32_t kMaxDownloadHints = 2097150;
  static constexpr int kMaxNesting = 16;
  // The largest sample size reported when the file's length is not known.
  static constexpr uint32_t kMaxUnknownLengthSample = 0x1000000;
  // The most samples a file's message total counts; tables that claim more
  // are iterated only this far.
  static constexpr uint32_t kMaxCountedSamples = 0x1000000;

  MP4File();
  ~MP4File() override;

  bool parse(ISOStream& stream, int64_t fileLength, int64_t regionEnd) override;
  // Releases every table and string and clears the description (file
  // length and message total excepted).
  void reset();

  bool failed() const { return m_failed; }
  bool moovParsed() const { return m_moovParsed; }
  bool hasAAC() const { return m_hasAAC; }
  bool hasAVC() const { return m_hasAVC; }
  bool hasVideo() const { return m_hasVideo; }
  bool hasAudio() const { return m_hasAudio; }
  bool hasDataTrack() const { return m_hasDataTrack; }
  bool hasTimedText() const { return m_hasTimedText; }
  bool hasImages() const { return m_hasImages; }
  int32_t avcProfile() const { return m_avcProfile; }
  int32_t avcLevel() const { return m_avcLevel; }
  int32_t aacObjectType() const { return m_aacObjectType; }
  uint32_t movieTimescale() const { return m_movieTimescale; }
  uint64_t movieDuration() const { return m_movieDuration; }
  int64_t moovPosition() const { return m_moovPosition; }
  int64_t fileLength() const { return m_fileLength; }
  uint32_t trackCount() const { return m_trackCount; }
  const MP4Track& track(uint32_t i) const { return m_tracks[i]; }
  uint32_t tagCount() const { return m_tagCount; }
  const MP4Tag& tag(uint32_t i) const { return m_tags[i]; }
  const MP4Table<MP4Chapter>& chapters() const { return m_chapters; }
  const MP4Table<MP4DownloadHint>& downloadHints() const { return m_downloadHints; }
  uint32_t messageTotal() const { return m_messageTotal; }

  // Fills the seek points of every complete, supported track and sets the
  // message total: every sample of those tracks plus the configuration and
  // end-of-sequence records. Run when the movie box has been read.
  void countSamples();
  // The next piece in decode order: a sample of the track whose next sample
  // is earliest (the lower track on equal times), a configuration record
  // before the first sample of an AVC or AAC description, or the one end of
  // an AVC sequence after the last video sample. False when every track is
  // done. No more samples are taken than the message total counted, so the
  // walk stays linear whatever the tables say.
  bool nextSample(MP4SampleRecord& record);

 private:
  class Box;
  enum class Step { kGo, kShort, kFail };

  Step walk(ISOStream& stream, int64_t regionEnd, int depth);
  Step dispatch(ISOStream& stream, Box& box, const ISOBoxHeader& header, int depth);
  Step descend(ISOStream& stream, Box& box, const ISOBoxHeader& header, int depth);
  Step readMovieHeader(Box& box);
  Step readTrackHeader(Box& box);
  Step readMediaHeader(Box& box);
  Step readSampleDescriptions(ISOStream& stream, Box& box, int depth);
  Step readDescription(ISOStream& stream, Box& entry, int64_t entryEnd, MP4SampleDescription& description,
                       int depth);
  Step readVideoDescription(ISOStream& stream, Box& entry, int64_t entryEnd,
                            MP4SampleDescription& description, int depth);
  Step readAudioDescription(ISOStream& stream, Box& entry, int64_t entryEnd,
                            MP4SampleDescription& description, int depth);
  Step readTextDescription(Box& entry, MP4SampleDescription& description);
  Step walkConfiguration(ISOStream& stream, Box& entry, int64_t entryEnd, uint32_t childType, int depth);
  Step readAVCConfiguration(ISOStream& stream, Box& box, const ISOBoxHeader& header);
  Step readElementaryStream(ISOStream& stream, Box& box);
  Step readTable(Box& box, uint32_t type);
  Step readSampleSizes(Box& box);
  Step readChapters(Box& box);
  Step readDownloadHints(Box& box);
  Step readItemList(ISOStream& stream, Box& box);
  Step readItemData(Box& box, uint32_t itemType);
  Step readAsset(Box& box, uint32_t type);
  MP4Track* currentTrack();
  bool selectable(const MP4Track& track) const;
  bool startChunk(MP4Track& track, uint32_t index, MP4SampleRecord& record);
  bool takeSample(MP4Track& track, uint32_t index, MP4SampleRecord& record);
  uint32_t clampSize(uint64_t size) const;
  char* readText(Box& box, int64_t length, uint32_t& textLength);
  Step fail();

  MP4Table<MP4DownloadHint> m_downloadHints;
  MP4Table<MP4Chapter> m_chapters;
  bool m_failed = false;
  bool m_moovParsed = false;
  bool m_hasAAC = false;
  bool m_hasAVC = false;
  bool m_hasVideo = false;
  bool m_hasAudio = false;
  bool m_hasDataTrack = false;
  bool m_hasTimedText = false;
  bool m_hasImages = false;
  int32_t m_avcProfile = 0;
  int32_t m_avcLevel = 0;
  int32_t m_aacObjectType = 0;
  MP4Tag m_tags[kMaxTags];
  MP4Track m_tracks[kMaxTracks];
  uint32_t m_tagCount = 0;
  uint32_t m_trackCount = 0;
  uint32_t m_movieTimescale = 0;
  uint64_t m_movieDuration = 0;
  uint32_t m_messageTotal = 0;
  uint32_t m_sampleTotal = 0;   // the samples counted in the message total
  uint32_t m_samplesTaken = 0;  // by nextSample, delivered or stepped over
  int64_t m_moovPosition = 0;
  int64_t m_fileLength = -1;
  MP4SampleDescription* m_pendingDescription = nullptr;
};

}  // namespace media
