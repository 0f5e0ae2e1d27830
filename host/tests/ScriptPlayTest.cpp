// A movie's compiled code run by the headless host player: the movie's
// byte-code stub names the fixture block "scriptplayfixtures", whose
// document class makes a Sprite subclass and two MovieClip subclasses, each
// linked by the movie's symbol classes to a three-frame sprite (red, green,
// blue squares), and a plain Sprite and MovieClip that no symbol defines
// (a second document class makes globalization objects with new).
// The script-made Sprite stays on its first frame while the
// MovieClip plays its frames in a loop, and the clip whose second frame's
// script stops it stays there; with a stub that names no known block the
// error is reported and the movie plays on without script. A third
// document allocates until the heap's hard limit aborts it, and its player
// is let go and torn down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "gc/heap/GCHeap.h"
#include "host/tests/HeadlessPlayer.h"
#include "player/core/CorePlayer.h"
#include "text/engine/services/CoreServices.h"
#include "host/tests/scriptplayfixturesAbc.h"
#include "binding/display/DisplayObjectClasses.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "binding/core/PlayerToplevel.h"
#include "vm/abc/MethodInfo.h"
#include "vm/core/debug/Sampler.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/values/AtomConversions.h"
#include "render/raster/Canvas.h"
#include "tools/moviewriter/Movie.h"

