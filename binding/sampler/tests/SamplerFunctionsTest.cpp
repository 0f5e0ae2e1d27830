// The sampler's package functions and the trace class through their
// bindings on a player core made as a timeline makes it (debugging on, so
// with a sampler and a debugger): the trust gate, the size rule and the
// accessor rule, the samples as record objects and the member names
// through their iterators, and the trace levels and listener.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "library/player/playerAbc/desktop/FileStreams.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "library/player/playerAbc/system/Sampling.h"
#include "binding/events/tests/EventFixture.h"
#include "binding/net/tests/RequestHostFakes.h"
#include "player/security/SecurityDomain.h"
#include "vm/abc/MethodEnv.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/debug/Sampler.h"
#include "vm/abc/MethodInfo.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {
namespace {

namespace cls = abc::player::cls;

// The helpers call the natives by the names and conventions that script uses. A block run through
// asCode without a context counts as remote content, and one given the context from trusted()
// passes the trust guard. asCode answers the text of an uncaught error, so an expected empty
// string means that nothing was thrown.
class SamplerFunctionsTest : public test::RequestNativesTest {
 protected:
  Atom sampler(const char* name, std::vector<Atom> args = {}) {
    return callFunction((std::string("plumo.sampler.") + name).c_str(), std::move(args));
  }
  player::SecurityContext* trusted() {
    player::SecurityContext* context = nullptr;
    // The context is made inside the core, and the pointer is carried out through the capture for
    // later asCode calls.
    inCore([&] { context = security().make("file:///m/a.swf"); });
    return context;
  }
  // Calls a function of the sampler's script that is internal to its
  // package, found on the script's global object by its local name.
  Atom internal(const char* name, std::vector<Atom> args) {
    // getSize serves only as a known public name that leads to the script; the function wanted is
    // then found on that script's global object.
    ScriptMethodEnv* script =
        top->findDefinitionScript(top->parseQualifiedName(str("plumo.sampler::getSize")), domainEnv);
    ScriptObject* global = script->global();
    const Binding b = global->traits()->getTraitsBindings()->findBindingByLocalName(str(name));
    MethodEnv* method = global->vtable->methodAt(bindingId(b));
    // The invoker expects the receiver as the first atom but leaves it out of the count. Three
    // arguments therefore give a vector of four and a count of 3.
    args.insert(args.begin(), global->asAtom());
    return method->method()->invoker()(method, int32_t(args.size() - 1), args.data());
  }
  // A QName of the public namespace.
  Atom qname(const char* name) {
    const Atom qnameClass = top->getDefinitionByName(domainEnv, str("QName"));
    // The first slot is the class itself, which construct does not count, so three atoms go with a
    // count of 2.
    Atom args[3] = {qnameClass, str("")->asAtom(), str(name)->asAtom()};
    return static_cast<ClassClosure*>(atomPtr(qnameClass))->construct(2, args);
  }
  // A sealed class of the player block with public getters.
  ScriptObject* storageVolume() {
    ClassClosure* type = classOf(cls::StorageVolume);
    // Seven atoms go with a count of 6 below, since the first is the class. Several tests rely on
    // this type having a getter called name and no setter for it.
    Atom args[7] = {type->asAtom(), kNullObjectAtom,    str("v")->asAtom(), kFalseAtom,
                    kFalseAtom,     str("t")->asAtom(), str("d")->asAtom()};
    return static_cast<ScriptObject*>(atomPtr(type->construct(6, args)));
  }
};

TEST_F(SamplerFunctionsTest, OnlyLocalTrustedContentDrivesTheSampler) {
  player::SecurityContext* local = trusted();
  // The rest of the test means nothing unless the context really falls in this sandbox, so that is
  // asserted first.
  ASSERT_EQ(local->sandboxType(), player::kSandboxLocalTrusted);
  ASSERT_NE(core->sampler(), nullptr);
  core->sampler()->setEnabled(true, false);
  core->sampler()->setTimerInterval(10'000'000);  // no sample of its own meanwhile
  // Requests above the smallest buffer size get null, which keeps the test from reserving a large
  // block.
  core->sampler()->setBufferAllocator(
      [](size_t bytes) -> void* { return bytes <= Sampler::kSmallestBuffer ? std::malloc(bytes) : nullptr; });
  // Remote content sees no error, so the sampler's own state has to be read to show that the call
  // did nothing.
  EXPECT_EQ(asCode([&] { sampler("startSampling"); }), "");
  EXPECT_FALSE(core->sampler()->sampling()) << "remote content";
  // The count passes the sampler guard alone. A value of 0 or more shows that the sampler was
  // found, since -1 would mean there is none.
  EXPECT_EQ(asCode([&] { EXPECT_GE(atomToNumber(sampler("getSampleCount")), 0); }), "") << "ungated";
  EXPECT_EQ(asCode([&] { sampler("startSampling"); }, local), "");
  EXPECT_TRUE(core->sampler()->sampling());
  EXPECT_EQ(asCode([&] { sampler("stopSampling"); }), "");
  // The sampler was started by the local context, so this shows that the guard also covers ending
  // what other code began.
  EXPECT_TRUE(core->sampler()->sampling()) << "remote content cannot stop it either";
  EXPECT_EQ(asCode(
                [&] {
                  // The count is read after the clear and before the stop, so the 0 comes from
                  // clearSamples.
                  sampler("pauseSampling");
                  sampler("clearSamples");
                  EXPECT_EQ(atomToNumber(sampler("getSampleCount")), 0);
                  sampler("stopSampling");
                },
                local),
            "");
  EXPECT_FALSE(core->sampler()->sampling());
}

TEST_F(SamplerFunctionsTest, SizeRule) {
  EXPECT_EQ(asCode([&] {
              // The values are raw atoms: 3 << 3 | 6 is 30, the int 3 with its tag in the low
              // three bits. The null string is listed beside the null object because a null
              // pointer of either tag counts as 4 bytes.
              const struct {
                Atom value;
                double size;
              } cases[] = {{3 << 3 | 6, 4},      {core->doubleToAtom(3.5), 8},
                           {kNullObjectAtom, 4}, {kUndefinedAtom, 4},
                           {kTrueAtom, 4},       {kNullStringAtom, 4}};
              for (const auto& c : cases)
                EXPECT_EQ(atomToNumber(sampler("getSize", {c.value})), c.size) << c.value;
              String* s = str("some text");
              // Strings and objects are compared with their own byteSize, as the number depends on
              // the platform's layout.
              EXPECT_EQ(atomToNumber(sampler("getSize", {s->asAtom()})), double(s->byteSize()));
              ScriptObject* object = top->constructWithSignature(top->objectClass());
              EXPECT_EQ(atomToNumber(sampler("getSize", {object->asAtom()})), double(object->byteSize()));
            }),
            "");
}

TEST_F(SamplerFunctionsTest, AccessorRule) {
  EXPECT_EQ(asCode([&] {
              ScriptObject* volume = storageVolume();
              // The three names cover a getter, a method and a name with no binding. The last
              // answers false and raises nothing.
              EXPECT_EQ(sampler("isGetterSetter", {volume->asAtom(), qname("name")}), kTrueAtom);
              EXPECT_EQ(sampler("isGetterSetter", {volume->asAtom(), qname("toString")}), kFalseAtom);
              EXPECT_EQ(sampler("isGetterSetter", {volume->asAtom(), qname("nothing")}), kFalseAtom);
            }),
            "");
  EXPECT_EQ(asCode([&] {
              // Both arguments are null, and the error names object, which shows that the object
              // is checked before the qname.
              sampler("isGetterSetter", {kNullObjectAtom, kNullObjectAtom});
            }),
            "ArgumentError 1508: 1508:object||");
}

TEST_F(SamplerFunctionsTest, InvocationCountsFindTheBoundMethod) {
  player::SecurityContext* local = trusted();
  // The native is internal to its package, so it is reached through internal(). The type travels
  // as an int atom: 2 becomes 2 << 3 | 6, which is 22.
  auto count = [&](Atom object, Atom qname, uint32_t type) {
    return atomToNumber(internal("_getInvocationCount", {object, qname, Atom(type << 3 | 6)}));
  };
  EXPECT_EQ(asCode(
                [&] {
                  ScriptObject* volume = storageVolume();
                  // The bound is 0 and not an exact count, because earlier calls may have run the
                  // getter. What matters is that the answer is not -1.
                  EXPECT_GE(count(volume->asAtom(), qname("name"), 1), 0) << "the getter";
                  // Type 0 asks for a method, and the binding found is a getter, so the kind test
                  // answers -1 although the name exists.
                  EXPECT_EQ(count(volume->asAtom(), qname("name"), 0), -1) << "no method of the name";
                  EXPECT_EQ(count(volume->asAtom(), qname("name"), 2), -1) << "no setter";
                  EXPECT_EQ(count(volume->asAtom(), qname("nothing"), 0), -1);
                  // A null object sends the name to the global definitions. The failed lookup
                  // throws inside the protected block, and the native turns that into -1, so
                  // asCode still reports no error.
                  EXPECT_EQ(count(kNullObjectAtom, qname("velmoraNoSuchThing"), 0), -1) << "no definition";
                  const Atom max =
                      top->getPublicProperty(top->getDefinitionByName(domainEnv, str("Math")), "max");
                  // A null qname selects the function's own count, and the type passed here is
                  // ignored.
                  EXPECT_GE(count(max, kNullObjectAtom, 0), 0) << "the function's own count";
                },
                local),
            "");
  // The same object, name and type answered 0 or more in the local context above, so the -1 here
  // can only come from the trust guard.
  EXPECT_EQ(asCode([&] { EXPECT_EQ(count(storageVolume()->asAtom(), qname("name"), 1), -1) << "untrusted"; }),
            "");
}

TEST_F(SamplerFunctionsTest, SavedReceiverAndLexicalScopesOfFunctions) {
  EXPECT_EQ(
      asCode([&] {
        ScriptObject* bytes = top->constructWithSignature(classOf(cls::ByteArray));
        // Reading a method as a property gives a closure bound to the object it was read from, and
        // that object is the receiver expected next.
        const Atom bound = top->getPublicProperty(bytes->asAtom(), "toString");
        EXPECT_EQ(sampler("getSavedThis", {bound}), bytes->asAtom());
        const Atom math = top->getDefinitionByName(domainEnv, str("Math"));
        // For a static method the receiver is the class object.
        EXPECT_EQ(sampler("getSavedThis", {top->getPublicProperty(math, "max")}), math) << "a static method";
        const Atom prototypeFunction =
            top->getPublicProperty(top->objectClass()->prototypePtr()->asAtom(), "toString");
        // This toString is a plain function object on the prototype, so there is no receiver to
        // answer.
        EXPECT_EQ(sampler("getSavedThis", {prototypeFunction}), kUndefinedAtom) << "not a method closure";
        EXPECT_EQ(sampler("getSavedThis", {kNullObjectAtom}), kUndefinedAtom);
        // Without a function the answer is null and not an empty array.
        EXPECT_EQ(sampler("getLexicalScopes", {kNullObjectAtom}), kNullObjectAtom);
        ArrayObject* scopes = top->arrayClass()->asArray(sampler("getLexicalScopes", {bound}));
        ASSERT_NE(scopes, nullptr);
        // The expected scopes come from the same closure's environment, so the test holds for a
        // chain of any length. Both the length and the order of the elements are compared.
        ScopeChain* chain = static_cast<ScriptObject*>(atomPtr(bound))->functionEnvironment()->scope();
        ASSERT_EQ(scopes->getLength(), chain->size());
        for (uint32_t i = 0; i < chain->size(); ++i) EXPECT_EQ(scopes->getUintProperty(i), chain->scopeAt(i));
      }),
      "");
}

// Walks an iterator as a for each loop does; the values in order.
std::vector<Atom> eachValue(Atom iterator) {
  std::vector<Atom> values;
  auto* object = static_cast<ScriptObject*>(atomPtr(iterator));
  // Index 0 starts the walk, and a returned 0 ends it. Each index returned is used for the value
  // and then passed back for the next step. The argument must be a real iterator, because
  // undefined would be cast to an object all the same; callers make sure that samples exist first.
  for (int32_t i = object->nextNameIndex(0); i != 0; i = object->nextNameIndex(i))
    values.push_back(object->nextValue(i));
  return values;
}

// The cases read the samples and names they walk from vectors (eachValue),
// which marking does not see: no collection stress.
class SampleRecordsTest : public SamplerFunctionsTest {
 protected:
  void SetUp() override {
    // The base set-up runs first because the collector, the core and the security contexts used
    // below come from it.
    SamplerFunctionsTest::SetUp();
    gc->setStressInterval(0);
    local = trusted();
    Sampler* s = core->sampler();
    // This only makes sampling possible. Each test starts it through the script function, so
    // getSamples has nothing to answer until then.
    s->setEnabled(true, false);
    s->setTimerInterval(10'000'000);  // no sample of its own meanwhile
    s->setBufferAllocator([](size_t bytes) -> void* {
      return bytes <= Sampler::kSmallestBuffer ? std::malloc(bytes) : nullptr;
    });
  }
  void TearDown() override {
    // Sampling is stopped inside the core while the core still exists, before the base class tears
    // it down.
    inCore([&] { core->sampler()->stopSampling(); });
    SamplerFunctionsTest::TearDown();
  }
  Atom property(Atom object, const char* name) { return top->getPublicProperty(object, name); }
  // An instance of a subclass counts as well, so both kinds of object sample also answer true for
  // Sample. Tests must therefore ask for the narrower class first.
  bool is(Atom value, uint32_t classId) { return top->isInstanceOfClassId(value, classId); }

