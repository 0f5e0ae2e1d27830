// Compiled events in played movies, through the script harness. The movie
// of EventDocument (block "eventplayfixtures") listens for "ping" in both
// phases on the stage, on itself and on a child Sprite: a bubbling ping
// from the child is heard in the capture, target and bubble phases in
// that order, and its toString shows the bubbling phase; an event
// dispatched twice goes out the second time as a clone with the new
// target while the first keeps its own; an ErrorEvent nobody hears is
// reported on the console; what no script caught reaches the listener on
// the movie's loaderInfo.uncaughtErrorEvents, whose preventDefault keeps
// it off the console. Its frame listener draws one bar a frame,
// which rsvg-convert draws too; Security.sandboxType and the API version
// the code runs under follow the content
// the movie is played as; the Timer it starts ticks on the virtual clock.
// By name: constructions, calls, gets, sets and the errors they throw.
// The movie of NestDocument nests two linked clips on its timeline: their
// constructors, frame scripts and "added" events come in order.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "host/tests/ScriptHarness.h"
#include "host/tests/eventplayfixturesAbc.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/DisplayObjectClasses.h"
#include "binding/ui/ContextMenuClasses.h"
#include "player/core/CorePlayer.h"
#include "player/movie/ScriptPlayer.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityContextTable.h"
#include "tools/moviewriter/Movie.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/values/AtomConversions.h"

namespace player::test {
namespace {

namespace mw = moviewriter;
namespace fx = velmora::abc::eventplayfixtures;
using Lines = std::vector<std::string>;
using velmora::Atom;

constexpr int32_t kWidth = 120, kHeight = 80;
constexpr uint32_t kBarColors[3] = {0xCC0000, 0x00AA00, 0x0000CC};

// An ActionScript 3 movie's first tags: its attributes and a white stage.
void movieHead(mw::Movie& m) {
  m.add(mw::fileAttributes(mw::ActionScript3));
  m.add(mw::setBackgroundColor({255, 255, 255, 255}));
}

// EventDocument's movie: thirty frames, the first placing an empty
// sprite linked to EarlyClip as "early".
std::vector<uint8_t> eventMovie(int32_t version = 10) {
  mw::Movie m(version, {0, kWidth * 20, 0, kHeight * 20}, 24.0);
  movieHead(m);
  mw::Timeline empty;
  empty.showFrame();
  const uint16_t early = m.defineSprite(empty);
  m.add(mw::doAbc2(0, "", fx::kStub));
  const mw::Symbol symbols[] = {{early, "fx.eventplay.EarlyClip"}, {0, "fx.eventplay.EventDocument"}};
  m.add(mw::symbolClass(symbols));
  m.frame().place(1, early).name("early");
  for (int i = 0; i < 30; ++i) m.showFrame();
  return m.fws();
}

// The frame with the first n bars, as SVG.
std::string barsSvg(int32_t bars) {
  std::ostringstream svg;
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << kWidth << "\" height=\"" << kHeight << "\">"
      << "<rect x=\"0\" y=\"0\" width=\"" << kWidth << "\" height=\"" << kHeight << "\" fill=\"#FFFFFF\"/>";
  for (int32_t i = 0; i < bars; ++i) {
    char color[8];
    std::snprintf(color, sizeof color, "#%06X", kBarColors[i % 3]);
    svg << "<rect x=\"" << 10 + 30 * i << "\" y=\"20\" width=\"20\" height=\"40\" fill=\"" << color << "\"/>";
  }
  svg << "</svg>";
  return svg.str();
}

int32_t documentInt(ScriptHarness& movie, const char* name) {
  int32_t value = -1;
  movie.script([&](ScriptAccess& s) { value = velmora::atomToInt32(s.get(s.document(), name)); });
  return value;
}

TEST(EventPlay, ABubblingPingIsHeardInTheCaptureTargetAndBubblePhasesInOrder) {
  ScriptHarness movie(&fx::kDescriptor, eventMovie());
  ASSERT_TRUE(movie.step(2));
  Atom dispatched = velmora::kNullObjectAtom;
  ASSERT_TRUE(movie.script([&](ScriptAccess& s) { dispatched = s.call(s.document(), "ping"); }));
  EXPECT_EQ(dispatched, velmora::kTrueAtom) << "nobody prevented it";
  // The child's capture listener is not called: a target hears its
  // listeners of the target phase only.
  const Lines expected = {"stage 1",
                          "document 1",
                          "child 2",
                          "document 3",
                          "[Event type=\"ping\" bubbles=true cancelable=false eventPhase=3]",
                          "stage 3"};
  EXPECT_EQ(movie.eventLog(), expected);
  EXPECT_EQ(movie.trace(), "");
}

TEST(EventPlay, AnEventDispatchedTwiceGoesOutAgainAsACloneWithTheNewTarget) {
  ScriptHarness movie(&fx::kDescriptor, eventMovie());
  ASSERT_TRUE(movie.step(2));
  ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
    s.call(s.document(), "twice");
    const Atom document = s.document();
    const Atom first = s.get(document, "first"), second = s.get(document, "second");
    EXPECT_NE(first, second);
    EXPECT_EQ(s.get(document, "firstTargetAfter"), s.get(document, "child")) << "the first keeps its target";
    EXPECT_EQ(s.get(second, "target"), document) << "the clone's target is the second dispatcher";
    EXPECT_EQ(s.text(s.call(second, "toString")),
              "[Event type=\"again\" bubbles=false cancelable=false eventPhase=2]");
  }));
  EXPECT_EQ(movie.eventLog(), (Lines{"again child first", "again document clone"}));
}

