// The product manager and the system updater answer everything locally: an
// instance made through its class keeps `shared`, and every query,
// launch, download and upgrade answers false or null, through the natives
// bound in the player block.
#include <gtest/gtest.h>

#include "library/player/playerAbc/system/SystemUpdater.h"
#include "binding/core/tests/PlayerCoreFixture.h"
#include "binding/system/ProductManagerClasses.h"
#include "vm/abc/MethodEnv.h"
#include "vm/core/objects/ClassClosure.h"

namespace velmora {
namespace {

namespace p = abc::player;

class ProductManagerTest : public test::PlayerCoreTest {
 protected:
  // An instance made through the class, its native constructor run as the
  // compiled constructor would run it.
  ProductManagerObject* make(const char* name, bool shared) {
    ClassClosure* type = top->getClassById(p::cls::ProductManager);
    auto* object = static_cast<ProductManagerObject*>(
        type->createInstance(type->instanceVTable(), type->prototypePtr()));
    object->ctor(str(name), shared);
    return object;
  }
};

TEST_F(ProductManagerTest, EveryOperationAnswersLocally) {
  run([&] {
    for (const char* name : {"Plumo Companion", "", "../../etc/passwd"}) {
      ProductManagerObject* manager = make(name, true);
      EXPECT_TRUE(manager->shared()) << name;
      const Atom self = manager->asAtom();
      EXPECT_EQ(top->getPublicProperty(self, "installed"), kFalseAtom);
      EXPECT_EQ(top->getPublicProperty(self, "running"), kFalseAtom);
      EXPECT_EQ(top->getPublicProperty(self, "installedVersion"), kNullStringAtom);
      EXPECT_EQ(top->callMethodWithSignature(self, "launch", str("--update")), kFalseAtom);
      EXPECT_EQ(top->callMethodWithSignature(self, "launch"), kFalseAtom);
      EXPECT_EQ(top->callMethodWithSignature(self, "doSelfUpgrade", str("Linux")), kFalseAtom);
      EXPECT_FALSE(manager->doDownload(str("caller"), str("folder/file.bin")));
    }
    EXPECT_FALSE(make("Plumo Companion", false)->shared());
  });
}

TEST_F(ProductManagerTest, TheSystemUpdaterStartsNothing) {
  run([&] {
    ProductManagerObject* manager = make("Plumo", true);
    for (const char* type : {"system", "drm", "other"}) {
      EXPECT_FALSE(p::Methods::SystemUpdater__update(nullptr, nullptr, str(type), manager)) << type;
    }
    EXPECT_FALSE(p::Methods::SystemUpdater__update(nullptr, nullptr, nullptr, nullptr));
    p::Methods::SystemUpdater__cancel(nullptr, nullptr, true, manager);
  });
}

}  // namespace
}  // namespace velmora
