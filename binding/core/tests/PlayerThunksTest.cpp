// The player block's natives called through the thunks of the binding with
// recording handlers in place of their C++ bodies: what each handler gets
// for the declared parameters, defaults, Booleans and rest arguments, and
// what the call gives back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "library/player/tests/PlayerBlockFixture.h"
#include "vm/builtins/NativeThunks.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"

namespace velmora::test {
namespace {

namespace p = abc::player;

// What the last recorded call received.
struct Received {
  std::string call;
  // Numbers in the order the handler lists them; Booleans, and objects tested for null, are stored
  // as 1 or 0.
  std::vector<double> numbers;
  std::vector<std::string> texts;
  // The pointer as the thunk passed it, not a copy. After the call it serves for comparing
  // addresses; the atoms themselves are read during the call.
  const Atom* rest = nullptr;
  uint32_t restCount = 0;
};
// The handlers are plain functions with no room for a test object, so they reach the running
// test's record through this pointer. SetUp sets it and TearDown clears it; a handler called
// outside that span would write through null.
Received* received = nullptr;

void recordRedrawRegions(MethodEnv*, ScriptObject*, AotBool on, uint32_t color) {
  received->call = "showRedrawRegions";
  received->numbers = {double(on), double(color)};
}
void recordProfile(MethodEnv*, ScriptObject*, AotBool on) {
  received->call = "profile";
  received->numbers = {double(on)};
}
// Besides keeping the pointer, this reads the values while the call is still running. The atoms
// are taken as integers.
void recordTrace(MethodEnv*, ScriptObject*, const Atom* rest, uint32_t count) {
  received->call = "trace";
  received->rest = rest;
  received->restCount = count;
  received->numbers.clear();
  for (uint32_t i = 0; i < count; ++i) received->numbers.push_back(double(atomToInt32(rest[i])));
}

void recordLineStyle(MethodEnv*, ScriptObject*, double thickness, uint32_t color, double alpha,
                     AotBool hinting, String* scaleMode, String* caps, String* joints, double miterLimit) {
  received->call = "lineStyle";
  // The miter limit sits at index 4, right after hinting, because the three strings declared
  // between them go to texts.
  received->numbers = {thickness, double(color), alpha, double(hinting), miterLimit};
  received->texts.clear();
  // A null string is noted as "(null)", which keeps it apart from an empty one.
  for (String* s : {scaleMode, caps, joints})
    received->texts.push_back(s ? Utf8StringCopy(s).c_str() : "(null)");
}
void recordBitmapFill(MethodEnv*, ScriptObject*, ScriptObject* bitmap, ScriptObject* matrix, AotBool repeat,
                      AotBool smooth) {
  received->call = "beginBitmapFill";
  // For the two objects only their presence is kept, so a null bitmap gives 0.
  received->numbers = {double(bitmap != nullptr), double(matrix != nullptr), double(repeat), double(smooth)};
}
void recordAddListener(MethodEnv*, ScriptObject*, String* type, ScriptObject* listener, AotBool useCapture,
                       int32_t priority, AotBool weak) {
  received->call = "addEventListener";
  received->texts = {type ? Utf8StringCopy(type).c_str() : "(null)"};
  received->numbers = {double(listener != nullptr), double(useCapture), double(priority), double(weak)};
}
// The one handler here that returns a value, so its thunk has a result to pass on; the others are
// void.
Atom recordInvoke(MethodEnv*, ScriptObject*, uint32_t command, const Atom* rest, uint32_t count) {
  received->call = "invoke";
  received->numbers = {double(command)};
  received->rest = rest;
  received->restCount = count;
  return kNullObjectAtom;
}

// An environment of one method alone: the thunks read only its record.
struct MethodOnlyEnv : MethodEnv {
  explicit MethodOnlyEnv(MethodInfo* method) : MethodEnv(method, nullptr, 0) {}
};

// Only the pointer's type changes, so that thunks of differing signatures fit the one type a row
// stores.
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
      // Pushed before the test for the end, so the copy keeps the closing row with its negative
      // id, by which a reader of the table knows where to stop.
      rows.push_back(*e);
      if (e->methodId < 0) break;
    }
    // The handler is given twice: in the row and as the template argument of the direct thunk.
    // Both must name the same function.
    bind(p::method::showRedrawRegions, reinterpret_cast<AotFunction>(&recordRedrawRegions),
         thunkEntry(&NativeThunkDirect<&recordRedrawRegions>::entry));
    bind(p::method::profile, reinterpret_cast<AotFunction>(&recordProfile),
         thunkEntry(&NativeThunkBySignature<p::type::profile>::entry));
    bind(p::method::trace, reinterpret_cast<AotFunction>(&recordTrace),
         thunkEntry(&NativeThunkDirect<&recordTrace>::entry));
    bind(p::method::Graphics_lineStyle, reinterpret_cast<AotFunction>(&recordLineStyle),
         thunkEntry(&NativeThunkDirect<&recordLineStyle>::entry));
    bind(p::method::Graphics_beginBitmapFill, reinterpret_cast<AotFunction>(&recordBitmapFill),
         thunkEntry(&NativeThunkBySignature<p::type::Graphics_beginBitmapFill>::entry));
    bind(p::method::EventDispatcher_addEventListener, reinterpret_cast<AotFunction>(&recordAddListener),
         thunkEntry(&NativeThunkBySignature<p::type::EventDispatcher_addEventListener>::entry));
    bind(p::method::NetConnection_invoke, reinterpret_cast<AotFunction>(&recordInvoke),
         thunkEntry(&NativeThunkBySignature<p::type::NetConnection_invoke>::entry));
    // Set after the rows are complete and before the base SetUp, so that the block is set up with
    // the recorders in place. Adding rows later could move the vector's storage and leave this
    // pointer dangling.
    nativeMethodRows = rows.data();
    received = &record;
    PlayerBlockTest::SetUp();
  }
  void TearDown() override {
    // The base is torn down first, while the rows and the record are still in place.
    PlayerBlockTest::TearDown();
    received = nullptr;
  }
  // Replaces the row in place and keeps its id. An id that no row has changes nothing and raises
  // no error, so a test should check record.call to know that its recorder ran.
  void bind(uint32_t method, AotFunction handler, AotEntryAdapter thunk) {
    for (AotNativeMethodEntry& row : rows) {
      if (row.methodId == int32_t(method)) row = {handler, 0, thunk, row.methodId};
    }
  }
  // Calls a package function by its package and name.
  Atom callFunction(const char* package, const char* local, std::vector<Atom> args) {
    ScriptObject* global = nullptr;
    // An empty text means the name was found; global is then the object that holds the function.
    EXPECT_EQ(lookUp(package, local, &global), "");
    const Multiname n = name(package, local);
    // The receiver goes first in argv, but the count passed below is that of args alone.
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
  // One argument was given, so the colour is the thunk's doing: the handler has no default of its
  // own.
  EXPECT_EQ(record.numbers, (std::vector<double>{1, 0xFF0000}));
  callFunction("plumo.profiler", "showRedrawRegions", {kFalseAtom, core->intToAtom(5)});
  EXPECT_EQ(record.numbers, (std::vector<double>{0, 5}));
}

