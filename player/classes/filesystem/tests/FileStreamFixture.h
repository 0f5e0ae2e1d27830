// What the FileStream tests share: a player's top level over files of a
// temporary container, the shared file manager counting the file calls, a
// message queue the test services itself, and the File arguments' paths.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "player/classes/core/tests/PlayerCoreFixture.h"
#include "player/classes/filesystem/FileStreamClasses.h"
#include "services/files/tests/TestContainer.h"

namespace velmora::test {

// A file that counts its reads, writes and seeks, over a real one.
class CountedFile final : public player::PlumoFileBase {
 public:
  CountedFile(CoreFileManager& manager, player::PlumoFileBase* file, int& calls)
      : PlumoFileBase(manager, *file->getPath()), m_file(file), m_calls(calls) {}
  ~CountedFile() override { delete m_file; }
  bool size(int64_t& size) override { return m_file->size(size); }
  bool seek(int64_t offset, int32_t whence, uint64_t& at) override {
    ++m_calls;
    return m_file->seek(offset, whence, at);
  }
  bool read(void* buffer, size_t count, size_t& got) override {
    ++m_calls;
    return m_file->read(buffer, count, got);
  }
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
};

// The container's manager, its open files counted.
class CountingFiles final : public CoreFileManager {
 public:
  explicit CountingFiles(CoreFileManager& files) : m_files(files) {}
  player::PlumoFileBase* openNonFolder(player::PlumoFileString& path, int32_t flags) override {
    player::PlumoFileBase* file = m_files.openNonFolder(path, flags);
    return file ? new CountedFile(*this, file, calls) : nullptr;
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

 private:
  CoreFileManager& m_files;
};

struct NoWakeUp : player::ASyncHost {
  void wakeMainThreadForMessages(player::NetworkASync*) override {}
};

// The File arguments' paths: every File stands for the path last chosen.
struct FakeFiles : FileStreamHost {
  bool filePath(ScriptObject*, player::PlumoFileString& path) override {
    if (nextPath.empty()) return false;
    path = player::PlumoFileString(nextPath.c_str());
    return true;
  }
  CoreFileManager& fileManager() override { return counting; }
  platform::FileManagerFactory& workerFileManagers() override { return workerFiles; }
  player::ASyncManager& messageQueue() override { return queue; }
  // The events of asynchronous streams go to the test instead.
  void dispatchStreamEvent(FileStreamObject& owner, const FileStreamEvent& event) override {
    if (onStreamEvent) onStreamEvent(owner, event);
  }
  std::function<void(FileStreamObject&, const FileStreamEvent&)> onStreamEvent;

  services::test::TestContainer container;
  CountingFiles counting{container.files};
  services::ZVFileManagerFactory workerFiles{services::FileContainer::at(container.root, container.root)};
  NoWakeUp wakeUp;
  player::ASyncManager queue{wakeUp};
  std::string nextPath;
};

template <class Base>
class FileStreamTestWith : public Base {
 protected:
  void TearDown() override {
    Base::TearDown();
    host.queue.closeAllTargets();
    host.queue.reapClosedTargets(nullptr);
  }

  FileStreamObject* newStream() {
    auto* type = dynamic_cast<FileStreamClass*>(this->top->getClassById(FileStreamClass::kClassId));
    EXPECT_NE(type, nullptr);
    type->host = &host;
    return dynamic_cast<FileStreamObject*>(this->top->constructWithSignature(type));
  }
  ScriptObject* fileAt(const std::string& name) {
    host.nextPath = host.container.root + "/" + name;
    return this->top->constructWithSignature(this->top->objectClass());
  }
  std::string path(const std::string& name) { return host.container.root + "/" + name; }
  std::string bytesOf(const std::string& name) { return services::test::TestContainer::read(path(name)); }
  String* mode(const char* m) { return m ? this->str(m) : nullptr; }
  // Delivers the queued messages, as the main loop would.
  void serviceQueue() { host.queue.processMessages(1000); }
  // Services the queue until done() holds, for at most ten seconds; whether it held.
  bool serviceUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      serviceQueue();
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  FakeFiles host;
};

}  // namespace velmora::test
