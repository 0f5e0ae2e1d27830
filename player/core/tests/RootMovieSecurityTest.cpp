// The security set-up of a root loaded into level 0: the context it plays
// under and whether the content that asked for it accepts it (the
// acceptance queries of the two contexts, the two local sandboxes that
// cannot load each other), a movie read from an application resource
// keeping its script object's context, and a refusal told to the debugger
// with the feeding stream cancelled.
#include "player/core/RootMovieSecurity.h"

#include <gtest/gtest.h>

#include "player/movie/ScriptPlayer.h"
#include "player/runtime/ASyncManager.h"
#include "player/security/SecurityDecisionCallout.h"
#include "player/security/tests/SecurityFixture.h"

namespace player::test {
namespace {

class RootMovieSecurityTest : public SecurityTest {
 protected:
  void SetUp() override {
    SecurityTest::SetUp();
    enforce(true);
  }
  void TearDown() override {
    globals.messageQueue()->closeAllTargets();
    globals.messageQueue()->reapClosedTargets(nullptr);
    SecurityTest::TearDown();
  }
  // A compiled root of version 10 at the URL, after its FileAttributes.
  void readRoot(ScriptPlayer& movie, const char* url, bool useNetwork) {
    movie.url.resolve(url, nullptr, false);
    movie.version = 10;
    movie.isActionScript3 = 1;
    movie.fileAttributes = kActionScript3Attribute | (useNetwork ? kUseNetworkAttribute : 0);
  }
};

TEST_F(RootMovieSecurityTest, TheRequesterMustAcceptTheNewRootsContext) {
  struct Case {
    const char* url;
    bool useNetwork;
    const char* requester;  // null: none
    int32_t requesterSandbox;
    int32_t refusal;
    int32_t sandbox;  // of the chosen context; -1 none
  } cases[] = {
      {"file:///m/new.swf", false, "file:///m/loader.swf", kLocalWithoutNetwork, 0, kSandboxLocalWithFile},
      {"file:///m/net.swf", true, "file:///m/loader.swf", kLocalWithoutNetwork, kLocalSandboxLoadError, -1},
      {"file:///m/file.swf", false, "file:///m/netLoader.swf", kLocalWithNetwork, kLocalSandboxLoadError, -1},
      {"file:///m/net2.swf", true, "file:///m/netLoader.swf", kLocalWithNetwork, 0, kSandboxLocalWithNetwork},
      {"http://remote.example/new.swf", false, "file:///m/loader.swf", kLocalWithoutNetwork, 0,
       kSandboxRemote},
      // Application content refuses to be loaded by remote content.
      {"app:/new.swf", false, "http://remote.example/loader.swf", kLocalWithoutNetwork,
       kLocalSandboxLoadError, -1},
      {"file:///m/net3.swf", true, nullptr, kLocalWithoutNetwork, 0, kSandboxLocalWithNetwork},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    ScriptPlayer movie{MovieSeams{}};
    readRoot(movie, c.url, c.useNetwork);
    SecurityContext* requester = c.requester ? make(c.requester, 10, c.requesterSandbox) : nullptr;
    RootSecurityChoice choice;
    inCore([&] { choice = chooseRootSecurity(table(), movie, requester); });
    EXPECT_EQ(choice.refusal, c.refusal);
    if (c.sandbox < 0) {
      EXPECT_EQ(choice.context, nullptr);
      continue;
    }
    ASSERT_NE(choice.context, nullptr);
    EXPECT_EQ(choice.context->sandboxType(), c.sandbox);
    EXPECT_STREQ(choice.context->urlText(), c.url);
  }
}

TEST_F(RootMovieSecurityTest, AMovieReadFromAResourceKeepsItsScriptObjectsContext) {
  ScriptPlayer movie{MovieSeams{}};
  readRoot(movie, "http://other.example/new.swf", false);
  movie.fromResource = 1;
  SecurityContext* held = make("http://remote.example/loader.swf");
  RootSecurityChoice choice;
  inCore([&] { choice = chooseRootSecurity(table(), movie, held); });
  EXPECT_EQ(choice.context, held);
  EXPECT_EQ(choice.refusal, 0);
}

TEST_F(RootMovieSecurityTest, ARefusalReachesTheDebuggerAndCancelsTheFeedingStream) {
  ScriptPlayer movie{MovieSeams{}};
  readRoot(movie, "file:///m/net.swf", true);
  auto* feeding = new NetworkASync(*globals.messageQueue(), nullptr);
  auto* other = new NetworkASync(*globals.messageQueue(), nullptr);
  movie.streamTargetId = feeding->targetId();
  SecurityContext* requester = make("file:///m/loader.swf");
  inCore([&] { refuseRootLoad(table(), globals.messageQueue(), movie, requester, kLocalSandboxLoadError); });
  ASSERT_EQ(host.loads.size(), 1u);
  EXPECT_EQ(host.loads[0].number, kLocalSandboxLoadError);
  EXPECT_EQ(host.loads[0].first, "file:///m/net.swf");
  EXPECT_TRUE(feeding->closed());
  EXPECT_FALSE(other->closed()) << "only the movie's own stream";
  // A stream gone already, or none recorded: nothing to cancel.
  movie.streamTargetId = 0;
  inCore([&] { refuseRootLoad(table(), globals.messageQueue(), movie, nullptr, kLocalSandboxLoadError); });
  EXPECT_FALSE(other->closed());
}

}  // namespace
}  // namespace player::test
