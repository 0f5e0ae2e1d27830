// The convolution filter's pixel work: apply against a double-precision
// scipy correlation of random images and against ImageMagick's Convolve
// (within one step of rounding), the
// exact cases (a uniform image stays uniform, divisor 0, the empty matrix,
// preserveAlpha, the border colour), the matrix entries kept across shape
// changes, copies, and the formats, in-place runs and locks.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "render/filters/Filters.h"
#include "render/filters/tests/FilterTestSupport.h"

namespace render {
namespace {

using player::SRECT;
using test::channel;
using test::CountingCanvas;
using test::FakeFilterHost;

std::unique_ptr<ConvolutionFilter> convolution(int32_t mx, int32_t my, const std::vector<float>& entries) {
  auto f = std::make_unique<ConvolutionFilter>();
  f->setMatrixSize(mx, my);
  for (size_t i = 0; i < entries.size(); ++i) f->matrix[i] = entries[i];
  f->divisor = 1.0f;
  f->clamp = 1;
  return f;
}

// Runs apply over the whole of src into a new canvas of growBounds' size.
std::unique_ptr<CountingCanvas> run(ConvolutionFilter& f, CountingCanvas& src, int32_t dstFormat) {
  const SRECT whole{0, src.width(), 0, src.height()};
  SRECT grown;
  f.growBounds(whole, whole, &grown, 1, {});
  auto dst = std::make_unique<CountingCanvas>(grown.xmax - grown.xmin, grown.ymax - grown.ymin, dstFormat);
  FakeFilterHost host;
  EXPECT_TRUE(f.apply(&src, whole, dst.get(), grown, whole, {}, host));
  EXPECT_EQ(src.locks, 0);
  EXPECT_EQ(dst->locks, 0);
  return dst;
}

TEST(ConvolutionFilterPixels, MatchesScipyCorrelation) {
  const auto lines =
      base::test::runToolLines("/usr/bin/python3 " PLUMO_TEST_SCRIPTS "/pixel_filters.py 103 | grep '^conv'");
  ASSERT_EQ(lines.size(), 60u);
  for (const std::string& line : lines) {
    const auto fields = base::test::splitFields(line);
    const int32_t w = std::stoi(fields[1]), h = std::stoi(fields[2]);
    const int32_t mx = std::stoi(fields[3]), my = std::stoi(fields[4]);
    size_t at = 10;
    std::vector<float> entries;
    for (int32_t i = 0; i < mx * my; ++i) entries.push_back(std::stof(fields[at++]));
    auto f = convolution(mx, my, entries);
    f->clamp = uint8_t(std::stoi(fields[5]));
    f->divisor = std::stof(fields[6]);
    f->bias = std::stof(fields[7]);
    f->color = uint32_t(std::stoul(fields[8], nullptr, 16));
    f->preserveAlpha = 0;
    ++at;  // "/"
    CountingCanvas src(w, h, 7);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) src.at(x, y) = uint32_t(std::stoul(fields[at++], nullptr, 16));
    ++at;
    // Colours through an opaque destination, the alpha through a
    // premultiplied one.
    const auto opaque = run(*f, src, 7);
    const auto premultiplied = run(*f, src, 8);
    ASSERT_EQ(opaque->width(), w + 2 * (mx / 2));
    for (int32_t y = 0; y < opaque->height(); ++y)
      for (int32_t x = 0; x < opaque->width(); ++x) {
        const uint32_t want = uint32_t(std::stoul(fields[at++], nullptr, 16));
        const uint32_t got = opaque->at(x, y);
        EXPECT_EQ(got >> 24, 0xFFu);
        for (int32_t shift : {0, 8, 16})
          ASSERT_NEAR(channel(got, shift), channel(want, shift), 1) << line << " at " << x << "," << y;
        ASSERT_NEAR(channel(premultiplied->at(x, y), 24), channel(want, 24), 1) << line;
      }
  }
}

// ImageMagick's convolution of the same opaque images with clamped edges
// (its Convolve turns the kernel half round, so it is given the matrix
// reversed to correlate as the filter does).
TEST(ConvolutionFilterPixels, MatchesImageMagickConvolve) {
  const struct {
    int32_t mx, my;
    uint32_t seed;
  } cases[] = {{3, 3, 1}, {5, 3, 2}, {3, 5, 3}, {1, 3, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seed);
    std::mt19937 rng(c.seed);
    std::uniform_real_distribution<float> weight(-0.4f, 0.6f);
    std::vector<float> entries;
    for (int32_t i = 0; i < c.mx * c.my; ++i) entries.push_back(weight(rng));
    CountingCanvas src(9, 7, 7);
    for (int32_t y = 0; y < src.height(); ++y)
      for (int32_t x = 0; x < src.width(); ++x) src.at(x, y) = 0xFF000000u | (rng() & 0xFFFFFFu);
    std::string kernel = std::to_string(c.mx) + "x" + std::to_string(c.my) + ":";
    for (size_t i = entries.size(); i-- > 0;)
      kernel += (i + 1 == entries.size() ? " " : ",") + std::to_string(entries[i]);
    const std::vector<uint32_t> want =
        test::imageMagickRgb(src, "-virtual-pixel edge -morphology Convolve '" + kernel + "'", "convolve");
    ASSERT_EQ(want.size(), size_t(src.width() * src.height()));
    auto f = convolution(c.mx, c.my, entries);
    const auto got = run(*f, src, 7);
    for (int32_t y = 0; y < src.height(); ++y)
      for (int32_t x = 0; x < src.width(); ++x) {
        const uint32_t g = got->at(x + c.mx / 2, y + c.my / 2), w = want[size_t(y * src.width() + x)];
        for (int32_t shift : {0, 8, 16})
          ASSERT_NEAR(channel(g, shift), channel(w, shift), 1) << kernel << " at " << x << "," << y;
      }
  }
}

TEST(ConvolutionFilterPixels, ExactCases) {
  CountingCanvas uniform(5, 4, 8);
  uniform.fill(0xFF5A5A5Au);  // 90 in each colour
  auto box = convolution(3, 3, std::vector<float>(9, 1.0f));
  box->divisor = 9.0f;
  auto boxed = run(*box, uniform, 8);
  for (int32_t y = 0; y < boxed->height(); ++y)
    for (int32_t x = 0; x < boxed->width(); ++x) EXPECT_EQ(boxed->at(x, y), 0xFF5A5A5Au) << x << "," << y;

  // Divisor 0 acts as 1.
  CountingCanvas one(3, 3, 8);
  one.fill(0xFF102030u);
  auto identity = convolution(1, 1, {1.0f});
  identity->divisor = 0.0f;
  EXPECT_EQ(run(*identity, one, 8)->at(1, 1), 0xFF102030u);

  // Clamp off with a transparent colour darkens the border toward clear;
  // clamp on keeps the edge colour.
  box->clamp = 0;
  box->color = 0;
  auto faded = run(*box, uniform, 8);
  EXPECT_EQ(faded->at(2, 2), 0xFF5A5A5Au);  // inside: every tap is the image
  EXPECT_LT(faded->at(1, 1) >> 24, 0xFFu);  // a corner of the image sees 5 clear taps
  EXPECT_EQ(faded->at(0, 0) >> 24, uint32_t(std::lrint(255.0 / 9 - 0.499)));

  // preserveAlpha keeps each centre's alpha exactly.
  CountingCanvas varied(4, 4, 8);
  std::mt19937 rng(5);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) varied.at(x, y) = (rng() % 256) << 24;
  auto keep = convolution(3, 3, {0, 0, 0, 0, 1, 0, 0, 0, 0});
  keep->preserveAlpha = 1;
  auto kept = run(*keep, varied, 8);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(kept->at(x + 1, y + 1) >> 24, varied.at(x, y) >> 24);

