// Scope type chains from compiled code's entry arrays (with flags, the
// appended and the reserved entry, small and large arrays) and the
// re-targeting of a scope chain.
#include "vm/core/tests/ClassObjectFixture.h"

#include <vector>

namespace velmora::test {
namespace {

using ScopeChainTest = ClassObjectTest;

TEST_F(ScopeChainTest, TypeChainEntriesFollowTheOuterChainThenTheMethods) {
  finish();
  Traits* a = type("A", kBuiltinOther);
  Traits* b = type("B", kBuiltinOther);
  ScopeTypeChain* outer = hold(ScopeTypeChain::createFromTypes(core, a, nullptr, &a, 1, 0, nullptr, nullptr));
  for (uint32_t count : {3u, 700u}) {  // 700 entries need more than the stack scratch
    std::vector<Traits*> types(count, b);
    ScopeTypeChain* chain = ScopeTypeChain::createFromTypes(core, b, outer, types.data(), count, 2, a, b);
    ASSERT_EQ(chain->size, count + 2);
    EXPECT_EQ(chain->fullSize, count + 3);
    EXPECT_EQ(chain->traits, b);
    EXPECT_EQ(chain->typeAt(0), a);
    EXPECT_FALSE(chain->isWithAt(0));
    EXPECT_FALSE(chain->isWithAt(count - 2));  // the last two method entries are `with` scopes
    EXPECT_TRUE(chain->isWithAt(count - 1) && chain->isWithAt(count));
    EXPECT_EQ(chain->typeAt(count), b);
    EXPECT_EQ(chain->entryAt(count + 1), reinterpret_cast<uintptr_t>(a));  // appended
    EXPECT_EQ(chain->entryAt(count + 2), reinterpret_cast<uintptr_t>(b));  // reserved
  }
}

TEST_F(ScopeChainTest, RetargetKeepsScopesAndNamespace) {
  finish();
  Traits* a = type("A", kBuiltinOther);
  Traits* b = type("B", kBuiltinOther);
  VTable* va = linked(a, nullptr);
  VTable* va2 = hold(VTable::create(gc, a, nullptr, toplevel));
  VTable* vb = hold(VTable::create(gc, b, nullptr, toplevel));
  AbcEnv* abcEnv = hold(AbcEnv::create(gc, pool, nullptr, nullptr, 0));
  ScopeTypeChain* types = hold(ScopeTypeChain::createFromTypes(core, a, nullptr, &a, 1, 0, nullptr, nullptr));
  Namespace* dxns = nsAt(publicNs);
  ScopeChain* chain = hold(ScopeChain::create(gc, va, abcEnv, types, nullptr, dxns));
  const Atom scope = core->internLatin1("scope")->asAtom();
  chain->setScope(0, scope);

  EXPECT_EQ(chain->retarget(va, abcEnv), chain);
  ScopeChain* same = chain->retarget(va2, abcEnv);
  EXPECT_EQ(same->scopeTypeChain, types);  // same traits: the type chain is shared
  ScopeChain* moved = chain->retarget(vb, abcEnv);
  ASSERT_NE(moved->scopeTypeChain, types);
  EXPECT_EQ(moved->scopeTypeChain->traits, b);
  EXPECT_EQ(moved->scopeTypeChain->typeAt(0), a);
  for (ScopeChain* c : {same, moved}) {
    EXPECT_EQ(c->scopeAt(0), scope);
    EXPECT_EQ(c->defaultXmlNamespace, dxns);
    EXPECT_EQ(c->abcEnv, abcEnv);
  }
  ScopeTypeChain* given = ScopeTypeChain::createEmpty(gc, b);
  EXPECT_EQ(chain->retarget(vb, nullptr, given)->scopeTypeChain, given);
}

}  // namespace
}  // namespace velmora::test
