// The glyph pipeline over a fake host (DejaVu outlines, a counting paint
// lock, a settable clock): image hits for whole-pixel moves, misses for a
// new sub-pixel phase, rotated glyphs that reuse only their path, refused
// oversized images, purging by age and images held past it.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "text/glyphcore/ADFGlyphPipeline.h"
#include "text/glyphcore/tests/GlyphTestFonts.h"

namespace text {
namespace {

using testing::DejaVuFace;
using testing::TestOutline;

class FakeHost : public ADFGlyphPipelineHost {
 public:
  bool glyphOutline(const ADFGlyphRequest& request, ADFOutline* out) override {
    ++outlines;
    EXPECT_EQ(depth, 1) << "outlines are built under the paint lock";
    if (missing) return false;
    auto it = m_outlines.find(request.glyphIndex);
    if (it == m_outlines.end()) {
      TestOutline o(0, 0, 0, 0);
      if (!font.load(request.glyphIndex, &o)) return false;
      it = m_outlines.emplace(request.glyphIndex, std::move(o)).first;
    }
    *out = *it->second.get();
    if (singleElement) out->elementCount = 1;
    return true;
  }
  void enterPaintLock() override { ++depth, ++locks; }
  void leavePaintLock() override { --depth; }
  uint32_t clockMilliseconds() override { return now; }
  void sourceCodes(uint32_t, std::vector<uint32_t>* codes) override {
    ++analyses;
    for (char c : std::string("HLZlmxz")) codes->push_back(uint32_t(c));
  }
  ADFOutline* codeOutline(uint32_t, uint32_t code) override {
    auto it = m_outlines.find(code);
    if (it == m_outlines.end()) {
      TestOutline o(0, 0, 0, 0);
      if (!font.load(code, &o)) return nullptr;
      it = m_outlines.emplace(code, std::move(o)).first;
    }
    return const_cast<ADFOutline*>(it->second.get());
  }

  DejaVuFace font;
  bool missing = false, singleElement = false;
  int outlines = 0, depth = 0, locks = 0, analyses = 0;
  uint32_t now = 0;

