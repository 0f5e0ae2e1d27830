// Test support of the classic natives: a player's calls with a global
// object built through the native registry, class paths resolved from a
// table, a host whose call kind a test sets, helpers that run a handler on
// its own record or a function through the call routine, and the decoding
// of fuzz bytes into native calls that the seeded test and the libFuzzer
// target share.
#pragma once

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/MathUtils.h"
#include "classic/natives/ClassicFilterNatives.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/ClassicWindowHost.h"
#include "classic/tests/ClassicCallsFixture.h"
#include "player/core/ExternalCallbacks.h"
#include "player/testsupport/TestSecurityContexts.h"

namespace classic::test {

// Fuzz input read a byte at a time (0 once it runs out).
struct FuzzBytes {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool done() const { return at >= size; }
  uint8_t next() { return at < size ? data[at++] : 0; }
};

using base::kInfinity;
using base::kNaN;

struct TestHost : ClassicNativeHost {
  int32_t currentCallKind() override { return callKind; }
  // Symbol registrations: the symbol's constructor, removed for null.
  bool registerSymbolClass(const char* symbol, ScriptObject* constructor) override {
    if (constructor) symbols[symbol] = constructor;
    else symbols.erase(symbol);
    return true;
  }
  // The TextRenderer calls: method index and argument count.
  void textRendererCall(ClassicNativeCall& call) override {
    textRendererCalls.push_back({call.methodIndex, call.argc});
  }
  // The NetGroup calls: the argument count.
  void netGroupCall(ClassicNativeCall& call) override { netGroupCalls.push_back(call.argc); }
  // The text natives' calls: class id and method index, then the text
  // layer's handlers when a test above the classic layer gave them.
  void textFieldCall(ClassicNativeCall& call) override {
    textCalls.push_back({104, call.methodIndex});
    if (textHost) textHost->textFieldCall(call);
  }
  void textFormatCall(ClassicNativeCall& call) override {
    textCalls.push_back({110, call.methodIndex});
    if (textHost) textHost->textFormatCall(call);
  }
  void styleSheetCall(ClassicNativeCall& call) override {
    textCalls.push_back({113, call.methodIndex});
    if (textHost) textHost->styleSheetCall(call);
  }
  ClassicNativeHost* textHost = nullptr;
  // The window host a test gives (none: the natives that need one do nothing).
  ClassicWindowHost* windowHost() override { return window; }
  ClassicWindowHost* window = nullptr;
  ClassicIntervals* intervals() override { return intervalService; }
  ClassicSharedObjects* sharedObjects() override { return sharedObjectService; }
  player::ExternalCallbacks* externalCallbacks() override { return externals; }
  bool outboundScriptingAllowed(CorePlayer*, player::SecurityContext*) override {
    ++outboundChecks;
    return outboundAllowed;
  }
  SharedArrayOwners* sharedArrayOwners() override { return arrayOwners; }
  SharedArrayOwners* arrayOwners = nullptr;
  player::ExternalCallbacks* externals = nullptr;
  bool outboundAllowed = true;
  int outboundChecks = 0;
  int32_t callKind = 0;
  ClassicSharedObjects* sharedObjectService = nullptr;
  ClassicIntervals* intervalService = nullptr;
  std::map<std::string, ScriptObject*> symbols;
  std::vector<std::pair<int32_t, int32_t>> textRendererCalls;
  std::vector<int32_t> netGroupCalls;
  std::vector<std::pair<int32_t, int32_t>> textCalls;
};

// Class paths resolved from a table of dotted names.
struct PathLookup : ClassicVariableLookup {
  bool resolveVariableTarget(const ScriptAtom& name, player::ScriptThread*, ScriptAtom& value,
                             ScriptAtom&) override {
    char* t = ScriptAtom::toUtf8Copy(name);
    const std::string key = t ? t : "";
    gc::freeIfNotNull(t);
    auto it = paths.find(key);
    if (it == paths.end()) return false;
    ScriptAtom::assign(value, it->second);
    return true;
  }
  std::map<std::string, ScriptAtom> paths;
};

class NativesTest : public ClassicCallsTest {
 public:
  void SetUp() override {
    ClassicCallsTest::SetUp();
    contexts = std::make_unique<player::test::TestSecurityContexts>(gc);
    names->current = contexts->remote(1);
    makeNatives(host);
    // The external interface's callbacks go to a list of the test's own.
    ownExternals = std::make_unique<player::ExternalCallbacks>(nullptr);
    host.externals = ownExternals.get();
  }
  void TearDown() override {
    releaseFuzzValues();
    host.externals = nullptr;
    ownExternals.reset();
    ScriptAtom::setUndefined(last);
    for (auto& [key, atom] : lookup.paths) ScriptAtom::setUndefined(atom);
    objects.reset();
    natives.reset();
    contexts.reset();
    ClassicCallsTest::TearDown();
  }

