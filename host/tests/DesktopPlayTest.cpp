// The desktop classes' compiled halves in a played movie, through the
// script harness, on the virtual clock: NativeApplication's invocation
// replay, presence polling (under a window platform whose idle clock the
// test sets), network-change delay, idle threshold and file types of the
// application descriptor; the icon, HTML, native-process, updater and
// encrypted-store classes' fixed answers and refusals; the context-menu
// records; and the text-editor context menu of a real TextField. The
// movie of DesktopDocument (block "desktopplayfixtures") plays at 50 frames
// a second, so one tick moves the clock 20 ms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/desktop/ApplicationClasses.h"
#include "binding/display/NativeWindowClasses.h"
#include "host/assembly/RuntimeCallout.h"
#include "host/assembly/ZVPlayer.h"
#include "host/shell/ZVPlayerTimerGlue.h"
#include "host/tests/ScriptHarness.h"
#include "host/tests/desktopplayfixturesAbc.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/desktop/Icons.h"
#include "library/player/playerAbc/desktop/NativeApplication.h"
#include "library/player/playerAbc/display/InteractiveObject.h"
#include "library/player/playerAbc/display/NativeWindows.h"
#include "library/player/playerAbc/text/TextField.h"
#include "player/core/PlayerParts.h"
#include "player/core/PlayerState.h"
#include "player/window/WindowPlatform.h"
#include "gc/barriers/WriteBarrier.h"
#include "gc/collector/GC.h"
#include "gc/roots/GCRoot.h"
#include "gc/roots/GCWeakRef.h"
#include "render/raster/Canvas.h"
#include "tools/moviewriter/Movie.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomConversions.h"

namespace player::test {
namespace {

namespace mw = moviewriter;
namespace fx = velmora::abc::desktopplayfixtures;
namespace p = velmora::abc::player;
using Lines = std::vector<std::string>;
using velmora::Atom;

constexpr double kTickMilliseconds = 20;

std::vector<uint8_t> desktopMovie() {
  mw::Movie m(10, {0, 2400, 0, 1600}, 1000 / kTickMilliseconds);
  m.add(mw::fileAttributes(mw::ActionScript3));
  m.add(mw::setBackgroundColor({255, 255, 255, 255}));
  m.add(mw::doAbc2(0, "", fx::kStub));
  const mw::Symbol symbols[] = {{0, "fx.desktopplay.DesktopDocument"}};
  m.add(mw::symbolClass(symbols));
  for (int i = 0; i < 4; ++i) m.showFrame();
  return m.fws();
}

// A window platform whose idle clock the test sets.
struct IdleClock final : coreplayer::WindowPlatform {
  int32_t seconds = -1;
  int32_t secondsSinceUserInput() override { return seconds; }
};

// The application's movie played as application content.
struct Application {
  explicit Application(coreplayer::WindowPlatform* windows = nullptr)
      : movie(&fx::kDescriptor, desktopMovie(), Content::kApplication, nullptr, nullptr, windows) {
    EXPECT_TRUE(movie.step(1));
  }
  // Moves the clock so that the next tick lands exactly `milliseconds`
  // after now, and plays that tick.
  void elapse(double milliseconds) {
    movie.advanceTime(milliseconds - kTickMilliseconds);
    movie.player.tick();
  }
  // Moves the clock past a long wait: the intervals' first pass after a
  // jump of the clock fires nothing, the next one does.
  void wait(double milliseconds) {
    movie.advanceTime(milliseconds);
    movie.player.tick();
    movie.player.tick();
  }
  ScriptHarness movie;
};

Atom applicationObject(ScriptAccess& s) {
  return s.get(s.classNamed("plumo.desktop.NativeApplication"), "nativeApplication");
}
velmora::ApplicationObject* native(Atom application) {
  return static_cast<velmora::ApplicationObject*>(velmora::atomObject(application));
}
Atom slotOf(Atom object, uint32_t slotId) { return velmora::atomObject(object)->getSlotAtom(slotId - 1); }
void listen(ScriptAccess& s, Atom target, const char* type, const char* method) {
  s.call(target, "addEventListener", {s.string(type), s.get(s.document(), method)});
}
void unlisten(ScriptAccess& s, Atom target, const char* type, const char* method) {
  s.call(target, "removeEventListener", {s.string(type), s.get(s.document(), method)});
}

// receiver.<name of the player block>(arguments...): members the public
// lookup cannot reach (private and package-internal ones).
Atom callByBlockName(ScriptAccess& s, Atom receiver, uint32_t name, std::vector<Atom> arguments) {
  velmora::PlayerToplevel* top = s.toplevel();
  velmora::Multiname m;
  velmora::PlayerAvmCore::of(top->core())->playerPool()->parseMultiname(name, m);
  velmora::VTable* vtable = velmora::atomObject(receiver)->vtable;
  const velmora::Binding b = top->lookupBinding(vtable->traits, &m);
  std::vector<Atom> argv{receiver};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return top->callPropertyByBinding(receiver, &m, int32_t(arguments.size()), argv.data(), vtable, b);
}

// The descriptor as the runtime keeps it: an XML object of its text.
velmora::ScriptObject* descriptorXml(ScriptAccess& s, const char* text) {
  return velmora::atomObject(s.call(s.document(), "parseXML", {s.string(text)}));
}

// ---- NativeApplication ----

void replayTicks(ScriptHarness& movie) {
  movie.player.tick();
  movie.player.tick();
}

// An invocation as the runtime delivers it: an InvokeEvent with the
// arguments and no current directory (a File needs the "file" capability,
// which only the runtime's callout grants and the harness has none), through
// the application object's dispatchEvent by name.
void invoke(ScriptAccess& s, const char* argument) {
  const Atom arguments = s.construct("Array", {s.string(argument)});
  const Atom event = s.construct(
      "plumo.events.InvokeEvent",
      {s.string("invoke"), velmora::kFalseAtom, velmora::kFalseAtom, velmora::kNullObjectAtom, arguments});
  s.call(applicationObject(s), "dispatchEvent", {event});
}

// A listener present at an invocation hears it live and never by replay;
// each late listener hears every remembered invocation once, through its
// own zero-delay timer, after its registration returned; an invocation
// that a replayed listener dispatches again is delivered but not
// remembered, so a later replay holds only the real ones.
TEST(DesktopPlay, InvocationsReplayOnceToEachLateListener) {
  Application app;
  ScriptHarness& movie = app.movie;
  ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
    const Atom application = applicationObject(s);
    listen(s, application, "invoke", "heardA");
    invoke(s, "one");
    listen(s, application, "invoke", "heardB");
    listen(s, application, "invoke", "heardC");
  }));
  // Nothing but the application holds the first late listener's timer.
  movie.player.usePlayer([](CorePlayer& player) { player.collector()->collect(false); });
  EXPECT_EQ(movie.eventLog(), (Lines{"A invoke one app"})) << "the replays wait for their timers";
  // A zero-delay timer fires in the first pass of the intervals after the
  // one it was made before.
  replayTicks(movie);
  EXPECT_EQ(movie.eventLog(), (Lines{"A invoke one app", "B invoke one app", "C invoke one app"}));

  ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
    const Atom application = applicationObject(s);
    invoke(s, "two");
    s.set(s.document(), "log", s.string(""));
    listen(s, application, "invoke", "echo");
  }));
  replayTicks(movie);
  EXPECT_EQ(movie.eventLog(), (Lines{"echo invoke one app", "A invoke one app", "B invoke one app",
                                     "C invoke one app", "echo invoke one app", "echo invoke two app"}))
      << "the echo goes to the live listeners; the replay goes on with the second";

  ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
    s.set(s.document(), "log", s.string(""));
    listen(s, applicationObject(s), "invoke", "heardA");
  }));
  replayTicks(movie);
  EXPECT_EQ(movie.eventLog(), (Lines{"A invoke one app", "A invoke two app"}))
      << "the echo was not remembered";
  EXPECT_EQ(movie.trace(), "");
}

