// The player's virtual-machine core made on a test player, as a timeline
// makes it: the order of construction and teardown as the machine sees it,
// the library it loads, the constant strings, the default API versions, the
// console's lines and the sampler's labels.
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerScriptCoreHost.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <utility>

#include "gc/roots/GCRoot.h"
#include "gc/roots/GCWeakRef.h"
#include "library/player/playerAbc/Common.h"
#include "player/url/UrlResolution.h"
#include "binding/assembly/PlayerBindingOperations.h"
#include "binding/core/PlayerApiVersions.h"
#include "binding/core/PlayerProfiler.h"
#include "player/core/tests/PlayerFixture.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/debug/Sampler.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/Traits.h"

namespace velmora {
namespace {

namespace p = abc::player;

// A null String prints as "(null)", so a failed comparison shows text instead of crashing. The
// Utf8StringCopy temporary lives until the returned std::string has been built from its
// characters.
std::string latin1(String* s) { return s ? Utf8StringCopy(s).c_str() : "(null)"; }

// Operations that record what teardown lets them see.
struct WatchingOperations : PlayerBindingOperations {
  // Only records the call and does not forward to the base, so the event text is all that a start
  // leaves behind.
  void startWatchdog(PlayerAvmCore&) override { events += "start "; }
  void stopWatchdog(PlayerAvmCore& core) override {
    events += "stop ";
    // With no marker set, the value 1 is stored, so a null markerAtStop can come only from a
    // marker that really read null.
    markerAtStop = marker ? marker->get() : reinterpret_cast<void*>(1);
    tornDownAtStop = core.tornDown();
  }
  std::optional<std::string> mapRuntimeUrl(PlayerAvmCore& core, const char* url, const char* base) override {
    asked = std::string(url) + " from " + base;
    // An empty mapped falls through to PlayerCoreOperations. The line above appends base to a
    // std::string, so base must not be null here; the core has to turn a null base into empty text
    // first.
    return mapped ? mapped : PlayerCoreOperations::mapRuntimeUrl(core, url, base);
  }
  std::string events;
  std::optional<std::string> mapped;  // none: the base's answer
  std::string asked;
  gc::GCWeakRef* marker = nullptr;
  void* markerAtStop = nullptr;
  // Starts true, the opposite of what the teardown test expects, so that test cannot pass unless
  // stopWatchdog ran and overwrote it.
  bool tornDownAtStop = true;
};

// The host and its core are made lazily by core(), not in SetUp. A test can therefore change
// globals, the root movie or the player's settings first and have the core made under them.
class PlayerAvmCoreTest : public player::test::PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    makePlayer();
  }
  void TearDown() override {
    // The host goes first, inside the core and while the player it was built on still exists. The
    // trace stream is closed after that, because globals.traceLog points at it during teardown,
    // and its buffer is freed last, because fclose can still write to it.
    if (host) inCore([&] { host.reset(); });
    if (trace) std::fclose(trace);
    std::free(traceText);  // the memory stream's buffer is the caller's
    PlayerTest::TearDown();
  }
  // Returns the same core until host->destroy(). The host itself stays, so the next call makes a
  // fresh core on it, and references from before the destroy must not be used again.
  PlayerAvmCore& core() {
    if (!host) host = std::make_unique<PlayerScriptCoreHost>(*player, operations);
    PlayerAvmCore* made = nullptr;
    inCore([&] { made = &host->core(); });
    return *made;
  }
  // The player's trace output goes to a memory file.
  void captureTrace() {
    globals.traceOutput = true;
    trace = open_memstream(&traceText, &traceSize);
    globals.traceLog = trace;
  }
  std::string traced() {
    // open_memstream brings traceText and traceSize up to date only on a flush or close, so
    // reading them without this flush could give stale text or a null pointer.
    std::fflush(trace);
    return std::string(traceText, traceSize);
  }

  WatchingOperations operations;
  std::unique_ptr<PlayerScriptCoreHost> host;
  FILE* trace = nullptr;
  char* traceText = nullptr;
  size_t traceSize = 0;
};

