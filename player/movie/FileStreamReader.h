// The media-file stream's reader thread as its two sources see it: the
// loop, the FLV branch (FileStreamReader.cpp) and the MP4 branch
// (FileStreamMp4.cpp). Private to FileStream: nothing else includes it.
//
// Every backend access is a locked section with the saved reading position,
// and every section is closed before the queue lock is taken (queue lock,
// then backend lock, never the reverse). The MP4 state (readers, the copied
// sample table, the pending texts) lives only on this thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/mp4/MP4File.h"
#include "media/mp4/XMPFile.h"
#include "player/movie/FileStream.h"

namespace player {

class FileStream::Reader {
 public:
  explicit Reader(FileStream& stream) : s(stream), m_fileManager(stream.m_owner.fileManagers()) {}
  void run();

 private:
  enum class Mode { kNone, kFlv, kMp4 };
  struct IndexEntry {
    int32_t timeMs;
    int64_t position;  // of the tag header
    bool keyFrame;
  };
  // What one pass decided.
  struct Pass {
    bool end = false;
    bool seekInvalid = false;
    bool seekNotify = false;
    bool seekDone = false;
    bool failed = false;
    bool tagRead = false;  // produced or scanned: its time goes into the index
    bool progressed = false;
    bool readError = false;
    int32_t tagTimeMs = 0;
    bool tagKeyFrame = false;
    uint32_t epoch = 0;  // the ring's epoch when the pass began
  };
  // The MP4 side: the readers of the current play and the sample table
  // copied from the movie reader, with the text samples a seek left to send.
  static constexpr uint32_t kPendingTextTracks = media::MP4File::kMaxTracks;
  struct Mp4State {
    std::unique_ptr<media::MP4File> movie;
    std::unique_ptr<media::XMPFile> xmp;
    std::unique_ptr<media::MP4SampleRecord[]> samples;
    uint32_t sampleCount = 0;
    // Per track: the sample (an index into samples) to send before the
    // next one, or -1.
    int64_t pendingText[kPendingTextTracks];
    uint32_t pendingTextCount = 0;
    uint64_t textTracks = 0;  // bit t: track t has a text or image sample
    bool xmpWanted = true;
    bool xmpPending = true;
  };

  // The play request, under the queue lock; false when the pass ends here
  // (the lock left).
  bool openRequested();
  void reset();
  void recognise(BaseIO& io);
  void produceFlv(BaseIO& io, Pass& pass);
  void seekFlv(BaseIO& io, int32_t targetMs, Pass& pass);
  void scanFlv(BaseIO& io, Pass& pass);
  void noteEnd(BaseIO& io, Pass& pass);
  bool isAtEnd(BaseIO& io);
  bool bytesPresent(BaseIO& io, int64_t count);
  uint32_t readBigEndian(BaseIO& io, int n, Pass& pass);
  void readExact(BaseIO& io, uint8_t* buffer, uint32_t n, Pass& pass);
  size_t findFloorEntry(int32_t targetMs) const;
  void stepBackOverSharedTime(size_t& entry) const;
  int32_t lastReachableTime() const;
  void setFlags(uint32_t bits);
  // The pass's bits under the queue lock (held), then the index.
  void finishPass(const Pass& pass, int64_t tagPosition);
  bool waitOrStop();

  // MP4 (FileStreamMp4.cpp). Recognition with the backend section open;
  // the section is closed on every path.
  void setUpMp4(BaseIO& io, BaseIOSection& section);
  bool copySampleTable();
  void freeMp4();
  void clearPendingTexts();
  void readXmp(BaseIO& io);
  // Room in the ring for what the next MP4 pass may add.
  bool mp4HasRoom() const;
  bool mp4CanProduce() const;
  void produceMp4(BaseIO& io, Pass& pass);
  void seekMp4(BaseIO& io, int32_t targetMs, Pass& pass);
  // The message builders set m_outOfMemory when a message could not be had.
  net::TCMessage* dataMessage(uint8_t* bytes, uint32_t length, int32_t timeMs);
  net::TCMessage* textMessage(BaseIO& io, const media::MP4SampleRecord& sample, int32_t timeMs);
  net::TCMessage* sampleMessage(BaseIO& io, const media::MP4SampleRecord& sample, bool& skipped,
                                bool& seekFailed);
  uint8_t vp6Adjustment(uint8_t track) const;
  // The message of a tag or sample, null when memory for it is short.
  static net::TCMessage* makeMessage(uint32_t capacity);
  // Memory ran short: the pass reports "NetStream.Play.Failed" and reading
  // ends until the next play.
  void stopForMemory(Pass& pass);

  FileStream& s;
  FactoryFileManager m_fileManager;
  CoreFileManager* m_files = nullptr;
  Mode m_mode = Mode::kNone;
  bool m_headerDone = false;
  bool m_hasVideo = false;
  // The end was raised for the current arrival there; cleared when a tag
  // is read short of the end, by a seek and by a new play.
  bool m_endRaised = false;
  std::vector<IndexEntry> m_index;
  uint32_t m_position = 0;     // the number of the next tag or sample
  bool m_outOfMemory = false;  // a builder's message could not be had
  Mp4State m_mp4;
};

}  // namespace player
