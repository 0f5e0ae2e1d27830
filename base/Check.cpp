// fatalError: one line "fatal: <file>:<line>: <message>" through the log,
// then standard error too (the log may be captured by a hook that never
// prints), then abort.
#include "base/Check.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "base/Log.h"

namespace base {

void fatalError(const char* file, int line, const char* format, ...) {
  char message[768];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  logText("fatal: %s:%d: %s\n", file, line, message);
  std::fflush(stdout);
  std::fprintf(stderr, "fatal: %s:%d: %s\n", file, line, message);
  std::abort();
}

}  // namespace base
