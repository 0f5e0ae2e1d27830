// Roots: their sizes and their links in the collector's root list.
#include "gc/roots/GCRoot.h"

#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"

namespace gc {
namespace {

// Tells the two kinds of fixedMalloc memory apart by address: off a page boundary it is an item of
// a fixed block, on one it is a whole-page block whose size is looked up. An item's size can
// exceed the object's own, so the root covers the entire slot.
size_t ownSize(const void* object) {
  if (reinterpret_cast<uintptr_t>(object) & (kBlockSize - 1)) return FixedAlloc::blockOf(object)->itemSize;
  return fixedLargeSize(fixedAllocSet(), object);
}

}  // namespace

GCRoot::GCRoot(GC* collector) : gc(collector), object(this), size(ownSize(this)) { collector->addRoot(this); }

GCRoot::GCRoot(GC* collector, const void* start, size_t bytes) : gc(collector), object(start), size(bytes) {
  collector->addRoot(this);
}

GCRoot::~GCRoot() { unlink(); }

void GCRoot::setRange(const void* start, size_t bytes) {
  if (gc) {
    gc->setRootRange(this, start, bytes);
    return;
  }
  object = start;
  size = bytes;
}

void GCRoot::unlink() {
  if (gc) gc->removeRoot(this);
}

void GC::addRoot(GCRoot* root) {
  m_rootLock.lock();
  root->gc = this;
  m_roots.pushFront(root);
  m_rootLock.unlock();
}

void GC::setRootRange(GCRoot* root, const void* start, size_t bytes) {
  m_rootLock.lock();
  // Ranges queued earlier may still hold the old bounds. The flag is raised under the same lock as
  // the change, so neither is seen without the other by code that takes the lock.
  if (m_rootRangesQueued) m_rootsWithdrawn = true;
  root->object = start;
  root->size = bytes;
  m_rootLock.unlock();
}

void GC::removeRoot(GCRoot* root) {
  m_rootLock.lock();
  // Tested again under the lock because unlink reads gc without it: the root may have been
  // detached in between, and a second removal would corrupt the list.
  if (root->gc == this) {
    m_roots.remove(root);
    root->gc = nullptr;
    if (m_rootRangesQueued) m_rootsWithdrawn = true;
  }
  m_rootLock.unlock();
}

void GC::forgetQueuedRootRanges() {
  m_rootLock.lock();
  m_rootRangesQueued = m_rootsWithdrawn = false;
  m_rootLock.unlock();
}

}  // namespace gc
