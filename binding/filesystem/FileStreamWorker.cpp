// The worker of an asynchronous file stream and its write queue; see
// FileStreamWorker.h.
#include "binding/filesystem/FileStreamWorker.h"

#include <algorithm>
#include <memory>

namespace velmora {

using platform::CriticalSectionScope;

// ---- the write queue ----

FileStreamWorker::WriteChunk* FileStreamWorker::WriteQueue::newChunk(uint64_t offset) {
  // A spare chunk comes back from recycle with its bytes already reset, so only the link, offset
  // and flags need setting here.
  WriteChunk* chunk = m_spare ? m_spare : new WriteChunk;
  m_spare = nullptr;
  chunk->next = nullptr;
  chunk->offset = offset;
  chunk->flags = 0;
  if (m_tail) m_tail->next = chunk;
  else m_head = chunk;
  m_tail = chunk;
  return chunk;
}

// The worker may be writing one chunk while this runs, but that chunk has left the list, so
// joining the tail never touches bytes the worker is using.
void FileStreamWorker::WriteQueue::append(const void* bytes, uint32_t length, uint64_t position,
                                          bool appendMode) {
  if (length == 0) return;
  WriteChunk* chunk = m_tail;
  // A tail at offset 100 with 50 bytes takes a write at 150 but not one at 160. A tail marked for
  // truncation takes no more, since later bytes must land after the cut. The limit is tested
  // before joining, so a chunk of 8000 bytes can still grow by 5000 to 13000; the write after that
  // starts a new chunk.
  const bool joins = chunk && !(chunk->flags & WriteChunk::kTruncateAfter) &&
                     chunk->bytes.bytesAvailable() <= kChunkJoinLimit &&
                     (appendMode || position == chunk->offset + chunk->bytes.bytesAvailable());
  if (!joins) chunk = newChunk(position);
  chunk->bytes.append(bytes, length);
  m_total += length;
  m_pending += length;
}

// The cut travels in the queue, so it happens after the writes queued before it. With a tail at
// 100 holding 50 bytes, a cut at 150 marks that tail; a cut at 120 gets an empty chunk of its own,
// which still makes the queue non-empty and so gives the worker a step.
void FileStreamWorker::WriteQueue::markTruncate(uint64_t position) {
  WriteChunk* chunk = m_tail;
  if (!chunk || chunk->offset + chunk->bytes.bytesAvailable() != position) chunk = newChunk(position);
  chunk->flags |= WriteChunk::kTruncateAfter;
}

// Hands the chunk over to the caller. Its bytes stay counted in m_pending until written() takes
// them off.
FileStreamWorker::WriteChunk* FileStreamWorker::WriteQueue::pop() {
  WriteChunk* chunk = m_head;
  if (!chunk) return nullptr;
  m_head = chunk->next;
  // Without this, append would join bytes to a chunk the worker already owns.
  if (!m_head) m_tail = nullptr;
  chunk->next = nullptr;
  return chunk;
}

// Keeps at most one chunk for newChunk to use again; a second one is deleted.
void FileStreamWorker::WriteQueue::recycle(WriteChunk* chunk) {
  if (m_spare) {
    delete chunk;
    return;
  }
  chunk->bytes.reset();
  m_spare = chunk;
}

void FileStreamWorker::WriteQueue::clear() {
  while (WriteChunk* chunk = pop()) delete chunk;
  delete m_spare;
  m_spare = nullptr;
  m_total = m_pending = 0;
}

// ---- the main thread's side ----

FileStreamWorker::FileStreamWorker(Client& client, platform::FileManagerFactory& files,
                                   const player::PlumoFileString& path, uint32_t openFlags)
    : m_client(client), m_files(files), m_path(path), m_flags(openFlags) {
  platform::initPlatformThread(&m_thread, 0);
}

FileStreamWorker::~FileStreamWorker() { platform::destroyPlatformThread(&m_thread); }

// The lock is held to the end, so the new thread can't record the outcome of its open before the
// flags here are settled.
bool FileStreamWorker::start() {
  CriticalSectionScope hold(m_state);
  m_state.opening = true;
  m_state.running = true;
  if (updateMode()) postNotify();
  if (platform::startPlatformThread(&m_thread, &FileStreamWorker::threadEntry, this, 1) == 0) return true;
  // No thread will clear these flags, so it is done here; otherwise keepsOwner would stay true and
  // awaitHandOver would never return.
  m_state.opening = false;
  m_state.running = false;
  m_state.errorId = kInsufficientResources;
  postNotify();
  return false;
}

uint32_t FileStreamWorker::bytesAvailable() {
  CriticalSectionScope hold(m_state);
  return m_state.readBuffer.bytesAvailable();
}

bool FileStreamWorker::read(void* destination, uint32_t length) {
  CriticalSectionScope hold(m_state);
  const uint32_t before = m_state.readBuffer.bytesAvailable();
  if (before < length) return false;
  m_state.readBuffer.read(destination, length, false);
  m_state.position += length;
  const uint64_t after = before - length;
  // Wakes the worker only when this read takes the buffer from full enough to below the read-ahead
  // amount. With an amount of 100, going from 120 to 90 bytes notifies; going from 90 to 60
  // doesn't, as the worker already had a reason to read.
  if (!unlimitedReadAhead() && before >= m_state.readAhead && after < m_state.readAhead) m_state.notify();
  return true;
}

void FileStreamWorker::write(const void* source, uint32_t length) {
  if (length == 0) return;
  CriticalSectionScope hold(m_state);
  const bool wasEmpty = m_state.writes.empty();
  // In APPEND mode the bytes go to the file's end, so neither the position nor the read buffer
  // changes.
  if (m_flags & kAppend) {
    m_state.writes.append(source, length, m_state.position, true);
  } else {
    // The written bytes replace what the read buffer holds for them.
    if (length < m_state.readBuffer.bytesAvailable()) m_state.readBuffer.consume(length);
    else m_state.readBuffer.reset();
    m_state.writes.append(source, length, m_state.position, false);
    m_state.position += length;
  }
  // A worker waiting for its next step has an empty queue, so only the first chunk needs to wake
  // it.
  if (wasEmpty) m_state.notify();
}

uint64_t FileStreamWorker::position() {
  CriticalSectionScope hold(m_state);
  return m_state.position;
}

void FileStreamWorker::setPosition(uint64_t position) {
  CriticalSectionScope hold(m_state);
  const uint32_t buffered = m_state.readBuffer.bytesAvailable();
  // With the position at 100 and 50 bytes buffered, a move to 120 drops 20 bytes and keeps 30, and
  // progress is reported for those. A move to 90 or to 150 empties the buffer.
  if (position >= m_state.position && position - m_state.position < buffered) {
    m_state.readBuffer.consume(size_t(position - m_state.position));
    m_state.progressPending = true;
    postNotify();
  } else {
    m_state.readBuffer.reset();
  }
  // An end of file found from the old position says nothing about the new one, so reading is
  // allowed again and an uncollected completion is withdrawn.
  m_state.readDone = false;
  m_state.completePending = false;
  m_state.position = position;
  // Makes readPiece discard a piece it is reading right now, even when the buffered bytes were
  // kept.
  ++m_state.moves;
  m_state.notify();
  if (updateMode()) postNotify();
}

void FileStreamWorker::truncate() {
  CriticalSectionScope hold(m_state);
  const bool wasEmpty = m_state.writes.empty();
  m_state.writes.markTruncate(m_state.position);
  if (wasEmpty) m_state.notify();
}

void FileStreamWorker::requestClose() {
  CriticalSectionScope hold(m_state);
  m_state.closeRequested = true;
  m_state.notify();
}

void FileStreamWorker::setReadAhead(uint64_t bytes) {
  CriticalSectionScope hold(m_state);
  m_state.readAhead = bytes;
  m_state.notify();
}

// Without stopWrites the worker still writes out the queue, but no longer throttles, and run ends
// without a close or error report.
void FileStreamWorker::abort(bool stopWrites) {
  CriticalSectionScope hold(m_state);
  m_state.aborted = true;
  if (stopWrites) m_state.stop = true;
  m_state.notify();
}

void FileStreamWorker::wakeWaitingWorker() {
  CriticalSectionScope hold(m_state);
  if (!m_state.workerWaiting) return;
  // Working again from here on, for awaitHandOver, though the thread has
  // yet to wake.
  m_state.workerWaiting = false;
  m_state.notify();
}

// The idle flag stays set between a notify and the moment the worker wakes, so hasNextStep is
// asked as well: a worker that has been given work doesn't count as waiting.
void FileStreamWorker::awaitHandOver() {
  CriticalSectionScope hold(m_state);
  while (m_state.running && !m_state.workerWaiting && !(m_state.idle && !hasNextStep())) m_state.wait();
}

void FileStreamWorker::collectReports(Reports& reports) {
  CriticalSectionScope hold(m_state);
  // Cleared under the same lock as the reports are taken, so a report set later posts a new
  // message and none is lost.
  m_state.notifyPending = false;
  // An empty queue isn't enough: the worker may still be writing a chunk it has popped, and that
  // chunk's bytes show up in pending().
  if (updateMode() && !m_state.readWanted && m_state.writes.empty() && m_state.writes.pending() == 0) {
    m_state.readWanted = true;
    m_state.notify();
  }
  // An error replaces the progress and completion reports that were still waiting.
  if (m_state.errorId != 0) {
    reports.errorId = m_state.errorId;
    m_state.errorId = 0;
    m_state.completePending = m_state.outputProgressPending = m_state.progressPending = false;
    reports.closes = true;
  }
  if (m_state.progressPending || m_state.completePending) {
    reports.progress =
        m_state.readBuffer.bytesAvailable() > 0 || (m_state.progressPending && m_state.completePending);
    // With the position at 100 and 50 bytes buffered, 150 bytes count as loaded.
    reports.bytesLoaded = m_state.position + m_state.readBuffer.bytesAvailable();
    reports.bytesTotal = m_state.fileSize;
    m_state.progressPending = false;
  }
  if (m_state.outputProgressPending) {
    reports.outputProgress = true;
    reports.bytesPending = m_state.writes.pending();
    reports.bytesQueued = m_state.writes.total();
    m_state.outputProgressPending = false;
  }
  if (m_state.completePending) {
    reports.complete = true;
    m_state.completePending = false;
  }
  if (m_state.closePending) {
    reports.close = reports.closes = true;
    m_state.closePending = false;
  }
}

// True while something can still happen that the owner has to see: a message on its way,
// unfinished writes or opening, a close somebody listens for, or reading that hasn't met its end
// or its limit.
bool FileStreamWorker::keepsOwner(bool closeListeners, bool readListeners) {
  CriticalSectionScope hold(m_state);
  if (m_state.notifyPending || !m_state.writes.empty() || m_state.writes.pending() > 0 || m_state.opening)
    return true;
  if (closeListeners && (m_state.closeRequested || m_state.closePending)) return true;
  return readListeners && (m_flags & kRead) && !m_state.readDone &&
         (unlimitedReadAhead() || m_state.readBuffer.bytesAvailable() < m_state.readAhead);
}

// One message covers every report set until collectReports clears the flag.
void FileStreamWorker::postNotify() {
  if (m_state.notifyPending) return;
  m_state.notifyPending = true;
  m_client.postNotifyMessage();
}

// ---- the worker thread ----

void FileStreamWorker::threadEntry(void* argument) {
  auto* worker = static_cast<FileStreamWorker*>(argument);
  CoreFileManager* files = worker->m_files.createFileManager();
  worker->run(*files);
  {
    // Wakes a main thread in awaitHandOver, which would otherwise wait for a worker that takes no
    // more steps.
    CriticalSectionScope hold(worker->m_state);
    worker->m_state.running = false;
    worker->m_state.notifyAll();
  }
  // The manager goes before workerEnded, because the worker object may no longer exist after that
  // call.
  worker->m_files.destroyFileManager(files);
  worker->m_client.workerEnded();
}

void FileStreamWorker::run(CoreFileManager& files) {
  checkUnlocked();
  if (m_flags & kWrite) player::createParentFolder(files, m_path);
  std::unique_ptr<player::IPlumoFileReadWriteTemp> file(files.openNonFolder(m_path, int32_t(m_flags)));
  const bool reads = (m_flags & kRead) != 0;
  {
    CriticalSectionScope hold(m_state);
    m_state.opening = false;
    if (!file) {
      // The fallback keeps the id from being 0, which collectReports takes as no error.
      m_state.errorId = files.lastErrorCode() ? files.lastErrorCode() : player::kFileErrorIo;
      postNotify();
      return;
    }
    // UPDATE waits for the main thread to start reading once the writes are done.
    m_state.readWanted = reads && !(m_flags & kWrite);
  }
  int64_t size = 0;
  // A size that can't be measured is reported as 0 and doesn't stop the stream.
  if (reads && !file->size(size)) size = 0;
  {
    CriticalSectionScope hold(m_state);
    m_state.fileSize = uint64_t(std::max<int64_t>(size, 0));
    postNotify();
  }
  // Where the file stands now; writeChunk and readPiece seek only when their target differs from
  // it, except for appends.
  uint64_t offset = 0;
  int32_t error = 0;
  bool closeSeen = false;
  uint32_t throttle = 0;
  for (;;) {
    WriteChunk* chunk = nullptr;
    uint64_t readTarget = 0;
    uint64_t moves = 0;
    const Step step = nextStep(closeSeen, chunk, readTarget, moves);
    if (step == Step::Stop) break;
    const bool goOn = step == Step::Write ? writeChunk(*file, chunk, offset, error, throttle)
                                          : readPiece(*file, readTarget, moves, offset, error, throttle);
    if (!goOn) break;
  }
  checkUnlocked();
  // Closed before the close is reported, so the file is no longer open when the main thread learns
  // of it.
  file.reset();  // closes the file
  CriticalSectionScope hold(m_state);
  if (m_state.aborted) return;
  if (error == 0) m_state.closePending = true;
  else m_state.errorId = error;
  postNotify();
}

// The amount is tested before a piece is read, so the buffer can pass it: with 10000, pieces of
// 8192 are read until 16384 are held. An amount of 0 reads nothing.
bool FileStreamWorker::hasNextStep() const {
  if (m_state.stop || !m_state.writes.empty() || m_state.closeRequested) return true;
  return m_state.readWanted && !m_state.readDone &&
         (unlimitedReadAhead() || m_state.readBuffer.bytesAvailable() < m_state.readAhead);
}

FileStreamWorker::Step FileStreamWorker::nextStep(bool& closeSeen, WriteChunk*& chunk, uint64_t& readTarget,
                                                  uint64_t& moves) {
  CriticalSectionScope hold(m_state);
  for (;;) {
    if (hasNextStep()) {
      // The order matters: a stop beats everything, a close waits until the queue is empty, and
      // reading comes last so that it sees the bytes written before it.
      if (m_state.stop) return Step::Stop;
      if ((chunk = m_state.writes.pop())) return Step::Write;
      if (m_state.closeRequested) {
        closeSeen = true;
        return Step::Stop;
      }
      // The first byte not yet buffered: position 100 with 50 bytes held gives 150.
      readTarget = m_state.position + m_state.readBuffer.bytesAvailable();
      moves = m_state.moves;
      return Step::Read;
    }
    // Lets the main thread restart reading in UPDATE mode once the writes are done.
    if ((m_flags & kWrite) && !m_state.readWanted) postNotify();
    // A main thread awaiting the hand-over may go on.
    m_state.idle = true;
    m_state.notifyAll();
    // Waiting releases the lock. Being woken doesn't mean there is a step, so the loop asks again.
    m_state.wait();
    m_state.idle = false;
  }
}

void FileStreamWorker::reportOrThrottle(bool& pendingFlag, uint32_t& throttle) {
  if (m_state.aborted) return;
  // The first piece sets the flag and posts; while it stays uncollected the next three pass freely
  // and the fourth waits. The count isn't reset by the wait, so further pieces wait too until the
  // flag has been collected.
  if (!pendingFlag) {
    pendingFlag = true;
    postNotify();
    throttle = 0;
    return;
  }
  // More than three pieces ahead of the main thread's handling: wait for it
  // (unless nobody handles notifications any more).
  if (++throttle <= kThrottleChunks || m_client.reportsDropped()) return;
  m_state.workerWaiting = true;
  m_state.notifyAll();
  m_state.wait();
  m_state.workerWaiting = false;
}

// Writes one chunk in rounds of at most 65536 bytes, taking the lock between rounds to update the
// counts, report and notice a stop. A chunk of 150000 bytes takes rounds of 65536, 65536 and
// 18928. The chunk is deleted or recycled on every way out.
bool FileStreamWorker::writeChunk(player::IPlumoFileReadWriteTemp& file, WriteChunk* chunk, uint64_t& offset,
                                  int32_t& error, uint32_t& throttle) {
  const bool appendMode = (m_flags & kAppend) != 0;
  std::unique_ptr<uint8_t[]> scratch;
  for (;;) {
    checkUnlocked();
    uint64_t at = 0;
    // Appends look for the end of the file in every round. Other chunks seek only when they don't
    // start where the file stands, so later rounds of a chunk go straight on.
    if (appendMode || chunk->offset != offset) {
      const bool sought = appendMode ? file.seek(0, 2, at) : file.seek(int64_t(chunk->offset), 1, at);
      if (!sought) {
        error = file.getLastError();
        delete chunk;
        return false;
      }
      offset = at;
    }
    const uint32_t held = chunk->bytes.bytesAvailable();
    uint64_t written = 0;
    if (held > 0 && !scratch) scratch.reset(new uint8_t[kWritePiece]);
    while (chunk->bytes.bytesAvailable() > 0 && written < kWritePiece) {
      const uint32_t piece = std::min(chunk->bytes.bytesAvailable(), kWritePiece);
      // The bytes are only copied here and are consumed after the write succeeded, so a failed
      // piece is still in the chunk and can be taken off the pending count.
      chunk->bytes.read(scratch.get(), piece, true);
      if (!file.write(scratch.get(), piece)) break;
      chunk->bytes.consume(piece);
      written += piece;
      offset += piece;
    }
    // The chunk's bytes follow on from its offset when it is written further.
    chunk->offset += written;
    const bool emptied = chunk->bytes.bytesAvailable() == 0;
    // The cut waits for the chunk's last byte. An empty chunk gets here too, with the seek above
    // already done.
    if (emptied && (chunk->flags & WriteChunk::kTruncateAfter) && !file.truncate() && error == 0)
      error = file.getLastError();
    CriticalSectionScope hold(m_state);
    // Stops read-ahead after a write; in UPDATE mode collectReports turns it on again once nothing
    // is pending.
    m_state.readWanted = false;
    m_state.writes.written(written);
    if (held > 0 && written == 0) {
      // Nothing of it could be written: the chunk is dropped (its bytes no
      // longer pending), and the loop ends when the file gave a reason.
      error = file.getLastError();
      m_state.writes.written(chunk->bytes.bytesAvailable());
      delete chunk;
      return error == 0;
    }
    if (written > 0) reportOrThrottle(m_state.outputProgressPending, throttle);
    if (emptied || m_state.stop) {
      // A stop abandons what is left.
      m_state.writes.written(chunk->bytes.bytesAvailable());
      m_state.writes.recycle(chunk);
      return error == 0;
    }
  }
}

bool FileStreamWorker::readPiece(player::IPlumoFileReadWriteTemp& file, uint64_t target, uint64_t moves,
                                 uint64_t& offset, int32_t& error, uint32_t& throttle) {
  checkUnlocked();
  if (target != offset) {
    uint64_t at = 0;
    // A position that can't be reached counts as the end of the file, so it completes the reading
    // instead of failing the stream.
    if (!file.seek(int64_t(target), 1, at)) {
      CriticalSectionScope hold(m_state);
      if (m_state.moves != moves) return true;
      m_state.readDone = m_state.completePending = true;
      postNotify();
      return true;
    }
    offset = at;
  }
  uint8_t piece[kReadPiece];
  size_t got = 0;
  if (!file.read(piece, kReadPiece, got)) {
    error = file.getLastError();
    return false;
  }
  // Advanced even if the piece is dropped below, because the file itself has moved; the next call
  // then seeks back when needed.
  offset += got;
  CriticalSectionScope hold(m_state);
  // After a move the piece, or the end it found, may predate a write or
  // belong to the old position: it is read again.
  if (m_state.moves != moves) return true;
  if (got == 0) {
    m_state.readDone = m_state.completePending = true;
    postNotify();
    return true;
  }
  // Only the bytes still wanted: the script may have written meanwhile.
  const int64_t skip = int64_t(m_state.position + m_state.readBuffer.bytesAvailable()) - int64_t(target);
  // If the script wrote 10000 bytes from 0 while 8192 to 16384 was being read, skip is 1808 and
  // the last 6384 bytes are kept. When the write covered the whole piece, nothing is kept and the
  // next step reads further on.
  if (skip < 0 || uint64_t(skip) >= got) return true;
  m_state.readBuffer.append(piece + skip, got - size_t(skip));
  reportOrThrottle(m_state.progressPending, throttle);
  return true;
}

}  // namespace velmora