TEST(EventPlay, AnErrorEventNobodyHearsIsReportedOnTheConsole) {
  ScriptHarness movie(&fx::kDescriptor, eventMovie());
  ASSERT_TRUE(movie.step(2));
  Atom dispatched = velmora::kNullObjectAtom;
  ASSERT_TRUE(movie.script(
      [&](ScriptAccess& s) { dispatched = s.call(s.document(), "lostError", {s.string("the lost text")}); }));
  EXPECT_EQ(dispatched, velmora::kTrueAtom);
  EXPECT_EQ(movie.trace(), "Error #2044: Unhandled error:. text=the lost text\n");
  EXPECT_EQ(movie.eventLog(), Lines{});
}

// What no script caught, an Error thrown by the movie's own frame listener
// or an ErrorEvent nobody hears, reaches the listener on the movie's
// loaderInfo.uncaughtErrorEvents, at its target, carrying the error; a
// listener that calls preventDefault keeps the report off the console,
// one that does not leaves it there, as it is without a listener.
TEST(EventPlay, AnUncaughtErrorListenersPreventDefaultKeepsTheReportOffTheConsole) {
  const std::string thrown = "Error: the frame failed\n";
  const std::string lost = "Error #2044: Unhandled error:. text=the lost text\n";
  const std::string lostEvent =
      "[ErrorEvent type=\"error\" bubbles=false cancelable=false eventPhase=2 text=\"the lost text\" "
      "errorID=7]";
  const struct {
    bool throwInFrame;  // else the unheard ErrorEvent
    bool listen;
    bool prevent;
    Lines log;
    std::string trace;
  } cases[] = {
      {true, true, true, {"uncaughtError 2 true Error: the frame failed"}, ""},
      {true, true, false, {"uncaughtError 2 true Error: the frame failed"}, thrown},
      {true, false, false, {}, thrown},
      {false, true, true, {"uncaughtError 2 true " + lostEvent}, ""},
      {false, true, false, {"uncaughtError 2 true " + lostEvent}, lost},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "thrown " << c.throwInFrame << " listen " << c.listen << " prevent "
                                    << c.prevent);
    ScriptHarness movie(&fx::kDescriptor, eventMovie());
    ASSERT_TRUE(movie.step(2));
    ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
      if (c.listen)
        s.call(s.document(), "listenForUncaught", {c.prevent ? velmora::kTrueAtom : velmora::kFalseAtom});
      if (c.throwInFrame) {
        s.call(s.document(), "failNextFrame", {s.string("the frame failed")});
      } else {
        EXPECT_EQ(s.call(s.document(), "lostError", {s.string("the lost text")}), velmora::kTrueAtom);
      }
    }));
    ASSERT_TRUE(movie.step(2));
    EXPECT_EQ(movie.eventLog(), c.log);
    EXPECT_EQ(movie.trace(), c.trace);
  }
}

