// The byte-code parser: version and stub handling, the refusal of every
// kind of corrupt or illegal block with its VerifyError id, what a good
// block registers, and mutated blocks that may only ever be refused.
#include "vm/abc/tests/AbcParserFixture.h"

#include <algorithm>
#include <functional>
#include <random>

#include "vm/abc/MethodInfo.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/names/MultinameHashtable.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/runtime/Domain.h"
#include "vm/core/traits/QCache.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/traits/TraitsMetadata.h"

namespace velmora::test {
namespace {

// Builds blocks by hand, runs them through AbcParser::decodeAbc and checks either the pool that
// comes out or the VerifyError id the parse ends with. Most tests start from fixtureBlock(),
// change the writer's records or the written bytes, and wrap the result in a CompiledBlock whose
// descriptor reaches the parser through a binding or, for a stub, through the core's list. That
// descriptor points into the CompiledBlock's own vectors, so the block has to stay alive while its
// pool or cells are inspected. The parse() helper reduces each outcome to a number, 0 for a pool
// and -1 for an error that is no VerifyError. Bindings made by hand are released by the test that
// made them.
std::vector<uint8_t> bytesOf(std::initializer_list<uint8_t> list) { return list; }

// With no binding, the only input accepted here is a stub of exactly 24 bytes, four zeros and then
// the 20 digest bytes of a descriptor the core has been given.
TEST_F(ParserTest, VersionAndStubHandling) {
  Fixture f = fixtureBlock();
  CompiledBlock compiled = fixtureCompiled(f);
  core->setStubDescriptor(&compiled.descriptor);
  std::vector<uint8_t> wrongDigest = compiled.stub();
  // Only the last digest byte changes, from 0xB3 to 0xB2, so a comparison that stopped short of
  // all 20 bytes would accept this stub.
  wrongDigest.back() ^= 1;
  std::vector<uint8_t> longStub = compiled.stub();
  longStub.push_back(0);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int32_t id;
  };
  // A block opens with its minor and then its major version, both little-endian: 10 00 2E 00 is
  // 46.16 and 0F 00 2E 00 is 46.15. The first is a version the parser takes, so its 1107 comes
  // from the absent binding, while the second fails on the version itself with 1042.
  const Case cases[] = {
      {"three bytes", bytesOf({0x10, 0, 0x2E}), 1107},
      {"full block without binding", bytesOf({0x10, 0, 0x2E, 0}), 1107},
      {"version 46.15", bytesOf({0x0F, 0, 0x2E, 0}), 1042},
      {"unknown digest", wrongDigest, 1107},
      {"25-byte stub", longStub, 1107},
      {"the stored block itself", compiled.bytes, 1107},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(parse(c.bytes, nullptr), c.id);
  }
  // The thrown error carries just the id; the full message with its details goes to the console,
  // so the decoded version numbers can be checked only there.
  EXPECT_NE(console.out.find("Error #1042: Not an ABC file.  major_version=46 minor_version=15."),
            std::string::npos);