 private:
  std::map<uint32_t, TestOutline> m_outlines;
};

ADFGlyphRequest request(uint32_t code, float x, float y, float size = 16.0f) {
  ADFGlyphRequest r{};
  r.source = 7;
  r.glyphIndex = code;
  r.params.originX = x, r.params.originY = y;
  r.params.pointSize = size;
  r.params.resolution = 72;
  r.params.scaleX = r.params.scaleY = 1.0f;
  r.params.pivotX = x, r.params.pivotY = y;
  r.params.outsideCutoff = -0.5f, r.params.insideCutoff = 0.5f;
  r.params.exponent = 1.0f;
  r.params.colorFilterStrength = 0.5f;
  r.movieVersion = r.codeVersion = 10;
  return r;
}

TEST(ADFGlyphPipeline, WholePixelMovesHitAndSubPixelPhasesMiss) {
  FakeHost host;
  ADFGlyphPipeline pipeline(&host);
  ADFGlyphDraw first = pipeline.draw(request('a', 10.0f, 20.0f));
  ASSERT_TRUE(first.image);
  EXPECT_GT(first.right - first.left, 4);
  EXPECT_EQ(first.bottom - first.top, first.image->height);
  EXPECT_EQ(first.image->refCount, 2u);  // the cache and the caller

  ADFGlyphDraw moved = pipeline.draw(request('a', 13.0f, 25.0f));
  EXPECT_EQ(moved.image, first.image);
  EXPECT_EQ(moved.left, first.left + 3);
  EXPECT_EQ(moved.top, first.top - 5);
  EXPECT_EQ(pipeline.imageCache()->hits, 1u);

  ADFGlyphDraw phase = pipeline.draw(request('a', 13.5f, 25.0f));
  ASSERT_TRUE(phase.image);
  EXPECT_NE(phase.image, first.image);
  EXPECT_EQ(pipeline.imageCache()->entryCount, 2u);
  EXPECT_EQ(host.outlines, 1);  // the second image reused the cached path
  EXPECT_EQ(pipeline.pathCache()->hits, 1u);
  EXPECT_EQ(host.depth, 0);
  EXPECT_EQ(host.locks, 3);
  for (ADFGlyphDraw d : {first, moved, phase}) pipeline.release(d.image);
}

TEST(ADFGlyphPipeline, RotatedGlyphsCacheThePathOnly) {
  FakeHost host;
  ADFGlyphPipeline pipeline(&host);
  ADFGlyphRequest r = request('B', 10.0f, 20.0f);
  r.params.angle = 0.5f;
  for (int i = 0; i < 2; ++i) {
    ADFGlyphDraw d = pipeline.draw(r);
    ASSERT_TRUE(d.image);
    EXPECT_EQ(d.image->refCount, 1u);
    pipeline.release(d.image);
  }
  EXPECT_EQ(pipeline.imageCache()->entryCount, 0u);
  EXPECT_EQ(pipeline.pathCache()->entryCount, 1u);
  EXPECT_EQ(host.outlines, 1);
  // Unshared glyphs build their path every time.
  r.unshared = true;
  r.glyphIndex = 'C';
  for (int i = 0; i < 2; ++i) pipeline.release(pipeline.draw(r).image);
  EXPECT_EQ(host.outlines, 3);
  EXPECT_EQ(pipeline.pathCache()->entryCount, 1u);
}

TEST(ADFGlyphPipeline, RefusedGlyphsDrawNothingAndLeaveTheLock) {
  FakeHost host;
  ADFGlyphPipeline pipeline(&host);
  // 1024 pixels and more: no image, and nothing cached but the path.
  EXPECT_FALSE(pipeline.draw(request('W', 10.0f, 1200.0f, 1100.0f)).image);
  EXPECT_EQ(pipeline.imageCache()->entryCount, 0u);
  ADFGlyphDraw fits = pipeline.draw(request('W', 10.0f, 900.0f, 700.0f));
  ASSERT_TRUE(fits.image);
  EXPECT_LE(fits.image->width, 1023);
  pipeline.release(fits.image);
  // A glyph the font lacks, and one whose outline is a single element.
  host.missing = true;
  EXPECT_FALSE(pipeline.draw(request('x', 10.0f, 20.0f)).image);
  host.missing = false, host.singleElement = true;
  EXPECT_FALSE(pipeline.draw(request('y', 10.0f, 20.0f)).image);
  EXPECT_EQ(pipeline.pathCache()->entryCount, 1u);  // the one path of both sizes of W
  EXPECT_EQ(host.depth, 0);
}

TEST(ADFGlyphPipeline, PurgeDropsImagesUnusedForThirtySecondsUnlessHeld) {
  FakeHost host;
  ADFGlyphPipeline pipeline(&host);
  host.now = 1000;
  pipeline.beginFrame();
  pipeline.release(pipeline.draw(request('e', 10.0f, 20.0f)).image);
  ADFGlyphDraw held = pipeline.draw(request('g', 10.0f, 20.0f));
  ASSERT_TRUE(held.image);
  EXPECT_EQ(pipeline.imageCache()->entryCount, 2u);

  host.now = 1000 + 29999;
  pipeline.beginFrame();
  EXPECT_EQ(pipeline.imageCache()->entryCount, 2u);
  host.now = 1000 + 30000;
  pipeline.beginFrame();
  // 'e' went; 'g' is still displayed and stops the purge at its entry.
  EXPECT_EQ(pipeline.imageCache()->entryCount, 1u);
  EXPECT_EQ(held.image->refCount, 2u);
  EXPECT_EQ(pipeline.pathCache()->entryCount, 0u);
  pipeline.release(held.image);
  pipeline.beginFrame();
  EXPECT_EQ(pipeline.imageCache()->entryCount, 0u);
}

// The hint flags of the cached path of a request.
uint32_t cachedHintFlags(const ADFGlyphPipeline& pipeline, const ADFGlyphRequest& r) {
  uint32_t key[kADFPathKeyWords];
  ADFGlyphPathKey(r, key);
  uint32_t found = 0;
  auto* path = static_cast<const ADFGlyphPath*>(
      ADFCacheLookup(nullptr, const_cast<ADFCache*>(pipeline.pathCache()), key, false, &found, 0));
  EXPECT_EQ(found, 1u);
  return found ? path->hintFlags : 0xFFFFFFFFu;
}

TEST(ADFGlyphPipeline, AnalysedSourcesGiveTheirGlyphsSnapHints) {
  FakeHost host;
  ADFGlyphPipeline off(&host);
  off.release(off.draw(request('H', 10.0f, 20.0f)).image);
  EXPECT_EQ(cachedHintFlags(off, request('H', 10.0f, 20.0f)), 0u);
  EXPECT_EQ(host.analyses, 0);

  ADFGlyphPipeline on(&host);
  on.setAlignmentAnalysis(true);
  for (uint32_t code : {U'H', U'm', U'a'}) {
    ADFGlyphDraw d = on.draw(request(code, 10.0f, 20.0f));
    ASSERT_TRUE(d.image);
    on.release(d.image);
  }
  EXPECT_EQ(host.analyses, 1);  // once for the source
  EXPECT_EQ(cachedHintFlags(on, request('H', 10.0f, 20.0f)), kADFHintX | kADFHintY);
  EXPECT_EQ(cachedHintFlags(on, request('m', 10.0f, 20.0f)), kADFHintX | kADFHintY);
  EXPECT_EQ(cachedHintFlags(on, request('a', 10.0f, 20.0f)), 0u);  // not among the source's codes
}

}  // namespace
}  // namespace text
