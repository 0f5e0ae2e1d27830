// File managers for the FileStream tests: the container's manager with its
// file calls counted and its reads open to a hook, and a queue host that
// the test services itself.
#pragma once

#include <functional>

#include "player/runtime/ASyncManager.h"
#include "player/services/CoreFileManager.h"

namespace velmora::test {

class CountingFiles;

// A file that counts its reads, writes and seeks, over a real one.
class CountedFile final : public player::PlumoFileBase {
 public:
  CountedFile(CountingFiles& manager, player::PlumoFileBase* file);
  ~CountedFile() override { delete m_file; }
  bool size(int64_t& size) override { return m_file->size(size); }
  bool seek(int64_t offset, int32_t whence, uint64_t& at) override {
    ++m_calls;
    return m_file->seek(offset, whence, at);
  }
  bool read(void* buffer, size_t count, size_t& got) override;
  bool write(const void* data, size_t length) override {
    ++m_calls;
    return m_file->write(data, length);
  }
  bool truncate() override { return m_file->truncate(); }
  int32_t getLastError() override { return m_file->getLastError(); }

 protected:
  bool writeAt(const void* data, size_t length) override { return m_file->write(data, length); }
  bool appendRaw(const void* data, size_t length) override { return m_file->append(data, length); }

 private:
  player::PlumoFileBase* m_file;
  int& m_calls;
  CountingFiles& m_manager;
};

// The container's manager, its open files counted; beforeOpen and
// beforeRead, when set, run first in every open and in every read of the
// files (on the calling thread).
class CountingFiles final : public CoreFileManager {
 public:
  explicit CountingFiles(CoreFileManager& files) : m_files(files) {}
  player::PlumoFileBase* openNonFolder(player::PlumoFileString& path, int32_t flags) override {
    if (beforeOpen) beforeOpen();
    player::PlumoFileBase* file = m_files.openNonFolder(path, flags);
    return file ? new CountedFile(*this, file) : nullptr;
  }
  bool createFolders(player::PlumoFileString& path) override { return m_files.createFolders(path); }
  int32_t lastErrorCode() override { return m_files.lastErrorCode(); }
  bool volumeFreeSpace(player::PlumoFileString& path, double& space) override {
    return m_files.volumeFreeSpace(path, space);
  }
  bool volumeSpace(player::PlumoFileString& path, double& total, double& free) override {
    return m_files.volumeSpace(path, total, free);
  }
  int calls = 0;
  std::function<void()> beforeOpen;
  std::function<void()> beforeRead;

 private:
  CoreFileManager& m_files;
};

inline CountedFile::CountedFile(CountingFiles& manager, player::PlumoFileBase* file)
    : PlumoFileBase(manager, *file->getPath()), m_file(file), m_calls(manager.calls), m_manager(manager) {}

inline bool CountedFile::read(void* buffer, size_t count, size_t& got) {
  ++m_calls;
  if (m_manager.beforeRead) m_manager.beforeRead();
  return m_file->read(buffer, count, got);
}

struct NoWakeUp : player::ASyncHost {
  void wakeMainThreadForMessages(player::NetworkASync*) override {}
};

}  // namespace velmora::test