  PoolObject* pool = nullptr;
  const std::vector<uint8_t> stub = compiled.stub();
  ASSERT_EQ(parse(stub, nullptr, &pool), 0);
  EXPECT_EQ(pool->descriptor, &compiled.descriptor);
  // The pool reads the descriptor's stored block, not the stub it was found by, so those stored
  // bytes must live as long as the pool does.
  EXPECT_EQ(pool->bytes(), compiled.descriptor.abcBytes);
  ASSERT_EQ(pool->scripts.length(), 1u);
  // The parse fills the descriptor's script cell with the script's traits, which is how compiled
  // code can reach them.
  EXPECT_EQ(compiled.scriptCells[0], pool->scripts[0]);
  EXPECT_FALSE(pool->isBuiltin);
}

// A movie may carry several stubs: each names its block by digest among
// the core's list, whatever its place there; setting one block replaces
// the list, and null empties it.
TEST_F(ParserTest, EachStubFindsItsBlockAmongTheCoresList) {
  Fixture f = fixtureBlock();
  CompiledBlock fixture = fixtureCompiled(f);
  CompiledBlock empty(AbcWriter().write(), 0, 0, {});
  // Every CompiledBlock gets the same digest, A0 to B3, so without this change (A0 becomes 5F) the
  // two stubs would be identical and either could find the wrong block.
  empty.descriptor.digest[0] ^= 0xFF;
  struct Case {
    const char* what;
    std::vector<const AotAbcDescriptor*> list;
    const AotAbcDescriptor* fixtureFinds;  // null: the fixture's stub is refused
    const AotAbcDescriptor* emptyFinds;
  };
  const Case cases[] = {
      {"fixture, then empty",
       {&fixture.descriptor, &empty.descriptor},
       &fixture.descriptor,
       &empty.descriptor},
      {"empty alone", {&empty.descriptor}, nullptr, &empty.descriptor},
      {"none", {}, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Puts the fixture in the list first, so that the next call has something to replace. In the
    // case of the empty block alone, the fixture's stub is then refused only if the replacement
    // really dropped it.
    core->setStubDescriptor(&fixture.descriptor);
    core->setStubDescriptor(c.list.empty() ? nullptr : c.list.front());
    for (size_t i = 1; i < c.list.size(); ++i) core->addStubDescriptor(c.list[i]);
    // The empty block first: the fixture's definitions are registered once.
    for (const auto& [block, finds] :
         {std::pair{&empty, c.emptyFinds}, std::pair{&fixture, c.fixtureFinds}}) {
      PoolObject* pool = nullptr;
      // A null expectation stands for refusal with 1107. The fixture's stub is accepted in the
      // first case alone, so its classes are defined once during the test.
      ASSERT_EQ(parse(block->stub(), nullptr, &pool), finds ? 0 : 1107);
      if (finds) EXPECT_EQ(pool->descriptor, finds);
    }
  }
}

// Calls decodeAbc directly because parse() goes through thrown(), which would catch the error.
// With nothing to catch it, the refusal has to end the process, and EXPECT_DEATH looks for the id
// in what the dying process prints.
TEST_F(ParserTest, RefusalOutsideAnyFrameStopsWithAMessage) {
  const std::vector<uint8_t> bytes = {0x10, 0, 0x2E};
  auto* buffer = new (gc) ReadOnlyScriptBufferImpl(bytes.data(), bytes.size());
  EXPECT_DEATH((void)AbcParser::decodeAbc(core, buffer, nullptr, nullptr, nullptr, 1), "VerifyError #1107");
}

TEST_F(ParserTest, EmptyBlockWithBindingHasNoDefinitions) {
  // No methods and no scripts leave the method table and both cell arrays with length zero, where
  // data() may be null, so the parser has to get through the block without touching them.
  CompiledBlock compiled(AbcWriter().write(), 0, 0, {});
  AotBinding binding = movieBinding(compiled);
  PoolObject* pool = nullptr;
  ASSERT_EQ(parse(compiled.bytes, &binding, &pool), 0);
  EXPECT_EQ(pool->methods.length(), 0u);
  EXPECT_EQ(pool->classes.length(), 0u);
  EXPECT_EQ(pool->scripts.length(), 0u);
  aotBindingRelease(binding);
}

// A namespace set read from a block knows whether it holds the unnamed
// public namespace: names looked up through it must reach dynamic
// properties only then.
TEST_F(ParserTest, NamespaceSetsMarkTheUnnamedPublicNamespace) {
  AbcWriter w;
  const uint32_t empty = w.string("");
  const uint32_t pkg = w.string("pkg");
  const uint32_t unnamedPublic = w.ns(kConstantPackageNamespace, empty);
  const uint32_t packagePublic = w.ns(kConstantPackageNamespace, pkg);
  // Has the empty name but the package-internal kind, while packagePublic has the right kind but a
  // name. Each fails one half of the test, so a check of name or kind alone would show up below.
  const uint32_t packageInternal = w.ns(kConstantPackageInternalNs, empty);
  const uint32_t withPublic = w.nsSet({packagePublic, unnamedPublic});
  const uint32_t namedOnly = w.nsSet({packagePublic});
  const uint32_t internalOnly = w.nsSet({packageInternal});
  CompiledBlock compiled(w.write(), 0, 0, {});
  PoolObject* pool = parseMovie(compiled);
  ASSERT_NE(pool, nullptr) << lastError;
  EXPECT_TRUE(pool->cpoolNsSet[withPublic]->containsUnnamedPublic());
  EXPECT_FALSE(pool->cpoolNsSet[namedOnly]->containsUnnamedPublic());
  EXPECT_FALSE(pool->cpoolNsSet[internalOnly]->containsUnnamedPublic());
}

// A parse starts by emptying the traits-bindings and traits-metadata caches
// (the records live on while their traits use them, and are rebuilt when
// dropped).
TEST_F(ParserTest, AParseEmptiesTheBindingsAndMetadataCaches) {
  Fixture f = fixtureBlock();
  CompiledBlock compiled = fixtureCompiled(f);
  PoolObject* pool = parseMovie(compiled);
  ASSERT_NE(pool, nullptr) << lastError;
  // Class 2 is Derived. Its getter carries metadata, so asking for both records puts an entry in
  // each cache for the second parse to drop.
  Traits* derived = pool->classes[2]->itraits;
  TraitsBindings* bindings = derived->getTraitsBindings();
  TraitsMetadata* metadata = derived->getTraitsMetadata();
  ASSERT_GT(core->tbCache->count(), 0);
  ASSERT_GT(core->tmCache->count(), 0);

  // An empty block is enough, since the caches are emptied when a parse starts, whatever the block
  // contains.
  CompiledBlock empty(AbcWriter().write(), 0, 0, {});
  ASSERT_NE(parseMovie(empty), nullptr) << lastError;
  // What the caches hold now was built by the second parse.
  auto holds = [](const QCache* cache, const QCachedRecord* record) {
    // Looks for the record itself, because a count could not tell an old entry from one the second
    // parse added.
    for (const QCachedRecord* r = cache->head(); r; r = r->cacheLink) {
      if (r == record) return true;
    }
    return false;
  };
  EXPECT_FALSE(holds(core->tbCache, bindings));
  EXPECT_FALSE(holds(core->tmCache, metadata));
  // Getting the same pointer back shows that the record was reused and not rebuilt: leaving the
  // cache did not end its life.
  EXPECT_EQ(derived->getTraitsBindings(), bindings) << "still held by its traits while alive";
  EXPECT_EQ(derived->getTraitsMetadata(), metadata);
}

TEST_F(ParserTest, FixtureRegistersDefinitionsAndBindsMethods) {
  Fixture f = fixtureBlock();
  CompiledBlock compiled = fixtureCompiled(f);
  PoolObject* pool = parseMovie(compiled);
  ASSERT_NE(pool, nullptr) << lastError << console.out;

  ASSERT_EQ(pool->methods.length(), Fixture::kMethods);
  ASSERT_EQ(pool->classes.length(), 3u);
  Traits* base = pool->classes[0]->itraits;
  Traits* iface = pool->classes[1]->itraits;
  Traits* derived = pool->classes[2]->itraits;
  EXPECT_EQ(core->builtinTraits().traits[kBuiltinObject], base);  // the first class without base
  EXPECT_EQ(derived->base, base);
  EXPECT_TRUE(iface->isInterface());
  // Bit 0x01 of the class flags means sealed. Base has 0x01; Derived has 0x08, which announces its
  // protected namespace and leaves the sealed bit clear, so Derived is dynamic.
  EXPECT_FALSE(base->isDynamic());
  EXPECT_TRUE(derived->isDynamic());
  EXPECT_EQ(derived->protectedNamespace(), pool->cpoolNs[f.internal]);
  // Each class yields two traits: those of the class object, named with a trailing $ and final,
  // and those of its instances, reached through itraits.
  EXPECT_EQ(text(pool->classes[2]->name()), "Derived$");
  EXPECT_TRUE(pool->classes[2]->isFinal());
  EXPECT_EQ(pool->getNamedClass(Multiname(pool->cpoolNs[f.pkg], core->internLatin1("Derived"))), derived);
  EXPECT_NE(derived->metadataPos, nullptr);  // the script's class trait carries metadata

  MethodInfo* run = pool->methods[Fixture::kRun];
  MethodInfo* getter = pool->methods[Fixture::kGetter];
  MethodInfo* setter = pool->methods[Fixture::kSetter];
  EXPECT_EQ(run->declaringTraits(), base);
  // IS_FINAL comes from the trait and not from the method record. Kind 0x51 splits into method
  // (1), final (0x10) and metadata (0x40). The getter's 0x62 is getter (2), override (0x20) and
  // metadata (0x40), hence the override flag and no final flag below.
  EXPECT_EQ(run->flags() & (MethodInfo::IS_FINAL | MethodInfo::COMPILED | MethodInfo::NATIVE_ONLY |
                            MethodInfo::NATIVE_ENTRY | MethodInfo::NEEDS_DXNS),
            uint32_t(MethodInfo::IS_FINAL | MethodInfo::COMPILED | MethodInfo::NATIVE_ONLY |
                     MethodInfo::NATIVE_ENTRY | MethodInfo::NEEDS_DXNS));
  EXPECT_EQ(run->handler(), &compiledStandIn);
  EXPECT_TRUE(getter->hasFlag(MethodInfo::IS_GETTER));
  EXPECT_TRUE(getter->hasFlag(MethodInfo::IS_OVERRIDE));
  EXPECT_FALSE(getter->hasFlag(MethodInfo::IS_FINAL));
  EXPECT_TRUE(setter->hasFlag(MethodInfo::IS_SETTER));
  // A method that a trait binds is named by the trait; the accessors' method
  // records have no name of their own.
  EXPECT_EQ(text(run->getMethodName()), "pkg::Base/run");
  EXPECT_EQ(text(getter->getMethodName()), "pkg::Derived/get value");
  EXPECT_EQ(text(setter->getMethodName()), "pkg::Derived/set value");
  // Derived was written with iinit 5 and cinit 4, so method 5 initializes its instances and method
  // 4 the class object.
  EXPECT_EQ(pool->methods[5]->declaringTraits(), derived);
  EXPECT_EQ(derived->init, pool->methods[5]);
  EXPECT_EQ(pool->classes[2]->init, pool->methods[4]);

  MethodInfo* plain = pool->methods[Fixture::kPlain];
  EXPECT_TRUE(plain->hasFlag(MethodInfo::HAS_EXCEPTIONS));
  // Method 11 is not in the compiled set, so it keeps its stored body and gets no native entry;
  // its one handler record sets HAS_EXCEPTIONS.
  EXPECT_NE(plain->body(), nullptr);
  EXPECT_FALSE(plain->hasFlag(MethodInfo::NATIVE_ENTRY));
  MethodInfo* withActivation = pool->methods[Fixture::kActivation];
  ASSERT_NE(withActivation->activationTraits(), nullptr);
  // Activation cells are indexed by method, so slot 10 must hold the traits that method 10's body
  // declares.
  EXPECT_EQ(compiled.activationCells[Fixture::kActivation], withActivation->activationTraits());
  EXPECT_EQ(withActivation->activationTraits()->posType(), kTraitsActivation);

  ASSERT_EQ(pool->scripts.length(), 1u);
  EXPECT_EQ(compiled.scriptCells[0], pool->scripts[0]);
  EXPECT_EQ(pool->scripts[0]->init, pool->methods[Fixture::kScriptInit]);
  // The slot named hidden sits in a private namespace (kind 5), so the test looks it up in the
  // pool's private script table.
  EXPECT_EQ(pool->privateScriptMethods.length(), 1u);
  EXPECT_NE(
      pool->privateScripts.getByMultiname(Multiname(pool->cpoolNs[f.secret], core->internLatin1("hidden"))),
      MultinameHashtable::kNoBinding);
}

TEST_F(ParserTest, NativeMethodsNeedTheirEntry) {
  Fixture f = fixtureBlock();
  // Flag 0x20 marks the method as native. A movie binding has no natives to offer, so the parse
  // ends with 1079 before the missing activation is ever reported.
  f.w.methods[Fixture::kPlain].flags |= 0x20;
  CompiledBlock compiled = fixtureCompiled(f);
  AotBinding movie = movieBinding(compiled);
  EXPECT_EQ(parse(compiled.bytes, &movie), 1079);

  AotBinding builtin = aotBindingMake(core, &compiled.descriptor, Fixture::kMethods, 3);
  // The 6 is the adjustment that handlerAdjust() must return further down. The closing entry has
  // no function, and its index -1 names no method.
  const AotNativeMethodEntry natives[] = {{&compiledStandIn, 6, nullptr, int32_t(Fixture::kPlain)},
                                          {nullptr, 0, nullptr, -1}};
  aotBindingFillMethods(builtin, natives);
  PoolObject* pool = nullptr;
  // The plain method is native now: its stored body lacks an activation.
  EXPECT_EQ(parse(compiled.bytes, &builtin, &pool), 1067);
  // Flag 0x02 asks for an activation, which is what allows a native method to keep a stored body.
  f.w.methods[Fixture::kPlain].flags |= 0x02;
  CompiledBlock withActivation = fixtureCompiled(f);
  // The flag changed the written bytes, so the binding moves to the new block's descriptor and
  // keeps the native entries already filled in.
  builtin.descriptor = &withActivation.descriptor;
  ASSERT_EQ(parse(withActivation.bytes, &builtin, &pool), 0) << console.out;
  EXPECT_TRUE(pool->isBuiltin);
  MethodInfo* native = pool->methods[Fixture::kPlain];
  EXPECT_EQ(native->handler(), &compiledStandIn);
  EXPECT_EQ(native->handlerAdjust(), 6);
  // The handler came from the native entries and not from the descriptor's method table, so the
  // method is NATIVE_ONLY without being COMPILED.
  EXPECT_FALSE(native->hasFlag(MethodInfo::COMPILED));
  EXPECT_TRUE(native->hasFlag(MethodInfo::NATIVE_ONLY));
  aotBindingRelease(movie);
  aotBindingRelease(builtin);
}

// Each case changes the fixture (records or written bytes) so that one rule
// refuses it.
struct Refusal {
  const char* what;
  int32_t id;
  // Runs on the records before the block is written, so lengths and counts stay consistent and
  // only the intended rule is broken.
  std::function<void(Fixture&)> edit;
  // Runs on the written bytes, for damage the writer would not produce itself; left null when the
  // edit is enough.
  std::function<void(std::vector<uint8_t>&)> patch = nullptr;
};

// Does no searching: it turns text into the byte pattern that offsetOf() looks for.
std::vector<uint8_t> find(const std::string& text) { return {text.begin(), text.end()}; }

// The offset of the first occurrence of a byte pattern.
size_t offsetOf(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& pattern) {
  // Gives bytes.size() when the pattern is absent, so a caller may write at the result only if the
  // block is known to contain the text.
  return size_t(std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end()) - bytes.begin());
}

// Some entries rely on the order in which fixtureBlock() adds names, counted from 1: base 1, iface
// 2, derived 3, x 4, run 5, value 6, hidden 7, then the records of kinds 9, 15, 17, 27 and 29. So
// f.x + 5 is 9, the kind-15 record, which is no QName. Adding a name in the middle of the fixture
// would quietly make such a case test something else.
const Refusal kRefusals[] = {
    {"truncated block", 1107, [](Fixture&) {}, [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }},
    {"u30 of 2^30", 1107,
     [](Fixture& f) {
       // A u30 holds at most 2^30 - 1, so this is the smallest value that does not fit. It is
       // refused as corrupt data (1107) and not as an index out of range (1032).
       f.w.names.push_back({7, {0, 1u << 30}});
     }},
    {"count above the bytes left", 1107, [](Fixture& f) { f.w = AbcWriter(); },
     [](std::vector<uint8_t>& b) { b[4] = 0x7F; }},
    {"string ending at the block end", 1107,
     [](Fixture& f) {
       f.w = AbcWriter();
       f.w.string("abc");
     },
     [](std::vector<uint8_t>& b) { b.resize(b.size() - 9); }},
    {"malformed UTF-8", 1107, [](Fixture&) {},
     [](std::vector<uint8_t>& b) { b[offsetOf(b, find("Base"))] = 0xC0; }},
    {"type name with two parameters", 1107,
     [](Fixture& f) {
       // The record lists the base, the parameter count and the parameters. The fixture's own type
       // name has a count of 1 and parses, so the count of 2 is what gets refused.
       f.w.names.push_back({29, {f.base, 2, f.x, f.x}});
     }},
    {"type name whose parameter is itself", 1107,
     [](Fixture& f) {
       // size() is read before the push: with 12 names present it gives 13, the index this very
       // record is about to receive.
       f.w.names.push_back({29, {f.base, 1, uint32_t(f.w.names.size() + 1)}});
     }},
    {"option count of 0", 1107, [](Fixture& f) { f.w.methods[Fixture::kRun].options.clear(); }},
    {"metadata index out of range", 1107, [](Fixture& f) { f.w.classes[0].traits[1].metadata = {7}; }},
    {"method bound twice by traits", 1107,
     [](Fixture& f) { f.w.classes[2].traits[1].index = Fixture::kRun; }},
    {"code reaching the block end", 1107, [](Fixture&) {},
     [](std::vector<uint8_t>& b) { b.resize(b.size() - 8); }},
    {"string index out of range", 1032,
     [](Fixture& f) {
       // Index 99 fits a u30 and lies far past the fixture's few strings, so the error is the
       // index id 1032 and not 1107.
       f.w.names.push_back({7, {f.pkg, 99}});
     }},
    {"type name base 0", 1032,
     [](Fixture& f) {
       f.w.names.push_back({29, {0, 1, f.x}});
     }},
    {"namespace set index 0", 1032,
     [](Fixture& f) {
       f.w.names.push_back({27, {0}});
     }},
    {"handler variable out of range", 1032, [](Fixture& f) { f.w.bodies[1].handlers[0].name = 999; }},
    {"namespace kind", 1033,
     [](Fixture& f) {
       // The string index 1 is valid, which leaves the kind as the only thing wrong.
       f.w.namespaces.push_back({99, 1});
     }},
    {"multiname kind", 1033,
     [](Fixture& f) {
       f.w.names.push_back({99, {}});
     }},
    {"trait name not a QName", 1033, [](Fixture& f) { f.w.classes[0].traits[0].name = f.x + 5; }},
    {"type name of a type name", 1033,
     [](Fixture& f) {
       // Here size() without the + 1 is 12, the fixture's own kind-29 record, so the base is
       // itself a type name.
       f.w.names.push_back({29, {uint32_t(f.w.names.size()), 1, f.x}});
     }},
    {"version 47.16", 1042, [](Fixture& f) { f.w.version = (47u << 16) | 16; }},
    {"native flag in the movie block", 1079, [](Fixture& f) { f.w.methods[3].flags = 0x20; }},
    {"namespace 0 in a set", 1080, [](Fixture& f) { f.w.nsSets[0].push_back(0); }},
    {"final base", 1103, [](Fixture& f) { f.w.classes[0].flags |= 0x02; }},
    {"interface as base", 1110, [](Fixture& f) { f.w.classes[2].super = f.iface; }},
    {"interface with a base", 1110, [](Fixture& f) { f.w.classes[1].super = f.base; }},
    {"implementing a class", 1111, [](Fixture& f) { f.w.classes[2].interfaces = {f.base}; }},
    {"implementing a missing type", 1111, [](Fixture& f) { f.w.classes[2].interfaces = {f.x}; }},
    {"trait kind 5", 1045, [](Fixture& f) { f.w.classes[0].traits[1].kind = 0x05; }},
    {"trait kind 9", 1045, [](Fixture& f) { f.w.classes[0].traits[1].kind = 0x09; }},
    {"class trait before its class", 1059,
     [](Fixture& f) { f.w.classes[2].traits.push_back({.name = f.x, .kind = 4, .id = 9, .index = 0}); }},
    {"class index out of range", 1060, [](Fixture& f) { f.w.scripts[0].traits[0].index = 3; }},
    {"initializer index out of range", 1027, [](Fixture& f) { f.w.classes[1].iinit = Fixture::kMethods; }},
    {"trait method index out of range", 1027, [](Fixture& f) { f.w.classes[0].traits[1].index = 40; }},
    {"body method index out of range", 1027, [](Fixture& f) { f.w.bodies[0].method = 12; }},
    {"initializer bound twice", 1071, [](Fixture& f) { f.w.classes[2].iinit = 1; }},
    {"script initializer already bound", 1071, [](Fixture& f) { f.w.scripts[0].init = 0; }},
    {"empty body", 1043, [](Fixture& f) { f.w.bodies[1].codeLength = 0; }},
    {"body of a compiled method", 1067,
     [](Fixture& f) { f.w.body({.method = Fixture::kRun, .codeLength = 1}); }},
    {"duplicate body", 1121, [](Fixture& f) { f.w.body(f.w.bodies[1]); }},
    {"body of an interface method", 1122, [](Fixture& f) { f.w.body({.method = 3, .codeLength = 1}); }},
};

// Function may be extended only in a builtin block (one parsed with
// natives): the movie's block naming it as a base is refused with #1103.
TEST_F(ParserTest, OnlyABuiltinBlockMayExtendFunction) {
  // One domain serves all three parses, so the second block can find the Function that the first
  // one defined.
  auto* domain = new (gc) Domain(core, nullptr);
  auto parseInDomain = [&](const CompiledBlock& block, bool builtin) {
    AotBinding binding =
        aotBindingMake(core, &block.descriptor, builtin ? uint32_t(block.table.size()) : 0, builtin ? 1 : 0);
    const std::vector<uint8_t>& kept = blocks.emplace_back(block.bytes);
    auto* buffer = new (gc) ReadOnlyScriptBufferImpl(kept.data(), kept.size());
    const std::string error =
        thrown([&] { AbcParser::decodeAbc(core, buffer, nullptr, domain, &binding, 1); });
    aotBindingRelease(binding);
    return error;
  };
  AbcWriter first;
  const uint32_t publicNs = first.ns(22, first.string(""));
  const char* names[] = {"Object", "Class", "Function"};
  AbcWriter::Script script{.init = 0};
  // Object (c = 0) has no base, and the other two extend it.
  for (uint32_t c = 0; c < 3; ++c) {
    const uint32_t name = first.qname(publicNs, names[c]);
    const uint32_t init = first.method();
    first.addClass({.name = name,
                    .super = c ? first.qname(publicNs, "Object") : 0,
                    .iinit = init,
                    .cinit = first.method()});
    script.traits.push_back({.name = name, .kind = 4, .id = c + 1, .index = c});
  }
  // Replaces the 0 set above. The classes took methods 0 to 5, two each, so the script initializer
  // is method 6 and the block has seven methods.
  script.init = first.method();
  first.script(script);
  const CompiledBlock builtins(first.write(), uint32_t(first.methods.size()), 1, {});
  ASSERT_EQ(parseInDomain(builtins, true), "") << console.out;

  AbcWriter second;
  const uint32_t pub = second.ns(22, second.string(""));
  const uint32_t f = second.qname(pub, "F");
  second.addClass({.name = f,
                   .super = second.qname(pub, "Function"),
                   .iinit = second.method(),
                   .cinit = second.method()});
  const uint32_t init = second.method();
  second.script({.init = init, .traits = {{.name = f, .kind = 4, .id = 1, .index = 0}}});
  const CompiledBlock extending(second.write(), uint32_t(second.methods.size()), 1, {});
  // Both parses use the same bytes and the same domain, so the id can depend only on whether the
  // binding is a builtin one. The refused parse goes first and must not stop F from being defined
  // by the second.
  EXPECT_EQ(parseInDomain(extending, false), "VerifyError: Error #1103");
  EXPECT_EQ(parseInDomain(extending, true), "") << console.out;
}

TEST_F(ParserTest, RefusalTable) {
  for (const Refusal& r : kRefusals) {
    SCOPED_TRACE(r.what);
    // Each case gets a new fixture, because the edits change it in place and would otherwise pile
    // up.
    Fixture f = fixtureBlock();
    r.edit(f);
    std::vector<uint8_t> bytes = f.w.write();
    if (r.patch) r.patch(bytes);
    // The counts come from the edited writer. Cases that start again from an empty AbcWriter have
    // no methods at all, and CompiledBlock then skips the compiled indexes that lie beyond its
    // table.
    CompiledBlock compiled(bytes, uint32_t(f.w.methods.size()), uint32_t(f.w.scripts.size()),
                           {Fixture::kRun, Fixture::kGetter, Fixture::kSetter, Fixture::kActivation});
    AotBinding binding = movieBinding(compiled);
    EXPECT_EQ(parse(compiled.bytes, &binding), r.id) << console.out;
    aotBindingRelease(binding);
  }
}

// Truncated and bit-flipped copies of the fixture: each parse ends in a
// pool or a VerifyError, never in any other error or a fault (the asan
// build watches the reads). The many fresh error strings also make the
// zero-count table reap while the error text is being built, which keeps
// the stack scan honest about pointers held only in registers.
TEST_F(ParserTest, MutatedBlocksOnlyEverRaiseVerifyError) {
  Fixture f = fixtureBlock();
  const std::vector<uint8_t> good = f.w.write();
  // The fixed seed gives the same mutations on every run, so a round number in a failure message
  // is enough to reproduce it.
  std::mt19937 random(12);
  int refused = 0;
  for (int round = 0; round < 1500; ++round) {
    std::vector<uint8_t> bytes = good;
    // Rounds 0, 4, 8 and so on cut the block, 375 of the 1500; the other 1125 flip bits.
    if (round % 4 == 0) {
      // The remainder is at most size - 1, so the copy is always shorter than the original and may
      // be empty.
      bytes.resize(random() % bytes.size());
    } else {
      // One to three flips. Two can hit the same bit and cancel out, so a round may parse the
      // intact fixture, and success counts as a valid outcome.
      for (int flips = 1 + int(random() % 3); flips > 0; --flips) {
        // The first four bytes are left alone: flips in the version would mostly end in 1042 and
        // never reach the sections behind it.
        bytes[4 + random() % (bytes.size() - 4)] ^= uint8_t(1u << (random() % 8));
      }
    }
    // The table and cells keep the fixture's sizes whatever the changed bytes claim, so the parser
    // also meets blocks that disagree with their descriptor about the number of methods or
    // scripts.
    CompiledBlock compiled(bytes, Fixture::kMethods, 1,
                           {Fixture::kRun, Fixture::kGetter, Fixture::kSetter, Fixture::kActivation});
    AotBinding binding = movieBinding(compiled);
    const int32_t id = parse(compiled.bytes, &binding);
    aotBindingRelease(binding);
    ASSERT_GE(id, 0) << "round " << round << ": " << lastError;
    refused += id != 0;
  }
  // Keeps the test from passing on harmless mutations: even if all 375 cut blocks are refused, at
  // least 126 of the flipped ones must be refused as well.
  EXPECT_GT(refused, 500);
}

}  // namespace
}  // namespace velmora::test
