// The view: its display context made on the first update (the whole stage
// drawn into it), at most four dirty rectangles a frame presented once,
// the platform view's invalidation (none while paused), nothing for an
// empty content area, the kinds of context it asks for, software canvases
// without a context, and its client's ownership; its
// input routing: each event's audiences in their order, the gates that drop
// input, the moves to the same pixel, the key-up rule by version and the
// user-action flag of a release and of Enter.
#include "player/core/View.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "player/core/CorePlayer.h"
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
  std::vector<SRECT> invalidated;   // the areas handed to the platform view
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
  bool setOldMovieMode(bool on) override {
    oldMovieModes.push_back(on);
    return ViewClient::setOldMovieMode(on);
  }
  const char* getOrientation() override { return m_log.orientation; }
  void setOrientation(const char* name) override { m_log.orientation = name; }
  void afterScreenUpdate() override {
    if (ensureAfterUpdate) view()->ensureDisplayContext(true);
  }
  bool skipNextUpdate() override { return std::exchange(skipFirst, false); }
  void reportUndrawnRect(const SRECT& rect) override { m_log.undrawn.push_back(rect); }
  void getContentBounds(SRECT* out) override { *out = bounds; }
  void getVisibleBounds(SRECT* out) override { *out = bounds; }
  void invalidateRect(const SRECT& rect) override { m_log.invalidated.push_back(rect); }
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
  std::vector<bool> oldMovieModes;
};

// The input's render events: each takes the list's requests and runs the
// listener's change once.
struct RenderInput final : ViewInput {
  void dispatchRenderEvents(player::DisplayList& list) override {
    ++renderEvents;
    list.clearRenderRequests();
    if (onRender) std::exchange(onRender, nullptr)();
  }
  std::function<void()> onRender;
  int32_t renderEvents = 0;
};

