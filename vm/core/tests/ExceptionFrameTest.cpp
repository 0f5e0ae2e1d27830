// Exception frames: what a landing and a normal leave restore, and that the
// out-of-memory abort is not an ActionScript exception.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gc/heap/HeapEntry.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/errors/StackTrace.h"
#include "vm/core/tests/CoreFixture.h"

namespace velmora::test {
namespace {

// The core's chains and the collector's stack-memory top at one moment.
struct Chains {
  ExceptionFrame* frame;
  CallStackEntry* callStack;
  MethodFrameRecord* methodFrame;
  void* stackTop;
  bool operator==(const Chains&) const = default;
};

// Counts the entering hook: control entering the machine from outside.
class HookCore : public test::TestCore {
 public:
  using TestCore::TestCore;
  void enteringHook() override { ++entries; }
  int entries = 0;
};

class ExceptionFrameTest : public test::CoreTest {
 protected:
  void SetUp() override {
    test::CoreTest::SetUp();
    delete core;
    core = hookCore = new HookCore(gc);
  }
  Chains chains() const {
    return {core->exceptionFrame, core->callStack, core->currentMethodFrame, gc->stackMemoryTop()};
  }
  // What a compiled method's prologue does; the exception skips the epilogue.
  void enterMethod(MethodFrameRecord& record) {
    record = {core->currentMethodFrame, 0x1000};
    core->currentMethodFrame = &record;
  }
  void* stackMemory(size_t bytes) {
    gc::StackMemoryMarker marker;
    return gc->allocStackMemory(bytes, &marker);
  }
  [[noreturn]] void throwValue(Atom value) {
    auto* exception = new (gc) Exception(value, nullptr);
    exceptionFrameThrow(core->exceptionFrame, exception);
  }

