// libFuzzer target: arbitrary charstrings run by the interpreter inside a
// hand-made compact font program. The first byte splits the rest into the
// glyph's charstring and one local subroutine (255: no subroutine), so calls,
// returns and the hint operators see fuzzed bytes on both sides of a call.
// Every run must stay inside the program and within its guards.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "text/engine/cff/Charstring.h"
#include "text/engine/cff/tests/CffTestPrograms.h"
#include "text/engine/font/FontSource.h"

namespace {

void* allocate(cts::MemoryServices*, size_t size) { return std::malloc(size); }
void* reallocate(cts::MemoryServices*, void* block, size_t size) { return std::realloc(block, size); }
void release(cts::MemoryServices*, void* block) { std::free(block); }

// Takes every step and touches each point, so the sink is not optimised away.
struct CountingSink final : cts::FCM_PathSink {
  void hints(const cts::FCM_Stem* stems, uint32_t count, const uint8_t* mask, uint32_t bits) override {
    for (uint32_t i = 0; i < count; ++i) sum += uint32_t(stems[i].first) ^ uint32_t(stems[i].second);
    for (uint32_t i = 0; mask && i < (bits + 7) / 8; ++i) sum += mask[i];
  }
  void moveTo(int32_t x, int32_t y) override { sum += uint32_t(x) + uint32_t(y); }
  void lineTo(int32_t x, int32_t y) override { sum += uint32_t(x) - uint32_t(y); }
  void curveTo(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) override {
    sum += uint32_t(x1) + uint32_t(y1) + uint32_t(x2) + uint32_t(y2) + uint32_t(x3) + uint32_t(y3);
  }
  void closePath() override { ++sum; }
  uint32_t sum = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using cts::cfftest::Code;
  if (size < 2 || size > 65536) return 0;
  const size_t rest = size - 1;
  const size_t split = data[0] == 255 ? rest : rest * data[0] / 255;
  const Code glyph(data + 1, data + 1 + split);
  std::vector<Code> subrs;
  if (data[0] != 255) subrs.emplace_back(data + 1 + split, data + size);
  const Code bytes = cts::cfftest::program({glyph}, subrs);
  // An exactly sized copy, so a read past the program is a sanitizer report.
  auto* exact = static_cast<uint8_t*>(std::malloc(bytes.size()));
  std::memcpy(exact, bytes.data(), bytes.size());
  cts::MemoryServices memory{&allocate, &reallocate, &release};
  cts::Status status = 0;
  cts::FCM_TableReader* table = cts::FCM_NewRangeReader(&memory, status, exact, int32_t(bytes.size()));
  cts::FCM_CffProgram* program = table ? cts::FCM_OpenCFF(&memory, status, table, 0) : nullptr;
  if (program != nullptr) {
    CountingSink sink;
    int32_t width = 0;
    cts::Status run = 0;
    cts::FCM_RunGlyphProgram(*program, run, 0, sink, width);
  }
  cts::FCM_CloseCFF(program);
  if (table) cts::releaseReader(table);
  std::free(exact);
  return 0;
}