// Delays of the presence timer: the threshold in full when polling starts,
// then what is left of it after the last input; 500 ms polls while the
// user is idle; "userPresent" once input is seen again.
TEST(DesktopPlay, PresenceWaitsForTheRestOfTheThresholdAndPollsWhileIdle) {
  IdleClock idle;
  idle.seconds = 120;
  Application app(&idle);
  ScriptHarness& movie = app.movie;
  auto delay = [&] {
    double value = -1;
    movie.script([&](ScriptAccess& s) {
      const Atom timer = slotOf(applicationObject(s), p::slot::NativeApplication_presenceChangeTimer);
      value = velmora::atomToNumber(s.get(timer, "delay"));
    });
    return value;
  };
  ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
    listen(s, applicationObject(s), "userIdle", "heardA");
    listen(s, applicationObject(s), "userPresent", "heardB");
  }));
  EXPECT_EQ(delay(), 300000) << "the threshold, 300 s";
  app.wait(300000);
  EXPECT_EQ(delay(), 180000) << "300 s less the 120 s since the last input";
  EXPECT_EQ(movie.eventLog(), Lines{});
  idle.seconds = 300;
  app.wait(180000);
  EXPECT_EQ(movie.eventLog(), (Lines{"A userIdle"}));
  EXPECT_EQ(delay(), 500);
  idle.seconds = 301;
  app.wait(500);
  EXPECT_EQ(delay(), 500) << "still idle: polls again";
  idle.seconds = 10;
  app.wait(500);
  EXPECT_EQ(movie.eventLog(), (Lines{"A userIdle", "B userPresent"}));
  EXPECT_EQ(delay(), 290000);
  EXPECT_EQ(movie.trace(), "");
}

// This platform keeps no idle clock (-1): the timer waits the threshold and
// a second more, and the user is never idle.
TEST(DesktopPlay, WithoutAnIdleClockTheUserIsNeverIdle) {
  Application app;
  ASSERT_TRUE(app.movie.script([&](ScriptAccess& s) {
    EXPECT_EQ(velmora::atomToInt32(s.get(applicationObject(s), "timeSinceLastUserInput")), -1);
    listen(s, applicationObject(s), "userIdle", "heardA");
  }));
  for (int i = 0; i < 3; ++i) app.wait(i == 0 ? 300000 : 301000);
  ASSERT_TRUE(app.movie.script([&](ScriptAccess& s) {
    const Atom timer = slotOf(applicationObject(s), p::slot::NativeApplication_presenceChangeTimer);
    EXPECT_EQ(velmora::atomToNumber(s.get(timer, "delay")), 301000);
  }));
  EXPECT_EQ(app.movie.eventLog(), Lines{});
}

