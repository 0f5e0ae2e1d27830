// FileStream.openAsync on a player's top level over files of a temporary
// container: the events and their order for files of many sizes, the
// read-ahead mark, reading again after "complete", the write queue's
// output progress and "close", UPDATE reading after its writes, truncate,
// a dropped stream finishing its writes, and the listener flags the
// retention of the script object follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/tests/BodyRef.h"
#include "gc/roots/GCWeakRef.h"
#include "gc/tests/GCFixture.h"
#include "binding/events/tests/EventFixture.h"
#include "binding/filesystem/FileStreamAsync.h"
#include "binding/filesystem/tests/FileStreamFixture.h"

namespace velmora {
namespace {

// One event as the listeners saw it: its type and its numbers.
struct Seen {
  std::string type;
  double first = 0;   // bytesLoaded, bytesPending or errorID
  double second = 0;  // bytesTotal
};

class FileStreamAsyncTest : public test::FileStreamTestWith<test::EventTestWith<test::ArgumentTexts>> {
 protected:
  void TearDown() override {
    // As the player's teardown does: the workers are stopped, waited for,
    // and their streams reaped.
    inCore([&] { host.queue.removePlayer(nullptr); });
    FileStreamTestWith::TearDown();
  }
  // Runs the body inside the core as the first movie's code, which may
  // register listeners.
  void run(base::test::BodyRef body) {
    FileStreamTestWith::run([&] {
      test::RunningCode code(core, firstSite.movie(), nullptr, domainEnv);
      body();
    });
  }

  // A pinned stream with listeners of its five event types, whose events
  // are recorded in seen when a listener of the type can be reached (the
  // event classes' script constructors are later work, so the host stands
  // in for building and dispatching them).
  FileStreamObject* listenedStream() {
    FileStreamObject* s = pin(newStream());
    ScriptObject* l = listener([](EventObject*) {});
    for (const char* type : {"ioError", "progress", "outputProgress", "complete", "close"})
      EXPECT_TRUE(s->addEventListener(str(type), l->asAtom(), false, 0, false));
    host.onStreamEvent = [this](FileStreamObject& owner, const FileStreamEvent& e) {
      if (!owner.hasEventListener(str(e.type))) return;
      EXPECT_EQ(e.errorId != 0, std::string(e.type) == "ioError");
      Seen event{e.type, e.errorId ? double(e.errorId) : e.first, e.second};
      seen.push_back(event);
      if (onEvent) onEvent(event);
    };
    return s;
  }
  size_t count(const std::string& type) {
    size_t n = 0;
    for (const Seen& e : seen) n += e.type == type;
    return n;
  }
  bool sawLast(const std::string& type) { return !seen.empty() && seen.back().type == type; }
  // Services the queue until no worker runs and nothing is queued.
  bool serviceUntilIdle() {
    return serviceUntil([&] {
      for (player::NetworkASync* t = host.queue.firstTarget(); t; t = t->nextTarget()) {
        if (!t->workerFinished()) return false;
      }
      return host.queue.isQueueEmpty();
    });
  }
  static std::string pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = char((i * 131 + i / 251) & 0xFF);
    return bytes;
  }
  std::string readAll(FileStreamObject* s, uint32_t count) {
    std::string out(count, '\0');
    if (count) s->stream()->read(out.data(), count);
    return out;
  }

