// The fixture of the platform streams' roads: a file manager over the real
// file system, the message queue with an eventfd wake-up that the test's
// main loop waits on, and the recording host.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "gc/tests/GCFixture.h"
#include "player/url/PlatformTransfer.h"
#include "player/url/tests/URLStreamFakes.h"
#include "player/url/tests/PosixTestFiles.h"
#include "platform/threads/PlatformThread.h"
#include "player/testsupport/QueueWaits.h"
#include "player/testsupport/TestSecurityContexts.h"

namespace net::test {

class PlatformStreamTest : public gc::test::GCTest {
 protected:
  PlatformStreamTest() { mode = gc::kGCModeIncremental; }
  void SetUp() override {
    GCTest::SetUp();
    folder = std::filesystem::temp_directory_path() /
             ("plumo-stream-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    roads.files = &files;
  }
  void TearDown() override {
    manager.closeAllTargets();
    for (PlatformURLStream* stream : made) waitForWorker(*stream);
    manager.reapClosedTargets(nullptr);
    contexts.reset();
    std::filesystem::remove_all(folder);
    GCTest::TearDown();
  }

  player::test::TestSecurityContexts& security() {
    if (!contexts) contexts = std::make_unique<player::test::TestSecurityContexts>(gc);
    return *contexts;
  }

  std::string writeFile(const std::string& name, size_t size) {
    const std::filesystem::path path = folder / name;
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < size; ++i) out.put(char('a' + i % 26));
    return path.string();
  }

  PlatformURLStream* open(const std::string& url, URLStreamRequest request = {}) {
    auto* stream = new PlatformURLStream(gc, manager, nullptr, host, makePlatformTransfer(roads));
    made.push_back(stream);
    request.location.resolve(url.c_str(), nullptr, false);
    EXPECT_TRUE(stream->open(request));
    return stream;
  }

  // The main loop: handles the queue's messages until the stream closed
  // (bounded: a stream that never ends fails the test).
  void runUntilClosed(PlatformURLStream& stream) {
    EXPECT_TRUE(player::test::serviceUntil(wakeUp, manager, [&] { return stream.closed(); }));
  }
  static void waitForWorker(PlatformURLStream& stream) { EXPECT_TRUE(player::test::waitForWorker(stream)); }
  template <class Predicate>
  static bool eventually(Predicate done) {
    return base::test::waitUntil(done);
  }

  player::EventFdWakeUp wakeUp;
  player::ASyncManager manager{wakeUp};
  FakeStreamHost host;
  PosixTestFiles files;
  PlatformURLRoads roads;
  std::filesystem::path folder;
  std::vector<PlatformURLStream*> made;
  std::unique_ptr<player::test::TestSecurityContexts> contexts;
};

}  // namespace net::test
