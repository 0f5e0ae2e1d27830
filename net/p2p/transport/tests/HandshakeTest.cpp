// The session-less handshake as a peer sees it: IHello answered with an
// RHello carrying a cookie (only in startup packets), IIKeying checked
// against that cookie across epochs (a stale cookie of ours gets a Cookie
// Change, anything else is dropped without a word), our own certificate
// refused, a valid IIKeying verified in posted work, and Responder Redirect
// entries read to the byte.
#include <arpa/inet.h>

#include "net/p2p/transport/HandshakeWorkItems.h"
#include "net/p2p/transport/NoSession.h"
#include "net/p2p/transport/tests/EndpointFixture.h"
#include "net/p2p/transport/tests/HandshakeCrypto.h"
#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP::test {
namespace {

Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

void appendCounted(Bytes& out, const Bytes& field) {
  uint8_t prefix[10];
  const int used = RTMFPUtil::vluEncode(field.size(), prefix);
  out.insert(out.end(), prefix, prefix + used);
  out.insert(out.end(), field.begin(), field.end());
}

// A datagram for session ID 0: the flags, a time stamp and the chunks.
Bytes handshakeDatagram(uint8_t mode, const std::vector<std::pair<uint8_t, Bytes>>& chunks) {
  Bytes datagram = {0, 0, 0, 0, uint8_t(kFlagTimestamp | mode), 0, 1};
  for (const auto& [type, payload] : chunks) {
    datagram.push_back(type);
    datagram.push_back(uint8_t(payload.size() >> 8));
    datagram.push_back(uint8_t(payload.size()));
    datagram.insert(datagram.end(), payload.begin(), payload.end());
  }
  // Session ID 0 scrambled: the field is the XOR of the two words after it.
  for (size_t i = 0; i < 4; ++i) {
    const uint8_t first = 4 + i < datagram.size() ? datagram[4 + i] : 0;
    const uint8_t second = 8 + i < datagram.size() ? datagram[8 + i] : 0;
    datagram[i] = first ^ second;
  }
  return datagram;
}

struct SentChunk {
  uint32_t sessionId;
  uint8_t type;
  Bytes payload;
};

class HandshakeTest : public RTMFPUtil::test::UtilTest {
 protected:
  void SetUp() override {
    UtilTest::SetUp();
    instance = new Instance(&platform, &api, &crypto, &metadata);
    interfaceId = instance->addInterface(1);
    peer.sin_family = AF_INET;
    peer.sin_port = htons(40002);
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  void TearDown() override {
    instance->release();
    // Every raw buffer the endpoint took went back.
    EXPECT_EQ(gc::heapDestroy(), 0u);
  }
  void receive(const Bytes& datagram) {
    instance->onReceivePacket(datagram.data(), uint32_t(datagram.size()), reinterpret_cast<sockaddr*>(&peer),
                              sizeof peer, interfaceId);
  }
  // Sends what is queued and reads each datagram's one chunk.
  std::vector<SentChunk> flush() {
    while (instance->onInterfaceWritable(interfaceId)) {
    }
    instance->onInterfaceWritable(interfaceId);
    std::vector<SentChunk> chunks;
    for (const Bytes& datagram : platform.sent) {
      const uint32_t sessionId = unscrambleSessionId(datagram.data(), uint32_t(datagram.size()));
      size_t at = 4 + 1 + 2 + ((datagram[4] & kFlagTimestampEcho) ? 2 : 0);
      const uint32_t length = uint32_t(datagram[at + 1]) << 8 | datagram[at + 2];
      chunks.push_back(
          {sessionId, datagram[at], Bytes(datagram.begin() + at + 3, datagram.begin() + at + 3 + length)});
    }
    platform.sent.clear();
    return chunks;
  }
  void ticks(uint32_t seconds) {
    for (uint32_t i = 0; i < seconds; ++i) {
      platform.clock += 1000;
      instance->serviceTimers();
    }
  }
  Bytes ihello(const std::string& discriminator, const std::string& tag) {
    Bytes payload;
    appendCounted(payload, textBytes(discriminator));
    const Bytes tagBytes = textBytes(tag);
    payload.insert(payload.end(), tagBytes.begin(), tagBytes.end());
    return payload;
  }
  // The cookie of an RHello answering an IHello now.
  Bytes cookieFromRHello() {
    receive(handshakeDatagram(kModeStartup, {{kChunkIHello, ihello("id:B-cert", "tag-0123456789ab")}}));
    const auto sent = flush();
    EXPECT_EQ(sent.size(), 1u);
    if (sent.size() != 1) return {};
    const Bytes& payload = sent[0].payload;
    uint32_t tagLength = 0;
    int used = RTMFPUtil::vluDecodeCount(payload.data(), &tagLength, payload.data() + payload.size());
    size_t at = size_t(used) + tagLength;
    uint32_t cookieLength = 0;
    used = RTMFPUtil::vluDecodeCount(payload.data() + at, &cookieLength, payload.data() + payload.size());
    at += size_t(used);
    return Bytes(payload.begin() + at, payload.begin() + at + cookieLength);
  }
  Bytes iikeying(uint32_t initiatorSessionId, const Bytes& cookie, const std::string& certificate) {
    Bytes payload = {uint8_t(initiatorSessionId), uint8_t(initiatorSessionId >> 8),
                     uint8_t(initiatorSessionId >> 16), uint8_t(initiatorSessionId >> 24)};
    appendCounted(payload, cookie);
    appendCounted(payload, textBytes(certificate));
    appendCounted(payload, textBytes("init:" + certificate));
    const Bytes signature = textBytes("sig:" + std::to_string(payload.size()));
    payload.insert(payload.end(), signature.begin(), signature.end());
    return payload;
  }
  int32_t postedOfKind(int32_t kind) const {
    int32_t count = 0;
    for (const auto& work : platform.work) count += work.kind == kind;
    return count;
  }

  RecordingPlatform platform;
  IAPIAdapter api;
  HandshakeCrypto crypto{"B-cert"};
  RTMPMetadataAdapter metadata{true};
  Instance* instance = nullptr;
  int32_t interfaceId = -1;
  sockaddr_in peer{};
};

TEST_F(HandshakeTest, IHelloIsAnsweredWithRHelloOnlyInAStartupPacket) {
  receive(handshakeDatagram(kModeInitiator, {{kChunkIHello, ihello("id:B-cert", "tag-0123456789ab")}}));
  EXPECT_TRUE(flush().empty());

  receive(handshakeDatagram(kModeStartup, {{kChunkIHello, ihello("id:B-cert", "tag-0123456789ab")}}));
  const auto sent = flush();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, kChunkRHello);
  EXPECT_EQ(sent[0].sessionId, 0u);
  Bytes expectedStart = {16};
  const Bytes tag = textBytes("tag-0123456789ab");
  expectedStart.insert(expectedStart.end(), tag.begin(), tag.end());
  expectedStart.push_back(64);
  EXPECT_TRUE(std::equal(expectedStart.begin(), expectedStart.end(), sent[0].payload.begin()));
  const Bytes certificate = textBytes("B-cert");
  EXPECT_TRUE(std::equal(certificate.rbegin(), certificate.rend(), sent[0].payload.rbegin()));
  EXPECT_TRUE(instance->isOurCookie(sent[0].payload.data() + 18, 64));
  // An IHello for somebody else is no business of ours.
  receive(handshakeDatagram(kModeStartup, {{kChunkIHello, ihello("id:C-cert", "tag")}}));
  EXPECT_TRUE(flush().empty());
}

TEST_F(HandshakeTest, AFloodOfIHellosQueuesABoundedNumberOfAnswersOldestFirst) {
  // The interface cannot send while the flood arrives: every answer waits.
  const int32_t flood = NoSession::kMaxQueuedChunks + 300;
  for (int32_t i = 0; i < flood; ++i) {
    peer.sin_port = htons(uint16_t(20000 + i));
    receive(
        handshakeDatagram(kModeStartup, {{kChunkIHello, ihello("id:B-cert", "flood-" + std::to_string(i))}}));
  }
  const NoSession* queue = instance->noSession();
  EXPECT_EQ(queue->queuedChunks(), NoSession::kMaxQueuedChunks);
  EXPECT_EQ(queue->droppedChunks(), 300u);
  EXPECT_TRUE(platform.work.empty());  // still no state per initiator

  const auto sent = flush();
  ASSERT_EQ(sent.size(), size_t(NoSession::kMaxQueuedChunks));
  for (size_t i = 0; i < sent.size(); ++i) {
    const std::string tag = "flood-" + std::to_string(i);
    ASSERT_GT(sent[i].payload.size(), tag.size());
    EXPECT_EQ(std::string(sent[i].payload.begin() + 1, sent[i].payload.begin() + 1 + long(tag.size())), tag);
  }
  // Drained, the queue takes answers again.
  receive(handshakeDatagram(kModeStartup, {{kChunkIHello, ihello("id:B-cert", "after")}}));
  EXPECT_EQ(flush().size(), 1u);
  EXPECT_EQ(queue->droppedChunks(), 300u);
}

TEST_F(HandshakeTest, CookiesHoldForTheirEpochAndTheNextAndStaleOnesGetACookieChange) {
  ticks(1);
  const Bytes cookie = cookieFromRHello();
  ASSERT_EQ(cookie.size(), 64u);

  // 74 seconds later (tick 75, the next epoch): accepted and posted.
  ticks(74);
  receive(handshakeDatagram(kModeStartup, {{kChunkIIKeying, iikeying(7, cookie, "A-cert")}}));
  EXPECT_EQ(postedOfKind(Instance::kWorkVerifyInitiatorKeying), 1);
  EXPECT_TRUE(flush().empty());
  EXPECT_EQ(instance->workCount(), 1);

  // Two epochs on: a Cookie Change to the initiator's session ID with the
  // old and a fresh cookie.
  ticks(75);
  receive(handshakeDatagram(kModeStartup, {{kChunkIIKeying, iikeying(7, cookie, "A-cert")}}));
  const auto sent = flush();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, kChunkCookieChange);
  EXPECT_EQ(sent[0].sessionId, 7u);
  ASSERT_EQ(sent[0].payload.size(), 1u + 64 + 64);
  EXPECT_EQ(sent[0].payload[0], 64);
  EXPECT_TRUE(std::equal(cookie.begin(), cookie.end(), sent[0].payload.begin() + 1));
  EXPECT_FALSE(std::equal(cookie.begin(), cookie.end(), sent[0].payload.begin() + 65));
  EXPECT_EQ(postedOfKind(Instance::kWorkVerifyInitiatorKeying), 1);
}

