// FILEWrapper: an open file of the platform file manager, over a POSIX file
// descriptor. It keeps its own 64-bit position and size: every read and
// write goes to the position (pread/pwrite), never to the descriptor's own
// offset, so callers seek freely and a write past the end leaves a gap that
// reads as zero bytes.
//
// Invariants: the position never exceeds INT64_MAX (the largest file offset);
// the size changes only through writeAt, appendRaw and truncate, each of which
// measures it again; a failure answers false and leaves the object usable.
#pragma once

#include <cstdint>

#include "player/services/CoreFileManager.h"

namespace services {

class FILEWrapper final : public player::PlumoFileBase {
 public:
  // Takes the descriptor; size is the file's length when it was opened.
  FILEWrapper(CoreFileManager& owner, int descriptor, const player::PlumoFileString& path, uint64_t size);
  ~FILEWrapper() override;  // closes the descriptor
  FILEWrapper(const FILEWrapper&) = delete;
  FILEWrapper& operator=(const FILEWrapper&) = delete;

  bool getPosition(uint64_t& position) override;
  bool size(int64_t& size) override;
  bool seek(int64_t offset, int32_t whence, uint64_t& position) override;
  bool read(void* buffer, size_t count, size_t& countRead) override;
  bool truncate() override;

  // Writes the file's data to storage.
  bool flush();

 protected:
  bool writeAt(const void* data, size_t length) override;
  bool appendRaw(const void* data, size_t length) override;
  // Asked of the open file itself: a temporary file has no name.
  bool volumeSpace(double& freeBytes, double& totalBytes) override;

 private:
  bool measureSize();

  int m_descriptor;
  uint64_t m_position = 0;
  uint64_t m_size;
};

}  // namespace services
