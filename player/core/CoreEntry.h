// The core entry: the one frame in which every call from the host (timers,
// the application's callbacks, input, the message drain) and every press
// and release of the view reach the player core. In order: the player's abort check (an aborted player is
// destroyed and the work skipped), the heap entry (gc/heap's HeapEntry: the entry lock held only while the
// thread's record is linked; refused while the heap has none or is in its abort state), the player's
// collector entered, the work; then the leaves in reverse order, also when an exception unwinds.
//
// Invariant: an out-of-memory abort inside the work lands at the outermost
// entry of the thread and skips the rest of the work; nothing else is caught.
#pragma once

#include <optional>
#include <utility>

#include "gc/collector/GC.h"
#include "gc/heap/HeapEntry.h"

class CorePlayer;

namespace player {

enum class CoreEntryResult {
  kCompleted,
  kSkipped,  // the player was aborted, or the heap refused the entry
  kAborted,  // an out-of-memory abort landed here
};

// The RAII guard of one core entry: entered() says whether the work may run.
class CoreEntry {
 public:
  explicit CoreEntry(CorePlayer* player);
  CoreEntry(const CoreEntry&) = delete;
  CoreEntry& operator=(const CoreEntry&) = delete;

  bool entered() const { return m_entered; }
  bool isOutermost() const { return m_heap && m_heap->isOutermost(); }

 private:
  // Declared in entry order, so they leave in the reverse one.
  std::optional<gc::HeapEntry> m_heap;
  std::optional<gc::GCScope> m_collector;
  bool m_entered = false;
};

// Runs work inside a core entry of the player (null: no player yet, the
// heap entry alone).
template <class Fn>
CoreEntryResult enterCore(CorePlayer* player, Fn&& work) {
  // The abort lands outside the guard, so the collector and the heap record
  // have been left by the time it is caught.
  bool outermost = false;
  try {
    CoreEntry entry(player);
    if (!entry.entered()) return CoreEntryResult::kSkipped;
    outermost = entry.isOutermost();
    std::forward<Fn>(work)();
  } catch (const gc::HeapAbort&) {
    if (!outermost) throw;
    return CoreEntryResult::kAborted;
  }
  return CoreEntryResult::kCompleted;
}

}  // namespace player