// Each addition of a "userIdle" listener counts, the same listener too;
// the removal that brings the count to zero stops and drops the timer. A
// removal of a listener never added leaves the count at zero: were it
// counted below zero, the next addition would start no timer (the fault
// this build mends).
TEST(DesktopPlay, PresenceListenersAreCountedAndNeverBelowZero) {
  Application app;
  ASSERT_TRUE(app.movie.script([&](ScriptAccess& s) {
    const Atom application = applicationObject(s);
    auto count = [&] {
      return velmora::atomToInt32(slotOf(application, p::slot::NativeApplication_nPresenceListeners));
    };
    auto timer = [&] { return slotOf(application, p::slot::NativeApplication_presenceChangeTimer); };
    unlisten(s, application, "userIdle", "heardA");
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(velmora::atomIsNull(timer()));
    listen(s, application, "userIdle", "heardA");
    listen(s, application, "userIdle", "heardA");
    EXPECT_EQ(count(), 2);
    ASSERT_FALSE(velmora::atomIsNull(timer()));
    unlisten(s, application, "userIdle", "heardA");
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(s.get(timer(), "running"), velmora::kTrueAtom);
    unlisten(s, application, "userIdle", "heardA");
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(velmora::atomIsNull(timer()));
    listen(s, application, "userIdle", "heardA");
    EXPECT_EQ(s.get(timer(), "running"), velmora::kTrueAtom) << "polling starts again";
  }));
}

// Three reports 500 ms apart restart one countdown: one "networkChange",
// 2000 ms after the third.
TEST(DesktopPlay, NetworkReportsCollapseIntoOneEventTwoSecondsAfterTheLast) {
  Application app;
  auto report = [&] {
    app.movie.script([&](ScriptAccess& s) { EXPECT_TRUE(native(applicationObject(s))->networkChanged()); });
  };
  ASSERT_TRUE(
      app.movie.script([&](ScriptAccess& s) { listen(s, applicationObject(s), "networkChange", "heardA"); }));
  report();
  app.elapse(500);
  report();
  app.elapse(500);
  report();
  app.elapse(2000 - kTickMilliseconds);
  EXPECT_EQ(app.movie.eventLog(), Lines{});
  app.movie.player.tick();
  EXPECT_EQ(app.movie.eventLog(), (Lines{"A networkChange"}));
  app.elapse(4000);
  EXPECT_EQ(app.movie.eventLog(), (Lines{"A networkChange"}));
}

// The platform player is the network detector's listener: an address
// change it hears reaches the application object, whose "networkChange"
// follows two seconds later; the network timer serves the detector.
TEST(DesktopPlay, TheNetworkDetectorsReportReachesTheApplicationObject) {
  Application app;
  ASSERT_TRUE(
      app.movie.script([&](ScriptAccess& s) { listen(s, applicationObject(s), "networkChange", "heardA"); }));
  host::ZVPlayer* platformPlayer = app.movie.player.hostPlayer();
  ASSERT_NE(platformPlayer, nullptr);
  ASSERT_NE(platformPlayer->timerGlue(), nullptr);
  EXPECT_TRUE(platformPlayer->timerGlue()->networkTimerRunning());
  app.movie.player.usePlayer([&](CorePlayer&) { platformPlayer->onNetworkAddressChange(); });
  app.elapse(2000 - kTickMilliseconds);
  EXPECT_EQ(app.movie.eventLog(), Lines{});
  app.movie.player.tick();
  EXPECT_EQ(app.movie.eventLog(), (Lines{"A networkChange"}));
}

TEST(DesktopPlay, TheIdleThresholdTakesFiveSecondsToOneDay) {
  Application app;
  ASSERT_TRUE(app.movie.script([&](ScriptAccess& s) {
    const Atom application = applicationObject(s);
    for (const int32_t accepted : {5, 86400}) {
      s.set(application, "idleThreshold", s.number(accepted));
      EXPECT_EQ(velmora::atomToInt32(s.get(application, "idleThreshold")), accepted);
    }
    for (const int32_t refused : {4, 86401}) {
      const ScriptAccess::Thrown t =
          s.thrown([&] { s.set(application, "idleThreshold", s.number(refused)); });
      EXPECT_EQ(t.errorClass, "ArgumentError") << refused;
      EXPECT_EQ(t.id, 2004) << refused;
      EXPECT_EQ(velmora::atomToInt32(s.get(application, "idleThreshold")), 86400);
    }
    EXPECT_EQ(s.get(s.classNamed("plumo.desktop.NativeApplication"), "supportsMenu"), velmora::kFalseAtom);
  }));
}

