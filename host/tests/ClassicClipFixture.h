// The fixture of the classic clip and button play tests and of their
// fuzzer: a movie-writer stage played headless, and calls of a classic
// native on receivers and arguments made the way a movie's script makes
// them. clipMovie has two box clips "a" and "b" side by side and a
// three-frame clip "c" with a label; buttonMovie has two buttons.
//
// Invariant: every collected value a case makes (strings, numbers,
// objects, clip handles) stays in the fixture's root until the case ends,
// since the argument vectors are no memory the collector scans.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/BodyRef.h"
#include "classic/calls/ClassicCalls.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/DisplayLookups.h"
#include "classic/paths/TargetPaths.h"
#include "classic/values/ScriptAtom.h"
#include "classic/values/ScriptObject.h"
#include "gc/roots/GCRoot.h"
#include "host/tests/BoxSprite.h"
#include "host/tests/HeadlessPlayer.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {

using classic::ScriptAtom;
using classic::ScriptObject;

inline constexpr int32_t kTwips = 20;

// The stage of the version: box clips "a" at (100, 50) and "b" at (115, 50)
// pixels, their 15-pixel squares touching at x 115; "c", three frames with
// the label "two" on the second, at depth 3; the box exported as "Box".
inline std::vector<uint8_t> clipMovie(int32_t version) {
  moviewriter::Movie m(uint8_t(version), moviewriter::Rect{0, 240 * kTwips, 0, 180 * kTwips}, 12.0);
  const uint16_t box = defineBoxSprite(m);
  m.add(moviewriter::exportAssets(std::vector<moviewriter::Symbol>{{box, "Box"}}));
  moviewriter::Timeline counter;
  counter.place(1, box);
  counter.showFrame();
  counter.add(moviewriter::frameLabel("two"));
  counter.showFrame();
  counter.showFrame();
  const uint16_t clock = m.defineSprite(counter);
  m.frame().place(1, box).at(100 * kTwips, 50 * kTwips).name("a");
  m.frame().place(2, box).at(115 * kTwips, 50 * kTwips).name("b");
  m.frame().place(3, clock).name("c");
  m.showFrame();
  m.showFrame();
  return m.fws();
}

// Two buttons of one square: "plain" placed by the timeline at display
// depth 1, "grid" at 16384 with the scale-9 grid (20, 220, 40, 140) twips.
inline std::vector<uint8_t> buttonMovie(int32_t version) {
  moviewriter::Movie m(uint8_t(version), moviewriter::Rect{0, 240 * kTwips, 0, 180 * kTwips}, 12.0);
  moviewriter::ShapeDef square;
  square.rectangle({0, 300, 0, 300}, square.addFill(moviewriter::FillStyle::solid({0x20, 0x90, 0x20, 0xFF})));
  const uint16_t squareId = m.defineShape(square);
  moviewriter::ButtonRecord up;
  up.states = moviewriter::ButtonRecord::Up | moviewriter::ButtonRecord::HitTest;
  up.characterId = squareId;
  const moviewriter::ButtonRecord records[] = {up};
  const uint16_t plain = m.defineButton2(records);
  const uint16_t grid = m.defineButton2(records);
  m.add(moviewriter::defineScalingGrid(grid, moviewriter::Rect{20, 220, 40, 140}));
  m.frame().place(1, plain).name("plain");
  m.frame().place(16384, grid).at(50 * kTwips, 0).name("grid");
  m.showFrame();
  m.showFrame();
  return m.fws();
}

class ClassicClipPlay : public ::testing::Test {
 protected:
  // The movie of the version played; its sound written to the WAV file
  // when one is named.
  void start(int32_t version, std::vector<uint8_t> (*movie)(int32_t) = clipMovie,
             const std::string& soundOut = {}) {
    if (played) played->usePlayer([&](CorePlayer&) { release(); });
    played = std::make_unique<HeadlessPlayer>();
    if (!soundOut.empty()) {
      ASSERT_TRUE(played->playSoundInto(soundOut)) << soundOut;
    }
    std::string error;
    ASSERT_TRUE(played->load(movie(version), &error)) << error;
    ASSERT_TRUE(played->playFrame());
  }
  // Runs the case inside the player's heap entry.
  void run(base::test::BodyRef body) {
    played->useClassicPaths([&](CorePlayer& player, classic::TargetPaths& paths) {
      m_player = &player;
      m_calls = &paths.calls();
      if (!m_keepRoot) {
        m_keep.reserve(kKept);
        m_keepRoot = std::make_unique<gc::GCRoot>(services().gc(), m_keep.data(), kKept * sizeof(void*));
      }
      body();
    });
  }
  classic::ClassicPlayerServices& services() { return m_calls->services(); }

