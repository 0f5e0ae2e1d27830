// The view: its display context made on the first update (the whole stage
// drawn into it), at most four dirty rectangles a frame presented once,
// nothing for an empty content area, the kinds of context it asks for,
// software canvases without a context, and its client's ownership.
#include "player/core/View.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "player/display/tests/TargetHost.h"
#include "render/raster/PixelFormats.h"

namespace coreplayer::test {
namespace {

using player::SRECT;

struct Log {
  int32_t contextsMade = 0;
  int32_t contextsDeleted = 0;
  int32_t presents = 0;
  std::vector<SRECT> requested;  // the areas asked to be presented
  std::vector<int32_t> kinds;    // the kinds of context asked for
  std::vector<SRECT> undrawn;
  std::vector<const char*> deaths;  // "context", "client", in order
  const char* orientation = nullptr;
};

class CountingContext final : public player::DisplayContext {
 public:
  CountingContext(Log& log, player::CanvasSize size) : m_log(log) {
    ++log.contextsMade;
    resize(size);
  }
  ~CountingContext() override {
    ++m_log.contextsDeleted;
    m_log.deaths.push_back("context");
  }
  render::Canvas* canvas() override { return m_canvas.get(); }
  bool resize(player::CanvasSize size) override {
    m_canvas =
        std::make_unique<render::MemoryCanvas>(size.width, size.height, render::kFormat32Premultiplied, 4);
    return true;
  }
  void requestPresent(const SRECT* region, uint8_t) override { m_log.requested.push_back(*region); }
  void present(const SRECT*, uint8_t) override { ++m_log.presents; }

 private:
  Log& m_log;
  std::unique_ptr<render::MemoryCanvas> m_canvas;
};

// A client of a content area of a given size that makes counting
// contexts; by default it behaves as the host's client does: its first
// update is skipped and every update ends by ensuring the context.
class TestClient final : public ViewClient {
 public:
  TestClient(View* view, Log& log, SRECT bounds) : ViewClient(view), m_log(log), bounds(bounds) {}
  ~TestClient() override { m_log.deaths.push_back("client"); }
  bool hasCursor() override { return false; }
  bool setImeActive(bool) override { return false; }
  const char* platformName() override { return "TEST"; }
  bool endComposition(bool) override { return false; }
  bool isFullScreen() override { return fullScreen; }
  void setFullScreen(bool on, bool) override { fullScreen = on; }
  const char* getOrientation() override { return m_log.orientation; }
  void setOrientation(const char* name) override { m_log.orientation = name; }
  void afterScreenUpdate() override {
    if (ensureAfterUpdate) view()->ensureDisplayContext(true);
  }
  bool skipNextUpdate() override { return std::exchange(skipFirst, false); }
  void reportUndrawnRect(const SRECT& rect) override { m_log.undrawn.push_back(rect); }
  void getContentBounds(SRECT* out) override { *out = bounds; }
  void getVisibleBounds(SRECT* out) override { *out = bounds; }
  void invalidateRect(const SRECT&) override {}
  player::DisplayContext* createDisplayContext(int32_t kind, int32_t, player::CanvasSize,
                                               player::CanvasSize size) override {
    m_log.kinds.push_back(kind);
    if (kind != 0 || refuse) return nullptr;
    return new CountingContext(m_log, size);
  }
  render::Canvas* createCanvas(int32_t width, int32_t height, int32_t format, uint32_t) override {
    return new render::MemoryCanvas(width, height, format, 4);
  }

  Log& m_log;
  SRECT bounds;
  bool fullScreen = false;
  bool skipFirst = true;
  bool ensureAfterUpdate = true;
  bool refuse = false;
};

struct TestPlayer final : ViewPlayer {
  int32_t windowMode() override { return mode; }
  bool safeFullScreen() override { return safe; }
  player::CanvasSize screenSize() override { return {320, 480}; }
  uint32_t renderSuppressionCount() override { return suppressed; }
  void dispatchRenderEvents(player::DisplayList& list) override {
    ++renderEvents;
    list.clearRenderRequests();
    if (onRender) std::exchange(onRender, nullptr)();
  }
  std::function<void()> onRender;
  int32_t renderEvents = 0;
  int32_t mode = 0;
  bool safe = false;
  uint32_t suppressed = 0;
};

class ViewTest : public player::test::TargetListTest<player::test::TargetHost> {
 protected:
  // A view of the fixture's 64 by 64 pixel list with a test client.
  TestClient& makeView(SRECT bounds = {0, 64, 0, 64}) {
    view = std::make_unique<View>(&viewPlayer, &list);
    auto client = std::make_unique<TestClient>(view.get(), log, bounds);
    TestClient& kept = *client;
    view->setViewClient(std::move(client));
    return kept;
  }
  uint32_t pixel(int32_t x, int32_t y) {
    render::Canvas& canvas = *view->displayContext()->canvas();
    return reinterpret_cast<const uint32_t*>(canvas.getBits() + y * canvas.getRowBytes())[x];
  }
  void TearDown() override {
    view.reset();
    TargetListTest::TearDown();
  }

