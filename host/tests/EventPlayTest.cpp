// Compiled events in played movies, through the script harness: the cases
// that read the script objects or the pixels themselves (the scripted ones,
// heard as the document's event log, are play runner cases: play/events_*).
// The movie of EventDocument (block "eventplayfixtures", EventPlayMovies.h):
// an event dispatched twice goes out the second time as a clone with the
// new target while the first keeps its own; its frame listener draws one
// bar a frame, which rsvg-convert draws too; the API version the code runs
// under follows the content the movie is played as, and the Stage holds
// the root movie's security context; by name: constructions, calls, gets,
// sets and the errors they throw; a context menu item's owner. The movie
// of TreeDocument: the display roles of the assembled player as scripts
// see them (the tree's and the focus's events). A turn of the root view
// controller reaches the stage's orientation listeners.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "host/assembly/ZVPlayer.h"
#include "host/display/ZVStandaloneViewController.h"
#include "host/shell/RunLoop.h"
#include "host/tests/EventPlayMovies.h"
#include "host/tests/ScriptHarness.h"
#include "host/tests/eventplayfixturesAbc.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/DisplayObjectClasses.h"
#include "binding/ui/ContextMenuClasses.h"
#include "player/core/CorePlayer.h"
#include "player/display/TabOrder.h"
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

using eventplay::eventMovie;
using eventplay::kHeight;
using eventplay::kWidth;
using eventplay::loadMovie;
using eventplay::movieHead;
using eventplay::treeMovie;
constexpr uint32_t kBarColors[3] = {0xCC0000, 0x00AA00, 0x0000CC};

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
      EXPECT_EQ(s.player().displayProperties().apiVersionSetting(), c.setting);
      EXPECT_EQ(s.player().requests().compatibilityLevel(), c.compatibilityLevel);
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
// what the player gives the stage reaches the Stage object on the list's
// root node, not the document beneath it. A movie loaded into a level
// settles its own context and leaves the Stage's.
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

      ScriptPlayer* loaded = s.player().requests().getLevel(nullptr, 1, false, false);
      ASSERT_NE(loaded, nullptr);
      loaded->pushData(levelBytes.data(), int32_t(levelBytes.size()));
      EXPECT_TRUE(loaded->attributesDone) << "the loaded movie settled its context";
      EXPECT_EQ(stage->securityContext(), settled);
    }));
  }
}

// The Stage stands on the list's root node and holds the document as its
// one child: the document's parent and stage are the Stage, the document
// is its own root and is named by the player, and the Stage has no parent.
TEST(EventPlay, TheStageHoldsTheDocumentAsItsOnlyChild) {
  ScriptHarness movie(&fx::kDescriptor, eventMovie());
  ASSERT_TRUE(movie.step(1));
  ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
    const Atom document = s.document();
    const Atom stage = s.get(document, "stage");
    ASSERT_FALSE(velmora::atomIsNullOrUndefined(stage));
    EXPECT_EQ(s.text(s.get(stage, "numChildren")), "1");
    EXPECT_EQ(s.call(stage, "getChildAt", {s.number(0)}), document);
    EXPECT_EQ(s.get(document, "parent"), stage);
    EXPECT_EQ(s.get(document, "root"), document);
    EXPECT_EQ(s.get(stage, "stage"), stage);
    EXPECT_TRUE(velmora::atomIsNull(s.get(stage, "parent")));
    EXPECT_EQ(s.call(stage, "contains", {document}), velmora::kTrueAtom);
    EXPECT_EQ(s.text(s.get(document, "name")), "root1");
    velmora::DisplayObject* object =
        static_cast<velmora::DisplayObject*>(static_cast<velmora::ScriptObject*>(velmora::atomPtr(stage)));
    EXPECT_EQ(object->coreObject(), s.player().displayList()->root()) << "the Stage is the list root's";
  }));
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
    s.player().pointer().setContextMenuRecord(
        dot->coreObject(), static_cast<velmora::ScriptObject*>(velmora::atomPtr(s.get(s.document(), "box"))));
    EXPECT_FALSE(item->platformSelect()) << "nobody prevented it";
    s.player().pointer().setContextMenuRecord(nullptr, nullptr);
    item->platformSelect();
  }));
  EXPECT_EQ(movie.eventLog(), (Lines{"menuItemSelect box box", "menuItemSelect null null"}));
  EXPECT_EQ(movie.trace(), "");
}

// The root movie's LoaderInfo, which no Loader drives, tells a listener
// its document added in its constructor of the first frame and of the
// whole movie, once.
TEST(EventPlay, TheRootsLoaderInfoSendsInitAndCompleteOnce) {
  ScriptHarness movie(&fx::kDescriptor, loadMovie());
  ASSERT_TRUE(movie.step(2));
  EXPECT_EQ(movie.eventLog(), (Lines{"init", "complete"}));
}

// The tree's display events reach the scripts' listeners: "added" and
// "removed" at the child that addChild and removeChild move, bubbling to
// the document; "addedToStage" and "removedFromStage" at every display
// object of the subtree, bubbling nowhere.
TEST(EventPlay, ListenersHearTheDisplayEventsOfAddChildAndRemoveChild) {
  ScriptHarness movie(&fx::kDescriptor, treeMovie());
  ASSERT_TRUE(movie.step(1));
  ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
    const Atom document = s.document();
    auto sprite = [&](const char* name) {
      const Atom made = s.construct("plumo.display.Sprite");
      s.set(made, "name", s.string(name));
      return made;
    };
    const Atom box = sprite("box");
    const Atom dot = sprite("dot");
    s.call(box, "addChild", {dot});
    for (const char* type : {"added", "addedToStage", "removed", "removedFromStage"}) {
      s.call(document, "listen", {document, s.string(type)});
      s.call(document, "listen", {dot, s.string(type)});
    }
    s.call(document, "addChild", {box});
    s.call(document, "removeChild", {box});
  }));
  EXPECT_EQ(movie.eventLog(), (Lines{"added box document", "addedToStage dot dot", "removed box document",
                                     "removedFromStage dot dot"}));
}

