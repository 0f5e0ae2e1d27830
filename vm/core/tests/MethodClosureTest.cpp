// Method closures: one closure per method and receiver while it lives (the
// cache holds neither the receiver nor the closure), the bound receiver
// wins over any other, construction is refused, and the closure class
// makes nothing.
#include "vm/core/tests/FunctionFixture.h"

#include "gc/roots/GCWeakRef.h"
#include "vm/core/strings/String.h"

namespace velmora::test {
namespace {

// Sets up the same parts as FunctionTest and adds a closure class. It is a fixture of its own
// because the collector mode has to be chosen in the constructor, before SetUp runs.
class MethodClosureTest : public CoreTest, public TraitsParts, public ClassObjectParts, public FunctionParts {
 protected:
  MethodClosureTest()
      : TraitsParts(runtime), ClassObjectParts(runtime, *this), FunctionParts(runtime, *this, *this) {
    mode = gc::kGCModeFull;  // collections on request
  }
  void SetUp() override {
    CoreTest::SetUp();
    startTraits();
    startClassObjects();
    startFunctions();
    // This comes after startFunctions because function() uses the env and objectClass made there.
    // The function set as prototype is what new closures get as their delegate.
    closureClass = makeClass<MethodClosureClass>("MethodClosure", kBuiltinMethodClosure);
    closureClass->setPrototype(function()->asAtom());
  }
  // Drops the fixture's hold of an object and its count.
  void release(ScriptObject* o) {
    // The object must carry a count of its own, as instance() gives it, because clearing the slots
    // is followed by one decrement. A closure from getBoundMethodClosure needs an explicit
    // rcIncrement before it can be passed here.
    for (void*& slot : keep) {
      if (slot == o) slot = nullptr;
    }
    gc::rcDecrement(o);
  }
  void TearDown() override {
    stopTraits();
    CoreTest::TearDown();
  }
  using FunctionParts::scope;
  MethodClosureClass* closureClass = nullptr;
};

// The first closure is held, so it is still alive at the second lookup and pointer equality is a
// fair test. Receiver b with the same env must give a different closure.
TEST_F(MethodClosureTest, SameMethodAndReceiverGiveTheSameClosure) {
  ScriptObject* a = instance();
  ScriptObject* b = instance();
  MethodClosure* first = hold(getBoundMethodClosure(closureClass, env, a->asAtom()));
  EXPECT_EQ(getBoundMethodClosure(closureClass, env, a->asAtom()), first);
  MethodClosure* other = hold(getBoundMethodClosure(closureClass, env, b->asAtom()));
  EXPECT_NE(other, first);
  EXPECT_TRUE(first->isMethodClosure());
  EXPECT_EQ(first->delegate, closureClass->prototypePtr());
  EXPECT_EQ(first->getPrototype(), closureClass->getPrototype());
  const std::string shown = Utf8StringCopy(first->toString()).c_str();
  EXPECT_EQ(shown, "[object Function-" + std::to_string(method->methodId()) + "]");
}

TEST_F(MethodClosureTest, TheCacheKeepsNeitherReceiverNorClosureAlive) {
  ScriptObject* receiver = instance();
  MethodClosure* closure = getBoundMethodClosure(closureClass, env, receiver->asAtom());
  gc::rcIncrement(closure);
  hold(closure);
  // The weak references are held themselves so that they can still be read after their targets
  // have gone.
  gc::GCWeakRef* receiverRef = hold(gc::GC::getWeakRef(receiver));
  gc::GCWeakRef* closureRef = hold(gc::GC::getWeakRef(closure));
  gc->collect(false);
  // A collection while both objects are held must not drop the cache entry, so the lookup still
  // finds the same closure.
  EXPECT_EQ(getBoundMethodClosure(closureClass, env, receiver->asAtom()), closure);
  release(closure);
  release(receiver);
  // The locals are cleared so that they hold no copy of either pointer while the collections run.
  receiver = nullptr, closure = nullptr;
  gc->collect(false);
  gc->collect(false);  // the receiver's last count goes with the closure
  EXPECT_EQ(closureRef->get(), nullptr);
  EXPECT_EQ(receiverRef->get(), nullptr);
  // The new instance may reuse the freed receiver's memory, so checking savedReceiver shows that
  // the lookup did not answer with an entry left from the old one.
  ScriptObject* next = instance();
  MethodClosure* fresh = getBoundMethodClosure(closureClass, env, next->asAtom());
  EXPECT_EQ(fresh->savedReceiver(), next->asAtom());
}

TEST_F(MethodClosureTest, BoundReceiverWinsAndConstructionIsRefused) {
  ScriptObject* bound = instance();
  MethodClosure* closure = hold(getBoundMethodClosure(closureClass, env, bound->asAtom()));
  const Atom one = makeIntAtom(1);
  // For a plain function object null would become the global and the other instance would be
  // passed on; here both must give way to the bound receiver, through either entry point.
  for (Atom given : {kNullObjectAtom, instance()->asAtom()}) {
    closure->callWithReceiver(given, 1, &one);
    EXPECT_EQ(gRecorded.receiver | kObjectType, bound->asAtom());
    Atom argv[2] = {given, one};
    closure->call(1, argv);
    EXPECT_EQ(gRecorded.receiver | kObjectType, bound->asAtom());
  }
  Atom argv[2] = {kUndefinedAtom, one};
  const RaisedError e = raised([&] { closure->construct(1, argv); });
  EXPECT_EQ(e.id, 1064);
  // The text joins the holder class name with the method name, which startFunctions supplied
  // through bindToTraits and setMethodNameRef.
  EXPECT_EQ(e.arg, "Holder/m()");
  // The closure class answers null to construct and call without raising, unlike construct on a
  // closure, which raises 1064.
  EXPECT_EQ(closureClass->construct(1, argv), kNullObjectAtom);
  EXPECT_EQ(closureClass->call(1, argv), kNullObjectAtom);
  const std::string debug = Utf8StringCopy(closure->formatDebugName(core)).c_str();
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  // What lies between the prefix and the method name, and after the @, is left unchecked.
  EXPECT_EQ(debug.rfind("MC{", 0), 0u) << debug;
  EXPECT_NE(debug.find(" Holder/m()}@"), std::string::npos) << debug;
}

}  // namespace
}  // namespace velmora::test
