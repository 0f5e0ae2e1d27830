// Test support of the classic calls and conversions: the classic names of a
// player whose version rules a test sets, a run state double (action
// context, hold, call frame), a global object with native Number, String
// and Boolean constructors, and helpers that make native functions and
// read variables.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classic/calls/ClassicCalls.h"
#include "classic/tests/ClassicFixture.h"
#include "classic/values/ClassicPlayerNames.h"
#include "classic/values/ScriptObject.h"
#include "classic/values/StringRep16.h"
#include "gc/alloc/SystemMemory.h"
#include "gc/barriers/WriteBarrier.h"
#include "gc/tests/GCFixture.h"

namespace classic::test {

inline NativeCallInfo* call(void* record) { return static_cast<NativeCallInfo*>(record); }

// Names whose version rules the test chooses (no player attached).
struct RuledNames : ClassicPlayerNames {
  using ClassicPlayerNames::ClassicPlayerNames;
  bool exactNames() override { return version7; }
  int32_t codeVersion() override { return version; }
  int32_t activeVersion() override { return version; }
  player::SecurityContext* currentSecurityContext() override { return current; }
  void setCurrentSecurityContext(player::SecurityContext* context) override { current = context; }
  bool version7 = false;
  int32_t version = 10;
  int32_t characterKindOf(player::ScriptThread*) override { return characterKind; }
  // The one object the running code may not reach (null: none).
  bool objectReachable(gc::RCObject* object, int32_t mode) override {
    return object != unreachable && ClassicPlayerNames::objectReachable(object, mode);
  }
  gc::RCObject* unreachable = nullptr;
  int32_t currentContextMovieVersion() override { return current ? contextVersion : 0; }
  player::SecurityContext* current = nullptr;
  int32_t contextVersion = 10;
  int32_t characterKind = -1;
};

struct FakeFrame : ClassicCallFrame {
  const ScriptAtom& argumentsValue() override { return value; }
  void setArgumentsValue(const ScriptAtom& v) override { ScriptAtom::assign(value, v); }
  ScriptObject* function() override { return callee; }
  ScriptObject* callerFunction() override { return caller; }
  std::span<const ScriptAtom> arguments() override { return args; }
  ScriptAtom value;
  ScriptObject* callee = nullptr;
  ScriptObject* caller = nullptr;
  std::vector<ScriptAtom> args;
};

struct FakeState : ClassicRunState {
  bool hasActionContext() override { return context; }
  bool version4Semantics() override { return version4; }
  int32_t contextMovieVersion() override { return contextVersion; }
  int32_t contextNesting() override { return nesting; }
  ClassicCallFrame* currentCallFrame() override { return frame; }
  bool callsHeld() override { return held; }
  bool settingsBusy() override { return busy; }
  void scriptsAborting() override { ++abortNotices; }
  bool context = false;
  bool version4 = false;
  int32_t contextVersion = 0;
  int32_t nesting = 0;
  bool held = false;
  bool busy = false;
  int abortNotices = 0;
  ClassicCallFrame* frame = nullptr;
};

struct FakeGlobals : ClassicGlobals {
  ScriptObject* globalObject() override { return global; }
  ScriptObject* registeredClass(player::SecurityContext*, const char* exportName) override {
    return std::string(exportName) == "Registered" ? registered : nullptr;
  }
  void contextGlobals(std::vector<ContextGlobal>& out) override { out = contexts; }
  ScriptObject* global = nullptr;
  ScriptObject* registered = nullptr;
  std::vector<ContextGlobal> contexts;
};

// A timeline's construction steps, journaled.
struct FakeTimelines : ClassicTimelines {
  void runConstructEvent(player::ScriptThread*) override { journal += "construct;"; }
  void applyInitialProperties(player::ScriptThread*) override { journal += "properties;"; }
  bool hasStringName(player::ScriptThread*) override { return named; }
  const char* exportName(player::ScriptThread*) override { return exported; }
  std::string journal;
  bool named = true;
  const char* exported = nullptr;
};

// Collection runs (and the stress with it): the helpers' objects are held
// by a count, which keeps them from the zero-count table's reap, and kept
// in a root, which keeps them from a collection; their strings and numbers
// are kept too.
class ClassicCallsTest : public gc::test::GCTest {
 protected:
  ClassicCallsTest() { mode = gc::kGCModeIncremental; }
  void SetUp() override {
    GCTest::SetUp();
    kept.attach(gc);
    names = std::make_unique<RuledNames>(gc);
    ClassicCallSeams seams;
    seams.state = &state;
    seams.globals = &globals;
    seams.timelines = &timelines;
    calls = std::make_unique<ClassicCalls>(*names, seams);
    globals.global = object();
    globalRoot = std::make_unique<gc::GCRoot>(gc, &globals.global, sizeof globals.global);
    addConstructor("Number", 1);
    addConstructor("String", kStringObjectKind);
    addConstructor("Boolean", 3);
  }
  void TearDown() override {
    calls.reset();
    globalRoot.reset();
    // The collector's destruction finalizes every object left (those in the
    // zero-count table and those that only hold each other), and their
    // destructors call back into the names: the names go after it, as in
    // the assembled player. The stack lets its values go first, while the
    // collector is there.
    while (names->stack().size() > 0) names->stack().pop();
    kept.detach();
    collector.beforeHeapDestroy = [this] { names.reset(); };
    GCTest::TearDown();
  }