TEST(EventPlay, TheFrameListenerDrawsEachFrameAsRsvgConvertDrawsIt) {
  ScriptHarness movie(&fx::kDescriptor, eventMovie());
  ASSERT_TRUE(movie.step(1));
  int32_t bars = documentInt(movie, "frames");
  for (int32_t frame = 0; frame < 3; ++frame) {
    ASSERT_TRUE(movie.step(1));
    const int32_t now = documentInt(movie, "frames");
    EXPECT_EQ(now, bars + 1) << "one enterFrame a frame";
    bars = now;
    const TestCanvas expected =
        rsvgDrawing(barsSvg(bars), kWidth, kHeight, "event_play_bars_" + std::to_string(bars));
    ASSERT_EQ(expected.width, kWidth) << "rsvg-convert drew the frame";
    const ImageComparison seen = movie.compareFrame(expected, "event_play_frame_" + std::to_string(bars), 2);
    EXPECT_TRUE(seen.passed) << bars << " bars: " << seen.differingPixels << " pixels differ, see "
                             << seen.diffPath;
  }
  EXPECT_GE(bars, 3);
}

TEST(EventPlay, SecuritySandboxTypeIsTheKindOfContentTheMovieIsPlayedAs) {
  const struct {
    Content content;
    const char* sandbox;
  } cases[] = {{Content::kRemote, "remote"},
               {Content::kApplication, "application"},
               {Content::kLocal, "localTrusted"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(contentUrl(c.content));
    ScriptHarness movie(&fx::kDescriptor, eventMovie(), c.content);
    ASSERT_TRUE(movie.step(1));
    std::string sandbox;
    movie.script([&](ScriptAccess& s) { sandbox = s.text(s.get(s.document(), "sandbox")); });
    EXPECT_EQ(sandbox, c.sandbox);
  }
}

// The API version the movie's code runs under: a web or local movie's
// starts at the newest, an application's is the one its descriptor's
// namespace names (an unknown namespace names none below the known ones);
// the root movie's version lowers it to 661 up to 9 and to 668 from 10.
// An application's compatibility level is its namespace's, unlowered.
// Outside the known versions, the core's default follows the root movie.
TEST(EventPlay, TheApiVersionIsTheContentKindsLoweredByTheRootMovie) {
  constexpr int32_t kNoLevel = 0x7fffffff;  // content without a descriptor
  const struct {
    Content content;
    const char* applicationNamespace;
    int32_t movieVersion, setting, defaultVersion, compatibilityLevel;
  } cases[] = {
      {Content::kRemote, nullptr, 10, 668, 668, kNoLevel},
      {Content::kRemote, nullptr, 11, 668, 668, kNoLevel},
      {Content::kLocal, nullptr, 9, 661, 661, kNoLevel},
      {Content::kApplication, nullptr, 10, 668, 668, 668},
      {Content::kApplication, nullptr, 9, 661, 661, 668},
      {Content::kApplication, "urn:plumo:application:1.0", 11, 661, 661, 661},
      {Content::kApplication, "urn:plumo:application:1.5", 10, 663, 663, 663},
      {Content::kApplication, "urn:plumo:application:1.5", 9, 661, 661, 663},
      {Content::kApplication, "urn:plumo:application:1.5.1", 10, 664, 664, 664},
      {Content::kApplication, "urn:plumo:application:1.5.3", 10, 666, 666, 666},
      {Content::kApplication, "urn:plumo:application:2.0 ", 10, 659, 667, 659},
      {Content::kApplication, "urn:plumo:application:3.0", 9, 659, 660, 659},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(contentUrl(c.content)) + " " +
                 (c.applicationNamespace ? c.applicationNamespace : "-") + " version " +
                 std::to_string(c.movieVersion));
    ScriptHarness movie(&fx::kDescriptor, eventMovie(c.movieVersion), c.content, c.applicationNamespace);
    ASSERT_TRUE(movie.step(1));
    ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
      EXPECT_EQ(s.player().apiVersionSetting(), c.setting);
      EXPECT_EQ(s.player().compatibilityLevel(), c.compatibilityLevel);
      EXPECT_EQ(s.toplevel()->core()->defaultApiVersion(), 1u << (c.defaultVersion - 660));
      EXPECT_EQ(s.text(s.get(s.document(), "sandbox")), c.content == Content::kApplication ? "application"
                                                        : c.content == Content::kRemote    ? "remote"
                                                                                           : "localTrusted")
          << "the movie's code ran";
    }));
  }
}

