// The classic bitmap-data natives (id 1100) in the assembled player: a
// movie-writer stage of a version, exporting a 2 x 2 bitmap as "pic",
// played headless. Construction follows the size rule of the running
// code's version; createFromLibrary (40) shares the library's pixels until
// a write copies them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "binding/net/ClassicPeerCalls.h"
#include "classic/calls/ClassicCalls.h"
#include "classic/natives/BitmapDataNatives.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/paths/TargetPaths.h"
#include "classic/values/ScriptAtom.h"
#include "classic/values/ScriptObject.h"
#include "gc/roots/GCRoot.h"
#include "host/HeadlessHost.h"
#include "host/tests/ClassicNativeCalls.h"
#include "host/tests/HeadlessPlayer.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptThread.h"
#include "render/bitmap/BitmapDataCore.h"
#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/TagEncoders.h"

namespace player::test {
namespace {

namespace mw = moviewriter;
using classic::ScriptAtom;
using classic::ScriptObject;

constexpr int32_t kBitmapData = 1100;
enum : int32_t {
  kGetPixel32 = 10,
  kSetPixel32 = 11,
  kDraw = 8,
  kWidth = 100,
  kTransparent = 106,
  kCreateFromLibrary = 40,
};

std::vector<uint8_t> bitmapMovie(int32_t version) {
  mw::Movie m(uint8_t(version), mw::Rect{0, 120 * 20, 0, 80 * 20}, 12.0);
  m.add(mw::setBackgroundColor({0xFF, 0xFF, 0xFF, 255}));
  const uint16_t pic = m.takeId();
  // A, R, G, B: opaque red, green, blue and white.
  const std::vector<uint8_t> argb = {0xFF, 0xFF, 0, 0,    0xFF, 0,    0xFF, 0,
                                     0xFF, 0,    0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  m.add(mw::defineBitsLossless(pic, 2, 2, argb, false));
  const mw::Symbol symbols[] = {{pic, "pic"}};
  m.add(mw::exportAssets(symbols));
  mw::Timeline empty;
  empty.showFrame();
  const uint16_t clip = m.defineSprite(empty);
  m.frame().place(1, clip).name("a");
  m.showFrame();
  m.showFrame();
  return m.fws();
}

class ClassicBitmapPlay : public ::testing::Test {
 protected:
  void start(int32_t version) {
    release();
    played = std::make_unique<HeadlessPlayer>();
    std::string error;
    ASSERT_TRUE(played->load(bitmapMovie(version), &error)) << error;
    ASSERT_TRUE(played->playFrame());
    played->usePlayer([&](CorePlayer& player) { side = velmora::classicPeerCallsOf(player.requests()); });
    ASSERT_NE(side, nullptr);
  }
  void release() {
    if (!played) return;
    played->usePlayer([&](CorePlayer&) {
      held.clear();
      m_keepRoot.reset();
      m_keep.clear();
    });
  }
  void TearDown() override { release(); }
  void run(const std::function<void()>& body) {
    played->useClassicPaths([&](CorePlayer& player, classic::TargetPaths& paths) {
      m_calls = &paths.calls();
      m_player = &player;
      if (!m_keepRoot) {
        m_keep.reserve(kKept);
        m_keepRoot =
            std::make_unique<gc::GCRoot>(side->services().gc(), m_keep.data(), kKept * sizeof(void*));
      }
      body();
    });
  }
  SObject* clipNode() {
    for (SObject* node = host::rootMovieNode(*m_player->displayList())->firstChild(); node;
         node = node->nextSibling())
      if (node->depth() == 1) return node;
    return nullptr;
  }
  ScriptThread* rootTimeline() { return host::rootMovieNode(*m_player->displayList())->timeline(); }
  ScriptThread* clipTimeline() {
    SObject* node = clipNode();
    ScriptThread* timeline = node ? node->timeline() : nullptr;
    if (timeline && !timeline->scriptObject()) m_calls->constructTimelineObject(timeline);
    return timeline;
  }
  ScriptAtom keep(ScriptAtom atom) {
    if (atom.kind() == classic::kAtomString || atom.kind() == classic::kAtomNumber)
      if (m_keep.size() < kKept) m_keep.push_back(atom.untaggedPointer());
    return atom;
  }
  ScriptAtom number(double value) { return keep(classicNumber(*side, value)); }
  ScriptAtom text(const std::string& value) { return keep(classicText(*side, value)); }
  ScriptAtom objectAtom(ScriptObject* o) { return classicObjectAtom(*side, o); }
  ScriptAtom clipHandle() {
    ScriptAtom handle;
    ScriptAtom::initHandle(handle, side->services(), clipTimeline());
    return handle;
  }
  ScriptObject* hold(ScriptObject* o) {
    held.push_back(std::make_unique<classic::HeldAtom>());
    ScriptAtom::setObject(held.back()->atom, o, side->services());
    return o;
  }
  ScriptObject* newObject() { return hold(classic::newScriptObject(side->services(), 0)); }
  ScriptObject* numbers(std::vector<std::pair<const char*, double>> values) {
    ScriptObject* o = newObject();
    for (auto& [name, value] : values) o->setNumberNamed(name, value);
    return o;
  }
  // The call's result held for the case; undefined stays undefined.
  ScriptAtom call(int32_t id, int32_t index, ScriptObject* self, std::vector<ScriptAtom> args = {}) {
    // Run from the root's timeline, as the movie's own script would.
    ScriptObject* function = side->nativeFunction(id, index);
    for (size_t i = args.size(); i-- > 0;) side->push(args[i]);
    side->callEventHandler(self, rootTimeline(), "", int32_t(args.size()), false, function);
    ScriptAtom result;
    side->pop(result);
    if (ScriptObject* o = classic::objectOfAtom(result)) hold(o);
    return keep(result);
  }
  // new ASconstructor(id, 0)(args...)
  ScriptObject* construct(int32_t id, std::vector<ScriptAtom> args) {
    ScriptObject* function = side->nativeFunction(id, 0);
    for (size_t i = args.size(); i-- > 0;) side->push(args[i]);
    ScriptAtom f;
    ScriptAtom::setObject(f, function, side->services());
    m_calls->callScriptFunction(nullptr, nullptr, &f, int32_t(args.size()), true, nullptr, 0, false);
    ScriptAtom::setUndefined(f);
    ScriptAtom made;
    side->pop(made);
    ScriptObject* o = classic::objectOfAtom(made);
    if (o) hold(o);
    ScriptAtom::setUndefined(made);
    return o;
  }
  double numberOf(ScriptObject* o, const char* name) {
    ScriptAtom v;
    EXPECT_TRUE(side->variableNamed(o, name, v)) << name;
    const double out =
        v.kind() == classic::kAtomInteger || v.kind() == classic::kAtomNumber ? v.numberValue() : -999;
    ScriptAtom::setUndefined(v);
    return out;
  }
  // new ASconstructor(1100, 0)(args...) from the root's timeline.
  ScriptObject* construct(std::vector<ScriptAtom> args) {
    ScriptObject* function = side->nativeFunction(kBitmapData, 0);
    for (size_t i = args.size(); i-- > 0;) side->push(args[i]);
    ScriptAtom f;
    ScriptAtom::setObject(f, function, side->services());
    m_calls->callScriptFunction(nullptr, rootTimeline(), &f, int32_t(args.size()), true, nullptr, 0, false);
    ScriptAtom::setUndefined(f);
    ScriptAtom made;
    side->pop(made);
    ScriptObject* o = classic::objectOfAtom(made);
    if (o) hold(o);
    ScriptAtom::setUndefined(made);
    return o;
  }
  double numberOf(ScriptAtom v) {
    return v.kind() == classic::kAtomInteger || v.kind() == classic::kAtomNumber ? v.numberValue() : -999;
  }
  std::string textOf(ScriptAtom v) {
    if (v.kind() == classic::kAtomUndefined) return "undefined";
    if (v.kind() == classic::kAtomNull) return "null";
    char* t = m_calls->atomToNewText(v);
    std::string out = t ? t : "";
    gc::freeIfNotNull(t);
    return out;
  }
  double on(ScriptObject* s, int32_t index, std::vector<ScriptAtom> args = {}) {
    return numberOf(call(kBitmapData, index, s, std::move(args)));
  }
  ScriptAtom boolean(bool b) { return ScriptAtom{b ? classic::kAtomTrue : classic::kAtomFalse}; }

  static constexpr size_t kKept = 512;
  std::unique_ptr<HeadlessPlayer> played;
  velmora::ClassicPeerCalls* side = nullptr;
  classic::ClassicCalls* m_calls = nullptr;
  CorePlayer* m_player = nullptr;
  std::vector<std::unique_ptr<classic::HeldAtom>> held;
  std::vector<void*> m_keep;
  std::unique_ptr<gc::GCRoot> m_keepRoot;
};

TEST_F(ClassicBitmapPlay, ConstructionFollowsTheSizeRuleOfTheMoviesVersion) {
  const struct {
    int32_t version, width, height;
    bool made;
  } cases[] = {
      {9, 2881, 10, false},    {9, 2880, 10, true},    {10, 2881, 10, true}, {10, 8192, 1, false},
      {10, 4096, 4097, false}, {10, 8191, 2048, true}, {10, 0, 10, false},
  };
  for (const auto& c : cases) {
    start(c.version);
    run([&] {
      ScriptObject* o = construct({number(c.width), number(c.height)});
      EXPECT_EQ(o != nullptr, c.made) << c.width << " x " << c.height << " v" << c.version;
      if (o) EXPECT_EQ(on(o, kWidth), c.width);
    });
  }
}

TEST_F(ClassicBitmapPlay, ALibraryBitmapIsCopiedOnItsFirstWriteOnly) {
  start(8);
  run([&] {
    ScriptObject* cls = newObject();
    cls->setVariableNamed("prototype", objectAtom(newObject()), 0);
    ScriptObject* first = classic::objectOfAtom(call(kBitmapData, kCreateFromLibrary, cls, {text("pic")}));
    ScriptObject* second = classic::objectOfAtom(call(kBitmapData, kCreateFromLibrary, cls, {text("pic")}));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(call(kBitmapData, kCreateFromLibrary, cls, {text("nothing")}).kind(), classic::kAtomUndefined);
    render::BitmapDataCore* core =
        classic::bitmapDataCoreOfValue(*m_calls->natives(), objectAtom(first), false);
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->canvas, nullptr);  // shared, not copied
    EXPECT_EQ(on(first, kWidth), 2);
    EXPECT_EQ(core->canvas, nullptr);  // properties read without a copy
    EXPECT_EQ(textOf(call(kBitmapData, kTransparent, first)), "false");
    EXPECT_EQ(uint32_t(int64_t(on(first, kGetPixel32, {number(1), number(0)}))), 0xFF00FF00u);
    EXPECT_NE(core->canvas, nullptr);  // a pixel method takes its own copy
    on(first, kSetPixel32, {number(0), number(0), number(0xFF123456)});
    EXPECT_EQ(uint32_t(int64_t(on(first, kGetPixel32, {number(0), number(0)}))), 0xFF123456u);
    EXPECT_EQ(uint32_t(int64_t(on(second, kGetPixel32, {number(0), number(0)}))), 0xFFFF0000u);
  });
}

// The assembly gives the natives no draw access policy yet (the lead joins
// the player's own at the merge): every display object is refused, before
// any pixel is read; a path that names no clip is no source.
TEST_F(ClassicBitmapPlay, DrawingAClipNeedsTheHostsAccessPolicy) {
  start(8);
  run([&] {
    ScriptObject* o = construct({number(4), number(4), ScriptAtom{classic::kAtomFalse}, number(0xFF000000)});
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(on(o, kDraw, {clipHandle()}), -5);
    EXPECT_EQ(on(o, kDraw, {text("a")}), -5);
    EXPECT_EQ(on(o, kDraw, {text("nowhere")}), -2);
    EXPECT_EQ(uint32_t(int64_t(on(o, kGetPixel32, {number(0), number(0)}))), 0xFF000000u);
  });
}

}  // namespace
}  // namespace player::test
