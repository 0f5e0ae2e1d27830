// The sampler: buffer sizing, the two-thirds callback, pseudo-frame names,
// stack, allocation and deletion records read back, and the collector's
// hooks.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "gc/collector/GC.h"
#include "gc/collector/GCCallback.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/debug/Sampler.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/errors/StackTrace.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/tests/SampleProfile.h"
#include "vm/core/tests/TraitsFixture.h"

namespace velmora::test {
namespace {

// The sizes the sampler asked for; sizes above the limit fail.
std::vector<size_t> gAsked;
size_t gLimit = 0;
void* limitedBuffer(size_t bytes) {
  gAsked.push_back(bytes);
  return bytes <= gLimit ? std::malloc(bytes) : nullptr;
}

// The function the sampler calls when its buffer runs low: counts its
// calls, then answers its result or throws.
class SampleCallback : public ScriptObject {
 public:
  SampleCallback(VTable* vtable, Atom result, bool throws)
      : ScriptObject(vtable, nullptr), result(result), throws(throws) {}
  Atom call(int32_t, Atom*) override {
    ++calls;
    if (throws) throwAtom(core(), kNullObjectAtom);
    return result;
  }
  Atom result;
  bool throws;
  int calls = 0;
};

class SamplerTest : public test::TraitsTestBase {
 protected:
  void SetUp() override {
    TraitsTestBase::SetUp();
    finish();
    vtable = hold(VTable::create(gc, type("Sampled", kBuiltinObject), nullptr, toplevel));
    sampler = new Sampler(core);
    gAsked.clear();
    gLimit = Sampler::kSmallestBuffer;
    sampler->setBufferAllocator(limitedBuffer);
    sampler->setTimerInterval(kHour);  // the tests raise the pending word themselves
  }
  static constexpr uint32_t kHour = 3600u * 1000 * 1000;
  void TearDown() override {
    delete sampler;
    TraitsTestBase::TearDown();
  }
  std::vector<SampleRecord> records() {
    uint64_t count = 0;
    const uint8_t* cursor = sampler->getSamples(&count);
    std::vector<SampleRecord> out(count);
    for (SampleRecord& record : out) Sampler::readSample(cursor, &record);
    return out;
  }
  SampleCallback* callback(Atom result, bool throws = false) {
    return hold(new (gc) SampleCallback(vtable, result, throws));
  }
  // Fills the buffer with stack samples until the sampler stops or has
  // called its callback.
  void sampleUntilLow(SampleCallback* function) {
    CallStackEntry frame(core, own("[frame]"));
    for (int i = 0; i < 1 << 20 && sampler->sampling() && function->calls == 0; ++i) {
      sampler->raisePending();
      sampler->takePendingSample();
    }
  }

