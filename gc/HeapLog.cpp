// The memory manager's output hook: a process-wide function pointer, read
// atomically so that any thread may log while another installs a hook.
#include "gc/HeapLog.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace gc {
namespace {
std::atomic<HeapLogHook> g_hook{nullptr};
}

HeapLogHook setHeapLogHook(HeapLogHook hook) { return g_hook.exchange(hook); }

void heapLog(const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (HeapLogHook hook = g_hook.load()) {
    hook(buffer);
    return;
  }
  std::printf("%s", buffer);
}

}  // namespace gc