  // The root timeline's node, wherever script moved it (swapDepths may
  // take it off the stage's depth 0).
  SObject* rootNode() { return m_player->movies().timelineObject(m_player->rootPlayer()); }
  // The root's child at the display depth; null: none.
  SObject* childAt(int32_t depth, SObject* parent = nullptr) {
    for (SObject* node = (parent ? parent : rootNode())->firstChild(); node; node = node->nextSibling())
      if (node->depth() == depth) return node;
    return nullptr;
  }
  SObject* named(const char* name) {
    for (SObject* node = rootNode()->firstChild(); node; node = node->nextSibling())
      if (node->timeline() &&
          m_calls->services().targetPathOf(node->timeline()) == std::string("_level0.") + name)
        return node;
    return nullptr;
  }
  ScriptAtom clip(SObject* node) {
    ScriptAtom atom;
    ScriptAtom::initHandle(atom, services(), node->timeline());
    keep(atom);
    return atom;
  }
  ScriptAtom rootClip() {
    ScriptAtom atom;
    ScriptAtom::initHandle(atom, services(), m_player->rootPlayer());
    keep(atom);
    return atom;
  }
  // The values a case makes stay alive until its end: the fixture's
  // vectors are no memory the collector scans, so their collected parts
  // are kept in a root. A clip's handle is collected too, and it is what
  // keeps the timeline's classic object marked: the timeline's own count
  // does not, so an unrooted handle dies with that object in a sweep.
  void keep(const ScriptAtom& atom) {
    if (atom.kind() != classic::kAtomString && atom.kind() != classic::kAtomNumber &&
        atom.kind() != classic::kAtomObject && atom.kind() != classic::kAtomHandle)
      return;
    if (m_keep.size() < kKept) m_keep.push_back(atom.untaggedPointer());
  }
  ScriptAtom text(const char* value) {
    ScriptAtom atom;
    ScriptAtom::initStringFromText(atom, services(), value, services().codeVersion());
    keep(atom);
    return atom;
  }
  ScriptAtom number(double value) {
    ScriptAtom atom;
    ScriptAtom::setNumber(atom, value, services());
    keep(atom);
    return atom;
  }
  ScriptAtom null() {
    ScriptAtom atom;
    ScriptAtom::setNull(atom);
    return atom;
  }
  ScriptAtom object(ScriptObject* o) {
    ScriptAtom atom;
    ScriptAtom::setObject(atom, o, services());
    return atom;
  }
  // A plain object with the numbers.
  ScriptObject* numbers(std::vector<std::pair<const char*, double>> values) {
    // Counted before its first store: a new object waits in the collector's
    // zero-count table until something holds it.
    ScriptObject* o = classic::newScriptObject(services(), 0);
    held.push_back(std::make_unique<classic::HeldAtom>());
    ScriptAtom::setObject(held.back()->atom, o, services());
    keep(held.back()->atom);
    for (auto& [name, value] : values) o->setNumberNamed(name, value);
    return o;
  }
  // An empty clip placed on the root by script; null when refused.
  SObject* emptyClip(const char* name, int32_t depth) {
    std::vector<ScriptAtom> args{text(name), number(depth)};
    classic::ClassicNativeCall record;
    record.player = m_calls->natives();
    record.timeline = m_player->rootPlayer();
    record.argc = 2;
    record.argv = args.data();
    SObject* node = classic::placeChildClip(&record, classic::kEmptyChildClip, m_player->rootPlayer());
    ScriptAtom::setUndefined(record.result);
    for (ScriptAtom& arg : args) ScriptAtom::setUndefined(arg);
    return node;
  }
  double numberOf(ScriptObject* o, const char* name) {
    classic::ScriptProperty* p = o->findVariableNamed(name);
    return p ? p->valueAtom().numberValue() : NAN;
  }