TEST_F(HandshakeTest, BadIIKeyingIsDroppedSilentlyAndEndsTheWalk) {
  const Bytes cookie = cookieFromRHello();
  Bytes badTail = cookie;
  badTail.back() ^= 1;
  Bytes badDigest = cookie;
  badDigest.front() ^= 1;
  const struct {
    const char* name;
    Bytes payload;
  } cases[] = {
      {"initiator session ID 0", iikeying(0, cookie, "A-cert")},
      {"a cookie with a wrong tail", iikeying(7, badTail, "A-cert")},
      {"our own certificate", iikeying(7, cookie, "B-cert")},
      {"three bytes", {7, 0, 0}},
      {"a field running past the end", {7, 0, 0, 0, 64, 1, 2}},
  };
  for (const auto& c : cases) {
    // A good IHello after the bad chunk would be answered if the walk went on.
    receive(handshakeDatagram(kModeStartup, {{kChunkIIKeying, c.payload},
                                             {kChunkIHello, ihello("id:B-cert", "tag-0123456789ab")}}));
    EXPECT_TRUE(flush().empty()) << c.name;
    EXPECT_EQ(instance->workCount(), 0) << c.name;
  }
  EXPECT_EQ(crypto.decoded, crypto.released);
  // A cookie of ours with a digest for another address or epoch is stale.
  receive(handshakeDatagram(kModeStartup, {{kChunkIIKeying, iikeying(7, badDigest, "A-cert")}}));
  const auto sent = flush();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, kChunkCookieChange);
}

