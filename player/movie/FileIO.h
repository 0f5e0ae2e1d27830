// The file backends of the byte stream: ReadFileIO over an existing local
// file, read only, and TempFileIO over a temporary file of the file manager
// that disappears with the backend. Both reach their file through the file
// manager only to open it; afterwards every operation goes to the open
// file, whose seek numbering is the stream's and whose read at the end
// gives 0 bytes and true.
//
// Invariant: without a file (open failed or never called) every operation
// answers failure and touches nothing: seek gives -1, read 0 bytes, tell -1,
// getSize 0. The file is created, replaced and destroyed under m_lock.
#pragma once

#include <memory>

#include "player/movie/BaseIO.h"
#include "player/services/CoreFileManager.h"
#include "player/services/PlumoFileString.h"

namespace player {

// What both file backends share: the open file and its operations.
class FileBackedIO : public BaseIO {
 public:
  ~FileBackedIO() override;

  bool seek(int64_t offset, int32_t whence, int64_t& newPosition) override;
  bool read(uint8_t* buffer, uint32_t count, uint32_t& bytesRead) override;
  bool tell(int64_t& position) override;
  bool getSize(int64_t& size) override;
  bool isOpen() override { return m_file != nullptr; }

 protected:
  explicit FileBackedIO(CoreFileManager& fileManager) : m_fileManager(fileManager) {}
  // Adopts the opened file (null: none) under the lock; true when one came.
  bool adopt(IPlumoFileReadOnly* file);

  CoreFileManager& m_fileManager;  // not owned; used only to open
  std::unique_ptr<IPlumoFileReadOnly> m_file;
};

class ReadFileIO final : public FileBackedIO {
 public:
  ReadFileIO(const PlumoFileString& path, CoreFileManager& fileManager)
      : FileBackedIO(fileManager), m_path(path) {}

  // Opens the file afresh (a second open replaces the first file, so a
  // file that grew shows its new size).
  bool open() override;
  bool write(const uint8_t*, uint32_t) override { return false; }

 private:
  PlumoFileString m_path;
};

class TempFileIO final : public FileBackedIO {
 public:
  explicit TempFileIO(CoreFileManager& fileManager) : FileBackedIO(fileManager) {}

  // Makes the temporary file; a second open keeps the file and its bytes.
  bool open() override;
  bool write(const uint8_t* buffer, uint32_t count) override;
  // The temporary file's path while it is open (for tests and logs).
  const char* pathText();

 private:
  IPlumoFileReadWriteTemp* m_writable = nullptr;  // m_file, typed for writes
};

}  // namespace player
