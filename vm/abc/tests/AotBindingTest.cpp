// Binding tables: making, filling and releasing the lookup arrays, parsing
// a stored block through a binding, and the namespace-set text.
#include "vm/abc/tests/AbcParserFixture.h"

#include "vm/abc/NamespaceSetText.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/objects/ScriptObject.h"

namespace velmora::test {
namespace {

using AotBindingTest = ParserTest;

// These tests drive one binding through its life: made with a method count and a class count,
// filled from tables that an entry with id -1 ends, used to parse the stored block, then released.
// Fills go into arrays sized when the binding is made, so an id must be below its count. The parse
// reads the filled class entries to size classes and instances, which is why filling comes before
// it. The last test stands apart and checks how namespaces are written as text.
TEST_F(AotBindingTest, FillStoresEachEntryUnderItsId) {
  CompiledBlock compiled(AbcWriter().write(), 0, 0, {});
  AotBinding binding = aotBindingMake(core, &compiled.descriptor, 4, 0);
  EXPECT_EQ(binding.abcBytes, compiled.bytes.data());
  EXPECT_EQ(binding.nativeClassCount, 0u);
  ASSERT_NE(binding.nativeClasses, nullptr);  // one word even for no classes

  const AotNativeMethodEntry none[] = {{nullptr, 0, nullptr, -1}};
  aotBindingFillMethods(binding, none);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(binding.nativeMethods[i], nullptr);

  // Id 2 appears twice and id 1 not at all, so slot 2 must point at the third row and slot 1 must
  // stay null.
  const AotNativeMethodEntry twice[] = {{nullptr, 0, nullptr, 2},
                                        {nullptr, 2, nullptr, 0},
                                        {nullptr, 4, nullptr, 2},
                                        {nullptr, 0, nullptr, -1}};
  aotBindingFillMethods(binding, twice);
  EXPECT_EQ(binding.nativeMethods[0], &twice[1]);
  EXPECT_EQ(binding.nativeMethods[1], nullptr);
  EXPECT_EQ(binding.nativeMethods[2], &twice[2]);  // the later entry wins

  aotBindingRelease(binding);
  EXPECT_EQ(binding.nativeMethods, nullptr);
  aotBindingRelease(binding);  // a second release is harmless
}

TEST_F(AotBindingTest, FillOutsideTheArrayEndsTheProcess) {
  CompiledBlock compiled(AbcWriter().write(), 0, 0, {});
  AotBinding binding = aotBindingMake(core, &compiled.descriptor, 1, 2);
  // The binding has two class slots, 0 and 1, so id 2 is the first one past the end.
  const AotNativeClassEntry beyond[] = {{nullptr, 2, 0, 0, 0, 0}, {nullptr, -1, 0, 0, 0, 0}};
  // The death statement runs in a child process, so the parent's binding is untouched and still
  // has to be released.
  EXPECT_DEATH(aotBindingFillClasses(binding, beyond), "outside the binding");
  aotBindingRelease(binding);
}

TEST_F(AotBindingTest, ParseStoredUsesNativeClassSizes) {
  Fixture f = fixtureBlock();
  CompiledBlock compiled = fixtureCompiled(f);
  AotBinding binding = aotBindingMake(core, &compiled.descriptor, Fixture::kMethods, 3);
  // The four sizes are, in order, the class object's size (48), its slot offset (40), the
  // instance's size (64) and its slot offset (56).
  const AotNativeClassEntry classes[] = {{nullptr, 0, 48, 40, 64, 56}, {nullptr, -1, 0, 0, 0, 0}};
  aotBindingFillClasses(binding, classes);
  PoolObject* pool = nullptr;
  runProtected(
      core, [&] { pool = aotBindingParseStored(binding, nullptr); }, [](Exception*) {});
  ASSERT_NE(pool, nullptr) << console.out;
  EXPECT_TRUE(pool->isBuiltin);
  Traits* base = pool->classes[0]->itraits;
  EXPECT_EQ(base->sizeofInstance(), 64u);
  EXPECT_EQ(base->offsetofSlots(), 56u);
  EXPECT_EQ(pool->classes[0]->sizeofInstance(), 48u);
  // A subclass of a native class takes its base's sizes.
  EXPECT_EQ(pool->classes[2]->itraits->sizeofInstance(), 64u);
  EXPECT_EQ(pool->classes[1]->itraits->sizeofInstance(), kScriptObjectInstanceSize);
  aotBindingRelease(binding);
}

TEST_F(AotBindingTest, NamespaceSetText) {
  Namespace* dotted = core->internNamespace(core->newNamespace(core->internLatin1("a.b")));
  NamespaceSet* set = NamespaceSet::create(gc, 2);
  set->initAt(0, core->publicNamespace());
  set->initAt(1, dotted);
  EXPECT_EQ(text(namespaceSetText(set, core)), "{public,a.b}");
  EXPECT_EQ(text(namespaceSetText(NamespaceSet::create(gc, 0), core)), "{}");
  EXPECT_TRUE(namespaceIsPublic(core->publicNamespace()));
  EXPECT_FALSE(namespaceIsPublic(dotted));
  // The empty name matches the public namespace's, so only the kind can make this one not public.
  Namespace* internal = core->newNamespace(core->emptyString(), kPackageInternalNamespace);
  EXPECT_FALSE(namespaceIsPublic(internal));
}

}  // namespace
}  // namespace velmora::test
