// Method descriptions: the naming table, signature records and their
// rebuild after a collection, the function rule, first-call outcomes, the
// profiling entry of a profiled core's natives and class binding.
#include "vm/abc/tests/AbcFixture.h"

#include <vector>

#include "gc/roots/GCWeakRef.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodSignature.h"
#include "vm/core/debug/Profiler.h"
#include "vm/core/errors/StackTrace.h"
#include "vm/core/traits/QCache.h"

namespace velmora::test {
namespace {

using MethodInfoTest = AbcTest;

// A method's name is put together from its own name, its getter or setter flag, the traits it is
// bound to and whether it is their initializer. Each method below stands for one such combination.
TEST_F(MethodInfoTest, NamingTable) {
  TestBlock block;
  const uint32_t prop = block.string("prop");
  const uint32_t m = block.string("m");
  // Each call adds one method and gives back its id, counted from 0. A name of 0 means the method
  // has no name of its own.
  auto add = [&](uint32_t name) { return block.method({.types = {0}, .name = name}); };
  const uint32_t getter = add(prop), setter = add(prop), plain = add(m), cinit = add(0), script = add(0),
                 ctor = add(0), loose = add(m), anonymous = add(0);
  PoolObject* pool = block.build(core);
  Traits* instance = makeTraits(pool, "Foo", kBuiltinOther);
  Traits* classSide = makeTraits(pool, "Foo$", kBuiltinOther, kTraitsClass);
  Traits* global = makeTraits(pool, "global", kBuiltinOther, kTraitsScript);
  auto method = [&](uint32_t i) { return pool->methods[i]; };
  method(getter)->setFlags(MethodInfo::IS_GETTER);
  method(setter)->setFlags(MethodInfo::IS_SETTER);
  // Only bound methods get a prefix from their traits. The loose one is left out here and so keeps
  // the bare name "m".
  for (uint32_t i : {getter, setter, plain, ctor}) method(i)->bindToTraits(instance);
  method(cinit)->bindToTraits(classSide);
  method(script)->bindToTraits(global);
  // Being the init of its traits is what names a nameless method, and the kind of traits picks the
  // form: "Foo$" gives "Foo$cinit", "global" gives "global$init", and an instance initializer
  // takes just the type's name.
  classSide->init = method(cinit);
  global->init = method(script);
  instance->init = method(ctor);
  // These are made directly rather than through the block, so the pool has no name data for them
  // and the id is all there is to print. An id of -1 gives two dashes, the separator and the sign.
  MethodInfo* unnamed = MethodInfo::create(pool, 77, nullptr, 0);
  MethodInfo* withoutId = MethodInfo::create(pool, -1, nullptr, 0);
  MethodInfo* activationInit = MethodInfo::create(pool, -1, nullptr, 0);
  Traits* activation = makeTraits(pool, "act", kBuiltinOther, kTraitsActivation);
  activationInit->bindToTraits(activation);
  activation->init = activationInit;

  const std::pair<MethodInfo*, const char*> cases[] = {
      {method(getter), "Foo/get prop"},
      {method(setter), "Foo/set prop"},
      {method(plain), "Foo/m"},
      {method(cinit), "Foo$cinit"},
      {method(script), "global$init"},
      {method(ctor), "Foo"},
      {method(loose), "m"},
      {method(anonymous), "<anonymous>"},
      {unnamed, "MethodInfo-77"},
      {withoutId, "MethodInfo--1"},
      {activationInit, "act"},
  };
  for (auto [info, expected] : cases) EXPECT_EQ(text(info->getMethodName()), expected);
  // With names switched off even a named getter falls back to its id, which is 0 because it was
  // added first.
  core->methodNamesEnabled = false;
  EXPECT_EQ(text(method(getter)->getMethodName()), "MethodInfo-0");
}

class MethodSignatureTest : public AbcTest {
 protected:
  // gtest constructs the fixture before it calls SetUp(), so the mode is already chosen when the
  // collector is set up.
  MethodSignatureTest() { mode = gc::kGCModeIncremental; }
};

// The signature record is only weakly held and can be collected at any time it is not cached. A
// rebuilt record has to match the first in each compared field, or callers would see the method
// change.
TEST_F(MethodSignatureTest, RebuiltAfterCollectionEqualsTheFirst) {
  TestBlock block;
  const uint32_t pub = block.ns(kConstantPackageNamespace, 0);
  const uint32_t number = block.qname(pub, "Number"), integer = block.qname(pub, "int");
  const uint32_t str = block.qname(pub, "String");
  const uint32_t seven = block.integer(7);
  // The first type is the result, here String, and the parameters follow: Number, then int. The
  // single option gives the last parameter its default of 7.
  const uint32_t index = block.method({.types = {str, number, integer},
                                       .flags = MethodInfo::HAS_OPTIONAL,
                                       .options = {{seven, kConstantInt}},
                                       .hasBody = true,
                                       .body = {3, 4, 1, 3}});
  struct Held {
    PoolObject* pool;
    MethodInfo* method;
    QCache* cache;
  };
  // The struct lies outside the collected heap, so its pointers keep objects alive only through
  // the root made next. It starts zeroed because the root covers it before its fields are set.
  auto* held = static_cast<Held*>(std::calloc(1, sizeof(Held)));
  auto* root = new gc::GCRoot(gc, held, sizeof(Held));
  held->pool = block.build(core);
  held->method = held->pool->methods[index];
  // Detaching the cache from the core would leave it unreferenced, so the rooted struct holds it
  // until it is put back.
  held->cache = core->msCache;
  core->msCache = nullptr;  // only the method's weak reference holds the record
  Traits* types[] = {makeTraits(held->pool, "Number", kBuiltinNumber),
                     makeTraits(held->pool, "int", kBuiltinInt),
                     makeTraits(held->pool, "String", kBuiltinString)};
  // The signature refers to its types by name, so they must be registered in the pool before the
  // first record is built.
  for (Traits* t : types) held->pool->addNamedClass(t->name(), t->ns(), t);

  // Fields are copied out as plain words, so the first record's contents can still be compared
  // after the record itself is gone. Equal pointers here mean the same traits and the same code.
  auto snapshot = [&] {
    MethodSignatureRecord* ms = held->method->getMethodSignature(toplevel);
    return std::vector<uintptr_t>{
        uintptr_t(ms->returnTraits),  uintptr_t(ms->codeStart),      uintptr_t(ms->paramCount),
        uintptr_t(ms->optionalCount), uintptr_t(ms->argAreaSize),    ms->flagsCopy,
        uintptr_t(ms->maxStack),      uintptr_t(ms->localCount),     uintptr_t(ms->scopeDepth),
        uintptr_t(ms->frameSize),     uintptr_t(ms->paramTraits(1)), uintptr_t(ms->paramTraits(2)),
        ms->defaultValue(2)};
  };
  const std::vector<uintptr_t> first = snapshot();
  EXPECT_EQ(first[0], uintptr_t(types[2]));
  // The receiver takes a slot as well, so two parameters make three slots.
  EXPECT_EQ(first[4], 3 * kArgumentSlotBytes);
  EXPECT_EQ(first[9], 10u);  // 4 locals + 2 scopes + 3 stack, rounded up to even
  // Parameters are counted from 1, since 0 is the receiver. The pool integer is delivered boxed,
  // as an atom.
  EXPECT_EQ(first[12], makeIntAtom(7));
  gc->collect(false);
  // This proves that the record really was collected. Without it the second snapshot could read
  // the old record and show nothing about rebuilding.
  EXPECT_EQ(held->method->signatureRef()->get(), nullptr);
  EXPECT_EQ(snapshot(), first);

  // The order matters: the cache goes back to the core while the root still keeps it alive, and
  // the memory is freed only after the root that covers it is deleted.
  core->msCache = held->cache;
  delete root;
  std::free(held);
}

// Turning a method into a function loosens its signature only when no parameter is typed. Untyped
// parameters become optional with undefined as default, while a typed one keeps the signature as
// declared.
TEST_F(MethodInfoTest, FunctionRule) {
  TestBlock block;
  const uint32_t pub = block.ns(kConstantPackageNamespace, 0);
  const uint32_t typed = block.qname(pub, "int");
  const uint32_t none = block.method({.types = {0}});
  const uint32_t loose = block.method({.types = {0, 0, 0}});
  const uint32_t strict = block.method({.types = {0, typed}});
  const uint32_t bound = block.method({.types = {0}});
  PoolObject* pool = block.build(core);
  Traits* intT = makeTraits(pool, "int", kBuiltinInt);
  pool->addNamedClass(intT->name(), intT->ns(), intT);
  Traits* outer = makeTraits(pool, "Outer", kBuiltinOther);
  ScopeTypeList* list = ScopeTypeChain::createEmpty(gc, outer);
  // addedFlags names what the conversion must set beyond FUNCTION_METHOD and RESOLVED, and
  // optional is the number of parameters that end up with a default.
  struct Case {
    uint32_t method;
    uint32_t addedFlags;
    int32_t optional;
  };
  const uint32_t allOptional =
      MethodInfo::ALL_OPTIONAL | MethodInfo::HAS_OPTIONAL | MethodInfo::IGNORE_EXTRA_ARGS;
  for (const Case& c :
       {Case{none, MethodInfo::IGNORE_EXTRA_ARGS, 0}, Case{loose, allOptional, 2}, Case{strict, 0, 0}}) {
    MethodInfo* info = pool->methods[c.method];
    // The function takes its declaring traits from the scope list, so the result is the list's
    // traits.
    EXPECT_EQ(info->makeFunctionMethod(toplevel, list), outer);
    // The mask keeps every flag the rule may touch, so the comparison also fails on a flag too
    // many: the method with an int parameter must show none of the three in allOptional.
    EXPECT_EQ(info->flags() & (allOptional | MethodInfo::FUNCTION_METHOD | MethodInfo::RESOLVED),
              c.addedFlags | MethodInfo::FUNCTION_METHOD | MethodInfo::RESOLVED);
    MethodSignatureRecord* ms = info->getMethodSignature();
    EXPECT_EQ(ms->optionalCount, c.optional);
    // For the method with two untyped parameters this checks defaults 0 and 1. The other two have
    // no defaults and skip the loop.
    for (int32_t k = 0; k < c.optional; ++k) EXPECT_EQ(ms->defaultAt(k), kUndefinedAtom);
  }
  // This method is declared just like the first one. The binding alone makes it unfit to become a
  // function, because it already has declaring traits.
  pool->methods[bound]->bindToTraits(outer);
  EXPECT_EQ(thrown([&] { pool->methods[bound]->makeFunctionMethod(toplevel, list); }),
            "VerifyError: Error #1107");
}

TEST_F(MethodInfoTest, FirstCallOutcomes) {
  TestBlock block;
  const uint32_t pub = block.ns(kConstantPackageNamespace, 0);
  const uint32_t number = block.qname(pub, "Number");
  // The method has neither a body nor a native implementation, so there is nothing the first call
  // could resolve it to.
  const uint32_t noBody = block.method({.types = {0}, .name = block.string("f")});
  // A valid body (returnvoid) that the first call verifies.
  const uint32_t noCode =
      block.method({.types = {number, 0, 0}, .hasBody = true, .body = {1, 3, 0, 1}, .code = {0x47}});
  PoolObject* pool = block.build(core);
  Traits* numberT = makeTraits(pool, "Number", kBuiltinNumber);
  core->builtinTraits().traits[kBuiltinNumber] = numberT;
  pool->addNamedClass(numberT->name(), numberT->ns(), numberT);

  MethodInfo* bodiless = pool->methods[noBody];
  // A null scope is accepted here because the method is not bound to any traits.
  MethodEnv* env = MethodEnv::create(gc, bodiless, nullptr);
  EXPECT_EQ(thrown([&] { env->call(0, nullptr); }), "VerifyError: Error #1001");
  // A failed resolution installs nothing: both the entry and the invoker still resolve on the next
  // call, which would therefore fail in the same way.
  EXPECT_EQ(bodiless->entry(), &MethodInfo::resolveOnFirstCall);
  EXPECT_EQ(bodiless->invoker(), &MethodInfo::resolveOnFirstInvoke);

  MethodInfo* codeless = pool->methods[noCode];
  // Verification needs a declaring type; as its initializer the method
  // needs no declaring scope.
  RuntimeScopeChain* chain = scopeOnToplevel(codeless);
  codeless->declaringTraits()->init = codeless;
  MethodEnv* env2 = MethodEnv::create(gc, codeless, chain);
  // Slot 0 is the receiver and is not part of the count passed to the invoker, so four atoms stand
  // for up to three arguments.
  Atom atoms[4] = {kUndefinedAtom, kUndefinedAtom, kUndefinedAtom, kUndefinedAtom};
  // Verification succeeds, so this error comes from the call itself: three arguments are given for
  // two parameters that accept no extras.
  EXPECT_EQ(thrown([&] { codeless->invoker()(env2, 3, atoms); }), "ArgumentError: Error #1063");
  // The Number result selects the Double form of the entry. It is in place although the call
  // threw, as resolution had finished before the arguments were checked.
  EXPECT_EQ(codeless->entry(), &MethodInfo::noCodeEntryDouble);
  EXPECT_EQ(codeless->invoker(), &MethodInfo::noCodeInvoker);
  // Two arguments match the signature, so the call gets past the count check and fails for want of
  // code.
  EXPECT_EQ(thrown([&] { codeless->invoker()(env2, 2, atoms); }), "VerifyError: Error #1107");
  // The entry fails without touching the arguments, which is why a null pointer can go with a
  // count of 2.
  EXPECT_EQ(thrown([&] { env2->call(2, nullptr); }), "VerifyError: Error #1107");
}

// A method without code whose parameter is typed coerces the arguments it
// is given under its own declaring scope before it fails with #1107.
TEST_F(MethodInfoTest, TypedCodelessInvokerCoercesBeforeItFails) {
  TestBlock block;
  const uint32_t pub = block.ns(kConstantPackageNamespace, 0);
  const uint32_t foo = block.qname(pub, "Foo");
  // The body declares two locals, enough for the receiver and the one parameter of type Foo.
  const uint32_t typed =
      block.method({.types = {0, foo}, .hasBody = true, .body = {1, 2, 0, 1}, .code = {0x47}});
  PoolObject* pool = block.build(core);
  Traits* fooT = makeTraits(pool, "Foo", kBuiltinOther);
  pool->addNamedClass(fooT->name(), fooT->ns(), fooT);

  MethodInfo* codeless = pool->methods[typed];
  RuntimeScopeChain* chain = scopeOnToplevel(codeless);
  Traits* owner = codeless->declaringTraits();
  owner->init = codeless;
  // Coercing to Foo needs a scope to resolve the type in, so the owner gets the chain's type list.
  // The cast is needed because the chain exposes that list as const.
  owner->declaringScope = const_cast<ScopeTypeChain*>(chain->scopeTypeChain);
  MethodEnv* env = MethodEnv::create(gc, codeless, chain);
  // Slot 0 is the receiver and slot 1 the argument. The integer 5 is not a Foo, so coercion stops
  // the call with #1034 before #1107 can be raised.
  Atom wrong[2] = {kUndefinedAtom, makeIntAtom(5)};
  EXPECT_EQ(thrown([&] { codeless->invoker()(env, 1, wrong); }), "TypeError: Error #1034");
  EXPECT_EQ(codeless->invoker(), &MethodInfo::noCodeInvokerTyped);
  // Null is a valid value for a class type, so it passes the coercion and the call gets as far as
  // the failure for having no code.
  Atom null[2] = {kUndefinedAtom, kNullObjectAtom};
  EXPECT_EQ(thrown([&] { codeless->invoker()(env, 1, null); }), "VerifyError: Error #1107");
}

// A profiler that records the entries and catches it hears of.
struct RecordingProfiler final : Profiler {
  void methodEntry(MethodInfo* method) override { entered.push_back(method); }
  void exceptionCaught(MethodInfo* method) override { caught.push_back(method); }
  bool enabled() const override { return wantsData; }
  std::vector<MethodInfo*> entered, caught;
  // The test turns this off halfway. Entries go on being reported either way, and only the reports
  // of catches depend on it.
  bool wantsData = true;
};

// What the natives below do: the inner one notes the call stack's head and
// throws when asked; the outer one calls the inner one inside a catch.
struct NativeCalls {
  AvmCore* core = nullptr;
  MethodEnv* inner = nullptr;
  const MethodInfo* innerHead = nullptr;  // the call stack's head inside the inner native
  bool innerThrows = false;
  bool landed = false;
};
// Natives are plain functions with no room for captured state, so they reach the test's data
// through this pointer. It must be set before the first call.
NativeCalls* g_calls = nullptr;  // the running test's

ArgumentSlot innerNative(MethodEnv*, int32_t, ArgumentSlot*) {
  // The call stack can be empty, in which case null is noted instead of a method.
  g_calls->innerHead = g_calls->core->callStack ? g_calls->core->callStack->info : nullptr;
  if (g_calls->innerThrows) {
    auto* exception = new (g_calls->core->gc()) Exception(makeIntAtom(7), nullptr);
    // Control leaves for the innermost exception frame and does not come back, so the return below
    // is reached only when nothing is thrown.
    exceptionFrameThrow(g_calls->core->exceptionFrame, exception);
  }
  return argumentSlotFromWord(0);
}

ArgumentSlot outerNative(MethodEnv*, int32_t, ArgumentSlot*) {
  // Neither lambda captures anything, and both go through g_calls. The handler only notes that the
  // throw landed, after which the outer native returns normally.
  runProtected(
      g_calls->core, [] { g_calls->inner->call(0, nullptr); }, [](Exception*) { g_calls->landed = true; });
  return argumentSlotFromWord(0);
}

// A profiled core's natives enter through the profiling wrappers (the
// Double form for a Number result): each runs with its call on the call
// stack and its entry told to the profiler, and the stack is as before
// once it returns. A throw that lands in a catch of the outer native tells
// a profiler that wants data the outer method, and one that wants none
// nothing.
TEST_F(MethodInfoTest, AProfiledCoresNativesEnterThroughTheProfilingWrappers) {
  auto* profiler = new (gc) RecordingProfiler;
  // This has to be set before initBuiltinPool(), and the assertion after that call confirms that
  // the core took this profiler.
  core->profilerToMake = profiler;
  core->initBuiltinPool(0);
  ASSERT_EQ(core->profiler(), profiler);
  TestBlock block;
  const uint32_t pub = block.ns(kConstantPackageNamespace, 0);
  const uint32_t number = block.qname(pub, "Number");
  // Inner is declared to return Number and outer has no type, so that between them they cover both
  // forms of the wrapper.
  const uint32_t innerId = block.method({.types = {number}, .name = block.string("inner")});
  const uint32_t outerId = block.method({.types = {0}, .name = block.string("outer")});
  PoolObject* pool = block.build(core);
  Traits* numberT = makeTraits(pool, "Number", kBuiltinNumber);
  core->builtinTraits().traits[kBuiltinNumber] = numberT;
  pool->addNamedClass(numberT->name(), numberT->ns(), numberT);
  MethodInfo* inner = pool->methods[innerId];
  MethodInfo* outer = pool->methods[outerId];
  inner->setNativeImpl(&innerNative, nullptr, 0);
  outer->setNativeImpl(&outerNative, nullptr, 0);
  // Only the first two members are given. The rest keep their defaults, so the first call does not
  // throw.
  NativeCalls calls{core, MethodEnv::create(gc, inner, scopeOnToplevel(inner))};
  MethodEnv* outerEnv = MethodEnv::create(gc, outer, scopeOnToplevel(outer));
  g_calls = &calls;

  // Called with no outer native and no throw, this shows the plain case: pushed on entry, reported
  // once and popped on return.
  calls.inner->call(0, nullptr);
  EXPECT_EQ(inner->entry(), &MethodInfo::debugEnterNativeDouble);
  EXPECT_EQ(calls.innerHead, inner) << "the native stands on the call stack";
  EXPECT_EQ(core->callStack, nullptr);
  EXPECT_EQ(profiler->entered, std::vector<MethodInfo*>{inner});

  calls.innerThrows = true;
  outerEnv->call(0, nullptr);
  EXPECT_EQ(outer->entry(), &MethodInfo::debugEnterNative);
  EXPECT_TRUE(calls.landed);
  // The throw starts in inner, but the report names outer, since that is the method whose catch
  // receives it.
  EXPECT_EQ(profiler->caught, std::vector<MethodInfo*>{outer}) << "the catching method";
  // Inner was left by the throw and not by a return, so its call record must be dropped when the
  // catch lands, or the stack would not be empty here.
  EXPECT_EQ(core->callStack, nullptr);

  profiler->wantsData = false;
  calls.landed = false;
  outerEnv->call(0, nullptr);
  EXPECT_TRUE(calls.landed);
  EXPECT_EQ(profiler->caught.size(), 1u) << "no catch told to a profiler that wants no data";
  // The list is one direct call of inner followed by two rounds of outer calling inner. The last
  // round is there too, although the profiler wanted no data by then.
  EXPECT_EQ(profiler->entered, (std::vector<MethodInfo*>{inner, outer, inner, outer, inner}));
  // The struct is a local of this test, so the global pointer must not outlive it.
  g_calls = nullptr;
}

TEST_F(MethodInfoTest, SecondBindingIsRefusedWithAWarningWhenVerbose) {
  TestBlock block;
  block.method({.types = {0}, .name = block.string("m")});
  PoolObject* pool = block.build(core);
  Traits* a = makeTraits(pool, "A", kBuiltinOther);
  Traits* b = makeTraits(pool, "B", kBuiltinOther);
  MethodInfo* info = pool->methods[0];
  // The warning is written only when the pool is verbose, so this has to be set before the second
  // binding.
  pool->verbose = 2;
  EXPECT_TRUE(info->bindToTraits(a));
  // The first binding wins: a second one returns false and leaves the declaring traits alone
  // instead of moving the method.
  EXPECT_FALSE(info->bindToTraits(b));
  EXPECT_EQ(info->declaringTraits(), a);
  EXPECT_TRUE(info->hasFlag(MethodInfo::BOUND_TO_CLASS | MethodInfo::BIND_ATTEMPTED));
  // The method's name is built from the traits it is bound to, so A shows up twice in the line and
  // the refused B not at all.
  EXPECT_EQ(console.out, "WARNING: method A/m was already bound to A\n");
}

}  // namespace
}  // namespace velmora::test
