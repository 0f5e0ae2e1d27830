// What the FileStream tests share: a player's top level over files of a
// temporary container, the shared file manager counting the file calls, a
// message queue the test services itself, and the File arguments' paths.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "binding/core/tests/PlayerCoreFixture.h"
#include "binding/filesystem/FileStreamClasses.h"
#include "binding/filesystem/tests/CountingFiles.h"
#include "services/files/tests/TestContainer.h"

namespace velmora::test {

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
