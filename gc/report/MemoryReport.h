// The memory report and the collectors' statistics lines. Every line goes
// through the one output hook (heapLog's); every report line starts with
// "[mem]".
//
// Invariant: one report at a time per process. gcLog prints a full report
// after its line unless a report is already being printed (the flag lives
// under the heap's report lock) or the collector is being destroyed, so a
// report never triggers another.
#pragma once

#include <cstdint>

namespace gc {

class GC;
struct GCHeap;

// Formats into a 4096-byte buffer (longer text is cut), writes it through
// the output hook, then prints the memory report (see above).
void gcLog(GC* gc, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The report: every collector's section, then the gross statistics. Takes
// the heap lock.
void heapReportGrossStats(GCHeap* heap);
// One collector's section.
void gcReportStatistics(GC* gc);

// Private resident pages of the process (from /proc/self/smaps_rollup, else
// statm's resident minus shared), in system pages (systemPageSize(),
// gc/heap/AddressArena.h); 0 when unknown.
uint64_t processPrivatePages();

// One size line: "%s %u (%uK) %u%%\n" up to 1 MB, "%s %u (%.1fM) %u%%\n"
// above; the figures are b / 4096 and b in K or M; the share is
// floor(b * 100 / whole), 0 when whole is 0.
void reportSize(const char* label, uint64_t bytes, uint64_t whole);

}  // namespace gc
