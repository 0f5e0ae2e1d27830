// The Security class's natives on a player core: the calling code's context
// comes from a code context holding a real security context of the
// player's table; a recording double of SecurityServices stands in for the
// security layer, the settings panel and the bridge's copy.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/tests/BodyRef.h"
#include "library/player/playerAbc/system/Security.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/tests/PlayerCoreFixture.h"
#include "binding/system/SecurityClasses.h"
#include "player/security/SecurityCall.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityDomain.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {
namespace {

namespace p = abc::player;

// Checks which error each Security call raises and what it hands to the security layer. asCodeOf
// wraps the given security context in a code context, runs the body as its code and returns the
// error text, empty when nothing was thrown. security() installs the fixture's recording double on
// the class object each time it is called, so requests, panels and crossings land in vectors that
// the expectations read afterwards. Those vectors grow for the whole of a test, so a count covers
// every call made since the test began or since the last clear().
struct RecordingServices : SecurityServices {
  struct Request {
    int32_t kind;
    std::vector<std::string> texts;
    player::SecurityContext* current;  // the player's effective context during the request
  };
  // Keeps the request without passing it to the base class, so no grant is made through this
  // double. An absent argument is written as "(none)" to tell it from the text "null", which a
  // null atom produces. The effective context has to be read here, because it is gone once the
  // call's scope ends.
  void securityRequest(player::SecurityCall& call) override {
    Request request{call.mode, {}, call.player->effectiveContext()};
    for (const auto& argument : call.arguments) request.texts.push_back(argument ? *argument : "(none)");
    requests.push_back(request);
  }
  void showSettings(PlayerAvmCore&, int32_t panel) override { panels.push_back(panel); }
  // Notes the direction as (giving, receiving), then lets the base class make the copy, so the
  // tests see both the crossing and a real copied value.
  Atom copyBridgeValue(Atom value, Toplevel* giving, Toplevel* receiving) override {
    crossings.emplace_back(giving, receiving);
    return SecurityServices::copyBridgeValue(value, giving, receiving);
  }
  std::vector<Request> requests;
  std::vector<int32_t> panels;
  std::vector<std::pair<Toplevel*, Toplevel*>> crossings;
};

class SecurityClassTest : public test::PlayerCoreTestWith<test::ArgumentTexts> {
 protected:
  // Sets the services again on every call. A test that wants other services must hold the returned
  // pointer and call setServices on it, since another security() would bring the recording double
  // back.
  SecurityClass* security() {
    auto* found = static_cast<SecurityClass*>(top->getClassById(p::cls::Security));
    found->setServices(&services);
    return found;
  }
  // Runs the body as code of the context.
  std::string asCodeOf(player::SecurityContext* context, base::test::BodyRef body) {
    // Declared outside the lambda so the text outlives the core entry. The scope object inside is
    // a local, so the code context stops being current before inCore returns. A null context is
    // allowed and gives running code that has no security context.
    std::string thrown;
    inCore([&] {
      auto* codeContext = new (core->gc()) PlayerCodeContext(firstSite.movie(), context, domainEnv);
      CodeContextScope current(core, codeContext);
      thrown = error(body);
    });
    return thrown;
  }
  player::SecurityContext* remote() { return PlayerTest::security().remote(); }
  player::SecurityContext* application() { return PlayerTest::security().application(); }
  // A context of the player's table with the version and ActionScript 3 mark.
  player::SecurityContext* context(const char* url, int32_t version, bool isAS3) {
    player::SecurityContextTable::ContextRequest ask;
    ask.version = version;
    ask.isAS3 = isAS3;
    return PlayerTest::security().keep(PlayerTest::security().table().getContext(url, ask));
  }