TEST_F(PlayerThunksTest, ABooleanWordReachesTheHandlerAsOne) {
  callFunction("plumo.profiler", "profile", {core->intToAtom(2)});
  EXPECT_EQ(record.call, "profile");
  // The recorder stores the word as it comes, so 1 and not 2 shows that the thunk reduced it to a
  // true Boolean.
  EXPECT_EQ(record.numbers, std::vector<double>{1});
}

TEST_F(PlayerThunksTest, RestArgumentsArePassedInPlaceWithTheirCount) {
  callFunction("", "trace", {});
  EXPECT_EQ(record.call, "trace");
  // With no rest arguments the thunk passes null, not a pointer to the end of the arguments.
  EXPECT_EQ(record.rest, nullptr);
  EXPECT_EQ(record.restCount, 0u);
  callFunction("", "trace", {core->intToAtom(7), core->intToAtom(9)});
  EXPECT_NE(record.rest, nullptr);
  // These were read inside the handler, during the call.
  EXPECT_EQ(record.numbers, (std::vector<double>{7, 9}));
}

TEST_F(PlayerThunksTest, LineStyleTakesEachAbsentArgumentsDefault) {
  // Graphics is made only by the player now (#2012 for script), and this
  // fixture's plain core cannot make it natively.
  GTEST_SKIP() << "needs a Graphics made by a player core";
  ClassClosure* graphics = classNamed("plumo.display", "Graphics");
  ASSERT_NE(graphics, nullptr);
  const Atom g = construct(graphics);
  const std::vector<Atom> given = {core->doubleToAtom(2.5),
                                   core->intToAtom(0xFF),
                                   core->doubleToAtom(0.5),
                                   kTrueAtom,
                                   str("none"),
                                   str("round"),
                                   str("bevel"),
                                   core->intToAtom(7)};
  // Step n passes the first n of the eight arguments, so the argument at index k is given when n >
  // k. With n = 2, thickness is 2.5 and the colour 255, and the rest are defaults such as alpha 1.
  for (size_t n = 0; n <= given.size(); ++n) {
    call(g, "lineStyle", std::vector<Atom>(given.begin(), given.begin() + n));
    ASSERT_EQ(record.call, "lineStyle") << n;
    // Thickness declared undefined arrives as NaN; the others as declared.
    const double thickness = n > 0 ? 2.5 : std::nan("");
    // NaN is not equal to itself, so this case needs isnan and not EXPECT_EQ.
    if (std::isnan(thickness)) EXPECT_TRUE(std::isnan(record.numbers[0])) << n;
    else EXPECT_EQ(record.numbers[0], thickness) << n;
    EXPECT_EQ(record.numbers[1], n > 1 ? 255 : 0) << n;
    EXPECT_EQ(record.numbers[2], n > 2 ? 0.5 : 1.0) << n;
    EXPECT_EQ(record.numbers[3], n > 3 ? 1 : 0) << n;
    EXPECT_EQ(record.texts[0], n > 4 ? "none" : "normal") << n << ": the pool's default string";
    EXPECT_EQ(record.texts[1], n > 5 ? "round" : "(null)") << n;
    EXPECT_EQ(record.texts[2], n > 6 ? "bevel" : "(null)") << n;
    EXPECT_EQ(record.numbers[4], n > 7 ? 7 : 3) << n;
  }
}

