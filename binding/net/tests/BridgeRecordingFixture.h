// The bridge objects' test fixture: a player core (the text classes'
// fixture) with the classic layer's calls and a recording classic side, a
// global object of the test's making whose native functions record every
// call by class id and method index ("2101/202") with its receiver and
// arguments as text, and answer 7, a classic boolean or undefined.
#pragma once

#include <gtest/gtest.h>
#include <algorithm>
#include <deque>
#include <map>
#include <string>
#include <vector>
#include "classic/calls/ClassicCalls.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/calls/ScriptConversions.h"
#include "classic/values/ActionScriptStack.h"
#include "classic/values/ClassicPlayerNames.h"
#include "classic/values/ScriptObject.h"
#include "gc/collector/GC.h"
#include "gc/roots/GCRoot.h"
#include "library/player/playerAbc.h"
#include "binding/net/ClassicPeerCalls.h"
#include "binding/net/ClassicValueBridge.h"
#include "binding/net/NetConnectionClasses.h"
#include "binding/net/NetGroupClasses.h"
#include "binding/net/NetStreamClasses.h"
#include "binding/net/NetStreamPlayOptionsClasses.h"
#include "binding/text/tests/TextClassesFixture.h"
#include "net/media/connection/tests/ConnectionFakes.h"
#include "player/core/UrlRequests.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/abc/aot/convention/AotAbcDescriptor.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/strings/Utf8Text.h"

namespace velmora::test {

using classic::ScriptAtom;

// The classic side the test gives the player: the classic layer's calls,
// a global object of the test's making and one recording native function
// per class id and method index.
class RecordingSide final : public player::RequestTargets, public ClassicCallsPeerSide {
 public:
  struct Call {
    std::string function;  // "Peer", "pkg.Peer" or "classId/index"
    bool construct = false;
    classic::ScriptObject* self = nullptr;
    std::vector<std::string> args;
  };
  // What a native function object stands for.
  struct Target {
    RecordingSide* side;
    std::string name;
    bool fails = false;  // a constructor that yields undefined
  };

  RecordingSide(classic::ClassicCalls& calls, PlayerToplevel* top)
      : ClassicCallsPeerSide(calls), m_top(top), m_root(services().gc(), m_held, sizeof m_held) {}

  classic::ScriptObject* globalObject() override { return global; }
  // Method index 99 has no native.
  classic::ScriptObject* nativeFunction(int32_t classId, int32_t index) override {
    if (index == 99) return nullptr;
    const std::string name = std::to_string(classId) + "/" + std::to_string(index);
    classic::ScriptObject*& made = m_natives[name];
    if (!made) made = function(name);
    return made;
  }

  // A classic object the side holds (counted, and in the side's root, so
  // neither the reap nor the sweep takes it) until release.
  classic::ScriptObject* object() {
    EXPECT_LT(m_heldCount, std::size(m_held));
    classic::ScriptObject* made = classic::newScriptObject(services(), 0);
    ScriptAtom::setObject(m_held[m_heldCount++], made, services());
    return made;
  }
  classic::ScriptObject* function(const std::string& name, bool fails = false) {
    classic::ScriptObject* f = object();
    f->setNativeFunction(&RecordingSide::record);
    f->setNativeData(&targets.emplace_back(Target{this, name, fails}));
    return f;
  }
  void set(classic::ScriptObject* object, const char* name, classic::ScriptObject* value) {
    ScriptAtom atom;
    ScriptAtom::setObject(atom, value, services());
    object->setVariableNamed(name, atom, 0);
    ScriptAtom::setUndefined(atom);
  }
  std::string show(const ScriptAtom& value) {
    return toUtf8String(atomToString(m_top->core(), convertScriptAtomToAtom(m_top, value)));
  }
  void release() {
    for (ScriptAtom& atom : m_held) ScriptAtom::setUndefined(atom);
    m_heldCount = 0;
    m_natives.clear();
    global = nullptr;
  }

  classic::ScriptObject* global = nullptr;
  std::vector<Call> calls;
  std::deque<Target> targets;
  // The answer of a native by name: a classic boolean, or undefined when
  // negative; a Number or a String by name (any other native answers 7).
  std::map<std::string, int32_t> answers;
  std::map<std::string, double> numberAnswers;
  std::map<std::string, std::string> textAnswers;

 private:
  static void record(classic::ScriptObject* function, void* record) {
    auto* call = static_cast<classic::NativeCallInfo*>(record);
    auto* target = static_cast<Target*>(function->nativeData());
    Call& seen = target->side->calls.emplace_back();
    seen.function = target->name;
    seen.construct = call->construct != 0;
    seen.self = classic::objectOfAtom(call->thisValue);
    for (int32_t i = 0; i < call->argc; ++i) seen.args.push_back(target->side->show(call->args[i]));
    if (target->fails) ScriptAtom::setUndefined(call->thisValue);
    else if (auto number = target->side->numberAnswers.find(target->name);
             number != target->side->numberAnswers.end())
      ScriptAtom::setNumber(call->result, number->second, call->player->services());
    else if (auto text = target->side->textAnswers.find(target->name);
             text != target->side->textAnswers.end())
      ScriptAtom::initStringFromText(call->result, call->player->services(), text->second.c_str(),
                                     call->player->services().codeVersion());
    else if (auto answer = target->side->answers.find(target->name); answer != target->side->answers.end())
      answer->second < 0 ? ScriptAtom::setUndefined(call->result)
                         : ScriptAtom::setBoolean(call->result, answer->second);
    else ScriptAtom::setNumber(call->result, 7, call->player->services());
  }

  PlayerToplevel* m_top;
  std::map<std::string, classic::ScriptObject*> m_natives;
  ScriptAtom m_held[64];
  size_t m_heldCount = 0;
  gc::GCRoot m_root;
};

class AvmBridgeObjectTest : public TextClassesTest {
 protected:
  void SetUp() override {
    TextClassesTest::SetUp();
    inCore([&] {
      calls = std::make_unique<classic::ClassicCalls>(*names);
      side = std::make_unique<RecordingSide>(*calls, top);
      side->global = side->object();
      side->set(side->global, "Peer", side->function("Peer"));
      side->set(side->global, "Broken", side->function("Broken", true));
      classic::ScriptObject* package = side->object();
      side->set(side->global, "pkg", package);
      side->set(package, "Peer", side->function("pkg.Peer"));
      core->parts().player.requests().setRequestTargets(side.get());
    });
  }
  void TearDown() override {
    inCore([&] {
      core->parts().player.requests().setRequestTargets(nullptr);
      side->release();
      gc->collect(false);
      side.reset();
      calls.reset();
    });
    TextClassesTest::TearDown();
  }
  // A bridge object of the running code's movie, pinned.
  AvmBridgeObject* bridge() {
    Atom receiver[1] = {kNullObjectAtom};
    return pin(static_cast<AvmBridgeObject*>(
        atomPtr(top->getClassById(p::cls::NetStreamPlayOptions)->construct(0, receiver))));
  }
  ArrayObject* array(uint32_t length) {
    ArrayObject* made = top->arrayClass()->newArray(length);
    for (uint32_t i = 0; i < length; ++i) made->setUintProperty(i, number(i));
    return made;
  }
  int32_t stackSize() { return names->stack().size(); }
  std::string joined(const std::vector<std::string>& args) {
    std::string out;
    for (const std::string& a : args) out += (out.empty() ? "" : ",") + a;
    return out;
  }

  std::unique_ptr<classic::ClassicCalls> calls;
  std::unique_ptr<RecordingSide> side;
};

}  // namespace velmora::test
