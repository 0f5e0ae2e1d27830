// The endpoint: construction that refuses to run without its adapters or
// random bytes, session and interface IDs, flow metadata limits, posted work,
// the lookup tables, the shutdown report and the idle ping.
#include "net/p2p/transport/Instance.h"

#include <arpa/inet.h>

#include "net/p2p/transport/DataMetadataAdapter.h"
#include "net/p2p/transport/tests/EndpointFixture.h"

namespace RTMFP::test {
namespace {

using InstanceDeathTest = EndpointTest;

// EXPECT_DEATH runs its statement in a child process and matches the message there, so the
// fixture's own endpoint and this process are untouched.
TEST_F(InstanceDeathTest, AbortsWithoutAnAdapterOrRandomBytes) {
  EXPECT_DEATH(new Instance(&platform, &api, &crypto, nullptr), "without an adapter");
  EXPECT_DEATH(new Instance(nullptr, &api, &crypto, &metadata), "without an adapter");
  // Set before the statement, so that the child process sees the failure while the constructor
  // runs.
  crypto.failing = true;
  EXPECT_DEATH(new Instance(&platform, &api, &crypto, &metadata), "no random bytes");
}

TEST_F(EndpointTest, HandsOutSessionAndInterfaceIdsFromTwo) {
  // The result is the endpoint's own ID, not the argument: 1 gives 2, and 3 happens to give 3.
  EXPECT_EQ(instance->addInterface(1), 2);
  EXPECT_EQ(instance->addInterface(3), 3);
  EXPECT_TRUE(instance->interfaceExists(2));
  EXPECT_FALSE(instance->interfaceExists(0));
  EXPECT_FALSE(instance->interfaceExists(4));

  ScriptedSession* a = addSession('A');
  ScriptedSession* b = addSession('B');
  EXPECT_EQ(a->sessionId(), 2u);
  EXPECT_EQ(b->sessionId(), 3u);
  EXPECT_EQ(instance->sessionForID(3), b);
  // ID 0 is the endpoint's session for handshake packets, while ID 1 is not handed out and finds
  // nothing.
  EXPECT_EQ(instance->sessionForID(0), instance->noSession());
  EXPECT_EQ(instance->sessionForID(1), nullptr);
  EXPECT_EQ(instance->sessionForID(0xFFFFFFFF), nullptr);
  // Refusing a null session with 0 cannot be confused with a real ID, since those start at 2.
  EXPECT_EQ(instance->addSession(nullptr), 0u);

  // A freed ID comes back only after every ID freed before it: 3 before 2.
  instance->removeSession(3);
  instance->removeSession(2);
  EXPECT_EQ(instance->sessionForID(2), nullptr);
  std::vector<uint32_t> ids;
  // Twenty additions are enough for both freed IDs to come round again. Only their order is
  // checked, not at which addition they return.
  for (int i = 0; i < 20; ++i) ids.push_back(addSession('x')->sessionId());
  const auto three = std::find(ids.begin(), ids.end(), 3u);
  const auto two = std::find(ids.begin(), ids.end(), 2u);
  ASSERT_NE(three, ids.end());
  ASSERT_NE(two, ids.end());
  EXPECT_LT(three, two);
}

TEST_F(EndpointTest, FlowMetadataOfAtMost512BytesIsAccepted) {
  DataMetadataAdapter raw;
  Instance* rawInstance = new Instance(&platform, &api, &crypto, &raw);
  // The lengths sit on both sides of the limit, plus empty and far too long.
  for (uint32_t length : {0u, 1u, 511u, 512u, 513u, 4000u}) {
    auto* source = new RTMFPUtil::Data();
    source->setLength(length);
    // Cleared for each length, so that a pointer from the round before cannot pass for a result.
    RTMFPUtil::Data* encoded = nullptr;
    // Empty metadata succeeds without producing an object, so a true result alone does not mean
    // that `encoded` may be used.
    EXPECT_EQ(rawInstance->encodeFlowMetadata(source, &encoded), length <= 512) << length;
    if (length == 0 || length > 512) {
      EXPECT_EQ(encoded, nullptr);
    } else {
      ASSERT_NE(encoded, nullptr);
      EXPECT_EQ(encoded->length(), length);
      // The encoded Data arrives with a reference that the caller has to give back.
      encoded->release();
    }
    source->release();
  }
  RTMFPUtil::Data* encoded = nullptr;
  EXPECT_FALSE(rawInstance->encodeFlowMetadata(nullptr, &encoded));
  rawInstance->release();

  auto* tc = new RTMPMetadata(0, 5);
  ASSERT_TRUE(instance->encodeFlowMetadata(tc, &encoded));
  EXPECT_TRUE(encoded->isEqualToBytes("\x54\x43\x04\x05", 4));
  encoded->release();
  tc->release();
}

TEST_F(EndpointTest, PostedWorkComesBackByKindAndOddKindsAreIgnored) {
  auto* item = new RTMFPUtil::Data("w", 1, 0);
  // The third argument decides whether the item counts as outstanding work. Both items reach the
  // platform, but workCount goes to 1, not 2.
  instance->postWork(5, item, true, nullptr);
  instance->postWork(6, item, false, nullptr);
  ASSERT_EQ(platform.work.size(), 2u);
  EXPECT_EQ(platform.work[0].kind, 5);
  EXPECT_EQ(platform.work[0].item, item);
  EXPECT_EQ(instance->workCount(), 1);
  // Kinds outside the known range must neither lower the count nor report a shutdown, or an
  // endpoint could seem finished while work is pending.
  for (int32_t kind : {15, 16, 255, -1}) instance->doWork(kind, item);
  EXPECT_EQ(instance->workCount(), 1);
  EXPECT_TRUE(platform.shutdowns.empty());
  // Dropping does nothing with the item, yet still settles the count that postWork raised.
  instance->doWork(Instance::kWorkDrop, item);
  EXPECT_EQ(instance->workCount(), 0);
  instance->doWork(Instance::kWorkShutdownComplete, nullptr);
  EXPECT_EQ(platform.shutdowns, (std::vector<int32_t>{13}));
  item->release();

  EXPECT_EQ(instance->openGroup("G:0101", nullptr, &platform, nullptr), nullptr);
  instance->setDefaultSessionTimeout(45000);
  instance->setDefaultKeepalivePeriod(20000);
  EXPECT_EQ(instance->defaultRetransmissionLimit(), 45000u);
  EXPECT_EQ(instance->defaultKeepalive(), 20000u);
  // Zero is not stored as a limit: it brings back the defaults, 120000 and 3600000.
  instance->setDefaultSessionTimeout(0);
  instance->setDefaultKeepalivePeriod(0);
  EXPECT_EQ(instance->defaultRetransmissionLimit(), 120000u);
  EXPECT_EQ(instance->defaultKeepalive(), 3600000u);
}

TEST_F(EndpointTest, LookupTablesFindByEqualKeysAndForgetOnlyTheirOwnSession) {
  ScriptedSession* a = addSession('A');
  ScriptedSession* b = addSession('B');
  auto* tag = new RTMFPUtil::Data("0123456789abcdef", 16, 0);
  // A second object with the same bytes, so the lookups below can only succeed by comparing
  // content, not pointers.
  auto* sameTag = new RTMFPUtil::Data("0123456789abcdef", 16, 0);
  ASSERT_TRUE(instance->registerTag(tag, a));
  EXPECT_EQ(instance->sessionForTag(sameTag), a);
  // The entry belongs to `a`, so a request on behalf of `b` changes nothing. A session that goes
  // late thus cannot take away an entry that is no longer its own.
  instance->unregisterTag(sameTag, b);
  EXPECT_EQ(instance->sessionForTag(tag), a);
  instance->unregisterTag(sameTag, a);
  EXPECT_EQ(instance->sessionForTag(tag), nullptr);

  sockaddr_in in4{};
  in4.sin_family = AF_INET;
  in4.sin_port = htons(40002);
  in4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  auto* address = new RTMFPUtil::Sockaddr();
  address->setSockaddr(reinterpret_cast<sockaddr*>(&in4));
  ASSERT_TRUE(instance->registerAddress(address, b));
  address->setPort(40003);  // the table keeps its own copy
  EXPECT_EQ(instance->sessionForAddress(address), nullptr);
  address->setPort(40002);
  EXPECT_EQ(instance->sessionForAddress(address), b);

  ASSERT_TRUE(instance->addOpenSession(tag, a));
  // Both sessions are added under one discriminator. Removing `a` must leave `b` to be found, and
  // only removing `b` empties the entry.
  ASSERT_TRUE(instance->addOpenSession(tag, b));
  instance->removeOpenSession(sameTag, a);
  EXPECT_EQ(instance->openSessionForDiscriminator(tag), b);
  instance->removeOpenSession(sameTag, b);
  EXPECT_EQ(instance->openSessionForDiscriminator(tag), nullptr);

  RTMFPUtil::List addresses(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  auto* other = new RTMFPUtil::Sockaddr();
  other->copyFrom(address);
  // No session is registered at port 40007. This address comes first in the list, so findSession
  // has to go on to the second entry to find `b`.
  other->setPort(40007);
  addresses.append(other);
  addresses.append(address);
  // The list retained it on append, so the local reference can go while the list is still in use.
  other->release();
  EXPECT_EQ(instance->findSession(nullptr, &addresses), b);
  // The tag no longer names an open session. The address list would still lead to `b`, but it is
  // not consulted once a discriminator is given.
  EXPECT_EQ(instance->findSession(tag, &addresses), nullptr);  // a discriminator decides alone
  EXPECT_EQ(instance->findSession(nullptr, nullptr), nullptr);

  // newTag makes 16 random bytes, registers them for the session and returns a reference that the
  // caller releases.
  RTMFPUtil::Data* first = instance->newTag(a);
  RTMFPUtil::Data* second = instance->newTag(b);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->length(), 16u);
  EXPECT_FALSE(first->isEqual(second));
  EXPECT_EQ(instance->sessionForTag(first), a);
  EXPECT_EQ(instance->sessionForTag(second), b);
  EXPECT_EQ(instance->newTag(nullptr), nullptr);
  // Without random bytes there is no tag at all, rather than a predictable one.
  crypto.failing = true;
  EXPECT_EQ(instance->newTag(a), nullptr);
  crypto.failing = false;
  first->release();
  second->release();

  // Out of the open state, `a` is passed over, so the log holds only the probe of `b`.
  a->setState(Session::kKeying);
  instance->probeOpenSessions();
  EXPECT_EQ(log, "pB");
  address->release();
  tag->release();
  sameTag->release();
}

TEST_F(EndpointTest, ReportsShutdownOnceWhenTheLastSessionAndHandshakeChunkHaveGone) {
  const int32_t id = instance->addInterface(1);
  ScriptedSession* a = addSession('A');
  ScriptedSession* b = addSession('B');
  // This session stays in the endpoint after close until the test removes it, which holds the
  // shutdown back.
  b->leavesOnClose = false;
  // Kept past their leaving the endpoint, to be looked at.
  a->retain();
  b->retain();
  RTMFPUtil::Sockaddr peer;
  sockaddr_in in4{};
  in4.sin_family = AF_INET;
  in4.sin_port = htons(40002);
  in4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  peer.setSockaddr(reinterpret_cast<sockaddr*>(&in4));
  // Queued but not sent, as the interface has not been reported writable yet. It is the second
  // thing the shutdown has to wait for.
  ASSERT_TRUE(instance->noSession()->sendChunk(kChunkPing, reinterpret_cast<const uint8_t*>("x"), 1, nullptr,
                                               0, id, &peer, NoSessionItem::kStartup, 0));

  instance->close(Session::kCloseOrderly);
  EXPECT_TRUE(instance->isClosing());
  EXPECT_EQ(a->closeModes, (std::vector<int32_t>{0}));
  EXPECT_EQ(b->closeModes, (std::vector<int32_t>{0}));
  // The shutdown report arrives through posted work, so each check has to run the queue first;
  // otherwise an empty list would prove nothing.
  platform.runWork(*instance);
  EXPECT_TRUE(platform.shutdowns.empty());

  instance->removeSession(b->sessionId());
  platform.runWork(*instance);
  EXPECT_TRUE(platform.shutdowns.empty());  // the handshake chunk still waits

  // Sends the waiting chunk and returns false because nothing more is queued. With both sessions
  // gone as well, the next round of work can report.
  EXPECT_FALSE(instance->onInterfaceWritable(id));
  ASSERT_EQ(platform.sent.size(), 1u);
  platform.runWork(*instance);
  EXPECT_EQ(platform.shutdowns, (std::vector<int32_t>{13}));

  // Closing again, in another mode, and asking for shutdown directly must not report a second
  // time.
  instance->close(Session::kCloseAbort);
  instance->shutdown();
  platform.runWork(*instance);
  EXPECT_EQ(platform.shutdowns.size(), 1u);
  EXPECT_EQ(instance->openGroup("G:0101", nullptr, &platform, nullptr), nullptr);
  a->release();
  b->release();
}

TEST_F(EndpointTest, AClosingEndpointOpensNoFlowsAndAsksNoDiscriminator) {
  // Counts how often the endpoint asks for a discriminator. Declared before the endpoint that uses
  // it, so it is destroyed after that endpoint is released.
  struct CountingCrypto : PlainCryptoAdapter {
    bool encodeEndpointDiscriminator(CryptoIdentity*, uint8_t**, uint32_t*) override {
      ++asked;
      return false;
    }
    int asked = 0;
  } counting;
  Instance* closing = new Instance(&platform, &api, &counting, &metadata);
  closing->close(Session::kCloseOrderly);
  RTMPMetadata tc(0, 5);
  EXPECT_EQ(closing->openFlow(nullptr, 0, 0, nullptr, &tc, 0x20000, 0, nullptr), nullptr);
  // Zero shows that the closing check comes before the identity is encoded, not merely that the
  // encoding failed.
  EXPECT_EQ(counting.asked, 0);
  const uint8_t discriminator[] = {'i', 'd', ':', 'B'};
  EXPECT_EQ(
      closing->openFlowToEndpointDiscriminator(nullptr, 0, 0, discriminator, 4, &tc, 0x20000, 0, nullptr),
      nullptr);
  // The refused calls left no flow waiting for a session either.
  EXPECT_EQ(closing->waitingSendFlowCount(), 0);
  closing->release();
}

TEST_F(EndpointTest, AnHourWithoutSendingPingsTheQuietestSessionEveryFiveSeconds) {
  const uint32_t start = platform.clock;
  const int32_t id = instance->addInterface(1);
  ScriptedSession* a = addSession('A');
  ScriptedSession* b = addSession('B');
  ScriptedSession* c = addSession('C');
  // `b` has the oldest send but is excluded, so the choice falls between `a` and `c`, both last
  // heard sending at start + 10.
  a->lastSend = start + 10;
  b->lastSend = start + 5;
  b->unacknowledged = true;  // the quietest, but waiting for an acknowledgement
  c->lastSend = start + 10;  // ties keep the earlier one of the table
  const char* names = "ABC";
  ScriptedSession* sessions[] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    sockaddr_in in4{};
    in4.sin_family = AF_INET;
    in4.sin_port = htons(uint16_t(41000 + i));
    in4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    RTMFPUtil::Sockaddr address;
    address.setSockaddr(reinterpret_cast<sockaddr*>(&in4));
    ASSERT_TRUE(instance->registerAddress(&address, sessions[i])) << names[i];
  }
  // Moves the clock in steps of at most a second and services timers whenever one is due, so no
  // ping is skipped by a large jump. The last step is cut short to land exactly on `time`, and
  // timeBefore keeps the loop right across a clock wrap.
  auto advanceTo = [&](uint32_t time) {
    while (RTMFPUtil::timeBefore(platform.clock, time)) {
      platform.clock += std::min<uint32_t>(1000, time - platform.clock);
      if (instance->nextTimeout(false) == 0) instance->serviceTimers();
    }
  };
  advanceTo(start + Instance::kIdlePeriod - 2000);
  EXPECT_EQ(log, "");
  // Twelve seconds take in the pings at 0, 5 and 10 s but not the one at 15 s.
  advanceTo(start + Instance::kIdlePeriod + 12000);
  const std::string first = log.substr(0, 2);
  // Which of the tied sessions is met first depends on the table's order, which the test leaves
  // open; it must merely be the same one each time.
  EXPECT_TRUE(first == "pA" || first == "pC") << log;
  EXPECT_EQ(log, first + first + first);  // at +0, +5 and +10 s

  // A packet goes out: the next ping waits an idle period after it.
  log.clear();
  a->answers = {1};
  instance->scheduleSend(a, 3, id);
  EXPECT_FALSE(instance->onInterfaceWritable(id));
  // The idle period is counted for the whole endpoint from this send, not from the session times
  // set above.
  const uint32_t sent = platform.clock;
  // Clears whatever the send itself logged, so that only pings are compared below.
  log.clear();
  advanceTo(sent + Instance::kIdlePeriod - 1000);
  EXPECT_EQ(log, "");
  // One second past the period has room for a single ping, as the next is due five seconds after
  // it.
  advanceTo(sent + Instance::kIdlePeriod + 1000);
  EXPECT_EQ(log, first);
}

TEST_F(EndpointTest, CountsSecondsFromConstruction) {
  // Each round advances the clock by one second and services the timers once, so three rounds must
  // count three ticks.
  for (int i = 0; i < 3; ++i) {
    platform.clock += 1000;
    instance->serviceTimers();
  }
  EXPECT_EQ(instance->tickCount(), 3u);
}

}  // namespace
}  // namespace RTMFP::test