  // The native (id 900 unless a case picks another) at the index on the
  // receiver, from the root timeline; the result as the script would print it. The arguments and
  // the receiver are released.
  std::string call(int32_t index, ScriptAtom self, std::vector<ScriptAtom> args = {}) {
    ScriptAtom result = callValue(index, self, std::move(args));
    std::string out = show(result);
    ScriptAtom::setUndefined(result);
    return out;
  }
  ScriptAtom callValue(int32_t index, ScriptAtom self, std::vector<ScriptAtom> args = {}) {
    classic::ClassicNativeCall record;
    record.player = m_calls->natives();
    record.timeline = m_withoutTimeline ? nullptr : m_player->rootPlayer();
    record.argc = int32_t(args.size());
    record.argv = args.data();
    record.methodIndex = index;
    record.isConstructing = m_constructing;
    ScriptAtom::assign(record.thisValue, self);
    m_handler(&record);
    ScriptAtom result;
    ScriptAtom::assign(result, record.result);
    ScriptAtom::setUndefined(record.result);
    ScriptAtom::setUndefined(record.thisValue);
    ScriptAtom::setUndefined(self);
    for (ScriptAtom& arg : args) ScriptAtom::setUndefined(arg);
    return result;
  }
  std::string show(const ScriptAtom& value) {
    if (value.kind() == classic::kAtomUndefined) return "undefined";
    if (value.kind() == classic::kAtomNull) return "null";
    if (value.kind() == classic::kAtomHandle)
      return "clip " + services().targetPathOf(ScriptAtom::toScriptThread(value));
    char* t = m_calls->atomToNewText(value);
    std::string out = t ? t : "";
    gc::freeIfNotNull(t);
    return out;
  }

  // One call of the fixture's native picked by next (a source of random
  // words): one of the class's method indexes (an unlisted one among
  // them), a construction now and then, a receiver and up to four
  // arguments of every kind; the clips among them are the root's children
  // by place. The result is dropped.
  void pickedCall(const std::function<uint32_t()>& next) {
    static constexpr int32_t kClipIndexes[] = {0,   1,   2,   3,   4,   5,   6,   7,   8,   9,   10,  11,
                                               12,  13,  14,  15,  16,  17,  18,  19,  20,  21,  22,  23,
                                               24,  25,  26,  27,  200, 201, 300, 301, 401, 402, 403, 404,
                                               405, 406, 417, 418, 419, 420, 500, 501, 502, 503, -1};
    static constexpr int32_t kButtonIndexes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, -1};
    const bool buttons = m_handler == classic::buttonNatives;
    const int32_t index = buttons ? kButtonIndexes[next() % std::size(kButtonIndexes)]
                                  : kClipIndexes[next() % std::size(kClipIndexes)];
    ScriptAtom self = pickedValue(next);
    std::vector<ScriptAtom> args;
    const uint32_t count = next() % 5;
    for (uint32_t k = 0; k < count; ++k) args.push_back(pickedValue(next));
    m_constructing = index == 0 && (next() & 1);
    ScriptAtom result = callValue(index, self, std::move(args));
    m_constructing = false;
    ScriptAtom::setUndefined(result);
  }
  ScriptAtom pickedValue(const std::function<uint32_t()>& next) {
    switch (next() % 10) {
      case 0:
        return text("a");
      case 1:
        return text("c");
      case 2:
        return text("Box");
      case 3:
        return number(double(int32_t(next() % 40) - 20));
      case 4:
        return number(2130706428.0 - 16384 + double(next() % 3));
      case 5:
        return object(numbers({{"x", 1}, {"y", 2}, {"width", 3}, {"height", 4}}));
      case 6:
        return null();
      case 7:
        return rootClip();
      case 8: {
        SObject* child = rootNode()->firstChild();
        for (uint32_t place = next() % 8; child && place > 0; --place) child = child->nextSibling();
        return child && child->timeline() ? clip(child) : ScriptAtom();
      }
      default:
        return ScriptAtom();
    }
  }

  void release() {
    held.clear();
    m_keepRoot.reset();
    m_keep.clear();
  }

  static constexpr size_t kKept = 1 << 16;
  std::unique_ptr<HeadlessPlayer> played;
  std::vector<std::unique_ptr<classic::HeldAtom>> held;
  std::vector<void*> m_keep;
  std::unique_ptr<gc::GCRoot> m_keepRoot;
  CorePlayer* m_player = nullptr;
  classic::ClassicCalls* m_calls = nullptr;
  // The native the calls run, and whether they construct.
  classic::ClassicNativeHandler m_handler = classic::movieClipNatives;
  bool m_constructing = false;
  // The calls come from no timeline (frame code of none, a host call).
  bool m_withoutTimeline = false;
  void TearDown() override {
    if (played) played->usePlayer([&](CorePlayer&) { release(); });
  }
};

}  // namespace player::test