  // Held by one count for the test's length, so no reap takes it.
  ScriptObject* object() { return kept.keep(unkeptObject()); }
  // Held by the count alone, which a collection does not see: the case's
  // next collection frees it unless something else holds it.
  ScriptObject* unkeptObject() {
    auto* made = new (gc) ScriptObject(*names, 0);
    gc::rcIncrement(made);
    return made;
  }
  ScriptAtom name(const char* text) { return calls->nameAtom(text); }
  ScriptAtom value(ScriptObject* o) {
    ScriptAtom atom;
    atom.m_data = ScriptAtom::taggedWord(o, kAtomObject);
    return atom;
  }
  ScriptAtom string(const char* text) {
    ScriptAtom atom;
    ScriptAtom::initString(atom, newStringRep16(*names, text, names->version));
    kept.keepAtom(atom);
    return atom;
  }
  ScriptAtom number(double d) {
    ScriptAtom atom;
    ScriptAtom::initNumber(atom, d, *names);
    kept.keepAtom(atom);
    return atom;
  }
  void set(ScriptObject* on, const char* variable, const ScriptAtom& v) {
    on->setVariable(name(variable), v, 0);
  }
  ScriptAtom get(ScriptObject* on, const char* variable) {
    ScriptProperty* record = on->findVariable(name(variable));
    return record ? record->value : ScriptAtom();
  }
  // A function object with native code.
  ScriptObject* native(ScriptNativeFunction code, int32_t index = -1) {
    ScriptObject* f = object();
    f->setNativeFunction(code);
    f->setNativeIndex(index);
    return f;
  }
  std::string text(const ScriptAtom& v) {
    char* t = calls->atomToNewText(v);
    std::string s = t ? t : "<none>";
    gc::systemDelete(t);
    return s;
  }
  int32_t stackSize() { return names->stack().size(); }

  // A constructor of the global object that stores its first argument as
  // the new object's primitive value and gives it the kind.
  void addConstructor(const char* className, int32_t kind) {
    ScriptObject* f = native(
        [](ScriptObject* function, void* record) {
          auto* call = static_cast<NativeCallInfo*>(record);
          ScriptObject* made = objectOfAtom(call->thisValue);
          if (!made) return;
          made->setKind(uint8_t(function->nativeIndex()));
          if (call->argc > 0) made->setPrimitiveValue(call->args[0]);
        },
        kind);
    set(f, "prototype", value(object()));
    set(globals.global, className, value(f));
  }

  FakeState state;
  FakeGlobals globals;
  FakeTimelines timelines;
  std::unique_ptr<RuledNames> names;
  std::unique_ptr<ClassicCalls> calls;
  std::unique_ptr<gc::GCRoot> globalRoot;
  KeptValues kept;
};

}  // namespace classic::test
