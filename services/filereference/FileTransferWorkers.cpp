// The load and save workers of a file reference; see FileTransferWorkers.h.
#include "services/filereference/FileTransferWorkers.h"

#include <algorithm>
#include <utility>

namespace velmora {

using platform::CriticalSectionScope;

namespace {

constexpr uint32_t kLoadThreadKind = 100;
constexpr uint32_t kSaveThreadKind = 101;
// Mode 1 of openForWrite replaces the file.
constexpr int32_t kReplaceFile = 1;

// A file manager of the worker's own, given back when the worker ends.
class WorkerFiles {
 public:
  // run builds this object as its first local, so the manager is created and destroyed on the
  // worker's own thread. A file opened later in run is a later local and is therefore released
  // before the manager.
  explicit WorkerFiles(platform::FileManagerFactory& factory)
      : m_factory(factory), m_manager(factory.createFileManager()) {}
  ~WorkerFiles() {
    if (m_manager) m_factory.destroyFileManager(m_manager);
  }
  WorkerFiles(const WorkerFiles&) = delete;
  WorkerFiles& operator=(const WorkerFiles&) = delete;
  CoreFileManager* operator->() const { return m_manager; }
  explicit operator bool() const { return m_manager != nullptr; }

 private:
  platform::FileManagerFactory& m_factory;
  CoreFileManager* m_manager;
};

// After a worker's body: tells the main thread, which may be waiting for a
// hand-over, that the thread has ended.
template <class Shared>
void markEnded(platform::Monitor<Shared>& shared) {
  CriticalSectionScope hold(shared);
  // The phase can still be kRunning here, for instance after the last load chunk, so awaitHandOver
  // tests this flag too; without it the main thread could wait for a thread that has gone.
  shared.ended = true;
  shared.notifyAll();
}

// Asks the thread's body to stop through the shared flag and joins it.
template <class Shared>
void stopAndJoin(platform::Monitor<Shared>& shared, platform::PlatformThread& thread) {
  {
    // The section is left before the join: the worker must enter it to see stop, and again in
    // markEnded, so joining while holding it would deadlock.
    CriticalSectionScope hold(shared);
    shared.stop = true;
    shared.notifyAll();
  }
  platform::destroyPlatformThread(&thread);
  CriticalSectionScope hold(shared);
  // Cleared only after the join, so the worker cannot miss the request. FileSaveWorker::start
  // relies on this, as it does not reset stop itself.
  shared.stop = false;
}

}  // namespace

bool ChunkBuffer::readFrom(player::IPlumoFileReadOnly& file) {
  count = 0;
  uint64_t position = 0;
  int64_t size = 0;
  if (!file.getPosition(position) || !file.size(size) || size < 0) return false;
  // With 600000 bytes and position 524288, 75712 are left; a position at or past the end gives 0
  // instead of wrapping round.
  const uint64_t left = uint64_t(size) > position ? uint64_t(size) - position : 0;
  size_t read = 0;
  if (!file.read(m_data.get(), size_t(std::min<uint64_t>(left, kCapacity)), read)) return false;
  count = uint32_t(read);
  return true;
}

bool ChunkBuffer::writeTo(player::IPlumoFileAppendOnly& file) const {
  // An empty buffer succeeds without touching the file. writeChunks needs this on its first pass,
  // when nothing has been filled yet.
  return count == 0 || file.append(m_data.get(), count);
}

// ---- load ----

FileLoadWorker::FileLoadWorker(platform::FileManagerFactory& files) : m_files(files) {
  platform::initPlatformThread(&m_thread, kLoadThreadKind);
}

bool FileLoadWorker::start(const player::PlumoFileString& path) {
  if (platform::isPlatformThreadRunning(&m_thread)) return false;
  {
    CriticalSectionScope hold(m_shared);
    m_shared.phase = TransferState::kRunning;
    m_shared.pending = nullptr;
    m_shared.total = 0;
    m_shared.stop = false;
    m_shared.ended = false;
  }
  // Written without the section because no thread is running yet to read it.
  m_path = path;
  // A thread that cannot start still answers true: the failure shows as kFailed in state(), and
  // false means only that a load is already running.
  if (platform::startPlatformThread(&m_thread, &FileLoadWorker::threadBody, this, 0) == 0) return true;
  CriticalSectionScope hold(m_shared);
  m_shared.phase = TransferState::kFailed;
  return true;
}

void FileLoadWorker::stop() {
  stopAndJoin(m_shared, m_thread);
  CriticalSectionScope hold(m_shared);
  // The pointer led to a buffer local to run, which ended with the thread.
  m_shared.pending = nullptr;
  m_shared.phase = TransferState::kIdle;
}

TransferState FileLoadWorker::state() {
  CriticalSectionScope hold(m_shared);
  return m_shared.phase;
}

uint32_t FileLoadWorker::total() {
  CriticalSectionScope hold(m_shared);
  return m_shared.total;
}

const ChunkBuffer* FileLoadWorker::pendingChunk() {
  CriticalSectionScope hold(m_shared);
  return m_shared.phase == TransferState::kRunning ? m_shared.pending : nullptr;
}

void FileLoadWorker::releaseChunk() {
  CriticalSectionScope hold(m_shared);
  m_shared.pending = nullptr;
  m_shared.notifyAll();
}

void FileLoadWorker::markDone() {
  CriticalSectionScope hold(m_shared);
  // No notify is needed, since the worker's wait tests pending and stop, not the phase.
  m_shared.phase = TransferState::kDone;
}

void FileLoadWorker::markFailed() {
  CriticalSectionScope hold(m_shared);
  m_shared.phase = TransferState::kFailed;
}

void FileLoadWorker::awaitHandOver() {
  CriticalSectionScope hold(m_shared);
  while (m_shared.phase == TransferState::kRunning && !m_shared.pending && !m_shared.ended) m_shared.wait();
}

void FileLoadWorker::threadBody(void* self) {
  auto* worker = static_cast<FileLoadWorker*>(self);
  worker->run();
  markEnded(worker->m_shared);
}

void FileLoadWorker::run() {
  WorkerFiles files(m_files);
  std::unique_ptr<player::IPlumoFileReadOnly> file;
  // Failure is assumed until the file is open and its size accepted; the loop below then reports
  // it on its first pass.
  bool failed = true;
  int64_t size = 0;
  if (files) file.reset(files->openForRead(m_path));
  // A size of 2^32 or more fails here, before the main thread sizes anything.
  if (file && file->size(size) && size >= 0 && uint64_t(size) <= UINT32_MAX) {
    failed = false;
    CriticalSectionScope hold(m_shared);
    m_shared.total = uint32_t(size);
  }
  // The first chunk goes out empty, so the main thread can learn the total before any bytes
  // arrive. A file of 600000 bytes gives chunks of 0, 524288 and 75712; an empty file ends after
  // the first.
  ChunkBuffer buffers[2];
  ChunkBuffer* current = &buffers[0];
  uint64_t handed = 0;
  bool done = false;
  for (;;) {
    {
      CriticalSectionScope hold(m_shared);
      while (m_shared.pending && !m_shared.stop) m_shared.wait();
      // After the last chunk the loop comes round once more and waits for its release, because the
      // buffers die with this function. The phase stays kRunning until the main thread calls
      // markDone.
      if (m_shared.stop || done) break;
      // Tested after the wait, so a chunk read before the failure is still taken by the main
      // thread first.
      if (failed) {
        m_shared.phase = TransferState::kFailed;
        m_shared.pending = nullptr;
        m_shared.notifyAll();
        break;
      }
      m_shared.pending = current;
      m_shared.notifyAll();
    }
    handed += current->count;
    if (handed == uint64_t(size)) {
      file.reset();
      done = true;
      continue;
    }
    ChunkBuffer* next = current == &buffers[0] ? &buffers[1] : &buffers[0];
    // The other buffer is free, because the wait above ended only once its release had cleared
    // pending. A successful read of nothing before the size is reached also counts as failure;
    // otherwise empty chunks would be handed over without end.
    if (!next->readFrom(*file) || next->count == 0) failed = true;
    current = next;
  }
}

// ---- save ----

FileSaveWorker::FileSaveWorker(platform::FileManagerFactory& files) : m_files(files) {
  platform::initPlatformThread(&m_thread, kSaveThreadKind);
}

bool FileSaveWorker::start(uint32_t total) {
  // Joins any earlier worker first, so the resets below cannot race with it.
  stop();
  {
    CriticalSectionScope hold(m_shared);
    m_shared.chunk = nullptr;
    m_shared.total = total;
    m_shared.done = 0;
    m_shared.phase = TransferState::kRunning;
    m_shared.gate = Gate::kPending;
    m_shared.ended = false;
  }
  if (platform::startPlatformThread(&m_thread, &FileSaveWorker::threadBody, this, 0) == 0) return true;
  CriticalSectionScope hold(m_shared);
  m_shared.phase = TransferState::kIdle;
  return false;
}

void FileSaveWorker::openGate(bool go, const player::PlumoFileString& path) {
  CriticalSectionScope hold(m_shared);
  // Only the first decision after a start counts. The path is stored before the gate changes, in
  // the same section, so a worker that has seen kGo can read m_path without holding it.
  if (m_shared.gate != Gate::kPending) return;
  if (go) m_path = path;
  m_shared.gate = go ? Gate::kGo : Gate::kStop;
  m_shared.notifyAll();
}

void FileSaveWorker::stop() {
  stopAndJoin(m_shared, m_thread);
  CriticalSectionScope hold(m_shared);
  m_shared.chunk = nullptr;
  m_shared.phase = TransferState::kIdle;
}

TransferState FileSaveWorker::state() {
  CriticalSectionScope hold(m_shared);
  return m_shared.phase;
}

bool FileSaveWorker::running() { return platform::isPlatformThreadRunning(&m_thread); }

ChunkBuffer* FileSaveWorker::chunkToFill() {
  CriticalSectionScope hold(m_shared);
  return m_shared.phase == TransferState::kRunning ? m_shared.chunk : nullptr;
}

uint32_t FileSaveWorker::chunkFilled() {
  CriticalSectionScope hold(m_shared);
  // The answer is the offset at which the chunk just filled begins: for 600000 bytes, 0 and then
  // 524288. Its count must not carry done past total, because the worker ends when the two are
  // equal.
  const uint32_t before = m_shared.done;
  if (m_shared.chunk) m_shared.done += m_shared.chunk->count;
  // An empty chunk: the data ended early (the array was cut meanwhile); the
  // save ends with what was handed over rather than waiting for ever.
  if (m_shared.chunk && m_shared.chunk->count == 0) m_shared.total = m_shared.done;
  m_shared.chunk = nullptr;
  m_shared.notifyAll();
  return before;
}

void FileSaveWorker::clear() {
  CriticalSectionScope hold(m_shared);
  m_shared.phase = TransferState::kIdle;
  m_shared.chunk = nullptr;
}

uint32_t FileSaveWorker::done() {
  CriticalSectionScope hold(m_shared);
  return m_shared.done;
}

uint32_t FileSaveWorker::total() {
  CriticalSectionScope hold(m_shared);
  return m_shared.total;
}

void FileSaveWorker::awaitHandOver() {
  CriticalSectionScope hold(m_shared);
  while (m_shared.phase == TransferState::kRunning && m_shared.gate == Gate::kGo && !m_shared.chunk &&
         !m_shared.ended)
    m_shared.wait();
}

void FileSaveWorker::threadBody(void* self) {
  auto* worker = static_cast<FileSaveWorker*>(self);
  worker->run();
  markEnded(worker->m_shared);
}

bool FileSaveWorker::waitForGate() {
  CriticalSectionScope hold(m_shared);
  while (m_shared.gate == Gate::kPending && !m_shared.stop) m_shared.wait();
  // On kStop, run returns without changing the phase, which stays kRunning until clear, stop or
  // the next start.
  return m_shared.gate == Gate::kGo && !m_shared.stop;
}

void FileSaveWorker::run() {
  WorkerFiles files(m_files);
  if (!waitForGate()) return;
  std::unique_ptr<player::IPlumoFileAppendOnly> file;
  if (files) file.reset(files->openForWrite(m_path, kReplaceFile));
  const TransferState end = file ? writeChunks(*file) : TransferState::kFailed;
  // Closed before the end is told, so the file is whole when "complete" goes out.
  file.reset();
  CriticalSectionScope hold(m_shared);
  // Stop may have been requested during the last write or while the file was closing; it then
  // overrides the outcome.
  if (m_shared.stop) {
    m_shared.phase = TransferState::kIdle;
    m_shared.chunk = nullptr;
    return;
  }
  m_shared.phase = end;
  m_shared.notifyAll();
}

TransferState FileSaveWorker::writeChunks(player::IPlumoFileAppendOnly& file) {
  // Filling runs one pass ahead of writing. For 600000 bytes, pass one offers a buffer and writes
  // nothing, pass two offers the other and writes 524288, and pass three offers none and writes
  // the last 75712.
  ChunkBuffer buffers[2];
  ChunkBuffer* fill = &buffers[0];
  ChunkBuffer* write = &buffers[1];
  bool failed = false;
  for (bool done = false; !done;) {
    {
      CriticalSectionScope hold(m_shared);
      while (m_shared.chunk && !m_shared.stop) m_shared.wait();
      if (m_shared.stop) return TransferState::kIdle;
      // Reported only once the chunk on offer has come back, since the main thread may be filling
      // that local buffer until then.
      if (failed) return TransferState::kFailed;
      if (m_shared.done == m_shared.total) {
        done = true;
      } else {
        fill->count = 0;
        m_shared.chunk = fill;
        m_shared.notifyAll();
      }
    }
    // The chunk filled last pass is written while the main thread fills
    // the other.
    if (!write->writeTo(file)) failed = true;
    write->count = 0;
    std::swap(fill, write);
  }
  // The final write comes after the last check inside the loop, so its failure is caught only
  // here.
  return failed ? TransferState::kFailed : TransferState::kDone;
}

}  // namespace velmora
