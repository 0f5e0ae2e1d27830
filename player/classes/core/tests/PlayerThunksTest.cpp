// The player block's natives called through the thunks of the binding with
// recording handlers in place of their C++ bodies: what each handler gets
// for the declared parameters, defaults, Booleans and rest arguments, and
// what the call gives back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/player/tests/PlayerBlockFixture.h"
#include "vm/builtins/NativeThunks.h"

namespace velmora::test {
namespace {

namespace p = abc::player;

// What the last recorded call received.
struct Received {
  std::string call;
  std::vector<double> numbers;
  const Atom* rest = nullptr;
  uint32_t restCount = 0;
};
Received* received = nullptr;

void recordRedrawRegions(MethodEnv*, ScriptObject*, AotBool on, uint32_t color) {
  received->call = "showRedrawRegions";
  received->numbers = {double(on), double(color)};
}
void recordProfile(MethodEnv*, ScriptObject*, AotBool on) {
  received->call = "profile";
  received->numbers = {double(on)};
}
void recordTrace(MethodEnv*, ScriptObject*, const Atom* rest, uint32_t count) {
  received->call = "trace";
  received->rest = rest;
  received->restCount = count;
  received->numbers.clear();
  for (uint32_t i = 0; i < count; ++i) received->numbers.push_back(double(atomToInt32(rest[i])));
}

template <class F>
AotEntryAdapter thunkEntry(F* entry) {
  return reinterpret_cast<AotEntryAdapter>(reinterpret_cast<AotFunction>(entry));
}

class PlayerThunksTest : public PlayerBlockTest {
 protected:
  void SetUp() override {
    // The generated rows, with the natives under test bound to recorders:
    // shared thunks read the handler from the row, direct ones name it.
    for (const AotNativeMethodEntry* e = p::kNativeMethods;; ++e) {
      rows.push_back(*e);
      if (e->methodId < 0) break;
    }
    bind(p::method::showRedrawRegions, reinterpret_cast<AotFunction>(&recordRedrawRegions),
         thunkEntry(&NativeThunkDirect<&recordRedrawRegions>::entry));
    bind(p::method::profile, reinterpret_cast<AotFunction>(&recordProfile),
         thunkEntry(&NativeThunkBySignature<p::type::profile>::entry));
    bind(p::method::trace, reinterpret_cast<AotFunction>(&recordTrace),
         thunkEntry(&NativeThunkDirect<&recordTrace>::entry));
    nativeMethodRows = rows.data();
    received = &record;
    PlayerBlockTest::SetUp();
  }
  void TearDown() override {
    PlayerBlockTest::TearDown();
    received = nullptr;
  }
  void bind(uint32_t method, AotFunction handler, AotEntryAdapter thunk) {
    for (AotNativeMethodEntry& row : rows) {
      if (row.methodId == int32_t(method)) row = {handler, 0, thunk, row.methodId};
    }
  }
  // Calls a package function by its package and name.
  Atom callFunction(const char* package, const char* local, std::vector<Atom> args) {
    ScriptObject* global = nullptr;
    EXPECT_EQ(lookUp(package, local, &global), "");
    const Multiname n = name(package, local);
    std::vector<Atom> argv{global->asAtom()};
    argv.insert(argv.end(), args.begin(), args.end());
    return guarded([&] {
      return top->callPropertyByBinding(global->asAtom(), &n, int32_t(args.size()), argv.data(),
                                        global->vtable, top->lookupBinding(global->vtable->traits, &n));
    });
  }

  std::vector<AotNativeMethodEntry> rows;
  Received record;
};

TEST_F(PlayerThunksTest, AnAbsentColourTakesTheDeclaredDefault) {
  EXPECT_EQ(callFunction("plumo.profiler", "showRedrawRegions", {kTrueAtom}), kUndefinedAtom)
      << "a void native gives undefined";
  EXPECT_EQ(record.call, "showRedrawRegions");
  EXPECT_EQ(record.numbers, (std::vector<double>{1, 0xFF0000}));
  callFunction("plumo.profiler", "showRedrawRegions", {kFalseAtom, core->intToAtom(5)});
  EXPECT_EQ(record.numbers, (std::vector<double>{0, 5}));
}

TEST_F(PlayerThunksTest, ABooleanWordReachesTheHandlerAsOne) {
  callFunction("plumo.profiler", "profile", {core->intToAtom(2)});
  EXPECT_EQ(record.call, "profile");
  EXPECT_EQ(record.numbers, std::vector<double>{1});
}

TEST_F(PlayerThunksTest, RestArgumentsArePassedInPlaceWithTheirCount) {
  callFunction("", "trace", {});
  EXPECT_EQ(record.call, "trace");
  EXPECT_EQ(record.rest, nullptr);
  EXPECT_EQ(record.restCount, 0u);
  callFunction("", "trace", {core->intToAtom(7), core->intToAtom(9)});
  EXPECT_NE(record.rest, nullptr);
  EXPECT_EQ(record.numbers, (std::vector<double>{7, 9}));
}

}  // namespace
}  // namespace velmora::test
