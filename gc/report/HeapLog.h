// The memory manager's diagnostics output: every line of the heap, the
// collectors and the memory report goes through heapLog, which writes
// through the runtime's one log hook (base/Log.h). With no hook installed
// the text goes to standard output unchanged; a formatted text longer than
// the 1024-byte buffer is cut, never overrun.
#pragma once

#include "base/Log.h"

namespace gc {

using HeapLogHook = base::LogHook;

// Installs the process-wide log hook (null: standard output) and returns
// the previous one.
inline HeapLogHook setHeapLogHook(HeapLogHook hook) { return base::setLogHook(hook); }

void heapLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace gc