TEST_F(PlayerAvmCoreTest, IsMadeOnFirstNeedWithThePlayerLibraryLoaded) {
  // This temporary host dies at the end of the statement without having made a core. The single
  // "start " expected below confirms that it started no watchdog either.
  EXPECT_FALSE(PlayerScriptCoreHost(*player, operations).exists());
  PlayerAvmCore& c = core();
  EXPECT_TRUE(host->exists());
  EXPECT_EQ(&host->core(), &c) << "one core a player";
  ASSERT_NE(c.playerPool(), nullptr);
  EXPECT_EQ(c.playerPool()->classes.length(), p::kClassCount);
  EXPECT_EQ(c.playerPool()->methods.length(), p::kMethodCount);
  EXPECT_NE(c.builtinPool(), nullptr);
  EXPECT_NE(c.debugger(), nullptr) << "a timeline makes its core with debugging on";
  EXPECT_NE(dynamic_cast<PlayerProfiler*>(c.profiler()), nullptr) << "and with it the player profiler";
  EXPECT_EQ(operations.events, "start ");
  EXPECT_EQ(c.messageLanguage(), 0);
  EXPECT_FALSE(c.tornDown());
  EXPECT_TRUE(c.standIns().empty());
}

// The parts the core hands out are the player's own, not stand-ins, and
// the core's questions of the player reach it.
TEST_F(PlayerAvmCoreTest, HandsOutThePlayersOwnParts) {
  PlayerAvmCore& c = core();
  const std::pair<const void*, const void*> parts[] = {
      {&c.parts().intervals, &player->intervals()},
      {&c.parts().intervals, &services.intervals},
      {&c.parts().windows, &player->windows()},
      {&c.parts().menus, &player->menus()},
      {&c.parts().listeners, &player->listeners()},
      {&c.parts().lock, &player->playerLock()},
      {&c.parts().pointer, &player->pointer()},
      {&c.parts().stage, &player->stage()},
      {&c.parts().requests, &player->requests()},
      {&c.parts().securityContexts, &player->securityContexts()},
      {&c.parts().clock, &player->clock()},
      {&c.parts().state, &player->state()},
  };
  for (size_t i = 0; i < std::size(parts); ++i) EXPECT_EQ(parts[i].first, parts[i].second) << "part " << i;

  // The script-run, security and render parts are checked by effect instead of by address: a
  // change made through the core's part must show when the player is asked.
  c.parts().scriptRun.setUseCodePage(true);
  EXPECT_TRUE(player->scriptRun().useCodePage());
  c.parts().security.setDisableAVM1Loading(true);
  EXPECT_TRUE(player->disableAVM1Loading());
  EXPECT_FALSE(player->renderSettings().updateAfterEventRequested());
  c.parts().render.requestUpdateAfterEvent();
  EXPECT_TRUE(player->renderSettings().updateAfterEventRequested());
  EXPECT_TRUE(c.parts().render.updateAfterEventRequested());
}

TEST_F(PlayerAvmCoreTest, DebuggingOffMakesNoDebuggerNoSamplerAndNoProfiler) {
  inCore([&] {
    // Built directly, with debugging off as the second argument, because the host makes its core
    // with debugging on. No host owns this one, so the test deletes it, still inside the core.
    auto* plain = new PlayerAvmCore(*player, false, operations);
    EXPECT_EQ(plain->debugger(), nullptr);
    EXPECT_EQ(plain->sampler(), nullptr);
    EXPECT_EQ(plain->profiler(), nullptr);
    EXPECT_NE(plain->playerPool(), nullptr);
    delete plain;
  });
}

TEST_F(PlayerAvmCoreTest, SevenClassesLeaveTheLibrarysPoolMark) {
  PlayerAvmCore& c = core();
  auto marked = [&](uint32_t id) {
    // The pool holds the class traits, and the flag is read from their itraits, the traits of the
    // instances.
    return (c.playerPool()->classes[id]->itraits->flags() & Traits::kPoolFlag) != 0;
  };
  for (uint32_t id : {70u, 167u, 78u, 86u, 169u, 137u, 249u}) EXPECT_FALSE(marked(id)) << "class " << id;
  // The control for the loop above: if the lookup never saw the flag, the seven checks would pass
  // for the wrong reason.
  EXPECT_TRUE(marked(29)) << "Event keeps it";
}

