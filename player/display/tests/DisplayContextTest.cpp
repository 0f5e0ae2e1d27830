// The display context's defaults: the full-screen layout with its bars,
// the render target bound once a change, and the GPU resource list.
#include "player/display/DisplayContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace player::test {
namespace {

// Tuples compare the four edges at once, and a failed expectation prints them.
auto edges(const SRECT& r) { return std::make_tuple(r.xmin, r.xmax, r.ymin, r.ymax); }

class FixedView final : public DisplayView {
 public:
  bool isFullScreen() override { return fullScreen; }
  CanvasSize screenSize() override { return screen; }
  SRECT fullScreenSourceRect() override { return source; }
  bool fullScreen = true;
  CanvasSize screen;
  // This default is the empty rectangle, which makes the layout fall back to the whole screen.
  SRECT source{kEmptyCoord, kEmptyCoord, kEmptyCoord, kEmptyCoord};
};

class CanvasContext final : public DisplayContext {
 public:
  // The canvas is 200 by 100, the size expected when the view is not full screen or there is no
  // view.
  explicit CanvasContext(DisplayView* view) : DisplayContext(view), m_canvas(200, 100, 8, 4) {}
  render::Canvas* canvas() override { return &m_canvas; }

 private:
  render::MemoryCanvas m_canvas;
};

// The source is scaled by the smaller of the two ratios and centred. For 320 x 480 on 480 x 320
// the factor is 2/3, so the width is 213, the left edge (480 - 213) / 2 = 133 and the right edge
// 346. The odd pixel goes to the second bar, 134 wide against 133. The source rectangle is
// reported moved to the origin, so {10, 490, 5, 325} becomes {0, 480, 0, 320}.
TEST(DisplayContextLayout, FullScreenFillsOneDirectionAndCountsTheBars) {
  const struct {
    const char* what;
    bool fullScreen;
    CanvasSize screen;
    SRECT source;
    SRECT sourceRect, destRect;
    CanvasSize reported;
    std::vector<SRECT> bars;
  } cases[] = {
      {"a portrait stage on a landscape screen fills the height",
       true,
       {480, 320},
       {0, 320, 0, 480},
       {0, 320, 0, 480},
       {133, 346, 0, 320},
       {480, 320},
       {{0, 133, 0, 320}, {346, 480, 0, 320}}},
      {"a landscape stage on a portrait screen fills the width",
       true,
       {320, 480},
       {10, 490, 5, 325},
       {0, 480, 0, 320},
       {0, 320, 133, 346},
       {320, 480},
       {{0, 320, 0, 133}, {0, 320, 346, 480}}},
      {"an exact fit has no bars",
       true,
       {480, 320},
       {0, 480, 0, 320},
       {0, 480, 0, 320},
       {0, 480, 0, 320},
       {480, 320},
       {}},
      {"an empty first band: the second is stored first",
       true,
       {481, 320},
       {0, 480, 0, 320},
       {0, 480, 0, 320},
       {0, 480, 0, 320},
       {481, 320},
       {{480, 481, 0, 320}}},
      {"no source rectangle: the screen",
       true,
       {480, 320},
       {kEmptyCoord, kEmptyCoord, kEmptyCoord, kEmptyCoord},
       {0, 480, 0, 320},
       {0, 480, 0, 320},
       {480, 320},
       {}},
      {"not full screen: the main canvas",
       false,
       {480, 320},
       {0, 320, 0, 480},
       {0, 200, 0, 100},
       {0, 200, 0, 100},
       {200, 100},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FixedView view;
    view.fullScreen = c.fullScreen;
    view.screen = c.screen;
    view.source = c.source;
    CanvasContext context(&view);
    // Centring leaves at most two bars, one on either side, so two slots are enough.
    SRECT sourceRect{}, destRect{}, bars[2]{};
    CanvasSize screen{};
    const int32_t count = context.computeLayout(&sourceRect, &destRect, bars, &screen);
    EXPECT_EQ(edges(sourceRect), edges(c.sourceRect));
    EXPECT_EQ(edges(destRect), edges(c.destRect));
    EXPECT_EQ(std::tie(screen.width, screen.height), std::tie(c.reported.width, c.reported.height));
    // This has to stop the case on a mismatch, because the loop below indexes the expected bars by
    // the returned count.
    ASSERT_EQ(count, int32_t(c.bars.size()));
    for (int32_t i = 0; i < count; ++i) EXPECT_EQ(edges(bars[i]), edges(c.bars[size_t(i)])) << "bar " << i;
    // The bars and the screen size are optional outputs. Without an array the count is 0 even in
    // the cases that have bars.
    EXPECT_EQ(context.computeLayout(&sourceRect, &destRect, nullptr, nullptr), 0) << "without bars: none";
  }
  // With no view the size is compared with the canvas, and a difference in one dimension is
  // enough.
  CanvasContext context(nullptr);
  EXPECT_FALSE(context.sizeDiffers({200, 100}));
  EXPECT_TRUE(context.sizeDiffers({200, 101}));
}

// Records each bind with its factor and clip.
class BindingTarget final : public IGPUCompositing {
 public:
  void bindAsTarget(int32_t factor, const SRECT* clip) override {
    // The base class has to run as well, since it stores the factor that the test reads back from
    // aaFactor.
    IGPUCompositing::bindAsTarget(factor, clip);
    // The text carries just the clip's right edge, so clips that a test wants to tell apart must
    // differ in xmax.
    binds.push_back(std::to_string(factor) + (clip ? " clip " + std::to_string(clip->xmax) : " none"));
  }
  bool fillRect(const SRECT&, uint32_t, const DrawState&) override { return false; }
  render::Canvas* createCanvas(int32_t, int32_t, int32_t, uint32_t) override { return nullptr; }
  void setRenderTarget(render::Canvas*, const SRECT&) override {}
  void blendTexture(render::Canvas*, render::Canvas*, const DrawState&) override {}
  void deleteCanvas(render::Canvas*) override {}
  const DrawState* blendTarget() const override { return nullptr; }
  void setBlendTarget(const DrawState*) override {}
  std::vector<std::string> binds;
};

TEST(DisplayContextTarget, TheTargetIsBoundOnceAChangeOrWhenForced) {
  CanvasContext context(nullptr);
  BindingTarget target;
  const SRECT clip{0, 40, 0, 30}, other{0, 50, 0, 30};
  // Setting a target just records it as pending; the bind happens in applyRenderTarget, and there
  // only if the pending state differs from the bound one.
  context.setRenderTarget(&target, 4, &clip);
  context.applyRenderTarget(false);
  context.applyRenderTarget(false);
  context.setRenderTarget(&target, 4, &clip);
  context.applyRenderTarget(false);
  EXPECT_EQ(target.binds, (std::vector<std::string>{"4 clip 40"})) << "the same pending state binds once";
  // Forcing binds again with nothing changed, which accounts for the second "4 clip 40" in the
  // list below.
  context.applyRenderTarget(true);
  context.setRenderTarget(&target, 4, &other);
  context.applyRenderTarget(false);
  // Dropping the clip counts as a change, as does the new factor after it.
  context.setRenderTarget(&target, 4, nullptr);
  context.applyRenderTarget(false);
  context.setRenderTarget(&target, 2, nullptr);
  context.applyRenderTarget(false);
  EXPECT_EQ(target.binds,
            (std::vector<std::string>{"4 clip 40", "4 clip 40", "4 clip 50", "4 none", "2 none"}));
  EXPECT_EQ(target.aaFactor, 2);
  EXPECT_EQ(context.currentTarget(), &target);
  // Binding does not make the contents valid: the flag is still set after five binds and is
  // cleared by markContentsValid.
  EXPECT_TRUE(target.contentsInvalid);
  target.markContentsValid();
  EXPECT_FALSE(target.contentsInvalid);
}

class LoggedResource final : public GPUResource {
 public:
  // The base constructor puts the resource in the manager's list, so construction order decides
  // the order of the walks.
  LoggedResource(GPUResourceManager* manager, std::string name, std::string* log, bool restores,
                 int64_t bytes)
      : GPUResource(manager), m_name(std::move(name)), m_log(log), m_restores(restores), m_bytes(bytes) {}
  void release() override { *m_log += " release " + m_name; }
  // The attempt is logged before the result is returned, so a failing restore shows up too.
  bool restore() override {
    *m_log += " restore " + m_name;
    return m_restores;
  }
  int64_t size() const override { return m_bytes; }

 private:
  std::string m_name;
  std::string* m_log;
  bool m_restores;
  int64_t m_bytes;
};

// New resources go to the head, so c, b, a is the order for releasing and restoring alike.
TEST(GPUResources, TheListRunsFromTheNewestAndRestoringStopsAtTheFirstFailure) {
  GPUResourceManager manager;
  EXPECT_TRUE(manager.restoreAll());
  EXPECT_EQ(manager.totalSize(), 0);
  std::string log;
  // The sizes are powers of ten so that the sum shows which resources were counted: 1 + 10 + 100 =
  // 111, without the 1000 of the loose one.
  auto a = std::make_unique<LoggedResource>(&manager, "a", &log, true, 1);
  auto b = std::make_unique<LoggedResource>(&manager, "b", &log, false, 10);
  auto c = std::make_unique<LoggedResource>(&manager, "c", &log, true, 100);
  // With a null manager the resource joins no list, so neither the walks nor the total include it.
  LoggedResource loose(nullptr, "loose", &log, true, 1000);
  EXPECT_EQ(manager.totalSize(), 111);
  manager.releaseAll();
  EXPECT_EQ(log, " release c release b release a");
  log.clear();
  // b reports failure, which ends the walk and becomes the result, so a is not tried.
  EXPECT_FALSE(manager.restoreAll());
  EXPECT_EQ(log, " restore c restore b") << "a stays released";
  // Destroying a resource unlinks it. Here it goes from the middle, and c must then lead straight
  // to a.
  b.reset();
  log.clear();
  EXPECT_TRUE(manager.restoreAll());
  EXPECT_EQ(log, " restore c restore a");
  c.reset();  // the head goes
  a.reset();  // and the tail
  EXPECT_EQ(manager.totalSize(), 0);
  // The emptied list behaves like the fresh one at the top: nothing to restore counts as success.
  EXPECT_TRUE(manager.restoreAll());
}

}  // namespace
}  // namespace player::test
