// Defaults of the heap configuration and the environment overrides.
//
// The variables are read with strtol in base 10 as 4096-byte pages; a
// value with no leading digits or a negative one leaves the default, and a
// value beyond 32 bits saturates at 0xFFFFFFFF.
#include "gc/heap/HeapConfig.h"

#include <cstdlib>

namespace gc {
namespace {

bool readBlockCount(const char* name, uint32_t& out) {
  const char* text = std::getenv(name);
  if (!text) return false;
  char* end = nullptr;
  long long value = std::strtoll(text, &end, 10);
  if (end == text || value < 0) return false;
  out = value > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
  return true;
}

}  // namespace

void heapConfigDefaults(HeapConfig& config) {
  config = HeapConfig{};
  readBlockCount("OWGC_HEAP_LIMIT", config.hardLimitBlocks);
  readBlockCount("OWGC_HEAP_SOFT_LIMIT", config.softLimitBlocks);
  readBlockCount("PLUMO_GC_STRESS", config.gcStressInterval);
  readBlockCount("PLUMO_GC_STRESS_SEED", config.gcStressSeed);
}

}  // namespace gc
