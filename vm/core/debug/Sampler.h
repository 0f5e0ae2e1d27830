// The virtual machine's sampling profiler. A timer thread raises the pending
// word every millisecond; the core's thread notices it at its next
// allocation or call-stack change and records a stack sample (the time and
// the core's call-stack chain). While sampling, the collector reports
// allocations and frees (the sampler is the collector's from the first start
// until a stop leaves no object with an id alive, so a core that never
// samples pays nothing on either), and the sampler records object samples with the
// allocating stack, type, size and a 64-bit object id. Every record goes
// into one native buffer that the sampler's script API reads back with
// readSample.
//
// Records start at 8-byte boundaries: time (64-bit microseconds of the
// monotonic clock), kind, depth (0 for deletion samples), then depth stack
// elements (StackTraceElement, innermost first; none for deletion samples),
// then for allocation samples the id, the object address, the type word and
// the size, for deletion samples the id and the size. Addresses and stack
// words are pointer-sized.
//
// Invariants: only the core's thread touches anything but the pending word;
// stopping clears the timer's pending address and joins the thread before
// the buffer is freed. A record is written only when it fits whole. The
// names of a buffered record's stack are counted until the record is
// cleared, and they and its methods are marked before every sweep, so that
// nothing a record names a frame by is reaped or swept while it can be read.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "gc/roots/GCRoot.h"
#include "gc/collector/GCSampler.h"
#include "gc/containers/List.h"
#include "gc/containers/PointerTable.h"
#include "vm/core/errors/StackTrace.h"

namespace velmora {

class AvmCore;
class ScriptObject;
class String;

// Record kinds.
enum SampleKind : uint32_t {
  kStackSample = 0x55555555,
  kAllocationSample = 0xEEEEEEEE,
  kTypedAllocationSample = 0xAAAAAAAA,
  kDeletionSample = 0xDDDDDDDD,
};

// The type word's tag (low two bits); a traits or class pointer carries tag 0.
constexpr uintptr_t kSampleTypeTagMask = 3;
constexpr uintptr_t kSampleTypeNone = 3;

// One record as readSample decodes it.
struct SampleRecord {
  uint64_t time = 0;
  uint32_t kind = 0;
  uint32_t depth = 0;
  const StackTraceElement* stack = nullptr;  // depth elements in the buffer
  uint64_t id = 0;
  const void* object = nullptr;  // null once the object is gone
  uintptr_t type = 0;
  uint64_t size = 0;
};

class Sampler : public gc::GCRoot, public gc::GCSampler {
 public:
  // Buffer sizes: tried from the first down to the last, halving.
  static constexpr size_t kBufferWithCallback = size_t{16} << 20;
  static constexpr size_t kBufferWithoutCallback = size_t{256} << 20;
  static constexpr size_t kSmallestBuffer = size_t{1} << 20;
  static constexpr uint32_t kTimerIntervalMicros = 1000;
  // The room a record needs: the fixed words plus one element per entry.
  static constexpr size_t kRecordFixedBytes = 48;
  static size_t recordBytes(uint32_t depth) { return kRecordFixedBytes + depth * sizeof(StackTraceElement); }

  using BufferAllocator = void* (*)(size_t bytes);

  explicit Sampler(AvmCore* core);
  ~Sampler() override;

  virtual void startSampling();
  virtual void stopSampling();
  virtual void clearSamples();
  virtual void pauseSampling();

  void setEnabled(bool enabled, bool autoStart) {
    m_enabled = enabled;
    m_autoStart = autoStart;
  }
  void addFakeFrameName(const char* text);
  // The builtin pseudo-frame names, then sampling when auto-start is set.
  void initSampling();
  // The interned name when the core has one (null otherwise); a due sample
  // is taken first.
  String* lookupFakeFrameName(const char* text);
  void takePendingSample();
  bool samplePending() const { return m_pending.load(std::memory_order_relaxed) != 0; }

  void recordAllocation(const void* object, size_t size, bool forced);
  void recordAllocationType(const void* object, uintptr_t type);
  void recordDeallocation(const void* object, size_t size);
  // Keeps the types of typed samples, and the methods and names of every
  // record's stack, alive through the coming sweep.
  void beforeSweep();