struct TestPlayer final : ViewPlayer {
  int32_t windowMode() override { return mode; }
  bool safeFullScreen() override { return safe; }
  player::CanvasSize screenSize() override { return {320, 480}; }
  uint32_t renderSuppressionCount() override { return suppressed; }
  bool paused() override { return isPaused; }
  bool redrawRequested() override { return redraw; }
  void clearRedrawRequest() override { redraw = false; }
  int32_t mode = 0;
  bool safe = false;
  uint32_t suppressed = 0;
  bool isPaused = false;
  bool redraw = false;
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

// The platform view's invalidation: each dirty rectangle goes to the
// client, unless the player is paused; a paused player's one redraw
// request lets one through and is taken. What is dirty stays dirty: the
// next update draws it.
TEST_F(ViewTest, InvalidationHandsTheDirtyRectanglesToTheClientUnlessPaused) {
  struct Case {
    bool paused, redraw;
    size_t invalidated;
  };
  const Case cases[] = {{false, false, 2}, {true, false, 0}, {true, true, 1}, {false, true, 2}};
  makeView();
  view->updateScreen();  // the first: the context and the whole stage
  view->updateScreen();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "paused " << c.paused << ", redraw " << c.redraw);
    player::SObject* shapes[] = {add(player::kShapeCharacter, {0, 80, 0, 80}, 2, 2),
                                 add(player::kShapeCharacter, {0, 80, 0, 80}, 40, 2)};
    viewPlayer.isPaused = c.paused;
    viewPlayer.redraw = c.redraw;
    log.invalidated.clear();
    view->invalidateDirtyRegions();
    EXPECT_EQ(log.invalidated.size(), c.invalidated);
    EXPECT_FALSE(viewPlayer.redraw) << "the request is taken";
    viewPlayer.isPaused = false;
    log.requested.clear();
    view->updateScreen();
    EXPECT_EQ(log.requested.size(), 2u) << "the update draws what was invalidated";
    for (player::SObject* shape : shapes) list.removeObject(shape, false);
    view->updateScreen();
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

TEST_F(ViewTest, AClientIsMadeForItsViewAndLeavesTheOldMovieModeThroughItsSetter) {
  makeView();
  TestClient client(view.get(), log, SRECT{0, 64, 0, 64});
  EXPECT_EQ(client.view(), view.get());
  EXPECT_TRUE(client.ownedByView());
  EXPECT_FALSE(client.isDisplayStateInteractive()) << "both full-screen flags start cleared";
  client.clearOldMovieMode();
  EXPECT_EQ(client.oldMovieModes, std::vector<bool>{false});
  EXPECT_FALSE(client.setOldMovieMode(true)) << "the mode has no body here";
  // The empty client does nothing at all.
  ViewClientEmpty empty(view.get());
  empty.clearOldMovieMode();
  EXPECT_FALSE(empty.setOldMovieMode(true));
  EXPECT_TRUE(empty.ownedByView());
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
  RenderInput input;
  view->setInput(&input);
  view->updateScreen();
  view->updateScreen();
  EXPECT_EQ(input.renderEvents, 0) << "nothing asked for one";
  input.onRender = [&] { add(player::kShapeCharacter, {0, 200, 0, 200}, 40, 40); };
  list.requestRender(nullptr);
  log.requested.clear();
  view->updateScreen();
  EXPECT_EQ(input.renderEvents, 1);
  EXPECT_EQ(log.requested.size(), 1u) << "the listener's shape is drawn by this update";
  view->updateScreen();
  EXPECT_EQ(input.renderEvents, 1) << "the request was taken";
  view->setInput(nullptr);
}

TEST_F(ViewTest, ASuppressedRenderDrawsNothing) {
  makeView();
  viewPlayer.suppressed = 1;
  view->updateScreen();
  EXPECT_EQ(log.contextsMade, 0);
}

// The player's input side as a journal: each audience a line, with "!" when
// the user-action flag is set at the time.
struct JournalInput final : ViewInput {
  bool enterCore(const std::function<void()>& work) override {
    ++entries;
    if (entrySkips) return false;
    work();
    return true;
  }
  bool coreAborted() override { return aborted; }
  bool quitPending() override { return quitting; }
  bool inputPaused() override { return paused; }
  bool inputBlocked() override { return blocked; }
  bool mouseInputOpen() override { return open; }
  int32_t movieVersion() override { return version; }
  bool runClipEvents(uint32_t events, int32_t) override { return note("clip " + std::to_string(events)); }
  bool broadcastToListeners(const char* object, const char* handler) override {
    return note(std::string(object) + "." + handler);
  }
  void notifyTextFieldsOfMouse(player::SPOINT) override { note("fields"); }
  bool dispatchMouse(player::MouseEventKind kind, player::SPOINT at, int32_t clickCount) override {
    if (kind == player::MouseEventKind::kPress && duringPress) std::exchange(duringPress, nullptr)();
    if (kind == player::MouseEventKind::kRelease && duringRelease) std::exchange(duringRelease, nullptr)();
    return note("mouse " + std::to_string(int32_t(kind)) + " " + std::to_string(at.x) + "," +
                std::to_string(at.y) + " #" + std::to_string(clickCount));
  }
  bool dispatchKeyboardEvent(bool down, int32_t keyCode, int32_t charCode, uint32_t,
                             bool* prevented) override {
    if (prevented) *prevented = prevent;
    return note(std::string(down ? "keyDown " : "keyUp ") + std::to_string(keyCode) + "/" +
                std::to_string(charCode) + (prevented ? " cancelable" : ""));
  }
  bool runButtonKeyPress(int32_t keyValue) override {
    note("press " + std::to_string(keyValue));
    return false;
  }
  bool navigateFocus(const PlumoKey&) override {
    note("navigate");
    return false;
  }
  bool textFieldMouse(player::SObject*, player::SPOINT at, int32_t kind, int32_t clickCount) override {
    static const char* const kKinds[] = {"press", "move", "release"};
    note(std::string("field ") + kKinds[kind] + " " + std::to_string(at.x) + "," + std::to_string(at.y) +
         " #" + std::to_string(clickCount));
    return fieldTakes;
  }
  bool textFieldKey(player::SObject*, const PlumoKey& key, bool* textChanged) override {
    *textChanged = typingChanges;
    return note("field key " + std::to_string(key.keyValue));
  }
  void textFieldChanged(player::SObject*, bool textChanged) override {
    note(textChanged ? "change written" : "change");
  }
  bool dispatchTextEvent(player::SObject*, int32_t character) override {
    return note("text " + std::to_string(character));
  }
  int32_t cursorOverride() override { return chosenCursor; }
  bool mouseHidden() override { return hidden; }
  void setMouseIsDown(bool down) override { mouseIsDown = down; }
  void setLastMousePosition(player::SPOINT at) override { last = at; }
  void setButtonState(int32_t state) override { buttonState = state; }
  void setUserAction(bool on) override { userAction = on; }
  bool note(const std::string& line) {
    lines.push_back(line + (userAction ? " !" : ""));
    return true;
  }
  std::vector<std::string> take() { return std::exchange(lines, {}); }