// Moving the keyboard focus by script sends "focusOut" to the object that
// loses it and "focusIn" to the one that gains it, each naming the other
// as its related object and bubbling to the document.
TEST(EventPlay, StageFocusWrittenByScriptSendsFocusOutAndFocusIn) {
  ScriptHarness movie(&fx::kDescriptor, treeMovie());
  ASSERT_TRUE(movie.step(1));
  ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
    const Atom document = s.document();
    const Atom stage = s.get(document, "stage");
    Atom sprites[2];
    for (int32_t i = 0; i < 2; ++i) {
      sprites[i] = s.construct("plumo.display.Sprite");
      s.set(sprites[i], "name", s.string(i ? "b" : "a"));
      s.call(document, "addChild", {sprites[i]});
    }
    for (const char* type : {"focusIn", "focusOut"}) s.call(document, "listen", {document, s.string(type)});
    s.set(stage, "focus", sprites[0]);
    s.set(stage, "focus", sprites[1]);
    EXPECT_EQ(s.get(stage, "focus"), sprites[1]);
  }));
  EXPECT_EQ(movie.eventLog(), (Lines{"focusIn a document", "focusOut a document", "focusIn b document"}));
}

// The classic flags that script writes are read back as written, each on
// its own object: tabEnabled and tabChildren of a Sprite, tabEnabled of a
// second Sprite left at its default, and a SimpleButton's enabled; the
// player's tab order sees a written tabEnabled.
TEST(EventPlay, WrittenTabAndEnabledFlagsReadBack) {
  ScriptHarness movie(&fx::kDescriptor, treeMovie());
  ASSERT_TRUE(movie.step(1));
  ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
    const Atom document = s.document();
    const Atom written = s.construct("plumo.display.Sprite");
    const Atom untouched = s.construct("plumo.display.Sprite");
    const Atom button = s.construct("plumo.display.SimpleButton");
    for (Atom o : {written, untouched, button}) s.call(document, "addChild", {o});
    ASSERT_EQ(s.get(written, "tabEnabled"), velmora::kFalseAtom) << "a Sprite out of button mode";
    s.set(written, "tabEnabled", velmora::kTrueAtom);
    s.set(written, "tabChildren", velmora::kFalseAtom);
    s.set(button, "enabled", velmora::kFalseAtom);
    EXPECT_EQ(s.get(written, "tabEnabled"), velmora::kTrueAtom);
    EXPECT_EQ(s.get(written, "tabChildren"), velmora::kFalseAtom);
    EXPECT_EQ(s.get(untouched, "tabEnabled"), velmora::kFalseAtom);
    EXPECT_EQ(s.get(untouched, "tabChildren"), velmora::kTrueAtom);
    EXPECT_EQ(s.get(button, "enabled"), velmora::kFalseAtom);
    auto* node =
        static_cast<velmora::DisplayObject*>(static_cast<velmora::ScriptObject*>(velmora::atomPtr(written)))
            ->coreObject();
    EXPECT_TRUE(isTabEnabled(node, nullptr)) << "the player's tab order reads it";
    s.set(written, "tabEnabled", velmora::kFalseAtom);
    EXPECT_EQ(s.get(written, "tabEnabled"), velmora::kFalseAtom) << "written again";
    EXPECT_FALSE(isTabEnabled(node, nullptr));
  }));
}

// The root view controller's turn reaches the stage's listeners through
// the platform player's core entries: "orientationChanging" (cancelable)
// before the halves, "orientationChange" after them; a prevented one
// leaves the interface as it was.
TEST(EventPlay, ATurnOfTheInterfaceReachesTheStagesOrientationListeners) {
  for (const bool prevent : {false, true}) {
    SCOPED_TRACE(prevent ? "prevented" : "allowed");
    ScriptHarness movie(&fx::kDescriptor, eventMovie());
    ASSERT_TRUE(movie.step(2));
    ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
      s.call(s.document(), "listenForOrientation", {prevent ? velmora::kTrueAtom : velmora::kFalseAtom});
    }));
    shell::VirtualRunLoopClock clock;
    shell::RunLoop loop(clock);
    host::ZVStandaloneViewController::Settings settings;
    settings.autoOrients = true;
    host::ZVStandaloneViewController controller(settings, loop, nullptr, movie.player.hostPlayer(), nullptr);
    controller.stageLoaded();
    bool done = false;
    loop.scheduleOnce(0.6, [&] { done = true; });
    controller.deviceDidRotate(3);
    while (!done) loop.runPass();
    if (prevent) {
      EXPECT_EQ(movie.eventLog(), (Lines{"orientationChanging default rotatedRight true"}));
      EXPECT_EQ(controller.orientation(), 1);
    } else {
      EXPECT_EQ(movie.eventLog(), (Lines{"orientationChanging default rotatedRight true",
                                         "orientationChange default rotatedRight false"}));
      EXPECT_EQ(controller.orientation(), 3);
    }
  }
}

}  // namespace
}  // namespace player::test