namespace {

namespace mw = moviewriter;
namespace fx = velmora::abc::scriptplayfixtures;

// A 150 x 50 stage; the Sprite's squares stand left, the playing clip's in
// the middle, the stopping clip's right.
constexpr int32_t kStillX = 100, kPlayingX = 1100, kStoppingX = 2100, kSquareY = 100, kOffStageX = 4000;
struct Probe {
  int32_t x, y;
};
constexpr Probe kStillProbe{25, 25}, kPlayingProbe{75, 25}, kStoppingProbe{125, 25}, kBackgroundProbe{50, 48};

uint16_t square(mw::Movie& m, mw::Rgba color) {
  mw::ShapeDef shape;
  shape.rectangle({0, 800, 0, 800}, shape.addFill(mw::FillStyle::solid(color)));
  return m.defineShape(shape, 3);
}

// A red, a green and a blue square at x, one a frame.
uint16_t threeFrameSprite(mw::Movie& m, const uint16_t (&squares)[3], int32_t x) {
  mw::Timeline frames;
  frames.place(1, squares[0]).at(x, kSquareY);
  frames.showFrame();
  for (int i = 1; i < 3; ++i) {
    frames.replace(1, squares[i]).at(x, kSquareY);
    frames.showFrame();
  }
  return m.defineSprite(frames);
}

// One frame: the sprites, the stub and the symbol classes (the document
// class on character 0).
std::vector<uint8_t> scriptMovie(const uint8_t (&stub)[24],
                                 const char* document = "fx.scriptplay.PlayDocument") {
  mw::Movie m(10, {0, 3000, 0, 1000}, 24.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  const uint16_t squares[3] = {square(m, {255, 0, 0, 255}), square(m, {0, 255, 0, 255}),
                               square(m, {0, 0, 255, 255})};
  const uint16_t still = threeFrameSprite(m, squares, kStillX);
  const uint16_t playing = threeFrameSprite(m, squares, kPlayingX);
  const uint16_t stopping = threeFrameSprite(m, squares, kStoppingX);
  m.add(mw::doAbc2(0, "", stub));
  const mw::Symbol symbols[] = {{still, "fx.scriptplay.StillSprite"},
                                {playing, "fx.scriptplay.PlayingClip"},
                                {stopping, "fx.scriptplay.StoppingClip"},
                                {0, document}};
  m.add(mw::symbolClass(symbols));
  m.frame().place(1, squares[0]).at(kOffStageX, 0).name("go");  // a named child, off the stage
  m.showFrame();
  return m.fws();
}

uint32_t pixelAt(render::Canvas& canvas, Probe at) {
  const auto* row = reinterpret_cast<const uint8_t*>(canvas.getBits()) + at.y * canvas.getRowBytes();
  return reinterpret_cast<const uint32_t*>(row)[at.x];
}

// The player's trace, kept in memory.
class Trace {
 public:
  Trace() : m_file(open_memstream(&m_text, &m_size)) {}
  ~Trace() {
    std::fclose(m_file);
    std::free(m_text);
  }
  FILE* file() { return m_file; }
  std::string text() {
    std::fflush(m_file);
    return std::string(m_text, m_size);
  }

 private:
  char* m_text = nullptr;
  size_t m_size = 0;
  FILE* m_file;
};

struct Played {
  std::vector<uint32_t> still, playing, stopping, background;
  std::string trace;
};

Played play(const velmora::AotAbcDescriptor* descriptor, int32_t frames) {
  Played seen;
  Trace trace;
  player::test::HeadlessPlayer player;
  player.setStubDescriptor(descriptor);
  player.setTraceLog(trace.file());
  std::string error;
  EXPECT_TRUE(player.load(scriptMovie(fx::kStub), &error)) << error;
  for (int32_t i = 0; i < frames; ++i) {
    if (!player.playFrame()) {
      ADD_FAILURE() << "frame " << i + 1;
      break;
    }
    seen.still.push_back(pixelAt(*player.frame(), kStillProbe));
    seen.playing.push_back(pixelAt(*player.frame(), kPlayingProbe));
    seen.stopping.push_back(pixelAt(*player.frame(), kStoppingProbe));
    seen.background.push_back(pixelAt(*player.frame(), kBackgroundProbe));
  }
  seen.trace = trace.text();
  return seen;
}

TEST(ScriptPlay, AScriptMadeSpriteStaysOnItsFirstFrameWhileMovieClipsPlayAndRunFrameScripts) {
  const Played seen = play(&fx::kDescriptor, 7);
  ASSERT_EQ(seen.still.size(), 7u);
  EXPECT_EQ(seen.trace, "") << "no script error";
  const uint32_t background = seen.background[0];
  const uint32_t red = seen.still[0];
  EXPECT_NE(red, background) << "the Sprite's first frame is drawn";
  for (size_t i = 0; i < seen.still.size(); ++i) {
    EXPECT_EQ(seen.still[i], red) << "frame " << i + 1 << ": the Sprite's timeline does not play";
    EXPECT_NE(seen.playing[i], background) << "frame " << i + 1 << ": the MovieClip is drawn";
  }
  EXPECT_EQ(seen.playing[0], red) << "the MovieClip starts on its first frame";
  const std::set<uint32_t> colours(seen.playing.begin(), seen.playing.end());
  EXPECT_EQ(colours.size(), 3u) << "the MovieClip shows its three frames";
  // Made in the first frame's pass, it skips one step, then plays one
  // frame a tick and loops: three frames a round from the third frame on.
  EXPECT_EQ(seen.playing[1], red);
  for (size_t i = 5; i < seen.playing.size(); ++i) EXPECT_EQ(seen.playing[i], seen.playing[i - 3]);
  // The same steps until its second frame's script stops it there.
  const uint32_t green = seen.playing[2];
  EXPECT_NE(green, red);
  EXPECT_EQ(seen.stopping[0], red);
  EXPECT_EQ(seen.stopping[1], red);
  for (size_t i = 2; i < seen.stopping.size(); ++i) EXPECT_EQ(seen.stopping[i], green) << "frame " << i + 1;
}

// Script reads the timeline's instance names (and the document class's
// variable took its named child without an error: the first test's trace).
TEST(ScriptPlay, ScriptReadsTheTimelinesInstanceNames) {
  player::test::HeadlessPlayer player;
  player.setStubDescriptor(&fx::kDescriptor);
  std::string error;
  ASSERT_TRUE(player.load(scriptMovie(fx::kStub), &error)) << error;
  ASSERT_TRUE(player.playFrame());
  auto nameOf = [](velmora::DisplayObject* object) {
    velmora::String* name = object->name();
    if (!name) return std::string("(null)");
    const velmora::Utf8StringCopy utf8(name);
    return std::string(utf8.c_str(), size_t(utf8.length()));
  };
  // The names of the objects the timeline placed at depth 1 anywhere in the
  // tree: "go" and the inner squares of the three sprites, named by the player.
  std::vector<std::string> names;
  player.inspectStage([&](player::DisplayList& list) {
    std::vector<player::SObject*> walk{list.root()};
    while (!walk.empty()) {
      player::SObject* node = walk.back();
      walk.pop_back();
      for (player::SObject* child = node->firstChild(); child; child = child->nextSibling()) {
        walk.push_back(child);
        velmora::DisplayObject* object = velmora::DisplayObject::ofNode(child);
        if (object && child->depth() == 1) names.push_back(nameOf(object));
      }
    }
  });
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"go", "instance2", "instance4", "instance6"}));
}

