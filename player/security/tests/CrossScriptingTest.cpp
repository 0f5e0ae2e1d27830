// Cross-scripting between contexts: versions, sandbox pairs, allow lists,
// the secure flags, violation reports and the local-file notice.
#include <gtest/gtest.h>

#include <string>

#include "player/core/SettingsManager.h"
#include "player/security/SecurityCall.h"
#include "player/security/SecurityScopes.h"
#include "player/security/tests/SecurityFixture.h"

namespace player::test {
namespace {

// Builds contexts from URLs, movie versions and sandbox requests, asks canAccess or checkAccess
// across pairs of them, and compares the verdicts with what the fixture's host recorded. The
// accessor is the object the call is made on and the target is its argument, so many pairs are
// asked in both directions. allow() adds entries between two such questions by running a security
// call as a chosen content. Order matters: enforcement and the host's trust answer are set before
// the contexts they should shape, and recorded messages are cleared before a check that counts
// them.
class CrossScriptingTest : public SecurityTest {
 protected:
  // Runs an allow operation as the content.
  bool allow(SecurityContext* content, int32_t mode, std::initializer_list<const char*> arguments) {
    // SecurityCall has no field for the calling content, so the scope supplies it; it has to stay
    // open until performSecurityCall returns.
    SecurityContextScope scope(player, content);
    SecurityCall call;
    call.player = player;
    call.mode = mode;
    // A null argument becomes nullopt, since building a std::string from a null pointer is
    // undefined. It also keeps a missing argument distinct from an empty one.
    for (const char* argument : arguments)
      call.arguments.push_back(argument ? std::optional<std::string>(argument) : std::nullopt);
    performSecurityCall(call);
    // This is the call's own answer, not proof that access changed: an entry can be accepted and
    // still match no accessor, as the file entry in AllowListsOfVersion8Targets shows.
    return call.result.boolean;
  }
};

TEST_F(CrossScriptingTest, VersionsAndRemoteHosts) {
  SecurityContext* a5 = make("http://a.example.com/a.swf", 5);
  SecurityContext* b5 = make("http://b.example.net/b.swf", 5);
  SecurityContext* c6 = make("http://c.example.org/c.swf", 6);
  SecurityContext* sameHost6 = make("http://www.example.org/d.swf", 6);
  // The two hosts share no domain and no entry exists yet, so the verdict can only come from the
  // versions.
  EXPECT_TRUE(a5->canAccess(b5, 1)) << "two version-5 movies";
  EXPECT_TRUE(b5->canAccess(a5, 1));
  EXPECT_FALSE(c6->canAccess(a5, 1)) << "version 6 to version 5 without an entry";
  // Both hosts have three labels, so the loose form drops the first one of each and the remaining
  // two labels are equal. The version 10 pair below also differs only in its first label, yet is
  // refused.
  EXPECT_TRUE(c6->canAccess(sameHost6, 1)) << "version 6 compares loose domains";
  EXPECT_TRUE(c6->canAccess(c6, 0));
  EXPECT_FALSE(c6->canAccess(nullptr, 0));
  // The target admits the accessor, so the call runs as a5. The same question was refused just
  // above, which ties the new answer to this entry.
  EXPECT_TRUE(allow(a5, kSecurityCallAllowDomain, {"c.example.org"}));
  EXPECT_TRUE(c6->canAccess(a5, 1)) << "the entry on the version-5 target's domains, as http://";

  SecurityContext* x = make("http://x.example.com/x.swf", 10);
  SecurityContext* y = make("http://y.example.com/y.swf", 10);
  EXPECT_FALSE(x->canAccess(y, 1)) << "version 10 compares exact hosts";
  ASSERT_FALSE(host.messages.empty());
  EXPECT_EQ(host.messages.back().number, SecurityContextTable::kViolationCrossDomain);
  EXPECT_EQ(host.messages.back().first, x->getSecurityDomain(2)->url().m_url.c_str());
  // Emptied so that the next check sees only what the silent query would add.
  host.messages.clear();
  EXPECT_FALSE(x->canAccess(y, 0));
  EXPECT_TRUE(host.messages.empty()) << "silent without report";
  // With the report setting off, even a query that passes 1 leaves no message; the verdict stays a
  // refusal.
  player->setReportViolations(0);
  EXPECT_FALSE(x->canAccess(y, 1));
  EXPECT_TRUE(host.messages.empty()) << "the report byte is clear";

  // The override belongs to the target. Value 1 admits an accessor that was just refused, 3 comes
  // back from checkAccess unchanged, and 0 returns to the ordinary rules for the checks that
  // follow.
  y->setAccessOverride(1);
  EXPECT_TRUE(x->canAccess(y, 1));
  y->setAccessOverride(3);
  EXPECT_EQ(x->checkAccess(y), 3);
  y->setAccessOverride(0);
  EXPECT_TRUE(security().privileged()->canAccess(y, 1));
  EXPECT_FALSE(y->canAccess(security().privileged(), 1));
}

TEST_F(CrossScriptingTest, AllowListsOfVersion8Targets) {
  SecurityContext* target = make("http://t.example.com/t.swf", 9);
  SecurityContext* accessor = make("http://a.example.com/a.swf", 9);
  SecurityContext* other = make("http://o.example.com/o.swf", 9);
  EXPECT_FALSE(accessor->canAccess(target, 1));
  // A null domain makes the call answer false; the same call with a host succeeds on the next
  // line.
  EXPECT_FALSE(allow(target, kSecurityCallAllowDomain, {nullptr}));
  EXPECT_TRUE(allow(target, kSecurityCallAllowDomain, {"a.example.com"}));
  EXPECT_TRUE(accessor->canAccess(target, 1));
  EXPECT_FALSE(other->canAccess(target, 1));
  EXPECT_FALSE(target->canAccess(accessor, 1)) << "entries admit into the content that made them";

  // Without enforcement a file URL would become a trusted local context and the pair would test
  // nothing. The assertion on the sandbox type guards this.
  enforce(true);
  SecurityContext* withNetwork = make("file:///m/n.swf", 9, kLocalWithNetwork);
  ASSERT_EQ(withNetwork->sandboxType(), kSandboxLocalWithNetwork);
  // The entry is accepted, so the call answers true, yet the local accessor it names stays refused
  // until the wildcard is added.
  EXPECT_TRUE(allow(target, kSecurityCallAllowDomain, {"file:///m/n.swf"}));
  EXPECT_FALSE(withNetwork->canAccess(target, 1)) << "only remote accessors match domain entries";
  EXPECT_TRUE(allow(target, kSecurityCallAllowDomain, {"*"}));
  EXPECT_TRUE(other->canAccess(target, 1));
  EXPECT_TRUE(withNetwork->canAccess(target, 1)) << "the wildcard admits every accessor";
}

TEST_F(CrossScriptingTest, SecureTargetsAndInsecureEntries) {
  SecurityContext* secure = make("https://s.example.com/s.swf", 9);
  SecurityContext* plain = make("http://p.example.com/p.swf", 9);
  SecurityContext* secureOther = make("https://p.example.com/q.swf", 9);
  SecurityContext* sameHostPlain = make("http://s.example.com/t.swf", 9);
  EXPECT_TRUE(secure->canAccess(sameHostPlain, 1)) << "https reaches http of its host";
  EXPECT_FALSE(sameHostPlain->canAccess(secure, 1)) << "but not the other way";

  // The entry names a host without a scheme. The accessors plain and secureOther share that host
  // and differ in scheme alone, so their two answers isolate the effect of https.
  EXPECT_TRUE(allow(secure, kSecurityCallAllowDomain, {"p.example.com"}));
  EXPECT_FALSE(plain->canAccess(secure, 1)) << "allowDomain does not admit http into https";
  EXPECT_TRUE(secureOther->canAccess(secure, 1)) << "an https accessor of the host";
  // The host is the same as before; only the mode of the call differs, and that is what lets the
  // http accessor in.
  EXPECT_TRUE(allow(secure, kSecurityCallAllowInsecureDomain, {"p.example.com"}));
  EXPECT_TRUE(plain->canAccess(secure, 1));

  // Version 6 content: allowDomain entries are insecure ones.
  SecurityContext* secure6 = make("https://www.v6.example.com/s.swf", 6);
  // The extra leading label matters because version 6 compares loose domains. Dropping it leaves
  // v6 and w6 as different names; without it both hosts would reduce to the same parent domain.
  SecurityContext* plain6 = make("http://www.w6.example.com/p.swf", 6);
  EXPECT_FALSE(plain6->canAccess(secure6, 1));
  EXPECT_TRUE(allow(secure6, kSecurityCallAllowDomain, {"www.w6.example.com"}));
  EXPECT_TRUE(plain6->canAccess(secure6, 1));
}

TEST_F(CrossScriptingTest, SandboxPairs) {
  enforce(true);
  // The file trust answer is taken while a context is made. It is 3 for the trusted movie alone
  // and goes back to 0 so that the next two file URLs get the sandbox they request.
  host.file = 3;
  SecurityContext* trusted = make("file:///trusted/t.swf", 10);
  host.file = 0;
  SecurityContext* withFile = make("file:///m/f.swf", 10, kLocalWithoutNetwork);
  SecurityContext* withNetwork = make("file:///m/n.swf", 10, kLocalWithNetwork);
  SecurityContext* remote = make("http://r.example.com/r.swf", 10);
  SecurityContext* application = security().application();
  ASSERT_EQ(trusted->sandboxType(), kSandboxLocalTrusted);
  ASSERT_EQ(application->sandboxType(), kSandboxApplication);

  EXPECT_TRUE(trusted->canAccess(remote, 1));
  EXPECT_TRUE(trusted->canAccess(withFile, 1));
  EXPECT_FALSE(trusted->canAccess(application, 1));
  // The global switch and the accessor's root trust are both needed. They are turned on one after
  // the other so that the refusal in between shows the switch alone is not enough.
  globals.trustedLocalScriptsApplication = true;
  EXPECT_FALSE(trusted->canAccess(application, 1)) << "the switch needs a root-trusted accessor";
  trusted->setRootTrusted(true);
  EXPECT_TRUE(trusted->canAccess(application, 1));

  EXPECT_FALSE(withFile->canAccess(withNetwork, 1));
  EXPECT_FALSE(withNetwork->canAccess(withFile, 1));
  EXPECT_FALSE(remote->canAccess(withFile, 1));
  // Even the wildcard does not open this sandbox to a remote accessor, although it admits both
  // accessors asked in AllowListsOfVersion8Targets.
  EXPECT_TRUE(allow(withFile, kSecurityCallAllowDomain, {"*"}));
  // Earlier refusals left messages; clearing them lets the count of one stand for the next query
  // alone.
  host.messages.clear();
  EXPECT_FALSE(remote->canAccess(withFile, 1)) << "remote never reaches localWithFile";
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0].first, withFile->urlText()) << "reported with the URLs swapped";
  EXPECT_TRUE(application->canAccess(remote, 1)) << "the application callout allows";
}