  std::vector<std::string> lines;
  bool quitting = false, paused = false, blocked = false, open = true, prevent = false;
  bool userAction = false, mouseIsDown = false;
  int32_t version = 10, buttonState = 7;
  bool fieldTakes = false, hidden = false, typingChanges = false;
  int32_t chosenCursor = 0;
  // Core entries taken; whether they skip their work; an aborted player.
  int32_t entries = 0;
  bool entrySkips = false, aborted = false;
  // Run once inside the next press's or release's dispatch.
  std::function<void()> duringPress, duringRelease;
  player::SPOINT last{player::kEmptyCoord, player::kEmptyCoord};
};

using Lines = std::vector<std::string>;

class ViewInputTest : public ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    makeView();
    view->setInput(&input);
  }
  static PlumoKey key(int32_t value, int32_t code) {
    PlumoKey k;
    k.keyValue = value;
    k.scanValue = code;
    return k;
  }
  JournalInput input;
};

TEST_F(ViewInputTest, APressAndItsReleaseReachTheAudiencesInOrder) {
  EXPECT_TRUE(view->onMouseDown(10, 20, -1));
  EXPECT_EQ(input.take(), (Lines{"clip 16", "Mouse.onMouseDown", "fields", "mouse 3 10,20 #-1"}));
  EXPECT_TRUE(input.mouseIsDown);
  EXPECT_EQ(input.buttonState, 1);
  EXPECT_TRUE(view->onMouseUp(10, 20, -1));
  EXPECT_EQ(input.take(), (Lines{"clip 32 !", "Mouse.onMouseUp !", "fields !", "mouse 4 10,20 #-1 !"}));
  EXPECT_FALSE(input.userAction) << "the flag lasts only while the release is handled";
  EXPECT_FALSE(input.mouseIsDown);
  EXPECT_EQ(input.buttonState, 1);
  // A second release has no press to match.
  EXPECT_FALSE(view->onMouseUp(10, 20, -1));
  EXPECT_EQ(input.take(), Lines{});
}

TEST_F(ViewInputTest, AMoveToTheSamePixelDoesNothingUnlessForced) {
  EXPECT_TRUE(view->onMouseMove(5, 6, false));
  EXPECT_EQ(input.take(), (Lines{"clip 8", "Mouse.onMouseMove", "fields", "mouse 1 5,6 #0"}));
  EXPECT_FALSE(view->onMouseMove(5, 6, false));
  EXPECT_EQ(input.take(), Lines{});
  EXPECT_TRUE(view->onMouseMove(5, 6, true));
  EXPECT_EQ(input.take().size(), 4u);
  // Outside the content area a version 6 movie with the button up runs no
  // clip event for the move; the listeners still hear it.
  input.version = 6;
  EXPECT_TRUE(view->onMouseMove(2000, 6, false));
  EXPECT_EQ(input.take(), (Lines{"Mouse.onMouseMove", "fields", "mouse 1 2000,6 #0"}));
}

TEST_F(ViewInputTest, InputWhilePausedBlockedOrQuittingIsDropped) {
  const struct {
    const char* name;
    bool JournalInput::*gate;
  } kGates[] = {{"paused", &JournalInput::paused},
                {"blocked", &JournalInput::blocked},
                {"quitting", &JournalInput::quitting}};
  for (const auto& row : kGates) {
    SCOPED_TRACE(row.name);
    input.*row.gate = true;
    input.mouseIsDown = false;
    EXPECT_FALSE(view->onMouseDown(1, 1, -1));
    EXPECT_TRUE(input.mouseIsDown) << "a dropped press still sets the mouse-is-down byte";
    EXPECT_FALSE(view->onMouseMove(2, 2, true));
    EXPECT_FALSE(view->keyDown(key(65, 65), nullptr));
    EXPECT_EQ(input.take(), Lines{});
    input.*row.gate = false;
  }
  // A closed mouse gate drops pointer input but not keys.
  input.open = false;
  EXPECT_FALSE(view->onMouseDown(1, 1, -1));
  EXPECT_FALSE(view->onMouseUp(1, 1, -1));
  EXPECT_EQ(input.take(), Lines{});
  EXPECT_TRUE(view->keyDown(key(65, 65), nullptr));
}

