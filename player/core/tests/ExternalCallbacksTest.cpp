// The player's external callbacks: replacement in place by the same
// sandbox, refusal across sandboxes, removal with the classic timeline,
// retired callbacks kept until teardown, and outbound calls that a
// refusing checker keeps from the host.
#include "player/core/ExternalCallbacks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gc/tests/GCFixture.h"
#include "player/testsupport/RecordingExternalHost.h"
#include "player/testsupport/TestSecurityContexts.h"

namespace player::test {
namespace {

// Counts its own destruction through a pointer, so the counter must outlive every callback. The
// counter is how the tests tell a callback that was destroyed at once from one that was merely
// retired.
struct Callback : ExternalCallback {
  Callback(gc::GC* gc, const char* name, SecurityContext* context, int* destroyed, const void* line = nullptr,
           bool survives = false)
      : ExternalCallback(gc, name, context, nullptr), destroyed(destroyed), line(line), survives(survives) {}
  ~Callback() override { ++*destroyed; }
  std::optional<std::string> invoke(const std::string& request) override { return request; }
  bool survivesTimelineUnload() const override { return survives; }
  // The timeline is an identity here: tests pass the address of a local int, and it must be
  // compared, never dereferenced.
  ScriptThread* timeline() const override { return static_cast<ScriptThread*>(const_cast<void*>(line)); }
  int* destroyed;
  const void* line;
  bool survives;
};

// Counts each question as well as answering it, so a test can tell a refused call from one that
// never asked.
struct Checker : OutboundScriptingSecurityChecker {
  explicit Checker(bool allow) : allow(allow) {}
  bool check(CorePlayer*, SecurityContext*) override {
    ++asked;
    return allow;
  }
  bool allow;
  int asked = 0;
};

class ExternalCallbacksTest : public gc::test::GCTest {
 protected:
  ExternalCallbacksTest() { mode = gc::kGCModeIncremental; }
  void SetUp() override {
    GCTest::SetUp();
    contexts = std::make_unique<TestSecurityContexts>(gc);
    callbacks = std::make_unique<ExternalCallbacks>(nullptr, &host);
  }
  void TearDown() override {
    // The callbacks refer to the security contexts, and both were made with the collector, so they
    // go in that order before the base fixture's teardown.
    callbacks.reset();
    contexts.reset();
    GCTest::TearDown();
  }
  // Registration takes ownership of the callback whether or not it is accepted; a refused one is
  // destroyed during the call.
  ExternalCallbacks::Registration add(const char* name, SecurityContext* context, const void* line = nullptr,
                                      bool survives = false) {
    return callbacks->registerExternalCallback(
        std::make_unique<Callback>(gc, name, context, &destroyed, line, survives));
  }
  // Joins the names in list order, which is newest first: registering a, b and c reads "cba".
  std::string names() {
    std::string out;
    for (ExternalCallback* c = callbacks->firstExternalCallback(); c; c = c->nextInList()) out += c->name();
    return out;
  }