  VTable* vtable = nullptr;
  Sampler* sampler = nullptr;
};

TEST_F(SamplerTest, BufferSizesHalveOnFailureDownToOneMegabyte) {
  struct Case {
    bool withCallback;
    size_t limit;
    size_t first, capacity;
  } cases[] = {
      {false, size_t{256} << 20, size_t{256} << 20, size_t{256} << 20},
      {true, size_t{16} << 20, size_t{16} << 20, size_t{16} << 20},
      {false, size_t{4} << 20, size_t{256} << 20, size_t{4} << 20},
      {true, size_t{1} << 20, size_t{16} << 20, size_t{1} << 20},
  };
  for (const Case& c : cases) {
    Sampler* s = new Sampler(core);
    gAsked.clear();
    gLimit = c.limit;
    s->setBufferAllocator(limitedBuffer);
    if (c.withCallback) s->setCallback(callback(kTrueAtom));
    s->startSampling();
    EXPECT_TRUE(s->sampling());
    EXPECT_EQ(gAsked.front(), c.first);
    EXPECT_EQ(s->capacity(), c.capacity);
    for (size_t i = 1; i < gAsked.size(); ++i) EXPECT_EQ(gAsked[i], gAsked[i - 1] / 2);
    delete s;
  }
  // Nothing of 1 MB: sampling is disabled for good.
  gLimit = 0;
  sampler->startSampling();
  EXPECT_FALSE(sampler->sampling());
  EXPECT_FALSE(sampler->enabled());
  EXPECT_EQ(gAsked.back(), Sampler::kSmallestBuffer);
  sampler->setEnabled(true, false);
  gLimit = Sampler::kSmallestBuffer;
  sampler->startSampling();
  EXPECT_TRUE(sampler->sampling());
}

TEST_F(SamplerTest, PseudoFrameNamesAreAddedOnce) {
  sampler->initSampling();
  sampler->initSampling();
  sampler->addFakeFrameName("[render]");
  sampler->addFakeFrameName("[render]");
  ASSERT_EQ(sampler->fakeNames().length(), 11u);
  EXPECT_EQ(sampler->fakeNames()[3], core->internConstantCString("[mark]"));
  EXPECT_EQ(sampler->lookupFakeFrameName("[render]"), core->internConstantCString("[render]"));
  EXPECT_EQ(sampler->lookupFakeFrameName("[never-interned]"), nullptr);
  // A disabled sampler adds nothing.
  sampler->setEnabled(false, false);
  sampler->addFakeFrameName("[io]");
  EXPECT_EQ(sampler->fakeNames().length(), 11u);
}

TEST_F(SamplerTest, StackSamplesCopyTheChainWhenDue) {
  sampler->startSampling();
  sampler->raisePending();
  core->samplePoint();  // an empty chain: nothing recorded, still due
  EXPECT_TRUE(sampler->samplePending());
  String* outerName = own("[outer]");
  String* innerName = own("[inner]");
  {
    CallStackEntry outer(core, outerName);
    CallStackEntry inner(core, innerName);
    core->samplePoint();
    EXPECT_FALSE(sampler->samplePending());
    core->samplePoint();  // not due
  }
  std::vector<SampleRecord> got = records();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].kind, kStackSample);
  ASSERT_EQ(got[0].depth, 2u);
  EXPECT_EQ(got[0].stack[0].name, reinterpret_cast<uintptr_t>(innerName));
  EXPECT_EQ(got[0].stack[1].name, reinterpret_cast<uintptr_t>(outerName));
  EXPECT_GT(got[0].time, 0u);
  // Leaving an entry is a sample point.
  {
    CallStackEntry outer(core, outerName);
    CallStackEntry inner(core, innerName);
    sampler->raisePending();
  }
  EXPECT_EQ(records().size(), 2u);
  EXPECT_EQ(records()[1].depth, 1u);
}

TEST_F(SamplerTest, AllocationAndDeletionRecords) {
  CallStackEntry frame(core, own("[alloc]"));
  sampler->startSampling();
  void* quiet = gc->alloc(24);  // not every allocation is recorded
  sampler->setSampleAllAllocations(true);
  void* plain = gc->alloc(40);
  sampler->setSampleAllAllocations(false);
  ScriptObject* typed = new (gc) SampleCallback(vtable, kTrueAtom, false);  // tells the sampler of itself
  gc::GC::freeObject(quiet);
  gc::GC::freeObject(plain);
  std::vector<SampleRecord> got = records();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].kind, kAllocationSample);
  EXPECT_EQ(got[0].object, plain);
  EXPECT_EQ(got[0].size, 40u);
  EXPECT_EQ(got[0].type, kSampleTypeNone);
  EXPECT_EQ(got[0].depth, 1u);
  EXPECT_EQ(got[1].kind, kTypedAllocationSample);
  EXPECT_EQ(got[1].object, typed);
  EXPECT_EQ(got[1].type, reinterpret_cast<uintptr_t>(vtable->traits));
  EXPECT_EQ(got[1].id, got[0].id + 1);
  // Only the object with an id leaves a deletion record.
  EXPECT_EQ(got[2].kind, kDeletionSample);
  EXPECT_EQ(got[2].id, got[0].id);
  EXPECT_EQ(got[2].depth, 0u);
  // A typed record reads a null object once the object is gone.
  delete typed;
  got = records();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[1].object, nullptr);
  EXPECT_EQ(got[3].kind, kDeletionSample);
  EXPECT_EQ(got[3].id, got[1].id);
}

// Stopping frees the buffer that typed records live in: an object freed
// afterwards must not write into it (the sanitizer build sees the write).
TEST_F(SamplerTest, AnObjectFreedAfterStoppingTouchesNoRecord) {
  CallStackEntry frame(core, own("[alloc]"));
  sampler->startSampling();
  ScriptObject* typed = new (gc) SampleCallback(vtable, kTrueAtom, false);
  uint64_t count = 0;
  sampler->getSamples(&count);
  ASSERT_EQ(count, 1u);
  sampler->stopSampling();
  delete typed;
  sampler->startSampling();
  sampler->getSamples(&count);
  EXPECT_EQ(count, 0u) << "the deletion of an object of the stopped run is not recorded";
  sampler->stopSampling();
}

