// The core services: what the layout core needs from its host, made once and
// kept by the instance that calls up (CoreServicesSlot, held by the host):
// memory services over the heap's fixed-size allocators and whole pages, the
// device-font cache over the platform's fonts, the fallback table, the
// built-in fallback font, and an out-of-memory callback that lets the heap
// reclaim the cached font tables.
//
// Invariant: the services live as long as their slot, which the host
// destroys before the heap. Everything they hold is used under the core lock;
// the out-of-memory callback only tries that lock and does nothing while the
// core is busy.
#pragma once

#include <atomic>
#include <mutex>
#include <string_view>

#include "gc/alloc/FixedAlloc.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/OOMCallback.h"
#include "text/engine/devicefonts/FallbackTable.h"
#include "text/engine/devicefonts/FontCache.h"
#include "text/engine/services/CoreLock.h"

namespace cts {

class CoreServicesSlot;

// The memory services over one heap's allocators. They never throw and never
// abort: a request the heap cannot serve answers null.
struct CoreMemoryServices : MemoryServices {
  gc::FixedAllocSet* allocators;
};
void initCoreMemoryServices(CoreMemoryServices& memory, gc::GCHeap* heap);

// The name the line dump gives the built-in fallback font.
inline constexpr std::string_view kBuiltinFallbackFontName = "Builtin-Notdef";

class CoreServices {
 public:
  class CustomOOMCallback final : public gc::OOMCallback {
   public:
    // On a release request, purges the font cache's tables when the core
    // lock is free.
    void memoryStatus(gc::MemoryStatus oldStatus, gc::MemoryStatus newStatus) override;

    FontCache* fontCache = nullptr;
    CoreLock* lock = nullptr;
  };

  // The slot's services, made on the first call; a failure to make them is
  // raised through toplevel (and the next call tries again).
  static CoreServices* get(CoreServicesSlot& slot, LayoutErrorRaiser& toplevel);
  // The built-in missing-glyph font, made on the first call; a failure is
  // raised through the top level the services were made with.
  static ZVS_FCM_Font_* fallbackFont(CoreServices* services);

  ~CoreServices();
  CoreServices(const CoreServices&) = delete;
  CoreServices& operator=(const CoreServices&) = delete;

  FontResolver resolver;  // fontLookup over resolverCache, the fallback table's resolver
  CoreMemoryServices memory;
  FontCache* fontCache = nullptr;
  FallbackTable* fallbackTable = nullptr;
  FCM_FontSource* fallbackSource = nullptr;
  ZVS_FCM_Font_* fallbackFontObject = nullptr;
  void* fallbackClientData = nullptr;  // the player's font record of the fallback font, when attached
  LayoutErrorRaiser* toplevel;
  CustomOOMCallback oomCallback;

 private:
  CoreServices(CoreServicesSlot& slot, LayoutErrorRaiser& toplevel);
  Status construct(CoreServicesSlot& slot);

  gc::GCHeap* m_heap;
  std::mutex m_fallbackCreation;
  std::atomic<ZVS_FCM_Font_*> m_fallbackFont{nullptr};  // fallbackFontObject, once made
};

// Where the services and the core lock live: one per host (the platform
// globals of the player), never a process global.
// Told when a slot's services are made, before any caller sees them: what
// it adds to them needs no lock.
class CoreServicesListener {
 public:
  virtual void servicesMade(CoreServices& services) = 0;

 protected:
  ~CoreServicesListener() = default;
};

class CoreServicesSlot {
 public:
  CoreServicesSlot(gc::GCHeap* heap, DeviceFontPlatform& platform) : m_heap(heap), m_platform(platform) {}
  ~CoreServicesSlot();
  CoreServicesSlot(const CoreServicesSlot&) = delete;
  CoreServicesSlot& operator=(const CoreServicesSlot&) = delete;

  CoreLock& lock() { return m_lock; }
  // Set before the services are made (none: nobody is told).
  void setListener(CoreServicesListener* listener) { m_listener = listener; }
  // Null until get has made them.
  CoreServices* services() const { return m_services.load(std::memory_order_acquire); }

 private:
  friend class CoreServices;
  gc::GCHeap* m_heap;
  DeviceFontPlatform& m_platform;
  CoreLock m_lock;
  std::mutex m_creation;
  std::atomic<CoreServices*> m_services{nullptr};
  CoreServicesListener* m_listener = nullptr;
};

}  // namespace cts