// The default-application members check the extension, lower-cased, against
// the descriptor's file types, whose extensions are lower-cased too; the
// runtime's own package extension is refused even when declared.
TEST(DesktopPlay, ExtensionsAreMatchedAgainstTheDescriptorsFileTypes) {
  Application app;
  ASSERT_TRUE(app.movie.script([&](ScriptAccess& s) {
    const Atom application = applicationObject(s);
    EXPECT_TRUE(velmora::atomIsNull(s.call(application, "getDefaultApplication", {s.string("png")})))
        << "without a descriptor nothing is checked";
    native(application)
        ->setApplicationDescriptor(descriptorXml(
            s,
            "<application xmlns=\"urn:plumo:application:2.0\"><fileTypes>"
            "<fileType><name>Plain text</name><extension>TXT</extension><contentType>text/plain</contentType>"
            "<icon><image32x32>icons/text32.png</image32x32></icon></fileType>"
            "<fileType><name>Package</name><extension>nimbo</extension></fileType>"
            "</fileTypes></application>"));
    const struct {
      const char* extension;
      int32_t error;
    } cases[] = {{"txt", 0}, {"Txt", 0}, {"TXT", 0}, {"nimbo", 2004}, {"NIMBO", 2004}, {"png", 2004}};
    for (const auto& c : cases) {
      for (const char* member : {"getDefaultApplication", "isSetAsDefaultApplication",
                                 "setAsDefaultApplication", "removeAsDefaultApplication"}) {
        const ScriptAccess::Thrown t =
            s.thrown([&] { s.call(application, member, {s.string(c.extension)}); });
        EXPECT_EQ(t.id, c.error) << member << "(" << c.extension << ")";
        if (c.error) {
          EXPECT_EQ(t.errorClass, "ArgumentError") << member << "(" << c.extension << ")";
        }
      }
    }
    EXPECT_EQ(s.call(application, "isSetAsDefaultApplication", {s.string("txt")}), velmora::kFalseAtom);
    const Atom icons =
        callByBlockName(s, application, p::mn::NativeApplication_getKnownExtensionIcons, {s.string("txt")});
    ASSERT_EQ(velmora::atomToInt32(s.get(icons, "length")), 4);
    const char* const paths[] = {"", "icons/text32.png", "", ""};
    for (uint32_t i = 0; i < 4; ++i)
      EXPECT_EQ(s.text(velmora::atomObject(icons)->getUintProperty(i)), paths[i]) << "icon " << i;
    EXPECT_EQ(s.text(callByBlockName(s, application, p::mn::NativeApplication_getKnownExtensionName,
                                     {s.string("txt")})),
              "Plain text");
    EXPECT_EQ(s.text(callByBlockName(s, application, p::mn::NativeApplication_getKnownExtensionContentType,
                                     {s.string("nimbo")})),
              "")
        << "a missing element reads empty";
  }));
}

// activate() without a list of opened windows (this platform's answer)
// does nothing, where the plain algorithm would fail on the null list. A
// key goes through the application's own "keyDown" listeners, after the
// script's, without effect: there is no menu and no shell's key
// equivalent.
TEST(DesktopPlay, KeysAndActivateReachTheApplicationWithoutEffect) {
  Application app;
  ASSERT_TRUE(app.movie.script([&](ScriptAccess& s) {
    const Atom application = applicationObject(s);
    EXPECT_TRUE(velmora::atomIsNull(s.get(application, "openedWindows")));
    EXPECT_EQ(s.thrown([&] { s.call(application, "activate"); }).id, 0);
    listen(s, application, "keyDown", "heardA");
  }));
  host::KeyRecord key;
  key.keyCode = 65;
  key.charCode = 'a';
  EXPECT_TRUE(app.movie.player.keyInput(key));
  EXPECT_EQ(app.movie.eventLog(), (Lines{"A keyDown"}));
  EXPECT_EQ(app.movie.trace(), "");
}

// Only application and runtime content reach the application object; the
// class's support flags answer everyone.
TEST(DesktopPlay, OnlyApplicationContentReachesTheApplicationObject) {
  ScriptHarness movie(&fx::kDescriptor, desktopMovie(), Content::kRemote);
  ASSERT_TRUE(movie.step(1));
  ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
    const Atom cls = s.classNamed("plumo.desktop.NativeApplication");
    const ScriptAccess::Thrown t = s.thrown([&] { s.get(cls, "nativeApplication"); });
    EXPECT_EQ(t.errorClass, "Error");
    EXPECT_EQ(t.id, 0);
    EXPECT_EQ(s.get(cls, "supportsSystemTrayIcon"), velmora::kFalseAtom);
  }));
}

// ---- icons, HTML and the services this platform lacks ----

TEST(DesktopPlay, IconsKeepTheirArrayAndInteractiveIconsAreTheRuntimes) {
  Application app;
  ASSERT_TRUE(app.movie.script([&](ScriptAccess& s) {
    const Atom icon = s.construct("plumo.desktop.Icon");
    EXPECT_TRUE(velmora::atomIsNull(s.get(icon, "bitmaps")));
    const Atom bitmaps = s.construct("Array");
    s.set(icon, "bitmaps", bitmaps);
    s.call(bitmaps, "push", {s.number(1)});
    EXPECT_EQ(s.get(icon, "bitmaps"), bitmaps) << "the same Array, not a copy";
    s.set(icon, "bitmaps", velmora::kNullObjectAtom);
    EXPECT_TRUE(velmora::atomIsNull(s.get(icon, "bitmaps")));
    for (const char* cls : {"plumo.desktop.InteractiveIcon", "plumo.desktop.SystemTrayIcon",
                            "plumo.desktop.DockIcon", "plumo.desktop.NativeWindowIcon"}) {
      const ScriptAccess::Thrown t = s.thrown([&] { s.construct(cls); });
      EXPECT_EQ(t.errorClass, "ArgumentError") << cls;
      EXPECT_EQ(t.id, 2012) << cls;
    }
    // The runtime makes them; the base's members refuse.
    velmora::PlayerToplevel* top = s.toplevel();
    velmora::PlayerAvmCore* core = velmora::PlayerAvmCore::of(top->core());
    const Atom base = core->constructNative(top, top->getClassById(p::cls::InteractiveIcon))->asAtom();
    for (const char* member : {"bitmaps", "width", "height"}) {
      const ScriptAccess::Thrown t = s.thrown([&] { s.get(base, member); });
      EXPECT_EQ(t.errorClass, "IllegalOperationError") << member;
      EXPECT_EQ(t.id, 2071) << member;
    }
    EXPECT_EQ(s.thrown([&] { s.set(base, "bitmaps", bitmaps); }).id, 2071);
    const Atom tray = core->constructNative(top, top->getClassById(p::cls::SystemTrayIcon))->asAtom();
    EXPECT_EQ(velmora::atomToInt32(s.get(tray, "width")), 0) << "the native override answers";
    EXPECT_EQ(velmora::atomToNumber(s.get(s.classNamed("plumo.desktop.SystemTrayIcon"), "MAX_TIP_LENGTH")),
              63);
  }));
}