TEST_F(PlayerAvmCoreTest, ConstantStringsAreInternedInOrder) {
  PlayerAvmCore& c = core();
  EXPECT_EQ(latin1(c.constantString(0)), "activate");
  EXPECT_EQ(latin1(c.constantString(233)), "*");
  EXPECT_EQ(latin1(c.constantString(353)), "locationChange");
  // The names that occur twice intern to one String.
  for (auto [first, second] :
       {std::pair{212, 253}, {192, 227}, {231, 308}, {71, 252}, {247, 282}, {248, 283}, {249, 284}}) {
    // Compares String pointers, not text, so two separate Strings with the same characters would
    // fail.
    EXPECT_EQ(c.constantString(first), c.constantString(second)) << latin1(c.constantString(first));
  }
  EXPECT_EQ(c.constantString(212), c.findInternedLatin1("normal"));
  for (uint32_t k = 0; k < kPlayerConstantStringCount; ++k) ASSERT_NE(c.constantString(k), nullptr) << k;
}

TEST_F(PlayerAvmCoreTest, DefaultApiVersionFollowsTheSettingThenTheRootMovie) {
  struct Case {
    int32_t setting, rootVersion, version;
  };
  // With setting 0 the root version decides: 10 gives 667, while 9 and 11 give 660. A setting such
  // as 665 stands whatever the root is. The neighbours 659 and 671 are not taken as versions
  // themselves and end at 660 and 667.
  for (Case t : {Case{0, 11, 660},
                 {9, 11, 667},
                 {665, 11, 665},
                 {665, 9, 665},
                 {660, 10, 660},
                 {670, 0, 670},
                 {0, 9, 660},
                 {0, 10, 667},
                 {8, 12, 660},
                 {671, 12, 667},
                 {659, 9, 660}}) {
    // The result is a bit mask with version 660 at bit 0, so 667 is 1 << 7 = 128 and 670 is 1 <<
    // 10 = 1024.
    EXPECT_EQ(playerDefaultApiVersion(t.setting, t.rootVersion), 1u << (t.version - 660))
        << "setting " << t.setting << ", root version " << t.rootVersion;
  }
  // The same case as the table's second row, now through the player: setting 9 and root version 11
  // give 667, bit 7. Both are set before core() makes the core.
  root.version = 11;
  movies.root = &root;
  player->displayProperties().setApiVersionSetting(9);
  EXPECT_EQ(core().defaultApiVersion(), 1u << 7);
}

TEST_F(PlayerAvmCoreTest, ConsoleWritesWholeLinesToTheTrace) {
  captureTrace();
  PlayerAvmCore& c = core();
  c.console().writeCString("abc");
  EXPECT_EQ(traced(), "") << "nothing before a line feed";
  c.console().writeCString("\n");
  c.console().writeCString("\n");
  // Only "x" and its line feed come out; "y" stays held back because no line feed follows it. The
  // lone line feed before it yields an empty line, hence the two in a row in the expected text.
  c.console().writeCString("x\ny");
  EXPECT_EQ(traced(), "abc\n\nx\n");
}

// A runtime URL resolves only through the operations' mapping: the mapped
// URL is parsed into the record; unmapped, the record keeps what it held.
TEST_F(PlayerAvmCoreTest, RuntimeUrlsResolveOnlyThroughTheMapping) {
  PlayerAvmCore& c = core();
  net::UrlResolution out;
  // Fills the record beforehand, so the checks after the failed call can tell an untouched record
  // from a cleared one.
  out.resolve("file:///kept.swf", nullptr, false);
  EXPECT_FALSE(c.resolveRuntimeUrl("a.swf", "app:/", out));
  EXPECT_EQ(operations.asked, "a.swf from app:/");
  EXPECT_STREQ(out.m_url.c_str(), "file:///kept.swf");
  EXPECT_EQ(out.m_protocol, net::kProtocolFile);

  // Takes effect on the core already made, since the host and core work with this same operations
  // object and not with a copy.
  operations.mapped = "http://example.org:8080/m/a.swf";
  EXPECT_TRUE(c.resolveRuntimeUrl("a.swf", nullptr, out));
  EXPECT_EQ(operations.asked, "a.swf from ") << "a null base is asked as empty text";
  EXPECT_STREQ(out.m_url.c_str(), "http://example.org:8080/m/a.swf");
  EXPECT_EQ(out.m_protocol, net::kProtocolHttp);
  EXPECT_STREQ(out.m_host.c_str(), "example.org");
  EXPECT_EQ(out.m_port, 8080);
}

