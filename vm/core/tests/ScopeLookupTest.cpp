// Scope and definition lookup (vm/abc/ScopeLookup.h; here because it needs
// the traits fixture's typed classes): the search order over with-scopes,
// local and outer entries and the global object, attribute names, strict
// and non-strict misses, ambiguous definitions, and the one-time script
// initialisation, re-entrant and throwing.
#include "vm/abc/ScopeLookup.h"

#include <vector>

#include "vm/abc/AbcParser.h"
#include "vm/abc/BoxedEntry.h"
#include "vm/abc/MethodEnv.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/core/runtime/Domain.h"
#include "vm/core/runtime/DomainEnv.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/tests/ClassObjectFixture.h"
#include "vm/core/tests/ResolvedClass.h"

namespace velmora::test {
namespace {

// The switches and the counter through which a test talks to scriptBody. SetUp resets them before
// each test, and a test that runs a script sets them again just before its lookup.
struct ScriptRun {
  int runs = 0;
  bool throwIt = false;
  bool lookUpOwnName = false;
  // Borrowed, not owned: it points at a Multiname local to the test, which has to stay alive until
  // the script has run.
  const Multiname* ownName = nullptr;
  MethodEnv* env = nullptr;
};
// Global because the script body is handed over as a plain function pointer, which can capture
// nothing from the test.
ScriptRun gRun;

// Counts the run before doing anything else, so a run that throws and a run entered a second time
// both show up in gRun.runs.
ArgumentSlot scriptBody(MethodEnv*, int32_t, ArgumentSlot*) {
  ++gRun.runs;
  // This lookup names the very script that is running. If it started the script again instead of
  // answering, the body would come back here without end.
  if (gRun.lookUpOwnName) findGlobalDefinition(gRun.env, *gRun.ownName);
  // The id -1 stands apart from the error numbers tested here and from 0, which is what a call
  // that raised nothing yields.
  if (gRun.throwIt) throw RaisedError{-1, "script threw"};
  return kUndefinedAtom;
}

class ScopeLookupTest : public ClassObjectTest {
 protected:
  void SetUp() override {
    ClassObjectTest::SetUp();
    gRun = {};
    const uint32_t boundName = block.qname(publicNs, "Bound");
    // Made before Bound's record is begun, because writing a name puts its text into the block at
    // once and would otherwise land between the record and its slot.
    xName = block.qname(publicNs, "x");
    const uint32_t boundRecord = block.instance(boundName, 0, 0, {});
    // The trait count belongs directly behind its instance record: one trait here, the slot x that
    // follows, and zero for the two classes below.
    block.u30(1);
    block.slot(xName, 0, 0);
    const uint32_t dynName = block.qname(publicNs, "Dyn");
    const uint32_t dynRecord = block.instance(dynName, 0, 0, {});
    block.u30(0);
    const uint32_t holderName = block.qname(publicNs, "Holder");
    const uint32_t holderRecord = block.instance(holderName, 0, 0, {});
    block.u30(0);
    const uint32_t scriptRecord = methodRecord();
    finish();
    bound = makeClass(boundName, boundRecord, false);
    dyn = makeClass(dynName, dynRecord, true);
    holder = makeClass(holderName, holderRecord, false);
    scriptMethod = addMethod(scriptRecord);
    scriptMethod->setNativeImpl(&scriptBody, nullptr, 0);
    scriptMethod->bindToTraits(holder);
    // A starting value: chain() puts a new type chain here whenever it is called, the first time a
    // few lines below for env.
    holder->declaringScope = ScopeTypeChain::createEmpty(gc, holder);
    holderVTable = hold(VTable::create(gc, holder, nullptr, toplevel));
    domain = hold(new (gc) Domain(core, nullptr));
    domainEnv = hold(new (gc) DomainEnv(core, domain, nullptr));
    abcEnv = hold(AbcEnv::create(gc, pool, domainEnv, nullptr, 4));
    env = hold(MethodEnv::create(gc, scriptMethod, chain({})));
    // Three kinds of object tell the search steps apart: boundObject has x as a slot in its
    // traits, withObject has x as a dynamic property its traits know nothing about, and global has
    // just a dynamic g.
    boundObject = object(bound);
    withObject = object(dyn);
    withObject->setAtomProperty(key("x"), makeIntAtom(1));
    global = object(dyn);
    global->setAtomProperty(key("g"), makeIntAtom(2));
  }

  Traits* makeClass(uint32_t mn, uint32_t record, bool isDynamic) {
    return hold(resolvedClass(pool, toplevel, mn, record, nullptr, isDynamic));
  }
  ScriptObject* object(Traits* t) {
    ScriptObject* o = ScriptObject::createPlain(hold(VTable::create(gc, t, nullptr, toplevel)), nullptr);
    // The count stands for the reference the test keeps in a C++ pointer, which the reference
    // counting can't see by itself.
    gc::rcIncrement(o);
    return hold(o);
  }
  Atom key(const char* name) { return core->internLatin1(name)->asAtom(); }