TEST(DesktopPlay, HtmlContentAnswersAsNoEngineAndItsRecordsKeepTheirValues) {
  Application app;
  ASSERT_TRUE(app.movie.script([&](ScriptAccess& s) {
    const Atom loader = s.construct("plumo.html.HTMLLoader");
    s.call(loader, "loadString", {s.string("<p>hello</p>")});
    s.set(loader, "width", s.number(200));
    s.call(loader, "addChild", {s.construct("plumo.display.Shape")});
    EXPECT_EQ(s.get(loader, "loaded"), velmora::kFalseAtom);
    EXPECT_TRUE(velmora::atomIsNull(s.get(loader, "location")));
    EXPECT_EQ(velmora::atomToNumber(s.get(loader, "width")), 0);
    EXPECT_EQ(velmora::atomToNumber(s.get(loader, "scaleX")), 1) << "setting the width scales nothing";
    EXPECT_TRUE(velmora::atomIsNull(s.call(loader, "getHistoryAt", {s.number(0)})));
    EXPECT_EQ(velmora::atomToInt32(s.get(loader, "historyLength")), 0);
    const Atom loaderClass = s.classNamed("plumo.html.HTMLLoader");
    EXPECT_EQ(velmora::atomToInt32(s.get(loaderClass, "pdfCapability")), 3201);
    EXPECT_EQ(velmora::atomToInt32(s.get(loaderClass, "swfCapability")), 3221);
    EXPECT_EQ(s.get(loaderClass, "isSupported"), velmora::kFalseAtom);
    EXPECT_TRUE(velmora::atomIsNull(s.get(s.construct("plumo.html.HTMLHost"), "htmlLoader")));

    const Atom item = s.construct("plumo.html.HTMLHistoryItem",
                                  {s.string("u"), s.string("o"), velmora::kTrueAtom, s.string("t")});
    EXPECT_EQ(s.text(s.get(item, "url")) + s.text(s.get(item, "originalUrl")) + s.text(s.get(item, "title")),
              "uot");
    EXPECT_EQ(s.get(item, "isPost"), velmora::kTrueAtom);
    const Atom options = s.construct("plumo.html.HTMLWindowCreateOptions");
    for (const char* n : {"x", "y", "width", "height"})
      EXPECT_TRUE(std::isnan(velmora::atomToNumber(s.get(options, n)))) << n;
    for (const char* n : {"menuBarVisible", "statusBarVisible", "toolBarVisible", "locationBarVisible",
                          "resizable", "fullscreen"})
      EXPECT_EQ(s.get(options, n), velmora::kFalseAtom) << n;
    EXPECT_EQ(s.get(options, "scrollBarsVisible"), velmora::kTrueAtom);
  }));
}

// No process starts and nothing is stored: the refusals throw at once, the
// rest answers false, null or nothing.
TEST(DesktopPlay, NativeProcessesUpdatesAndTheEncryptedStoreAreRefused) {
  Application app;
  ASSERT_TRUE(app.movie.script([&](ScriptAccess& s) {
    const struct {
      const char* cls;
      const char* member;
    } unsupported[] = {{"plumo.desktop.NativeProcess", "isSupported"},
                       {"plumo.desktop.Updater", "isSupported"},
                       {"plumo.data.EncryptedLocalStore", "isSupported"}};
    for (const auto& u : unsupported)
      EXPECT_EQ(s.get(s.classNamed(u.cls), u.member), velmora::kFalseAtom) << u.cls;

    const Atom process = s.construct("plumo.desktop.NativeProcess");
    const ScriptAccess::Thrown start =
        s.thrown([&] { s.call(process, "start", {velmora::kNullObjectAtom}); });
    EXPECT_EQ(start.errorClass, "Error");
    EXPECT_EQ(start.id, 3219);
    std::string message;
    velmora::runProtectedEntry(
        s.toplevel()->core(), [&] { s.call(process, "start", {velmora::kNullObjectAtom}); },
        [&](velmora::Exception* e) { message = s.text(s.get(e->value(), "message")); });
    EXPECT_NE(message.find("Not supported in current profile."), std::string::npos) << message;
    EXPECT_EQ(s.get(process, "running"), velmora::kFalseAtom);

    // A record's setters take anything and keep nothing (null stands in for
    // a File, which the assembled player lets no code make yet).
    const Atom info = s.construct("plumo.desktop.NativeProcessStartupInfo");
    for (const char* property : {"executable", "workingDirectory", "arguments"}) {
      EXPECT_EQ(s.thrown([&] { s.set(info, property, velmora::kNullObjectAtom); }).id, 0) << property;
      EXPECT_TRUE(velmora::atomIsNull(s.get(info, property))) << property;
    }

    const ScriptAccess::Thrown update = s.thrown([&] {
      s.call(s.construct("plumo.desktop.Updater"), "update", {velmora::kNullObjectAtom, s.string("2")});
    });
    EXPECT_EQ(update.errorClass, "IllegalOperationError");
    EXPECT_EQ(update.id, 0);

    const Atom store = s.classNamed("plumo.data.EncryptedLocalStore");
    const ScriptAccess::Thrown set = s.thrown([&] {
      s.call(store, "setItem", {s.string("key"), s.construct("plumo.utils.ByteArray")});
    });
    EXPECT_EQ(set.errorClass, "IOError");
    EXPECT_EQ(set.id, 0);
    EXPECT_TRUE(velmora::atomIsNull(s.call(store, "getItem", {s.string("key")})));
    EXPECT_EQ(s.thrown([&] { s.call(store, "removeItem", {s.string("key")}); }).id, 0);
    EXPECT_EQ(s.thrown([&] { s.call(store, "reset"); }).id, 0);
  }));
}