TEST_F(HandshakeTest, AValidIIKeyingMakesAnOpenResponderAndARepeatGetsTheSameRIKeying) {
  const Bytes cookie = cookieFromRHello();
  Bytes forged = iikeying(9, cookie, "A-cert");
  forged.back() ^= 1;
  receive(handshakeDatagram(kModeStartup, {{kChunkIIKeying, forged}}));
  receive(handshakeDatagram(kModeStartup, {{kChunkIIKeying, iikeying(7, cookie, "A-cert")}}));
  ASSERT_EQ(platform.work.size(), 2u);
  // The forged one is dropped at its check; the good one becomes a session.
  platform.runWork(*instance);
  EXPECT_EQ(instance->workCount(), 0);
  ASSERT_EQ(instance->sessionCount(), 1);
  auto* session = static_cast<Session*>(instance->sessionForID(2));
  EXPECT_EQ(session->state(), Session::kOpen);
  EXPECT_FALSE(session->isInitiator());
  EXPECT_TRUE(session->keysEstablished());

  auto sent = flush();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].type, kChunkRIKeying);
  EXPECT_EQ(sent[0].sessionId, 7u);
  Bytes expected = {2, 0, 0, 0, 11};
  const Bytes component = textBytes("resp:B-cert");
  expected.insert(expected.end(), component.begin(), component.end());
  // Signed: the payload and the initiator's component ("init:A-cert").
  const Bytes signature = textBytes("sig:27");
  expected.insert(expected.end(), signature.begin(), signature.end());
  EXPECT_EQ(sent[0].payload, expected);

  // The initiator did not hear it and sends its IIKeying again.
  receive(handshakeDatagram(kModeStartup, {{kChunkIIKeying, iikeying(7, cookie, "A-cert")}}));
  platform.runWork(*instance);
  EXPECT_EQ(instance->sessionCount(), 1);
  const auto again = flush();
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].payload, expected);
  EXPECT_EQ(crypto.decoded, crypto.released + 1);
}

