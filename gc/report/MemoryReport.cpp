// The "[mem]" report: collectors' sections, gross statistics, and the
// process's private-page figure.
#include "gc/report/MemoryReport.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "gc/heap/AddressArena.h"
#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"
#include "gc/report/HeapLog.h"
#include "gc/heap/PageRun.h"

namespace gc {
namespace {

bool g_reporting = false;  // under the heap's report lock

// The text travels as an argument, not as the format, so a percent sign left in already formatted
// text is not interpreted a second time.
void writeText(const char* text) { heapLog("%s", text); }

}  // namespace

void gcLog(GC* gc, const char* format, ...) {
  char buffer[4096];
  va_list args;
  va_start(args, format);
  // vsnprintf terminates what it writes, so a longer text keeps its first 4095 characters and the
  // strlen below stays inside the buffer.
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  // heapLog cuts at 1024 bytes: hand the longer text over in pieces.
  for (size_t at = 0, n = std::strlen(buffer); at < n; at += 1000) {
    // Room for 1000 characters and the terminator, which keeps each piece under heapLog's limit. A
    // text of 2500 characters goes out as 1000, 1000 and 500; an empty one writes nothing.
    char piece[1001];
    std::memcpy(piece, buffer + at, n - at < 1000 ? n - at : 1000);
    piece[n - at < 1000 ? n - at : 1000] = '\0';
    writeText(piece);
  }
  GCHeap* heap = gc->heap();
  heap->reportLock.lock();
  // The old value is read and the flag set under one hold of the lock, so of two threads that
  // arrive together on one heap only one sees false and prints. The lock is released before the
  // report starts: a SpinLock is not re-entrant, and a nested gcLog on this thread would wait for
  // itself.
  bool wasReporting = g_reporting;
  g_reporting = true;
  heap->reportLock.unlock();
  if (!wasReporting && !gc->destroying()) heapReportGrossStats(heap);
  heap->reportLock.lock();
  g_reporting = wasReporting;
  heap->reportLock.unlock();
}

void reportSize(const char* label, uint64_t bytes, uint64_t whole) {
  // Nothing caps the share at 100: a part larger than the whole, say 3 MB of 2 MB, gives 150.
  auto share = static_cast<unsigned>(whole ? bytes * 100 / whole : 0);
  // Exactly 1 MB still takes the K form, as 256 (1024K), while 1572864 bytes print as 384 (1.5M).
  // The first figure counts 4096-byte units whatever the system page size is.
  if (bytes <= 1048576) {
    heapLog("%s %u (%uK) %u%%\n", label, static_cast<unsigned>(bytes / 4096),
            static_cast<unsigned>(bytes / 1024), share);
  } else {
    heapLog("%s %u (%.1fM) %u%%\n", label, static_cast<unsigned>(bytes / 4096), double(bytes) / 1048576.0,
            share);
  }
}

uint64_t processPrivatePages() {
  uint64_t kb = 0;
  if (FILE* f = std::fopen("/proc/self/smaps_rollup", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
      unsigned long long value = 0;
      // The label in the format must match before the number is converted, so lines with other
      // labels do not return 1. With 300 kB clean and 700 kB dirty the sum is 1000 kB, or 250
      // pages of 4096 bytes.
      if (std::sscanf(line, "Private_Clean: %llu kB", &value) == 1 ||
          std::sscanf(line, "Private_Dirty: %llu kB", &value) == 1) {
        kb += value;
      }
    }
    std::fclose(f);
    // A sum of zero counts as no answer and falls through to statm.
    if (kb) return kb * 1024 / systemPageSize();
  }
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    unsigned long long size = 0, resident = 0, shared = 0;
    int read = std::fscanf(f, "%llu %llu %llu", &size, &resident, &shared);
    std::fclose(f);
    // These fields are in pages already, so no conversion is needed. The comparison keeps the
    // unsigned difference from wrapping.
    if (read == 3 && resident >= shared) return resident - shared;
  }
  return 0;
}