// ---- context menus ----

TEST(DesktopPlay, ContextMenuRecordsCloneIndependentlyAndTheMenuKeepsNothing) {
  Application app;
  ASSERT_TRUE(app.movie.script([&](ScriptAccess& s) {
    const Atom items = s.construct("plumo.ui.ContextMenuClipboardItems");
    const char* const clipboard[] = {"cut", "copy", "paste", "clear", "selectAll"};
    for (const char* flag : clipboard)
      EXPECT_EQ(s.get(items, flag),
                std::string(flag) == "selectAll" ? velmora::kTrueAtom : velmora::kFalseAtom)
          << flag;
    s.set(items, "selectAll", velmora::kFalseAtom);
    s.set(items, "paste", velmora::kTrueAtom);
    const Atom copy = s.call(items, "clone");
    EXPECT_NE(copy, items);
    EXPECT_EQ(s.get(copy, "selectAll"), velmora::kFalseAtom)
        << "the copy overrides the constructor's default";
    EXPECT_EQ(s.get(copy, "paste"), velmora::kTrueAtom);
    s.set(copy, "cut", velmora::kTrueAtom);
    EXPECT_EQ(s.get(items, "cut"), velmora::kFalseAtom) << "the clone is independent";

    const Atom builtIn = s.construct("plumo.ui.ContextMenuBuiltInItems");
    s.set(builtIn, "zoom", velmora::kFalseAtom);
    const Atom builtInCopy = s.call(builtIn, "clone");
    for (const char* flag : {"save", "zoom", "quality", "play", "loop", "rewind", "forwardAndBack", "print"})
      EXPECT_EQ(s.get(builtInCopy, flag),
                std::string(flag) == "zoom" ? velmora::kFalseAtom : velmora::kTrueAtom)
          << flag;

    const Atom menu = s.construct("plumo.ui.ContextMenu");
    const Atom readOnce = s.get(menu, "builtInItems");
    s.set(readOnce, "save", velmora::kFalseAtom);
    EXPECT_NE(s.get(menu, "builtInItems"), readOnce);
    EXPECT_EQ(s.get(s.get(menu, "builtInItems"), "save"), velmora::kTrueAtom);
    const Atom menuItems = s.get(menu, "clipboardItems");
    for (const char* flag : clipboard) EXPECT_EQ(s.get(menuItems, flag), velmora::kFalseAtom) << flag;
    const Atom item = s.construct("plumo.ui.ContextMenuItem", {s.string("Copy"), velmora::kFalseAtom,
                                                               velmora::kTrueAtom, velmora::kTrueAtom});
    EXPECT_TRUE(velmora::atomIsNull(s.call(menu, "addItemAt", {item, s.number(0)})));
    EXPECT_TRUE(velmora::atomIsNull(s.call(menu, "addItemAt", {velmora::kNullObjectAtom, s.number(0)})));
    EXPECT_EQ(velmora::atomToInt32(s.get(menu, "numItems")), 0);
    EXPECT_EQ(velmora::atomToInt32(s.call(menu, "getItemIndex", {item})), -1);
    EXPECT_TRUE(velmora::atomIsNull(s.get(item, "caption")));
    EXPECT_EQ(s.get(item, "visible"), velmora::kFalseAtom);
    EXPECT_NE(s.call(menu, "clone"), menu);
    EXPECT_EQ(s.get(s.classNamed("plumo.ui.ContextMenu"), "isSupported"), velmora::kFalseAtom);
    // A menu item's clone is a plain NativeMenuItem.
    const Atom itemClone = s.call(item, "clone");
    EXPECT_EQ(velmora::atomObject(itemClone)->traits(),
              velmora::atomObject(s.construct("plumo.display.NativeMenuItem"))->traits());
  }));
}

