// The collector's allocator of large objects (above 1968 bytes): each object
// gets a run of whole heap pages of its own.
//
// Layout (64-bit): a 32-byte GCLargeBlock header at the start of the first
// page and the object right after it, so a large object starts 32 bytes into
// a page (16-aligned) and no small item ever does (small items start at 80
// or later). Usable size = pages × 4096 - 32: a 4064-byte object takes one
// page, 4065 bytes two. The header's size field is 32 bits, which bounds a
// request at 0xFFFFFFFF - 32 - 4095 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gc/alloc/GCAlloc.h"

namespace gc {

// Large-object flags.
constexpr uint32_t kGCLargeMark = 1;
constexpr uint32_t kGCLargeQueued = 2;
constexpr uint32_t kGCLargeFinalize = 4;
constexpr uint32_t kGCLargeWeakRef = 8;
constexpr uint32_t kGCLargeContainsPointers = 0x10;
constexpr uint32_t kGCLargeRC = 0x20;
constexpr uint32_t kGCLargeBeingScanned = 0x40;  // scanned in pieces by the marker

struct GCLargeBlock {
  GCPageHeader header;
  GCLargeBlock* next;  // the allocator's objects, newest first
  uint32_t size;       // usable bytes
  uint32_t flags;      // kGCLarge... flags
};
constexpr uint32_t kGCLargeHeaderSize = 32;
static_assert(sizeof(GCLargeBlock) == kGCLargeHeaderSize);
constexpr uint64_t kGCLargeMaxSize = 0xFFFFFFFFull - kGCLargeHeaderSize - (kBlockSize - 1);

constexpr uint32_t gcLargePages(uint64_t size) {
  return static_cast<uint32_t>((size + kGCLargeHeaderSize + kBlockSize - 1) / kBlockSize);
}

class GCLargeAlloc final : public GCAllocBase {
 public:
  explicit GCLargeAlloc(GC* gc);
  ~GCLargeAlloc() override;  // returns every object's pages

  // A large object of at least size bytes; null only with kGCMayFail.
  void* alloc(size_t size, int flags);
  void free(void* object) override;
  // Mark and queued cleared on every object.
  void clearMarks();
  // The sweep's pass: survivors get their marks reset; every other object
  // is unlinked, finalised and linked (through next) at *emptyLarge.
  void finalize(GCLargeBlock** emptyLarge);
  // Returns a finalised object's pages.
  void freeDetached(GCLargeBlock* block) { release(block); }

  static GCLargeBlock* blockOf(const void* object) {
    return reinterpret_cast<GCLargeBlock*>(reinterpret_cast<uintptr_t>(object) & ~uintptr_t(kBlockSize - 1));
  }
  static uint32_t pagesOf(const GCLargeBlock* block) {
    return (block->size + kGCLargeHeaderSize) / kBlockSize;
  }

  GCLargeBlock* m_head = nullptr;
  bool m_finalizing = false;  // the sweep is finalising large objects
  GC* m_gc;

 private:
  void release(GCLargeBlock* block);
};

}  // namespace gc