  std::vector<Seen> seen;
  std::function<void(const Seen&)> onEvent;
};

TEST_F(FileStreamAsyncTest, ListenerFlagsFollowAddAndRemove) {
  run([&] {
    FileStreamObject* s = pin(newStream());
    ScriptObject* l = listener([](EventObject*) {});
    const struct {
      const char* type;
      bool (FileStreamObject::*flag)() const;
    } flags[] = {
        {"ioError", &FileStreamObject::hasIoErrorListeners},
        {"progress", &FileStreamObject::hasProgressListeners},
        {"complete", &FileStreamObject::hasCompleteListeners},
        {"close", &FileStreamObject::hasCloseListeners},
    };
    for (const auto& f : flags) {
      EXPECT_FALSE((s->*f.flag)()) << f.type;
      ASSERT_TRUE(s->addEventListener(str(f.type), l->asAtom(), false, 0, false));
      EXPECT_TRUE((s->*f.flag)()) << f.type;
      // A capture listener keeps the flag while the plain one goes.
      ASSERT_TRUE(s->addEventListener(str(f.type), l->asAtom(), true, 0, false));
      ASSERT_TRUE(s->removeEventListener(str(f.type), l->asAtom(), false));
      EXPECT_TRUE((s->*f.flag)()) << f.type;
      ASSERT_TRUE(s->removeEventListener(str(f.type), l->asAtom(), true));
      EXPECT_FALSE((s->*f.flag)()) << f.type;
    }
    // "outputProgress" and other types touch no flag.
    ASSERT_TRUE(s->addEventListener(str("outputProgress"), l->asAtom(), false, 0, false));
    ASSERT_TRUE(s->addEventListener(str("open"), l->asAtom(), false, 0, false));
    for (const auto& f : flags) EXPECT_FALSE((s->*f.flag)()) << f.type;
  });
}

TEST_F(FileStreamAsyncTest, MissingFileGivesOneIoErrorAndNoClose) {
  run([&] {
    FileStreamObject* s = listenedStream();
    s->openAsync(fileAt("missing"), mode("read"));
    ASSERT_TRUE(serviceUntilIdle());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, "ioError");
    EXPECT_EQ(seen[0].first, 3003.0);
    EXPECT_EQ(s->stream(), nullptr) << "the stream closed with the error";
    EXPECT_EQ(error([&] { s->readByte(); }).substr(0, 12), "IOError 2029");
  });
}

// "progress" with bytesLoaded growing to the size, then "complete";
// the bytes are all available unread; "close" follows close().
TEST_F(FileStreamAsyncTest, ReadingGivesProgressThenCompleteForEverySize) {
  const size_t sizes[] = {0, 1, 4095, 4096, 4097, 20000, 10u << 20};
  for (size_t size : sizes) {
    seen.clear();
    const std::string bytes = pattern(size);
    host.container.write("sized", bytes);
    run([&] {
      FileStreamObject* s = listenedStream();
      s->openAsync(fileAt("sized"), nullptr);
      ASSERT_TRUE(serviceUntil([&] { return count("complete") > 0; })) << size;
      EXPECT_TRUE(sawLast("complete")) << size;
      double loaded = 0;
      for (const Seen& e : seen) {
        if (e.type != "progress") continue;
        EXPECT_GE(e.first, loaded) << size;
        EXPECT_EQ(e.second, double(size)) << size;
        loaded = e.first;
      }
      EXPECT_EQ(loaded, double(size)) << size;
      EXPECT_EQ(count("progress") == 0, size == 0) << size;
      EXPECT_EQ(s->bytesAvailable(), uint32_t(size)) << size;
      EXPECT_TRUE(readAll(s, uint32_t(size)) == bytes) << size;
      s->close();
      ASSERT_TRUE(serviceUntil([&] { return count("close") > 0; })) << size;
      EXPECT_TRUE(sawLast("close")) << size;
      EXPECT_EQ(count("complete"), 1u) << size;
      EXPECT_EQ(count("ioError"), 0u) << size;
    });
  }
}

