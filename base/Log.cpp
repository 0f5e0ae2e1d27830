// The log hook: a process-wide function pointer, since diagnostics must
// reach the embedding from any thread and any layer, before any runtime
// object exists and after the last one is gone.
#include "base/Log.h"

#include <atomic>
#include <cstdio>

namespace base {
namespace {
std::atomic<LogHook> g_hook{nullptr};
}

LogHook setLogHook(LogHook hook) { return g_hook.exchange(hook); }

void logTextV(const char* format, va_list args) {
  char buffer[1024];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  if (LogHook hook = g_hook.load()) {
    hook(buffer);
    return;
  }
  std::fputs(buffer, stdout);
}

void logText(const char* format, ...) {
  va_list args;
  va_start(args, format);
  logTextV(format, args);
  va_end(args);
}

}  // namespace base