  void setCallback(ScriptObject* callback);
  ScriptObject* callback() const { return m_callback; }
  void setSampleAllAllocations(bool all) { m_sampleAllAllocations = all; }
  const uint8_t* getSamples(uint64_t* count) const {
    *count = m_sampleCount;
    return m_buffer;
  }
  // Decodes the record at the cursor and moves the cursor past it.
  static void readSample(const uint8_t*& cursor, SampleRecord* record);

  bool sampling() const { return m_sampling; }
  bool enabled() const { return m_enabled; }
  size_t capacity() const { return m_capacity; }
  uint64_t generation() const { return m_generation; }
  const gc::List<String*, gc::kListPointers>& fakeNames() const { return m_fakeNames; }
  // Tests replace the buffer's allocator (std::malloc by default).
  void setBufferAllocator(BufferAllocator allocator) { m_allocateBuffer = allocator; }
  // Tests raise the pending word themselves, and may slow the timer down
  // (before sampling starts) so that it raises nothing meanwhile.
  void raisePending() { m_pending.store(1, std::memory_order_relaxed); }
  void setTimerInterval(uint32_t micros) { m_timerInterval = micros; }

  // The collector's hooks. A phase shows as its pseudo-frame ("[mark]",
  // "[sweep]", "[reap]") while the sampler runs.
  void takeDueSample() override;
  void allocated(const void* item, size_t size) override;
  void freed(const void* item, size_t size) override;
  void enterPhase(gc::GCPhase phase) override;
  void leavePhase(gc::GCPhase phase) override;

 private:
  // The timer thread's record: it raises the pending word every interval
  // until asked to stop, and wakes at once when asked.
  struct Timer {
    Timer(std::atomic<uint32_t>* pendingWord, uint32_t interval)
        : pending(pendingWord), intervalMicros(interval) {}
    std::atomic<uint32_t>* pending;
    uint32_t intervalMicros;
    std::mutex lock;
    std::condition_variable wake;
    bool stop = false;  // under lock
    std::thread thread;
  };
  static void timerMain(Timer* timer);

  // The room check before a record: may call the callback, may stop
  // sampling; true when the record fits.
  bool ensureRoom(bool allowCallback);
  uint8_t* writeStackSample(uint32_t kind);
  // Empties the table of typed records whose object words a deletion clears.
  void forgetLiveSamples();
  // Every buffered record's stack elements but those of pseudo-functions.
  void forEachRecordedFrame(const std::function<void(const StackTraceElement&)>& visit) const;
  // Gives back the counts the buffered records hold on their names.
  void releaseRecordedNames();
  uint32_t currentDepth() const;

  AvmCore* m_core;
  gc::List<String*, gc::kListPointers> m_fakeNames;
  uint64_t m_nextObjectId = 1;
  uint8_t* m_buffer = nullptr;
  size_t m_capacity = 0;
  uint8_t* m_write = nullptr;
  uint8_t* m_lastRecord = nullptr;
  ScriptObject* m_callback = nullptr;  // a counted reference
  Timer* m_timer = nullptr;
  gc::PointerTable m_objectIds{2048};
  gc::PointerTable m_liveSamples{2048};
  std::atomic<uint32_t> m_pending{0};
  uint64_t m_sampleCount = 0;
  uint64_t m_generation = 0;
  BufferAllocator m_allocateBuffer;
  uint32_t m_timerInterval = kTimerIntervalMicros;
  bool m_sampling = false;
  bool m_sampleAllAllocations = false;
  bool m_inCallback = false;
  bool m_autoStart = false;
  bool m_enabled = true;
  CallStackEntry m_phaseFrames[gc::kGCPhaseCount];  // linked while their phase runs
};

// A named pseudo-frame on the core's call stack for the life of this
// record, when the core has a sampler and the name is interned (the
// sampler's builtin names and the player's are); otherwise the entry stays
// unlinked and costs one test. A due sample is taken as the frame opens and
// as it closes, so samples taken in between show the name.
class PseudoFrame {
 public:
  PseudoFrame(AvmCore* core, const char* name);
  PseudoFrame(const PseudoFrame&) = delete;
  PseudoFrame& operator=(const PseudoFrame&) = delete;

 private:
  CallStackEntry m_entry;  // its destructor closes it
};

}  // namespace velmora