TEST(ScriptPlay, AStubOfNoKnownBlockIsReportedAndTheMoviePlaysOnWithoutScript) {
  const Played seen = play(nullptr, 3);
  ASSERT_EQ(seen.still.size(), 3u);
  EXPECT_NE(seen.trace.find("VerifyError"), std::string::npos) << seen.trace;
  for (size_t i = 0; i < seen.still.size(); ++i) {
    EXPECT_EQ(seen.still[i], seen.background[i]) << "frame " << i + 1 << ": no script made the Sprite";
    EXPECT_EQ(seen.playing[i], seen.background[i]) << "frame " << i + 1 << ": nor a MovieClip";
    EXPECT_EQ(seen.stopping[i], seen.background[i]) << "frame " << i + 1;
  }
}

// The globalization classes made by a movie's compiled code: the compiled
// constructors reach the natives of the program's player block.
TEST(ScriptPlay, ADocumentMakesGlobalizationObjectsThroughTheirConstructors) {
  Trace trace;
  player::test::HeadlessPlayer player;
  player.setStubDescriptor(&fx::kDescriptor);
  player.setTraceLog(trace.file());
  std::string error;
  ASSERT_TRUE(player.load(scriptMovie(fx::kStub, "fx.scriptplay.DatedDocument"), &error)) << error;
  ASSERT_TRUE(player.playFrame());
  EXPECT_EQ(trace.text(), "") << "no script error";
  std::vector<std::string> answers;
  player.inspectStage([&](player::DisplayList& list) {
    for (player::SObject* node = host::rootMovieNode(list); node; node = node->firstChild()) {
      velmora::DisplayObject* object = velmora::DisplayObject::ofNode(node);
      if (!object) continue;
      auto* top = static_cast<velmora::PlayerToplevel*>(object->toplevel());
      for (const char* name : {"dated", "dateStatus", "matched"}) {
        const velmora::Atom value = top->getPublicProperty(object->asAtom(), name);
        const velmora::Utf8StringCopy utf8(velmora::atomToString(object->core(), value));
        answers.push_back(std::string(utf8.c_str(), size_t(utf8.length())));
      }
      return;
    }
  });
  EXPECT_EQ(answers, (std::vector<std::string>{"2010-07-15 13:05", "noError", "true"}));
}

