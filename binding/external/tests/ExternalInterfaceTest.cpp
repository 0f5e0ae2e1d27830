// ExternalInterface without a host: its answers, the null checks, the
// checkers of outgoing calls, the texts that reach a host when one answers, callback registration against the
// fake player's callback list and a callback's invocation (request first, only a String answers), and the
// property names it lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "library/player/playerAbc/desktop/FileStreams.h"
#include "library/player/playerAbc/system/ExternalInterface.h"
#include "library/player/playerAbc/system/PrintJobs.h"
#include "binding/external/ExternalInterfaceClasses.h"
#include "binding/net/tests/RequestHostFakes.h"
#include "player/testsupport/RecordingExternalHost.h"
#include "vm/builtins/ArrayObject.h"

namespace velmora {
namespace {

namespace cls = abc::player::cls;

class ExternalInterfaceTest : public test::RequestNativesTest {
 protected:
  ExternalInterfaceClass* external() {
    return static_cast<ExternalInterfaceClass*>(classOf(cls::ExternalInterface));
  }
  static std::string sorted(const std::string& joined) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= joined.size()) {
      const size_t end = std::min(joined.find(',', start), joined.size());
      parts.push_back(joined.substr(start, end - start));
      start = end + 1;
    }
    std::sort(parts.begin(), parts.end());
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : ",") + p;
    return out;
  }
  std::string names(ArrayObject* list) {
    std::string joined;
    for (uint32_t i = 0; i < list->getLength(); ++i)
      joined += (i ? "," : "") + textOf(list->getUintProperty(i));
    return joined;
  }
  // Math.max, a function of the builtin block that answers a number.
  ScriptObject* stringFunction() {
    const Atom math = top->getDefinitionByName(domainEnv, str("Math"));
    return static_cast<ScriptObject*>(atomPtr(top->getPublicProperty(math, "max")));
  }
};

TEST_F(ExternalInterfaceTest, NoHostIsAvailable) {
  EXPECT_EQ(asCode([&] {
              EXPECT_EQ(get(cls::ExternalInterface, "available"), kFalseAtom);
              EXPECT_EQ(get(cls::ExternalInterface, "objectID"), kNullStringAtom);
              EXPECT_EQ(external()->activeX(), 0);
            }),
            "");
}

TEST_F(ExternalInterfaceTest, OutgoingCallsCheckTheirTextAndTheCaller) {
  requests().scriptingAllowed = false;
  EXPECT_EQ(asCode([&] { external()->_evalJS(nullptr); }), "TypeError 2007: 2007:expression||");
  EXPECT_EQ(asCode([&] { external()->_callOut(nullptr); }), "TypeError 2007: 2007:request||");
  EXPECT_EQ(asCode([&] {
              EXPECT_EQ(external()->_evalJS(str("")), nullptr);
              EXPECT_EQ(external()->_callOut(str("")), nullptr);
            }),
            "");
  EXPECT_TRUE(requests().decisions.empty()) << "an empty text consults no checker";
  EXPECT_EQ(asCode([&] { external()->_evalJS(str("f()")); }),
            "SecurityError 2060: 2060:http://host1.example.com/movie.swf|<unknown>|");
  EXPECT_EQ(asCode([&] { external()->_initJS(); }),
            "SecurityError 2060: 2060:http://host1.example.com/movie.swf|<unknown>|");
  EXPECT_EQ(asCode([&] { EXPECT_EQ(external()->_callOut(str("<invoke/>")), nullptr); }), "")
      << "quiet checker";
  requests().scriptingAllowed = true;
  EXPECT_EQ(asCode([&] { EXPECT_EQ(external()->_evalJS(str("f()")), nullptr); }), "");
}

TEST_F(ExternalInterfaceTest, AllowedTextsReachTheHostAndTheBridgeScriptIsOfferedOnce) {
  player::test::RecordingExternalHost host(std::string("evaluated"), std::string("<string>r</string>"));
  inCore([&] { operations.callbacks = std::make_unique<player::ExternalCallbacks>(nullptr, &host); });
  requests().scriptingAllowed = false;
  EXPECT_EQ(asCode([&] { external()->_initJS(); }),
            "SecurityError 2060: 2060:http://host1.example.com/movie.swf|<unknown>|");
  EXPECT_EQ(asCode([&] { EXPECT_EQ(external()->_callOut(str("<invoke/>")), nullptr); }), "");
  requests().scriptingAllowed = true;
  EXPECT_EQ(asCode([&] {
              external()->_initJS();
              EXPECT_EQ(textOf(external()->_evalJS(str("f()"))->asAtom()), "evaluated");
              EXPECT_EQ(textOf(external()->_callOut(str("<invoke/>"))->asAtom()), "<string>r</string>");
            }),
            "");
  EXPECT_EQ(host.evaluated, std::vector<std::string>{"f()"}) << "the refused offer of the bridge was the one";
  EXPECT_EQ(host.invoked, std::vector<std::string>{"<invoke/>"});
}