TEST_F(ViewInputTest, AKeyUpWithoutAKeyDownCountsFromVersion8) {
  const struct {
    int32_t version;
    bool processed;
  } kRows[] = {{7, true}, {8, false}, {10, false}};
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.version);
    input.version = row.version;
    EXPECT_EQ(view->keyUp(key(65, 65)), row.processed);
    EXPECT_EQ(input.take().empty(), !row.processed);
    EXPECT_EQ(view->keyDownCount(), 0);
  }
}

TEST_F(ViewInputTest, EnterFromTheEditorIsAUserActionAndItsKeyUpBalancesTheCount) {
  bool prevented = true;
  EXPECT_TRUE(view->keyDown(key(13, 13), &prevented));
  EXPECT_FALSE(prevented);
  EXPECT_EQ(input.take(), (Lines{"keyDown 13/13 cancelable !", "clip 64 !", "Key.onKeyDown !"}));
  EXPECT_EQ(view->keyDownCount(), 1);
  EXPECT_TRUE(view->keyUp(key(13, 13)));
  EXPECT_EQ(input.take(), (Lines{"keyUp 13/13", "clip 128", "Key.onKeyUp"}));
  EXPECT_EQ(view->keyDownCount(), 0);
  // Another key is no user action; a special key's character is the
  // player's own (tab, 18, is 9).
  PlumoKey tab = key(18, 9);
  tab.isSpecial = true;
  view->keyDown(tab, nullptr);
  EXPECT_EQ(input.take().front(), "keyDown 9/9 cancelable");
}

TEST_F(ViewInputTest, APreventedKeyDownDropsTheKeyPressOfTheDrainButNotOfTheKeyDown) {
  input.prevent = true;
  bool prevented = false;
  view->keyDown(key(65, 65), &prevented);
  EXPECT_TRUE(prevented);
  input.take();
  bool result = true;
  view->onTextInput(key(65, 65), false, &result);
  EXPECT_FALSE(result);
  EXPECT_EQ(input.take(), Lines{});
  view->keyDown(key(65, 65), nullptr);
  input.take();
  view->onTextInput(key(65, 65), true, &result);
  EXPECT_EQ(input.take(), (Lines{"press 65", "navigate"}));
}

TEST_F(ViewInputTest, AVersion5PressOutsideTheVisibleStageLeavesTheButtonStateOutside) {
  input.version = 5;
  view->onMouseDown(2000, 10, -1);
  EXPECT_EQ(input.buttonState, -1);
  view->onMouseUp(2000, 10, -1);
  view->onMouseDown(10, 10, -1);
  EXPECT_EQ(input.buttonState, 1);
  input.version = 6;
  view->onMouseDown(2000, 10, -1);
  EXPECT_EQ(input.buttonState, 1);
}

// The focused field keeps a release it takes (a link it followed) and a
// move it drags over from the focus, the button tracking and the rest.
TEST_F(ViewInputTest, TheFocusedTextFieldKeepsTheReleaseAndTheMoveItTakes) {
  player::SObject* field = add(player::kEditTextCharacter, {0, 600, 0, 600}, 0, 0);
  list.setTextFocus(field, false);
  ASSERT_EQ(list.textFocus(), field);
  input.fieldTakes = true;
  EXPECT_TRUE(view->onMouseMove(300, 200, false));
  EXPECT_EQ(input.take(),
            (Lines{"clip 8", "Mouse.onMouseMove", "fields", "field move 300,200 #0", "mouse 1 300,200 #0"}));
  view->onMouseDown(300, 200, -1);
  input.take();
  EXPECT_TRUE(view->onMouseUp(300, 200, -1));
  EXPECT_EQ(input.take(), (Lines{"clip 32 !", "Mouse.onMouseUp !", "fields !", "field release 300,200 #-1 !",
                                 "mouse 4 300,200 #-1 !"}));
  // Not taken, they go on to the tracking and the dispatch.
  input.fieldTakes = false;
  input.buttonState = 7;
  view->onMouseMove(310, 200, false);
  EXPECT_EQ(input.buttonState, 1) << "the tracking ran";
  input.take();
  // Without a focused field nothing asks one.
  list.setTextFocus(nullptr, false);
  view->onMouseMove(320, 200, false);
  EXPECT_EQ(input.take(), (Lines{"clip 8", "Mouse.onMouseMove", "fields", "mouse 1 320,200 #0"}));
}