TEST_F(CrossScriptingTest, LocalFileNotice) {
  enforce(true);
  SecurityContext* withFile = make("file:///m/f.swf", 7, kLocalWithoutNetwork);
  SecurityContext* remote = make("http://r.example.com/r%20x.swf", 7);
  // A query without report must not use up the single notice, so it comes first and the state has
  // to remain 0.
  EXPECT_FALSE(withFile->canAccess(remote, 0));
  EXPECT_EQ(table().localFileFailState(), 0) << "no report, no notice";
  // Set before the reporting query, because the answer is consumed inside it: 2 becomes the stored
  // fail state and one navigation to the settings page follows.
  host.noticeAnswer = 2;
  EXPECT_FALSE(withFile->canAccess(remote, 1));
  ASSERT_EQ(host.notices.size(), 1u);
  EXPECT_EQ(host.notices[0].number, 0) << "the target is remote";
  EXPECT_EQ(host.notices[0].first, "file:///m/f.swf");
  EXPECT_EQ(host.notices[0].second, "r.example.com");
  EXPECT_EQ(table().localFileFailState(), 2);
  ASSERT_EQ(host.navigations.size(), 1u);
  EXPECT_EQ(host.navigations[0].first, "/settings/localsecurity_en_user");
  EXPECT_EQ(host.navigations[0].second, "_blank");
  EXPECT_TRUE(player->settingsManager().getBool("localSecPath")) << "the path is stored";
  // The refusal repeats, but the stored state suppresses a second notice.
  EXPECT_FALSE(withFile->canAccess(remote, 1));
  EXPECT_EQ(host.notices.size(), 1u) << "once per player";

  // Escaping works on bytes: the accented letter is two bytes in UTF-8 and gives two escapes, the
  // slash is escaped too, while letters, the dot and the hyphen stay.
  EXPECT_EQ(escapeNoticeText("a b/é.-"), "a%20b%2F%C3%A9.-");
}