  player::SecurityContext* local = nullptr;
};

TEST_F(SampleRecordsTest, SamplesComeBackAsRecordObjectsWithTheirStacks) {
  EXPECT_EQ(asCode(
                [&] {
                  // Sampling is enabled but not started, and the empty buffer gives undefined.
                  EXPECT_EQ(sampler("getSamples"), kUndefinedAtom) << "nothing sampled yet";
                  sampler("startSampling");
                  Sampler* s = core->sampler();
                  // Both objects are made after the start, so each has an allocation record. One
                  // stays live to be matched by identity, and the other is reported as freed
                  // further down.
                  ScriptObject* kept = top->constructWithSignature(top->objectClass());
                  ScriptObject* gone = top->constructWithSignature(top->objectClass());
                  // The buffer holds the frame's name uncounted: the test keeps it.
                  String* label = core->internLatin1("[sampled]");
                  {
                    // The sample is raised and taken while this frame is on the call stack, so its
                    // stack holds the label. With the timer set far out, the test has to ask for
                    // the sample by hand.
                    CallStackEntry frame(core, label);
                    s->raisePending();
                    s->takePendingSample();
                  }
                  // The collector's report of a free: a deletion record, and
                  // the allocation's record no longer names the object.
                  s->recordDeallocation(gone, 40);
                  // The count is taken before the iterator exists, so it is a lower bound for the
                  // records that the walk returns.
                  uint64_t count = 0;
                  s->getSamples(&count);
                  const std::vector<Atom> samples = eachValue(sampler("getSamples"));
                  // One object per record (the iterator's own allocation included).
                  EXPECT_GE(samples.size(), count);

                  // The start value lies below any id the test accepts, so the check after the
                  // loop fails if the kept object was never met.
                  double keptId = -1;
                  // Ids are gathered in two sets because a deletion and its allocation are
                  // separate records that only the id links.
                  std::set<double> withoutObject, deletedOf40;
                  std::string frames;
                  for (Atom sample : samples) {
                    EXPECT_TRUE(is(sample, cls::Sample));
                    // A Number slot that was never written reads as NaN, so this shows that the
                    // time was filled in for each record.
                    EXPECT_FALSE(std::isnan(atomToNumber(property(sample, "time"))));
                    if (is(sample, cls::DeleteObjectSample)) {
                      // Deletion records of other sizes are passed over, since only the one
                      // reported by hand is under test.
                      if (atomToNumber(property(sample, "size")) == 40)
                        deletedOf40.insert(atomToNumber(property(sample, "id")));
                      EXPECT_TRUE(atomIsNull(property(sample, "stack"))) << "a deletion has no stack";
                      continue;
                    }
                    ArrayObject* stack = top->arrayClass()->asArray(property(sample, "stack"));
                    ASSERT_NE(stack, nullptr);
                    if (is(sample, cls::NewObjectSample)) {
                      const Atom object = property(sample, "object");
                      // The object is compared by identity, and its type must be the Object class
                      // itself. The walk may meet other allocations too, and those are ignored.
                      if (object == kept->asAtom()) {
                        keptId = atomToNumber(property(sample, "id"));
                        EXPECT_EQ(property(sample, "type"), top->objectClass()->asAtom());
                        // The record had no size: the object's own.
                        EXPECT_EQ(atomToNumber(property(sample, "size")), double(kept->byteSize()));
                      } else if (object == kUndefinedAtom) {
                        // These are allocations whose record no longer names an object. Their type
                        // is null, and their ids are kept to be matched with the deletion.
                        withoutObject.insert(atomToNumber(property(sample, "id")));
                        EXPECT_TRUE(atomIsNull(property(sample, "type")));
                      }
                      continue;
                    }
                    // Samples of neither narrower kind get here, which are those taken from the
                    // stack. Each needs at least one frame.
                    ASSERT_GE(stack->getLength(), 1u);
                    const Atom frame = stack->getUintProperty(0);
                    EXPECT_TRUE(is(frame, cls::StackFrame));
                    // The text of every such frame is joined into one string, so the comparison
                    // after the loop fails on a wrong field and also on an extra sample.
                    frames += textOf(property(frame, "name")) + " " + textOf(property(frame, "file")) + " " +
                              textOf(property(frame, "line")) + " " + textOf(property(frame, "scriptID")) +
                              ";";
                  }
                  EXPECT_GE(keptId, 1);
                  // Exactly one id must be found before the set is dereferenced below; an empty
                  // set would have no first element.
                  ASSERT_EQ(deletedOf40.size(), 1u);
                  EXPECT_TRUE(withoutObject.count(*deletedOf40.begin()))
                      << "the deletion names the id of an allocation whose object went";
                  // The frame was entered with a name only, so the file reads as null and the line
                  // and script id as 0.
                  EXPECT_EQ(frames, textOf(label->asAtom()) + " null 0 0;");
                },
                local),
            "");
}

TEST_F(SampleRecordsTest, AnIterationEndsWhenTheSamplesAreClearedAndUntrustedCodeGetsNone) {
  EXPECT_EQ(asCode(
                [&] {
                  // Samples are recorded first, so the undefined that remote content gets next
                  // comes from the trust guard and not from an empty buffer.
                  sampler("startSampling");
                  top->constructWithSignature(top->objectClass());
                },
                local),
            "");
  EXPECT_EQ(asCode([&] {
              EXPECT_EQ(sampler("getSamples"), kUndefinedAtom) << "remote content";
              // The object passed is valid, and the same call answers an iterator in the local
              // context, so again only the guard explains the result.
              EXPECT_EQ(sampler("getMemberNames", {storageVolume()->asAtom()}), kUndefinedAtom);
            }),
            "");
  EXPECT_EQ(asCode(
                [&] {
                  const Atom iterator = sampler("getSamples");
                  ASSERT_TRUE(atomIsObject(iterator));
                  auto* object = static_cast<ScriptObject*>(atomPtr(iterator));
                  // The index is obtained before the clear. The iterator must then refuse a value
                  // for an index that it has already handed out, and must also end the walk.
                  ASSERT_EQ(object->nextNameIndex(0), 1);
                  sampler("clearSamples");
                  EXPECT_EQ(object->nextValue(1), kUndefinedAtom);
                  EXPECT_EQ(object->nextNameIndex(1), 0);
                  // A restart makes a new buffer generation too.
                  top->constructWithSignature(top->objectClass());
                  // An object was made after the clear, so the buffer holds a record and this is
                  // an iterator. Without that allocation the call could answer undefined, which
                  // eachValue cannot walk.
                  const Atom second = sampler("getSamples");
                  sampler("stopSampling");
                  // The iterator was made over a buffer with samples in it, so the empty result is
                  // due to the stop.
                  EXPECT_TRUE(eachValue(second).empty());
                },
                local),
            "");
}

TEST_F(SampleRecordsTest, MemberNamesWalkTheTypeAndItsBases) {
  EXPECT_EQ(
      asCode(
          [&] {
            // The names go into a set, so neither the order of the walk nor a name repeated in a
            // base affects the comparisons.
            auto names = [&](Atom iterator) {
              std::set<std::string> out;
              for (Atom qname : eachValue(iterator)) {
                out.insert(textOf(property(qname, "localName")));
              }
              return out;
            };
            ScriptObject* volume = storageVolume();
            const std::set<std::string> own = names(sampler("getMemberNames", {volume->asAtom()}));
            // The list includes the private _name beside the public getters, so the walk is not
            // limited to the public namespace.
            for (const char* name : {"_name", "name", "drive", "rootDirectory", "isWritable"})
              EXPECT_TRUE(own.count(name)) << name;
            const Atom type = classOf(cls::StorageVolume)->asAtom();
            // With the flag set, the class object must give exactly the names found through an
            // instance.
            EXPECT_EQ(names(sampler("getMemberNames", {type, kTrueAtom})), own) << "its instances' names";
            // Without the flag the walk covers the class object's own type, where the instance
            // getter drive has no place.
            EXPECT_FALSE(names(sampler("getMemberNames", {type, kFalseAtom})).count("drive"))
                << "the class's own";
            EXPECT_EQ(sampler("getMemberNames", {kNullObjectAtom}), kUndefinedAtom);
            // Reading a name ends the walk.
            const Atom iterator = sampler("getMemberNames", {volume->asAtom()});
            auto* object = static_cast<ScriptObject*>(atomPtr(iterator));
            // The walk must have a first index before nextName is called; otherwise the 0 checked
            // at the end would prove nothing.
            const int32_t first = object->nextNameIndex(0);
            ASSERT_NE(first, 0);
            EXPECT_EQ(object->nextName(first), kUndefinedAtom);
            // The index is a valid one, but nextName has dropped the bindings, so the iterator
            // answers 0.
            EXPECT_EQ(object->nextNameIndex(first), 0);
          },
          local),
      "");
}

TEST_F(SamplerFunctionsTest, TraceLevelsAndListenerLiveInTheDebugger) {
  EXPECT_EQ(asCode([&] {
              // The int atom for 0 is just its tag, 6, so this reads a level of 0 before anything
              // has been set.
              EXPECT_EQ(call(cls::Trace, "getLevel", {}), 0 | 6);
              // Level 3 goes to target 1, the file level. The next call gives level 4 and leaves
              // out the target, so the declared default applies.
              call(cls::Trace, "setLevel", {3 << 3 | 6, 1 << 3 | 6});
              call(cls::Trace, "setLevel", {4 << 3 | 6});
              // The value is still 3 after the second setLevel, which shows that the two levels
              // are stored apart.
              EXPECT_EQ(call(cls::Trace, "getLevel", {1 << 3 | 6}), 3 << 3 | 6) << "the file level";
              EXPECT_EQ(call(cls::Trace, "getLevel", {}), 4 << 3 | 6) << "the listener level by default";
              EXPECT_EQ(call(cls::Trace, "getListener", {}), kNullObjectAtom);
              const Atom math = top->getDefinitionByName(domainEnv, str("Math"));
              const Atom max = top->getPublicProperty(math, "max");
              call(cls::Trace, "setListener", {max});
              // The listener comes back as the same function atom that was set.
              EXPECT_EQ(call(cls::Trace, "getListener", {}), max);
              call(cls::Trace, "setListener", {kNullObjectAtom});
              EXPECT_EQ(call(cls::Trace, "getListener", {}), kNullObjectAtom);
            }),
            "");
  test::clearNativeListeners();
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// The compiled half: a frame's text, the three counts over the one native,
// and the callback's wrapper, which reports a throwing callback as false.
TEST_F(SamplerFunctionsTest, FrameTextsCountsAndTheCallbackWrapper) {
  player::SecurityContext* local = trusted();
  EXPECT_EQ(
      asCode(
          [&] {
            ClassClosure* frameClass = classOf(cls::StackFrame);
            // The bracketed part is printed when the frame has a file: m, f and 12 give m()[f:12],
            // while a null file leaves m(). A line of 0 is still printed beside a file, and a null
            // name prints as the word null.
            const struct {
              Atom name, file;
              uint32_t line;
              const char* text;
            } cases[] = {
                {str("m")->asAtom(), str("f")->asAtom(), 12, "m()[f:12]"},
                {str("m")->asAtom(), str("")->asAtom(), 12, "m()"},
                {str("m")->asAtom(), kNullStringAtom, 3, "m()"},
                {str("g")->asAtom(), str("a.as")->asAtom(), 0, "g()[a.as:0]"},
                {kNullStringAtom, kNullStringAtom, 0, "null()"},
            };
            for (const auto& c : cases) {
              ScriptObject* frame = top->constructWithSignature(frameClass);
              EXPECT_TRUE(std::isnan(atomToNumber(top->getPublicProperty(frame->asAtom(), "scriptID"))));
              // The slot constants count from 1 and the setter's index from 0, hence the
              // subtraction on each line.
              frame->coerceAndSetSlotAtom(abc::player::slot::StackFrame_name - 1, c.name);
              frame->coerceAndSetSlotAtom(abc::player::slot::StackFrame_file - 1, c.file);
              // The line is passed as an int atom, so 12 becomes 12 << 3 | 6, which is 102.
              frame->coerceAndSetSlotAtom(abc::player::slot::StackFrame_line - 1, Atom(c.line << 3 | 6));
              const Atom text = top->callMethodWithSignature(frame->asAtom(), "toString");
              EXPECT_EQ(test::text(atomToString(core, text)), c.text);
            }
            // An object made directly, not from a sampler record, has its Number slots unset, and
            // they read as NaN.
            ScriptObject* deleted = top->constructWithSignature(classOf(cls::DeleteObjectSample));
            for (const char* slot : {"id", "size", "time"})
              EXPECT_TRUE(std::isnan(atomToNumber(top->getPublicProperty(deleted->asAtom(), slot)))) << slot;

            ScriptObject* volume = storageVolume();
            // The volume's name has a getter alone, so of the three functions only the getter's
            // finds a method. The method and setter counts answer -1, the same results as types 0
            // and 2 of the native.
            EXPECT_GE(atomToNumber(sampler("getGetterInvocationCount", {volume->asAtom(), qname("name")})),
                      0);
            EXPECT_EQ(atomToNumber(sampler("getInvocationCount", {volume->asAtom(), qname("name")})), -1);
            EXPECT_EQ(atomToNumber(sampler("getSetterInvocationCount", {volume->asAtom(), qname("name")})),
                      -1);

            int calls = 0;
            // The throw does not return, so the return after it is there only to give the lambda a
            // value on paper. The counter is captured by reference to show that the function
            // really ran.
            ScriptObject* throwing = test::makeNativeFunction(top, [&](int32_t, Atom*) -> Atom {
              ++calls;
              top->throwTypeError(1009);
              return kUndefinedAtom;
            });
            sampler("setSamplerCallback", {throwing->asAtom()});
            // What the sampler holds is the wrapper and not the function passed in, so the test
            // calls the wrapper directly.
            ScriptObject* wrapper = core->sampler()->callback();
            ASSERT_NE(wrapper, nullptr);
            // The single atom is the receiver, and the argument count of the call is 0.
            Atom none[1] = {kNullObjectAtom};
            EXPECT_EQ(wrapper->call(0, none), kFalseAtom);
            // One call proves that the false above came from the throw, and not from a wrapper
            // that never called the function.
            EXPECT_EQ(calls, 1);
            ScriptObject* quiet =
                test::makeNativeFunction(top, [&](int32_t, Atom*) -> Atom { return kUndefinedAtom; });
            sampler("setSamplerCallback", {quiet->asAtom()});
            // The function returns undefined and the wrapper still answers true, so the answer
            // reports whether the call threw and not what it returned.
            EXPECT_EQ(core->sampler()->callback()->call(0, none), kTrueAtom);
            for (Atom cleared : {kNullObjectAtom, kUndefinedAtom}) {
              // A callback is set again in each round, so that each clearing value has something
              // to remove.
              sampler("setSamplerCallback", {quiet->asAtom()});
              sampler("setSamplerCallback", {cleared});
              EXPECT_EQ(core->sampler()->callback(), nullptr);
            }
          },
          local),
      "");
  test::clearNativeListeners();
}

}  // namespace
}  // namespace velmora
