// The filters' area, equality, copy and list rules: a growBounds table of
// hand-checked cases and a python3 restatement over random parameters, the
// kind table, equality (order-sensitive lists, NaN never equal), clones that
// own their own matrices and share counted inputs, and list ownership that
// AddressSanitizer checks for leaks and double frees.
#include "render/filters/Filters.h"
#include "render/raster/Canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"

namespace render::test {
namespace {

// Checks what the filters compute about themselves, without running pixel work. Growth tests go
// through grown() and sameRect(), first with hand-worked rectangles and then with the output of a
// python3 script. The remaining tests cover equality, cloning, the flags set by prepare(),
// reference counts and list ownership. everyKind() supplies one filter of each kind in a fixed
// order, on which the kind table and the list test depend. Rectangles are written xmin, xmax,
// ymin, ymax throughout, so the two x values come before the two y values.
SRECT rect(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax) { return {xmin, xmax, ymin, ymax}; }

::testing::AssertionResult sameRect(const SRECT& got, const SRECT& want) {
  if (got.xmin == want.xmin && got.xmax == want.xmax && got.ymin == want.ymin && got.ymax == want.ymax) {
    return ::testing::AssertionSuccess();
  }
  // The values print in the argument order of rect(), so a failing result can be pasted back into
  // a table row.
  return ::testing::AssertionFailure()
         << "got " << got.xmin << " " << got.xmax << " " << got.ymin << " " << got.ymax << ", want "
         << want.xmin << " " << want.xmax << " " << want.ymin << " " << want.ymax;
}

// The unit multiplies the growth but not the rectangle: a blur growing 2 a side on 0..100 gives
// -2..102 at unit 1 and -40..140 at unit 20.
SRECT grown(SurfaceFilter& f, const SRECT& bounds, const SRECT& in, int32_t unit = 1, FilterScale s = {}) {
  SRECT out{};
  f.growBounds(bounds, in, &out, unit, s);
  return out;
}

// Counts the references a filter holds on a shared input.
template <class Input>
struct Counted : Input {
  // The initial 1 stands for the test's own reference. release() only counts down and deletes
  // nothing, so these objects can live on the stack and be read after the filters are gone.
  int32_t users = 1;
  void addUser() override { ++users; }
  void release() override { --users; }
};
// Has no pixels to offer; the tests use only its address and its count.
struct CountedMap final : Counted<FilterMapBitmap> {
  Canvas* mapCanvas() override { return nullptr; }
  void reloadFromSource() override {}
  Canvas* resampledCopy(int32_t, int32_t) override { return nullptr; }
};
struct CountedProgram final : Counted<ShaderFilterProgram> {
  std::span<const shaders::ShaderInstruction> code() const override { return {}; }
};

// The results are compared exactly, not within a tolerance. From 11 up the expected factor is half
// the quality with the fraction dropped (11 gives 5, 31 gives 15). Negative values also truncate
// towards zero, so -1 gives 0 and -3 gives -1, where a right shift would give -2.
TEST(FiltersTest, QualityFactor) {
  const struct {
    int32_t quality;
    float factor;
  } cases[] = {{0, 0.0f},  {1, 1.0f},   {2, 2.1f},  {5, 3.5f},  {10, 4.6f},
               {11, 5.0f}, {31, 15.0f}, {-1, 0.0f}, {-3, -1.0f}};
  for (const auto& c : cases) EXPECT_EQ(blurQualityFactor(c.quality), c.factor) << c.quality;
}

TEST(FiltersTest, GrowBoundsTable) {
  const SRECT box = rect(0, 100, 0, 50);
  BlurFilter blur;  // blur 4, quality 1: lrint(5) >> 1 = 2 a side
  EXPECT_TRUE(sameRect(grown(blur, box, box), rect(-2, 102, -2, 52)));
  EXPECT_TRUE(sameRect(grown(blur, box, box, 20), rect(-40, 140, -40, 90)));
  // The huge blur is held to 1073741823 a side, half of INT32_MAX, and the NaN blur still grows by
  // 1. At unit 20 the x growth no longer fits, so both edges stop at plus and minus INT32_MAX.
  blur.blurX = 1e300;  // never wraps
  blur.blurY = std::nan("");
  EXPECT_TRUE(sameRect(grown(blur, box, box), rect(-1073741823, 1073741923, -1, 51)));
  EXPECT_TRUE(sameRect(grown(blur, box, box, 20), rect(-INT32_MAX, INT32_MAX, -20, 70)));

  DropShadowFilter shadow;  // distance 0: lrint(2.5) is the even 2
  EXPECT_TRUE(sameRect(grown(shadow, box, box), rect(-2, 102, -2, 52)));
  shadow.angle = std::numbers::pi / 4;
  // 4 × cos 45° is about 2.83, which counts as 2. With a blur of 2 a side, the left edge moves by
  // -2 + 2 = 0 and the right edge by 2 + 2 = 4.
  shadow.distance = 4;  // offset (2, 2): right and down by 4 only
  EXPECT_TRUE(sameRect(grown(shadow, box, box), rect(0, 104, 0, 54)));
  // An inner shadow is cut to the object: the small input still grows to 24, while the full box
  // would reach 104 by 54 and is cut back to 100 by 50.
  shadow.inner = 1;
  EXPECT_TRUE(sameRect(grown(shadow, box, rect(10, 20, 10, 20)), rect(10, 24, 10, 24)));
  EXPECT_TRUE(sameRect(grown(shadow, box, box), box));
  shadow.inner = 0;
  shadow.distance = INFINITY;  // a non-finite offset moves nothing
  EXPECT_TRUE(sameRect(grown(shadow, box, box), rect(-2, 102, -2, 52)));

  BevelFilter bevel;  // every side grows by blur and offset
  // Blur 2 plus offset 2 gives 4 on each side; unlike the shadow's, the offset does not cancel the
  // growth on the left and top.
  bevel.angle = std::numbers::pi / 4;
  bevel.distance = 4;
  EXPECT_TRUE(sameRect(grown(bevel, box, box), rect(-4, 104, -4, 54)));

  ConvolutionFilter conv;
  // Half of each dimension, rounded down, times the unit: 5 columns give 2 × 2 = 4 and 2 rows give
  // 1 × 2 = 2.
  conv.setMatrixShape(5, 2);
  EXPECT_TRUE(sameRect(grown(conv, box, box, 2), rect(-4, 104, -2, 52)));

  ColorMatrixFilter matrix;
  EXPECT_TRUE(sameRect(grown(matrix, box, rect(1, 2, 3, 4)), rect(1, 2, 3, 4)));

  ShaderFilter shader;  // grows the object bounds, not the input
  shader.leftExtension = 1;
  shader.rightExtension = 2;
  shader.topExtension = 3;
  shader.bottomExtension = 4;
  EXPECT_TRUE(sameRect(grown(shader, box, rect(5, 6, 7, 8)), rect(-1, 102, -3, 54)));

  // The reach is the scale's magnitude times the largest offset, over 256: 512 × 3 / 256 = 6
  // across and 256 × 5 / 256 = 5 down. No map is set, so mapMeasured is marked by hand beside the
  // offsets.
  DisplacementMapFilter displace;
  displace.scaleX = 512;
  displace.scaleY = -256;
  displace.maxOffsetX = 3;
  displace.maxOffsetY = 5;
  displace.mapMeasured = 1;
  EXPECT_TRUE(sameRect(grown(displace, box, box), box));  // the whole object stays itself
  EXPECT_TRUE(sameRect(grown(displace, box, rect(10, 20, 10, 20)), rect(4, 26, 5, 25)));
  EXPECT_TRUE(sameRect(grown(displace, box, rect(0, 20, 10, 50)), rect(0, 26, 5, 50)));  // cut to the object
  // In this mode even the whole object grows, and the result is not cut to the object bounds.
  displace.mode = kColorMode;
  EXPECT_TRUE(sameRect(grown(displace, box, box), rect(-6, 106, -5, 55)));
}

// Every line of the reference script: a kind, the unit and scale, the
// object bounds and input, the kind's parameters and the expected result.
TEST(FiltersTest, GrowBoundsMatchesReference) {
  const auto lines = base::test::runToolLines("/usr/bin/python3 " PLUMO_TEST_SCRIPTS "/grow_bounds.py 59");
  // Stops the test when the script failed or printed too little; otherwise the loop could pass
  // without comparing anything.
  ASSERT_EQ(lines.size(), 1000u);
  for (const auto& line : lines) {
    std::istringstream in(line);
    std::string kind, word;
    // Numbers are read as words and converted by strtod, which accepts "nan" and "inf"; stream
    // extraction into a double cannot be relied on for those. Doubles also hold every 32-bit
    // integer exactly, so the later casts lose nothing.
    std::vector<double> v;
    in >> kind;
    while (in >> word) v.push_back(std::strtod(word.c_str(), nullptr));
    const int32_t unit = int32_t(v[0]);
    const FilterScale scale{v[1], v[2]};
    const SRECT bounds = rect(int32_t(v[3]), int32_t(v[4]), int32_t(v[5]), int32_t(v[6]));
    const SRECT input = rect(int32_t(v[7]), int32_t(v[8]), int32_t(v[9]), int32_t(v[10]));
    // Values 0 to 10 are the unit, two scales, the bounds and the input. Parameters start at 11
    // and their number depends on the kind, so the expected rectangle is found from the end of the
    // line.
    const double* p = &v[11];
    const double* w = &v[v.size() - 4];
    const SRECT want = rect(int32_t(w[0]), int32_t(w[1]), int32_t(w[2]), int32_t(w[3]));
    std::unique_ptr<SurfaceFilter> f;
    if (kind == "blur") {
      auto b = std::make_unique<BlurFilter>();
      b->blurX = p[0], b->blurY = p[1], b->quality = int32_t(p[2]);
      f = std::move(b);
    } else if (kind == "shadow") {
      auto s = std::make_unique<DropShadowFilter>();
      s->blurX = p[0], s->blurY = p[1], s->quality = int32_t(p[2]), s->angle = p[3], s->distance = p[4];
      s->inner = uint8_t(p[5]), s->isBevel = uint8_t(p[6]);
      f = std::move(s);
    } else if (kind == "conv") {
      auto c = std::make_unique<ConvolutionFilter>();
      c->setMatrixShape(int32_t(p[0]), int32_t(p[1]));
      f = std::move(c);
    } else if (kind == "shader") {
      auto s = std::make_unique<ShaderFilter>();
      s->leftExtension = int32_t(p[0]), s->rightExtension = int32_t(p[1]);
      s->topExtension = int32_t(p[2]), s->bottomExtension = int32_t(p[3]);
      f = std::move(s);
    } else {
      // Any kind word not matched above lands here, so a new kind in the script needs its own
      // branch.
      auto d = std::make_unique<DisplacementMapFilter>();
      d->scaleX = float(p[0]), d->scaleY = float(p[1]), d->mode = int32_t(p[2]);
      d->maxOffsetX = int32_t(p[3]), d->maxOffsetY = int32_t(p[4]), d->mapMeasured = 1;
      f = std::move(d);
    }
    EXPECT_TRUE(sameRect(grown(*f, bounds, input, unit, scale), want)) << line;
  }
}

// One filter of every kind, with a parameter set away from its default so
// that a clone which dropped it would show.
std::vector<std::unique_ptr<SurfaceFilter>> everyKind() {
  // The order matters: it matches the kinds table row by row, puts the convolution at index 6, and
  // gives the list test its head and tail.
  std::vector<std::unique_ptr<SurfaceFilter>> all;
  auto shadow = std::make_unique<DropShadowFilter>();
  shadow->distance = 3;
  all.push_back(std::move(shadow));
  auto blur = std::make_unique<BlurFilter>();
  blur->quality = 3;
  all.push_back(std::move(blur));
  auto glow = std::make_unique<GlowFilter>();
  glow->color = 0xff00ff00;
  all.push_back(std::move(glow));
  auto bevel = std::make_unique<BevelFilter>();
  bevel->full = 1;
  all.push_back(std::move(bevel));
  for (bool isBevel : {false, true}) {
    auto gradient = std::make_unique<GradientGlowAndBevelFilter>(isBevel);
    // Stop 1 is the last one counted by numColors, so a copy that stopped one short would compare
    // unequal.
    gradient->numColors = 2;
    gradient->colors[1] = 0x80102030;
    gradient->ratios[1] = 255;
    all.push_back(std::move(gradient));
  }
  auto conv = std::make_unique<ConvolutionFilter>();
  // The shape comes before the element write, because it decides how many elements the matrix has;
  // index 4 is the centre of 3 × 3.
  conv->setMatrixShape(3, 3);
  conv->matrix[4] = 1.0f;
  all.push_back(std::move(conv));
  auto matrix = std::make_unique<ColorMatrixFilter>();
  matrix->matrix[18] = 0.5f;
  all.push_back(std::move(matrix));
  auto displace = std::make_unique<DisplacementMapFilter>();
  displace->componentX = 1;
  all.push_back(std::move(displace));
  auto shader = std::make_unique<ShaderFilter>();
  // Static, so that its address stays valid after this function returns.
  static const int kShaderObject = 0;
  shader->shader = &kShaderObject;
  all.push_back(std::move(shader));
  return all;
}

TEST(FiltersTest, KindsNamesAndClones) {
  const struct {
    int32_t typeId;
    const char* className;
    int32_t classId;
  } kinds[] = {
      {0, "plumo.filters.DropShadowFilter", 296},
      {1, "plumo.filters.BlurFilter", 292},
      {2, "plumo.filters.GlowFilter", 297},
      {3, "plumo.filters.BevelFilter", 291},
      {4, "plumo.filters.GradientGlowFilter", 299},
      {7, "plumo.filters.GradientBevelFilter", 298},
      {5, "plumo.filters.ConvolutionFilter", 294},
      {6, "plumo.filters.ColorMatrixFilter", 293},
      {8, "plumo.filters.DisplacementMapFilter", 295},
      {10, "plumo.filters.ShaderFilter", 300},
  };
  const auto all = everyKind();
  // Both arrays are indexed together below, so a difference in length has to end the test here.
  ASSERT_EQ(all.size(), std::size(kinds));
  for (size_t i = 0; i < all.size(); ++i) {
    const SurfaceFilter& f = *all[i];
    EXPECT_EQ(f.typeId(), kinds[i].typeId);
    EXPECT_STREQ(f.className(), kinds[i].className);
    EXPECT_EQ(f.playerClassId(), kinds[i].classId);
    const auto copy = f.clone();
    EXPECT_EQ(copy->typeId(), f.typeId());
    EXPECT_TRUE(copy->equals(f) && f.equals(*copy)) << f.className();
    EXPECT_EQ(copy->next(), nullptr);
    EXPECT_EQ(copy->prev(), nullptr);
    // Each ordered pair is tried, so equals() must refuse another kind from both sides.
    for (size_t j = 0; j < all.size(); ++j) {
      if (j != i) {
        EXPECT_FALSE(f.equals(*all[j])) << f.className() << " vs " << all[j]->className();
      }
    }
  }
  // The convolution copy owns its own matrix.
  auto& conv = static_cast<ConvolutionFilter&>(*all[6]);
  const auto convCopy = conv.clone();
  // If the clone shared the storage, both would now read 2.0 and still compare equal.
  conv.matrix[4] = 2.0f;
  EXPECT_FALSE(convCopy->equals(conv));
}

TEST(FiltersTest, EqualityComparesEveryRecordedParameter) {
  DropShadowFilter a, b;
  EXPECT_TRUE(a.equals(b));
  b.knockout = 1;
  EXPECT_FALSE(a.equals(b));
  a.angle = b.angle = std::nan("");  // NaN never equals itself
  // Undoing the knockout leaves the NaN angle as the only reason for inequality. The comparison of
  // a with itself then shows that equals() takes no shortcut for the same object.
  b.knockout = 0;
  EXPECT_FALSE(a.equals(b));
  EXPECT_FALSE(a.equals(a));

  GradientGlowAndBevelFilter g1(false), g2(false);
  g1.numColors = g2.numColors = 1;
  g2.colors[1] = 1;  // beyond numColors: not compared
  EXPECT_TRUE(g1.equals(g2));
  g2.ratios[0] = 9;
  EXPECT_FALSE(g1.equals(g2));

  ConvolutionFilter c1, c2;
  // Both matrices have two elements, so only the shape can tell them apart.
  c1.setMatrixShape(2, 1);
  c2.setMatrixShape(1, 2);
  EXPECT_FALSE(c1.equals(c2));

  ShaderFilter s1, s2;  // the shader object alone decides
  s2.leftExtension = 5;
  EXPECT_TRUE(s1.equals(s2));
}

// alphaOnly goes with an alpha factor from 0 to 1 beside unchanged colours; fixedReady means the
// elements were converted at 2048 to 1.0, so 1.5 becomes 3072. The limit depends on the element:
// 20 × 2048 = 40960 is refused at index 0, while 255 × 2048 = 522240 is accepted at index 4. NaN
// clears both flags.
TEST(FiltersTest, ColorMatrixPrepare) {
  const struct {
    int index;
    float value;
    uint8_t alphaOnly, fixedReady;
  } cases[] = {
      {18, 0.5f, 1, 0}, {18, 1.0f, 1, 0},  {18, 1.5f, 0, 1},
      {3, 0.25f, 0, 1}, {4, 255.0f, 0, 1}, {0, 20.0f, 0, 0},  // 2048 × 20 leaves the fixed range
      {1, NAN, 0, 0},
  };
  for (const auto& c : cases) {
    ColorMatrixFilter f;
    // Ones for red, green and blue come first, so that the case's value can replace one of them.
    f.matrix[0] = f.matrix[6] = f.matrix[12] = 1.0f;
    f.matrix[c.index] = c.value;
    f.prepare();
    EXPECT_EQ(f.alphaOnly, c.alphaOnly) << c.index << " " << c.value;
    EXPECT_EQ(f.fixedReady, c.fixedReady) << c.index << " " << c.value;
    if (f.fixedReady) {
      EXPECT_EQ(f.fixedMatrix[c.index], std::lrint(c.value * 2048.0f));
    }
  }
}

TEST(FiltersTest, SharedInputsAreCounted) {
  // Declared outside the block, so the filters are destroyed first and the counts after it show
  // what they released.
  CountedMap map;
  CountedProgram program;
  {
    DisplacementMapFilter d;
    d.setMapBitmap(&map);
    EXPECT_EQ(map.users, 2);
    {
      const auto copy = d.clone();  // the copy holds its own reference on the same map
      EXPECT_EQ(map.users, 3);
      EXPECT_EQ(static_cast<const DisplacementMapFilter&>(*copy).mapBitmap(), &map);
      EXPECT_TRUE(copy->equals(d));
    }
    EXPECT_EQ(map.users, 2);

    int owner = 0;
    ShaderFilter s(&owner);
    // Adopting takes over the existing reference without adding one, hence a final count of 0,
    // while the map, which was counted up, returns to 1. A second release would show as -1.
    s.adoptProgram(&program);
    const auto copy = s.clone();  // no program: compiled again when the copy runs
    const auto& shaderCopy = static_cast<const ShaderFilter&>(*copy);
    EXPECT_EQ(shaderCopy.program(), nullptr);
    EXPECT_EQ(shaderCopy.owner, &owner);
  }
  EXPECT_EQ(map.users, 1);
  EXPECT_EQ(program.users, 0);
}

TEST(FiltersTest, ListsOwnLinkCopyAndCompare) {
  SurfaceFilterList list;
  for (auto& f : everyKind()) list.append(std::move(f));
  EXPECT_EQ(list.count(), 10);
  EXPECT_EQ(list.head()->typeId(), kDropShadowKind);
  EXPECT_EQ(list.tail()->typeId(), kShaderKind);
  EXPECT_EQ(list.tail()->prev()->next(), list.tail());

  // Clearing the target before reading the source would lose all ten filters here.
  list.copyFrom(list);  // onto itself: unchanged
  EXPECT_EQ(list.count(), 10);
  EXPECT_TRUE(list.equals(list));

  SurfaceFilterList copy;
  // Were this filter kept, the count below would be 11.
  copy.append(std::make_unique<BlurFilter>());  // replaced by the copy
  copy.copyFrom(list);
  EXPECT_EQ(copy.count(), 10);
  EXPECT_TRUE(copy.equals(list));
  EXPECT_NE(copy.head(), list.head());

  SurfaceFilterList ab, ba, shorter;
  ab.append(std::make_unique<BlurFilter>());
  ab.append(std::make_unique<GlowFilter>());
  ba.append(std::make_unique<GlowFilter>());
  ba.append(std::make_unique<BlurFilter>());
  // Equal to the start of ab, so a comparison that ended with the shorter list would wrongly
  // succeed.
  shorter.append(std::make_unique<BlurFilter>());
  EXPECT_FALSE(ab.equals(ba));  // the order matters
  EXPECT_FALSE(ab.equals(shorter));

  copy.clear();
  EXPECT_EQ(copy.count(), 0);
  EXPECT_EQ(copy.head(), nullptr);
  EXPECT_EQ(copy.tail(), nullptr);
  EXPECT_TRUE(copy.equals(SurfaceFilterList()));
}

}  // namespace
}  // namespace render::test