  struct Entry {
    ScriptObject* object;
    bool with;
  };
  // An outer chain of the holder's code over the entries, outermost first;
  // each entry is declared with its object's own traits.
  ScopeChain* chain(std::vector<Entry> entries) {
    std::vector<uintptr_t> words;
    // An entry word is the traits pointer with its low bit used as the with flag, which works
    // because aligned pointers leave that bit clear. {W, true} becomes the address of W's traits
    // plus 1.
    for (const Entry& e : entries) words.push_back(uintptr_t(e.object->traits()) | (e.with ? 1 : 0));
    ScopeTypeChain* types =
        ScopeTypeChain::create(gc, holder, nullptr, words.data(), uint32_t(words.size()), nullptr, nullptr);
    // The holder remembers the type chain of the latest call, so whoever needs an earlier one has
    // to put it back, as script() does.
    holder->declaringScope = types;
    ScopeChain* scope = hold(ScopeChain::create(gc, holderVTable, abcEnv, types, nullptr, nullptr));
    for (uint32_t i = 0; i < entries.size(); ++i) scope->setScope(i, entries[i].object->asAtom());
    return scope;
  }
  // A script of the holder; its global object is made when it first runs.
  ScriptMethodEnv* script() {
    // Puts back the type chain that belongs to env's scope, so that the holder's declared scope
    // and the scope given to the script agree whichever chain was built last.
    holder->declaringScope = const_cast<ScopeTypeChain*>(env->scope()->scopeTypeChain);
    return hold(ScriptMethodEnv::create(gc, scriptMethod, env->scope()));
  }
  Multiname name(const char* text, bool attribute = false) {
    return Multiname(nsAt(publicNs), core->internLatin1(text), attribute);
  }

