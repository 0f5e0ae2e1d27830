// VTables: a subclass that overrides one method shares every other method
// environment with its base, and the block's method table keeps the first
// environment registered for a method.
#include "vm/core/tests/ClassObjectFixture.h"

#include "vm/abc/MethodEnv.h"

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

}  // namespace
}  // namespace velmora::test