// After the buttons and the navigation: a focused field takes the key and
// tells of a change (from version 9 Enter always does); without one, from
// version 10, the focus object hears the character of a plain key, Enter
// or Space.
TEST_F(ViewInputTest, TheKeyPressGoesToTheFocusedFieldOrTypesAtTheFocus) {
  const auto keyPress = [&](PlumoKey k) {
    bool result = false;
    view->onTextInput(k, true, &result);
    Lines lines = input.take();
    lines.erase(lines.begin(), lines.begin() + 2);  // the buttons and the navigation
    if (result) lines.push_back("taken");
    return lines;
  };
  PlumoKey ctrlA = key(97, 65);
  ctrlA.isCtrled = true;
  PlumoKey left = key(1, 37);
  left.isSpecial = true;
  player::SObject* focus = add(player::kSpriteCharacter, {0, 200, 0, 200}, 0, 0);
  list.setFocusObject(focus);
  const struct {
    int32_t version;
    PlumoKey key;
    Lines lines;
  } kUnfocusedRows[] = {
      {10, key(97, 65), {"text 97", "taken"}},
      {10, key(13, 13), {"text 13", "taken"}},
      {10, key(32, 32), {"text 32", "taken"}},
      {10, ctrlA, {}},
      {10, left, {}},
      {9, key(97, 65), {}},
  };
  for (const auto& row : kUnfocusedRows) {
    SCOPED_TRACE(testing::Message() << row.version << " " << row.key.keyValue);
    input.version = row.version;
    EXPECT_EQ(keyPress(row.key), row.lines);
  }
  list.setFocusObject(nullptr);
  input.version = 10;
  EXPECT_EQ(keyPress(key(97, 65)), Lines{}) << "no focus object";

  player::SObject* field = add(player::kEditTextCharacter, {0, 600, 0, 600}, 0, 0);
  list.setTextFocus(field, false);
  const struct {
    int32_t version;
    int32_t value;
    bool changes;
    Lines lines;
  } kFieldRows[] = {
      {10, 97, true, {"field key 97", "change written", "taken"}}, {10, 97, false, {"field key 97", "taken"}},
      {9, 13, false, {"field key 13", "change", "taken"}},         {8, 13, false, {"field key 13", "taken"}},
      {8, 13, true, {"field key 13", "change written", "taken"}},
  };
  for (const auto& row : kFieldRows) {
    SCOPED_TRACE(testing::Message() << row.version << " " << row.value << " " << row.changes);
    input.version = row.version;
    input.typingChanges = row.changes;
    EXPECT_EQ(keyPress(key(row.value, row.value)), row.lines);
  }
}

// A press over a list with a pan rectangle starts a pan drag whose moves
// set the rectangle (here to the content bounds: the fixture's stage has
// no bounds, so the offset is held at 0); a release ends the drag even when
// the view drops the release (paused), so a later move without a button
// drags nothing.
TEST_F(ViewInputTest, EveryReleaseEndsAPanDrag) {
  const player::SRECT shown{0, 640, 0, 640};
  list.setPanRect(shown);
  view->onMouseDown(400, 400, -1);
  view->onMouseMove(200, 400, false);
  EXPECT_TRUE(player::rectsEqual(list.panRect(), {0, 1280, 0, 1280})) << "the drag set the rectangle";
  list.setPanRect(shown);
  view->onMouseDown(400, 400, -1);
  input.paused = true;
  EXPECT_FALSE(view->onMouseUp(400, 400, -1));
  input.paused = false;
  view->onMouseMove(300, 400, false);
  EXPECT_TRUE(player::rectsEqual(list.panRect(), shown)) << "no drag after the dropped release";
}

// Over no button a list with a pan rectangle shows the pan cursor.
TEST_F(ViewInputTest, TheScriptsCursorWinsAndAHiddenMouseShowsNone) {
  const struct {
    int32_t chosen;
    bool hidden;
    bool panned;
    int32_t cursor;
  } kRows[] = {{0, false, false, 1}, {0, true, false, 0}, {3, false, false, 3},
               {4, true, false, 4},  {0, false, true, 3}, {0, true, true, 0}};
  for (const auto& row : kRows) {
    SCOPED_TRACE(testing::Message() << row.chosen << " " << row.hidden << " " << row.panned);
    input.chosenCursor = row.chosen;
    input.hidden = row.hidden;
    list.setPanRect(row.panned ? player::SRECT{0, 2000, 0, 2000}
                               : player::SRECT{player::kEmptyCoord, player::kEmptyCoord, player::kEmptyCoord,
                                               player::kEmptyCoord});
    EXPECT_EQ(view->updateCursor(), row.cursor);
    EXPECT_EQ(view->cursor(), row.cursor);
  }
}

