// The runtime a VM test runs on, made as members in order: the heap and its
// collector (gc::test::TestCollector), the heap entry and the collector
// scope, a TestCore (an AvmCore with the embedding's operations) with its
// console, the builtin block loaded into it and a top level without a
// block, kept by a root. Each part is optional (Options) and needs the ones before it; stop()
// takes them down in reverse order and copes with parts a test already
// destroyed itself (a null core or collector).
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gc/roots/GCRoot.h"
#include "gc/heap/HeapEntry.h"
#include "gc/tests/GCFixture.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/runtime/Toplevel.h"

namespace velmora::test {

// The embedding's operations for tests: a fixed default API and handlers
// that count their calls.
class TestCore : public AvmCore {
 public:
  explicit TestCore(gc::GC* gc) : AvmCore(gc) {}
  uint32_t defaultApiVersion() override { return 1; }
  void interrupt(MethodEnv*, int32_t) override { events.push_back('i'); }
  void stackOverflow(MethodEnv*) override { events.push_back('o'); }
  // The top levels made raise errors as the test asks (TestToplevel).
  Toplevel* createToplevel(AbcEnv* abcEnv) override;
  // The profiler initBuiltinPool gives the core (none unless a test sets
  // one before it calls initBuiltinPool itself; the core deletes it).
  Profiler* createProfiler() override { return profilerToMake; }
  Profiler* profilerToMake = nullptr;

  // What the test sees of an error raised on one of its top levels: the
  // catcher first (it usually throws a record of the class and id), then,
  // if it returns, the machine's own raising, or with errorsAsText only the
  // text ("TypeError: Error #1009") in place of an object of the class.
  using ErrorCatcher = void (*)(AvmCore* core, Toplevel* toplevel, ErrorClass errorClass, int32_t id,
                                String* arg1, String* arg2, String* arg3);
  ErrorCatcher errorCatcher = nullptr;
  bool errorsAsText = false;
  std::string events;  // 'i' for each interrupt, 'o' for each overflow
};

// The top level of a test core: raises through the core's catcher and
// switch.
class TestToplevel : public Toplevel {
 public:
  using Toplevel::Toplevel;
  void raiseErrorObject(ErrorClass errorClass, int32_t id, String* arg1, String* arg2,
                        String* arg3) override {
    auto* test = static_cast<TestCore*>(core());
    if (test->errorCatcher) test->errorCatcher(test, this, errorClass, id, arg1, arg2, arg3);
    if (!test->errorsAsText) Toplevel::raiseErrorObject(errorClass, id, arg1, arg2, arg3);
  }
};

inline Toplevel* TestCore::createToplevel(AbcEnv* abcEnv) { return new (gc()) TestToplevel(this, abcEnv); }

class TestRuntime {
 public:
  struct Options {
    bool core = true;                 // false: only the heap and the collector
    OutputStream* console = nullptr;  // the core's console when set
    // Loaded into the core when set; a raise leaves builtinsRaised set.
    std::optional<BuiltinBlockTables> builtins;
    bool toplevel = false;  // a top level without a block, kept by a root
  };

  // The options, and the collector's configuration and mode, may change
  // until start.
  // The scope's leave can no longer throw once stop has run.
  ~TestRuntime() noexcept {}

  void start() {
    collector.start();
    if (!collector.gc || !options.core) return;
    entry.emplace();
    ASSERT_TRUE(entry->entered());
    scope.emplace(collector.gc);
    core = new TestCore(collector.gc);
    if (options.console) core->setConsoleStream(options.console);
    if (options.builtins) {
      runProtected(
          core, [&] { core->initBuiltinPool(*options.builtins); },
          [&](Exception*) { builtinsRaised = true; });
    }
    if (options.toplevel) {
      toplevel = core->createToplevel(nullptr);
      toplevelRoot.emplace(collector.gc, &toplevel, sizeof toplevel);
    }
  }
  void stop() {
    toplevelRoot.reset();
    toplevel = nullptr;
    delete core;
    core = nullptr;
    scope.reset();
    entry.reset();
    collector.stop();
  }

  Options options;
  gc::test::TestCollector collector;
  std::optional<gc::HeapEntry> entry;
  std::optional<gc::GCScope> scope;
  TestCore* core = nullptr;
  bool builtinsRaised = false;
  Toplevel* toplevel = nullptr;
  std::optional<gc::GCRoot> toplevelRoot;
};

}  // namespace velmora::test
