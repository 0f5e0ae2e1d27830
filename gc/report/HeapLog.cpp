// heapLog: the memory manager's printf-style entry to the log hook.
#include "gc/report/HeapLog.h"

#include <cstdarg>

namespace gc {

void heapLog(const char* format, ...) {
  va_list args;
  va_start(args, format);
  base::logTextV(format, args);
  va_end(args);
}

}  // namespace gc
