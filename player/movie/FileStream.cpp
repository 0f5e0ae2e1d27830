// The media-file stream's main-thread side: play and seek requests, the
// per-tick service that delivers messages and reports the reader's state
// bits, the ring, and the progressive-download path with its choice of
// backend. The reader thread's loop is FileStreamReader.cpp.
#include "player/movie/FileStream.h"

#include <cstring>
#include <new>

#include "player/movie/FileIO.h"
#include "player/movie/MemIO.h"
#include "player/services/CoreFileManager.h"

namespace player {

using net::TCMessage;
using platform::CriticalSectionScope;

namespace {

// The message types the play buffer takes: audio, video and data, plain
// and flagged.
bool isPlayBufferType(uint8_t type) {
  switch (type) {
    case net::kMessageAudio:
    case net::kMessageVideo:
    case net::kMessageDataAmf3:
    case net::kMessageDataAmf0:
    case net::kMessageAudioFlagged:
    case net::kMessageVideoFlagged:
    case net::kMessageDataFlagged:
      return true;
    default:
      return false;
  }
}

bool isDataType(uint8_t type) {
  return type == net::kMessageDataAmf0 || type == net::kMessageDataFlagged || type == net::kMessageDataAmf3;
}

// The bits that become status events, and their events in report order.
struct StatusRow {
  uint32_t bit;
  const char* code;
  const char* level;
};
constexpr StatusRow kStatusRows[] = {
    {FileStream::kPlayStartPending, "NetStream.Play.Start", "status"},
    {FileStream::kNotFoundPending, "NetStream.Play.StreamNotFound", "error"},
    {FileStream::kSeekInvalidPending, "NetStream.Seek.InvalidTime", "error"},
    {FileStream::kSeekNotifyPending, "NetStream.Seek.Notify", "status"},
    {0, "NetStream.Play.Stop", "status"},  // not a bit: the service decides it
    {FileStream::kBadStructurePending, "NetStream.Play.FileStructureInvalid", "status"},
    {FileStream::kNoTrackPending, "NetStream.Play.NoSupportedTrackFound", "status"},
    {FileStream::kFailedPending, "NetStream.Play.Failed", "error"},
};
constexpr uint32_t kReportedBits = FileStream::kPlayStartPending | FileStream::kNotFoundPending |
                                   FileStream::kSeekInvalidPending | FileStream::kSeekNotifyPending |
                                   FileStream::kBadStructurePending | FileStream::kNoTrackPending |
                                   FileStream::kFailedPending;

}  // namespace

FileStream::FileStream(FileStreamOwner& owner, int32_t movieVersion)
    : m_owner(owner),
      m_movieVersion(movieVersion),
      m_amf3Data(owner.dataMessagesInAmf3()),
      m_fileManager(owner.fileManagers()) {
  platform::initPlatformEvent(&m_wakeEvent, nullptr);
  m_reader = std::thread(&FileStream::runReader, this);
}

FileStream::~FileStream() {
  {
    CriticalSectionScope scope(m_queueLock);
    m_flags |= kStopRequested;
  }
  signalWorker();
  m_closing = true;
  m_reader.join();
  clearQueue();
  m_backend.reset();
  m_retiredBackends.clear();
  m_pendingWrites.clear();
  platform::destroyPlatformEvent(&m_wakeEvent);
}

bool FileStream::play(const net::UrlResolution& url) {
  net::UrlResolution mapped;
  const bool replaced = m_owner.mapUrl(url, mapped);
  CriticalSectionScope scope(m_queueLock);
  clearQueue();
  m_preferTempFile = true;
  m_url = replaced ? mapped : url;
  m_expectedLength = -1;
  m_downloadComplete = false;
  m_availableLength = 0;
  m_flags = (m_flags & kStopRequested) | kOpenRequested;
  // The bytes of an earlier play are not this one's.
  retireBackend();
  m_pendingWrites.clear();
  m_pendingBytes = 0;
  signalWorker();
  return true;
}

void FileStream::retireBackend() {
  if (!m_backend) return;
  m_retiredBackends.push_back(std::move(m_backend));
  m_backendIsTempFile = false;
}

void FileStream::requestSeek(int32_t targetMs) {
  if (targetMs < 0) return;
  CriticalSectionScope scope(m_queueLock);
  clearQueue();
  m_seekTargetMs = targetMs;
  // An end the reader reached belongs to the position the seek leaves: kept,
  // the service would report "Play.Stop" as soon as the ring and the
  // buffer were empty, before the reader produced at the new position.
  m_flags = (m_flags & ~kEndReached) | kSeekPending;
}

uint32_t FileStream::flags() { return m_flags.load(); }

// --- The ring ---

TCMessage* FileStream::dequeue() {
  CriticalSectionScope scope(m_queueLock);
  const uint32_t read = m_readIndex;
  if (read == m_writeIndex) return nullptr;
  TCMessage* message = m_ring[read];
  m_ring[read] = nullptr;
  m_readIndex = (read + 1) % kRingSize;
  return message;
}

void FileStream::enqueue(TCMessage* message, uint32_t epoch) {
  CriticalSectionScope scope(m_queueLock);
  if (epoch != m_queueEpoch) {
    delete message;
    return;
  }
  const uint32_t write = m_writeIndex;
  m_ring[write] = message;
  m_writeIndex = (write + 1) % kRingSize;
}

void FileStream::clearQueue() {
  CriticalSectionScope scope(m_queueLock);
  ++m_queueEpoch;
  for (TCMessage*& message : m_ring) {
    delete message;
    message = nullptr;
  }
  m_readIndex = 0;
  m_writeIndex = 0;
}

bool FileStream::hasQueuedMessages() const { return m_readIndex.load() != m_writeIndex.load(); }

uint32_t FileStream::freeSlots() const {
  const int32_t free = int32_t(m_readIndex.load()) - int32_t(m_writeIndex.load());
  return uint32_t(free > 0 ? free : free + int32_t(kRingSize));
}

void FileStream::signalWorker() { platform::signalPlatformEvent(&m_wakeEvent); }

// --- The service ---

void FileStream::service() {
  if (!hasQueuedMessages() && m_flags == 0) return;
  uint32_t reported = 0;
  if (m_flags != 0) {
    bool seekPending = false;
    {
      CriticalSectionScope scope(m_queueLock);
      reported = m_flags & kReportedBits;
      m_flags &= ~kReportedBits;
      seekPending = (m_flags & kSeekPending) != 0;
    }
    if (seekPending) {
      // No media while a seek is pending; the reader is woken to do it.
      reportStatuses(reported, false);
      signalWorker();
      return;
    }
  }
  bool delivered = false;
  uint32_t bufferedMs = 0;
  if (m_owner.playBufferConfigured()) {
    delivered = true;
    for (uint32_t pass = 0; pass < kRingSize; ++pass) {
      if (m_owner.isPlayBufferFull(bufferedMs)) break;
      TCMessage* message = dequeue();
      if (!message) break;
      if (isPlayBufferType(message->type())) m_owner.appendToPlayBuffer(message);
      else delete message;
      signalWorker();
    }
  }
  bool stop = false;
  bool markEnd = false;
  if (m_flags != 0) {
    CriticalSectionScope scope(m_queueLock);
    // The reader raises a status before it queues the tags that follow it
    // (the play start before the first tag): one raised while the loop
    // above delivered such tags is reported with them, before the buffer
    // events they bring.
    reported |= m_flags & kReportedBits;
    m_flags &= ~kReportedBits;
    // The reader puts a tag in the ring before it marks the end: tags that
    // came after the loop above are still to be delivered first.
    if (delivered && (m_flags & kEndReached) && !hasQueuedMessages()) {
      if (bufferedMs == 0) {
        m_flags &= ~kEndReached;
        stop = true;
      } else {
        markEnd = true;
      }
    }
  }
  if (markEnd) m_owner.markPlayBufferEnd();
  reportStatuses(reported, stop);
}

void FileStream::reportStatuses(uint32_t bits, bool stop) {
  for (const StatusRow& row : kStatusRows) {
    if (row.bit == 0 ? !stop : (bits & row.bit) == 0) continue;
    if (row.bit == kSeekInvalidPending) {
      const double seconds = m_lastValidTimeMs.load() / 1000.0;
      m_owner.reportStatus(row.code, row.level, &seconds);
      continue;
    }
    if (row.bit == kSeekNotifyPending) m_owner.setSeekNotified();
    m_owner.reportStatus(row.code, row.level, nullptr);
  }
}

void FileStream::deliverDataOnly() {
  if (!hasQueuedMessages() || !m_owner.playBufferConfigured()) return;
  for (uint32_t pass = 0; pass < kRingSize; ++pass) {
    TCMessage* message = dequeue();
    if (!message) continue;
    if (isDataType(message->type())) {
      m_owner.deliverDataMessage(message);
      m_dataOnlyMarkerSent = false;
    } else {
      // A media message in its time: an empty data message marks where
      // the data stood, once until the next data message.
      if (message->timestamp() != 0 && !m_dataOnlyMarkerSent) {
        auto* marker = new TCMessage(0);
        marker->setType(net::kMessageDataAmf0);
        marker->setStreamId(0);
        m_owner.deliverDataMessage(marker);
        m_dataOnlyMarkerSent = true;
      }
      delete message;
    }
    signalWorker();
  }
}

// --- The download path ---

bool FileStream::makeDownloadBackend(int64_t totalLength) {
  auto tryTempFile = [this] {
    if (!m_fileManager.get()) return false;
    auto file = std::unique_ptr<TempFileIO>(new (std::nothrow) TempFileIO(*m_fileManager.get()));
    if (!file || !file->open()) return false;
    m_backend = std::move(file);
    m_backendIsTempFile = true;
    return true;
  };
  if ((m_preferTempFile || totalLength > kMemoryDownloadLimit) && tryTempFile()) return true;
  auto memory = std::unique_ptr<MemIO>(new (std::nothrow) MemIO());
  if (memory && memory->open()) {
    m_backend = std::move(memory);
    m_backendIsTempFile = false;
    return true;
  }
  return !m_preferTempFile && tryTempFile();
}

bool FileStream::appendToBackend(const uint8_t* data, uint32_t length) {
  BaseIOSection section(*m_backend, false);
  int64_t size = 0;
  if (!m_backend->seekTo(0, BaseIO::kSeekEnd) || !m_backend->write(data, length) || !m_backend->getSize(size))
    return false;
  m_availableLength = size;
  return true;
}

bool FileStream::onDownloadData(const uint8_t* data, uint32_t length, int64_t totalLength) {
  bool failed = false;
  bool noBackend = false;
  if (!data) {
    {
      CriticalSectionScope scope(m_queueLock);
      if (!m_backend) {
        noBackend = true;
      } else if (m_backendIsTempFile) {
        m_pendingWrites.push_back(PendingWrite{});
      } else {
        BaseIOSection section(*m_backend, false);
        int64_t size = 0;
        if (m_backend->getSize(size)) {
          m_downloadComplete = true;
          m_expectedLength = size;
        } else {
          failed = true;
        }
      }
    }
    if (noBackend) {
      m_owner.reportStatus("NetStream.Play.StreamNotFound", "error", nullptr);
      return false;
    }
    // The reader sees the end at once.
    signalWorker();
    if (failed) m_owner.resetPlayback();
    return !failed;
  }

  if (totalLength > 0) m_expectedLength = totalLength;
  {
    CriticalSectionScope scope(m_queueLock);
    if (!m_backend && !makeDownloadBackend(totalLength)) {
      noBackend = true;
    } else if (!m_backend->isOpen()) {
      // Dropped: a backend that could not open takes nothing.
    } else if (m_backendIsTempFile && length <= kPendingWriteLimit &&
               m_pendingBytes + length <= kPendingWriteLimit) {
      // The reader writes the temporary file, so the main thread never
      // waits on the disk.
      if (length != 0) {
        PendingWrite node;
        node.data.reset(new (std::nothrow) uint8_t[length]);
        node.length = length;
        if (node.data) {
          std::memcpy(node.data.get(), data, length);
          m_pendingWrites.push_back(std::move(node));
          m_pendingBytes += length;
        } else {
          failed = true;
        }
      }
    } else {
      flushPendingWrites(true);
      failed = !appendToBackend(data, length);
    }
  }
  signalWorker();
  if (noBackend) {
    m_owner.reportStatus("NetStream.Play.Failed", "error", nullptr);
    return false;
  }
  if (failed) m_owner.resetPlayback();
  return !failed;
}

void FileStream::flushPendingWrites(bool keepLock) {
  if (!m_backend || !m_backend->isOpen()) return;
  while (!m_pendingWrites.empty()) {
    PendingWrite node = std::move(m_pendingWrites.front());
    m_pendingWrites.pop_front();
    m_pendingBytes -= node.length;
    if (m_closing) continue;
    BaseIO* backend = m_backend.get();
    if (!backend) break;
    if (!keepLock) platform::leaveCriticalSection(m_queueLock);
    {
      BaseIOSection section(*backend, false);
      int64_t size = 0;
      if (node.data) {
        if (backend->seekTo(0, BaseIO::kSeekEnd) && backend->write(node.data.get(), node.length) &&
            backend->getSize(size))
          m_availableLength = size;
      } else if (backend->getSize(size)) {
        m_expectedLength = size;
        m_downloadComplete = true;
      }
    }
    if (!keepLock) platform::enterCriticalSection(m_queueLock);
  }
}

}  // namespace player
