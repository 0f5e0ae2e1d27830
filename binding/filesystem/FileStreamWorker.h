// FileStreamWorker: the thread side of an asynchronous file stream and the
// state it shares with the main thread. One worker thread per stream opens
// the file with a file manager of its own, reads ahead into the read buffer
// and writes the queued chunks; the main thread's reads and writes only
// touch that memory. The worker reports through its client's notification
// message, at most one of which is pending; the main thread collects the
// reports (collectReports) and turns them into events.
//
// Invariants: everything both threads touch lives in the monitor's State
// and is touched only under its lock; the worker never does file work
// holding the lock (checked in debug builds around every file call); a
// chunk popped from the queue belongs to the worker alone. Nothing here
// touches a script object, so the worker runs beside the collector.
#pragma once

#include <cstdint>

#include "platform/sockets/ChainedByteBuffer.h"
#include "platform/threads/BackgroundWorkManager.h"
#include "platform/threads/Monitor.h"
#include "platform/threads/PlatformThread.h"
#include "player/services/CoreFileManager.h"

namespace velmora {

class FileStreamWorker {
 public:
  // The file manager's open flags the worker looks at.
  static constexpr uint32_t kRead = 0x01;
  static constexpr uint32_t kWrite = 0x02;
  static constexpr uint32_t kAppend = 0x40;
  // Read-ahead amounts of 2^32 and more keep no limit.
  static constexpr uint64_t kUnlimitedReadAhead = uint64_t{1} << 32;
  static constexpr uint32_t kReadPiece = 8192;
  static constexpr uint32_t kWritePiece = 65536;
  static constexpr uint32_t kChunkJoinLimit = 8192;
  static constexpr uint32_t kThrottleChunks = 3;
  static constexpr int32_t kInsufficientResources = 3005;

  // What the worker asks of its stream, from either thread.
  class Client {
   public:
    // Posts the one notification message (the lock is held).
    virtual void postNotifyMessage() = 0;
    // True once nobody handles notifications any more (the stream closes):
    // the worker then never waits for the main thread.
    virtual bool reportsDropped() const = 0;
    // The worker's last act: the stream may be deleted from here on.
    virtual void workerEnded() = 0;

   protected:
    ~Client() = default;
  };

  struct WriteChunk {
    static constexpr uint32_t kTruncateAfter = 1;
    WriteChunk* next = nullptr;
    uint64_t offset = 0;  // where the chunk's first byte goes
    net::ChainedByteBuffer bytes;
    uint32_t flags = 0;
  };

  class WriteQueue {
   public:
    WriteQueue() = default;
    ~WriteQueue() { clear(); }
    WriteQueue(const WriteQueue&) = delete;
    WriteQueue& operator=(const WriteQueue&) = delete;

    // Joins the tail chunk when the bytes follow on from it (any bytes in
    // APPEND mode) and it holds at most 8192 bytes; else a new chunk.
    void append(const void* bytes, uint32_t length, uint64_t position, bool appendMode);
    void markTruncate(uint64_t position);
    WriteChunk* pop();
    void recycle(WriteChunk* chunk);
    void clear();
    bool empty() const { return m_head == nullptr; }
    uint64_t total() const { return m_total; }
    uint64_t pending() const { return m_pending; }
    void written(uint64_t bytes) { m_pending -= bytes; }

   private:
    WriteChunk* newChunk(uint64_t offset);

    WriteChunk* m_head = nullptr;
    WriteChunk* m_tail = nullptr;
    WriteChunk* m_spare = nullptr;
    uint64_t m_total = 0;    // every byte ever queued
    uint64_t m_pending = 0;  // queued and not yet written
  };

  struct State {
    net::ChainedByteBuffer readBuffer;  // the file's bytes from the position on
    WriteQueue writes;
    bool closeRequested = false;
    bool readDone = false;
    bool readWanted = false;
    bool opening = false;
    uint64_t position = 0;  // the script's position: the read buffer's first byte
    uint64_t readAhead = 0;
    bool notifyPending = false;
    bool workerWaiting = false;  // in the throttle's wait for the main thread
    bool running = false;        // the thread started and has not ended
    bool idle = false;           // the worker waits for its next step
    bool aborted = false;
    bool stop = false;
    bool progressPending = false;
    bool closePending = false;
    bool completePending = false;
    bool outputProgressPending = false;
    int32_t errorId = 0;
    uint64_t fileSize = 0;  // measured after opening when the mode reads
    // Counts the position changes: a read under way when the position moves
    // is dropped, since a write queued before the move may not be in the
    // file yet.
    uint64_t moves = 0;
  };

