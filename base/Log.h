// The one text output hook of the runtime's diagnostics: the memory
// manager's lines, its reports and fatal errors all go through logText.
// With no hook installed the text goes to standard output unchanged; a
// formatted text longer than the 1024-byte buffer is cut, never overrun.
#pragma once

#include <cstdarg>

namespace base {

using LogHook = void (*)(const char* text);

// Installs a process-wide hook (null: standard output) and returns the
// previous one. The hook is read atomically, so any thread may log while
// another installs a hook.
LogHook setLogHook(LogHook hook);

void logText(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logTextV(const char* format, va_list args);

}  // namespace base