// The Stage object holds the root movie's security context: the context
// of the URL the movie is played from, the one its document was made
// under. The root's notice, settled while the host pushes the movie before
// the player exists, is kept and handed to the player once it is made;
// what the player gives the stage reaches the Stage object, not the
// document whose node stands at the list's root. A movie loaded into a
// level settles its own context and leaves the Stage's.
TEST(EventPlay, TheStageHoldsTheRootMoviesSecurityContextAndALoadedMovieLeavesIt) {
  mw::Movie level(10, {0, 400, 0, 400}, 24.0);
  movieHead(level);
  level.showFrame();
  const std::vector<uint8_t> levelBytes = level.fws();
  for (const Content content : {Content::kRemote, Content::kApplication}) {
    SCOPED_TRACE(contentUrl(content));
    ScriptHarness movie(&fx::kDescriptor, eventMovie(), content);
    ASSERT_TRUE(movie.step(1));
    ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
      auto objectOf = [](Atom value) {
        return static_cast<velmora::DisplayObject*>(
            static_cast<velmora::ScriptObject*>(velmora::atomPtr(value)));
      };
      velmora::DisplayObject* stage = objectOf(s.get(s.document(), "stage"));
      velmora::DisplayObject* document = objectOf(s.document());
      SecurityContext* root = stage->securityContext();
      ASSERT_NE(root, nullptr);
      EXPECT_EQ(root, document->creationSecurityContext());
      EXPECT_STREQ(root->urlText(), contentUrl(content));

      SecurityContextTable::ContextRequest request;
      request.version = 10;
      SecurityContext* settled =
          s.player().securityContexts().getContext("http://settled.plumo.invalid/movie.swf", request);
      s.player().movieSecurityContextSettled(s.player().rootPlayer(), settled);
      EXPECT_EQ(stage->securityContext(), settled);
      EXPECT_EQ(document->securityContext(), root) << "the document is not the Stage";

      ScriptPlayer* loaded = s.player().getLevel(nullptr, 1, false, false);
      ASSERT_NE(loaded, nullptr);
      loaded->pushData(levelBytes.data(), int32_t(levelBytes.size()));
      EXPECT_TRUE(loaded->attributesDone) << "the loaded movie settled its context";
      EXPECT_EQ(stage->securityContext(), settled);
    }));
  }
}

TEST(EventPlay, ByNameConstructionsCallsGetsAndSetsAndTheirErrors) {
  ScriptHarness movie(&fx::kDescriptor, eventMovie());
  ASSERT_TRUE(movie.step(1));
  ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
    const Atom yes = velmora::kTrueAtom, no = velmora::kFalseAtom;
    const struct {
      const char* cls;
      std::vector<Atom> arguments;
      const char* text;
    } made[] = {
        {"plumo.events.Event",
         {s.string("click"), yes},
         "[Event type=\"click\" bubbles=true cancelable=false eventPhase=2]"},
        {"plumo.events::ErrorEvent",
         {s.string("error"), no, no, s.string(""), s.number(7)},
         "[ErrorEvent type=\"error\" bubbles=false cancelable=false eventPhase=2 text=\"\" errorID=7]"},
        {"plumo.events.UncaughtErrorEvent",
         {},
         "[UncaughtErrorEvent type=\"uncaughtError\" bubbles=true cancelable=true eventPhase=2]"},
    };
    for (const auto& m : made) {
      Atom event = velmora::kNullObjectAtom;
      switch (m.arguments.size()) {
        case 0:
          event = s.construct(m.cls);
          break;
        case 2:
          event = s.construct(m.cls, {m.arguments[0], m.arguments[1]});
          break;
        default:
          event = s.construct(
              m.cls, {m.arguments[0], m.arguments[1], m.arguments[2], m.arguments[3], m.arguments[4]});
      }
      EXPECT_EQ(s.text(s.call(event, "toString")), m.text) << m.cls;
    }
    EXPECT_EQ(velmora::atomToInt32(s.get(s.classNamed("plumo.events.EventPhase"), "BUBBLING_PHASE")), 3);
    s.set(s.document(), "frames", s.number(40));
    EXPECT_EQ(velmora::atomToInt32(s.get(s.document(), "frames")), 40);

    const ScriptAccess::Thrown nullType =
        s.thrown([&] { s.construct("plumo.events.Event", {velmora::kNullObjectAtom}); });
    EXPECT_EQ(nullType.errorClass, "TypeError");
    EXPECT_EQ(nullType.id, 2007);
    const ScriptAccess::Thrown unknown = s.thrown([&] {
      s.call(s.construct("plumo.events.Event", {s.string("x")}), "formatToString",
             {s.string("Event"), s.string("nothing")});
    });
    EXPECT_EQ(unknown.errorClass, "ReferenceError");
    const ScriptAccess::Thrown noClass = s.thrown([&] { s.classNamed("fx.eventplay.NoSuchClass"); });
    EXPECT_EQ(noClass.errorClass, "ReferenceError");
    EXPECT_EQ(noClass.id, 1065);
  }));
}

