// The fixture of the platform streams' roads: a file manager over the real
// file system, the message queue with an eventfd wake-up that the test's
// main loop waits on, and the recording host.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "gc/tests/GCFixture.h"
#include "net/url/PlatformTransfer.h"
#include "net/url/tests/URLStreamFakes.h"
#include "platform/threads/PlatformThread.h"
#include "player/services/CoreFileManager.h"
#include "player/testsupport/TestSecurityContexts.h"

namespace net::test {

// Files of the real file system; a read may be made to fail after some
// blocks.
class PosixTestFiles : public CoreFileManager {
 public:
  // Owns the FILE handle and closes it on destruction; the owner is held by reference and must
  // outlive every open file.
  class File : public player::IPlumoFileReadOnly {
   public:
    File(FILE* file, PosixTestFiles& owner) : m_file(file), m_owner(owner) {}
    ~File() override { fclose(m_file); }
    bool size(int64_t& size) override {
      struct stat info;
      if (fstat(fileno(m_file), &info) != 0) return false;
      size = info.st_size;
      return true;
    }
    bool read(void* buffer, size_t count, size_t& countRead) override {
      // The count is kept per open file and runs only while the limit is 0 or more. With
      // failAfterReads at 2, the first two reads succeed and the third fails, leaving countRead
      // untouched.
      if (m_owner.failAfterReads >= 0 && m_reads++ >= m_owner.failAfterReads) return false;
      countRead = fread(buffer, 1, count, m_file);
      // End of file is no failure: the read returns true with a short or zero countRead.
      return !ferror(m_file);
    }

   private:
    FILE* m_file;
    PosixTestFiles& m_owner;
    int m_reads = 0;
  };

  // The caller receives a heap object to release, or null when the file can't be opened.
  player::IPlumoFileReadOnly* openForRead(player::PlumoFileString& path) override {
    FILE* file = fopen(path.utf8(), "rb");
    return file ? new File(file, *this) : nullptr;
  }
  bool fileExists(player::PlumoFileString& path) override {
    struct stat info;
    // A directory doesn't count as a file here, though fileSize below would still answer for one.
    return stat(path.utf8(), &info) == 0 && S_ISREG(info.st_mode);
  }
  bool fileSize(player::PlumoFileString& path, int64_t& size) override {
    struct stat info;
    if (stat(path.utf8(), &info) != 0) return false;
    size = info.st_size;
    return true;
  }
  // As the platform manager: the scheme and the authority are skipped, the
  // query and fragment cut, the escapes decoded.
  bool pathOfFileUrl(const char* url, player::PlumoFileString& path) override {
    std::string text = url;
    const size_t colon = text.find(':');
    // A colon ends a scheme only if it comes before the first slash, so "/tmp/a:b" stays whole.
    if (colon != std::string::npos && text.find('/') > colon) text.erase(0, colon + 1);
    if (text.rfind("//", 0) == 0) {
      const size_t slash = text.find('/', 2);
      text.erase(0, slash == std::string::npos ? text.size() : slash);
    }
    // The cut comes before the decoding, so an escaped "%3F" survives as a question mark within
    // the file name.
    text = text.substr(0, text.find_first_of("?#"));
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
      // An escape cut short by the end of the text, as in "a%4", is copied as it stands.
      if (text[i] == '%' && i + 2 < text.size()) {
        decoded += char(std::stoi(text.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        decoded += text[i];
      }
    }
    if (decoded.empty()) return false;
    path.setUtf8(decoded.c_str());
    return true;
  }

  // Negative means reads never fail on purpose; 0 makes the first one fail.
  int failAfterReads = -1;
};

class PlatformStreamTest : public gc::test::GCTest {
 protected:
  void SetUp() override {
    GCTest::SetUp();
    // Process id and test name keep tests running in parallel apart; the removal below clears what
    // an aborted run with the same name left.
    folder = std::filesystem::temp_directory_path() /
             ("plumo-stream-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    roads.files = &files;
  }
  // The order matters: streams are closed so their workers end, the workers are awaited while the
  // pointers in made are still valid, and only then are the targets reaped. The folder goes after
  // the workers that may read from it, and the contexts go before the collector they were built
  // on.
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
    // Byte i is predictable, so a test can check any offset: byte 27 is 'b'.
    for (size_t i = 0; i < size; ++i) out.put(char('a' + i % 26));
    return path.string();
  }

  PlatformURLStream* open(const std::string& url, URLStreamRequest request = {}) {
    auto* stream = new PlatformURLStream(gc, manager, nullptr, host, makePlatformTransfer(roads));
    // Recorded before open is tried, so TearDown waits for the worker even if opening fails.
    made.push_back(stream);
    request.location.resolve(url.c_str(), nullptr, false);
    EXPECT_TRUE(stream->open(request));
    return stream;
  }

  // The main loop: handles the queue's messages until the stream closed
  // (bounded: a stream that never ends fails the test).
  void runUntilClosed(PlatformURLStream& stream) {
    for (int round = 0; round < 2000 && !stream.closed(); ++round) {
      wakeUp.takeWakeUps(50);
      manager.processMessages(1000);
    }
    EXPECT_TRUE(stream.closed());
  }
  static void waitForWorker(PlatformURLStream& stream) {
    // Gives up after 2000 sleeps of 5 ms, about ten seconds.
    for (int round = 0; round < 2000 && !stream.workerFinished(); ++round) platform::sleepMilliseconds(5);
    EXPECT_TRUE(stream.workerFinished());
  }
  // Handles no queue messages while it waits, so it suits only conditions that another thread
  // brings about.
  template <class Predicate>
  static bool eventually(Predicate done) {
    for (int round = 0; round < 2000; ++round) {
      if (done()) return true;
      platform::sleepMilliseconds(5);
    }
    return false;
  }

  player::EventFdWakeUp wakeUp;
  // Declared after wakeUp, which it refers to, so it is destroyed first.
  player::ASyncManager manager{wakeUp};
  FakeStreamHost host;
  PosixTestFiles files;
  PlatformURLRoads roads;
  std::filesystem::path folder;
  std::vector<PlatformURLStream*> made;
  std::unique_ptr<player::test::TestSecurityContexts> contexts;
};

}  // namespace net::test
