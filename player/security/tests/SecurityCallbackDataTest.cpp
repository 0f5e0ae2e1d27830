// URL-stream decisions with the fake policy-file manager (allow, deny,
// never), relative targets, the synchronous check and the user's answer;
// every record is destroyed exactly once (the ASan build watches).
#include "player/security/SecurityCallbackData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/security/tests/SecurityFixture.h"

namespace player::test {
namespace {

// Drives URL-stream decisions through records that own a callback and an attachment, and checks
// the verdict, the traffic to the fake policy manager and the destruction of the record together.
// record() makes one, a check or permission request takes it over, and its callback copies the
// verdict and target into the fixture's lists. The attachment's destructor counts the record's
// end, so equal totals of verdicts and destructions mean no leak and no second completion. A
// record can also stay pending, with the policy manager or with a security domain, until it is
// completed, answered or detached.
struct Verdicts {
  std::vector<bool> verdicts;
  std::vector<std::string> targets;
};

// Counts its own destruction: the attachment dies with its record.
struct CountedAttachment : SecurityCallbackAttachment {
  explicit CountedAttachment(int* count) : count(count) {}
  ~CountedAttachment() override { ++*count; }
  // Borrowed from the fixture, so the counter has to outlive the record that owns this attachment.
  int* count;
};

class SecurityCallbackDataTest : public SecurityTest {
 protected:
  // Returns a raw pointer whose ownership passes to the check it is given to. The tests do not
  // delete it, and must not touch it once a verdict has come.
  SecurityCallbackData* record(SecurityContext* requester, const char* target,
                               int32_t mode = SecurityCallbackData::kDomainExact) {
    auto* data = new SecurityCallbackData(
        player, requester,
        [this](SecurityCallbackData* r, bool verdict) {
          // The verdict and the target text are copied out here because the record may be gone by
          // the time the test looks at them.
          seen.verdicts.push_back(verdict);
          seen.targets.push_back(r->targetText().c_str() ? r->targetText().c_str() : "");
        },
        requester->urlText(), target, requester->effectiveUrlText(), target, mode, false, false);
    data->attach(std::make_unique<CountedAttachment>(&destroyed));
    return data;
  }
  // The verdict of one check, or -1 while none came.
  int decide(SecurityContext* requester, const char* target,
             int32_t mode = SecurityCallbackData::kDomainExact) {
    // The verdict may arrive inside the call or not at all, so the list's length is compared
    // before and after; reading back() alone could return an older verdict.
    const size_t before = seen.verdicts.size();
    checkUrlStreamSecurity(table(), record(requester, target, mode));
    return seen.verdicts.size() > before ? int(seen.verdicts.back()) : -1;
  }

