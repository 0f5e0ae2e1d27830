// The application-domain natives on a player core: currentDomain's fresh
// objects, script-made domains before a load binds them, parentDomain's
// refusal of the system domain, the definition lookups and domain memory by
// the byte array's subscriber rule, and the sandbox refusals (#2047) through
// the security double.
#include "binding/loading/ApplicationDomainClasses.h"

#include <gtest/gtest.h>

#include "library/player/playerAbc/system/ByteArrays.h"
#include "library/player/playerAbc/system/SystemClasses.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/loading/tests/LoadingFixture.h"
#include "vm/core/runtime/DomainEnv.h"

namespace velmora {
namespace {

namespace p = abc::player;

class ApplicationDomainTest : public test::LoadingTest {
 protected:
  ApplicationDomainClass* domainClass() {
    return static_cast<ApplicationDomainClass*>(top->getClassById(p::cls::ApplicationDomain));
  }
  // Makes a domain in two steps: newDomainObject gives an unbound object, and ctor gives it its
  // parent. A null parent makes a domain with no application domain above it.
  ApplicationDomainObject* made(ApplicationDomainObject* parent) {
    ApplicationDomainObject* domain = pin(domainClass()->newDomainObject());
    domain->ctor(parent);
    return domain;
  }
  // Needs a runningAs guard in scope, since currentDomain throws when no code is running.
  ApplicationDomainObject* current() {
    return pin(static_cast<ApplicationDomainObject*>(domainClass()->currentDomain()));
  }
  ByteArrayObject* bytes(uint32_t length) {
    auto* array =
        static_cast<ByteArrayObject*>(pin(top->constructWithSignature(top->getClassById(p::cls::ByteArray))));
    array->setLength(length);
    return array;
  }
};

TEST_F(ApplicationDomainTest, CurrentDomainIsANewObjectForTheRunningCodesEnvironment) {
  run([&] {
    // Must run before the guard below, while no context is running. The expected texts read as
    // error class, id, then the id again with up to three arguments split by bars; unused ones
    // stay empty.
    EXPECT_EQ(error([&] { domainClass()->currentDomain(); }), "SecurityError 2000: 2000:||");
    auto code = runningAs(contextA());
    ApplicationDomainObject* first = current();
    ApplicationDomainObject* second = current();
    // The wrappers differ, but both stand for the one application environment, so domains are
    // compared by domainEnv and not by object.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->domainEnv(), applicationEnv);
    EXPECT_EQ(second->domainEnv(), applicationEnv);
    EXPECT_EQ(first->securityContext(), contextA());
    // The domain's identity is expected to be the context pointer itself here.
    EXPECT_EQ(first->securityDomain(), contextA());
    EXPECT_TRUE(first->hasDefinition(str("plumo.system.ApplicationDomain")));
    // The dotted and the double-colon spelling name the same definition.
    EXPECT_TRUE(second->hasDefinition(str("plumo.system::ApplicationDomain")));
    EXPECT_FALSE(first->hasDefinition(str("plumo.system.NoSuchThing")));
    // A null name is simply not found here, while getDefinition throws 2007 for it.
    EXPECT_FALSE(first->hasDefinition(nullptr));
    EXPECT_EQ(first->getDefinition(str("plumo.system.ApplicationDomain")), domainClass()->asAtom());
    EXPECT_EQ(domainClass()->minDomainMemoryLength(), 1024u);
  });
}

TEST_F(ApplicationDomainTest, DefinitionErrors) {
  run([&] {
    auto code = runningAs(contextA());
    ApplicationDomainObject* domain = current();
    EXPECT_EQ(error([&] { domain->getDefinition(nullptr); }), "TypeError 2007: 2007:definitionName||");
    // The error names the definition in its parsed form: the last dot of the requested name
    // becomes a double colon.
    EXPECT_EQ(error([&] { domain->getDefinition(str("plumo.system.NoSuchThing")); }),
              "ReferenceError 2131: 2131:plumo.system::NoSuchThing||");
  });
}

TEST_F(ApplicationDomainTest, TheApplicationDomainsParentIsTheSystemDomainAndIsNotHandedOut) {
  run([&] {
    auto code = runningAs(contextA());
    EXPECT_EQ(current()->parentDomain(), nullptr);
    // Without the ctor call the object has no parent to report, and asking still gives null
    // instead of an error.
    EXPECT_EQ(domainClass()->newDomainObject()->parentDomain(), nullptr);  // unbound
  });
}

TEST_F(ApplicationDomainTest, AScriptMadeDomainFindsNothingUntilALoadBindsIt) {
  run([&] {
    auto code = runningAs(contextA());
    ApplicationDomainObject* here = current();
    ApplicationDomainObject* child = made(here);
    ApplicationDomainObject* orphan = made(nullptr);
    for (ApplicationDomainObject* domain : {child, orphan}) {
      // The creator's security domain is set from the start, but the security context is missing
      // until a load binds it. Until then getDefinition returns null, even though a bound domain
      // throws 2131 for a name it can't find.
      EXPECT_EQ(domain->securityContext(), nullptr);
      EXPECT_EQ(domain->securityDomain(), contextA());
      EXPECT_EQ(domain->getDefinition(str("plumo.system.ApplicationDomain")), kNullObjectAtom);
      EXPECT_FALSE(domain->hasDefinition(str("plumo.system.ApplicationDomain")));
      EXPECT_EQ(domain->domainMemory(), nullptr);
    }
    // The child sees its parent's top level and, once bound, its parent's definitions.
    EXPECT_EQ(child->domainToplevel(), top);
    EXPECT_EQ(child->domainEnv()->base, applicationEnv);
    // Stands in for the load that binds the domain. Nothing else changes between the failed lookup
    // above and the successful one below, so the context alone opens the parent's definitions.
    child->setSecurityContext(contextA());
    EXPECT_TRUE(child->hasDefinition(str("plumo.system.ApplicationDomain")));
    auto* parent = pin(static_cast<ApplicationDomainObject*>(child->parentDomain()));
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->domainEnv(), applicationEnv);
    EXPECT_EQ(parent->securityContext(), contextA());
    // The wrapper made for a parent carries the child's context but no security domain, unlike one
    // from currentDomain.
    EXPECT_EQ(parent->securityDomain(), nullptr);
    // The orphan runs in a top level of its own, under the system domain.
    EXPECT_NE(orphan->domainToplevel(), top);
    EXPECT_NE(orphan->domainToplevel(), nullptr);
    orphan->setSecurityContext(contextA());
    // Player classes are found with no application domain in the chain, so they come from the
    // system domain, which parentDomain then withholds.
    EXPECT_TRUE(orphan->hasDefinition(str("plumo.display.Loader")));
    EXPECT_EQ(orphan->parentDomain(), nullptr);
  });
}

TEST_F(ApplicationDomainTest, DomainMemoryFollowsTheByteArraysSubscriberRule) {
  run([&] {
    auto code = runningAs(contextA());
    ApplicationDomainObject* domain = current();
    EXPECT_EQ(domain->domainMemory(), nullptr);
    ByteArrayObject* large = bytes(4096);
    domain->setDomainMemory(large);
    EXPECT_EQ(domain->domainMemory(), large);
    EXPECT_EQ(applicationEnv->memorySize(), 4096u);
    // No second setDomainMemory call is made: resizing the attached array must itself update the
    // environment's size, here from 4096 to 8192.
    large->setLength(8192);
    EXPECT_EQ(applicationEnv->memorySize(), 8192u);
    // An array shorter than the least domain memory refuses; the previous memory stays.
    ByteArrayObject* small = bytes(1023);
    // 1023 is one byte below the minimum of 1024. The check has to come before the old array is
    // let go, or the two expectations below would fail.
    EXPECT_EQ(error([&] { domain->setDomainMemory(small); }), "Error 1504: 1504:||");
    EXPECT_EQ(domain->domainMemory(), large);
    EXPECT_EQ(applicationEnv->memorySize(), 8192u);
    // Null detaches the array and puts the environment back on its default memory, both size and
    // base.
    domain->setDomainMemory(nullptr);
    EXPECT_EQ(domain->domainMemory(), nullptr);
    EXPECT_EQ(applicationEnv->memorySize(), DomainEnv::kDefaultMemorySize);
    EXPECT_EQ(applicationEnv->memoryBase(), applicationEnv->defaultMemory());
  });
}

TEST_F(ApplicationDomainTest, AnotherSandboxIsRefusedWith2047) {
  run([&] {
    // Declared outside the block so that the domain made under the first context is still at hand
    // after that guard ends and the second context runs.
    ApplicationDomainObject* domain = nullptr;
    {
      auto code = runningAs(contextA());
      domain = current();
    }
    auto code = runningAs(contextB());
    // A refused hasDefinition answers false, as for an unknown name, while the other members throw
    // 2047 with the member, the caller's URL and the domain's URL. Reading and writing domain
    // memory both report globalMemory.
    EXPECT_FALSE(domain->hasDefinition(str("plumo.system.ApplicationDomain")));
    EXPECT_EQ(error([&] { domain->getDefinition(str("plumo.system.ApplicationDomain")); }),
              "SecurityError 2047: 2047:getDefinition|http://b.example/b.swf|http://a.example/a.swf");
    EXPECT_EQ(error([&] { domain->domainMemory(); }),
              "SecurityError 2047: 2047:globalMemory|http://b.example/b.swf|http://a.example/a.swf");
    EXPECT_EQ(error([&] { domain->setDomainMemory(nullptr); }),
              "SecurityError 2047: 2047:globalMemory|http://b.example/b.swf|http://a.example/a.swf");
    // The pair is ordered, caller first and target second, so only B reaching A is allowed. The
    // same domain object then answers true, which shows that access is checked on each call and
    // not fixed when the object is made.
    security().allowed.insert({contextB(), contextA()});
    EXPECT_TRUE(domain->hasDefinition(str("plumo.system.ApplicationDomain")));
  });
}

}  // namespace
}  // namespace velmora