  // The natives and their global objects made anew over another native
  // host (a test's own).
  void makeNatives(ClassicNativeHost& nativeHost) {
    objects.reset();
    natives.reset();
    ClassicCallSeams seams;
    seams.lookup = &lookup;
    natives = std::make_unique<ClassicNatives>(*calls, seams, nativeHost);
    objects = std::make_unique<ClassicGlobalObjects>(*calls, *natives);
    natives->attachGlobals(objects.get());
    global = objects->getGlobalObject(true);
  }

  ScriptObject* member(ScriptObject* on, const char* variable) { return objectOfAtom(get(on, variable)); }

  // ASnative into an owned atom kept by the test.
  ScriptObject* asnative(uint32_t id, int32_t index, bool withPrototype = false) {
    ScriptAtom::setUndefined(last);
    ASnative(*natives, id, index, withPrototype, &last);
    kept.keepAtom(last);
    ScriptObject* f = objectOfAtom(last);
    if (f) gc::rcIncrement(f);
    return f;
  }

  // Calls the function through the call routine; the value it yields.
  const ScriptAtom& run(ScriptObject* function, ScriptObject* receiver, std::vector<ScriptAtom> args,
                        bool construct = false) {
    for (size_t i = args.size(); i > 0; --i) names->stack().push(args[i - 1]);
    const ScriptAtom f = value(function);
    calls->callScriptFunction(receiver, nullptr, &f, int32_t(args.size()), construct, nullptr, 0, false);
    ScriptAtom::setUndefined(last);
    ScriptAtom::assign(last, names->stack().at(stackSize() - 1));
    names->stack().pop();
    kept.keepAtom(last);
    return last;
  }

  // Runs a handler on a record of its own; the result is kept in `last`.
  const ScriptAtom& direct(ClassicNativeHandler handler, int32_t index, const ScriptAtom& receiver,
                           std::vector<ScriptAtom> args, bool construct = false) {
    ClassicNativeCall call;
    call.player = natives.get();
    call.argc = int32_t(args.size());
    call.argv = args.data();
    call.isConstructing = construct ? 1 : 0;
    call.methodIndex = index;
    ScriptAtom::assign(call.thisValue, receiver);
    handler(&call);
    ScriptAtom::setUndefined(last);
    last = call.result;
    call.result = ScriptAtom();
    ScriptAtom::setUndefined(call.thisValue);
    kept.keepAtom(last);
    return last;
  }

  // A geometry class under the path whose constructor records its arguments
  // as the new object's "args" Array-like numbers a0, a1, ...
  ScriptObject* recordingClass(const char* path) {
    ScriptObject* f = native([](ScriptObject*, void* record) {
      auto* c = call(record);
      ScriptObject* made = objectOfAtom(c->thisValue);
      if (!made) return;
      for (int32_t i = 0; i < c->argc; ++i)
        made->setNumberNamed(("a" + std::to_string(i)).c_str(), c->args[i].numberValue());
      made->setNumberNamed("count", c->argc);
    });
    ScriptAtom::assign(lookup.paths[path], value(f));
    return f;
  }

  // Runs and drops an object's release callback while the player it calls
  // back into is alive.
  static void releaseNative(ScriptObject* o) {
    if (ScriptNativeCallback release = o->nativeCallback()) {
      release(o, o->nativeData());
      o->setNativeCallback(nullptr);
      o->setNativeData(nullptr);
    }
  }
  // A new Array of the values, held for the test's length.
  ScriptObject* arrayOf(std::vector<ScriptAtom> values) {
    ScriptObject* a = kept.keep(objects->newArrayObject());
    gc::rcIncrement(a);
    for (const ScriptAtom& v : values) a->pushValue(v, 0);
    return a;
  }
  double numberOf(ScriptObject* on, const char* variable) { return get(on, variable).numberValue(); }

