// FileStream: the source behind a media stream that plays a local media
// file or a progressive download. A reader thread of its own reads the file
// through a byte-stream backend, recognises FLV or MP4, turns each tag or
// sample into a TCMessage and puts it into a ring of 256 slots; once per
// tick of its owner the main thread's service moves messages into the
// owner's play buffer and turns the reader's state bits into the owner's
// status events.
//
// The reader never calls the owner: it only changes the state bits under
// the queue lock, and every status is reported from the main thread. The
// owner is an interface (FileStreamOwner) so that the stream layer above
// implements it; this object opens only what its owner decided to play
// (the sandbox and URL checks are the owner's).
//
// Locks: the queue lock guards the ring, the state bits, the seek target,
// the pending-write list and the backend pointer; each backend has its own.
// Order: queue lock, then a backend's, never the reverse. The backend
// pointer changes only under the queue lock; a replaced backend is kept
// (retired) until the reader's next pass begins, since the reader may still
// be inside it.
//
// Invariants: a message is owned by exactly one of the reader, the ring and
// the owner; the ring holds at most 255 messages, so equal indexes mean
// empty. The reader is a plain thread outside the collected heap: its
// messages come from the system heap (TCMessage), its index and the
// backends from plain C++ allocation.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <thread>
#include <vector>

#include "media/messages/TCMessage.h"
#include "platform/threads/BackgroundWorkManager.h"
#include "platform/threads/PlatformThread.h"
#include "player/movie/BaseIO.h"
#include "player/url/UrlResolution.h"

class CoreFileManager;

namespace player {

// What the stream that owns a FileStream does for it, all on the main
// thread but fileManagers.
class FileStreamOwner {
 public:
  virtual ~FileStreamOwner() = default;
  // The play buffer is configured (its buffer time is not 0).
  virtual bool playBufferConfigured() = 0;
  // Whether the play buffer is full; bufferedMs is the duration it measured.
  virtual bool isPlayBufferFull(uint32_t& bufferedMs) = 0;
  // Takes the message.
  virtual void appendToPlayBuffer(net::TCMessage* message) = 0;
  // The data has ended: the buffer plays out what it holds.
  virtual void markPlayBufferEnd() = 0;
  virtual void setSeekNotified() = 0;
  // Data-only mode: a data message, handed over at once (taken); the
  // owner keeps it for its script.
  virtual void deliverDataMessage(net::TCMessage* message) = 0;
  // A status event; detailsSeconds is null or the time it reports.
  virtual void reportStatus(const char* code, const char* level, const double* detailsSeconds) = 0;
  // A write to the download's backend failed.
  virtual void resetPlayback() = 0;
  // The player's file managers: the main thread's and the reader thread's
  // own (a manager keeps its last error, so threads do not share one).
  // Any thread.
  virtual platform::FileManagerFactory& fileManagers() = 0;
  // The player's URL mapping: true with a replacement for the URL.
  virtual bool mapUrl(const net::UrlResolution&, net::UrlResolution&) { return false; }
  // Whether the data messages the stream makes itself (an MP4 file's
  // description, XMP packet, texts and images) are to be AMF3: true for a
  // stream with a script-side object. Asked once, at construction.
  virtual bool dataMessagesInAmf3() { return false; }
};

// A file manager of a factory, given back to it when this goes.
class FactoryFileManager {
 public:
  explicit FactoryFileManager(platform::FileManagerFactory& factory)
      : m_factory(factory), m_manager(factory.createFileManager()) {}
  ~FactoryFileManager() {
    if (m_manager) m_factory.destroyFileManager(m_manager);
  }
  FactoryFileManager(const FactoryFileManager&) = delete;
  FactoryFileManager& operator=(const FactoryFileManager&) = delete;
  CoreFileManager* get() const { return m_manager; }

 private:
  platform::FileManagerFactory& m_factory;
  CoreFileManager* m_manager;
};

class FileStream {
 public:
  // State bits of flags(), all changed under the queue lock.
  enum Flag : uint32_t {
    kOpenRequested = 0x1,
    kStopRequested = 0x2,
    kSeekPending = 0x4,
    kPlayStartPending = 0x8,
    kEndReached = 0x10,
    kNotFoundPending = 0x20,
    kSeekInvalidPending = 0x40,
    kSeekNotifyPending = 0x80,
    kBadStructurePending = 0x100,
    kNoTrackPending = 0x200,
    kFailedPending = 0x400,  // the reader ran out of memory
  };
  static constexpr uint32_t kRingSize = 256;
  // A download announced larger than this goes to a temporary file even
  // when the stream prefers memory (memory only when no file opens).
  static constexpr int64_t kMemoryDownloadLimit = 1073741824;
  // A temporary file's chunk, and the pending list, stay below this.
  static constexpr uint32_t kPendingWriteLimit = 67108863;