  // What one notification reports, in the order of its events.
  struct Reports {
    int32_t errorId = 0;
    bool progress = false;
    uint64_t bytesLoaded = 0;
    uint64_t bytesTotal = 0;
    bool outputProgress = false;
    uint64_t bytesPending = 0;
    uint64_t bytesQueued = 0;
    bool complete = false;
    bool close = false;
    bool closes = false;  // the stream closes after these events
  };

  FileStreamWorker(Client& client, platform::FileManagerFactory& files, const player::PlumoFileString& path,
                   uint32_t openFlags);
  // Waits for the thread (the stream is deleted only once it has ended).
  ~FileStreamWorker();
  FileStreamWorker(const FileStreamWorker&) = delete;
  FileStreamWorker& operator=(const FileStreamWorker&) = delete;

  // ---- the main thread ----
  // Starts the worker; when no thread starts, error 3005 is reported and
  // the worker counts as ended. False then.
  bool start();
  uint32_t bytesAvailable();
  // Takes length bytes from the front of the read buffer; false, taking
  // nothing, when fewer are buffered. Never waits for the worker.
  bool read(void* destination, uint32_t length);
  // Queues the bytes: at the position (dropping as many bytes from the read
  // buffer), or at the end in APPEND mode.
  void write(const void* source, uint32_t length);
  uint64_t position();
  void setPosition(uint64_t position);
  void truncate();
  void requestClose();
  void setReadAhead(uint64_t bytes);
  // Stops the reports (teardown); with stopWrites the queued writes are
  // abandoned at the worker's next look.
  void abort(bool stopWrites);
  // The notification's reports, their flags cleared; in UPDATE mode
  // reading (re)starts once every write is done.
  void collectReports(Reports& reports);
  // Whether the stream must keep its owner alive, given the owner's
  // listeners: "close" listeners, and "ioError", "complete" or "progress"
  // listeners.
  bool keepsOwner(bool closeListeners, bool readListeners);
  // The worker waits for the main thread's handling: wake it.
  void wakeWaitingWorker();
  // Blocks while the worker works: returns once it waits for its next step
  // with nothing to do, waits for the main thread's handling, or has ended.
  // A player on a virtual clock calls it before each tick's messages, so a
  // stream's events come after the same ticks however fast the file is.
  void awaitHandOver();
  // The lock of the State, for a caller that groups operations.
  platform::CriticalSection& lock() { return m_state; }

 private:
  enum class Step { Stop, Write, Read };

  static void threadEntry(void* argument);
  void run(CoreFileManager& files);
  // Under the lock: whether the worker has a step to take.
  bool hasNextStep() const;
  // Waits, under the lock, for the next thing to do.
  Step nextStep(bool& closeSeen, WriteChunk*& chunk, uint64_t& readTarget, uint64_t& moves);
  // False when the loop ends.
  bool writeChunk(player::IPlumoFileReadWriteTemp& file, WriteChunk* chunk, uint64_t& offset, int32_t& error,
                  uint32_t& throttle);
  bool readPiece(player::IPlumoFileReadWriteTemp& file, uint64_t target, uint64_t moves, uint64_t& offset,
                 int32_t& error, uint32_t& throttle);
  // Under the lock: a progress report, or the throttle when the last one is
  // still pending.
  void reportOrThrottle(bool& pendingFlag, uint32_t& throttle);
  // Under the lock: posts the notification unless one is pending.
  void postNotify();
  bool unlimitedReadAhead() const { return m_state.readAhead >= kUnlimitedReadAhead; }
  bool updateMode() const { return (m_flags & (kRead | kWrite)) == (kRead | kWrite); }
  // No file call runs under the lock.
  void checkUnlocked() { PLUMO_DCHECK(!m_state.heldByCurrentThread()); }

  Client& m_client;
  platform::FileManagerFactory& m_files;
  player::PlumoFileString m_path;  // the worker's own copy
  const uint32_t m_flags;
  platform::Monitor<State> m_state;
  platform::PlatformThread m_thread;
};

}  // namespace velmora