  uint32_t xName = 0;
  Traits *bound = nullptr, *dyn = nullptr, *holder = nullptr;
  VTable* holderVTable = nullptr;
  MethodInfo* scriptMethod = nullptr;
  Domain* domain = nullptr;
  DomainEnv* domainEnv = nullptr;
  AbcEnv* abcEnv = nullptr;
  MethodEnv* env = nullptr;
  ScriptObject *boundObject = nullptr, *withObject = nullptr, *global = nullptr;
};

// Each row places x as a binding (B), as a dynamic property (W) or not at all (G) and states which
// object wins. Entry 0 of the outer chain, or of the local entries when there is no outer chain,
// plays the global: its slots are not consulted, which is why B alone misses x strictly.
TEST_F(ScopeLookupTest, SearchOrder) {
  ScriptObject* const G = global;
  ScriptObject* const B = boundObject;
  ScriptObject* const W = withObject;
  struct Case {
    const char* what;
    std::vector<Entry> outer;
    std::vector<ScriptObject*> local;
    // Local entries from this index upward are with-scopes, whose dynamic properties count too.
    // With {G, B, W} and 2 just W is one, and it beats the binding on B below it.
    int32_t withBase;  // index into local, -1 for none
    const char* name;
    bool attribute;
    // Decides what a miss does: strictly it raises 1065, otherwise it yields the global object, or
    // undefined for an attribute name.
    bool strict;
    Atom expected;  // when id is 0
    int32_t id;     // the error expected
  } cases[] = {
      {"a binding on a local entry", {}, {G, B}, -1, "x", false, true, B->asAtom(), 0},
      {"a dynamic property of a plain local entry is not looked at",
       {},
       {G, W},
       -1,
       "x",
       false,
       false,
       G->asAtom(),
       0},
      {"the same entry as a with-scope is", {}, {G, W}, 1, "x", false, false, W->asAtom(), 0},
      {"with-scopes come before bindings", {}, {G, B, W}, 2, "x", false, true, W->asAtom(), 0},
      {"the bottom entry is bound with an outer chain",
       {{G, false}},
       {B},
       -1,
       "x",
       false,
       true,
       B->asAtom(),
       0},
      {"without one it is only the global", {}, {B}, -1, "x", false, true, 0, 1065},
      {"outer inner binding beats outer with",
       {{G, false}, {W, true}, {B, false}},
       {},
       -1,
       "x",
       false,
       true,
       B->asAtom(),
       0},
      {"outer inner with beats outer binding",
       {{G, false}, {B, false}, {W, true}},
       {},
       -1,
       "x",
       false,
       true,
       W->asAtom(),
       0},
      {"outer entry 0 is not bound", {{B, false}}, {}, -1, "x", false, false, B->asAtom(), 0},
      {"outer entry 0 strictly", {{B, false}}, {}, -1, "x", false, true, 0, 1065},
      {"a property of the global", {{G, false}, {B, false}}, {}, -1, "g", false, true, G->asAtom(), 0},
      {"a miss gives the global", {{G, false}}, {B}, -1, "nothing", false, false, G->asAtom(), 0},
      {"a strict miss", {{G, false}}, {B}, -1, "nothing", false, true, 0, 1065},
      {"an attribute miss", {{G, false}}, {}, -1, "g", true, false, kUndefinedAtom, 0},
      {"a strict attribute miss", {{G, false}}, {}, -1, "g", true, true, 0, 1065},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ScopeChain* outer = chain(k.outer);
    std::vector<Atom> local;
    for (ScriptObject* o : k.local) local.push_back(o->asAtom());
    const Multiname n = name(k.name, k.attribute);
    Atom found = 0;
    const RaisedError e = raised([&] {
      // The index becomes a pointer into the same array, and null says that no local entry is a
      // with-scope.
      found = findPropertyOnScopeChain(env, outer, local.data(), int32_t(local.size()), n, k.strict,
                                       k.withBase < 0 ? nullptr : local.data() + k.withBase);
    });
    EXPECT_EQ(e.id, k.id) << e.arg;
    // When an error was raised, found still has its initial 0 and says nothing, so the result is
    // compared for successful rows alone.
    if (k.id == 0) {
      EXPECT_EQ(found, k.expected);
    }
  }
}

TEST_F(ScopeLookupTest, WithPropertyOfNullAndUndefined) {
  const Multiname n = name("x");
  EXPECT_EQ(raised([&] { findWithProperty(env, kNullObjectAtom, n); }).id, 1009);
  EXPECT_EQ(raised([&] { findWithProperty(env, kUndefinedAtom, n); }).id, 1010);
  // The global has g but no x. A with-scope without the property answers the null atom and raises
  // nothing, so a search can go on to the next scope.
  EXPECT_EQ(findWithProperty(env, global->asAtom(), n), kNullObjectAtom);
}

TEST_F(ScopeLookupTest, ScriptInitialiserRunsOnceEvenWhenItThrowsOrLooksItselfUp) {
  for (bool throwIt : {false, true}) {
    SCOPED_TRACE(throwIt ? "throwing" : "returning");
    // Every round uses its own name, so the second can't be answered by the script registered in
    // the first.
    const Multiname defined = name(throwIt ? "thrower" : "returner");
    ScriptMethodEnv* s = script();
    domainEnv->addScript(defined.name(), defined.namespaceOrNull(), s);
    // Fields left out, the run count among them, go back to their defaults. This must come before
    // the lookup that starts the script.
    gRun = {.throwIt = throwIt, .lookUpOwnName = true, .ownName = &defined, .env = env};
    Atom found = kUndefinedAtom;
    const RaisedError first = raised([&] { found = findGlobalDefinition(env, defined); });
    EXPECT_EQ(first.id, throwIt ? -1 : 0);
    // The global object exists even after the throwing run, and the later lookups depend on that.
    ASSERT_NE(s->global(), nullptr);
    const Atom itsGlobal = s->global()->asAtom();
    if (!throwIt) {
      EXPECT_EQ(found, itsGlobal);
    }
    EXPECT_EQ(gRun.runs, 1);
    // A second lookup answers with the stored global and starts nothing. For the thrower this
    // means the error is reported once and later lookups succeed.
    EXPECT_EQ(findGlobalDefinition(env, defined), itsGlobal);
    // The object passed in has no property of that name, so the answer comes from the definitions
    // instead.
    EXPECT_EQ(findGlobalProperty(env, global->asAtom(), defined), itsGlobal);
    EXPECT_EQ(gRun.runs, 1);
  }
  EXPECT_EQ(raised([&] { findGlobalDefinition(env, name("undefinedName")); }).id, 1065);
  // A name with no text is not treated as a missing definition: the result is the null atom, not
  // error 1065.
  EXPECT_EQ(findGlobalProperty(env, global->asAtom(), Multiname()), kNullObjectAtom);
}

TEST_F(ScopeLookupTest, TwoMatchingDefinitionsAreAmbiguousFromAChildDomain) {
  Namespace* a = core->internNamespace(core->newNamespace(core->internLatin1("a")));
  Namespace* b = core->internNamespace(core->newNamespace(core->internLatin1("b")));
  String* d = core->internLatin1("d");
  // Each script() call makes a separate environment, so a::d and b::d lead to two different
  // scripts.
  domainEnv->addScript(d, a, script());
  domainEnv->addScript(d, b, script());
  // The child registers nothing itself, so both matches can be found just by going on to the
  // parent.
  auto* childEnv = hold(new (gc) DomainEnv(core, hold(new (gc) Domain(core, domain)), domainEnv));
  AbcEnv* childAbc = hold(AbcEnv::create(gc, pool, childEnv, nullptr, 4));
  ScopeChain* childScope =
      hold(ScopeChain::create(gc, holderVTable, childAbc, env->scope()->scopeTypeChain, nullptr, nullptr));
  MethodEnv* child = hold(MethodEnv::create(gc, scriptMethod, childScope));
  NamespaceSet* both = NamespaceSet::create(gc, 2);
  both->initAt(0, a);
  both->initAt(1, b);
  hold(both);
  // One name with two candidate namespaces: a and b each supply a match for d, and neither takes
  // precedence.
  const Multiname n(both, d);
  const RaisedError e = raised([&] { findGlobalDefinition(child, n); });
  EXPECT_EQ(e.id, 1008);
  EXPECT_EQ(raised([&] { findGlobalProperty(child, global->asAtom(), n); }).id, 1008);
  // The ambiguity is reported before either script is started, so a failed lookup has no side
  // effects.
  EXPECT_EQ(gRun.runs, 0);
}

}  // namespace
}  // namespace velmora::test
