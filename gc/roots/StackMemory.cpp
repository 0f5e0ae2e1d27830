// Allocation and release of auxiliary stack memory and its segments.
#include "gc/roots/StackMemory.h"

#include "gc/heap/GCHeap.h"
#include "gc/alloc/SystemMemory.h"

namespace gc {

// One segment of the auxiliary stack (C-library memory).
struct GC::StackSegment {
  char* base;
  char* limit;
  char* savedTop;  // the top in the previous segment when this one was pushed
  StackSegment* previous;
};

namespace {
constexpr size_t kStackMemoryLimit = 0xFFFFFFF9;
}  // namespace

void* GC::allocStackSegment(size_t size) {
  // The root created next covers the whole usable part, including bytes not yet handed out, so the
  // memory has to start out zeroed.
  void* block = systemNew(size + RCRootSegment::kHeaderBytes, kSystemZero);
  auto segment = new RCRootSegment(this, block, size);
  *static_cast<RCRootSegment**>(block) = segment;
  segment->nextSegment = m_stackSegments;
  m_stackSegments = segment;
  return static_cast<char*>(block) + RCRootSegment::kHeaderBytes;
}

void GC::pushStackSegment(size_t size) {
  auto base = static_cast<char*>(allocStackSegment(size));
  auto segment = static_cast<StackSegment*>(mallocWithRetry(sizeof(StackSegment)));
  *segment = {base, base + size, m_stackMemoryTop, m_stackSegment};
  m_stackSegment = segment;
  m_stackMemoryTop = base;
}

void* GC::allocStackMemory(size_t size, StackMemoryMarker* marker) {
  marker->gc = this;
  // Saved before a segment can be pushed, so that freeing back to this marker also drops a segment
  // pushed for this very request.
  marker->top = m_stackMemoryTop;
  // Checked before the rounding: the largest size that passes, 0xFFFFFFF8, is already a multiple
  // of 8, so adding 7 cannot wrap. A size of 13 becomes 16.
  if (size >= kStackMemoryLimit) abortTooLargeAllocation();
  size = (size + 7) & ~size_t(7);
  // When the request does not fit, the rest of the current segment stays unused until the newer
  // segment is popped.
  if (!m_stackSegment || size > size_t(m_stackSegment->limit - m_stackMemoryTop)) {
    pushStackSegment(size > kMinimumStackSegment ? size : kMinimumStackSegment);
  }
  char* result = m_stackMemoryTop;
  m_stackMemoryTop += size;
  return result;
}

void GC::popStackSegment() {
  StackSegment* segment = m_stackSegment;
  RCRootSegment* root = *reinterpret_cast<RCRootSegment**>(segment->base - RCRootSegment::kHeaderBytes);
  for (RCRootSegment** link = &m_stackSegments; *link; link = &(*link)->nextSegment) {
    if (*link == root) {
      *link = root->nextSegment;
      break;
    }
  }
  // The block address is copied out before the root goes. Deleting the root first takes its range
  // off the collector's root list, so marking cannot scan the block once it is freed.
  void* block = root->block;
  delete root;
  systemDelete(block);
  m_stackMemoryTop = segment->savedTop;
  m_stackSegment = segment->previous;
  systemDelete(segment);
}

void GC::freeStackMemory(void* top) {
  auto t = static_cast<char*>(top);
  // Pops newer segments until one contains t, but keeps the oldest. The limit itself counts as
  // inside, because the top of a completely filled segment equals it.
  while (m_stackSegment && m_stackSegment->previous &&
         !(t >= m_stackSegment->base && t <= m_stackSegment->limit)) {
    popStackSegment();
  }
  if (m_stackSegment && t >= m_stackSegment->base && t <= m_stackSegment->limit) m_stackMemoryTop = t;
}

void GC::freeAllStackMemory() {
  while (m_stackSegment) popStackSegment();
  m_stackMemoryTop = nullptr;
}

// Unlike popStackSegment, this drops the RCRootSegment list without deleting or unlinking the
// roots, so no marking may scan their ranges afterwards.
void GC::abandonStackMemory() {
  while (StackSegment* segment = m_stackSegment) {
    systemDelete(segment->base - RCRootSegment::kHeaderBytes);
    m_stackSegment = segment->previous;
    systemDelete(segment);
  }
  m_stackSegments = nullptr;
  m_stackMemoryTop = nullptr;
}

}  // namespace gc