// The played core has a profiler, so its compiled methods enter through
// the profiling wrappers and stand on the call stack: the sampler's stack
// samples, read back as its script API reads them, show work called from
// the document's constructor, fail on top of it when it throws, and after
// the catch only the constructor, which caught the error, with nothing of
// fail left.
TEST(ScriptPlay, AProfiledCompiledCallAndACaughtExceptionShowInTheSamplersOutput) {
  Trace trace;
  player::test::HeadlessPlayer player;
  player.setStubDescriptor(&fx::kDescriptor);
  player.setTraceLog(trace.file());
  std::string error;
  ASSERT_TRUE(player.load(scriptMovie(fx::kStub, "fx.scriptplay.ProfiledDocument"), &error)) << error;
  ASSERT_TRUE(player.playFrame());
  EXPECT_EQ(trace.text(), "") << "the error was caught";
  std::vector<std::string> stacks;  // each stack sample's methods, innermost first
  player.inspectStage([&](player::DisplayList& list) {
    velmora::DisplayObject* document = velmora::DisplayObject::ofNode(host::rootMovieNode(list));
    ASSERT_NE(document, nullptr);
    velmora::AvmCore* core = document->core();
    ASSERT_NE(core->profiler(), nullptr);
    ASSERT_NE(core->sampler(), nullptr);
    uint64_t count = 0;
    const uint8_t* cursor = core->sampler()->getSamples(&count);
    for (uint64_t i = 0; i < count; ++i) {
      velmora::SampleRecord record;
      velmora::Sampler::readSample(cursor, &record);
      if (record.kind != velmora::kStackSample) continue;
      std::string names;
      for (uint32_t k = 0; k < record.depth; ++k) {
        const uintptr_t info = record.stack[k].info;
        if (info == 0 || info == velmora::StackTraceElement::kFunctionIdMarker) continue;
        auto* method = reinterpret_cast<velmora::MethodInfo*>(info);
        const velmora::Utf8StringCopy name(method->getMethodName());
        names += (names.empty() ? "" : " < ") + std::string(name.c_str(), size_t(name.length()));
      }
      stacks.push_back(names);
    }
  });
  const std::string document = "fx.scriptplay::ProfiledDocument";
  EXPECT_EQ(stacks, (std::vector<std::string>{document + "/work < " + document,
                                              document + "/fail < " + document, document}))
      << "the handler's sample, after the catch, has the constructor alone";
}

// A document that keeps allocating runs the heap past its hard limit. The
// abort ends the tick; the player is let go by the next tick, or by the
// teardown when none follows, inside the heap that aborted (which refuses
// every other entry), and the text services made on that heap go before
// it; the teardown finishes, and a new player plays on a new heap.
TEST(ScriptPlay, AMovieThatExhaustsItsMemoryLimitIsLetGoAndTornDown) {
  struct QuietRaiser final : cts::LayoutErrorRaiser {
    void raiseError(int32_t) override {}
  };
  for (const int ticksAfter : {0, 1}) {
    SCOPED_TRACE(ticksAfter);
    {
      QuietRaiser quiet;  // outlives the services made with it
      player::test::HeadlessPlayer player;
      player.setStubDescriptor(&fx::kDescriptor);
      std::string error;
      ASSERT_TRUE(player.load(scriptMovie(fx::kStub, "fx.scriptplay.HungryDocument"), &error)) << error;
      player.usePlayer(
          [&](CorePlayer&) { EXPECT_NE(cts::CoreServices::get(*player.textServices(), quiet), nullptr); });
      gc::GCHeap* heap = gc::heapInstance();
      ASSERT_NE(heap, nullptr);
      // 16 MB of pages above what the loaded player holds.
      gc::heapSetLimits(heap, 0, heap->committedPages() + 4096);
      ASSERT_TRUE(player.tick());
      EXPECT_TRUE(gc::heapInstance() == nullptr ||
                  gc::heapInstance()->status.load() == gc::MemoryStatus::Abort)
          << "the abort landed in the tick";
      for (int i = 0; i < ticksAfter; ++i) player.tick();
      if (ticksAfter > 0) {
        EXPECT_EQ(player.hostPlayer(), nullptr) << "the aborted player is let go";
        EXPECT_TRUE(player.quit());
        EXPECT_FALSE(player.tick()) << "nothing plays after the abort";
        EXPECT_EQ(gc::heapInstance(), nullptr) << "the heap went with the last entry out";
      }
    }
    EXPECT_EQ(gc::heapInstance(), nullptr);
  }
  player::test::HeadlessPlayer after;
  after.setStubDescriptor(&fx::kDescriptor);
  std::string error;
  ASSERT_TRUE(after.load(scriptMovie(fx::kStub), &error)) << error;
  EXPECT_TRUE(after.playFrame());
}

}  // namespace