  test::RecordingExternalHost host{std::string("answer")};
  int destroyed = 0;
  std::unique_ptr<TestSecurityContexts> contexts;
  std::unique_ptr<ExternalCallbacks> callbacks;
};

TEST_F(ExternalCallbacksTest, TheSameSandboxReplacesInPlace) {
  SecurityContext* own = contexts->remote(1);
  EXPECT_TRUE(add("a", own).registered);
  EXPECT_TRUE(add("b", own).registered);
  EXPECT_TRUE(add("c", own).registered);
  ExternalCallback* first = callbacks->lookupExternalCallback("b");
  EXPECT_TRUE(add("b", own).registered);
  // The new b takes the old one's place between c and a. Removing and adding it again would have
  // given "bca".
  EXPECT_EQ(names(), "cba");
  EXPECT_NE(callbacks->lookupExternalCallback("b"), first);
  // The replaced one is retired, not destroyed, until teardown.
  EXPECT_EQ(destroyed, 0);
  // The host is told about the replacement too, hence four entries for three names.
  EXPECT_EQ(host.registered, (std::vector<std::string>{"a", "b", "c", "b"}));
  callbacks->destroyExternalCallbacks();
  // Four are destroyed: a, c, the current b and the retired b.
  EXPECT_EQ(destroyed, 4);
  EXPECT_EQ(callbacks->lookupExternalCallback("a"), nullptr);
}

TEST_F(ExternalCallbacksTest, AnotherSandboxIsRefused) {
  SecurityContext* first = contexts->remote(1);
  SecurityContext* second = contexts->remote(2);
  // The refusal depends on this: the test means something only if the second context has no access
  // to the first.
  ASSERT_FALSE(second->canAccess(first, 0));
  EXPECT_TRUE(add("a", first).registered);
  const ExternalCallbacks::Registration refused = add("a", second);
  EXPECT_FALSE(refused.registered);
  // The result names the context whose callback stayed, so the caller can tell who holds the name.
  EXPECT_EQ(refused.keptOwner, first);
  EXPECT_EQ(destroyed, 1);  // the refused callback
  EXPECT_EQ(callbacks->lookupExternalCallback("a")->securityContext(), first);
  EXPECT_EQ(host.registered.size(), 1u);
  // A null callback is turned down like a refused one.
  EXPECT_FALSE(callbacks->registerExternalCallback(nullptr).registered);
}

TEST_F(ExternalCallbacksTest, TimelineRemovalKeepsTheOthersInOrder) {
  SecurityContext* own = contexts->remote(1);
  int one = 0, two = 0;
  add("a", own, &one);
  add("b", own, &two);
  add("c", own, &one, true);
  add("d", own, &one);
  // Of the three callbacks on this timeline, a and d go while c stays because it survives the
  // unload; b belongs to another timeline. Unlike replaced callbacks, the removed ones are
  // destroyed at once, so the count is already 2.
  callbacks->removeExternalCallbacksOfTimeline(
      static_cast<const ScriptThread*>(static_cast<const void*>(&one)));
  EXPECT_EQ(names(), "cb");
  EXPECT_EQ(destroyed, 2);
}

TEST_F(ExternalCallbacksTest, ARefusingCheckerNeverReachesTheHost) {
  SecurityContext* own = contexts->remote(1);
  Checker refuse(false), allow(true);
  EXPECT_FALSE(callbacks->callHostEvaluate(own, "x()", refuse));
  EXPECT_FALSE(callbacks->callHostInvoke(own, "<invoke/>", refuse));
  EXPECT_TRUE(host.evaluated.empty());
  EXPECT_TRUE(host.invoked.empty());
  EXPECT_EQ(refuse.asked, 2);
  EXPECT_EQ(callbacks->callHostEvaluate(own, "x()", allow), "answer");
  // An empty result does not by itself mean a refusal: the host recorded this call and simply gave
  // no answer.
  EXPECT_FALSE(callbacks->callHostInvoke(own, "<invoke/>", allow));
  EXPECT_EQ(host.invoked.size(), 1u);
  // An empty text asks nobody.
  EXPECT_FALSE(callbacks->callHostEvaluate(own, "", allow));
  EXPECT_EQ(allow.asked, 2);
}

TEST_F(ExternalCallbacksTest, TheBridgeScriptIsOfferedOnce) {
  SecurityContext* own = contexts->remote(1);
  Checker refuse(false), allow(true);
  // The script counts as sent even when the checker refuses it. The next call, with a checker that
  // would allow it, therefore neither asks nor evaluates.
  callbacks->sendBridgeScript(own, refuse);
  EXPECT_TRUE(callbacks->bridgeScriptSent());
  callbacks->sendBridgeScript(own, allow);
  EXPECT_TRUE(host.evaluated.empty());
  EXPECT_EQ(refuse.asked, 1);
  EXPECT_EQ(allow.asked, 0);
  // The sent mark belongs to each ExternalCallbacks object, so the allowed case needs a new one.
  ExternalCallbacks fresh(nullptr, &host);
  fresh.sendBridgeScript(own, allow);
  ASSERT_EQ(host.evaluated.size(), 1u);
  for (const char* name : {"__plumo__toXML", "__plumo__escapeXML", "__plumo__arrayToXML",
                           "__plumo__objectToXML", "__plumo__argumentsToXML"})
    EXPECT_NE(host.evaluated[0].find(name), std::string::npos) << name;
}

}  // namespace
}  // namespace player::test