TEST_F(HandshakeTest, RedirectEntriesAreReadToTheByte) {
  // No opening session has these tags: a well-formed redirect is refused
  // by the tag lookup, a malformed one before it; either ends the walk.
  const Bytes entryV4 = {0x01, 127, 0, 0, 1, 0x9C, 0x41};
  Bytes redirect;
  appendCounted(redirect, textBytes("tag-0123456789ab"));
  redirect.insert(redirect.end(), entryV4.begin(), entryV4.end());
  Bytes shortV6 = redirect;
  shortV6.push_back(0x80);
  shortV6.insert(shortV6.end(), 17, 0);
  for (const Bytes& payload : {redirect, shortV6}) {
    receive(handshakeDatagram(
        kModeStartup, {{kChunkRedirect, payload}, {kChunkIHello, ihello("id:B-cert", "tag-0123456789ab")}}));
    EXPECT_TRUE(flush().empty());
  }
}

TEST_F(HandshakeTest, NothingIsAnsweredWhileTheEndpointCloses) {
  const Bytes cookie = cookieFromRHello();
  instance->close(Session::kCloseAbort);
  receive(handshakeDatagram(kModeStartup, {{kChunkIHello, ihello("id:B-cert", "tag-0123456789ab")},
                                           {kChunkIIKeying, iikeying(7, cookie, "A-cert")}}));
  EXPECT_TRUE(flush().empty());
  EXPECT_EQ(postedOfKind(Instance::kWorkVerifyInitiatorKeying), 0);
}

}  // namespace
}  // namespace RTMFP::test
