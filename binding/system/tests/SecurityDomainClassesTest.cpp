// SecurityDomain on a player core, as code of real security contexts of the
// player's table: currentDomain gives one object per domain (the same for
// two movies of one origin, another for another origin), scripts cannot
// construct one, and without running code the getter raises #2000.
#include "base/tests/BodyRef.h"
#include "binding/system/SecurityDomainClasses.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "library/player/playerAbc/system/SystemClasses.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/tests/PlayerCoreFixture.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityDomain.h"
#include "vm/core/objects/ClassClosure.h"

namespace velmora {
namespace {

namespace p = abc::player;

class SecurityDomainTest : public test::PlayerCoreTest {
 protected:
  // Runs the body as code of the context (inside the core); what it threw,
  // as error() says.
  std::string asCodeOf(player::SecurityContext* context, base::test::BodyRef body) {
    auto* codeContext = new (core->gc()) PlayerCodeContext(firstSite.movie(), context, domainEnv);
    CodeContextScope current(core, codeContext);
    return error(body);
  }
  ClassClosure* securityDomainClass() { return top->getClassById(p::cls::SecurityDomain); }
  // SecurityDomain.currentDomain, as the code running now reads it.
  Atom current() { return top->getPublicProperty(securityDomainClass()->asAtom(), "currentDomain"); }
  player::SecurityContext* context(const char* url) { return PlayerTest::security().make(url); }
};

TEST_F(SecurityDomainTest, CurrentDomainIsOneObjectPerDomain) {
  player::SecurityContext* first = context("http://one.example/a.swf");
  player::SecurityContext* sameOrigin = context("http://one.example/b.swf");
  player::SecurityContext* other = context("http://two.example/a.swf");
  ASSERT_EQ(first->getSecurityDomain(0), sameOrigin->getSecurityDomain(0)) << "one origin, one domain";
  // One run of the core, so the objects stay on its scanned stack.
  inCore([&] {
    Atom a = 0, again = 0, b = 0, c = 0;
    EXPECT_EQ(asCodeOf(first,
                       [&] {
                         a = current();
                         again = current();
                       }),
              "");
    EXPECT_EQ(asCodeOf(sameOrigin, [&] { b = current(); }), "");
    EXPECT_EQ(asCodeOf(other, [&] { c = current(); }), "");
    ASSERT_TRUE(top->isInstanceOfClassId(a, p::cls::SecurityDomain));
    ASSERT_TRUE(top->isInstanceOfClassId(c, p::cls::SecurityDomain));
    EXPECT_EQ(a, again);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    auto* object = static_cast<SecurityDomainObject*>(atomPtr(a));
    EXPECT_EQ(object->domain(), first->getSecurityDomain(0));
    EXPECT_EQ(first->getSecurityDomain(0)->scriptObject(), object);
  });
}

TEST_F(SecurityDomainTest, ScriptsCannotConstructOne) {
  player::SecurityContext* code = context("http://one.example/a.swf");
  const std::string refused =
      "ArgumentError 2012: Error #2012: plumo.system::SecurityDomain class cannot be instantiated.";
  auto construct = [&] { top->constructWithSignature(securityDomainClass()); };
  inCore([&] {
    EXPECT_EQ(asCodeOf(code, construct), refused) << "before the domain has its object";
    Atom made = 0;
    EXPECT_EQ(asCodeOf(code, [&] { made = current(); }), "");
    EXPECT_EQ(asCodeOf(code, construct), refused) << "after";
    EXPECT_EQ(asCodeOf(code, [&] { EXPECT_EQ(current(), made); }), "");
  });
}

TEST_F(SecurityDomainTest, CurrentDomainWithoutRunningCodeRaises2000) {
  inCore([&] {
    EXPECT_EQ(error([&] { current(); }), "SecurityError 2000: Error #2000: No active security context.");
  });
}

}  // namespace
}  // namespace velmora