// The Timer runs on the player's intervals, which the virtual clock
// drives: nothing in the pass that starts it, then one tick each time
// its delay has passed, three in all.
TEST(EventPlay, ATimerInAPlayedMovieTicksOnTheVirtualClock) {
  ScriptHarness movie(&fx::kDescriptor, eventMovie());
  ASSERT_TRUE(movie.step(1));
  ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
    s.call(s.document(), "startTimer", {s.number(100), s.number(3)});
  }));
  movie.advanceTime(150);
  ASSERT_TRUE(movie.step(1));
  EXPECT_EQ(movie.eventLog(), Lines{}) << "no tick in the first pass after the start";
  ASSERT_TRUE(movie.step(20));
  EXPECT_EQ(movie.eventLog(), (Lines{"timer 1", "timer 2", "timer 3"}));
  movie.script([&](ScriptAccess& s) {
    EXPECT_EQ(s.get(s.get(s.document(), "timer"), "running"), velmora::kFalseAtom)
        << "stopped after its count";
  });
  EXPECT_EQ(movie.trace(), "");
}

// A key handed to the headless player as a key record reaches the stage's
// listeners with its codes; the keyDown listener's updateAfterEvent gives
// one render at once, the keyUp listener asks for none. The key record is
// the movie's own, so Keyboard.isAccessible answers true.
TEST(EventPlay, AKeyWhoseListenerAsksForAnUpdateRendersOnceAtOnce) {
  ScriptHarness movie(&fx::kDescriptor, eventMovie());
  ASSERT_TRUE(movie.step(2));
  ASSERT_TRUE(movie.script([&](ScriptAccess& s) { s.call(s.document(), "listenForKeys"); }));
  const int32_t rendered = movie.player.renderedFrames();
  EXPECT_TRUE(movie.player.keyInput({true, 65, 97, 0}));
  EXPECT_EQ(movie.player.renderedFrames(), rendered + 1) << "one render for the update asked for";
  EXPECT_TRUE(movie.player.keyInput({false, 65, 97, 0}));
  EXPECT_EQ(movie.player.renderedFrames(), rendered + 1) << "no update asked for";
  EXPECT_EQ(movie.eventLog(), (Lines{"keyDown 65 97 true", "keyUp 65 97 true"}));
  EXPECT_EQ(movie.trace(), "");
}