TEST_F(CrossScriptingTest, CheckAccessOfDynamicTargets) {
  enforce(true);
  SecurityContext* withNetwork = make("file:///m/n.swf", 10, kLocalWithNetwork);
  SecurityContext* localParent = make("file:///m/p.swf", 10, kLocalWithNetwork);
  SecurityContext* remoteParent = make("http://r.example.com/r.swf", 10);
  // The children are made from a local and a remote parent with otherwise equal arguments, so the
  // different verdicts below come from the parent.
  SecurityContext* localChild =
      security().keep(table().makeDynamicContext(localParent, true, false, nullptr));
  SecurityContext* remoteChild =
      security().keep(table().makeDynamicContext(remoteParent, true, false, nullptr));
  EXPECT_EQ(withNetwork->checkAccess(localChild), SecurityContext::kAccessLocalRefused);
  host.policy = 0;
  EXPECT_EQ(withNetwork->checkAccess(remoteChild), SecurityContext::kAccessAllowed);
  EXPECT_EQ(host.policyAsked, 1) << "the remote target asks the stream check";
  // The pair is unchanged and only the policy answer differs, so this also shows that the earlier
  // permission was not remembered.
  host.policy = 1;
  EXPECT_EQ(withNetwork->checkAccess(remoteChild), SecurityContext::kAccessStreamRefused);
  EXPECT_EQ(remoteParent->checkAccess(remoteParent), SecurityContext::kAccessAllowed);
  EXPECT_EQ(remoteParent->checkAccess(nullptr), SecurityContext::kAccessRefused);
}

