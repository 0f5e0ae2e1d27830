// BaseIO: the random-access byte stream under the media-file stream, with
// one recursive lock and one saved reading position. A progressive download
// appends to it on one thread while the stream's reader parses it on
// another; each brackets every access with lock and unlock. The reader locks
// with restore and unlocks with save, so its position survives whatever the
// appender does with the one shared cursor in between; the appender seeks to
// the end before each write.
//
// Seek origins: kSeekCurrent 0, kSeekStart 1, kSeekEnd 2 (not the C
// library's numbering). The end of the data shows as a short read count with
// a true result, never as a failure. A single transfer moves at most
// 2^32 - 1 bytes.
//
// Invariant: seek, read, write, tell, getSize and isOpen take no lock; the
// caller holds it. savedPosition is read without it (it is atomic).
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/threads/PlatformCriticalSection.h"

namespace player {

class BaseIO {
 public:
  static constexpr int32_t kSeekCurrent = 0;
  static constexpr int32_t kSeekStart = 1;
  static constexpr int32_t kSeekEnd = 2;

  BaseIO() = default;
  virtual ~BaseIO() = default;
  BaseIO(const BaseIO&) = delete;
  BaseIO& operator=(const BaseIO&) = delete;

  // Enters the lock; with restore, the saved position (none saved: the
  // current one is recorded) becomes the cursor.
  void lock(bool restore);
  // With save, records the cursor as the saved position; then leaves.
  void unlock(bool save);

  // Called once, right after construction; false: no stream was obtained.
  virtual bool open() = 0;
  virtual bool seek(int64_t offset, int32_t whence, int64_t& newPosition) = 0;
  virtual bool read(uint8_t* buffer, uint32_t count, uint32_t& bytesRead) = 0;
  virtual bool write(const uint8_t* buffer, uint32_t count) = 0;
  virtual bool tell(int64_t& position) = 0;
  virtual bool getSize(int64_t& size) = 0;
  virtual bool isOpen() = 0;

  // -1 when none is saved.
  int64_t savedPosition() const { return m_savedPosition.load(std::memory_order_acquire); }
  bool seekTo(int64_t offset, int32_t whence);

 protected:
  platform::PlatformCriticalSection m_lock;

 private:
  std::atomic<int64_t> m_savedPosition{-1};
};

// A locked section of a backend for a scope: the destructor unlocks without
// saving unless close ran first.
class BaseIOSection {
 public:
  BaseIOSection(BaseIO& io, bool restore) : m_io(&io) { io.lock(restore); }
  ~BaseIOSection() { close(false); }
  BaseIOSection(const BaseIOSection&) = delete;
  BaseIOSection& operator=(const BaseIOSection&) = delete;

  void close(bool save) {
    if (!m_io) return;
    m_io->unlock(save);
    m_io = nullptr;
  }

 private:
  BaseIO* m_io;
};

}  // namespace player
