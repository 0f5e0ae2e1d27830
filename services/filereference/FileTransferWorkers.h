// The worker threads of a file reference's load (the chosen file read into
// a ByteArray) and save (a ByteArray written to the file a save dialog
// named). Each worker does the file work with a file manager of its own and
// hands 512 KB chunks to the main thread, which copies them from or into
// the array during the manager's tick; two buffers per direction let the
// file work overlap the copy.
//
// Invariants: the main thread and a worker share only the fields of the
// worker's Monitor and touch them under its section, and every change the
// other side may wait for is notified; a buffer handed over
// (pending chunk, chunk to fill) belongs to the other side until that side
// clears the field. A worker waits on the monitor, never polls, and checks
// its stop at every hand-over and before every file step; stop joins the
// thread, so a worker's buffers and record are never used after it ends.
// No lock is held during file work. Workers touch no script object.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/threads/BackgroundWorkManager.h"
#include "platform/threads/Monitor.h"
#include "platform/threads/PlatformThread.h"
#include "player/services/CoreFileManager.h"

namespace velmora {

// One chunk of a transfer: a buffer of the capacity and the bytes it holds.
class ChunkBuffer {
 public:
  static constexpr uint32_t kCapacity = 524288;

  ChunkBuffer() : m_data(new uint8_t[kCapacity]) {}

  // Reads the file's next bytes from its position, at most the capacity;
  // count becomes the bytes read. The read's success.
  bool readFrom(player::IPlumoFileReadOnly& file);
  // The held bytes to the file; true when all were written (or none held).
  bool writeTo(player::IPlumoFileAppendOnly& file) const;

  uint8_t* data() { return m_data.get(); }
  const uint8_t* data() const { return m_data.get(); }
  uint32_t count = 0;

 private:
  std::unique_ptr<uint8_t[]> m_data;
};

enum class TransferState : int32_t { kIdle = 0, kRunning = 1, kDone = 2, kFailed = 3 };

// The load: the worker opens the path, checks that its size fits in 32
// bits, and hands over first an empty chunk and then the file's bytes.
class FileLoadWorker {
 public:
  explicit FileLoadWorker(platform::FileManagerFactory& files);
  ~FileLoadWorker() { stop(); }
  FileLoadWorker(const FileLoadWorker&) = delete;
  FileLoadWorker& operator=(const FileLoadWorker&) = delete;

  // Starts reading the path; false while a load runs.
  bool start(const player::PlumoFileString& path);
  // Asks the worker to stop and joins it; the pending chunk and the state
  // are cleared.
  void stop();

  // ---- the main thread's side ----
  TransferState state();
  // The file's size (known once the first chunk is pending).
  uint32_t total();
  // The chunk the worker handed over, or null; it stays the main thread's
  // until release.
  const ChunkBuffer* pendingChunk();
  void releaseChunk();
  // The load copied every byte: the state becomes done; or it cannot go
  // on: failed, reported at the next step.
  void markDone();
  void markFailed();
  // Blocks while the worker is reading: returns once a chunk is pending,
  // the load has ended one way or another, or the thread has ended. A
  // player on a virtual clock calls it before each step, so a load takes
  // the same steps however fast the machine reads.
  void awaitHandOver();

 private:
  struct Shared {
    TransferState phase = TransferState::kIdle;
    const ChunkBuffer* pending = nullptr;
    uint32_t total = 0;
    bool stop = false;
    bool ended = false;  // the thread's body has returned
  };
  static void threadBody(void* self);
  void run();

  platform::FileManagerFactory& m_files;
  player::PlumoFileString m_path;  // written before the thread starts
  platform::Monitor<Shared> m_shared;
  platform::PlatformThread m_thread;
};

// The save: the worker waits for the save dialog's decision (the gate),
// then opens the target and writes each chunk the main thread filled.
class FileSaveWorker {
 public:
  enum class Gate : uint8_t { kPending, kGo, kStop };

  explicit FileSaveWorker(platform::FileManagerFactory& files);
  ~FileSaveWorker() { stop(); }
  FileSaveWorker(const FileSaveWorker&) = delete;
  FileSaveWorker& operator=(const FileSaveWorker&) = delete;

  // Stops a previous save, then starts the worker for total bytes; it waits
  // at the gate until openGate. False when the thread cannot start.
  bool start(uint32_t total);
  // The dialog's decision; the path is the target (unused for stop).
  void openGate(bool go, const player::PlumoFileString& path);
  void stop();

  // ---- the main thread's side ----
  TransferState state();
  bool running();
  // The chunk to fill, or null; it stays the main thread's until
  // chunkFilled, which adds its count to the bytes handed over and answers
  // the total handed over before it. An empty chunk ends the data.
  ChunkBuffer* chunkToFill();
  uint32_t chunkFilled();
  // After done or failed: back to idle.
  void clear();
  uint32_t done();
  uint32_t total();
  // Blocks while the worker, past an open gate, is opening or writing the
  // file: returns once it asks for a chunk, the save has ended, or the
  // thread has ended; at once while the gate waits for the dialog. A
  // player on a virtual clock calls it before each step.
  void awaitHandOver();

 private:
  struct Shared {
    TransferState phase = TransferState::kIdle;
    Gate gate = Gate::kPending;
    ChunkBuffer* chunk = nullptr;
    uint32_t done = 0;
    uint32_t total = 0;
    bool stop = false;
    bool ended = false;  // the thread's body has returned
  };
  static void threadBody(void* self);
  void run();
  // The gate's decision; false for stop (or a stop request).
  bool waitForGate();
  // Done, failed, or idle when stopped.
  TransferState writeChunks(player::IPlumoFileAppendOnly& file);

  platform::FileManagerFactory& m_files;
  player::PlumoFileString m_path;  // written under the section before the gate opens
  platform::Monitor<Shared> m_shared;
  platform::PlatformThread m_thread;
};

}  // namespace velmora
