// The file backends: thin forwarding to the open file of the file manager.
#include "player/movie/FileIO.h"

namespace player {

FileBackedIO::~FileBackedIO() {
  // Resetting here closes the file under the lock; left to the member's own destructor, it would
  // close after the scope had ended.
  platform::CriticalSectionScope scope(m_lock);
  m_file.reset();
}

bool FileBackedIO::adopt(IPlumoFileReadOnly* file) {
  platform::CriticalSectionScope scope(m_lock);
  m_file.reset(file);
  return file != nullptr;
}

bool FileBackedIO::seek(int64_t offset, int32_t whence, int64_t& newPosition) {
  newPosition = -1;
  uint64_t position = 0;
  if (!m_file || !m_file->seek(offset, whence, position)) return false;
  newPosition = int64_t(position);
  return true;
}

bool FileBackedIO::read(uint8_t* buffer, uint32_t count, uint32_t& bytesRead) {
  bytesRead = 0;
  if (!m_file) return false;
  size_t got = 0;
  const bool done = m_file->read(buffer, count, got);
  // Set whatever the result, so a failed read still reports the bytes the file counted.
  bytesRead = uint32_t(got);
  return done;
}

bool FileBackedIO::tell(int64_t& position) {
  position = -1;
  uint64_t at = 0;
  if (!m_file || !m_file->getPosition(at)) return false;
  position = int64_t(at);
  return true;
}

bool FileBackedIO::getSize(int64_t& size) {
  size = 0;
  return m_file && m_file->size(size);
}

bool ReadFileIO::open() {
  platform::CriticalSectionScope scope(m_lock);
  // The new file is opened before adopt drops the old one, and a failed open drops it too, leaving
  // the backend closed. adopt enters m_lock again, so the lock must be re-entrant.
  return adopt(m_fileManager.openForRead(m_path));
}

bool TempFileIO::open() {
  platform::CriticalSectionScope scope(m_lock);
  if (m_file) return true;
  PlumoFileString path;
  // m_file owns the object; m_writable only points to it and is null after a failed open, which
  // makes write answer false.
  m_writable = m_fileManager.openTempFile(path);
  return adopt(m_writable);
}

bool TempFileIO::write(const uint8_t* buffer, uint32_t count) {
  return m_writable && m_writable->write(buffer, count);
}

const char* TempFileIO::pathText() {
  PlumoFileString* path = m_file ? m_file->getPath() : nullptr;
  return path ? path->utf8() : nullptr;
}

}  // namespace player