  Log log;
  TestPlayer viewPlayer;
  std::unique_ptr<View> view;
};

TEST_F(ViewTest, TheFirstUpdateMakesTheContextAndDrawsTheWholeStageWithoutPresenting) {
  makeView();
  list.m_backgroundColor = 0xFF336699u;
  view->updateScreen();
  ASSERT_EQ(log.contextsMade, 1);
  EXPECT_EQ(log.presents, 0) << "the skipped update presents nothing";
  EXPECT_EQ(pixel(0, 0), 0xFF336699u);
  EXPECT_EQ(pixel(63, 63), 0xFF336699u);
  view->updateScreen();
  EXPECT_EQ(log.presents, 0) << "nothing changed";
  EXPECT_EQ(log.contextsMade, 1);
  add(player::kShapeCharacter, {0, 200, 0, 200}, 40, 40);
  view->updateScreen();
  EXPECT_EQ(log.presents, 1);
  EXPECT_EQ(log.requested.size(), 1u);
}

// Shapes of 4 by 4 pixels far apart: each is a dirty rectangle of its own
// while the list keeps them apart (its root target merges the fourth into
// the others, and the view's list never hands on more than four); every
// update presents once. A shape outside the canvas is drawn nowhere and
// presents nothing.
TEST_F(ViewTest, AnUpdateDrawsAtMostFourDirtyRectanglesAndPresentsOnce) {
  struct Case {
    std::vector<std::pair<int32_t, int32_t>> at;  // pixel positions
    size_t minimum, maximum;                      // requested areas
    int32_t presents;
  };
  const Case cases[] = {
      {{{2, 2}}, 1, 1, 1},
      {{{2, 2}, {40, 2}}, 2, 2, 1},
      {{{2, 2}, {40, 2}, {2, 40}}, 3, 3, 1},
      {{{2, 2}, {56, 2}, {2, 56}, {56, 56}}, 3, 4, 1},
      {{{2, 2}, {56, 2}, {2, 56}, {56, 56}, {20, 20}, {40, 30}}, 1, 4, 1},
      {{{200, 200}}, 0, 0, 0},
  };
  makeView();
  view->updateScreen();  // the first: the context and the whole stage
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at.size());
    std::vector<player::SObject*> shapes;
    for (auto [x, y] : c.at) shapes.push_back(add(player::kShapeCharacter, {0, 80, 0, 80}, x, y));
    log.requested.clear();
    log.presents = 0;
    view->updateScreen();
    EXPECT_GE(log.requested.size(), c.minimum);
    EXPECT_LE(log.requested.size(), c.maximum);
    EXPECT_EQ(log.presents, c.presents);
    for (const SRECT& r : log.requested) {
      EXPECT_GE(r.xmin, 0);
      EXPECT_LE(r.xmax, 64);
      EXPECT_GE(r.ymin, 0);
      EXPECT_LE(r.ymax, 64);
    }
    for (player::SObject* shape : shapes) list.removeObject(shape, false);
    view->updateScreen();
  }
}

TEST_F(ViewTest, AnEmptyContentAreaNeverMakesAContext) {
  TestClient& client = makeView({0, 0, 0, 480});
  client.skipFirst = false;
  view->updateScreen();
  add(player::kShapeCharacter, {0, 200, 0, 200}, 4, 4);
  view->updateScreen();
  EXPECT_FALSE(view->ensureDisplayContext(true));
  EXPECT_EQ(log.contextsMade, 0);
  EXPECT_TRUE(log.kinds.empty()) << "not even asked";
  client.bounds = {0, 64, 0, 64};
  EXPECT_TRUE(view->ensureDisplayContext(true));
  client.bounds = {0, 0, 0, 64};
  EXPECT_TRUE(view->ensureDisplayContext(true)) << "an existing context stays";
  EXPECT_EQ(log.contextsMade, 1);
}

TEST_F(ViewTest, ANewContentSizeResizesTheCanvasAndRedrawsAll) {
  TestClient& client = makeView();
  view->updateScreen();
  client.bounds = {0, 32, 0, 48};
  list.m_backgroundColor = 0xFF102030u;
  view->updateScreen();
  render::Canvas& canvas = *view->displayContext()->canvas();
  EXPECT_EQ(canvas.width(), 32);
  EXPECT_EQ(canvas.height(), 48);
  EXPECT_EQ(pixel(31, 47), 0xFF102030u);
  EXPECT_EQ(log.contextsMade, 1) << "resized, not remade";
}

