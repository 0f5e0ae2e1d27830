// VTables: a subclass that overrides one method shares every other method
// environment with its base, and the block's method table keeps the first
// environment registered for a method; an override of another signature is
// refused; an object's defining code context comes from its vtable's
// initializer.
#include "vm/core/tests/ClassObjectFixture.h"

#include "vm/abc/MethodEnv.h"
#include "vm/core/tests/RecordingStream.h"

namespace velmora::test {
namespace {

using VTableTest = ClassObjectTest;

TEST_F(VTableTest, OverrideGetsItsOwnEnvironmentAndSharesTheRest) {
  const uint32_t b = block.qname(publicNs, "B"), d = block.qname(publicNs, "D");
  const uint32_t names[3] = {block.qname(publicNs, "f"), block.qname(publicNs, "g"),
                             block.qname(publicNs, "h")};
  const uint32_t record = methodRecord();
  const uint32_t baseRecord = block.instance(b, 0, 0, {});
  block.u30(3);
  for (uint32_t i = 0; i < 3; ++i) block.method(names[i], kTraitMethod, false, i);
  const uint32_t subRecord = block.instance(d, b, 0, {});
  block.u30(1);
  block.method(names[1], kTraitMethod, true, 3);
  finish();
  Traits* base = declared(b, baseRecord, nullptr);
  Traits* sub = declared(d, subRecord, base);
  for (uint32_t i = 0; i < 4; ++i) addMethod(record)->makeMethodOf(i < 3 ? base : sub);
  AbcEnv* abcEnv = hold(AbcEnv::create(gc, pool, nullptr, nullptr, 4));

  VTable* baseVt = linked(base, nullptr, abcEnv);
  VTable* subVt = linked(sub, baseVt, abcEnv);
  ASSERT_EQ(subVt->methodCapacity(), 3u);
  EXPECT_EQ(subVt->methodAt(0), baseVt->methodAt(0));
  EXPECT_EQ(subVt->methodAt(2), baseVt->methodAt(2));
  ASSERT_NE(subVt->methodAt(1), baseVt->methodAt(1));
  EXPECT_EQ(subVt->methodAt(1)->method(), pool->methods[3]);
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(abcEnv->methodAt(i), baseVt->methodAt(i));
  EXPECT_EQ(abcEnv->methodAt(3), subVt->methodAt(1));
  EXPECT_TRUE(base->isResolved() && sub->isResolved());
  // The sampler's estimate counts the entries and the environments of
  // methods the type itself binds, not the ones it shares with its base.
  EXPECT_EQ(baseVt->sizeEstimate(), 28u + 4 * 3 + 3 * 48);
  EXPECT_EQ(subVt->sizeEstimate(), 28u + 4 * 3 + 48);

  // A second VTable of the same type links fresh environments; the block
  // keeps the first ones.
  VTable* again = linked(base, nullptr, abcEnv);
  EXPECT_NE(again->methodAt(0), baseVt->methodAt(0));
  EXPECT_EQ(abcEnv->methodAt(0), baseVt->methodAt(0));
  // Linking twice changes nothing.
  MethodEnv* first = again->methodAt(0);
  again->resolve(nullptr);
  EXPECT_EQ(again->methodAt(0), first);
}

// An override whose signature differs from the base method's fails the
// subclass's resolution with 1053 and says why on the console.
TEST_F(VTableTest, OverrideWithAnotherSignatureIsRefusedAndReported) {
  const uint32_t b = block.qname(publicNs, "B"), m = block.qname(publicNs, "m");
  const uint32_t intName = block.qname(publicNs, "int");
  const uint32_t plain = methodRecord();
  const uint32_t returnsInt = block.here();
  block.u30(0);
  block.u30(intName);
  block.u30(0);
  block.u8(0);
  const uint32_t takesOne = block.here();
  block.u30(1);
  block.u30(0);
  block.u30(0);
  block.u30(0);
  block.u8(0);
  const uint32_t baseRecord = block.instance(b, 0, 0, {});
  block.u30(1);
  block.method(m, kTraitMethod, false, 0);
  const struct {
    uint32_t record;
    const char* report;
  } cases[] = {{returnsInt, "return types dont match\n"}, {takesOne, "param count mismatch\n"}};
  uint32_t subs[2], subRecords[2];
  for (uint32_t i = 0; i < 2; ++i) {
    subs[i] = block.qname(publicNs, "D" + std::to_string(i));
    subRecords[i] = block.instance(subs[i], b, 0, {});
    block.u30(1);
    block.method(m, kTraitMethod, true, i + 1);
  }
  finish();
  type("int", kBuiltinInt);
  Traits* base = declared(b, baseRecord, nullptr);
  addMethod(plain)->makeMethodOf(base);
  VTable* baseVt = linked(base, nullptr);
  RecordingStream sink;
  core->setConsoleStream(&sink);
  for (uint32_t i = 0; i < 2; ++i) {
    Traits* sub = declared(subs[i], subRecords[i], base);
    addMethod(cases[i].record)->makeMethodOf(sub);
    sink.text.clear();
    EXPECT_EQ(raised([&] { linked(sub, baseVt); }).id, 1053) << cases[i].report;
    EXPECT_EQ(sink.text.rfind(cases[i].report, 0), 0u) << sink.text;
    EXPECT_NE(sink.text.find("   over "), std::string::npos) << sink.text;
  }
  core->setConsoleStream(nullptr);
}

// An object names the code context of the block that defined its class,
// reached through its vtable's initializer; functions, catch scopes,
// activations and vtables without an initializer name none.
TEST_F(VTableTest, AnObjectsDefiningCodeContextComesFromItsClassInitializer) {
  const uint32_t record = methodRecord();
  finish();
  auto* context = hold(new (gc) CodeContext());
  AbcEnv* abcEnv = hold(AbcEnv::create(gc, pool, nullptr, context, 1));
  Traits* functionT = type("Function", kBuiltinFunction);
  Traits*& builtinFunction = core->builtinTraits().traits[kBuiltinFunction];
  Traits* const previous = builtinFunction;
  builtinFunction = functionT;
  struct Case {
    const char* what;
    Traits* type;
    bool withInitializer;
    bool named;
  } cases[] = {
      {"a class with an initializer", type("C", kBuiltinOther), true, true},
      {"no initializer", type("D", kBuiltinOther), false, false},
      {"a function", type("F", kBuiltinOther, functionT), true, false},
      {"a catch scope", hold(Traits::create(pool, nullptr, 16, 16, nullptr, kTraitsCatch)), true, false},
      {"an activation", hold(Traits::create(pool, nullptr, 16, 16, nullptr, kTraitsActivation)), true, false},
  };
  for (const Case& c : cases) {
    VTable* vt = hold(VTable::create(gc, c.type, nullptr, toplevel));
    if (c.withInitializer) {
      ScopeChain* scope =
          hold(ScopeChain::create(gc, vt, abcEnv, ScopeTypeChain::createEmpty(gc, c.type), nullptr, nullptr));
      MethodInfo* init = addMethod(record);
      init->makeMethodOf(c.type);
      vt->init = hold(MethodEnv::create(gc, init, scope));
    }
    ScriptObject* object = hold(new (gc) ScriptObject(vt, nullptr));
    EXPECT_EQ(object->definingCodeContext(), c.named ? context : nullptr) << c.what;
  }
  builtinFunction = previous;
}

}  // namespace
}  // namespace velmora::test
