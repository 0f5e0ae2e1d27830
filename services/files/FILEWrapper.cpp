// The open file's reads, writes, seeks and truncation at its own position.
#include "services/files/FILEWrapper.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace services {

namespace {

constexpr uint64_t kMaxPosition = INT64_MAX;

}  // namespace

FILEWrapper::FILEWrapper(CoreFileManager& owner, int descriptor, const player::PlumoFileString& path,
                         uint64_t size)
    : PlumoFileBase(owner, path), m_descriptor(descriptor), m_size(size) {}

FILEWrapper::~FILEWrapper() { close(m_descriptor); }

bool FILEWrapper::getPosition(uint64_t& position) {
  position = m_position;
  return true;
}

// The size is measured afresh: another writer may have grown or shortened
// the file since this one last looked.
bool FILEWrapper::size(int64_t& size) {
  measureSize();
  size = static_cast<int64_t>(m_size);
  return true;
}

bool FILEWrapper::seek(int64_t offset, int32_t whence, uint64_t& position) {
  if (whence == 2) measureSize();
  const uint64_t origin = whence == 2 ? m_size : whence == 1 ? 0 : m_position;
  // Unsigned arithmetic wraps: a position before 0 or past the largest file
  // offset lands above kMaxPosition and is refused.
  const uint64_t target = origin + static_cast<uint64_t>(offset);
  const bool wrapped = offset >= 0 ? target < origin : target > origin;
  if (wrapped || target > kMaxPosition) return false;
  m_position = target;
  position = target;
  return true;
}

bool FILEWrapper::read(void* buffer, size_t count, size_t& countRead) {
  countRead = 0;
  if (m_position >= m_size) return true;
  auto* out = static_cast<uint8_t*>(buffer);
  while (countRead < count) {
    const ssize_t got =
        pread(m_descriptor, out + countRead, count - countRead, static_cast<off_t>(m_position + countRead));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      countRead = 0;
      return false;
    }
    if (got == 0) break;
    countRead += static_cast<size_t>(got);
  }
  m_position += countRead;
  return true;
}

bool FILEWrapper::truncate() {
  if (ftruncate(m_descriptor, static_cast<off_t>(m_position)) != 0) return false;
  return measureSize();
}

bool FILEWrapper::flush() {
  fsync(m_descriptor);
  return true;
}

bool FILEWrapper::writeAt(const void* data, size_t length) {
  if (length > kMaxPosition - m_position) return false;
  // A position past the end first extends the file: the gap reads as zeros
  // (and stays a hole where the file system supports them).
  if (m_position > m_size && ftruncate(m_descriptor, static_cast<off_t>(m_position)) != 0) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  size_t written = 0;
  bool failed = false;
  while (written < length) {
    const ssize_t put =
        pwrite(m_descriptor, bytes + written, length - written, static_cast<off_t>(m_position + written));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      failed = true;
      break;
    }
    written += static_cast<size_t>(put);
  }
  // What reached the file counts, also when the rest failed (a full volume).
  m_position += written;
  return measureSize() && !failed;
}

bool FILEWrapper::appendRaw(const void* data, size_t length) {
  m_position = m_size;
  return writeAt(data, length);
}

bool FILEWrapper::volumeSpace(double& freeBytes, double& totalBytes) {
  struct statvfs volume;
  if (fstatvfs(m_descriptor, &volume) != 0) return false;
  freeBytes = static_cast<double>(volume.f_bavail) * static_cast<double>(volume.f_frsize);
  totalBytes = static_cast<double>(volume.f_blocks) * static_cast<double>(volume.f_frsize);
  return true;
}

bool FILEWrapper::measureSize() {
  struct stat status;
  if (fstat(m_descriptor, &status) != 0) return false;
  m_size = static_cast<uint64_t>(status.st_size);
  return true;
}

}  // namespace services
