// The fixture of the classic natives' play tests: a movie-writer movie on
// the assembled headless player, run with classic access inside the heap
// entry, calling natives by id and index from the root's timeline as the
// movie's own script would.
// Invariant: every value a case makes is held for the case (strings and
// numbers under the fixture's root, objects by a count in `held` and under
// the root too: a count alone keeps nothing from the tracing collection),
// so no collection between two calls takes it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/tests/BodyRef.h"
#include "binding/net/ClassicPeerCalls.h"
#include "classic/calls/ClassicCalls.h"
#include "classic/calls/ScriptConversions.h"
#include "classic/paths/TargetPaths.h"
#include "classic/values/ScriptAtom.h"
#include "classic/values/ScriptObject.h"
#include "gc/alloc/SystemMemory.h"
#include "gc/roots/GCRoot.h"
#include "host/HeadlessHost.h"
#include "host/tests/ClassicNativeCalls.h"
#include "host/tests/HeadlessPlayer.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptThread.h"

namespace player::test {

class ClassicNativesPlay : public ::testing::Test {
 protected:
  using ScriptAtom = classic::ScriptAtom;
  using ScriptObject = classic::ScriptObject;

  // A new player on the movie, `frames` frames played.
  void startWith(const std::vector<uint8_t>& movie, int32_t frames = 1) {
    release();
    played = std::make_unique<HeadlessPlayer>();
    std::string error;
    ASSERT_TRUE(played->load(movie, &error)) << error;
    for (int32_t i = 0; i < frames; ++i) ASSERT_TRUE(played->playFrame());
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
  void run(base::test::BodyRef body) {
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
  SObject* nodeAt(int32_t depth) {
    for (SObject* node = host::rootMovieNode(*m_player->displayList())->firstChild(); node;
         node = node->nextSibling())
      if (node->depth() == depth) return node;
    return nullptr;
  }
  SObject* clipNode() { return nodeAt(1); }
  ScriptThread* rootTimeline() { return host::rootMovieNode(*m_player->displayList())->timeline(); }
  ScriptThread* clipTimeline() {
    SObject* node = clipNode();
    ScriptThread* timeline = node ? node->timeline() : nullptr;
    if (timeline && !timeline->scriptObject()) m_calls->constructTimelineObject(timeline);
    return timeline;
  }
  // The strings and numbers a case makes are counted by nothing and the
  // argument vectors are no memory the collector scans: they stay alive in
  // a root until the player goes.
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
    if (m_keep.size() < kKept) m_keep.push_back(o);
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
    ScriptObject* function = side->nativeFunction(id, index);
    for (size_t i = args.size(); i-- > 0;) side->push(args[i]);
    side->callEventHandler(self, rootTimeline(), "", int32_t(args.size()), false, function);
    ScriptAtom result;
    side->pop(result);
    if (ScriptObject* o = classic::objectOfAtom(result)) hold(o);
    return keep(result);
  }
  // new ASconstructor(id, 0)(args...) from the root's timeline.
  ScriptObject* construct(int32_t id, std::vector<ScriptAtom> args) {
    ScriptObject* function = side->nativeFunction(id, 0);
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
  // A value's text as the classic conversion gives it; "undefined" and
  // "null" for those.
  std::string textOf(ScriptAtom v) {
    if (v.kind() == classic::kAtomUndefined) return "undefined";
    if (v.kind() == classic::kAtomNull) return "null";
    char* t = m_calls->atomToNewText(v);
    std::string out = t ? t : "";
    gc::freeIfNotNull(t);
    return out;
  }
  ScriptAtom boolean(bool b) { return ScriptAtom{b ? classic::kAtomTrue : classic::kAtomFalse}; }
  // The object's variable as a number; -999 when it is none.
  double numberOf(ScriptObject* o, const char* name) {
    ScriptAtom v;
    EXPECT_TRUE(side->variableNamed(o, name, v)) << name;
    const double out =
        v.kind() == classic::kAtomInteger || v.kind() == classic::kAtomNumber ? v.numberValue() : -999;
    ScriptAtom::setUndefined(v);
    return out;
  }

  static constexpr size_t kKept = 4096;
  std::unique_ptr<HeadlessPlayer> played;
  velmora::ClassicPeerCalls* side = nullptr;
  classic::ClassicCalls* m_calls = nullptr;
  CorePlayer* m_player = nullptr;
  std::vector<std::unique_ptr<classic::HeldAtom>> held;
  std::vector<void*> m_keep;
  std::unique_ptr<gc::GCRoot> m_keepRoot;
};

}  // namespace player::test