  // An empty matrix copies the source, shifted by nothing.
  CountingCanvas image(4, 3, 8);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) image.at(x, y) = 0x80402010u + uint32_t(x + 4 * y);
  ConvolutionFilter empty;
  auto copied = run(empty, image, 8);
  ASSERT_EQ(copied->width(), 4);
  EXPECT_EQ(copied->bytes(), image.bytes());
}

TEST(ConvolutionFilterPixels, MatrixSizeKeepsEntriesAndCopiesAreOwn) {
  auto f = convolution(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  f->setMatrixSize(2, 2);
  EXPECT_EQ(f->matrixSize, 9);
  EXPECT_EQ(f->matrixX, 2);
  f->setMatrixSize(3, 3);
  for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(f->matrix[i], float(i + 1));
  f->setMatrixSize(4, 3);  // grows: old entries in their old places, zeros beyond
  ASSERT_EQ(f->matrixSize, 12);
  for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(f->matrix[i], i < 9 ? float(i + 1) : 0.0f);

  ConvolutionFilter copy;
  copy.copyFrom(*f);
  EXPECT_TRUE(copy.equals(*f));
  EXPECT_NE(copy.matrix.get(), f->matrix.get());
  copy.copyFrom(copy);  // onto itself: unchanged
  EXPECT_TRUE(copy.equals(*f));
  ConvolutionFilter none;
  copy.copyFrom(none);
  EXPECT_EQ(copy.matrix, nullptr);
}

TEST(ConvolutionFilterPixels, FormatsInPlaceRunsAndLocks) {
  auto f = convolution(3, 3, {0, 0, 0, 0, 1, 0, 0, 0, 0});
  FakeFilterHost host;
  const SRECT whole{0, 6, 0, 6}, grown{-1, 7, -1, 7};
  CountingCanvas src(6, 6, 8), rgb555(8, 8, 4, 2);
  EXPECT_FALSE(f->apply(&src, whole, &rgb555, grown, whole, {}, host));

  // In place: the source is read from a copy, so it is not smeared by the
  // rows already written.
  CountingCanvas self(6, 6, 8);
  for (int32_t y = 0; y < 6; ++y)
    for (int32_t x = 0; x < 6; ++x) self.at(x, y) = 0xFF000000u | uint32_t(x * 16 + y);
  const SRECT inner{1, 5, 1, 5};
  EXPECT_TRUE(f->apply(&self, inner, &self, {0, 6, 0, 6}, whole, {}, host));
  EXPECT_EQ(host.canvasesAsked, 1);
  // (4, 4) was written before (5, 5) reads it; the copy still has its old value.
  EXPECT_EQ(self.at(5, 5), 0xFF000000u | uint32_t(4 * 16 + 4));
  EXPECT_EQ(self.at(1, 1), 0xFF000000u);

  CountingCanvas dst(8, 8, 8);
  dst.refuseLocks = true;
  EXPECT_FALSE(f->apply(&src, whole, &dst, grown, whole, {}, host));
  EXPECT_EQ(src.locks, 0);
  host.failCanvases = true;
  EXPECT_FALSE(f->apply(&self, inner, &self, {0, 6, 0, 6}, whole, {}, host));
}

}  // namespace
}  // namespace render
