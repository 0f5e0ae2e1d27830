// The media-file stream's reader thread: it opens the file or waits for the
// downloaded bytes, recognises FLV or MP4, reads one FLV tag a pass into a
// TCMessage for the ring, and carries out FLV seeks by an index of the tags
// it has read. The MP4 branch is FileStreamMp4.cpp.
//
// Every backend access is a locked section with the saved reading position
// (restore on lock, save on unlock), so download writes on another thread
// never disturb it; a read that fails or comes up short saves nothing, and
// the same tag is read again on a later pass. Sizes that a tag header
// claims are checked against the bytes present before anything is
// allocated. Backend sections are always closed before the queue lock is
// taken.
#include <algorithm>
#include <new>
#include <vector>

#include "player/movie/FileIO.h"
#include "player/movie/FileStreamReader.h"
#include "player/services/CoreFileManager.h"

namespace player {

using net::TCMessage;
using platform::enterCriticalSection;
using platform::leaveCriticalSection;

namespace {

constexpr uint32_t kPreviousTagSize = 4;

bool isVideoType(uint8_t type) { return type == net::kMessageVideo || type == net::kMessageVideoFlagged; }

// A video tag is a key frame when its first payload byte's frame type is 1.
bool isKeyFrame(uint8_t type, uint32_t length, uint8_t firstByte) {
  return isVideoType(type) && length > 0 && (firstByte >> 4) == 1;
}

uint32_t bigEndian24(const uint8_t* bytes) {
  return uint32_t(bytes[0]) << 16 | uint32_t(bytes[1]) << 8 | bytes[2];
}

// The tag's time: the extension byte above the 24-bit timestamp.
int32_t tagTime(const uint8_t* header) {
  return int32_t(uint32_t(header[7]) << 24 | bigEndian24(header + 4));
}

}  // namespace

void FileStream::runReader() {
  Reader reader(*this);
  reader.run();
}

void FileStream::Reader::run() {
  m_files = m_fileManager.get();
  if (!m_files) return;
  for (;;) {
    Pass pass;
    enterCriticalSection(s.m_queueLock);
    s.flushPendingWrites(false);
    if (s.m_flags & kStopRequested) {
      leaveCriticalSection(s.m_queueLock);
      break;
    }
    // No pass still runs inside a backend that a play retired.
    s.m_retiredBackends.clear();
    if ((s.m_flags & kOpenRequested) && !openRequested()) continue;
    BaseIO* io = s.m_backend.get();
    if (!io || !io->isOpen()) {
      leaveCriticalSection(s.m_queueLock);
      if (waitOrStop()) break;
      continue;
    }
    pass.epoch = s.m_queueEpoch;
    leaveCriticalSection(s.m_queueLock);

    if (m_mode == Mode::kNone && !m_headerDone) recognise(*io);
    if (m_mode == Mode::kMp4) readXmp(*io);
    const int64_t tagPosition = io->savedPosition();
    enterCriticalSection(s.m_queueLock);
    if (s.m_flags & kSeekPending) {
      const int32_t target = s.m_seekTargetMs;
      leaveCriticalSection(s.m_queueLock);
      while (TCMessage* message = s.dequeue()) delete message;
      if (m_mode == Mode::kFlv) seekFlv(*io, target, pass);
      if (m_mode == Mode::kMp4) seekMp4(*io, target, pass);
      enterCriticalSection(s.m_queueLock);
    } else if (m_mode == Mode::kFlv && s.freeSlots() > 1) {
      leaveCriticalSection(s.m_queueLock);
      produceFlv(*io, pass);
      enterCriticalSection(s.m_queueLock);
    } else if (m_mode == Mode::kMp4 && mp4CanProduce() && mp4HasRoom()) {
      leaveCriticalSection(s.m_queueLock);
      produceMp4(*io, pass);
      enterCriticalSection(s.m_queueLock);
    }
    finishPass(pass, tagPosition);
    if (!pass.progressed && waitOrStop()) break;
  }
  m_index.clear();
  freeMp4();
}

bool FileStream::Reader::waitOrStop() {
  if (s.m_flags & kStopRequested) return true;
  platform::waitPlatformEvent(&s.m_wakeEvent, platform::kWaitForever);
  return false;
}

void FileStream::Reader::setFlags(uint32_t bits) {
  platform::CriticalSectionScope scope(s.m_queueLock);
  s.m_flags |= bits;
}

void FileStream::Reader::finishPass(const Pass& pass, int64_t tagPosition) {
  // A play or a seek request that came during the pass is the next pass's:
  // this one's end or seek says nothing of it.
  if (pass.epoch == s.m_queueEpoch) {
    uint32_t bits = 0;
    if (pass.end) bits |= kEndReached;
    if (pass.seekNotify) bits |= kSeekNotifyPending;
    if (pass.failed) bits |= kFailedPending;
    s.m_flags |= bits;
    if (pass.seekInvalid) {
      s.m_flags |= kSeekInvalidPending;
      s.m_flags &= ~kSeekPending;
    }
    if (pass.seekDone) s.m_flags &= ~kSeekPending;
  }
  leaveCriticalSection(s.m_queueLock);
  if (!pass.tagRead) return;
  if (m_position >= m_index.size()) {
    try {
      m_index.push_back({pass.tagTimeMs, tagPosition, pass.tagKeyFrame});
    } catch (const std::bad_alloc&) {
      // The work ends here; the service reports the failure.
      Pass failed;
      stopForMemory(failed);
      setFlags(kFailedPending);
      return;
    }
  }
  ++m_position;
}

TCMessage* FileStream::Reader::makeMessage(uint32_t capacity) {
  return capacity <= TCMessage::kMaxLength ? TCMessage::makeMayFail(int32_t(capacity)) : nullptr;
}

void FileStream::Reader::stopForMemory(Pass& pass) {
  pass.failed = true;
  m_mode = Mode::kNone;
  m_headerDone = true;
}

void FileStream::Reader::reset() {
  m_mode = Mode::kNone;
  m_headerDone = false;
  m_hasVideo = false;
  m_endRaised = false;
  m_position = 0;
}

bool FileStream::Reader::openRequested() {
  s.m_flags &= ~kOpenRequested;
  m_index.clear();
  m_index.shrink_to_fit();
  freeMp4();
  const int32_t protocol = s.m_url.m_protocol;
  if (protocol == net::kProtocolFile || protocol == net::kProtocolNetworkShare) {
    PlumoFileString path;
    if (!m_files->pathOfFileUrl(s.m_url.m_url.c_str(), path) || !m_files->fileExists(path)) {
      const char* urlPath = s.m_url.m_path.c_str();
      path.setUtf8(urlPath ? urlPath : "");
    }
    if (!s.m_backend) s.m_backend.reset(new (std::nothrow) ReadFileIO(path, *m_files));
    BaseIO* io = s.m_backend.get();
    leaveCriticalSection(s.m_queueLock);
    if (io && io->open()) {
      int64_t size = 0;
      {
        BaseIOSection section(*io, false);
        io->getSize(size);
        s.m_expectedLength = size;
        s.m_availableLength = size;
        s.m_downloadComplete = true;
      }
      enterCriticalSection(s.m_queueLock);
      reset();
      return true;
    }
    setFlags(kNotFoundPending);
    platform::sleepMilliseconds(50);
    reset();
    return false;
  }
  if (protocol == net::kProtocolHttp || protocol == net::kProtocolFtp) {
    if (s.m_backend && s.m_backend->isOpen()) {
      reset();
      return true;
    }
    // Polled until the first downloaded bytes have made a backend.
    s.m_flags |= kOpenRequested;
    leaveCriticalSection(s.m_queueLock);
    platform::sleepMilliseconds(50);
    reset();
    return false;
  }
  reset();
  return true;
}

// --- Reading ---

void FileStream::Reader::readExact(BaseIO& io, uint8_t* buffer, uint32_t n, Pass& pass) {
  if (n == 0 || pass.readError) return;
  uint32_t got = 0;
  if (!io.read(buffer, n, got) || got != n) pass.readError = true;
}

uint32_t FileStream::Reader::readBigEndian(BaseIO& io, int n, Pass& pass) {
  uint32_t value = 0;
  for (int i = 0; i < n; ++i) {
    uint8_t byte = 0;
    readExact(io, &byte, 1, pass);
    if (pass.readError) return 0;
    value = value << 8 | byte;
  }
  return value;
}

bool FileStream::Reader::isAtEnd(BaseIO& io) {
  int64_t position = 0;
  if (!io.tell(position)) return true;
  const int64_t expected = s.m_expectedLength;
  return expected > 0 && position >= expected;
}

// Whether count more bytes lie after the cursor: a size a header claims
// is never trusted beyond the data present.
bool FileStream::Reader::bytesPresent(BaseIO& io, int64_t count) {
  int64_t position = 0, size = 0;
  return io.tell(position) && io.getSize(size) && size - position >= count;
}

// The end is raised once per arrival there.
void FileStream::Reader::noteEnd(BaseIO& io, Pass& pass) {
  if (!isAtEnd(io)) {
    m_endRaised = false;
    return;
  }
  if (m_endRaised) return;
  m_endRaised = true;
  pass.end = true;
}

void FileStream::Reader::recognise(BaseIO& io) {
  BaseIOSection section(io, false);
  int64_t size = 0;
  if (!io.getSize(size) || size < 8) return;
  Pass pass;
  uint8_t signature[8];
  io.seekTo(0, BaseIO::kSeekStart);
  readExact(io, signature, 8, pass);
  if (pass.readError) return;
  if (signature[0] == 'F' && signature[1] == 'L' && signature[2] == 'V') {
    io.seekTo(0, BaseIO::kSeekStart);
    readBigEndian(io, 4, pass);
    readBigEndian(io, 1, pass);
    const uint32_t dataOffset = readBigEndian(io, 4, pass);
    if (!pass.readError && !io.seekTo(dataOffset, BaseIO::kSeekStart)) pass.readError = true;
    readBigEndian(io, 4, pass);
    if (pass.readError) {
      // More bytes may come; a whole file whose header points past its end
      // is not a file this reader can play.
      if (!s.m_downloadComplete) return;
      section.close(false);
      m_headerDone = true;
      setFlags(kNotFoundPending);
      return;
    }
    section.close(true);
    m_mode = Mode::kFlv;
    setFlags(kPlayStartPending);
    return;
  }
  const auto isBox = [&](const char* name) { return std::equal(signature + 4, signature + 8, name); };
  if (isBox("ftyp") || isBox("moov") || isBox("wide")) {
    setUpMp4(io, section);
    return;
  }
  section.close(true);
  m_headerDone = true;
  setFlags(kNotFoundPending);
}

void FileStream::Reader::produceFlv(BaseIO& io, Pass& pass) {
  BaseIOSection section(io, true);
  uint8_t header[TCMessage::kHeaderSize];
  readExact(io, header, TCMessage::kHeaderSize, pass);
  const uint32_t size = bigEndian24(header + 1);
  if (!pass.readError && !bytesPresent(io, int64_t(size) + kPreviousTagSize)) pass.readError = true;
  if (pass.readError) {
    noteEnd(io, pass);
    return;
  }
  TCMessage* message = makeMessage(size);
  if (!message) {
    noteEnd(io, pass);
    section.close(false);
    stopForMemory(pass);
    return;
  }
  std::copy(header, header + TCMessage::kHeaderSize, message->header());
  readExact(io, message->payload(), size, pass);
  uint8_t previousTagSize[kPreviousTagSize];
  readExact(io, previousTagSize, kPreviousTagSize, pass);
  if (pass.readError) {
    delete message;
    noteEnd(io, pass);
    return;
  }
  noteEnd(io, pass);
  section.close(true);
  const uint8_t type = header[0];
  if (isVideoType(type)) m_hasVideo = true;
  pass.tagRead = true;
  pass.progressed = true;
  pass.tagTimeMs = tagTime(header);
  pass.tagKeyFrame = isKeyFrame(type, size, size ? message->payload()[0] : 0);
  s.enqueue(message, pass.epoch);
}

// --- Seeking ---

size_t FileStream::Reader::findFloorEntry(int32_t targetMs) const {
  // The last entry at or before the target; 0 when the first is at or after it.
  const auto after = std::upper_bound(m_index.begin(), m_index.end(), targetMs,
                                      [](int32_t t, const IndexEntry& entry) { return t < entry.timeMs; });
  return after == m_index.begin() ? 0 : size_t(after - m_index.begin()) - 1;
}

void FileStream::Reader::stepBackOverSharedTime(size_t& entry) const {
  if (s.m_movieVersion < 8) return;
  while (entry > 0 && m_index[entry - 1].timeMs == m_index[entry].timeMs) --entry;
}

void FileStream::Reader::seekFlv(BaseIO& io, int32_t targetMs, Pass& pass) {
  if (m_index.empty() || targetMs > m_index.back().timeMs) {
    scanFlv(io, pass);
    return;
  }
  size_t entry = findFloorEntry(targetMs);
  stepBackOverSharedTime(entry);
  if (m_hasVideo && !m_index[entry].keyFrame) {
    size_t next = entry + 1;
    while (next < m_index.size() && !m_index[next].keyFrame) ++next;
    if (next == m_index.size()) {
      scanFlv(io, pass);
      return;
    }
    entry = next;
    stepBackOverSharedTime(entry);
  }
  {
    BaseIOSection section(io, true);
    section.close(io.seekTo(m_index[entry].position, BaseIO::kSeekStart));
  }
  m_position = uint32_t(entry);
  m_endRaised = false;
  pass.seekDone = true;
  // Reading goes on at once from the new place.
  pass.progressed = true;
  if (s.m_movieVersion >= 8) pass.seekNotify = true;
}

// One tag past the index read and indexed; the seek stays pending, so the
// next pass searches again.
void FileStream::Reader::scanFlv(BaseIO& io, Pass& pass) {
  BaseIOSection section(io, true);
  uint8_t header[TCMessage::kHeaderSize];
  readExact(io, header, TCMessage::kHeaderSize, pass);
  const uint32_t size = bigEndian24(header + 1);
  uint8_t firstByte = 0;
  if (!pass.readError && isVideoType(header[0]) && size > 0) {
    readExact(io, &firstByte, 1, pass);
    if (!pass.readError) m_hasVideo = true;
  }
  const int64_t rest = int64_t(size) - (isVideoType(header[0]) && size > 0 ? 1 : 0) + kPreviousTagSize;
  if (!pass.readError && (!bytesPresent(io, rest) || !io.seekTo(rest, BaseIO::kSeekCurrent)))
    pass.readError = true;
  if (pass.readError) {
    noteEnd(io, pass);
    section.close(false);
    if (s.m_movieVersion < 8) return;  // pending until more data arrives
    s.m_lastValidTimeMs = lastReachableTime();
    pass.seekInvalid = true;
    return;
  }
  noteEnd(io, pass);
  section.close(true);
  pass.tagRead = true;
  pass.progressed = true;
  pass.tagTimeMs = tagTime(header);
  pass.tagKeyFrame = isKeyFrame(header[0], size, firstByte);
  if (s.m_movieVersion == 8) pass.seekNotify = true;
}

// The time a seek past the data reports: the last indexed tag's, or with
// video the last indexed key frame's (entry 0 when no later one is).
int32_t FileStream::Reader::lastReachableTime() const {
  if (m_index.empty()) return 0;
  if (!m_hasVideo || m_index.size() == 1) return m_index.back().timeMs;
  for (size_t i = m_index.size() - 1; i > 0; --i)
    if (m_index[i].keyFrame) return m_index[i].timeMs;
  return m_index[0].timeMs;
}

}  // namespace player