TEST_F(CrossScriptingTest, LenientAndStageForms) {
  SecurityContext* a = make("http://a.example.com/a.swf", 8);
  SecurityContext* b = make("http://b.example.net/b.swf", 8);
  SecurityContext* c = make("http://c.example.org/c.swf", 9);
  // Versions decide here: a and b are both version 8 and pass despite unrelated hosts, while the
  // version 9 target is refused.
  EXPECT_TRUE(a->canAccessLenient(b));
  EXPECT_FALSE(a->canAccessLenient(c));
  EXPECT_TRUE(a->canAccessStageOwner()) << "no root movie context";
  EXPECT_TRUE(a->canAccessRootMovie());

  SecurityCall call;
  call.player = player;
  call.mode = kSecurityCallSandboxType;
  {
    // The sandbox type is that of the content in scope, hence the scope around this call; the
    // policy file request below runs without one.
    SecurityContextScope scope(player, a);
    performSecurityCall(call);
  }
  EXPECT_EQ(call.result.text, "remote");
  call.mode = kSecurityCallPolicyFile;
  // The text has no scheme, and the host receives it with the http prefix added.
  call.arguments = {std::string("p.example.com/crossdomain.xml")};
  performSecurityCall(call);
  EXPECT_TRUE(call.result.boolean);
  ASSERT_EQ(host.policyFiles.size(), 1u);
  EXPECT_EQ(host.policyFiles[0], "http://p.example.com/crossdomain.xml");
  call.mode = kSecurityCallEscapeUrl;
  call.arguments = {std::string("https://h/a b")};
  performSecurityCall(call);
  EXPECT_EQ(call.result.kind, SecurityCallResult::kUndefined) << "player-UI content only";
  {
    SecurityContextScope scope(player, security().privileged());
    performSecurityCall(call);
  }
  // The scheme and its colon are kept as they are; everything after them is escaped, both leading
  // slashes included.
  EXPECT_EQ(call.result.text, "https:%2F%2Fh%2Fa%20b");
}

}  // namespace
}  // namespace player::test
