// The classic external interface (id 14): registration through the
// player's list (replacement by the same sandbox, refusal across
// sandboxes, removal with the timeline), a callback's invocation, host
// calls that a refusing checker keeps from the host, the bridge script
// offered once, and the three text conversions by version.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "classic/natives/ClassicNatives.h"
#include "classic/natives/ExternalInterfaceNatives.h"
#include "classic/tests/ClassicNativesFixture.h"
#include "player/testsupport/RecordingExternalHost.h"

namespace classic::test {
namespace {

class ExternalInterfaceNativesTest : public NativesTest {
 protected:
  void SetUp() override {
    NativesTest::SetUp();
    externals = std::make_unique<player::ExternalCallbacks>(nullptr, &hostPage);
    host.externals = externals.get();
  }
  void TearDown() override {
    host.externals = nullptr;
    externals.reset();
    NativesTest::TearDown();
  }
  const ScriptAtom& external(int32_t index, std::vector<ScriptAtom> args) {
    return direct(classicExternalInterfaceNative, index, ScriptAtom(), std::move(args));
  }
  std::string converted(int32_t index, std::vector<ScriptAtom> args) {
    const ScriptAtom& r = external(index, std::move(args));
    if (r.m_data == kAtomNull) return "<null>";
    const std::string t = text(r);
    return t == "<none>" ? "" : t;
  }
  // A function that answers "got " and its argument.
  ScriptObject* answering() {
    return native([](ScriptObject*, void* r) {
      NativeCallInfo* c = call(r);
      char* t = c->player->atomToNewText(c->args[0]);
      const std::string answer = std::string("got ") + (t ? t : "");
      gc::freeIfNotNull(t);
      ScriptAtom::initStringFromText(c->result, c->player->services(), answer.c_str(), 10);
    });
  }

  player::test::RecordingExternalHost hostPage{std::string("from host")};
  std::unique_ptr<player::ExternalCallbacks> externals;
};

TEST_F(ExternalInterfaceNativesTest, RegistrationFollowsTheSandboxRule) {
  ScriptObject* f = answering();
  player::SecurityContext* first = contexts->remote(1);
  player::SecurityContext* other = contexts->remote(2);
  names->current = first;
  EXPECT_EQ(external(2, {string("go"), value(f)}).m_data, kAtomTrue);
  EXPECT_EQ(external(2, {string("stay"), value(f)}).m_data, kAtomTrue);
  player::ExternalCallback* before = externals->lookupExternalCallback("go");
  EXPECT_EQ(external(2, {string("go"), value(f)}).m_data, kAtomTrue);
  EXPECT_NE(externals->lookupExternalCallback("go"), before);
  EXPECT_EQ(externals->firstExternalCallback()->name(), "stay") << "replaced in place";
  names->current = other;
  EXPECT_EQ(external(2, {string("go"), value(f)}).m_data, kAtomFalse);
  EXPECT_EQ(externals->lookupExternalCallback("go")->securityContext(), first);
  // Wrong arguments, an empty name and a refusing checker: false.
  EXPECT_EQ(external(2, {string("x")}).m_data, kAtomFalse);
  EXPECT_EQ(external(2, {string("x"), string("f")}).m_data, kAtomFalse);
  EXPECT_EQ(external(2, {string(""), value(f)}).m_data, kAtomFalse);
  host.outboundAllowed = false;
  EXPECT_EQ(external(2, {string("x"), value(f)}).m_data, kAtomFalse);
  EXPECT_EQ(externals->lookupExternalCallback("x"), nullptr);
}

TEST_F(ExternalInterfaceNativesTest, ACallbackAnswersThroughItsFunctionAndGoesWithItsTimeline) {
  names->current = contexts->remote(1);
  auto callback = std::make_unique<ExternalCallbackAS2>(*calls, "echo", names->current, answering(), nullptr);
  EXPECT_EQ(callback->invoke("<invoke/>"), std::optional<std::string>("got <invoke/>"));
  EXPECT_EQ(stackSize(), 0);
  int line = 0;
  auto* timeline = static_cast<player::ScriptThread*>(static_cast<void*>(&line));
  externals->registerExternalCallback(
      std::make_unique<ExternalCallbackAS2>(*calls, "a", names->current, answering(), timeline));
  externals->registerExternalCallback(std::move(callback));
  externals->removeExternalCallbacksOfTimeline(timeline);
  EXPECT_EQ(externals->lookupExternalCallback("a"), nullptr);
  EXPECT_NE(externals->lookupExternalCallback("echo"), nullptr);
}

TEST_F(ExternalInterfaceNativesTest, HostCallsAskTheCheckerFirst) {
  names->current = contexts->remote(1);
  host.outboundAllowed = false;
  EXPECT_EQ(external(3, {string("f()")}).m_data, kAtomNull);
  EXPECT_EQ(external(4, {string("<invoke/>")}).m_data, kAtomNull);
  external(0, {});
  EXPECT_TRUE(hostPage.evaluated.empty());
  EXPECT_TRUE(hostPage.invoked.empty());
  // The bridge script was offered once, refused; it is not offered again.
  host.outboundAllowed = true;
  external(0, {});
  EXPECT_TRUE(hostPage.evaluated.empty());
  EXPECT_EQ(text(external(3, {string("f()")})), "from host");
  EXPECT_EQ(external(4, {string("<invoke/>")}).m_data, kAtomNull);
  EXPECT_EQ(hostPage.invoked.size(), 1u);
  EXPECT_EQ(external(3, {}).m_data, kAtomNull);
  EXPECT_EQ(external(1, {}).m_data, kAtomNull);
  EXPECT_EQ(external(100, {}).m_data, kAtomFalse);
  EXPECT_EQ(external(8, {}).m_data, kAtomUndefined);
}

TEST_F(ExternalInterfaceNativesTest, TextConversions) {
  const struct {
    int32_t method;
    const char* in;
    const char* out;
  } cases[] = {
      {5, "a<b", "a&lt;b"},
      {5, "&\"'<>", "&amp;&quot;&apos;&lt;&gt;"},
      {6, "&AMP;", "&AMP;"},
      {6, "&lt;&foo;", "<&foo;"},
      {6, "&amp;lt;", "&lt;"},
      {6, "&quot;&apos;&gt;", "\"'>"},
      {7, "say \"hi\"\nnow\r", "say \\\"hi\\\"\\nnow\\r"},
      {7, "a\\b", "a\\\\b"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(converted(c.method, {string(c.in)}), c.out) << c.method << " " << c.in;
  names->version = 8;
  EXPECT_EQ(converted(5, {}), "<null>");
  EXPECT_EQ(converted(6, {string("")}), "<null>");
  names->version = 9;
  const ScriptAtom& empty = external(5, {});
  EXPECT_EQ(empty.kind(), kAtomString);
}

}  // namespace
}  // namespace classic::test