TEST_F(FileStreamAsyncTest, ReadAheadHoldsItsMarkAndReadingBelowItGoesOn) {
  const std::string bytes = pattern(40000);
  host.container.write("ahead", bytes);
  run([&] {
    FileStreamObject* s = listenedStream();
    s->setReadAhead(100);
    s->openAsync(fileAt("ahead"), mode("read"));
    ASSERT_TRUE(serviceUntil([&] { return s->bytesAvailable() >= 100; }));
    // The worker stops once the mark is reached: give it time to overshoot.
    for (int i = 0; i < 20; ++i) {
      serviceQueue();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const uint32_t held = s->bytesAvailable();
    EXPECT_GE(held, 100u);
    EXPECT_LE(held, 100u + 8191u);
    EXPECT_EQ(count("complete"), 0u);
    // Reading more than is buffered fails at once, taking nothing.
    EXPECT_EQ(error([&] { readAll(s, held + 1); }).substr(0, 13), "EOFError 2030");
    EXPECT_EQ(s->bytesAvailable(), held);
    // Below the mark the worker reads on, still at most a piece past it.
    std::string got = readAll(s, held - 99);
    ASSERT_TRUE(serviceUntil([&] { return s->bytesAvailable() > 99; }));
    EXPECT_LE(s->bytesAvailable(), 99u + 8192u);
    // Read to the end, piece by piece, as a script waiting for progress would.
    ASSERT_TRUE(serviceUntil([&] {
      got += readAll(s, s->bytesAvailable());
      return count("complete") > 0 && s->bytesAvailable() == 0;
    }));
    EXPECT_TRUE(got == bytes);
    EXPECT_EQ(s->position(), 40000.0);
  });
}

TEST_F(FileStreamAsyncTest, PositionZeroAfterCompleteReadsAgain) {
  host.container.write("again", pattern(5000));
  run([&] {
    FileStreamObject* s = listenedStream();
    s->openAsync(fileAt("again"), mode("read"));
    ASSERT_TRUE(serviceUntil([&] { return count("complete") == 1; }));
    readAll(s, 1000);
    s->setPosition(0);
    // The 4000 bytes left after the old position are gone; the worker may
    // already have read the file again from the start.
    EXPECT_TRUE(s->bytesAvailable() == 0u || s->bytesAvailable() == 5000u) << s->bytesAvailable();
    ASSERT_TRUE(serviceUntil([&] { return count("complete") == 2; }));
    EXPECT_EQ(s->bytesAvailable(), 5000u);
    // A move ahead inside the buffer drops the bytes before it.
    s->setPosition(4000);
    EXPECT_EQ(s->bytesAvailable(), 1000u);
    EXPECT_TRUE(readAll(s, 1000) == pattern(5000).substr(4000));
  });
}

// bytesPending falls to 0 with bytesTotal the bytes written; "close"
// comes once the bytes are in the file.
TEST_F(FileStreamAsyncTest, WritesReportOutputProgressAndCloseAfterTheBytes) {
  const std::string bytes = pattern(100000);
  run([&] {
    FileStreamObject* s = listenedStream();
    size_t inFileAtClose = 0;
    onEvent = [&](const Seen& e) {
      if (e.type == "close") inFileAtClose = bytesOf("a/written").size();
    };
    s->openAsync(fileAt("a/written"), mode("write"));
    s->stream()->write(bytes.data(), uint32_t(bytes.size()));
    EXPECT_EQ(s->position(), 100000.0);
    s->close();
    EXPECT_EQ(error([&] { s->writeByte(1); }).substr(0, 12), "IOError 2029");
    ASSERT_TRUE(serviceUntil([&] { return count("close") == 1; }));
    EXPECT_TRUE(sawLast("close"));
    ASSERT_GT(count("outputProgress"), 0u);
    double pending = 100000;
    for (const Seen& e : seen) {
      if (e.type != "outputProgress") continue;
      EXPECT_LT(e.first, pending);
      EXPECT_EQ(e.second, 100000.0);
      pending = e.first;
    }
    EXPECT_EQ(pending, 0.0);
    EXPECT_EQ(inFileAtClose, 100000u);
    EXPECT_TRUE(bytesOf("a/written") == bytes);
  });
}

TEST_F(FileStreamAsyncTest, UpdateReadsAfterItsWritesAndTruncates) {
  host.container.write("updated", "abcdefghij");
  run([&] {
    FileStreamObject* s = listenedStream();
    s->openAsync(fileAt("updated"), mode("update"));
    s->writeUTFBytes(str("XY"));
    ASSERT_TRUE(serviceUntil([&] { return count("complete") == 1; }));
    EXPECT_EQ(bytesOf("updated"), "XYcdefghij");
    EXPECT_EQ(s->position(), 2.0);
    EXPECT_EQ(s->bytesAvailable(), 8u);
    // A write drops as many bytes from the read buffer.
    s->writeByte('Q');
    EXPECT_EQ(s->bytesAvailable(), 7u);
    EXPECT_EQ(readAll(s, 7), "defghij");
    // Truncate on an idle stream takes effect with no further call.
    s->setPosition(4);
    s->truncate();
    ASSERT_TRUE(serviceUntil([&] { return bytesOf("updated") == "XYQd"; }));
    // APPEND refuses positions.
    s->openAsync(fileAt("updated"), mode("append"));
    EXPECT_EQ(error([&] { s->setPosition(0); }).substr(0, 26), "IllegalOperationError 2037");
    s->writeUTFBytes(str("!"));
    s->close();
    ASSERT_TRUE(serviceUntil([&] { return count("close") == 1; }));
    EXPECT_EQ(bytesOf("updated"), "XYQd!");
  });
}

// A stream the script lets go (re-opened here; collected alike) closes
// without events and still writes everything queued, however far its
// worker runs ahead of a main thread that no longer handles its reports.
TEST_F(FileStreamAsyncTest, DroppedStreamFinishesItsWrites) {
  const std::string bytes = pattern(3u << 20);
  run([&] {
    FileStreamObject* s = listenedStream();
    s->openAsync(fileAt("dropped"), mode("write"));
    for (size_t at = 0; at < bytes.size(); at += 1000)
      s->stream()->write(bytes.data() + at, uint32_t(std::min<size_t>(1000, bytes.size() - at)));
    host.container.write("other", "x");
    s->openAsync(fileAt("other"), mode("read"));
    ASSERT_TRUE(serviceUntil([&] { return count("complete") == 1; }));
    s->close();
    ASSERT_TRUE(serviceUntilIdle());
    EXPECT_TRUE(bytesOf("dropped") == bytes);
    EXPECT_EQ(count("outputProgress"), 0u) << "no event of the dropped stream";
    EXPECT_EQ(count("close"), 1u) << "only the second stream's";
  });
}

// The script object lives on while its stream can still tell it something
// (queued writes, a "close" to come to a listener) though the script holds
// it no more, and is collected once nothing is left to tell.
TEST_F(FileStreamAsyncTest, StreamKeepsItsObjectOnlyWhileEventsCanReachIt) {
  const std::string bytes = pattern(1u << 20);
  run([&] {
    gc::GCWeakRef* weak = nullptr;
    gc::GCRoot keepWeak(gc, &weak, sizeof weak);
    ScriptObject* l = listener([](EventObject*) {});
    host.onStreamEvent = [this](FileStreamObject&, const FileStreamEvent& e) { seen.push_back({e.type}); };
    [&]() __attribute__((noinline)) {
      FileStreamObject* s = newStream();
      ASSERT_TRUE(s->addEventListener(str("close"), l->asAtom(), false, 0, false));
      s->openAsync(fileAt("kept"), mode("write"));
      s->stream()->write(bytes.data(), uint32_t(bytes.size()));
      s->close();
      weak = gc::GC::getWeakRef(s);
    }
    ();
    const auto collect = [&] {
      gc::test::clobberStack();
      gc->collect(false);
      gc->collect(false);
    };
    collect();
    EXPECT_NE(weak->get(), nullptr) << "kept while its writes and its close are to come";
    ASSERT_TRUE(serviceUntil([&] { return count("close") == 1; }));
    collect();
    EXPECT_EQ(weak->get(), nullptr) << "let go once closed";
    EXPECT_TRUE(bytesOf("kept") == bytes);
  });
}

}  // namespace
}  // namespace velmora