  RecordingServices services;
};

// The empty call is repeated with different callers to show the order of the checks. A remote
// caller gets 2001 for the count of 0, but an application caller gets 3207 and a null context 2000
// for the same call, so both caller checks come before the count check.
TEST_F(SecurityClassTest, GrantsNeedAnArgumentAndRefuseApplicationContentFirst) {
  EXPECT_EQ(asCodeOf(remote(), [&] { security()->allowDomain(nullptr, 0); }),
            "ArgumentError 2001: 2001:0|1|");
  EXPECT_EQ(asCodeOf(application(), [&] { security()->allowDomain(nullptr, 0); }),
            "SecurityError 3207: 3207:||");
  // One valid argument is passed here, so the 3207 cannot come from a missing argument.
  EXPECT_EQ(asCodeOf(application(),
                     [&] {
                       const Atom domain = str("example.com")->asAtom();
                       security()->allowInsecureDomain(&domain, 1);
                     }),
            "SecurityError 3207: 3207:||");
  EXPECT_EQ(asCodeOf(nullptr, [&] { security()->allowDomain(nullptr, 0); }), "SecurityError 2000: 2000:||");
  // No code context is entered at all here, unlike the case above, where one exists but holds a
  // null security context. Both end in 2000.
  inCore([&] {
    EXPECT_EQ(error([&] { security()->loadPolicyFile(str("x")); }), "SecurityError 2000: 2000:||");
  });
  EXPECT_TRUE(services.requests.empty()) << "no refused grant reaches the security layer";
}

TEST_F(SecurityClassTest, GrantsSendTheirArgumentsAsTextsWithTheCallersContextCurrent) {
  player::SecurityContext* caller = remote();
  EXPECT_EQ(asCodeOf(caller,
                     [&] {
                       // One atom of each kind a script might pass: string, integer, null and
                       // double. The texts expected below are "a.example.com", "42", "null" and
                       // "1.5", so null is sent as a word and not dropped.
                       const Atom domains[] = {str("a.example.com")->asAtom(), core->intToAtom(42),
                                               kNullObjectAtom, core->doubleToAtom(1.5)};
                       security()->allowDomain(domains, 4);
                       // Passes the same array with a count of 1, so the native must go by the
                       // count: the second request may hold just the first text.
                       security()->allowInsecureDomain(domains, 1);
                     }),
            "");
  // Has to be an ASSERT, because the lines below index the vector.
  ASSERT_EQ(services.requests.size(), 2u);
  EXPECT_EQ(services.requests[0].kind, player::kSecurityCallAllowDomain);
  EXPECT_EQ(services.requests[0].texts, (std::vector<std::string>{"a.example.com", "42", "null", "1.5"}));
  EXPECT_EQ(services.requests[0].current, caller);
  EXPECT_EQ(services.requests[1].kind, player::kSecurityCallAllowInsecureDomain);
  EXPECT_EQ(services.requests[1].texts, (std::vector<std::string>{"a.example.com"}));
  EXPECT_EQ(player->effectiveContext(), nullptr) << "the scope ends with the call";
}

TEST_F(SecurityClassTest, ThePlayersServicesGrantToTheCallersContext) {
  player::SecurityContext* caller = remote();
  player::SecurityContext* other = PlayerTest::security().remote(1);
  EXPECT_EQ(asCodeOf(caller,
                     [&] {
                       // The pointer is kept because a second security() would reinstall the
                       // recording double. With null services the grant goes through to the real
                       // context, which the allow lists below show: the caller's gains an entry
                       // and the other remote context's stays empty.
                       SecurityClass* securityClass = security();
                       securityClass->setServices(nullptr);
                       const Atom domain = str("*")->asAtom();
                       securityClass->allowDomain(&domain, 1);
                     }),
            "");
  EXPECT_FALSE(caller->allowList().empty());
  EXPECT_TRUE(other->allowList().empty());
}

TEST_F(SecurityClassTest, PolicyFileSendsTheUrlAndRefusesNull) {
  EXPECT_EQ(asCodeOf(remote(), [&] { security()->loadPolicyFile(nullptr); }), "TypeError 2007: 2007:url||");
  // The null URL is refused before any request is made, which is why the count after the valid
  // call below is exactly 1.
  EXPECT_TRUE(services.requests.empty());
  EXPECT_EQ(asCodeOf(remote(), [&] { security()->loadPolicyFile(str("http://a.example.com/p.xml")); }), "");
  ASSERT_EQ(services.requests.size(), 1u);
  EXPECT_EQ(services.requests[0].kind, player::kSecurityCallPolicyFile);
  EXPECT_EQ(services.requests[0].texts, (std::vector<std::string>{"http://a.example.com/p.xml"}));
}

TEST_F(SecurityClassTest, ExactSettingsAreStoredUntilUsedAndPlacedByMovieVersion) {
  // The contexts lie on both sides of the version limit: 8 keeps its own setting, while the two
  // version 7 movies come from one host and so share a domain.
  player::SecurityContext* eight = context("http://eight.example.com/a.swf", 8, true);
  player::SecurityContext* seven = context("http://seven.example.com/a.swf", 7, false);
  player::SecurityContext* sevenSibling = context("http://seven.example.com/b.swf", 7, false);
  EXPECT_EQ(asCodeOf(eight,
                     [&] {
                       // Setting false, reading it and then setting true must all succeed, so
                       // neither a set nor a script's read locks the value.
                       security()->setExactSettings(false);
                       EXPECT_FALSE(security()->exactSettings());
                       security()->setExactSettings(true);
                       EXPECT_TRUE(security()->exactSettings());
                     }),
            "");
  // Version 7 and below keep the pair in the domain, which the sibling shares.
  EXPECT_EQ(asCodeOf(seven, [&] { security()->setExactSettings(true); }), "");
  // The setting was made by code of the other version 7 movie. It is read here directly from the
  // sibling context and below through the native, and both must agree.
  EXPECT_TRUE(sevenSibling->getExactSettings());
  EXPECT_EQ(asCodeOf(sevenSibling, [&] { EXPECT_TRUE(security()->exactSettings()); }), "");

  // Locks the value as a use of it would. The refused set asks for false while true is stored, so
  // a write that slipped through before the error would show in the last check.
  eight->lockExactSettings();
  EXPECT_EQ(asCodeOf(eight, [&] { security()->setExactSettings(false); }), "SecurityError 2054: 2054:||");
  EXPECT_TRUE(eight->getExactSettings()) << "the value is kept";
}

TEST_F(SecurityClassTest, ClassicLoadingSwitchFollowsTheOverrideWordAndRefusedCallers) {
  player::SecurityContext* owner = context("http://owner.example.com/root.swf", 10, true);
  // The set is judged against the context of the stage's root, so the caller has to be made the
  // owner first.
  root.scriptContext = owner;
  EXPECT_EQ(asCodeOf(owner,
                     [&] {
                       security()->setDisableAVM1Loading(true);
                       EXPECT_TRUE(security()->disableAVM1Loading());
                     }),
            "");
  EXPECT_TRUE(player->disableAVM1Loading());
  // The stored switch is true for the whole loop. The words 2 and -1 must therefore hide it and
  // read false, word 1 reads true, and word 0 lets the stored true through.
  const struct {
    int32_t word;
    bool read;
  } overrides[] = {{1, true}, {2, false}, {-1, false}, {0, true}};
  for (const auto& c : overrides) {
    globals.disableAVM1LoadingOverride = c.word;
    EXPECT_EQ(asCodeOf(owner, [&] { EXPECT_EQ(security()->disableAVM1Loading() != 0, c.read); }), "")
        << c.word;
  }
  globals.disableAVM1LoadingOverride = 0;

  // Another site's code may not reach the stage owner; a classic root refuses
  // every caller.
  EXPECT_EQ(asCodeOf(remote(), [&] { security()->setDisableAVM1Loading(false); }),
            "SecurityError 2110: 2110:||");
  // The new root has the owner's host but lacks the ActionScript 3 mark, and that alone makes the
  // owner's own call fail with 2110.
  root.scriptContext = context("http://owner.example.com/classic.swf", 10, false);
  EXPECT_EQ(asCodeOf(owner, [&] { security()->setDisableAVM1Loading(false); }),
            "SecurityError 2110: 2110:||");
  // Both refused calls asked for false, so a true here shows that the check comes before the
  // write.
  EXPECT_TRUE(player->disableAVM1Loading()) << "a refused set changes nothing";
}

TEST_F(SecurityClassTest, SandboxTypeNamesEachKind) {
  // The position in the array is the kind's number: 0 is "remote" and 5 is "application".
  // Reordering the entries would break the loop below.
  const char* const names[] = {"remote",       "localWithFile", "localWithNetwork",
                               "localTrusted", "runtime",       "application"};
  run([&] {
    for (int32_t kind = 0; kind < 6; ++kind) {
      EXPECT_EQ(test::text(SecurityClass::sandboxTypeString(core, kind)), names[kind]);
    }
    // Numbers just outside 0 to 5 give empty text and raise nothing.
    EXPECT_EQ(test::text(SecurityClass::sandboxTypeString(core, 6)), "");
    EXPECT_EQ(test::text(SecurityClass::sandboxTypeString(core, -1)), "");
  });
  // The property takes its kind from the running code, so the same class object answers
  // differently for the two callers.
  EXPECT_EQ(asCodeOf(application(), [&] { EXPECT_EQ(test::text(security()->sandboxType()), "application"); }),
            "");
  EXPECT_EQ(asCodeOf(remote(), [&] { EXPECT_EQ(test::text(security()->sandboxType()), "remote"); }), "");
}

TEST_F(SecurityClassTest, ShowSettingsMapsPanelNamesCaseSensitively) {
  // Known names map to -1 for "default" and 0 to 5 for the rest. An unknown name, a name in the
  // wrong case or an empty one sends nothing and raises no error, in contrast to null, which
  // raises 2007 below.
  const struct {
    const char* name;
    int32_t panel;  // -2: nothing sent
  } cases[] = {{"default", -1},   {"privacy", 0},  {"localStorage", 1},
               {"microphone", 2}, {"camera", 3},   {"settingsManager", 4},
               {"display", 5},    {"Privacy", -2}, {"localstorage", -2},
               {"", -2},          {"other", -2}};
  for (const auto& c : cases) {
    // Without this the panels of earlier rows would still be in the vector, and the comparison
    // with one entry, or none for -2, would fail.
    services.panels.clear();
    EXPECT_EQ(asCodeOf(remote(), [&] { security()->showSettings(str(c.name)); }), "") << c.name;
    EXPECT_EQ(services.panels, c.panel == -2 ? std::vector<int32_t>{} : std::vector<int32_t>{c.panel})
        << c.name;
  }
  services.panels.clear();
  EXPECT_EQ(asCodeOf(remote(), [&] { security()->showSettings(nullptr); }), "TypeError 2007: 2007:panel||");
  EXPECT_TRUE(services.panels.empty());
}

TEST_F(SecurityClassTest, TheNativesAreBoundInThePlayerBlock) {
  EXPECT_EQ(asCodeOf(remote(),
                     [&] {
                       // From here on the members are reached by name, as script reaches them, so
                       // the test fails if a native works in C++ but is not bound to its name.
                       const Atom securityClass = security()->asAtom();
                       top->callMethodWithSignature(securityClass, "showSettings");
                       top->callMethodWithSignature(securityClass, "allowDomain", str("b.example.com"));
                       EXPECT_EQ(test::text(atomToString(
                                     core, top->getPublicProperty(securityClass, "sandboxType"))),
                                 "remote");
                       top->setPublicProperty(securityClass, "exactSettings", kFalseAtom);
                       EXPECT_EQ(top->getPublicProperty(securityClass, "exactSettings"), kFalseAtom);
                     }),
            "");
  EXPECT_EQ(services.panels, std::vector<int32_t>{-1}) << "no argument is the default panel";
  ASSERT_EQ(services.requests.size(), 1u);
  EXPECT_EQ(services.requests[0].texts, std::vector<std::string>{"b.example.com"});
  // The first 18 characters are "ArgumentError 2012": 13 for the type, a space and 4 for the
  // number. The rest of the message is left out of the comparison.
  EXPECT_EQ(error([&] { top->constructWithSignature(security()); }).substr(0, 18), "ArgumentError 2012");
}

TEST_F(SecurityClassTest, BridgeArgumentCopiesCrossTopLevels) {
  int otherMovie = 0, otherDomain = 0;
  // The addresses of two locals identify the movie and the domain, so this site matches no other
  // one and the core gives it a top level of its own. The ASSERT_NE below matters because with one
  // top level the (giving, receiving) pairs could not show a direction.
  test::FakeSite otherSite{&otherMovie, &otherDomain, false};
  PlayerToplevel* other = nullptr;
  run([&] { other = core->toplevelForMovie(otherSite); });
  ASSERT_NE(other, top);
  EXPECT_EQ(
      asCodeOf(
          remote(),
          [&] {
            ArrayObject* arguments = top->arrayClass()->newArray(3);
            arguments->setUintProperty(0, core->intToAtom(7));
            arguments->setUintProperty(1, str("seven")->asAtom());
            arguments->setUintProperty(2, kNullObjectAtom);
            const Atom otherGlobal = other->global()->asAtom();
            ArrayObject* copies = security()->duplicateSandboxBridgeInputArguments(otherGlobal, arguments);
            ASSERT_NE(copies, nullptr);
            EXPECT_EQ(copies->toplevel(), other) << "an Array of the target's top level";
            EXPECT_EQ(copies->getLength(), 3u);
            // The integer and null are expected as the same atoms, while the string is compared by
            // its text, so the test does not depend on whether the copy is the same string object.
            EXPECT_EQ(copies->getUintProperty(0), core->intToAtom(7));
            EXPECT_EQ(test::text(atomToString(core, copies->getUintProperty(1))), "seven");
            EXPECT_EQ(copies->getUintProperty(2), kNullObjectAtom);
            EXPECT_EQ(security()->duplicateSandboxBridgeOutputArgument(otherGlobal, core->intToAtom(9)),
                      core->intToAtom(9));
            // A null target or a null array gives a null result, and a target that is no object,
            // here the integer 1, gives the null atom. None of these raises an error.
            EXPECT_EQ(security()->duplicateSandboxBridgeInputArguments(kNullObjectAtom, arguments), nullptr);
            EXPECT_EQ(security()->duplicateSandboxBridgeInputArguments(otherGlobal, nullptr), nullptr);
            EXPECT_EQ(security()->duplicateSandboxBridgeOutputArgument(core->intToAtom(1), kTrueAtom),
                      kNullObjectAtom);
          }),
      "");
  // Three input elements, the null one included, and one output make four crossings. The three
  // calls with an unusable target or array add none.
  ASSERT_EQ(services.crossings.size(), 4u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(services.crossings[i], (std::pair<Toplevel*, Toplevel*>(top, other))) << i;
  EXPECT_EQ(services.crossings[3], (std::pair<Toplevel*, Toplevel*>(other, top))) << "the output comes back";
  // An object arrives as an object of the receiving top level.
  EXPECT_EQ(asCodeOf(remote(),
                     [&] {
                       ScriptObject* plain = other->constructWithSignature(other->objectClass());
                       const Atom copy = security()->duplicateSandboxBridgeOutputArgument(
                           other->global()->asAtom(), plain->asAtom());
                       // The atom must be known to hold an object before its pointer is cast and
                       // followed on the next line.
                       ASSERT_TRUE(atomIsObject(copy));
                       EXPECT_EQ(static_cast<ScriptObject*>(atomPtr(copy))->toplevel(), top);
                     }),
            "");
}

}  // namespace
}  // namespace velmora