  HookCore* hookCore = nullptr;
};

TEST_F(ExceptionFrameTest, OnlyTheFirstFrameOnAnEmptyChainCallsTheEnteringHook) {
  {
    ExceptionFrame outer(core);
    ExceptionFrame nested(core);
    EXPECT_EQ(hookCore->entries, 1);
  }
  ExceptionFrame again(core);
  EXPECT_EQ(hookCore->entries, 2);
}

// Each level records the chains as its frame links them, makes running state
// of its own that only the landing undoes (a call-stack entry it never
// closes, a method frame, stack memory large enough to open a new segment)
// and descends; the deepest throws. Each handler checks its chains before
// anything else and throws the record on outward.
TEST_F(ExceptionFrameTest, ThrowThroughNestedRegionsRestoresEveryChain) {
  constexpr int kLevels = 4;
  CallStackEntry outside(core, own("outside"));
  MethodFrameRecord outsideMethod;
  enterMethod(outsideMethod);
  stackMemory(64);
  const Chains before = chains();
  int landings = 0;
  CallStackEntry opened[kLevels + 1];

  auto level = [&](auto& self, int depth) -> void {
    Chains atLink{};
    runProtected(
        core,
        [&] {
          atLink = {core->exceptionFrame->previous, core->callStack, core->currentMethodFrame,
                    gc->stackMemoryTop()};
          callStackEntryEnterNamed(&opened[depth], core, own("level"));
          MethodFrameRecord method;
          enterMethod(method);
          stackMemory(4000);
          if (depth == kLevels) throwValue(makeIntAtom(42));
          self(self, depth + 1);
        },
        [&](Exception* exception) {
          EXPECT_EQ(chains(), atLink) << "level " << depth;
          EXPECT_EQ(exception, core->exceptionAddr);
          EXPECT_EQ(exception->value(), makeIntAtom(42));
          ++landings;
          if (depth > 1) exceptionFrameThrow(core->exceptionFrame, exception);
        });
  };
  level(level, 1);

  EXPECT_EQ(landings, kLevels);
  EXPECT_EQ(chains(), before);
}

TEST_F(ExceptionFrameTest, AnUncatchableThrowPassesCatchAllsToTheEntry) {
  const Chains before = chains();
  std::string landed;
  Exception* taken = nullptr;
  runProtectedEntry(
      core,
      [&] {
        runProtected(
            core,
            [&] {
              runProtected(
                  core,
                  [&] {
                    auto* record = new (gc) Exception(makeIntAtom(7), nullptr);
                    record->setFlags(Exception::kUncatchable);
                    exceptionFrameThrow(core->exceptionFrame, record);
                  },
                  [&](Exception*) { landed += "inner "; });
            },
            [&](Exception*) { landed += "outer "; });
      },
      [&](Exception* exception) { taken = exception; });
  EXPECT_EQ(landed, "") << "no catch-all takes it";
  ASSERT_NE(taken, nullptr);
  EXPECT_FALSE(taken->catchable());
  EXPECT_EQ(taken->value(), makeIntAtom(7));
  EXPECT_EQ(chains(), before);

  // A catchable throw still lands in the innermost region.
  runProtectedEntry(
      core,
      [&] {
        runProtected(
            core, [&] { throwValue(makeIntAtom(8)); }, [&](Exception*) { landed += "inner"; });
      },
      [&](Exception*) { landed += " entry"; });
  EXPECT_EQ(landed, "inner");
}

TEST_F(ExceptionFrameTest, NormalLeaveRestoresAllButTheCallStack) {
  MethodFrameRecord method;
  const Chains before = chains();
  bool handled = false;
  runProtected(
      core,
      [&] {
        enterMethod(method);
        stackMemory(5000);
      },
      [&](Exception*) { handled = true; });
  EXPECT_FALSE(handled);
  EXPECT_EQ(chains(), before);

  // Leave does not touch the call-stack head: the region closes its own
  // entries before it ends.
  ExceptionFrame frame(core);
  CallStackEntry opened(core, own("opened"));
  exceptionFrameLeave(&frame);
  EXPECT_FALSE(frame.linked());
  EXPECT_EQ(core->callStack, &opened);
  EXPECT_EQ(core->exceptionFrame, nullptr);
}

TEST_F(ExceptionFrameTest, LeavingAFrameThatIsNotLinkedChangesNothing) {
  ExceptionFrame outer(core);
  ExceptionFrame left(core);
  exceptionFrameLeave(&left);
  MethodFrameRecord method;
  enterMethod(method);
  CallStackEntry entry(core, own("entry"));
  stackMemory(3000);

  const Chains now = chains();
  ExceptionFrame neverLinked;
  exceptionFrameLeave(&neverLinked);
  exceptionFrameLeave(&left);  // a second leave
  EXPECT_EQ(chains(), now);
  EXPECT_EQ(core->exceptionFrame, &outer);
}

// The frame boundary: the report sees the chains as they were at the
// boundary, a throwing report is dropped, an uncatchable throw is taken too,
// and the value form answers undefined after a catch.
TEST_F(ExceptionFrameTest, FrameBoundaryReportsOnceAndNothingEscapes) {
  const Chains before = chains();
  std::vector<Atom> reported;
  MethodFrameRecord method;
  auto throwing = [&](uint32_t flags) {
    return [&, flags]() -> Atom {
      enterMethod(method);
      stackMemory(6000);
      CallStackEntry entry(core, own("callback"));
      auto* record = new (gc) Exception(makeIntAtom(int32_t(reported.size()) + 1), nullptr);
      record->setFlags(flags);
      exceptionFrameThrow(core->exceptionFrame, record);
    };
  };
  auto report = [&](Exception* exception) {
    // The report runs inside a guard frame of its own; the rest is as it
    // was at the boundary.
    Chains now = chains();
    EXPECT_NE(now.frame, nullptr);
    now.frame = before.frame;
    EXPECT_EQ(now, before);
    reported.push_back(exception->value());
    throwValue(makeIntAtom(99));  // dropped
  };
  EXPECT_EQ(valueAtFrameBoundary(core, throwing(0), report), kUndefinedAtom);
  EXPECT_FALSE(runAtFrameBoundary(
      core, [&] { throwing(Exception::kUncatchable)(); }, report));
  EXPECT_EQ(reported, (std::vector<Atom>{makeIntAtom(1), makeIntAtom(2)}));
  EXPECT_EQ(chains(), before);

  EXPECT_EQ(valueAtFrameBoundary(
                core, [] { return makeIntAtom(5); }, report),
            makeIntAtom(5));
  EXPECT_EQ(reported.size(), 2u);
}

// The abort is not an ActionScript exception: no handler runs, and the
// frames it unwinds take themselves off the chain on the way out.
TEST_F(ExceptionFrameTest, OutOfMemoryAbortPassesThroughCatchSites) {
  const Chains before = chains();
  int handlers = 0;
  auto region = [&](auto&& body) { runProtected(core, body, [&](Exception*) { ++handlers; }); };
  MethodFrameRecord method;
  EXPECT_THROW(region([&] {
                 enterMethod(method);
                 stackMemory(6000);
                 region([&] {
                   CallStackEntry entry(core, own("inner"));
                   throw gc::HeapAbort{};
                 });
               }),
               gc::HeapAbort);
  EXPECT_EQ(handlers, 0);
  EXPECT_EQ(chains(), before);
}

}  // namespace
}  // namespace velmora::test
