// Mouse, touch and gesture input and dragging on writer-made scenes played
// by the headless host: records injected at stage points go through the
// host's view side into the player, and the events come out as the lines of
// the tests' script-event journal ("type label [>related] [#count]"; labels
// are depth paths, "stage" the root). The view passes the click count -1
// (the player times double clicks), which a press hands on as its count.
//
// The scene (twips): a sprite "p" at depth 1, (100, 100), holding two boxes
// "a" (depth 1) and "b" (depth 2, 400 to the right); a box "c" at depth 2,
// (1000, 100). A box is a sprite of one 300-twip square.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gc/collector/GC.h"
#include "gc/heap/HeapEntry.h"
#include "gc/roots/GCRoot.h"
#include "host/tests/BoxSprite.h"
#include "host/assembly/ZVPlayer.h"
#include "host/display/ZVStageView.h"
#include "host/tests/HeadlessPlayer.h"
#include "player/core/CorePlayer.h"
#include "player/core/View.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/Surface.h"
#include "player/testsupport/ScriptEventJournal.h"
#include "textfields/RichEdit.h"
#include "tools/moviewriter/FontTags.h"
#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/TagEncoders.h"

namespace player::test {
namespace {

namespace mw = moviewriter;
using Lines = std::vector<std::string>;

constexpr SPOINT kOverA{250, 250}, kOverB{650, 250}, kOverC{1150, 250}, kEmpty{1500, 1000};

// What the scene's second frame does to "c".
enum class SecondFrame { None, MoveAway, MoveRight, Remove };

std::vector<uint8_t> pointerSceneMovie(uint8_t version, SecondFrame second = SecondFrame::None) {
  mw::Movie m(version, mw::Rect{0, 1920, 0, 1280}, 12.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  m.add(mw::setBackgroundColor({0xFF, 0xFF, 0xFF, 0xFF}));
  const uint16_t boxId = defineBoxSprite(m);
  mw::Timeline pair;
  pair.place(1, boxId).name("a");
  pair.place(2, boxId).at(400, 0).name("b");
  pair.showFrame();
  const uint16_t pairId = m.defineSprite(pair);
  m.frame().place(1, pairId).at(100, 100).name("p");
  m.frame().place(2, boxId).at(1000, 100).name("c");
  m.showFrame();
  if (second == SecondFrame::MoveAway) m.frame().modify(2).at(1000, 700);
  if (second == SecondFrame::MoveRight) m.frame().modify(2).at(1200, 100);
  if (second == SecondFrame::Remove) m.frame().remove(2);
  if (second != SecondFrame::None) m.showFrame();
  return m.fws();
}

// A played scene with its journal; every object has its stand-in once the
// first frame is there.
class PointerScene {
 public:
  explicit PointerScene(uint8_t version = 10, SecondFrame second = SecondFrame::None) {
    played.setScriptEvents(&journal);
    std::string error;
    loaded = played.load(pointerSceneMovie(version, second), &error);
    EXPECT_TRUE(loaded) << error;
    if (!loaded) return;
    EXPECT_TRUE(played.playFrame());
    played.usePlayer(
        [](CorePlayer& player) { ScriptEventJournal::bindScriptObjects(*player.displayList()); });
  }

  Lines move(SPOINT at) { return input(MouseEventKind::kMove, at); }
  Lines press(SPOINT at) { return input(MouseEventKind::kPress, at); }
  Lines release(SPOINT at) { return input(MouseEventKind::kRelease, at); }
  Lines click(SPOINT at) {
    Lines lines = press(at);
    for (std::string& line : release(at)) lines.push_back(line);
    return lines;
  }
  Lines touch(int32_t id, uint8_t phase, SPOINT at) {
    TouchEventInfo record;
    record.x = float(at.x);
    record.y = float(at.y);
    record.touchPointId = id;
    record.phase = phase;
    played.touchInput(record);
    return journal.take();
  }
  // A mouse input of any kind with a count, straight to the player.
  Lines dispatch(MouseEventKind kind, SPOINT at, int32_t clickCount, bool* prevented = nullptr) {
    played.usePlayer([&](CorePlayer& player) {
      player.pointer().dispatchMouseEvent(player.displayList(), kind, at.x, at.y, clickCount, prevented);
    });
    return journal.take();
  }
  Lines gesture(uint8_t continuation, SPOINT at) {
    GestureInfo record;
    record.type = "gestureZoom";
    record.location = at;
    record.continuation = continuation;
    played.gestureInput(record);
    return journal.take();
  }
  // The node at a depth path from the root ({1, 2}: "p"'s "b").
  static SObject* node(CorePlayer& player, std::initializer_list<int32_t> path) {
    SObject* at = host::rootMovieNode(*player.displayList());
    for (int32_t depth : path) {
      at = at ? at->firstChild() : nullptr;
      while (at && at->depth() != depth) at = at->nextSibling();
    }
    return at;
  }
  static SPOINT origin(CorePlayer& player, std::initializer_list<int32_t> path) {
    SObject* at = node(player, path);
    return at ? SPOINT{at->matrix().tx, at->matrix().ty} : SPOINT{-1, -1};
  }

  ScriptEventJournal journal;
  HeadlessPlayer played;
  bool loaded = false;

 private:
  Lines input(MouseEventKind kind, SPOINT at) {
    played.mouseInput(kind, at.x, at.y);
    return journal.take();
  }
};

TEST(PointerInputPlay, PressesAndReleasesGoToTheObjectUnderThePointer) {
  PointerScene scene;
  ASSERT_TRUE(scene.loaded);
  EXPECT_EQ(scene.click(kEmpty), (Lines{"mouseDown stage #-1", "mouseUp stage", "click stage"}));
  // Released over another object than the press: mouseUp only, and the last
  // click is forgotten, so the next click on the stage is no repeat.
  EXPECT_EQ(scene.press(kOverA), (Lines{"mouseDown 1.1 #-1"}));
  EXPECT_EQ(scene.release(kOverC), (Lines{"mouseUp 2"}));
  scene.journal.doubleClickLabels = {"stage"};
  EXPECT_EQ(scene.click(kEmpty), (Lines{"mouseDown stage #-1", "mouseUp stage", "click stage"}));
}

// A journal that also hands each mouse event's type to the test, in the
// middle of its dispatch, as a listener would run there.
class ListeningJournal final : public ScriptEventJournal {
 public:
  bool dispatchMouseEventTo(gc::RCObject* target, const char* type, bool bubbles, bool cancelable,
                            double stageX, double stageY, gc::RCObject* related, int32_t delta,
                            int32_t clickCount, bool* dispatched) override {
    const bool prevented = ScriptEventJournal::dispatchMouseEventTo(
        target, type, bubbles, cancelable, stageX, stageY, related, delta, clickCount, dispatched);
    if (listener) listener(type);
    return prevented;
  }
  std::function<void(const char* type)> listener;
};

// Mouse down and up enter the core on their own: delivered to the view from
// outside any entry, as the platform's press and release reach it, their
// listeners run in the heap with the player's collector held, and the
// entry is left after. A release that a press's listener delivers enters
// again, nested: it links no record of its own, leaves the collector to the
// press, and ends the press, so the mouse is up after the press returns and
// the platform's own release matches no press.
TEST(PointerInputPlay, MouseDownAndUpAreCoreEntriesOfTheirOwn) {
  ListeningJournal journal;
  HeadlessPlayer played;
  played.setScriptEvents(&journal);
  std::string error;
  ASSERT_TRUE(played.load(pointerSceneMovie(10), &error)) << error;
  ASSERT_TRUE(played.playFrame());
  played.usePlayer([](CorePlayer& player) { ScriptEventJournal::bindScriptObjects(*player.displayList()); });
  host::ZVPlayer* player = played.hostPlayer();
  coreplayer::View* view = player->inputView();
  ASSERT_NE(view, nullptr);
  gc::GC* collector = player->player().collector();
  Lines inside;
  journal.listener = [&](const char* type) {
    inside.push_back(std::string(type) + (gc::heapCurrentEntryRecord() ? " heap" : "") +
                     (collector->isLockedByCurrentThread() ? " collector" : ""));
  };
  ASSERT_EQ(gc::heapCurrentEntryRecord(), nullptr);
  EXPECT_TRUE(view->onMouseDown(kOverA.x, kOverA.y, -1));
  EXPECT_TRUE(view->onMouseUp(kOverA.x, kOverA.y, -1));
  EXPECT_EQ(inside, (Lines{"mouseDown heap collector", "mouseUp heap collector", "click heap collector"}));
  EXPECT_EQ(journal.take(), (Lines{"mouseDown 1.1 #-1", "mouseUp 1.1", "click 1.1"}));
  EXPECT_EQ(gc::heapCurrentEntryRecord(), nullptr);
  EXPECT_FALSE(collector->isLockedByCurrentThread());

  bool released = false;
  journal.listener = [&](const char* type) {
    if (std::strcmp(type, "mouseDown") != 0 || std::exchange(released, true)) return;
    gc::HeapEntryRecord* press = gc::heapCurrentEntryRecord();
    EXPECT_TRUE(view->onMouseUp(kOverB.x, kOverB.y, -1));
    EXPECT_EQ(gc::heapCurrentEntryRecord(), press) << "the nested entry linked no record";
    EXPECT_TRUE(collector->isLockedByCurrentThread()) << "the nested entry left the collector held";
  };
  EXPECT_TRUE(view->onMouseDown(kOverB.x, kOverB.y, -1));
  EXPECT_EQ(journal.take(), (Lines{"mouseDown 1.2 #-1", "mouseUp 1.2", "click 1.2"}));
  EXPECT_FALSE(player->viewInput().mouseIsDown()) << "the nested release ended the press";
  EXPECT_FALSE(view->onMouseUp(kOverB.x, kOverB.y, -1));
  EXPECT_EQ(journal.take(), Lines{});
}

TEST(PointerInputPlay, APressReportsItsDefaultPreventedAndAReleaseNever) {
  PointerScene scene;
  ASSERT_TRUE(scene.loaded);
  scene.journal.preventedType = "mouseDown";
  bool prevented = false;
  EXPECT_EQ(scene.dispatch(MouseEventKind::kPress, kOverC, -1, &prevented), (Lines{"mouseDown 2 #-1"}));
  EXPECT_TRUE(prevented);
  scene.journal.preventedType = "mouseUp";
  EXPECT_EQ(scene.dispatch(MouseEventKind::kRelease, kOverC, -1, &prevented),
            (Lines{"mouseUp 2", "click 2"}));
  EXPECT_FALSE(prevented);
}

TEST(PointerInputPlay, RightAndMiddleButtonsCountTheirOwnClicks) {
  struct Case {
    MouseEventKind press;
    MouseEventKind release;
    const char* down;
    const char* up;
    const char* click;
  };
  const Case cases[] = {{MouseEventKind::kRightPress, MouseEventKind::kRightRelease, "rightMouseDown",
                         "rightMouseUp", "rightClick"},
                        {MouseEventKind::kMiddlePress, MouseEventKind::kMiddleRelease, "middleMouseDown",
                         "middleMouseUp", "middleClick"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.down);
    PointerScene scene;
    ASSERT_TRUE(scene.loaded);
    const std::string down = c.down, up = c.up, click = c.click;
    EXPECT_EQ(scene.dispatch(c.press, kOverC, 1), (Lines{down + " 2 #1"}));
    EXPECT_EQ(scene.dispatch(c.release, kOverC, 1), (Lines{up + " 2 #1", click + " 2"}));
    // A repeat on the last click's object keeps the platform's count.
    EXPECT_EQ(scene.dispatch(c.press, kOverC, 2), (Lines{down + " 2 #2"}));
    EXPECT_EQ(scene.dispatch(c.release, kOverC, 2), (Lines{up + " 2 #2", click + " 2"}));
    // On another object it starts over; released elsewhere there is no click.
    EXPECT_EQ(scene.dispatch(c.press, kOverA, 2), (Lines{down + " 1.1 #1"}));
    EXPECT_EQ(scene.dispatch(c.release, kOverC, 2), (Lines{up + " 2"}));
    // The left button's memory is its own: a left click here is a first one.
    scene.journal.doubleClickLabels = {"2"};
    EXPECT_EQ(scene.click(kOverC), (Lines{"mouseDown 2 #-1", "mouseUp 2", "click 2"}));
  }
}

TEST(PointerInputPlay, DoubleClicksArePlayerTimed) {
  struct Case {
    const char* name;
    double gap;        // milliseconds between the clicks
    bool moveBetween;  // a mouse move between them
    bool enabled;      // doubleClickEnabled
    Lines second;
  };
  const Lines click = {"mouseDown 2 #-1", "mouseUp 2", "click 2"};
  const Lines doubleClick = {"mouseDown 2 #-1", "mouseUp 2 #2", "doubleClick 2"};
  const Case cases[] = {
      {"499 ms", 499, false, true, doubleClick},
      {"500 ms", 500, false, true, click},
      {"a move between", 100, true, true, click},
      {"not enabled", 100, false, false, click},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PointerScene scene;
    ASSERT_TRUE(scene.loaded);
    if (c.enabled) scene.journal.doubleClickLabels = {"2"};
    scene.move(kOverC);
    EXPECT_EQ(scene.click(kOverC), click);
    scene.played.advanceTime(c.gap);
    if (c.moveBetween) {
      EXPECT_EQ(scene.move(kOverC), (Lines{"mouseMove 2"}));
    }
    EXPECT_EQ(scene.click(kOverC), c.second);
  }
}

TEST(PointerInputPlay, AThirdQuickClickClicksAgainAndAFourthDoubleClicks) {
  PointerScene scene;
  ASSERT_TRUE(scene.loaded);
  scene.journal.doubleClickLabels = {"2"};
  const Lines click = {"mouseDown 2 #-1", "mouseUp 2", "click 2"};
  const Lines doubleClick = {"mouseDown 2 #-1", "mouseUp 2 #2", "doubleClick 2"};
  for (const Lines& expected : {click, doubleClick, click, doubleClick}) {
    EXPECT_EQ(scene.click(kOverC), expected);
    scene.played.advanceTime(100);
  }
}

// The root movie's node is the stage's child: coming from the bare stage
// rolls over it too, and leaving for the bare stage rolls out of it, but
// never the stage itself.
TEST(PointerInputPlay, MovingFromAChildToItsSiblingRollsNeitherTheParentNorTheStage) {
  PointerScene scene;
  ASSERT_TRUE(scene.loaded);
  EXPECT_EQ(scene.move(kOverA),
            (Lines{"mouseMove 1.1", "rollOver 1.1", "rollOver 1", "rollOver root", "mouseOver 1.1"}));
  EXPECT_EQ(scene.move(kOverA), (Lines{"mouseMove 1.1"}));
  EXPECT_EQ(scene.move(kOverB), (Lines{"mouseMove 1.2", "mouseOut 1.1 >1.2", "rollOut 1.1 >1.2",
                                       "rollOver 1.2 >1.1", "mouseOver 1.2 >1.1"}));
  EXPECT_EQ(scene.move(kEmpty),
            (Lines{"mouseMove stage", "mouseOut 1.2", "rollOut 1.2", "rollOut 1", "rollOut root"}));
  // Leaving the display list rolls out without a hit test.
  scene.move(kOverB);
  EXPECT_EQ(scene.dispatch(MouseEventKind::kLeave, kOverB, 0),
            (Lines{"mouseOut 1.2", "rollOut 1.2", "rollOut 1", "rollOut root"}));
}

TEST(PointerInputPlay, RollOverRunsInnermostFirstFromVersion10AndOutermostFirstBefore) {
  struct Case {
    uint8_t version;
    Lines rollOvers;
    Lines rollOuts;
  };
  const Case cases[] = {
      {10, {"rollOver 1.1 >2", "rollOver 1 >2"}, {"rollOut 1.1", "rollOut 1", "rollOut root"}},
      {9, {"rollOver 1 >2", "rollOver 1.1 >2"}, {"rollOut root", "rollOut 1", "rollOut 1.1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.version));
    PointerScene scene(c.version);
    ASSERT_TRUE(scene.loaded);
    scene.move(kOverC);
    Lines expected = {"mouseMove 1.1", "mouseOut 2 >1.1", "rollOut 2 >1.1"};
    expected.insert(expected.end(), c.rollOvers.begin(), c.rollOvers.end());
    expected.push_back("mouseOver 1.1 >2");
    EXPECT_EQ(scene.move(kOverA), expected);
    expected = {"mouseMove stage", "mouseOut 1.1"};
    expected.insert(expected.end(), c.rollOuts.begin(), c.rollOuts.end());
    EXPECT_EQ(scene.move(kEmpty), expected);
  }
}

TEST(PointerInputPlay, AnObjectTakenOutFromUnderTheMouseRollsOutOfItsFormerAncestors) {
  PointerScene scene;
  ASSERT_TRUE(scene.loaded);
  scene.move(kOverA);
  // Script takes "p" out of the tree and holds it: "a" lives on, off the stage.
  SObject* held = nullptr;
  gc::GCRoot* hold = nullptr;
  scene.played.usePlayer([&](CorePlayer& player) {
    held = PointerScene::node(player, {1});
    hold = new gc::GCRoot(player.collector(), &held, sizeof held);
    EXPECT_TRUE(player.displayList()->removeObject(held, false));
  });
  EXPECT_EQ(scene.move(kOverC), (Lines{"mouseMove 2", "mouseOut 1.1 >2", "rollOut 1.1 >2", "rollOut 1 >2",
                                       "rollOver 2 >1.1", "mouseOver 2 >1.1"}));
  scene.played.usePlayer([&](CorePlayer&) { delete hold; });
}

TEST(PointerInputPlay, TheRecheckAfterAFrameFindsWhatMovedAwayFromOrUnderAStillMouse) {
  struct Case {
    SecondFrame second;
    SPOINT rest;
    Lines moved;  // the first move's events
    Lines recheck;
  };
  const Case cases[] = {
      {SecondFrame::MoveAway,
       kOverC,
       {"mouseMove 2", "rollOver 2", "rollOver root", "mouseOver 2"},
       {"mouseOut 2", "rollOut 2", "rollOut root"}},
      // Under the mouse: the test must see where "c" stands now, not where
      // it was last drawn.
      {SecondFrame::MoveRight,
       {1400, 250},
       {"mouseMove stage"},
       {"rollOver 2", "rollOver root", "mouseOver 2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rest.x);
    PointerScene scene(10, c.second);
    ASSERT_TRUE(scene.loaded);
    EXPECT_EQ(scene.move(c.rest), c.moved);
    ASSERT_TRUE(scene.played.playFrame());
    EXPECT_EQ(scene.journal.take(), c.recheck);
  }
}

TEST(PointerInputPlay, TouchPointsKeepTheirOwnState) {
  PointerScene scene;
  ASSERT_TRUE(scene.loaded);
  // A tap, in two records and in one.
  EXPECT_EQ(scene.touch(1, kTouchBegin, kOverC), (Lines{"touchBegin(1) 2"}));
  EXPECT_EQ(scene.touch(1, kTouchEnd, kOverC), (Lines{"touchEnd(1) 2", "touchTap(1) 2"}));
  EXPECT_EQ(scene.touch(2, kTouchBegin | kTouchEnd, kOverC),
            (Lines{"touchBegin(2) 2", "touchEnd(2) 2", "touchTap(2) 2"}));
  scene.played.usePlayer([](CorePlayer& player) { EXPECT_EQ(player.pointer().touchPointCount(), 0u); });
  // Begun here, ended there: no tap.
  scene.touch(3, kTouchBegin, kOverA);
  EXPECT_EQ(scene.touch(3, kTouchEnd, kOverC), (Lines{"touchEnd(3) 2"}));
  // Moves, then the end rolls out of the last object and all its ancestors.
  scene.touch(4, kTouchBegin, kOverA);
  EXPECT_EQ(scene.touch(4, 0, kOverA),
            (Lines{"touchMove(4) 1.1", "touchRollOver(4) 1.1", "touchRollOver(4) 1", "touchRollOver(4) root",
                   "touchOver(4) 1.1"}));
  EXPECT_EQ(scene.touch(4, 0, kOverB),
            (Lines{"touchMove(4) 1.2", "touchOut(4) 1.1 >1.2", "touchRollOut(4) 1.1 >1.2",
                   "touchRollOver(4) 1.2 >1.1", "touchOver(4) 1.2 >1.1"}));
  EXPECT_EQ(scene.touch(4, kTouchEnd, kOverB),
            (Lines{"touchEnd(4) 1.2", "touchOut(4) 1.2", "touchRollOut(4) 1.2 >1.2", "touchRollOut(4) 1 >1.2",
                   "touchRollOut(4) root >1.2", "touchRollOut(4) stage >1.2"}));
  // Ends and moves of unknown touch points are skipped.
  EXPECT_EQ(scene.touch(9, kTouchEnd, kOverC), Lines{});
  EXPECT_EQ(scene.touch(9, 0, kOverC), Lines{});
  // Two fingers (the later id first): ending one keeps the other.
  scene.touch(6, kTouchBegin, kOverC);
  scene.touch(5, kTouchBegin, kOverA);
  EXPECT_EQ(scene.touch(5, kTouchEnd, kOverA), (Lines{"touchEnd(5) 1.1", "touchTap(5) 1.1"}));
  scene.played.usePlayer([](CorePlayer& player) {
    EXPECT_EQ(player.pointer().touchPointCount(), 1u);
    EXPECT_EQ(player.pointer().touchPoint(5), nullptr);
    EXPECT_NE(player.pointer().touchPoint(6), nullptr);
  });
  EXPECT_EQ(scene.touch(6, kTouchEnd, kOverC), (Lines{"touchEnd(6) 2", "touchTap(6) 2"}));
}

TEST(PointerInputPlay, AGestureKeepsItsFirstTarget) {
  PointerScene scene;
  ASSERT_TRUE(scene.loaded);
  EXPECT_EQ(scene.gesture(0, kOverA), (Lines{"gestureZoom 1.1"}));
  EXPECT_EQ(scene.gesture(1, kOverC), (Lines{"gestureZoom 1.1"}));
  EXPECT_EQ(scene.gesture(0, kOverC), (Lines{"gestureZoom 2"}));
  EXPECT_EQ(scene.gesture(0, kEmpty), (Lines{"gestureZoom stage"}));
}

// Fingers on the stage view (stage pixels here): its recognised gestures
// reach the objects under them in the gesture input mode only; a
// press-and-tap comes from the host loop's timer half a second after the
// first finger lifted, its end at the target of its begin.
TEST(PointerInputPlay, TheStageViewsGesturesReachTheStageInGestureModeOnly) {
  PointerScene scene;
  ASSERT_TRUE(scene.loaded);
  host::ZVStageView* view = scene.played.stageView();
  ASSERT_NE(view, nullptr);
  // The queue drained as every tick drains it first, so what the last
  // frame's touches queued is delivered before the journal is read.
  auto gestures = [&] {
    scene.played.usePlayer([&](CorePlayer&) { scene.played.hostPlayer()->drainInputEvents(); });
    Lines seen;
    for (const std::string& line : scene.journal.take())
      if (line.rfind("gesture", 0) == 0) seen.push_back(line);
    return seen;
  };
  using Touches = std::vector<host::TouchSample>;
  auto twoFingerTapOverC = [&] {
    view->touchesBegan(Touches{{1, 51, 10, 0}, {2, 63, 10, 0}});
    view->touchesEnded(Touches{{1, 51, 10, 0}, {2, 63, 10, 0}});
    EXPECT_TRUE(scene.played.playFrame());
  };
  twoFingerTapOverC();
  EXPECT_EQ(gestures(), Lines{});  // no input mode
  scene.played.usePlayer([](CorePlayer& player) { player.stage().setInputMode(2); });
  twoFingerTapOverC();
  EXPECT_EQ(gestures(), Lines{"gestureTwoFingerTap 2"});
  // At the midpoint of where the fingers touched down, over "a".
  view->touchesBegan(Touches{{1, 6, 10, 0}, {2, 18, 10, 0}});
  view->touchesEnded(Touches{{2, 18, 10, 0}});
  for (int frame = 0; frame < 8; ++frame) EXPECT_TRUE(scene.played.playFrame());
  EXPECT_EQ(gestures(), (Lines{"gesturePressAndTap 1.1", "gesturePressAndTap 1.1"}));
  view->touchesEnded(Touches{{1, 6, 10, 0}});
  scene.played.usePlayer([](CorePlayer& player) { player.stage().setInputMode(1); });
  view->touchesBegan(Touches{{3, 6, 10, 0}});
  view->touchesMoved(Touches{{3, 60, 10, 0}});
  view->touchesEnded(Touches{{3, 60, 10, 0}});
  EXPECT_TRUE(scene.played.playFrame());
  EXPECT_EQ(gestures(), Lines{});  // the swipe was recognised, not queued
}

// Classic fields under the pointer: a press after the text gives a
// selectable field the focus and its caret there, a move with the button down drags, a key types at
// the caret (and into the bound variable), and the link
// state says what the pointer is over (2 text, 0 a field that selects
// nothing).
TEST(PointerInputPlay, APressFocusesTheFieldUnderItAndAMoveDrags) {
  mw::Movie m(8, mw::Rect{0, 1920, 0, 1280}, 12.0);
  mw::EditTextDef def;
  def.bounds = {0, 1200, 0, 400};
  def.text = "abcd";  // in 12 points of the serif fallback, well inside the field
  def.variableName = "v";
  const uint16_t editable = m.takeId();
  m.add(mw::defineEditText(editable, def));
  const uint16_t unselectable = m.takeId();
  def.flags = 0x1000;
  def.variableName.clear();
  m.add(mw::defineEditText(unselectable, def));
  m.frame().place(1, editable).at(100, 100);
  m.frame().place(2, unselectable).at(100, 700);
  m.showFrame();
  HeadlessPlayer played;
  std::string error;
  ASSERT_TRUE(played.load(m.fws(), &error)) << error;
  ASSERT_TRUE(played.playFrame());
  auto field = [](CorePlayer& player, int32_t depth) {
    SObject* node = host::rootMovieNode(*player.displayList())->firstChild();
    while (node && node->depth() != depth) node = node->nextSibling();
    return node;
  };
  played.mouseInput(player::MouseEventKind::kPress, 1200, 300);
  played.usePlayer([&](CorePlayer& player) {
    EXPECT_EQ(player.displayList()->textFocus(), field(player, 1));
    EXPECT_EQ(played.hostPlayer()->inputView()->linkState(), 2);
    const text::RichEdit* editor = field(player, 1)->props().textEditor;
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->selection().start(), editor->selection().end()) << "a caret";
  });
  // The move drags from the press; it is no press of its own.
  played.mouseInput(player::MouseEventKind::kMove, 1250, 300);
  played.usePlayer([&](CorePlayer& player) {
    text::RichEdit* editor = field(player, 1)->props().textEditor;
    EXPECT_EQ(editor->pointer().dragState(), 1);
    EXPECT_EQ(editor->pointer().pressX(), 1100) << "in the field's own twips";
  });
  played.mouseInput(player::MouseEventKind::kRelease, 1250, 300);
  // The focused field types the key at its caret.
  played.keyInput({true, 88, 'x', 0});
  played.keyInput({false, 88, 'x', 0});
  played.usePlayer([&](CorePlayer& player) {
    text::RichEdit* editor = field(player, 1)->props().textEditor;
    EXPECT_EQ(editor->getTextBytes(0, 100), "abcdx");
    PlumoString bound;
    ASSERT_TRUE(editor->host()->readVariableText(editor, editor->binding().path().c_str(), &bound));
    EXPECT_STREQ(bound.c_str(), "abcdx") << "the bound variable follows";
  });
  played.mouseInput(player::MouseEventKind::kPress, 300, 900);
  played.mouseInput(player::MouseEventKind::kRelease, 300, 900);
  EXPECT_EQ(played.hostPlayer()->inputView()->linkState(), 0);
}

// From version 9 a press on a text field asks the field's security check
// first: while the player's input is restricted, a field of content whose
// context is not privileged refuses the press (no focus); without the
// restriction, or before version 9, the press focuses the field.
TEST(PointerInputPlay, AFieldPressFromVersion9IsRefusedWhileInputIsRestricted) {
  const struct {
    uint8_t version;
    bool restricted, focused;
  } rows[] = {{9, true, false}, {10, true, false}, {9, false, true}, {8, true, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.version) + (row.restricted ? " restricted" : ""));
    mw::Movie m(row.version, mw::Rect{0, 1920, 0, 1280}, 12.0);
    mw::EditTextDef def;
    def.bounds = {0, 1200, 0, 400};
    def.text = "abcd";
    const uint16_t id = m.takeId();
    m.add(mw::defineEditText(id, def));
    m.frame().place(1, id).at(100, 100);
    m.showFrame();
    HeadlessPlayer played;
    std::string error;
    ASSERT_TRUE(played.load(m.fws(), &error)) << error;
    ASSERT_TRUE(played.playFrame());
    played.usePlayer([&](CorePlayer& player) { player.setInputRestricted(row.restricted); });
    played.mouseInput(player::MouseEventKind::kPress, 120, 300);
    played.mouseInput(player::MouseEventKind::kRelease, 120, 300);
    played.usePlayer([&](CorePlayer& player) {
      SObject* field = host::rootMovieNode(*player.displayList())->firstChild();
      ASSERT_NE(field, nullptr);
      EXPECT_EQ(player.displayList()->textFocus() == field, row.focused);
    });
  }
}

TEST(PointerInputPlay, AMouseDragFollowsThePointerWithinItsBounds) {
  // With a 3D transform the drag runs in the object's own space, and an axis
  // held by the bounds keeps its anchor: the object waits for the pointer.
  struct Step {
    SPOINT pointer;
    SPOINT flat;
    SPOINT threeD;
  };
  const Step steps[] = {
      {{1250, 350}, {1100, 200}, {1100, 200}},  // follows
      {{1450, 250}, {1200, 100}, {1200, 100}},  // held at the right bound
      {{1400, 250}, {1200, 100}, {1200, 100}},
      {{1300, 250}, {1150, 100}, {1200, 100}},  // flat: follows again at once
      {{1200, 250}, {1050, 100}, {1150, 100}},
      {{1300, 1000}, {1150, 400}, {1200, 400}},  // held at the bottom (and, 3D, the right)
  };
  for (bool threeD : {false, true}) {
    SCOPED_TRACE(threeD ? "3D" : "flat");
    PointerScene scene;
    ASSERT_TRUE(scene.loaded);
    scene.move(kOverC);
    scene.played.usePlayer([&](CorePlayer& player) {
      SObject* c = PointerScene::node(player, {2});
      if (threeD) c->enable3D();
      // Bounds in pixels: x 0 to 60, y 0 to 20 (twips 0 to 1200, 0 to 400).
      player.pointer().startDrag(c->timeline(), 0, 1, 0, 0, 60, 20);
    });
    for (const Step& step : steps) {
      scene.move(step.pointer);
      const SPOINT want = threeD ? step.threeD : step.flat;
      scene.played.usePlayer([&](CorePlayer& player) {
        // A 3D object's place is its 3D matrix's translation.
        const SObject* c = PointerScene::node(player, {2});
        const Matrix3D* own = threeD ? &c->props().surface->m_surface3D->matrix : nullptr;
        const SPOINT origin =
            own ? SPOINT{int32_t(std::lround(own->m[3][0])), int32_t(std::lround(own->m[3][1]))}
                : PointerScene::origin(player, {2});
        EXPECT_EQ(origin.x, want.x) << step.pointer.x << ", " << step.pointer.y;
        EXPECT_EQ(origin.y, want.y) << step.pointer.x << ", " << step.pointer.y;
      });
    }
    scene.played.usePlayer([](CorePlayer& player) {
      player.pointer().stopDrag();
      EXPECT_EQ(player.pointer().dragTarget(), nullptr);
    });
  }
}

TEST(PointerInputPlay, ALockCentreDragPutsTheOriginOnThePointerAndNamesTheDropTarget) {
  PointerScene scene;
  ASSERT_TRUE(scene.loaded);
  scene.move(kOverC);
  scene.played.usePlayer([](CorePlayer& player) {
    player.pointer().startDrag(PointerScene::node(player, {2})->timeline(), 1, 0, 0, 0, 0, 0);
  });
  scene.move({1600, 900});
  scene.played.usePlayer([](CorePlayer& player) {
    const SPOINT origin = PointerScene::origin(player, {2});
    EXPECT_EQ(origin.x, 1600);
    EXPECT_EQ(origin.y, 900);
    EXPECT_EQ(PointerScene::node(player, {2})->props().dropTargetPath, nullptr);
  });
  // Over "a" the dragged box is left out of the test: "a" is its drop target.
  scene.move(kOverA);
  scene.played.usePlayer([](CorePlayer& player) {
    SObject* dragged = PointerScene::node(player, {2});
    ASSERT_NE(dragged->props().dropTargetPath, nullptr);
    EXPECT_STREQ(dragged->props().dropTargetPath, "/p/a");
    EXPECT_EQ(dragged->props().dropTargetObject, PointerScene::node(player, {1, 1})->getScriptObject());
    player.pointer().stopDrag();
  });
}

TEST(PointerInputPlay, RemovingTheDraggedObjectEndsTheDrag) {
  PointerScene scene(10, SecondFrame::Remove);
  ASSERT_TRUE(scene.loaded);
  scene.move(kOverC);
  scene.played.usePlayer([](CorePlayer& player) {
    player.pointer().startDrag(PointerScene::node(player, {2})->timeline(), 0, 0, 0, 0, 0, 0);
  });
  ASSERT_TRUE(scene.played.playFrame());
  scene.move({1200, 300});
  scene.played.usePlayer([](CorePlayer& player) {
    EXPECT_EQ(PointerScene::node(player, {2}), nullptr);
    EXPECT_EQ(player.pointer().dragTarget(), nullptr);
  });
}

TEST(PointerInputPlay, TwoTouchDragsMoveBesideAMouseDrag) {
  PointerScene scene;
  ASSERT_TRUE(scene.loaded);
  scene.move(kOverC);
  scene.touch(1, kTouchBegin, kOverA);
  scene.touch(2, kTouchBegin, kOverB);
  scene.played.usePlayer([](CorePlayer& player) {
    player.pointer().startDrag(PointerScene::node(player, {2})->timeline(), 0, 0, 0, 0, 0, 0);
    player.pointer().startTouchDrag(1, PointerScene::node(player, {1, 1})->timeline(), 0, 0, 0, 0, 0, 0);
    player.pointer().startTouchDrag(2, PointerScene::node(player, {1, 2})->timeline(), 0, 0, 0, 0, 0, 0);
  });
  scene.touch(1, 0, {kOverA.x + 100, kOverA.y});
  scene.touch(2, 0, {kOverB.x, kOverB.y + 100});
  scene.move({kOverC.x, kOverC.y + 200});
  scene.touch(1, 0, {kOverA.x + 150, kOverA.y});
  scene.played.usePlayer([](CorePlayer& player) {
    const SPOINT a = PointerScene::origin(player, {1, 1}), b = PointerScene::origin(player, {1, 2}),
                 c = PointerScene::origin(player, {2});
    EXPECT_EQ(a.x, 150);
    EXPECT_EQ(a.y, 0);
    EXPECT_EQ(b.x, 400);
    EXPECT_EQ(b.y, 100);
    EXPECT_EQ(c.x, 1000);
    EXPECT_EQ(c.y, 300);
    player.pointer().stopTouchDrag(1);
    player.pointer().stopTouchDrag(2);
    player.pointer().stopDrag();
  });
}

}  // namespace
}  // namespace player::test