// The player's context-menu record names the node of the Shape "dot"
// inside the Sprite "box" (and the box as the mouse target): a selected
// item's "menuItemSelect" names, as the owner, the nearest InteractiveObject
// walking up from the node through the parent getter, the box; without a
// record both are null.
TEST(EventPlay, AContextMenuItemsOwnerIsTheNearestInteractiveObjectAboveTheRecordsNode) {
  ScriptHarness movie(&fx::kDescriptor, eventMovie());
  ASSERT_TRUE(movie.step(2));
  ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
    auto* item = dynamic_cast<velmora::ContextMenuItemObject*>(static_cast<velmora::ScriptObject*>(
        velmora::atomPtr(s.call(s.document(), "menuItem", {s.string("Go")}))));
    ASSERT_NE(item, nullptr);
    auto* dot = static_cast<velmora::DisplayObject*>(
        static_cast<velmora::ScriptObject*>(velmora::atomPtr(s.get(s.document(), "dot"))));
    s.player().setContextMenuRecord(
        dot->coreObject(), static_cast<velmora::ScriptObject*>(velmora::atomPtr(s.get(s.document(), "box"))));
    EXPECT_FALSE(item->platformSelect()) << "nobody prevented it";
    s.player().setContextMenuRecord(nullptr, nullptr);
    item->platformSelect();
  }));
  EXPECT_EQ(movie.eventLog(), (Lines{"menuItemSelect box box", "menuItemSelect null null"}));
  EXPECT_EQ(movie.trace(), "");
}

// EarlyClip listened for "render" before it had its node: the listener
// waits as a pending one until the object is made for its node on the
// stage, then hears the render event the stage's invalidate asks for.
TEST(EventPlay, ARenderListenerTakenBeforeTheObjectHadItsNodeHearsTheRender) {
  ScriptHarness movie(&fx::kDescriptor, eventMovie());
  ASSERT_TRUE(movie.step(2));
  ASSERT_TRUE(movie.script([&](ScriptAccess& s) { s.call(s.get(s.document(), "stage"), "invalidate"); }));
  ASSERT_TRUE(movie.step(1));
  EXPECT_EQ(movie.eventLog(), Lines{"render early"});
  ASSERT_TRUE(movie.step(1));
  EXPECT_EQ(movie.eventLog(), Lines{"render early"}) << "one invalidate, one render event";
  EXPECT_EQ(movie.trace(), "");
}

// ---- nested clips ----

// Two frames a clip: the document places the OuterClip "outer", which
// places the InnerClip "inner", which shows a square; the document's
// second frame places another InnerClip, "late".
std::vector<uint8_t> nestMovie() {
  mw::Movie m(10, {0, kWidth * 20, 0, kHeight * 20}, 24.0);
  movieHead(m);
  mw::ShapeDef square;
  square.rectangle({0, 400, 0, 400}, square.addFill(mw::FillStyle::solid({0, 0, 200, 255})));
  const uint16_t shape = m.defineShape(square, 3);
  mw::Timeline innerFrames;
  innerFrames.place(1, shape);
  innerFrames.showFrame();
  innerFrames.showFrame();
  const uint16_t inner = m.defineSprite(innerFrames);
  mw::Timeline outerFrames;
  outerFrames.place(1, inner).name("inner");
  outerFrames.showFrame();
  outerFrames.showFrame();
  const uint16_t outer = m.defineSprite(outerFrames);
  m.add(mw::doAbc2(0, "", fx::kStub));
  const mw::Symbol symbols[] = {
      {inner, "fx.eventplay.InnerClip"}, {outer, "fx.eventplay.OuterClip"}, {0, "fx.eventplay.NestDocument"}};
  m.add(mw::symbolClass(symbols));
  m.frame().place(1, outer).at(200, 200).name("outer");
  m.showFrame();
  m.frame().place(2, inner).at(1200, 200).name("late");
  m.showFrame();
  return m.fws();
}

TEST(EventPlay, NestedClipsAreConstructedParentFirstWithTheirFrameScriptsAndAddedEventsInOrder) {
  ScriptHarness movie(&fx::kDescriptor, nestMovie());
  ASSERT_TRUE(movie.step(2));
  // Each Sprite constructor binds its named timeline children before its
  // body goes on, so the bodies end innermost first; the document hears
  // its own "added", then those of what its second frame places: the
  // square inside "late" (constructed inside late's base constructor),
  // then late itself. Frame scripts run parent first, the new clip's last.
  const Lines expected = {"construct InnerClip", "construct OuterClip", "construct NestDocument",
                          "added document",      "document frame 1",    "outer frame 1",
                          "inner frame 1",       "added instance2",     "construct InnerClip",
                          "added late",          "document frame 2",    "outer frame 2",
                          "inner frame 2",       "late frame 1"};
  EXPECT_EQ(movie.eventLog(), expected);
  EXPECT_EQ(movie.trace(), "");
}

}  // namespace
}  // namespace player::test
