// The sampling profiler: buffer management, the timer thread, the record
// writers and reader, and the collector's hooks.
#include "vm/core/debug/Sampler.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <type_traits>

#include "base/Check.h"
#include "gc/collector/GC.h"
#include "gc/heap/HeapEntry.h"
#include "gc/barriers/WriteBarrier.h"
#include "platform/threads/TimeServices.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/objects/ScriptObject.h"

namespace velmora {
namespace {

// The record's fixed head: time, kind and depth.
struct SampleHead {
  uint64_t time;
  uint32_t kind;
  uint32_t depth;
};
// What an allocation sample keeps after its stack.
struct AllocationTail {
  // The id is the value deletion samples repeat, which lets a reader pair an object's allocation
  // with its end even after the address has been reused.
  uint64_t id;
  // Set to zero in place once the object of a typed record is freed, through the address that
  // m_liveSamples keeps of this word.
  uintptr_t object;
  uintptr_t type;
  uint64_t size;
};
// Follows the head directly, because a deletion sample has depth 0 and no stack. The record takes
// 16 + 16 = 32 bytes.
struct DeletionTail {
  uint64_t id;
  uint64_t size;
};
// With 8-byte pointers this is 16 + 32 = 48, exactly the fixed room recordBytes counts, so a field
// added to either struct must raise kRecordFixedBytes too.
static_assert(sizeof(SampleHead) + sizeof(AllocationTail) <= Sampler::kRecordFixedBytes);
static_assert(sizeof(StackTraceElement) % 8 == 0, "records stay 8-byte aligned");

// The pseudo-frames of the collector's phases, by gc::GCPhase.
constexpr const char* kPhaseFrameNames[gc::kGCPhaseCount] = {"[mark]", "[sweep]", "[reap]"};

// These names have to be interned before any frame asks for them, since both lookupFakeFrameName
// and enterPhase only find interned strings and never create one.
constexpr const char* kBuiltinFakeNames[] = {
    "XML",        "Array",    "Date",       kPhaseFrameNames[0],   kPhaseFrameNames[1], kPhaseFrameNames[2],
    "[generate]", "[verify]", "[newclass]", "[activation-object]",
};

// stopSampling gives the buffer back with std::free, so an allocator put in its place must return
// memory that std::free accepts.
void* mallocBuffer(size_t bytes) { return std::malloc(bytes); }

// An allocation sample's tail, after its head and stack.
template <class Head>
auto* allocationTail(Head* head) {
  // Constness follows the head's, so one function serves both recordAllocationType, which rewrites
  // a tail, and readSample, which only reads it.
  constexpr bool kConst = std::is_const_v<Head>;
  using Byte = std::conditional_t<kConst, const uint8_t, uint8_t>;
  using Tail = std::conditional_t<kConst, const AllocationTail, AllocationTail>;
  return reinterpret_cast<Tail*>(reinterpret_cast<Byte*>(head + 1) + head->depth * sizeof(StackTraceElement));
}

// Writes the chain's elements and counts their names: a record may be read
// long after its frames are gone, so the names must outlive them (see
// releaseRecordedNames and beforeSweep).
StackTraceElement* writeStack(const CallStackEntry* entry, StackTraceElement* out) {
  for (; entry; entry = entry->next) {
    stackTraceElementOf(*entry, out);
    // An element with the marker takes no counts. forEachRecordedFrame skips the same elements,
    // which keeps the increments here and the decrements in releaseRecordedNames in balance.
    if (out->info != StackTraceElement::kFunctionIdMarker) {
      gc::rcIncrement(reinterpret_cast<const void*>(out->name));
      gc::rcIncrement(reinterpret_cast<const void*>(out->fileName));
    }
    ++out;
  }
  return out;
}

}  // namespace

Sampler::Sampler(AvmCore* core)
    : gc::GCRoot(core->gc()), m_core(core), m_fakeNames(core->gc(), 128), m_allocateBuffer(mallocBuffer) {
  core->setSampler(this);
}

Sampler::~Sampler() {
  if (m_enabled) stopSampling();
  // stopSampling leaves the collector's hook in place while recorded objects live, and does
  // nothing when disabled, so the hook is taken out here in any case. The comparison leaves
  // another sampler's registration alone.
  if (m_core->gc()->sampler() == this) m_core->gc()->setSampler(nullptr);
  if (m_core->sampler() == this) m_core->setSampler(nullptr);
  gc::rcSlotAssignPlain(&m_callback, nullptr);
}

void Sampler::addFakeFrameName(const char* text) {
  if (!m_enabled) return;
  String* name = m_core->internConstantCString(text);
  // Interned strings are equal only when they are the same object, so comparing pointers is enough
  // to keep duplicates out.
  for (uint32_t i = 0; i < m_fakeNames.length(); ++i) {
    if (m_fakeNames[i] == name) return;
  }
  m_fakeNames.insert(m_fakeNames.length(), name);
}

void Sampler::initSampling() {
  if (!m_enabled) return;
  // The names go in before sampling can start, so that the first frames opened under it already
  // find theirs.
  for (const char* name : kBuiltinFakeNames) addFakeFrameName(name);
  if (m_autoStart) startSampling();
}

String* Sampler::lookupFakeFrameName(const char* text) {
  // The due sample belongs to the time before the new frame opens, so it is taken while the stack
  // doesn't yet show that frame.
  if (samplePending()) takePendingSample();
  return m_core->findInternedUtf8(text);
}

// Also resumes after a pause: the buffer, the write position and the timer are then still there,
// and new records follow the old ones.
void Sampler::startSampling() {
  if (!m_enabled || m_sampling) return;
  if (!m_buffer) {
    // Without a callback the sizes tried run 256, 128, 64 and so on down to 1 MiB; with one they
    // start at 16 MiB. The first that can be had is kept.
    for (size_t size = m_callback ? kBufferWithCallback : kBufferWithoutCallback; size >= kSmallestBuffer;
         size /= 2) {
      if (void* buffer = m_allocateBuffer(size)) {
        m_buffer = static_cast<uint8_t*>(buffer);
        m_capacity = size;
        break;
      }
    }
    if (!m_buffer) {
      // When even the smallest size fails the sampler disables itself, so later starts return at
      // once until setEnabled turns it on again.
      m_enabled = false;
      m_autoStart = false;
      return;
    }
    m_write = m_buffer;
  }
  m_sampling = true;
  m_core->gc()->setSampler(this);
  if (!m_timer) {
    m_timer = new Timer(&m_pending, m_timerInterval);
    m_timer->thread = std::thread(timerMain, m_timer);
  }
}

void Sampler::timerMain(Timer* timer) {
  std::unique_lock<std::mutex> hold(timer->lock);
  while (!timer->stop) {
    // wait_for returns false only when the interval ran out with no stop asked, and that raises
    // the word. Intervals that pass before the core's thread looks merge into one due sample.
    if (!timer->wake.wait_for(hold, std::chrono::microseconds(timer->intervalMicros),
                              [timer] { return timer->stop; }))
      timer->pending->store(1, std::memory_order_relaxed);
  }
}

void Sampler::stopSampling() {
  if (!m_enabled) return;
  if (m_timer) {
    {
      // Setting the flag under the lock keeps the thread from missing the wake between testing the
      // flag and going to sleep.
      std::lock_guard<std::mutex> hold(m_timer->lock);
      m_timer->stop = true;
    }
    m_timer->wake.notify_one();
    // The thread uses the timer's lock and flag until it returns, so the record can be deleted
    // only after the join.
    m_timer->thread.join();
    delete m_timer;
    m_timer = nullptr;
  }
  // Walks the records by m_buffer and m_sampleCount, so it must come before the buffer is freed
  // and the count reset.
  releaseRecordedNames();
  std::free(m_buffer);
  m_buffer = m_write = m_lastRecord = nullptr;
  // The live records pointed into the freed buffer: a later deletion must
  // not clear their object words.
  forgetLiveSamples();
  m_capacity = 0;
  m_sampling = false;
  m_sampleCount = 0;
  // Changes whenever the buffered records are dropped, here and in clearSamples, so a holder of an
  // older generation can tell that its cursors and stacks are no longer valid.
  ++m_generation;
  // The collector's hooks stay while objects recorded with an id live, so
  // each one's id leaves with it; without any they cost nothing.
  if (m_objectIds.live() == 0 && m_core->gc()->sampler() == this) m_core->gc()->setSampler(nullptr);
}

void Sampler::forgetLiveSamples() {
  m_liveSamples.~PointerTable();
  new (&m_liveSamples) gc::PointerTable(2048);
}

// Keeps the buffer, the timer and m_objectIds, so an object recorded before the clearing still
// gets its deletion sample afterwards. m_lastRecord is reset because its place will be
// overwritten.
void Sampler::clearSamples() {
  releaseRecordedNames();
  m_write = m_buffer;
  m_lastRecord = nullptr;
  forgetLiveSamples();
  m_sampleCount = 0;
  ++m_generation;
}

// Only the flag drops. A pending word raised meanwhile stays up, since takePendingSample returns
// before lowering it, and is served after the resumption.
void Sampler::pauseSampling() {
  if (m_enabled && m_sampling) m_sampling = false;
}

void Sampler::setCallback(ScriptObject* callback) { gc::rcSlotAssignPlain(&m_callback, callback); }

uint32_t Sampler::currentDepth() const { return m_core->callStack ? m_core->callStack->depth : 0; }

bool Sampler::ensureRoom(bool allowCallback) {
  size_t need = recordBytes(currentDepth());
  gc::GC* gc = m_core->gc();
  // The callback runs once less than a third of the buffer would remain after this record: with 16
  // MiB, when under about 5.3 MiB plus the record is free. It runs script, so it is kept out of a
  // sweep or a reaping, and m_inCallback stops it from nesting.
  if (m_callback && allowCallback && !m_inCallback &&
      size_t(m_buffer + m_capacity - m_write) < need + m_capacity / 3 && !gc->sweepInProgress() &&
      !gc->zct().reaping()) {
    m_inCallback = true;
    // Nothing the callback itself allocates or calls is recorded while the flag is down.
    pauseSampling();
    bool keepGoing = false;
    // A callback that throws stops sampling; an uncatchable throw (the
    // terminal script timeout) goes on to the native entry.
    struct InCallback {
      bool& flag;
      ~InCallback() { flag = false; }
    } inCallback{m_inCallback};
    runProtected(
        m_core,
        [&] {
          Atom receiver = kNullObjectAtom;
          keepGoing = m_callback->call(0, &receiver) != kFalseAtom;
        },
        [](Exception*) {});
    // Any result but false resumes at the current write position. Resuming frees no room by
    // itself; that takes a clearSamples during the callback.
    if (keepGoing) startSampling();
    else stopSampling();
  }
  if (!m_sampling) return false;
  // Measured afresh, because the callback may have moved m_write. Stopping on a full buffer frees
  // it together with every record in it.
  if (size_t(m_buffer + m_capacity - m_write) < need) {
    stopSampling();
    return false;
  }
  return true;
}

// The caller must have had ensureRoom's consent. m_write is left just after the stack, where
// recordAllocation appends its tail.
uint8_t* Sampler::writeStackSample(uint32_t kind) {
  uint8_t* record = m_write;
  auto* head = reinterpret_cast<SampleHead*>(record);
  head->time = platform::getMicroseconds();
  head->kind = kind;
  head->depth = currentDepth();
  m_write = reinterpret_cast<uint8_t*>(
      writeStack(m_core->callStack, reinterpret_cast<StackTraceElement*>(head + 1)));
  return record;
}

void Sampler::takePendingSample() {
  if (!m_sampling || !m_core->callStack || !ensureRoom(true)) return;
  writeStackSample(kStackSample);
  m_pending.store(0, std::memory_order_relaxed);
  ++m_sampleCount;
}

void Sampler::recordAllocation(const void* object, size_t size, bool forced) {
  if (!m_sampling || !(forced || m_sampleAllAllocations) || !ensureRoom(!forced)) return;
  m_lastRecord = writeStackSample(kAllocationSample);
  uint64_t id = m_nextObjectId++;
  m_objectIds.put(reinterpret_cast<uintptr_t>(object), static_cast<uint32_t>(id));
  auto* tail = reinterpret_cast<AllocationTail*>(m_write);
  *tail = {id, reinterpret_cast<uintptr_t>(object), kSampleTypeNone, size};
  m_write = reinterpret_cast<uint8_t*>(tail + 1);
  ++m_sampleCount;
}

// When plain allocations aren't sampled, the allocation has left no record, so one is written now,
// with size 0 because the size isn't known here.
void Sampler::recordAllocationType(const void* object, uintptr_t type) {
  if (!m_sampling) return;
  if (!m_sampleAllAllocations) {
    m_sampleAllAllocations = true;
    recordAllocation(object, 0, true);
    m_sampleAllAllocations = false;
  }
  // The forced record may have found the buffer full and stopped sampling, which leaves no last
  // record to change.
  if (!m_sampling || !m_lastRecord) return;
  // The allocation's record becomes a typed one in place: the object is
  // made right after its allocation, under the same stack.
  auto* head = reinterpret_cast<SampleHead*>(m_lastRecord);
  auto* tail = allocationTail(head);
  if (tail->object != reinterpret_cast<uintptr_t>(object)) return;  // its allocation went unrecorded
  head->kind = kTypedAllocationSample;
  tail->type = type;
  m_liveSamples.put(tail->object, reinterpret_cast<uintptr_t>(&tail->object));
}

void Sampler::recordDeallocation(const void* object, size_t size) {
  auto key = reinterpret_cast<uintptr_t>(object);
  const uintptr_t* id = m_objectIds.find(key);
  // Making room can stop sampling, which frees the buffer and empties m_liveSamples. The lookup of
  // the record's object word therefore comes after this step.
  if (id && m_sampling && ensureRoom(false)) {
    auto* head = reinterpret_cast<SampleHead*>(m_write);
    *head = {platform::getMicroseconds(), kDeletionSample, 0};
    auto* tail = reinterpret_cast<DeletionTail*>(head + 1);
    *tail = {*id, size};
    m_write = reinterpret_cast<uint8_t*>(tail + 1);
    ++m_sampleCount;
  }
  // Done while paused too, as the buffered records can still be read then and must not show a dead
  // object's address.
  if (const uintptr_t* where = m_liveSamples.find(key)) {
    *reinterpret_cast<uintptr_t*>(*where) = 0;
    (void)m_liveSamples.remove(key);  // found above
  }
  if (id) (void)m_objectIds.remove(key);  // id was found under the key
}

void Sampler::forEachRecordedFrame(const std::function<void(const StackTraceElement&)>& visit) const {
  const uint8_t* cursor = m_buffer;
  for (uint64_t i = 0; i < m_sampleCount; ++i) {
    SampleRecord record;
    readSample(cursor, &record);
    for (uint32_t e = 0; e < record.depth; ++e)
      if (record.stack[e].info != StackTraceElement::kFunctionIdMarker) visit(record.stack[e]);
  }
}

void Sampler::releaseRecordedNames() {
  forEachRecordedFrame([](const StackTraceElement& element) {
    gc::rcDecrement(reinterpret_cast<const void*>(element.name));
    gc::rcDecrement(reinterpret_cast<const void*>(element.fileName));
  });
}

void Sampler::beforeSweep() {
  gc::GC* gc = m_core->gc();
  auto keep = [gc](uintptr_t word) {
    auto* object = reinterpret_cast<const void*>(word);
    // Only a word that is the exact start of a collector's object is marked; null and other words
    // are passed over.
    if (object && gc->findBeginning(object) == object && !gc::GC::isMarked(object)) gc->markAndDrain(object);
  };
  const uint8_t* cursor = m_buffer;
  for (uint64_t i = 0; i < m_sampleCount; ++i) {
    SampleRecord record;
    readSample(cursor, &record);
    if (record.kind != kTypedAllocationSample || (record.type & kSampleTypeTagMask) == kSampleTypeNone)
      continue;
    // The tag is masked off to get the pointer: a word ending in binary 10 loses its 2 and gives
    // the object's address.
    keep(record.type & ~kSampleTypeTagMask);
  }
  // The stacks' methods and names: a reader names a frame by them.
  forEachRecordedFrame([&](const StackTraceElement& element) {
    keep(element.info);
    keep(element.name);
    keep(element.fileName);
  });
  // After an overflow the marking can't be relied on to have kept everything the records name, so
  // the records are dropped before the sweep.
  if (gc->overflowed()) stopSampling();
}

void Sampler::readSample(const uint8_t*& cursor, SampleRecord* record) {
  auto* head = reinterpret_cast<const SampleHead*>(cursor);
  *record = SampleRecord{};
  record->time = head->time;
  record->kind = head->kind;
  cursor = reinterpret_cast<const uint8_t*>(head + 1);
  if (head->kind == kDeletionSample) {
    auto* tail = reinterpret_cast<const DeletionTail*>(cursor);
    record->id = tail->id;
    record->size = tail->size;
    cursor = reinterpret_cast<const uint8_t*>(tail + 1);
    return;
  }
  record->depth = head->depth;
  // Points into the buffer rather than to a copy, so it holds only until the samples are cleared
  // or sampling stops.
  record->stack = reinterpret_cast<const StackTraceElement*>(cursor);
  cursor += head->depth * sizeof(StackTraceElement);
  if (head->kind == kStackSample) return;
  auto* tail = allocationTail(head);
  record->id = tail->id;
  record->object = reinterpret_cast<const void*>(tail->object);
  record->type = tail->type;
  record->size = tail->size;
  cursor = reinterpret_cast<const uint8_t*>(tail + 1);
}

void Sampler::takeDueSample() {
  if (samplePending()) takePendingSample();
}

void Sampler::allocated(const void* item, size_t size) { recordAllocation(item, size, false); }

void Sampler::freed(const void* item, size_t size) { recordDeallocation(item, size); }

// The phase names are looked up without taking the due sample that
// lookupFakeFrameName takes: the collector is inside a phase change.
void Sampler::enterPhase(gc::GCPhase phase) {
  CallStackEntry& frame = m_phaseFrames[int(phase)];
  // Each phase has a single frame, so a phase must be left before it is entered again.
  PLUMO_DCHECK(!frame.core);
  String* name = m_sampling ? m_core->findInternedUtf8(kPhaseFrameNames[int(phase)]) : nullptr;
  callStackEntryEnterNamed(&frame, m_core, name);
}

void Sampler::leavePhase(gc::GCPhase phase) { callStackEntryUnlink(&m_phaseFrames[int(phase)]); }

PseudoFrame::PseudoFrame(AvmCore* core, const char* name) {
  if (Sampler* sampler = core->sampler())
    callStackEntryEnterNamed(&m_entry, core, sampler->lookupFakeFrameName(name));
}

}  // namespace velmora