// The text-editor menu of a real, focused input TextField. A ContextMenu
// answers hasOwnProperty("clipboardItems") true here (the object model
// counts a declared accessor as the object's own), so the field's menu is
// the clipboard menu, not the five-item default: each "contextMenu" event
// configures a clipboard record from the field, in the order cut, copy,
// paste, delete, select all, each asked of the real field's selection and
// the clipboard (select all has no query: always enabled), and shows the
// menu. Rich text copied from the field pastes back through pasteRichText.
TEST(DesktopPlay, TheEditorMenuOfARealTextField) {
  Application app;
  ASSERT_TRUE(app.movie.script([&](ScriptAccess& s) {
    const Atom field = s.construct("plumo.text.TextField");
    s.set(field, "type", s.string("input"));
    s.set(field, "text", s.string("Hello world"));
    s.call(s.document(), "addChild", {field});
    s.set(s.get(s.document(), "stage"), "focus", field);
    s.call(field, "setSelection", {s.number(0), s.number(5)});

    EXPECT_TRUE(velmora::atomIsNull(s.get(s.construct("plumo.display.Sprite"), "contextMenu")))
        << "no menu for what is no text editor";
    const Atom menu = s.get(field, "contextMenu");
    ASSERT_FALSE(velmora::atomIsNull(menu));
    EXPECT_EQ(velmora::atomObject(menu)->traits(),
              velmora::atomObject(s.construct("plumo.ui.ContextMenu"))->traits());
    EXPECT_EQ(s.get(field, "contextMenu"), menu) << "built once";

    const char* const flags[] = {"cut", "copy", "paste", "clear", "selectAll"};
    auto configured = [&] {
      const Atom items = s.construct("plumo.ui.ContextMenuClipboardItems");
      for (const char* flag : flags)
        s.set(items, flag, std::string(flag) == "selectAll" ? velmora::kFalseAtom : velmora::kTrueAtom);
      callByBlockName(s, field, p::mn::InteractiveObject_configureClipboardItems, {items});
      std::string out;
      for (const char* flag : flags) out += s.get(items, flag) == velmora::kTrueAtom ? "1" : "0";
      return out;
    };
    EXPECT_EQ(configured(), "11011") << "a selection: cut, copy, delete; nothing to paste; select all";
    s.call(field, "setSelection", {s.number(11), s.number(11)});
    EXPECT_EQ(configured(), "00001") << "no selection: select all alone";

    const Atom event = s.construct("plumo.events.MouseEvent", {s.string("contextMenu"), velmora::kTrueAtom});
    EXPECT_EQ(s.thrown([&] { s.call(field, "dispatchEvent", {event}); }).id, 0);
    EXPECT_EQ(s.get(menu, "clipboardMenu"), velmora::kFalseAtom) << "the inert menu kept nothing";

    s.call(field, "setSelection", {s.number(0), s.number(5)});
    const Atom rich = callByBlockName(s, field, p::mn::TextField_copyRichText, {});
    s.call(field, "setSelection", {s.number(11), s.number(11)});
    EXPECT_EQ(callByBlockName(s, field, p::mn::TextField_pasteRichText, {rich}), velmora::kTrueAtom);
    EXPECT_EQ(s.text(s.get(field, "text")), "Hello worldHello");
  }));
  EXPECT_EQ(app.movie.trace(), "");
}

// Grants every capability, so a further window may open.
struct GrantingRuntime final : host::RuntimeCallout {
  void checkPermission(velmora::PlayerAvmCore&, velmora::PlayerToplevel*, const char*) override {}
  std::optional<std::string> runtimeRecord(velmora::PlayerAvmCore&,
                                           velmora::PlayerCoreOperations::RuntimeRecord) override {
    return std::nullopt;
  }
  std::optional<std::string> mapRuntimeUrl(velmora::PlayerAvmCore&, const char*, const char*) override {
    return std::nullopt;
  }
  std::optional<std::string> resolveUrlFirst(const char*, const char*) override { return std::nullopt; }
  std::optional<std::string> rewriteNavigationUrl(const char*) override { return std::nullopt; }
};

uint32_t pixelAt(render::Canvas& canvas, int32_t x, int32_t y) {
  return reinterpret_cast<const uint32_t*>(canvas.getBits() + y * canvas.getRowBytes())[x];
}