// The collector calls the sampler only from its first start until a stop
// finds no object with an id alive: a core that never samples pays nothing.
TEST_F(SamplerTest, TheCollectorsHooksStandWhileSampledObjectsLive) {
  EXPECT_EQ(gc->sampler(), nullptr) << "made, never started";
  CallStackEntry frame(core, own("[alloc]"));
  sampler->startSampling();
  EXPECT_EQ(gc->sampler(), sampler);
  sampler->stopSampling();
  EXPECT_EQ(gc->sampler(), nullptr) << "nothing recorded lives";
  sampler->startSampling();
  ScriptObject* typed = new (gc) SampleCallback(vtable, kTrueAtom, false);
  sampler->stopSampling();
  EXPECT_EQ(gc->sampler(), sampler) << "the typed object keeps its id until it goes";
  delete typed;
  sampler->startSampling();
  void* reused = gc->alloc(sizeof(SampleCallback));  // may take the freed address
  uint64_t count = 0;
  sampler->getSamples(&count);
  EXPECT_EQ(count, 0u);
  gc::GC::freeObject(reused);
  sampler->getSamples(&count);
  EXPECT_EQ(count, 0u) << "the gone object's id left with it";
  sampler->stopSampling();
  EXPECT_EQ(gc->sampler(), nullptr);
}

TEST_F(SamplerTest, TheCallbackRunsWhenAThirdIsLeft) {
  struct Case {
    Atom result;
    bool throws;
    bool samplingAfter;
  } cases[] = {
      {kTrueAtom, false, true},
      {kUndefinedAtom, false, true},
      {kFalseAtom, false, false},  // false stops
      {kTrueAtom, true, false},    // so does a throw, which goes no further
  };
  for (const Case& c : cases) {
    SampleCallback* function = callback(c.result, c.throws);
    sampler->setCallback(function);
    sampler->startSampling();
    sampleUntilLow(function);
    EXPECT_EQ(function->calls, 1);
    EXPECT_EQ(sampler->sampling(), c.samplingAfter);
    if (c.samplingAfter) {
      // It was called before a third plus one record was left, not later.
      uint64_t count = 0;
      const uint8_t* start = sampler->getSamples(&count);
      const uint8_t* cursor = start;
      SampleRecord record;
      for (uint64_t i = 0; i < count; ++i) Sampler::readSample(cursor, &record);
      size_t left = sampler->capacity() - size_t(cursor - start);
      EXPECT_LT(left, sampler->capacity() / 3 + Sampler::recordBytes(1));
      EXPECT_GE(left + Sampler::recordBytes(1), sampler->capacity() / 3);
    }
    sampler->stopSampling();
  }
  // Without a callback a full buffer stops sampling.
  sampler->setCallback(nullptr);
  sampler->startSampling();
  SampleCallback* never = callback(kTrueAtom);
  sampleUntilLow(never);
  EXPECT_FALSE(sampler->sampling());
  EXPECT_EQ(never->calls, 0);
}

TEST_F(SamplerTest, StopAndClearAdvanceTheGeneration) {
  sampler->startSampling();
  {
    CallStackEntry frame(core, own("[frame]"));
    sampler->raisePending();
    sampler->takePendingSample();
  }
  uint64_t count = 0;
  sampler->getSamples(&count);
  EXPECT_EQ(count, 1u);
  sampler->clearSamples();
  sampler->getSamples(&count);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(sampler->generation(), 1u);
  sampler->pauseSampling();
  EXPECT_FALSE(sampler->sampling());
  EXPECT_NE(sampler->getSamples(&count), nullptr) << "pausing keeps the buffer";
  sampler->stopSampling();
  EXPECT_EQ(sampler->getSamples(&count), nullptr);
  EXPECT_EQ(sampler->generation(), 2u);
}

// A name that only a buffered record still holds: counted, so that no reap
// destroys it, and marked, so that no sweep frees it, until the records are
// cleared, which gives the count back.
TEST_F(SamplerTest, BufferedRecordsKeepTheirFramesNames) {
  sampler->startSampling();
  String* name = core->newStringFromLatin1("[held by a record]");
  {
    CallStackEntry frame(core, name);
    sampler->raisePending();
    sampler->takePendingSample();
  }
  EXPECT_EQ(name->referenceCount(), 1u);
  gc->zct().reap(false);  // the stacks not scanned: only counts keep it
  ASSERT_NE(*gc::RCObject::countWordOf(name), 0u) << "reaped";
  gc->collect(false);  // nor marks but the records'
  ASSERT_NE(*gc::RCObject::countWordOf(name), 0u) << "swept";
  const std::vector<SampleRecord> got = records();
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(got[0].stack[0].name, reinterpret_cast<uintptr_t>(name));
  EXPECT_EQ(std::string(Utf8StringCopy(name).c_str()), "[held by a record]");
  sampler->clearSamples();
  EXPECT_EQ(name->referenceCount(), 0u);
}