TEST_F(ExternalInterfaceTest, CallbacksReplaceOnlyAccessibleOnes) {
  player::SecurityContext* first = nullptr;
  player::SecurityContext* other = nullptr;
  inCore([&] {
    first = security().make("http://a.test/one.swf");
    other = security().make("http://b.test/two.swf");
  });
  EXPECT_EQ(asCode([&] { external()->_addCallback(nullptr, stringFunction()); }),
            "TypeError 2007: 2007:name||");
  EXPECT_EQ(asCode([&] { external()->_addCallback(str("go"), stringFunction()); }, first), "");
  EXPECT_EQ(asCode([&] { external()->_addCallback(str("go"), stringFunction()); }, other),
            "SecurityError 2059: 2059:http://b.test/two.swf|http://a.test/one.swf|");
  auto count = [&] {
    int n = 0;
    for (auto* c = operations.callbacks->firstExternalCallback(); c; c = c->nextInList()) ++n;
    return n;
  };
  ASSERT_EQ(count(), 1);
  EXPECT_EQ(operations.callbacks->lookupExternalCallback("go")->securityContext(), first)
      << "the old one stays";
  EXPECT_EQ(asCode([&] { external()->_addCallback(str("go"), stringFunction()); }, first), "");
  EXPECT_EQ(count(), 1);
}

TEST_F(ExternalInterfaceTest, ACallbackGetsTheRequestFirstAndAnswersOnlyAString) {
  EXPECT_EQ(
      asCode([&] {
        // String(request, arguments) answers the request's text.
        const Atom stringClass = top->getDefinitionByName(domainEnv, str("String"));
        external()->_addCallback(str("echo"), static_cast<ScriptObject*>(atomPtr(stringClass)));
        external()->_addCallback(str("max"), stringFunction());
        auto* echo = static_cast<ExternalCallbackAS3*>(operations.callbacks->lookupExternalCallback("echo"));
        auto* max = static_cast<ExternalCallbackAS3*>(operations.callbacks->lookupExternalCallback("max"));
        ASSERT_NE(echo, nullptr);
        ASSERT_NE(max, nullptr);
        EXPECT_EQ(echo->invoke("<invoke/>", core->doubleToAtom(2.5)),
                  std::optional<std::string>("<invoke/>"));
        EXPECT_EQ(echo->invoke("7"), std::optional<std::string>("7"));
        // Math.max answers a Number: no answer.
        EXPECT_EQ(max->invoke("7", 42 << 3 | 6), std::nullopt);
      }),
      "");
}

TEST_F(ExternalInterfaceTest, PropertyNamesListVariablesGettersAndDynamicValues) {
  EXPECT_EQ(asCode([&] {
              EXPECT_EQ(external()->_getPropNames(kNullObjectAtom)->getLength(), 0u);
              EXPECT_EQ(external()->_getPropNames(7 << 3 | 6)->getLength(), 0u);
              // Sealed classes of the player block: public variables and
              // getters; private variables and methods are not listed.
              ScriptObject* options = top->constructWithSignature(classOf(cls::PrintUIOptions));
              EXPECT_EQ(sorted(names(external()->_getPropNames(options->asAtom()))),
                        "disablePageRange,maxPage,minPage");
              ClassClosure* type = classOf(cls::StorageVolume);
              Atom args[7] = {type->asAtom(), kNullObjectAtom,    str("v")->asAtom(), kFalseAtom,
                              kFalseAtom,     str("t")->asAtom(), str("d")->asAtom()};
              EXPECT_EQ(sorted(names(external()->_getPropNames(type->construct(6, args)))),
                        "drive,fileSystemType,isRemovable,isWritable,name,rootDirectory");
              ScriptObject* plain = top->constructWithSignature(top->objectClass());
              top->setPublicProperty(plain->asAtom(), "a", 1 << 3 | 6);
              top->setPublicProperty(plain->asAtom(), "f", stringFunction()->asAtom());
              top->setPublicProperty(plain->asAtom(), "b", str("x")->asAtom());
              EXPECT_EQ(sorted(names(external()->_getPropNames(plain->asAtom()))), "a,b")
                  << "in enumeration order";
            }),
            "");
}

}  // namespace
}  // namespace velmora