  // Starts the reader thread, idle until play.
  FileStream(FileStreamOwner& owner, int32_t movieVersion);
  // Stops the reader and waits for it to finish (also when it is blocked
  // in a read: nothing it may touch is freed before), then frees the rest.
  ~FileStream();
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  // A new play: the ring emptied, every bit but the stop dropped (a pending
  // seek too), the lengths unknown, the backend of an earlier play retired.
  bool play(const net::UrlResolution& url);
  // The owner's seek request, after it flushed its own play buffer: the
  // ring emptied, an end reached dropped and the target stored. The next
  // service wakes the reader.
  void requestSeek(int32_t targetMs);
  // The per-tick main-thread step; see FileStream.cpp.
  void service();
  // The per-tick step of the owner's data-only mode.
  void deliverDataOnly();
  // A downloaded piece (null data: the download ended). False when it
  // failed (no backend, or a write or size read failed).
  bool onDownloadData(const uint8_t* data, uint32_t length, int64_t totalLength);

  net::TCMessage* dequeue();
  void clearQueue();
  bool hasQueuedMessages() const;
  void signalWorker();

  // What tests and the owner read.
  uint32_t flags();
  int64_t expectedLength() const { return m_expectedLength.load(); }
  int64_t availableLength() const { return m_availableLength.load(); }
  bool downloadComplete() const { return m_downloadComplete.load(); }
  bool backendIsTempFile() const { return m_backendIsTempFile; }
  int32_t lastValidTimeMs() const { return m_lastValidTimeMs.load(); }

 private:
  class Reader;
  struct PendingWrite {
    std::unique_ptr<uint8_t[]> data;  // null: the end of the download
    uint32_t length = 0;
  };

  void runReader();
  // Puts a tag the reader read in the ring, unless a play or a seek request
  // came since its pass began (epoch): then the tag is dropped.
  void enqueue(net::TCMessage* message, uint32_t epoch);
  uint32_t freeSlots() const;
  // Writes the pending download chunks; unless keepLock, the queue lock
  // (held by the caller) is left while each chunk is written.
  void flushPendingWrites(bool keepLock);
  bool makeDownloadBackend(int64_t totalLength);
  // Under the queue lock: the backend's end, written and measured.
  bool appendToBackend(const uint8_t* data, uint32_t length);
  void reportStatuses(uint32_t bits, bool stop);
  void retireBackend();

  FileStreamOwner& m_owner;
  const int32_t m_movieVersion;
  const bool m_amf3Data;
  platform::PlatformCriticalSection m_queueLock;
  std::thread m_reader;
  platform::PlatformEvent m_wakeEvent;
  std::atomic<bool> m_closing{false};
  // Guarded by the queue lock:
  net::TCMessage* m_ring[kRingSize] = {};
  std::atomic<uint32_t> m_writeIndex{0};
  std::atomic<uint32_t> m_readIndex{0};
  // Counts the ring's clearings (each play and seek request): what a pass
  // begun before one read belongs to a play or a position gone.
  uint32_t m_queueEpoch = 0;
  net::UrlResolution m_url;
  std::unique_ptr<BaseIO> m_backend;
  std::vector<std::unique_ptr<BaseIO>> m_retiredBackends;
  std::deque<PendingWrite> m_pendingWrites;  // oldest first
  uint64_t m_pendingBytes = 0;
  bool m_backendIsTempFile = false;
  bool m_preferTempFile = true;
  std::atomic<uint32_t> m_flags{0};
  int32_t m_seekTargetMs = 0;
  // The main thread's file manager, for temporary files.
  FactoryFileManager m_fileManager;
  // Written by whoever writes the backend, read by the reader.
  std::atomic<int64_t> m_expectedLength{-1};
  std::atomic<int64_t> m_availableLength{0};
  std::atomic<bool> m_downloadComplete{false};
  std::atomic<int32_t> m_lastValidTimeMs{0};
  bool m_dataOnlyMarkerSent = false;
};

}  // namespace player