  Verdicts seen;
  int destroyed = 0;
};

TEST_F(SecurityCallbackDataTest, StreamDecisions) {
  enforce(true);
  SecurityContext* remote = make("http://www.example.com/m/a.swf", 10);
  SecurityContext* withNetwork = make("file:///m/n.swf", 10, kLocalWithNetwork);
  SecurityContext* withFile = make("file:///m/f.swf", 10, kLocalWithoutNetwork);
  host.policy = 1;  // deny whatever reaches the manager
  EXPECT_EQ(decide(remote, "http://www.example.com/data.xml"), 1) << "same domain";
  // Still zero although the manager is set to deny: a same-domain target is settled before the
  // manager is reached.
  EXPECT_EQ(host.policyAsked, 0);
  EXPECT_EQ(decide(remote, "https://www.example.com/data.xml"), 0) << "http to https asks the policy files";
  EXPECT_EQ(host.policyAsked, 1);
  EXPECT_EQ(decide(remote, "http://other.example.com/data.xml"), 0);
  EXPECT_EQ(decide(remote, "http://other.example.com/data.xml", SecurityCallbackData::kDomainNone), 1)
      << "the loose comparison drops the first label";
  // After the first label is dropped the names still differ, one ending in com and the other in
  // net, so the request falls through to the denying manager.
  EXPECT_EQ(decide(remote, "http://w.example.net/x", SecurityCallbackData::kDomainNone), 0);
  EXPECT_EQ(decide(remote, "data.xml"), 1) << "relative: resolved against the requester";
  // The last path segment of the requester's URL is replaced by the relative name, while its
  // directory m is kept.
  EXPECT_EQ(seen.targets.back(), "http://www.example.com/m/data.xml");
  EXPECT_EQ(decide(remote, "gopher://x/"), 0) << "not a network URL nor a socket";
  // Taken afresh because several requests above have already raised the counter; only the increase
  // by one matters.
  const int asked = host.policyAsked;
  EXPECT_EQ(decide(remote, "www.example.com:843"), 0) << "a socket target goes to the policy files";
  EXPECT_EQ(host.policyAsked, asked + 1);
  EXPECT_EQ(decide(withNetwork, "file:///m/data.xml"), 1);
  EXPECT_EQ(decide(withNetwork, "http://www.example.com/x"), 0);
  EXPECT_EQ(decide(withFile, "http://www.example.com/x"), 1) << "screened before";
  EXPECT_EQ(decide(security().application(), "http://x.example.com/"), 1);
  host.policy = 0;
  EXPECT_EQ(decide(remote, "http://other.example.com/data.xml"), 1) << "the policy files allow";
  EXPECT_EQ(destroyed, int(seen.verdicts.size()));

  host.policy = 2;  // never answers: the manager keeps the record
  EXPECT_EQ(decide(remote, "http://third.example.com/x"), -1);
  ASSERT_EQ(host.kept.size(), 1u);
  // Completing the kept record by hand delivers the late verdict and ends the record. The pointer
  // in host.kept is dead afterwards, so the list is cleared at once.
  SecurityCallbackData::complete(host.kept[0], false);
  host.kept.clear();
  EXPECT_EQ(seen.verdicts.back(), false);
  EXPECT_EQ(destroyed, int(seen.verdicts.size()));
  ASSERT_FALSE(host.loads.empty()) << "refusals reach the debugger hook";
}

TEST_F(SecurityCallbackDataTest, SynchronousChecks) {
  SecurityContext* remote = make("http://www.example.com/a.swf", 10);
  // One target is asked under three policy answers: allow gives 1, refuse gives 4, and no answer
  // at all gives 3, since this form cannot wait.
  host.policy = 0;
  EXPECT_EQ(checkDynamicAccess(table(), player, remote, "http://www.example.com/b.swf"), 1);
  EXPECT_EQ(checkDynamicAccess(table(), player, remote, "http://o.example.com/b.swf"), 1);
  host.policy = 1;
  EXPECT_EQ(checkDynamicAccess(table(), player, remote, "http://o.example.com/b.swf"), 4);
  host.policy = 2;
  EXPECT_EQ(checkDynamicAccess(table(), player, remote, "http://o.example.com/b.swf"), 3);
  EXPECT_TRUE(host.kept.empty()) << "no pending record left behind";
}

TEST_F(SecurityCallbackDataTest, CrossDomainQuestion) {
  SecurityContext* requester = make("https://a.example.com/m.swf", 6);
  // A result of 1 means the record is waiting for the user, and 0 means it was settled at once.
  // Zero is not a refusal: the verdict list tells which way it went.
  auto ask = [&](const char* target, bool mayAsk = true) {
    SecurityCallbackData* data = record(requester, target, SecurityCallbackData::kDomainLoose);
    data->setMayAskUser(mayAsk);
    return requestCrossDomainPermission(table(), data);
  };
  EXPECT_EQ(requestCrossDomainPermission(table(), nullptr), 0);
  EXPECT_EQ(ask("http://b.example.com/d.xml", false), 0);
  EXPECT_EQ(ask("http://b.other.com/d.xml"), 0) << "other loose domain";
  EXPECT_EQ(seen.verdicts, (std::vector<bool>{false, false}));

  EXPECT_EQ(ask("http://b.example.com/d.xml"), 1);
  ASSERT_EQ(host.questions.size(), 1u);
  EXPECT_EQ(host.questions[0].first, "https:a.example.com");
  EXPECT_EQ(host.questions[0].second, "http:b.example.com");
  EXPECT_EQ(ask("http://c.example.com/d.xml"), 1) << "asking: waits as well";
  EXPECT_EQ(host.questions.size(), 1u);
  // Slot 0 of a version 6 context is its loose domain, where the waiting records gather. One
  // question therefore serves the requests to both the b and c hosts.
  SecurityDomain* domain = requester->getSecurityDomain(0);
  EXPECT_EQ(domain->waitingCount(), 2);
  // A single answer completes both waiting records, so two true verdicts join the two earlier
  // refusals.
  domain->answerUserPermission(true);
  EXPECT_EQ(seen.verdicts, (std::vector<bool>{false, false, true, true}));
  EXPECT_EQ(ask("http://d.example.com/d.xml"), 0);
  EXPECT_EQ(seen.verdicts.back(), true) << "the answer is kept";

  // A different loose domain is needed here, because the first one already keeps the user's answer
  // and would hide the effect of the fixed one.
  SecurityContext* other = make("http://x.sample.com/m.swf", 6);
  globals.crossDomainFixedAnswer = 3;
  SecurityCallbackData* data = record(other, "http://y.sample.com/d.xml", SecurityCallbackData::kDomainLoose);
  data->setMayAskUser(true);
  EXPECT_EQ(requestCrossDomainPermission(table(), data), 0);
  EXPECT_EQ(seen.verdicts.back(), true) << "the fixed answer grants without a question";
  EXPECT_EQ(destroyed, int(seen.verdicts.size()));

  // Records still waiting at shutdown end without completion.
  globals.crossDomainFixedAnswer = 0;
  // Again a fresh domain, with the fixed answer switched off, so that the request really waits.
  SecurityContext* third = make("http://p.third.com/m.swf", 6);
  data = record(third, "http://q.third.com/d.xml", SecurityCallbackData::kDomainLoose);
  data->setMayAskUser(true);
  EXPECT_EQ(requestCrossDomainPermission(table(), data), 1);
  const size_t verdicts = seen.verdicts.size();
  table().detachAll();
  EXPECT_EQ(seen.verdicts.size(), verdicts);
  // The extra one is the waiting record: detachAll destroys it without calling its callback, so it
  // adds a destruction but no verdict.
  EXPECT_EQ(destroyed, int(verdicts) + 1);
}

}  // namespace
}  // namespace player::test