// ---- a profile of a collection ----

// The heap's clock raises the sampler's pending word at each reading, as a
// timer would that fires at every one: a sample falls due in each phase of
// the collector that reads the clock, and is taken at the phase's next
// sample moment.
class TickingClock : public gc::GCClock {
 public:
  uint64_t nanos() override {
    if (sampler) sampler->raisePending();
    return now += 1000000;
  }
  Sampler* sampler = nullptr;
  uint64_t now = 0;
};

struct Scrap : gc::GCPlainObject {
  uint64_t word = 0;
};
// Garbage whose destructor allocates (destructors may): a sample moment in
// the sweep that finalises it, and in the reap that frees the counted kind.
struct AllocatingFinalized : gc::GCFinalizedPlainObject {
  ~AllocatingFinalized() override { (void)new (gc::GC::gcOf(this)) Scrap; }
};
struct AllocatingCounted : gc::RCObject {
  AllocatingCounted() { startCounting(); }
  ~AllocatingCounted() override { (void)new (gc::GC::gcOf(this)) Scrap; }
};

__attribute__((noinline)) void makeAllocatingGarbage(gc::GC* gc) {
  for (int i = 0; i < 20; ++i) {
    (void)new (gc) AllocatingFinalized;
    (void)new (gc) AllocatingCounted;
  }
}

class CollectionProfileTest : public CoreTest {
 protected:
  CollectionProfileTest() {
    mode = gc::kGCModeIncremental;
    config.gcStressInterval = 0;
    config.clock = &clock;
  }
  void SetUp() override {
    CoreTest::SetUp();
    profile.emplace(core);
    clock.sampler = profile->sampler;
  }
  void TearDown() override {
    clock.sampler = nullptr;
    profile.reset();
    CoreTest::TearDown();
  }
  TickingClock clock;
  std::optional<SampleProfile> profile;
};

// The samples taken while the collector reaps, marks and sweeps stand under
// its pseudo-frames, in that order; none stays open afterwards.
TEST_F(CollectionProfileTest, SamplesOfACollectionStandUnderItsPhaseFrames) {
  makeAllocatingGarbage(gc);
  gc->collect(false);
  std::vector<SampleProfile::Stack> phases;
  for (const SampleProfile::Stack& stack : profile->stacks()) {
    if (phases.empty() || phases.back() != stack) phases.push_back(stack);
  }
  EXPECT_EQ(phases, (std::vector<SampleProfile::Stack>{{"[reap]"}, {"[mark]"}, {"[sweep]"}}));
  EXPECT_EQ(core->callStack, nullptr);
}

// The head of the core's call stack when the collector calls back before a
// reap and before a sweep.
class StackWatcher : public gc::GCCallback {
 public:
  StackWatcher(gc::GC* gc, AvmCore* core) : gc::GCCallback(gc), m_core(core) {}
  void beforeReap() override { heads.push_back(headName()); }
  void beforeSweep() override { heads.push_back(headName()); }
  std::vector<std::string> heads;

 private:
  std::string headName() const {
    const CallStackEntry* head = m_core->callStack;
    return head && head->name ? Utf8StringCopy(head->name).c_str() : "";
  }
  AvmCore* m_core;
};

// The phase frames stand on the call stack while the sampler runs, and
// only then.
TEST_F(CollectionProfileTest, PhaseFramesStandOnlyWhileTheSamplerRuns) {
  profile->sampler->addFakeFrameName("[outer]");  // the sampler's list keeps the name alive
  CallStackEntry outer(core, profile->sampler->lookupFakeFrameName("[outer]"));
  StackWatcher watcher(gc, core);
  makeAllocatingGarbage(gc);
  gc->collect(false);
  EXPECT_EQ(watcher.heads, (std::vector<std::string>{"[reap]", "[sweep]"}));
  EXPECT_EQ(core->callStack, &outer);

  profile->sampler->pauseSampling();
  watcher.heads.clear();
  makeAllocatingGarbage(gc);
  gc->collect(false);
  EXPECT_EQ(watcher.heads, (std::vector<std::string>{"[outer]", "[outer]"}));
  EXPECT_EQ(core->callStack, &outer);
}

}  // namespace
}  // namespace velmora::test
