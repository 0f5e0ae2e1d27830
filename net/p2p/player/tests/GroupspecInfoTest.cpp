// The target record of peer-to-peer streams and groups: which texts are
// group specifiers, what the specifier data is, the record of a served
// flow with its peer's identity, and hexadecimal text.
#include "net/p2p/player/GroupspecInfo.h"

#include <cstring>
#include <random>

#include "net/p2p/transport/util/MemoryHooks.h"
#include "net/p2p/transport/util/tests/UtilFixture.h"

namespace net {
namespace {

using GroupspecInfoTest = RTMFPUtil::test::UtilTest;

// The engine's seed is fixed, so the adapter gets the same bytes on each run and the test repeats
// exactly.
class CountingRandom : public RTMFPUtil::IRandomNumberGenerator {
 public:
  bool getRandomBytes(void* buffer, uint32_t length) override {
    for (uint32_t i = 0; i < length; ++i) static_cast<uint8_t*>(buffer)[i] = uint8_t(m_engine());
    return true;
  }

 private:
  std::mt19937 m_engine{9};
};

// The rows pin down the prefix rule: a g of either case followed at once by a colon, even with
// nothing after it. Any other text that was set, the empty one included, counts as a peer target.
TEST_F(GroupspecInfoTest, GroupSpecifiersAndPeerTargets) {
  struct Row {
    const char* text;
    bool specifier;
  } const rows[] = {
      {"g:0a1b", true},
      {"G:", true},
      {"G", false},
      {"", false},
      {":g", false},
      {"Gx", false},
      {"0123456789abcdef", false},
  };
  for (const Row& row : rows) {
    GroupspecInfo info;
    info.setText(row.text);
    EXPECT_EQ(info.isGroupSpecifier(), row.specifier) << row.text;
    EXPECT_EQ(info.peerTarget != 0, !row.specifier) << row.text;
  }
  // A record whose text was never set is neither kind, which sets it apart from the row with the
  // empty text.
  GroupspecInfo blank;
  EXPECT_FALSE(blank.isGroupSpecifier());
  EXPECT_EQ(blank.peerTarget, 0);
  EXPECT_EQ(blank.specifierData(), nullptr) << "no text, no peer ID";
}

TEST_F(GroupspecInfoTest, ServedFlowRecordsThePeer) {
  const uint8_t key[16] = {};
  auto* random = new CountingRandom;
  RTMFP::BasicCryptoAdapter adapter(false, nullptr, random, key);
  // The test gives up its own reference here; the adapter goes on using the generator.
  random->release();
  uint8_t* bytes = nullptr;
  uint32_t length = 0;
  // The adapter's own certificate is encoded and decoded again to play the far peer. That is why
  // the far identity below is expected to equal nearPeerIdText().
  ASSERT_TRUE(adapter.getNearEncodedCertificate(nullptr, 0, &bytes, &length));
  RTMFP::CryptoCert* far = adapter.decodeCertificate(bytes, length);
  rtmfpFree(bytes);
  ASSERT_NE(far, nullptr);

  auto* flow = reinterpret_cast<RTMFP::RecvFlow*>(uintptr_t(0x1000));  // only recorded, never followed
  struct Row {
    const char* text;
    RTMFP::RecvFlow* flow;
    // Only a peer ID text sets one of these flags, and the flow decides which: 1, 0 with a flow
    // and 0, 1 without. No text or a group specifier leaves both at 0.
    uint8_t withFlow, withoutFlow;
  } const rows[] = {
      {nullptr, flow, 0, 0},
      {"00ff", flow, 1, 0},
      {"00ff", nullptr, 0, 1},
      {"G:group", flow, 0, 0},
  };
  for (const Row& row : rows) {
    GroupspecInfo info;
    if (row.text) info.setText(row.text);
    // The text has to be set before this call, since the flags expected below depend on it.
    info.setServedFlow(row.flow, far, &adapter);
    EXPECT_EQ(info.servedReceiveFlow, row.flow);
    EXPECT_EQ(info.servedWithFlow, row.withFlow) << (row.text ? row.text : "no text");
    EXPECT_EQ(info.servedWithoutFlow, row.withoutFlow) << (row.text ? row.text : "no text");
    // This holds for "G:group" as well, although setText() alone leaves a specifier's peerTarget
    // at 0.
    EXPECT_EQ(info.peerTarget, 1);
    EXPECT_STREQ(info.farIdentity.peerIdText(), adapter.nearPeerIdText());
    if (!row.text) {
      EXPECT_STREQ(info.specifierData(), adapter.nearPeerIdText()) << "the peer's ID when no text was set";
    } else {
      EXPECT_STREQ(info.specifierData(), row.text);
    }
  }
  // All rows share this certificate, so it is released only after the loop.
  adapter.releaseCertificate(far);
}

TEST_F(GroupspecInfoTest, HexText) {
  const uint8_t bytes[] = {0x00, 0xAB, 0x7F};
  EXPECT_STREQ(hexTextOfBytes(bytes, 3).c_str(), "00ab7f");
  EXPECT_EQ(hexTextOfBytes(bytes, 0).length(), 0);
  // Only the low four bits count: 0x1c gives the digit for 0xc.
  EXPECT_EQ(hexDigit(0x1c), 'c');
}

}  // namespace
}  // namespace net