TEST_F(ViewInputTest, TouchAndGestureNeedAListenerOnTheList) {
  player::TouchEventInfo touch;
  touch.phase = player::kTouchBegin;
  EXPECT_FALSE(view->onTouch(touch));
  EXPECT_FALSE(view->onGesture(player::GestureInfo{}));
  EXPECT_EQ(input.take(), Lines{});
}

// Mouse down and up are core entries of their own; move, touch, gesture
// and keys run inside the caller's, behind the abort check alone. An entry
// that skips its work (an aborted player was destroyed with the view) and
// an aborted player drop the input without touching the view's state.
TEST_F(ViewInputTest, APressAndAReleaseEnterTheCoreAndTheRestRunInTheCallers) {
  EXPECT_TRUE(view->onMouseDown(10, 20, -1));
  EXPECT_TRUE(view->onMouseMove(30, 20, false));
  EXPECT_TRUE(view->keyDown(key(65, 65), nullptr));
  view->onTextInput(key(65, 65), false, nullptr);
  EXPECT_TRUE(view->keyUp(key(65, 65)));
  EXPECT_TRUE(view->onMouseUp(30, 20, -1));
  EXPECT_EQ(input.entries, 2) << "the press and the release";
  input.take();

  input.aborted = true;
  player::TouchEventInfo touch;
  touch.phase = player::kTouchBegin;
  bool prevented = false;
  EXPECT_FALSE(view->onMouseMove(40, 20, false));
  EXPECT_FALSE(view->onTouch(touch));
  EXPECT_FALSE(view->onGesture(player::GestureInfo{}));
  EXPECT_FALSE(view->keyDown(key(66, 66), &prevented));
  EXPECT_TRUE(prevented) << "an aborted key counts as prevented";
  view->onTextInput(key(66, 66), true, nullptr);
  EXPECT_FALSE(view->keyUp(key(66, 66)));
  EXPECT_EQ(input.take(), Lines{});
  EXPECT_EQ(view->keyDownCount(), 0);
  input.aborted = false;

  input.entrySkips = true;
  input.mouseIsDown = false;
  EXPECT_FALSE(view->onMouseDown(10, 20, -1));
  EXPECT_FALSE(view->onMouseUp(10, 20, -1));
  EXPECT_EQ(input.entries, 4);
  EXPECT_EQ(input.take(), Lines{});
  EXPECT_FALSE(input.mouseIsDown) << "a skipped press leaves the byte alone";
}

// A release that arrives while its press is dispatched (a handler of the
// press delivers it, in a nested entry) ends the press: the mouse-is-down
// byte stays clear after the press returns, and a later release has no
// press to match. A press delivered inside a release holds the mouse down.
TEST_F(ViewInputTest, AReleaseDeliveredInsideThePressEndsIt) {
  input.duringPress = [&] { EXPECT_TRUE(view->onMouseUp(10, 20, -1)); };
  EXPECT_TRUE(view->onMouseDown(10, 20, -1));
  EXPECT_EQ(input.take(), (Lines{"clip 16", "Mouse.onMouseDown", "fields", "clip 32 !", "Mouse.onMouseUp !",
                                 "fields !", "mouse 4 10,20 #-1 !", "mouse 3 10,20 #-1"}));
  EXPECT_EQ(input.entries, 2);
  EXPECT_FALSE(input.mouseIsDown);
  EXPECT_FALSE(view->onMouseUp(10, 20, -1));
  EXPECT_EQ(input.take(), Lines{});
  // The next press sets the byte as usual.
  EXPECT_TRUE(view->onMouseDown(10, 20, -1));
  EXPECT_TRUE(input.mouseIsDown);
  input.take();
  input.duringRelease = [&] { EXPECT_TRUE(view->onMouseDown(30, 20, -1)); };
  EXPECT_TRUE(view->onMouseUp(10, 20, -1));
  EXPECT_TRUE(input.mouseIsDown) << "the press inside the release is held";
  EXPECT_TRUE(view->onMouseUp(30, 20, -1)) << "and its own release matches it";
  EXPECT_FALSE(input.mouseIsDown);
}

}  // namespace
}  // namespace coreplayer::test
