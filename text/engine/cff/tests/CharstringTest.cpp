// The compact font program and the charstring interpreter on hand-made
// programs: the DICT number forms and limits, and each guard of a charstring
// run (stack depth, call depth, step budget, stem count, refused operators).
#include <gtest/gtest.h>

#include <vector>

#include "text/engine/cff/Charstring.h"
#include "text/engine/cff/tests/CffTestPrograms.h"
#include "text/engine/font/tests/FontTestSupport.h"

namespace cts {
namespace {

using namespace cfftest;

struct Recorder final : FCM_PathSink {
  std::vector<std::string> steps;
  uint32_t hintBits = 0;
  void hints(const FCM_Stem*, uint32_t, const uint8_t*, uint32_t bits) override { hintBits = bits; }
  void moveTo(int32_t x, int32_t y) override {
    steps.push_back("M" + std::to_string(x >> 16) + "," + std::to_string(y >> 16));
  }
  void lineTo(int32_t x, int32_t y) override {
    steps.push_back("L" + std::to_string(x >> 16) + "," + std::to_string(y >> 16));
  }
  void curveTo(int32_t, int32_t, int32_t, int32_t, int32_t x, int32_t y) override {
    steps.push_back("C" + std::to_string(x >> 16) + "," + std::to_string(y >> 16));
  }
  void closePath() override { steps.push_back("Z"); }
};

struct GlyphRun {
  Status openStatus = 0;
  Status status = 0;
  int32_t width = 0;
  Recorder sink;
};

GlyphRun run(const Code& bytes, uint32_t glyph = 0) {
  test::HeapServices heap;
  GlyphRun r;
  std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size()]);
  std::copy(bytes.begin(), bytes.end(), exact.get());
  FCM_TableReader* table =
      FCM_NewRangeReader(&heap.services, r.openStatus, exact.get(), int32_t(bytes.size()));
  FCM_CffProgram* p = FCM_OpenCFF(&heap.services, r.openStatus, table, 0);
  if (p != nullptr) FCM_RunGlyphProgram(*p, r.status, glyph, r.sink, r.width);
  FCM_CloseCFF(p);
  releaseReader(table);
  EXPECT_EQ(heap.live, 0u);
  return r;
}

TEST(CffProgram, RefusesMalformedPrograms) {
  const Code glyph{14};
  EXPECT_EQ(statusKind(run(program({glyph}, {}, {}, {}, 2)).openStatus), kUnusableFont);  // two names
  EXPECT_EQ(statusKind(run(program({glyph}, {}, {}, num(-2) + Code{12, 16})).openStatus),
            kUnusableFont);  // lenIV
  EXPECT_EQ(run(program({glyph}, {}, {}, num(-1) + Code{12, 16})).openStatus, 0u);
  EXPECT_EQ(run(program({glyph}, {}, {}, num(3) + Code{12, 6})).openStatus, 0u);  // CharstringType 3
  // A Top DICT with charset and Encoding but no CharStrings.
  const Code bare = Code{1, 0, 4, 4} + index({Code{'A'}}) + index({num(0) + Code{15} + num(0) + Code{16}}) +
                    index({}) + index({});
  EXPECT_EQ(statusKind(run(bare).openStatus), kUnusableFont);
}

TEST(Charstring, GuardsStopHostilePrograms) {
  struct Case {
    const char* name;
    Code glyph;
    std::vector<Code> subrs;
    uint32_t kind;
  };
  Code manyOperands;
  for (int i = 0; i < 2000; ++i) manyOperands.push_back(139);
  manyOperands.push_back(5);
  // Each subroutine calls the next ten times: 10^10 calls, far past the budget.
  std::vector<Code> fanOut;
  for (int level = 0; level < 9; ++level) {
    Code body;
    for (int i = 0; i < 10; ++i) body = body + Code{uint8_t(139 + level + 1 - 107), 10};
    fanOut.push_back(body + Code{11});
  }
  fanOut.push_back({11});
  // Stems in groups of 16, each group one hstemhm, so the stack never fills.
  const auto stems = [](int count) {
    Code out;
    for (int i = 0; i < count; ++i)
      out = out + Code{139, 140} + (i % 16 == 15 || i + 1 == count ? Code{18} : Code{});
    return out;
  };
  const Code stems97 = stems(97), stems96 = stems(96);
  const Case cases[] = {
      {"2000 operand bytes", manyOperands, {}, kIndexOutOfRange},
      {"self-recursion", {uint8_t(139 - 107), 10}, {{uint8_t(139 - 107), 10, 11}}, kCharstringRefused},
      {"step budget", {uint8_t(139 - 107), 10, 14}, fanOut, kCharstringRefused},
      {"endchar with four operands", {139, 139, 139, 139, 14}, {}, kCharstringRefused},
      {"97 stems", stems97 + Code{19} + Code(13, 0) + Code{14}, {}, kCharstringRefused},
      {"96 stems", stems96 + Code{19} + Code(12, 0) + Code{139, 139, 21, 14}, {}, 0},
      {"return at level 0", {11}, {}, kCharstringRefused},
      {"escape arithmetic", {139, 139, 12, 10, 14}, {}, kCharstringRefused},
      {"escape storage", {139, 139, 12, 20, 14}, {}, kCharstringRefused},
      {"escape conditional", {139, 139, 139, 139, 12, 22, 14}, {}, kCharstringRefused},
      // Flexes whose mirrored rise is the most negative 16.16 number: its
      // negation saturates like the other sums.
      {"hflex rise at the least", {139, 139, 255, 0x80, 0, 0, 0, 139, 139, 139, 139, 12, 34, 14}, {}, 0},
      {"hflex1 rises at the least",
       {139, 255, 0x80, 0, 0, 0, 139, 255, 0x80, 0, 0, 0, 139, 139, 139, 139, 139, 12, 36, 14},
       {},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const GlyphRun r = run(program({c.glyph}, c.subrs));
    ASSERT_EQ(r.openStatus, 0u);
    EXPECT_EQ(statusKind(r.status), c.kind) << std::hex << r.status;
  }
}

TEST(Charstring, WidthsPathsAndGlyphsPastTheCount) {
  // nominalWidthX 0 (absent); hmoveto with two operands takes the first as width.
  const Code square = Code{uint8_t(139 + 50), uint8_t(139 + 10), 22} + Code{uint8_t(139 + 20), 6} +
                      Code{uint8_t(139 + 20), 7} + Code{14};
  GlyphRun r = run(program({square, {14}}, {}, num(100) + Code{21}));
  ASSERT_EQ(r.status, 0u);
  EXPECT_EQ(r.width, 150 << 16);
  EXPECT_EQ(r.sink.steps, (std::vector<std::string>{"M10,0", "L30,0", "L30,20", "Z"}));
  r = run(program({square, {14}}, {}, num(100) + Code{21}), 7);  // past the count: glyph 0
  EXPECT_EQ(r.sink.steps.size(), 4u);
  // A 16.16 operand and a 16-bit one.
  r = run(program({csInt(-300) + Code{255, 0, 1, 0x80, 0, 5, 14}}, {}));
  EXPECT_EQ(r.sink.steps, (std::vector<std::string>{"M0,0", "L-300,1", "Z"}));
}

}  // namespace
}  // namespace cts