TEST_F(PlayerAvmCoreTest, SamplerRegistersItsLabelsOnce) {
  // Must be set before core() makes the core, which is when the sampler is created.
  globals.samplingEnabled = true;
  PlayerAvmCore& c = core();
  ASSERT_NE(c.sampler(), nullptr);
  uint32_t io = 0;
  const auto& names = c.sampler()->fakeNames();
  // Counts through the whole list instead of stopping at the first match, so a second registration
  // would show as 2.
  for (uint32_t i = 0; i < names.length(); ++i) io += latin1(names[i]) == "[io]" ? 1 : 0;
  EXPECT_EQ(io, 1u);
  EXPECT_NE(c.sampler()->lookupFakeFrameName("[playerlibrary.abc]"), nullptr);
  EXPECT_EQ(c.sampler()->lookupFakeFrameName("[exitFrameEvent]"), nullptr);
  EXPECT_TRUE(host->hasSampler());
  host->enterSampleFrame("[enter-frame]");
  host->leaveSampleFrame();
}

TEST_F(PlayerAvmCoreTest, TheAliveMarkerReadsNullFromTheStartOfTeardown) {
  PlayerAvmCore& c = core();
  gc::GCWeakRef* marker = c.aliveMarker();
  // Roots the local pointer, so the weak reference object itself survives until stopWatchdog reads
  // it. It does not keep the marker's target alive, which is what the test observes.
  gc::GCRoot keep(gc, &marker, sizeof marker);
  ASSERT_NE(marker->get(), nullptr);
  operations.marker = marker;
  // Destroys the core but keeps the host. From here c dangles, so the checks below ask only the
  // host and the values recorded in operations.
  inCore([&] { host->destroy(); });
  EXPECT_FALSE(host->exists());
  EXPECT_EQ(operations.events, "start stop ");
  EXPECT_EQ(operations.markerAtStop, nullptr) << "freed before the watchdog stops";
  EXPECT_FALSE(operations.tornDownAtStop) << "the flag follows the watchdog's end";
}

TEST_F(PlayerAvmCoreTest, TheStackLimitLiesTheMarginBelowTheCurrentPosition) {
  PlayerAvmCore& c = core();
  char probe;
  const uintptr_t here = reinterpret_cast<uintptr_t>(&probe);
  c.stackMargin = 65536;
  c.applyStackLimit();
  // The margin less the reserve below this frame, give or take the frames
  // between here and the probe of applyStackLimit.
  EXPECT_NEAR(double(c.stackLimit()), double(here - 65536 + 32768), 4096.0);
  c.stackMargin = ~size_t{0} / 2;  // more than the stack has: the stack's own end bounds it
  c.applyStackLimit();
  // An exact comparison is possible here because the bound comes from the thread's stack end plus
  // the reserve, not from the address of a frame.
  EXPECT_EQ(c.stackLimit(), AvmCore::threadStackLimit(0) + 32768);
}

TEST_F(PlayerAvmCoreTest, CoresFollowOneAnotherOnOnePlayer) {
  for (int i = 0; i < 3; ++i) {
    PlayerAvmCore& c = core();
    EXPECT_EQ(latin1(c.constantString(1)), "activity");
    // Leaves the host empty, so the next round's core() has to build a new core, and after the
    // last round TearDown resets a host that has none.
    inCore([&] { host->destroy(); });
  }
}

TEST(PlayerBindingTables, AreSortedUniqueAndTerminated) {
  // Starting at -1 lets id 0 come first. The strict comparison checks order and uniqueness
  // together: 5 followed by 5 fails just as 5 followed by 4 does.
  int32_t last = -1;
  uint32_t natives = 0;
  const AotNativeMethodEntry* m = p::kNativeMethods;
  // The negative id ends the walk, as the table carries no length. Afterwards m rests on that end
  // entry, whose handler must be null.
  for (; m->methodId >= 0; ++m, ++natives) {
    EXPECT_GT(m->methodId, last);
    last = m->methodId;
  }
  EXPECT_EQ(m->handler, nullptr);
  last = -1;
  const AotNativeClassEntry* c = p::kNativeClasses;
  for (; c->classId >= 0; ++c) {
    EXPECT_GT(c->classId, last);
    last = c->classId;
  }
  EXPECT_EQ(c->creator, nullptr);
  // An empty table would pass the loop without checking anything, so at least one entry is
  // required.
  EXPECT_GT(natives, 0u);
}

}  // namespace
}  // namespace velmora