// The kinds asked for, in order, when every context is refused.
TEST_F(ViewTest, TheKindsOfContextFollowTheModeFullScreenAndTheSafeSetting) {
  struct Case {
    int32_t mode;
    bool fullScreen, safe;
    std::vector<int32_t> kinds;
  };
  const Case cases[] = {
      {0, false, false, {0}},   {3, false, false, {1, 0}}, {4, false, false, {1, 0}},
      {0, true, false, {1, 0}}, {3, true, true, {0}},      {2, false, false, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    log = Log();
    TestClient& client = makeView();
    client.refuse = true;
    client.fullScreen = c.fullScreen;
    viewPlayer.mode = c.mode;
    viewPlayer.safe = c.safe;
    EXPECT_EQ(view->createDisplayContext({0, 64, 0, 64}), nullptr);
    EXPECT_EQ(log.kinds, c.kinds);
  }
}

TEST_F(ViewTest, WithoutAContextNothingIsDrawnAndTheClientLearnsWhatWaits) {
  TestClient& client = makeView();
  client.skipFirst = false;
  client.refuse = true;
  add(player::kShapeCharacter, {0, 200, 0, 200}, 4, 4);
  view->updateScreen();
  EXPECT_EQ(log.presents, 0);
  EXPECT_TRUE(view->renderRegion(nullptr, true));
  ASSERT_EQ(log.undrawn.size(), 1u);
  EXPECT_EQ(log.undrawn[0].xmax, 64) << "the whole content area waits";
  EXPECT_EQ(log.undrawn[0].ymax, 64);
  client.refuse = false;
  view->updateScreen();
  EXPECT_EQ(log.contextsMade, 1) << "drawing resumes once a context can be made";
}

TEST_F(ViewTest, SoftwareCanvasesComeFromTheClientOnlyWithoutAContextAndWithFlag0x100) {
  makeView();
  std::unique_ptr<render::Canvas> software(view->createCanvas(8, 8, render::kFormat32Premultiplied, 0x100));
  EXPECT_NE(software, nullptr);
  EXPECT_EQ(view->createCanvas(8, 8, render::kFormat32Premultiplied, 0), nullptr);
}

TEST_F(ViewTest, TheViewOwnsItsClientAndDeletesTheContextFirst) {
  makeView();
  makeView();  // a second view of its own: the first one and its client go
  ASSERT_EQ(log.deaths, std::vector<const char*>{"client"});
  auto replacement = std::make_unique<TestClient>(view.get(), log, SRECT{0, 64, 0, 64});
  view->setViewClient(std::move(replacement));
  EXPECT_EQ(log.deaths.size(), 2u) << "replacing the client deletes the old one";
  view->updateScreen();
  ASSERT_NE(view->displayContext(), nullptr);
  log.deaths.clear();
  view.reset();
  EXPECT_EQ(log.deaths, (std::vector<const char*>{"context", "client"}));
  EXPECT_EQ(list.displayContext(), nullptr);
}

TEST_F(ViewTest, TheStageOrientationGoesThroughTheClientByName) {
  makeView();
  EXPECT_EQ(view->orientation(), player::StageOrientation::kDefault) << "no orientation known";
  view->setOrientation(player::StageOrientation::kRotatedLeft);
  EXPECT_STREQ(log.orientation, "rotatedLeft");
  EXPECT_EQ(view->orientation(), player::StageOrientation::kRotatedLeft);
  log.orientation = "sideways";
  EXPECT_EQ(view->orientation(), player::StageOrientation::kUnknown);
}

// The render event's listeners change the stage first: the same update
// collects and draws what they changed. Without a request no event goes.
TEST_F(ViewTest, TheRenderEventRunsBeforeTheUpdateCollectsWhatChanged) {
  makeView();
  view->updateScreen();
  view->updateScreen();
  EXPECT_EQ(viewPlayer.renderEvents, 0) << "nothing asked for one";
  viewPlayer.onRender = [&] { add(player::kShapeCharacter, {0, 200, 0, 200}, 40, 40); };
  list.requestRender(nullptr);
  log.requested.clear();
  view->updateScreen();
  EXPECT_EQ(viewPlayer.renderEvents, 1);
  EXPECT_EQ(log.requested.size(), 1u) << "the listener's shape is drawn by this update";
  view->updateScreen();
  EXPECT_EQ(viewPlayer.renderEvents, 1) << "the request was taken";
}

TEST_F(ViewTest, ASuppressedRenderDrawsNothing) {
  makeView();
  viewPlayer.suppressed = 1;
  view->updateScreen();
  EXPECT_EQ(log.contextsMade, 0);
}

}  // namespace
}  // namespace coreplayer::test
