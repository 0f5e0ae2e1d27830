// Making and tearing down the core services, their memory services and the
// out-of-memory callback.
#include "text/engine/services/CoreServices.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "gc/alloc/SystemMemory.h"

namespace cts {
namespace {

gc::FixedAllocSet* allocatorsOf(MemoryServices* services) {
  return static_cast<CoreMemoryServices*>(services)->allocators;
}

// Tells the two kinds of allocation apart by address alone: on a kBlockSize boundary it is a large
// block, elsewhere an item inside a fixed block. Null would count as large, so callers test for
// null first.
bool isLargeBlock(const void* block) {
  return (reinterpret_cast<uintptr_t>(block) & (gc::kBlockSize - 1)) == 0;
}

void* allocateCore(MemoryServices* services, size_t size) {
  gc::FixedAllocSet* set = allocatorsOf(services);
  if (size <= gc::kFixedMaxItemSize)
    return set->threadGroup()->allocs[gc::fixedSizeClass(size)].alloc(size, gc::kFixedMayFail);
  // Requests at or over the limit are refused here and never reach the large allocator.
  if (size >= gc::kFixedLargeLimit) return nullptr;
  return gc::fixedLargeAlloc(set, size, gc::kFixedMayFail);
}

void releaseCore(MemoryServices* services, void* block) {
  if (block == nullptr) return;
  if (isLargeBlock(block)) {
    gc::fixedLargeFree(allocatorsOf(services), block);
    return;
  }
  // The size is not passed in, so the item goes back through the owner recorded in its block.
  gc::FixedAlloc::blockOf(block)->owner->free(block);
}

void* reallocateCore(MemoryServices* services, void* block, size_t size) {
  if (block == nullptr) return allocateCore(services, size);
  // The new block is taken before the old one is given up, so a failure leaves the old block
  // intact and still the caller's. Even shrinking needs room for both.
  void* moved = allocateCore(services, size);
  if (moved == nullptr) return nullptr;
  const size_t old = isLargeBlock(block) ? gc::fixedLargeSize(allocatorsOf(services), block)
                                         : gc::FixedAlloc::blockOf(block)->itemSize;
  // The old size is the block's capacity, not what was asked for. Shrinking 16 to 8 copies 8
  // bytes; growing 8 to 4000 also copies 8 and leaves the rest unset.
  std::memcpy(moved, block, std::min(old, size));
  releaseCore(services, block);
  return moved;
}

// The fallback table's font lookup: the regular style of the name. A name
// the platform lacks is no failure of the caller's; running out of memory is.
ZVS_FCM_Font_* lookupFont(FontResolver* resolver, uint32_t, Status& status, const FallbackName& name) {
  // A status of its own keeps a missing name from reaching the caller: the answer is then null
  // with the caller's status untouched.
  Status own = 0;
  ZVS_FCM_Font_* font =
      getDeviceFont(own, resolver->resolverCache, FontName{name.name, name.length, false, false});
  if (statusKind(own) == kOutOfMemory) setStatus(status, own);
  return font;
}

}  // namespace

void initCoreMemoryServices(CoreMemoryServices& memory, gc::GCHeap* heap) {
  memory.allocate = &allocateCore;
  memory.reallocate = &reallocateCore;
  memory.release = &releaseCore;
  memory.allocators = &heap->fixedAllocs;
}

void CoreServices::CustomOOMCallback::memoryStatus(gc::MemoryStatus, gc::MemoryStatus newStatus) {
  if (newStatus != gc::MemoryStatus::ReleaseRequest || fontCache == nullptr) return;
  // Try-only, since the notice may arrive on the thread that already holds the lock, where waiting
  // would never end. A skipped purge is not remembered; a later release request has to do it.
  CoreLockScope scope(*lock, true);
  if (scope.acquired()) purgeFontCaches(fontCache);
}

// The raiser is kept for fallbackFont, so it must outlive the services, not just the call to get.
CoreServices::CoreServices(CoreServicesSlot& slot, LayoutErrorRaiser& raiser)
    : resolver{&lookupFont, nullptr}, toplevel(&raiser), m_heap(slot.m_heap) {
  initCoreMemoryServices(memory, slot.m_heap);
}

// On failure it returns at once and undoes nothing: what was made stays in the fields, and get
// runs the destructor over them.
Status CoreServices::construct(CoreServicesSlot& slot) {
  Status status = 0;
  fontCache = newFontCache(&memory, status, slot.m_platform, nullptr);
  if (fontCache == nullptr) return status;
  fontCache->lockProbe = &slot.m_lock;
  oomCallback.fontCache = fontCache;
  oomCallback.lock = &slot.m_lock;
  // Registered after its cache and lock are set, because it may be called from then on. The
  // destructor takes a set oomCallback.fontCache as the sign that it was registered.
  gc::heapAddOOMCallback(m_heap, &oomCallback);
  resolver.resolverCache = fontCache;
  fallbackTable = newFallbackTable(&memory, status, &resolver);
  if (fallbackTable == nullptr) return status;
  slot.m_platform.installDeviceFallbackFonts(*fallbackTable);
  return 0;
}

// Made under the slot's creation mutex, raised outside it: the raise
// throws, and a failed attempt leaves the next caller to try again.
CoreServices* CoreServices::get(CoreServicesSlot& slot, LayoutErrorRaiser& raiser) {
  if (CoreServices* services = slot.services()) return services;
  Status status = 0;
  {
    std::lock_guard<std::mutex> creating(slot.m_creation);
    // A thread that waited for the mutex finds here what the winner made, and builds no second
    // object.
    if (CoreServices* services = slot.services()) return services;
    void* block = gc::systemNew(sizeof(CoreServices), gc::kSystemZero);
    auto* services = new (block) CoreServices(slot, raiser);
    status = services->construct(slot);
    if (status == 0) {
      // The listener runs before the release store, so a thread that loads the pointer also sees
      // what the listener added.
      if (slot.m_listener != nullptr) slot.m_listener->servicesMade(*services);
      slot.m_services.store(services, std::memory_order_release);
      return services;
    }
    // Built by placement new in system memory, so it is destroyed in place and its block handed
    // back separately.
    services->~CoreServices();
    gc::systemDelete(block);
  }
  raiseLayoutError(status, raiser);
  return nullptr;
}

ZVS_FCM_Font_* CoreServices::fallbackFont(CoreServices* services) {
  if (ZVS_FCM_Font_* font = services->m_fallbackFont.load(std::memory_order_acquire)) return font;
  Status status = 0;
  {
    std::lock_guard<std::mutex> creating(services->m_fallbackCreation);
    if (ZVS_FCM_Font_* font = services->m_fallbackFont.load(std::memory_order_acquire)) return font;
    FCM_FontSource* source = FCM_NewBuiltinNotdefSource(&services->memory, status);
    ZVS_FCM_Font_* font = FCM_NewFont(&services->memory, status, source, 0);
    if (status == 0) {
      services->fallbackSource = source;
      services->fallbackFontObject = font;
      services->m_fallbackFont.store(font, std::memory_order_release);
      return font;
    }
    // The font goes before the source it was made over, the same order as in the destructor.
    // Neither field was set, so the destructor will not free them again.
    FCM_FreeFont(font);
    if (source != nullptr) source->destroy(source);
  }
  raiseLayoutError(status, *services->toplevel);
  return nullptr;
}

CoreServices::~CoreServices() {
  // The callback goes first: it may run on another thread at any time.
  if (oomCallback.fontCache != nullptr) gc::heapRemoveOOMCallback(m_heap, &oomCallback);
  // Undone in reverse of construct: the table resolves its fonts through the cache, so it goes
  // first.
  freeFallbackTable(fallbackTable);
  freeFontCache(fontCache);
  FCM_FreeFont(fallbackFontObject);
  if (fallbackSource != nullptr) fallbackSource->destroy(fallbackSource);
}

CoreServicesSlot::~CoreServicesSlot() {
  CoreServices* services = m_services.load(std::memory_order_acquire);
  if (services == nullptr) return;
  // Runs while the slot's members still exist, since the callback being removed points at the
  // slot's lock.
  services->~CoreServices();
  gc::systemDelete(services);
}

}  // namespace cts
