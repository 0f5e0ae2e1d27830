// The plumo.system natives of the capabilities, host commands and the
// features this player lacks, called through their bindings in the player
// block on a player core, with the request and capability seams faked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/player/playerAbc/system/AccessibilityClasses.h"
#include "library/player/playerAbc/system/ExternalInterface.h"
#include "library/player/playerAbc/system/FSCommand.h"
#include "library/player/playerAbc/system/SystemClasses.h"
#include "library/player/playerAbc/system/XmlDocument.h"
#include "binding/net/tests/RequestHostFakes.h"
#include "binding/system/CapabilitiesClasses.h"
#include "binding/system/FSCommandClasses.h"
#include "player/core/PlayerVersionText.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"

namespace velmora {
namespace {

namespace cls = abc::player::cls;

using test::RequestNativesTest;

class SystemClassesTest : public RequestNativesTest {
 protected:
  CapabilityValue integer(double v) {
    CapabilityValue value = CapabilityValue::of(v);
    value.kind = CapabilityValue::Kind::kInteger;
    return value;
  }
  std::map<std::string, CapabilityValue>& values() { return operations.capabilities->values; }
};

TEST_F(SystemClassesTest, StaticOnlyClassesCannotBeInstantiated) {
  const struct {
    uint32_t id;
    const char* name;
  } cases[] = {{cls::Accessibility, "plumo.accessibility::Accessibility"},
               {cls::XMLUI, "vantric.utils::XMLUI"},
               {cls::CustomActions, "vantric.utils::CustomActions"},
               {cls::Capabilities, "plumo.system::Capabilities"},
               {cls::FSCommand, "plumo.system::FSCommand"},
               {cls::ExternalInterface, "plumo.external::ExternalInterface"}};
  for (const auto& c : cases) {
    EXPECT_EQ(asCode([&] { top->constructWithSignature(classOf(c.id)); }),
              std::string("ArgumentError 2012: 2012:") + c.name + "||")
        << c.name;
  }
}

TEST_F(SystemClassesTest, UnavailableFeaturesAnswerFalseOrIllegalOperation) {
  const std::string absent = "IllegalOperationError 2014: 2014:||";
  const std::string authoring = "IllegalOperationError 2013: 2013:||";
  const Atom a = str("a")->asAtom();
  const struct {
    uint32_t id;
    const char* method;
    std::vector<Atom> args;
    std::string error;
  } cases[] = {
      {cls::Accessibility, "updateProperties", {}, absent},
      {cls::Accessibility, "sendEvent", {kNullObjectAtom, 0 | 6, 6}, absent},
      {cls::XMLUI, "getProperty", {a}, authoring},
      {cls::XMLUI, "setProperty", {a, a}, authoring},
      {cls::XMLUI, "accept", {}, authoring},
      {cls::XMLUI, "cancel", {}, authoring},
      {cls::CustomActions, "installActions", {kNullStringAtom, a}, "TypeError 2007: 2007:name||"},
      {cls::CustomActions, "installActions", {a, kNullStringAtom}, "TypeError 2007: 2007:data||"},
      {cls::CustomActions, "installActions", {a, a}, authoring},
      {cls::CustomActions, "uninstallActions", {kNullStringAtom}, "TypeError 2007: 2007:name||"},
      {cls::CustomActions, "uninstallActions", {a}, authoring},
      {cls::CustomActions, "getActions", {kNullStringAtom}, "TypeError 2007: 2007:name||"},
      {cls::CustomActions, "getActions", {a}, authoring},
  };
  for (const auto& c : cases) EXPECT_EQ(asCode([&] { call(c.id, c.method, c.args); }), c.error) << c.method;
  EXPECT_EQ(asCode([&] { get(cls::CustomActions, "actionsList"); }), authoring);
  EXPECT_EQ(asCode([&] { EXPECT_EQ(get(cls::Accessibility, "active"), kFalseAtom); }), "");
}

TEST_F(SystemClassesTest, CapabilityReadsTakeOnlyTheirOwnKind) {
  values()["hasAudio"] = CapabilityValue::of(std::string("true"));
  values()["hasMP3"] = CapabilityValue::of(true);
  values()["screenDPI"] = integer(300);
  values()["pixelAspectRatio"] = CapabilityValue::of(std::string("300"));
  values()["screenResolutionX"] = CapabilityValue::of(1.5);
  values()["os"] = CapabilityValue::of(2.0);
  values()["version"] = CapabilityValue::of(std::string("IOS 10,1,50,459"));
  CapabilityValue languages;
  languages.kind = CapabilityValue::Kind::kArray;
  languages.elements = {CapabilityValue::of(std::string("fa-IR")), integer(7),
                        CapabilityValue::of(std::string("en"))};
  values()["languages"] = languages;
  EXPECT_EQ(
      asCode([&] {
        EXPECT_EQ(get(cls::Capabilities, "hasAudio"), kFalseAtom) << "only the Boolean constant counts";
        EXPECT_EQ(get(cls::Capabilities, "hasMP3"), kTrueAtom);
        EXPECT_EQ(get(cls::Capabilities, "hasTLS"), kFalseAtom) << "missing";
        EXPECT_EQ(atomToNumber(get(cls::Capabilities, "screenDPI")), 300);
        EXPECT_EQ(atomToNumber(get(cls::Capabilities, "pixelAspectRatio")), 0) << "a string is no number";
        EXPECT_EQ(atomToNumber(get(cls::Capabilities, "screenResolutionX")), 1.5);
        EXPECT_EQ(atomToNumber(get(cls::Capabilities, "screenResolutionY")), 0) << "missing: 0, not NaN";
        EXPECT_EQ(get(cls::Capabilities, "os"), kNullStringAtom);
        EXPECT_EQ(textOf(get(cls::Capabilities, "version")), "IOS 10,1,50,459");
        EXPECT_EQ(get(cls::Capabilities, "_internal"), 0 | 6) << "the integer 0";
        const Atom list = get(cls::Capabilities, "languages");
        auto* array = top->arrayClass()->asArray(list);
        ASSERT_NE(array, nullptr);
        ASSERT_EQ(array->getLength(), 2u);
        EXPECT_EQ(textOf(array->getUintProperty(0)), "fa-IR");
        EXPECT_EQ(textOf(array->getUintProperty(1)), "en");
      }),
      "");
  values().erase("languages");
  EXPECT_EQ(asCode([&] { EXPECT_EQ(get(cls::Capabilities, "languages"), kNullObjectAtom); }), "");
}

TEST_F(SystemClassesTest, CapabilitiesNeedRunningCodeButTouchscreenTypeDoesNot) {
  inCore([&] {
    EXPECT_EQ(error([&] { get(cls::Capabilities, "hasAudio"); }), "SecurityError 2000: 2000:||");
    EXPECT_EQ(error([&] { EXPECT_EQ(textOf(get(cls::Capabilities, "touchscreenType")), "finger"); }), "");
  });
  const struct {
    int32_t kind;
    const char* text;
  } kinds[] = {{1, "finger"}, {2, "stylus"}, {0, "none"}, {3, "none"}};
  for (const auto& k : kinds) {
    operations.capabilities->touchscreen = k.kind;
    EXPECT_EQ(asCode([&] { EXPECT_EQ(textOf(get(cls::Capabilities, "touchscreenType")), k.text); }), "");
  }
}

TEST_F(SystemClassesTest, DefaultUserAgentNamesTheFirstLanguage) {
  CapabilityValue languages;
  languages.kind = CapabilityValue::Kind::kArray;
  languages.elements = {CapabilityValue::of(std::string("fa-IR")), CapabilityValue::of(std::string("en"))};
  values()["languages"] = languages;
  EXPECT_EQ(
      asCode([&] { EXPECT_EQ(defaultUserAgent(top), "Mozilla/5.0 (Macintosh; U; ARM Mac OS X; fa-IR)"); }),
      "");
  values()["languages"].elements.clear();
  EXPECT_EQ(asCode([&] { EXPECT_EQ(defaultUserAgent(top), "Mozilla/5.0 (Macintosh; U; ARM Mac OS X; )"); }),
            "");
}

TEST_F(SystemClassesTest, ManufacturerFollowsTheRootMoviesVersion) {
  operations.capabilities.reset();
  const struct {
    int32_t version;
    const char* text;
  } cases[] = {{8, "Orlenwave iPhone OS"}, {9, "Vantric iPhone OS"}, {10, "Vantric iPhone OS"}};
  for (const auto& c : cases) {
    root.version = c.version;
    EXPECT_EQ(asCode([&] { EXPECT_EQ(textOf(get(cls::Capabilities, "manufacturer")), c.text); }), "")
        << c.version;
  }
}

// The player's own record, without the fake.
TEST_F(SystemClassesTest, ThePlayersRecordReportsThePhonesIdentity) {
  operations.capabilities.reset();
  EXPECT_EQ(asCode([&] {
              EXPECT_EQ(get(cls::Capabilities, "hasAudio"), kTrueAtom);
              EXPECT_EQ(get(cls::Capabilities, "hasPrinting"), kFalseAtom);
              EXPECT_EQ(get(cls::Capabilities, "supports32BitProcesses"), kTrueAtom);
              EXPECT_EQ(get(cls::Capabilities, "supports64BitProcesses"), kFalseAtom);
              EXPECT_EQ(textOf(get(cls::Capabilities, "version")), player::kPlayerVersionText);
              EXPECT_EQ(textOf(get(cls::Capabilities, "cpuArchitecture")), "arm");
              EXPECT_EQ(textOf(get(cls::Capabilities, "playerType")), "Desktop");
              EXPECT_EQ(textOf(get(cls::Capabilities, "serverString")),
                        player->capabilities().serverString());
              EXPECT_EQ(atomToNumber(get(cls::Capabilities, "screenDPI")), 163);
            }),
            "");
}

TEST_F(SystemClassesTest, FSCommandQueuesTheCommandAsARequest) {
  requests().scriptingAllowed = false;
  EXPECT_EQ(asCode([&] {
              call(cls::FSCommand, "_fscommand", {str("quit")->asAtom(), kNullStringAtom});
            }),
            "");
  EXPECT_EQ(asCode([&] {
              call(cls::FSCommand, "_fscommand", {str("trapAllKeys")->asAtom(), str("true")->asAtom()});
            }),
            "");
  ASSERT_EQ(requests().started.size(), 2u);
  EXPECT_STREQ(requests().started[0]->url, "FSCommand:quit");
  EXPECT_EQ(requests().started[0]->target, nullptr) << "a null argument sends no target";
  EXPECT_STREQ(requests().started[1]->url, "FSCommand:trapAllKeys");
  EXPECT_STREQ(requests().started[1]->target, "true");
  EXPECT_TRUE(requests().decisions.empty()) << "exempt commands ask nothing";
}

TEST_F(SystemClassesTest, FSCommandOutsideTheExemptListNeedsHostAccess) {
  requests().scriptingAllowed = false;
  player->embedding().setAllowScriptAccess(3);
  player::SecurityContext* caller = nullptr;
  inCore([&] { caller = security().make("http://a.test/m.swf"); });
  for (const char* command : {"QUIT", "showmenu", "Exec"}) {
    EXPECT_EQ(asCode(
                  [&] {
                    call(cls::FSCommand, "_fscommand", {str(command)->asAtom(), str("x")->asAtom()});
                  },
                  caller),
              "SecurityError 2149: 2149:http://a.test/m.swf|<unknown>|sameDomain")
        << command;
  }
  EXPECT_TRUE(requests().started.empty()) << "a refusal sends nothing";
  requests().scriptingAllowed = true;
  EXPECT_EQ(asCode([&] {
              call(cls::FSCommand, "_fscommand", {str("QUIT")->asAtom(), kNullStringAtom});
            }),
            "");
  ASSERT_EQ(requests().started.size(), 1u);
  EXPECT_STREQ(requests().started[0]->url, "FSCommand:QUIT");
  EXPECT_EQ(asCode([&] {
              call(cls::FSCommand, "_fscommand", {kNullStringAtom, kNullStringAtom});
            }),
            "TypeError 2007: 2007:command||");
}

// The request counts as user-initiated by the caller's own standing: an
// application movie's command is, a web movie's is not.
TEST_F(SystemClassesTest, FSCommandRequestIsUserInitiatedForApplicationContentOrAUserAction) {
  player::SecurityContext* web = nullptr;
  player::SecurityContext* app = nullptr;
  inCore([&] {
    web = security().make("http://a.test/m.swf");
    app = security().application();
  });
  for (player::SecurityContext* caller : {web, app}) {
    EXPECT_EQ(asCode(
                  [&] {
                    call(cls::FSCommand, "_fscommand", {str("quit")->asAtom(), kNullStringAtom});
                  },
                  caller),
              "");
  }
  ASSERT_EQ(requests().started.size(), 2u);
  EXPECT_FALSE(requests().started[0]->privileged) << "web content";
  EXPECT_TRUE(requests().started[1]->privileged) << "application content";

  // Web content during a user's action: the player's user-action flag.
  player->requests().setHandlingUserEvent(true);
  EXPECT_EQ(asCode(
                [&] {
                  call(cls::FSCommand, "_fscommand", {str("quit")->asAtom(), kNullStringAtom});
                },
                web),
            "");
  player->requests().setHandlingUserEvent(false);
  ASSERT_EQ(requests().started.size(), 3u);
  EXPECT_TRUE(requests().started[2]->privileged) << "web content during a user's action";
}

TEST_F(SystemClassesTest, FSCommandDropsTextsWithANulCharacter) {
  EXPECT_EQ(asCode([&] {
              String* nul = core->newStringFromUtf8WithLength(std::string("quit\0exec", 9));
              call(cls::FSCommand, "_fscommand", {str("exec")->asAtom(), nul->asAtom()});
              call(cls::FSCommand, "_fscommand", {nul->asAtom(), kNullStringAtom});
            }),
            "");
  EXPECT_TRUE(requests().started.empty());
}

}  // namespace
}  // namespace velmora
