// libFuzzer target: arbitrary UTF-16 (lone surrogates, controls, runs of
// embedding codes) appended to a run buffer, folded into groups by the
// leading bytes, then break opportunities, the paragraph analysis and a
// ligature and a substitution over the result. Every path must end in a
// status or a result, never a read outside the buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "text/engine/fonts/UnicodeData.h"
#include "text/engine/layout/Analysis.h"

namespace {

void* allocate(cts::MemoryServices*, size_t size) { return std::malloc(size); }
void* reallocate(cts::MemoryServices*, void* block, size_t size) { return std::realloc(block, size); }
void release(cts::MemoryServices*, void* block) { std::free(block); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  cts::MemoryServices memory{&allocate, &reallocate, &release};
  cts::Status status = 0;
  cts::RunBuffer* buffer = cts::newRunBuffer(memory, status);
  if (buffer == nullptr) return 0;
  const uint32_t paragraphLevel = data[0] & 1;
  const uint32_t groups = data[1] & 7;
  const uint32_t groupStart = data[2];
  const uint32_t groupLength = data[3];
  std::vector<char16_t> text((size - 4) / 2);
  if (!text.empty()) std::memcpy(text.data(), data + 4, text.size() * sizeof(char16_t));
  cts::appendText(*buffer, text.data(), 0, int32_t(text.size()), cts::UCD_NextCodePoint, 0);
  for (uint32_t g = 0; g < groups && buffer->count > 0; ++g) {
    const int64_t first = int64_t(groupStart) % buffer->count;
    cts::makeGroup(*buffer, first, first + 1 + int64_t(groupLength) % (buffer->count - first));
  }
  cts::findBreakOpportunities(*buffer, 0, buffer->count, nullptr);
  cts::analyseParagraph(*buffer, 0, buffer->count, paragraphLevel);
  if (buffer->count > 2 && cts::kind(*buffer, 0) != cts::kGroupEntry &&
      cts::kind(*buffer, 1) != cts::kGroupEntry) {
    cts::ligate(*buffer, 0, 2, 1);
    const uint32_t codes[] = {1, 2};
    if (cts::kind(*buffer, 0) != cts::kGroupEntry) cts::substituteMultiple(*buffer, 0, codes, 2);
  }
  for (int64_t k = 0; k < buffer->clusterStopCount; ++k) cts::findClusterStop(*buffer, k, k & 1, k & 2);
  cts::freeRunBuffer(buffer);
  return 0;
}