// A further window (the native _init with initialWindow false) gets a
// display list, a Stage and a view of its own: a sprite on its stage shows
// in its frames and not in the main window's, a press in the window
// reaches the sprite and its stage and a press in the main window neither,
// and its close takes the list away, the sprite off its stage, and leaves
// the main list alone; nothing of the window outlives the collections.
TEST(DesktopPlay, AFurtherWindowShowsItsOwnStageUntilItCloses) {
  GrantingRuntime runtime;
  HarnessPlay play;
  play.content = Content::kApplication;
  play.runtime = &runtime;
  ScriptHarness movie(&fx::kDescriptor, desktopMovie(), play);
  ASSERT_TRUE(movie.step(1));
  constexpr uint32_t kRed = 0xffff0000u;
  gc::RCObject* held[2] = {nullptr, nullptr};  // the further window and its sprite
  velmora::WindowObject* further = nullptr;
  void* weak[3] = {};  // the window, its stage and the sprite
  gc::GC* collector = nullptr;
  movie.player.usePlayer([&](CorePlayer& core) { collector = core.collector(); });
  ASSERT_NE(collector, nullptr);
  gc::GCRoot weakRoot(collector, weak, sizeof weak);
  ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
    const Atom options = s.construct("plumo.display.NativeWindowInitOptions");
    s.construct("plumo.display.NativeWindow", {options});  // the first: the main list's
    const Atom window = s.construct("plumo.display.NativeWindow", {options});
    further = static_cast<velmora::WindowObject*>(velmora::atomObject(window));
    EXPECT_EQ(further->window(), nullptr) << "a further initial window does nothing";
    callByBlockName(s, window, p::mn::NativeWindow__init, {options, velmora::kFalseAtom});
    ASSERT_NE(further->window(), nullptr);
    ASSERT_NE(further->stage(), nullptr);
    EXPECT_NE(further->stage()->asAtom(), s.get(s.document(), "stage")) << "not the main stage";
    const Atom shape = s.construct("plumo.display.Sprite");
    const Atom graphics = s.get(shape, "graphics");
    s.call(graphics, "beginFill", {s.number(0xff0000)});
    s.call(graphics, "drawRect", {s.number(0), s.number(0), s.number(120), s.number(80)});
    s.call(further->stage()->asAtom(), "addChild", {shape});
    EXPECT_EQ(s.get(shape, "stage"), further->stage()->asAtom());
    listen(s, shape, "mouseDown", "heardA");
    listen(s, s.get(s.document(), "stage"), "mouseDown", "heardB");
    listen(s, further->stage()->asAtom(), "mouseDown", "heardC");
    listen(s, shape, "enterFrame", "heardB");
    gc::rcSlotAssignPlain(&held[0], further);
    gc::rcSlotAssignPlain(&held[1], velmora::atomObject(shape));
    weak[0] = gc::GC::getWeakRef(further);
    weak[1] = gc::GC::getWeakRef(further->stage());
    weak[2] = gc::GC::getWeakRef(velmora::atomObject(shape));
  }));
  ASSERT_TRUE(movie.step(1));
  std::vector<render::Canvas*> frames = movie.player.windowFrames();
  EXPECT_EQ(movie.eventLog(), (Lines{"B enterFrame"})) << "the further list's frame walk";
  ASSERT_EQ(frames.size(), 1u);
  ASSERT_NE(frames[0], nullptr) << "the further window showed no frame";
  EXPECT_EQ(pixelAt(*frames[0], 60, 40), kRed);
  EXPECT_NE(movie.frame().at(60, 40), kRed) << "the main window shows the further stage's sprite";
  const struct {
    bool further;
    Lines heard;
  } presses[] = {{true, {"A mouseDown", "C mouseDown"}}, {false, {"B mouseDown"}}};
  for (const auto& press : presses) {
    ASSERT_TRUE(movie.script([&](ScriptAccess& s) { s.set(s.document(), "log", s.string("")); }));
    if (press.further) movie.player.windowMouseInput(0, MouseEventKind::kPress, 60 * 20, 40 * 20);
    else movie.player.mouseInput(MouseEventKind::kPress, 60 * 20, 40 * 20);
    movie.player.mouseInput(MouseEventKind::kRelease, 60 * 20, 40 * 20);
    EXPECT_EQ(movie.eventLog(), press.heard) << (press.further ? "further" : "main") << " window pressed";
  }
  EXPECT_FALSE(movie.player.windowMouseInput(1, MouseEventKind::kPress, 0, 0)) << "no second further window";

  ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
    s.set(s.document(), "log", s.string(""));
    listen(s, static_cast<velmora::ScriptObject*>(held[1])->asAtom(), "removedFromStage", "heardA");
  }));
  movie.player.usePlayer([&](CorePlayer&) { further->window()->close(); });
  ASSERT_TRUE(movie.step(1));
  EXPECT_TRUE(further->isClosed());
  const Lines closing = movie.eventLog();
  // Off every stage now, the sprite hears the frame events as such objects do.
  for (const char* heard : {"A removedFromStage", "B enterFrame"})
    EXPECT_EQ(std::count(closing.begin(), closing.end(), heard), 1)
        << heard << " in " << testing::PrintToString(closing);
  EXPECT_TRUE(movie.player.windowFrames().empty()) << "the closed window's list was not freed";
  movie.player.usePlayer([&](CorePlayer& core) {
    int32_t lists = 0;
    core.parts().state.forEachDisplayList([&](DisplayList* list) {
      ++lists;
      EXPECT_EQ(list, core.parts().state.displayList);
    });
    EXPECT_EQ(lists, 1);
  });
  ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
    const Atom sprite = static_cast<velmora::ScriptObject*>(held[1])->asAtom();
    EXPECT_EQ(s.get(sprite, "stage"), velmora::kNullObjectAtom);
    const Atom holder = s.construct("plumo.display.Sprite");
    s.call(holder, "addChild", {sprite});
    EXPECT_EQ(s.get(sprite, "parent"), holder) << "the sprite of a closed window cannot be placed again";
    // The closed stage's root names the freed list no more: the stage
    // answers with the main window's size, as a stage off every list does.
    EXPECT_EQ(s.get(further->stage()->asAtom(), "stageWidth"),
              s.get(s.get(s.document(), "stage"), "stageWidth"));
  }));
  ASSERT_TRUE(movie.step(1));
  movie.player.usePlayer([&](CorePlayer&) {
    gc::releaseRCPointer(&held[0]);
    gc::releaseRCPointer(&held[1]);
  });
  movie.collect(2);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(static_cast<gc::GCWeakRef*>(weak[i])->get(), nullptr) << "a closed window's part lives: " << i;
  EXPECT_EQ(movie.trace(), "");
}

}  // namespace
}  // namespace player::test
