// Domains and domain environments: a parent's definition shadows the
// child's, and the domain memory switches to a provider and back.
#include "vm/core/tests/ClassObjectFixture.h"

#include "vm/core/runtime/Domain.h"
#include "vm/core/runtime/DomainEnv.h"

namespace velmora::test {
namespace {

using DomainTest = ClassObjectTest;

TEST_F(DomainTest, ParentDefinitionShadowsTheChilds) {
  finish();
  Traits* inParent = type("X", kBuiltinOther);
  Traits* inChild = type("X2", kBuiltinOther);
  Traits* childOnly = type("Y", kBuiltinOther);
  Namespace* ns = nsAt(publicNs);
  String* x = core->internLatin1("X");
  String* y = core->internLatin1("Y");
  auto* parent = hold(new (gc) Domain(core, nullptr));
  auto* child = hold(new (gc) Domain(core, parent));
  parent->addNamedTraits(x, ns, inParent);
  child->addNamedTraits(x, ns, inChild);
  child->addNamedTraits(y, ns, childOnly);
  EXPECT_EQ(child->getNamedTraits(x, ns, true), inParent);
  EXPECT_EQ(child->getNamedTraits(x, ns, false), inChild);
  EXPECT_EQ(child->getNamedTraits(y, ns, true), childOnly);
  EXPECT_EQ(parent->getNamedTraits(y, ns, true), nullptr);

  // Script environments follow the same order.
  auto* parentEnv = hold(new (gc) DomainEnv(core, parent, nullptr));
  auto* childEnv = hold(new (gc) DomainEnv(core, child, parentEnv));
  auto* a = reinterpret_cast<ScriptMethodEnv*>(hold(gc->alloc(16)));
  auto* b = reinterpret_cast<ScriptMethodEnv*>(hold(gc->alloc(16)));
  parentEnv->addScript(x, ns, a);
  childEnv->addScript(x, ns, b);
  childEnv->addScript(y, ns, b);
  EXPECT_EQ(childEnv->findDefinition(Multiname(ns, x)), a);
  EXPECT_EQ(childEnv->findDefinition(Multiname(ns, y)), b);
  EXPECT_EQ(parentEnv->findDefinition(Multiname(ns, y)), nullptr);
  EXPECT_EQ(childEnv->findToplevel(), nullptr);
  parentEnv->setToplevel(toplevel);
  EXPECT_EQ(childEnv->findToplevel(), toplevel);
}

// A byte array stand-in: lends its buffer unless told to refuse.
struct FakeProvider final : GlobalMemoryProvider {
  bool subscribe(GlobalMemorySubscriber* s) override {
    if (refuse) return false;
    subscriber = s;
    s->notifyGlobalMemoryChanged(bytes, sizeof bytes);
    return true;
  }
  void unsubscribe(GlobalMemorySubscriber* s) override {
    if (subscriber == s) subscriber = nullptr;
  }
  uint8_t bytes[4096] = {};
  bool refuse = false;
  GlobalMemorySubscriber* subscriber = nullptr;
};

class ProvidingObject final : public ScriptObject {
 public:
  ProvidingObject(VTable* vt, GlobalMemoryProvider* provider)
      : ScriptObject(vt, nullptr), m_provider(provider) {}
  GlobalMemoryProvider* globalMemoryProvider() override { return m_provider; }

 private:
  GlobalMemoryProvider* m_provider;
};

TEST_F(DomainTest, DomainMemorySwitchesToAProviderAndBack) {
  finish();
  VTable* vt = linked(type("ByteArray", kBuiltinOther, nullptr, sizeof(ProvidingObject)), nullptr);
  FakeProvider first, second;
  auto* lender = hold(new (gc) ProvidingObject(vt, &first));
  auto* other = hold(new (gc) ProvidingObject(vt, &second));
  auto* plain = hold(new (gc) ProvidingObject(vt, nullptr));
  auto* env = hold(new (gc) DomainEnv(core, hold(new (gc) Domain(core, nullptr)), nullptr));
  uint8_t* defaults = env->memoryBase();
  ASSERT_EQ(env->memorySize(), 1024u);
  EXPECT_EQ(defaults[0] | defaults[1023], 0);

  EXPECT_TRUE(env->setGlobalMemory(lender));
  EXPECT_EQ(env->memoryBase(), first.bytes);
  EXPECT_EQ(env->memorySize(), 4096u);
  EXPECT_EQ(env->memoryProvider(), lender);

  second.refuse = true;  // a refusal keeps the current memory
  EXPECT_FALSE(env->setGlobalMemory(other));
  EXPECT_EQ(env->memoryBase(), first.bytes);
  EXPECT_EQ(first.subscriber, env);

  second.refuse = false;
  EXPECT_TRUE(env->setGlobalMemory(other));
  EXPECT_EQ(env->memoryBase(), second.bytes);
  EXPECT_EQ(first.subscriber, nullptr);

  for (ScriptObject* back : {static_cast<ScriptObject*>(plain), static_cast<ScriptObject*>(nullptr)}) {
    EXPECT_TRUE(env->setGlobalMemory(other));
    EXPECT_TRUE(env->setGlobalMemory(back));
    EXPECT_EQ(env->memoryBase(), defaults);
    EXPECT_EQ(env->memorySize(), 1024u);
    EXPECT_EQ(env->memoryProvider(), nullptr);
    EXPECT_EQ(second.subscriber, nullptr);
  }
}

}  // namespace
}  // namespace velmora::test