void gcReportStatistics(GC* gc) {
  uint64_t managed = uint64_t(gc->pages()) * kBlockSize;
  uint64_t inUse = gc->bytesInUse();
  // Ten pages (40960 bytes) with 30720 in use leave 10240 bytes of overhead, printed as 2 (10K)
  // 25%. The test against inUse avoids an unsigned wrap.
  reportSize("[mem] \tmanaged overhead ", managed > inUse ? managed - inUse : 0, managed);
  const GCStatistics& stats = gc->statistics();
  if (stats.collectionNanos > 0) {
    uint64_t millis = stats.collectionNanos / 1000000;
    // Kilobytes per millisecond, which is close to megabytes per second: 52428800 bytes in 50 ms
    // give 1024. A total below one millisecond rounds to zero and prints 0 instead of dividing by
    // it.
    heapLog("[mem] \tmark rate %u mb/s\n",
            static_cast<unsigned>(millis ? stats.bytesMarkedAll() / (1024 * millis) : 0));
  }
  heapLog("[mem] \tmark increments %d\n", static_cast<int>(stats.markIncrements));
  heapLog("[mem] \tsweeps %d \n", static_cast<int>(stats.sweeps));
  if (!gc->heap()->config.logHeap) return;
  // Indexed by the set number, so the names must stay in the order of GCAllocSet.
  static const char* const kKinds[kGCSetCount] = {"rc", "gc", "opaque"};
  for (int set = 0; set < kGCSetCount; ++set) {
    for (int c = 0; c < kGCClassCount; ++c) {
      GCAlloc* a = gc->allocator(static_cast<GCAllocSet>(set), c);
      uint64_t used = uint64_t(a->itemsInUse()) * a->m_itemSize;
      if (used == 0) continue;
      uint64_t capacity = uint64_t(a->m_totalItems) * a->m_itemSize;
      // Efficiency is the share of item space in use: 100 of 128 items of 16 bytes are 1600 of
      // 2048 bytes, or 78%.
      heapLog(
          "[mem] gc[%d] %s allocator:   %d%% efficiency %d bytes (%d kb) in use out of %d bytes (%d kb)\n",
          static_cast<int>(a->m_itemSize), kKinds[set],
          static_cast<int>(capacity ? used * 100 / capacity : 100), static_cast<int>(used),
          static_cast<int>(used / 1024), static_cast<int>(capacity), static_cast<int>(capacity / 1024));
    }
  }
}

void heapReportGrossStats(GCHeap* heap) {
  // Held until the report ends, and taken re-entrantly, so a thread that already owns the heap
  // lock can print a report without blocking on itself.
  ReentrantLockScope lock(heap->lock);
  uint64_t privateBytes = processPrivatePages() * systemPageSize();
  uint64_t managed = 0;
  uint32_t collectors = 0;
  heap->collectors.forEachFromCursor(
      [&](HeapCollector* c) {
        GC* gc = static_cast<GC*>(c);
        heapLog("[mem] GC 0x%p\n", static_cast<void*>(gc));
        gcReportStatistics(gc);
        ++collectors;
        managed += uint64_t(gc->pages()) * kBlockSize;
        return true;
      },
      false);
  heapLog("[mem] ------- gross stats -----\n");
  uint64_t committed = uint64_t(heap->numBlocks - heap->numDecommitted) * kBlockSize;
  uint64_t unmanagedPages = heap->fixedAllocs.largePages.load() + heap->fixedAllocs.blockPages();
  uint64_t unmanaged = unmanagedPages * kBlockSize;
  // Committed pages that no run in use covers. With 1000 pages, 200 decommitted and 600 allocated,
  // 800 are committed and 200 of those are free.
  uint64_t freeBytes = uint64_t(heap->numBlocks - heap->numDecommitted - heap->numAlloc) * kBlockSize;
  uint64_t unmanagedInUse = heap->fixedAllocs.bytesInUse();
  uint64_t managedInUse = 0;
  heap->collectors.forEachFromCursor(
      [&](HeapCollector* c) {
        managedInUse += static_cast<GC*>(c)->bytesInUse();
        return true;
      },
      false);
  // Measured against itself, so the share reads 100, or 0 when the private figure is unknown.
  reportSize("[mem] private", privateBytes, privateBytes);
  reportSize("[mem]\t owgc", committed, privateBytes);
  reportSize("[mem]\t\t unmanaged", unmanaged, privateBytes);
  reportSize("[mem]\t\t managed", managed, privateBytes);
  reportSize("[mem]\t\t free", freeBytes, privateBytes);
  // Committed can exceed the private figure, since a committed page that was never touched is not
  // resident; the rest then shows as 0.
  reportSize("[mem]\t other", privateBytes > committed ? privateBytes - committed : 0, privateBytes);
  reportSize("[mem] \tunmanaged overhead ", unmanaged > unmanagedInUse ? unmanaged - unmanagedInUse : 0,
             unmanaged);
  reportSize("[mem] \tmanaged overhead ", managed > managedInUse ? managed - managedInUse : 0, managed);
  heapLog("[mem] number of collectors %u\n", collectors);
  heapLog("[mem] -------- gross stats end -----\n");
  // Runs while the heap lock is still held, as the page allocator's functions require.
  if (heap->config.logHeap) heapDumpRegions(heap);
}

}  // namespace gc
