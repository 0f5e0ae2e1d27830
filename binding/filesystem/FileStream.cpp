// The open file stream and its synchronous block-buffered form; see
// FileStream.h.
#include "binding/filesystem/FileStream.h"

#include <algorithm>
#include <cstring>

#include "binding/core/PlayerErrorIds.h"
#include "binding/filesystem/FileStreamClasses.h"

namespace velmora {

// ---- the stream ----

FileStream::FileStream(FileStreamHost& host, FileStreamObject* owner, uint32_t openFlags)
    : player::NetworkASync(host.messageQueue(), host.listedPlayer()),
      m_host(host),
      m_owner(owner),
      m_openFlags(openFlags) {}

// The queue's teardown may delete a stream that still has its owner (the
// player goes before the collector finalizes the objects): the owner then
// forgets it, so its own finalization finds no stream.
FileStream::~FileStream() {
  if (m_owner && m_owner->stream() == this) m_owner->forgetStream();
}

Toplevel* FileStream::toplevel() const { return m_owner ? m_owner->toplevel() : nullptr; }

void FileStream::detachOwner() {
  if (!m_owner) return;
  ownerDetaching();
  if (m_owner->stream() == this) m_owner->forgetStream();
  m_owner = nullptr;
}

void FileStream::closeStream() {
  detachOwner();
  closeFile();
  player::NetworkASync::close();
}

// ---- the synchronous stream ----

FileStreamSync::FileStreamSync(FileStreamHost& host, FileStreamObject* owner, uint32_t openFlags)
    : FileStream(host, owner, openFlags), m_buffer(new uint8_t[kBlockSize]) {}

FileStreamSync::~FileStreamSync() {
  delete m_file;
  delete[] m_buffer;
}

void FileStreamSync::open(player::PlumoFileString& path) {
  CoreFileManager& files = m_host.fileManager();
  if (openFlags() & kWrite) player::createParentFolder(files, path);
  m_file = files.openNonFolder(path, int32_t(openFlags()));
  if (!m_file) {
    Toplevel* top = toplevel();
    const int32_t id = files.lastErrorCode();
    closeStream();
    throwPlayerClassError(top, kIOErrorClass, id ? id : player::kFileErrorIo);
  }
  if (appendMode()) m_position = seekToEnd();
}

void FileStreamSync::throwFileError() {
  const int32_t id = m_file ? m_file->getLastError() : 0;
  throwPlayerError(kIOErrorClass, id ? id : player::kFileErrorIo);
}

void FileStreamSync::seekToPosition() {
  uint64_t at = 0;
  if (!m_file->seek(int64_t(m_position), 1, at)) throwFileError();
}

uint64_t FileStreamSync::seekToEnd() {
  uint64_t at = 0;
  if (!m_file->seek(0, 2, at)) throwFileError();
  return at;
}

void FileStreamSync::measureSize() {
  int64_t size = 0;
  if (m_file && m_file->size(size) && size >= 0) m_knownSize = uint64_t(size);
}

uint32_t FileStreamSync::bytesAvailable() {
  if (m_position < m_knownSize) return uint32_t(m_knownSize - m_position);
  measureSize();
  return m_position < m_knownSize ? uint32_t(m_knownSize - m_position) : 0;
}

void FileStreamSync::read(void* buffer, uint32_t count) {
  // The common case of a small read inside the cached block.
  if (!m_dirty && count <= m_end - m_cursor) {
    std::memcpy(buffer, m_buffer + m_cursor, count);
    m_cursor += count;
    m_position += count;
    return;
  }
  checkEOF(count);
  auto* destination = static_cast<uint8_t*>(buffer);
  while (count > 0) {
    uint32_t got = 0;
    // A file shortened behind the stream's back ends the read: never a wait.
    if (!bufferedRead(destination, count, got)) throwEOFError();
    destination += got;
    count -= got;
    m_position += got;
  }
}

bool FileStreamSync::bufferedRead(uint8_t* destination, uint32_t length, uint32_t& count) {
  if (m_dirty) flush();
  if (m_cursor == m_end) {
    size_t got = 0;
    if (length > kBlockSize) {
      if (!m_file->read(destination, length, got) || got == 0) return false;
      count = uint32_t(got);
      return true;
    }
    m_cursor = m_end = 0;
    const uint32_t toBoundary = kBlockSize - uint32_t(m_position % kBlockSize);
    if (!m_file->read(m_buffer, toBoundary, got) || got == 0) return false;
    m_end = uint32_t(got);
  }
  count = std::min(length, m_end - m_cursor);
  std::memcpy(destination, m_buffer + m_cursor, count);
  m_cursor += count;
  return true;
}

void FileStreamSync::write(const void* buffer, uint32_t count) {
  // The common case of a small write that leaves room in the write buffer
  // (its flush message is already on its way).
  if (m_dirty && m_flushPending && count < m_end - m_cursor) {
    std::memcpy(m_buffer + m_cursor, buffer, count);
    m_cursor += count;
    m_position += count;
    if (m_position > m_knownSize) m_knownSize = m_position;
    return;
  }
  const auto* source = static_cast<const uint8_t*>(buffer);
  while (count > 0) {
    uint32_t taken = 0;
    if (!bufferedWrite(source, count, taken)) throwFileError();
    source += taken;
    count -= taken;
    m_position += taken;
  }
  if (m_position > m_knownSize) m_knownSize = m_position;
}

bool FileStreamSync::bufferedWrite(const uint8_t* source, uint32_t length, uint32_t& count) {
  if (length > kBlockSize) {
    if (m_dirty) flush();
    else if (appendMode()) m_position = seekToEnd();
    m_cursor = m_end = 0;
    seekToPosition();
    if (!m_file->write(source, length)) return false;
    count = length;
    return true;
  }
  if (!m_dirty) {
    m_blockStart = m_position;
    m_cursor = 0;
    m_end = kBlockSize - uint32_t(m_position % kBlockSize);
  }
  count = std::min(length, m_end - m_cursor);
  std::memcpy(m_buffer + m_cursor, source, count);
  m_dirty = true;
  m_cursor += count;
  if (m_cursor == m_end) {
    flushInsideWrite(count);
  } else if (!m_flushPending) {
    m_flushPending = true;
    post(new FlushMessage);
  }
  return true;
}

void FileStreamSync::handleMessage(FlushMessage&) {
  m_flushPending = false;
  if (m_file) flush();
}

void FileStreamSync::flush() { flushInsideWrite(0); }

void FileStreamSync::flushInsideWrite(uint32_t countedOfThisWrite) {
  if (!m_dirty) return;
  const uint32_t n = m_cursor;
  m_dirty = false;
  m_cursor = m_end = 0;
  if (appendMode()) {
    // The position of an APPEND stream is the file's end plus the bytes
    // still buffered; the caller of a write adds that write's bytes itself.
    m_position = seekToEnd() + n - countedOfThisWrite;
  } else {
    uint64_t at = 0;
    if (!m_file->seek(int64_t(m_blockStart), 1, at)) throwFileError();
  }
  if (n == 0) return;
  if (!m_file->write(m_buffer, n)) {
    m_position -= std::min<uint64_t>(m_position, n - countedOfThisWrite);
    throwFileError();
  }
}

void FileStreamSync::setPosition(uint64_t position) {
  if (appendMode()) throwPlayerError(kIllegalOperationErrorClass, kFunctionsCalledIncorrectSequenceError);
  flush();
  const int64_t inBlock = int64_t(m_cursor) + int64_t(position - m_position);
  if (inBlock >= 0 && inBlock < int64_t(m_end)) {
    m_cursor = uint32_t(inBlock);
    m_position = position;
    return;
  }
  m_cursor = m_end = 0;
  uint64_t at = 0;
  if (!m_file->seek(int64_t(position), 1, at)) throwFileError();
  m_position = at;
  measureSize();
}

void FileStreamSync::truncate() {
  flush();
  seekToPosition();
  m_cursor = m_end = 0;
  if (!m_file->truncate()) throwFileError();
  measureSize();
}

void FileStreamSync::closeFile() {
  if (m_file) {
    if (owner()) {
      flush();
    } else if (m_dirty) {
      // Detached (re-opened, collected, shut down): no script is left to
      // raise an error to, so the buffered bytes are written as they can be.
      uint64_t at = 0;
      const uint32_t n = m_cursor;
      m_dirty = false;
      if (appendMode() ? m_file->seek(0, 2, at) : m_file->seek(int64_t(m_blockStart), 1, at))
        m_file->write(m_buffer, n);
    }
    delete m_file;
    m_file = nullptr;
  }
  markClosed();
}

}  // namespace velmora