TEST_F(PlayerThunksTest, BitmapFillRepeatsUnlessTold) {
  // Graphics is made only by the player now (#2012 for script), and this
  // fixture's plain core cannot make it natively.
  GTEST_SKIP() << "needs a Graphics made by a player core";
  const Atom g = construct(classNamed("plumo.display", "Graphics"));
  call(g, "beginBitmapFill", {kNullObjectAtom});
  // In the recorder's order: bitmap, matrix, repeat, smooth. The first two are 0 because null was
  // given for one and nothing for the other.
  EXPECT_EQ(record.numbers, (std::vector<double>{0, 0, 1, 0})) << "repeat true, smooth false when absent";
  call(g, "beginBitmapFill", {kNullObjectAtom, kNullObjectAtom, kFalseAtom});
  EXPECT_EQ(record.numbers, (std::vector<double>{0, 0, 0, 0}));
}

TEST_F(PlayerThunksTest, AListenerAddedWithTwoArgumentsIsStrongAtPriorityZero) {
  const Atom dispatcher = construct(classNamed("plumo.events", "EventDispatcher"));
  call(dispatcher, "addEventListener", {str("click"), kNullObjectAtom});
  EXPECT_EQ(record.call, "addEventListener");
  EXPECT_EQ(record.texts, std::vector<std::string>{"click"});
  // The first 0 is the null listener passed above; the other three are the defaults.
  EXPECT_EQ(record.numbers, (std::vector<double>{0, 0, 0, 0}))
      << "no capture, priority 0, a strong reference";
}

TEST_F(PlayerThunksTest, InvokePassesTheCommandAndItsRestInPlace) {
  // The private native called straight through its thunk, as compiled
  // members call it.
  MethodInfo* invoke = pool->methods[p::method::NetConnection_invoke];
  auto* env = new (gc) MethodOnlyEnv(invoke);
  // Registers the local variable as a root, so the collector keeps the environment while the thunk
  // uses it.
  gc::GCRoot keep(gc, &env, sizeof env);
  // Slot 0 is the receiver, slot 1 the command 7, and slots 2 and 3 are rest atoms holding the
  // integers 1 and 2.
  ArgumentSlot area[4] = {argumentSlotFromWord(0), argumentSlotFromUint(7),
                          argumentSlotFromWord(core->intToAtom(1)), argumentSlotFromWord(core->intToAtom(2))};
  const MethodEntry thunk = invoke->nativeThunk();
  ASSERT_NE(thunk, nullptr);
  // The count takes in the command but not the receiver. With 1 there is no rest, although the
  // area holds two more atoms.
  thunk(env, 1, area);
  EXPECT_EQ(record.call, "invoke");
  EXPECT_EQ(record.numbers, std::vector<double>{7});
  EXPECT_EQ(record.rest, nullptr);
  EXPECT_EQ(record.restCount, 0u);
  thunk(env, 3, area);
  // With a count of 3 the rest starts behind receiver and command. Equal addresses show that
  // nothing was copied, which needs a slot to be as wide as an atom.
  EXPECT_EQ(record.rest, reinterpret_cast<const Atom*>(area + 2)) << "the rest atoms in place";
  EXPECT_EQ(record.restCount, 2u);
}

// A class whose native side registers no instance type keeps plain
// instances: XMLNode's ten declared slots follow the plain object.
using PlayerClassTableTest = PlayerBlockTest;

TEST_F(PlayerClassTableTest, XMLNodeInstancesArePlainObjectsWithTenSlots) {
  ClassClosure* node = classNamed("plumo.xml", "XMLNode");
  ASSERT_NE(node, nullptr);
  // The instance side of the class; the slots belong to each XMLNode, not to the class object.
  Traits* itraits = pool->classes[p::cls::XMLNode]->itraits;
  TraitsBindings* tb = itraits->getTraitsBindings();
  EXPECT_EQ(tb->slotCount, 10u);
  // This size leaves the ten slots out: it ends where the first of them begins, as the next check
  // shows.
  EXPECT_EQ(itraits->sizeofInstance(), sizeof(ScriptObject)) << "no native part";
  EXPECT_EQ(tb->slotOffset(0), sizeof(ScriptObject)) << "the slots right after the plain object";
}

}  // namespace
}  // namespace velmora::test
