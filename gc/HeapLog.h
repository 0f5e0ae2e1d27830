// The one output hook of the memory manager's diagnostics.
//
// Every diagnostic line of the heap (and later of the collectors and the
// memory report) goes through heapLog. With no hook installed the text goes
// to standard output unchanged. A formatted text longer than the 1024-byte
// buffer is cut, never overrun.
#pragma once

namespace gc {

using HeapLogHook = void (*)(const char* text);

// Installs a process-wide hook (null: standard output) and returns the
// previous one.
HeapLogHook setHeapLogHook(HeapLogHook hook);

void heapLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace gc