  // One handler call from the bytes: 0-5 arguments and the receiver picked
  // from values of every kind, the construct flag.
  void fuzzCall(ClassicNativeHandler handler, int32_t index, FuzzBytes& in) {
    if (!fuzzReady) prepareFuzzValues();
    std::vector<ScriptAtom> args(in.next() % 6);
    for (ScriptAtom& a : args) a = fuzzPool[in.next() % fuzzPool.size()];
    const ScriptAtom receiver = fuzzPool[in.next() % fuzzPool.size()];
    direct(handler, index, receiver, args, (in.next() & 1) != 0);
    // A new object with native data (a filter's clone) lets the data go
    // now: nothing holds it, and the collector would finalize it only
    // after the natives are gone.
    if (ScriptObject* made = objectOfAtom(last); made && made->nativeCallback()) releaseNative(made);
  }
  // Calls until the bytes run out: each picks an id of the table and an
  // index (small ones mostly, any 32-bit value now and then).
  void runFuzzedCalls(const uint8_t* data, size_t size) {
    FuzzBytes in{data, size};
    while (!in.done()) {
      const ClassicNativeEntry& e = classicNativeTable[in.next() % classicNativeTable.size()];
      const uint8_t pick = in.next();
      int32_t index = int32_t(pick % 24) - 1;
      if (pick >= 240)
        index = int32_t(uint32_t(in.next()) << 24 | uint32_t(in.next()) << 16 | in.next() << 8 | in.next());
      else if (e.classId == 2106 && (pick & 1))
        index = 200 + int32_t(pick % 8) + (pick & 2 ? 100 : 0);  // the class operations 200-207, 300-307
      else if (e.classId == 1108 && (pick & 1)) index = kGradientBevelConstructIndex;
      else if (e.classId == 104 && (pick & 1))
        index = (pick & 2   ? 100
                 : pick & 4 ? 200
                            : 300) +
                int32_t(pick >> 3) % 10;                    // methods, creation, settings
      else if (e.classId == 110 && (pick & 1)) index = 43;  // the text extent
      else if (e.classId == 900 && (pick & 1))
        index = 100 * (2 + int32_t(pick >> 1) % 4) + int32_t(pick >> 3) % 21;  // the property methods 200-520
      else if (e.classId == 113 && (pick & 1))
        index = 100 + int32_t(pick >> 1) % 4;  // restyle, CSS, font family, colour
      else if ((e.classId == 2198 || e.classId == 2401) && (pick & 1))
        index = e.classId == 2198 ? 101 : 206 + int32_t(pick >> 1) % 2;  // the privileged queries
      else if (e.classId == 666 && (pick & 1))
        index = 100 + int32_t(pick >> 1) % 7;  // the full-screen methods
      fuzzCall(e.handler, index, in);
    }
  }
  void prepareFuzzValues() {
    fuzzReady = true;
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    ScriptObject* constructor = asnative(1109, 0);
    fuzzFilter = objectOfAtom(run(constructor, nullptr, {number(2), number(2)}, true));
    gc::rcIncrement(fuzzFilter);
    fuzzPlain = object();
    ScriptObject* array = kept.keep(objects->newArrayObject());
    gc::rcIncrement(array);
    array->pushValue(number(1), 0);
    fuzzArray = array;
    fuzzPool = {ScriptAtom(),
                ScriptAtom{kAtomNull},
                ScriptAtom{kAtomTrue},
                number(0),
                number(-1),
                number(nan),
                number(inf),
                number(-inf),
                number(1e300),
                number(4294967296.0),
                number(2147483647),
                string(""),
                string("a,b,,6x,10,1"),
                string("normal"),
                value(fuzzPlain),
                value(array),
                value(fuzzFilter)};
  }
  void releaseFuzzValues() {
    if (!fuzzReady) return;
    releaseNative(fuzzPlain);
    releaseNative(fuzzArray);
    releaseNative(fuzzFilter);
  }

  bool fuzzReady = false;
  ScriptObject* fuzzPlain = nullptr;
  ScriptObject* fuzzArray = nullptr;  // a receiver a constructor may give native data
  ScriptObject* fuzzFilter = nullptr;
  std::vector<ScriptAtom> fuzzPool;

  TestHost host;
  std::unique_ptr<player::ExternalCallbacks> ownExternals;
  PathLookup lookup;
  std::unique_ptr<ClassicNatives> natives;
  std::unique_ptr<ClassicGlobalObjects> objects;
  std::unique_ptr<player::test::TestSecurityContexts> contexts;
  ScriptObject* global = nullptr;
  ScriptAtom last;
};

}  // namespace classic::test
