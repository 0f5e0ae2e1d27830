// libFuzzer target: arbitrary charstrings run by the interpreter inside a
// hand-made compact font program. The first byte splits the rest into the
// glyph's charstring and one local subroutine (255: no subroutine), so calls,
// returns and the hint operators see fuzzed bytes on both sides of a call.
// The same glyph is then outlined with hinting and stem darkening, upright
// and under a mirrored shear, in the curve mode the last byte picks, so the
// path builder sees every fuzzed point. Every run must stay inside the
// program and within its guards.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "text/engine/cff/Charstring.h"
#include "text/engine/cff/GlyphOutliner.h"
#include "text/engine/cff/tests/CffTestPrograms.h"
#include "text/engine/font/FontSource.h"
#include "text/engine/font/tests/FontTestSupport.h"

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

// The glyph outlined with hinting and darkening under two transforms.
void outline(const cts::cfftest::Code& bytes, uint32_t curveMode) {
  cts::test::OpenFont font(cts::test::buildFont(cts::test::withTables({{"CFF ", bytes}}), 0x4F54544F));
  if (font.font == nullptr) return;
  cts::Status status = 0;
  cts::FCM_GlyphOutliner* outliner =
      cts::FCM_NewGlyphOutliner(&font.heap.services, status, font.font, &font.heap.services, 2,
                                cts::kOutlineHinting | cts::kOutlineDarkening);
  if (outliner == nullptr) return;
  cts::FCM_SetCurveMode(outliner, status, curveMode);
  const cts::FCM_GlyphTransform transforms[] = {{12 << 16, 0, 0, 12 << 16, 0, 0},
                                                {9 << 16, 3 << 16, 5 << 16, -(7 << 16), 1 << 16, 2 << 16}};
  for (const cts::FCM_GlyphTransform& t : transforms) {
    cts::FCM_OutlineRecord record{};
    record.capacity = 64;
    record.words = static_cast<uint32_t*>(font.heap.services.allocate(&font.heap.services, record.capacity));
    cts::Status run = 0;
    cts::FCM_GetGlyphOutline(outliner, run, 0, t, record);
    font.heap.services.release(&font.heap.services, record.words);
  }
  cts::FCM_FreeGlyphOutliner(outliner);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using cts::cfftest::Code;
  if (size < 2 || size > 65536) return 0;
  const size_t rest = size - 1;
  const size_t split = data[0] == 255 ? rest : rest * data[0] / 255;
  const Code glyph(data + 1, data + 1 + split);
  std::vector<Code> subrs;
  if (data[0] != 255) subrs.emplace_back(data + 1 + split, data + size);
  // Zones at the baseline and the x-height, and a stem width to darken by.
  using cts::cfftest::num;
  using cts::cfftest::operator+;
  const Code privateExtra = num(-10) + num(10) + num(560) + num(80) + Code{6} + num(60) + Code{11};
  const Code bytes = cts::cfftest::program({glyph}, subrs, privateExtra);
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
  outline(bytes, data[size - 1] & 3);
  return 0;
}
