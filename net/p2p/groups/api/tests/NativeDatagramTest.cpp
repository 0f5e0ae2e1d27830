// Native IP multicast datagrams: sealing against openssl enc (AES-128-CBC,
// zero IV, no padding of its own) and openssl dgst (HMAC-SHA-256), the size
// and tag checks of the receive, the plaintext's record walk, and the
// address values that become interfaces with their identity and order.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "net/p2p/groups/api/GroupSpecifier.h"
#include "net/p2p/groups/api/NativeDatagramCipher.h"
#include "net/p2p/groups/api/NativeDatagramRecords.h"
#include "net/p2p/groups/api/PGNativeMulticastInterface.h"
#include "net/p2p/transport/util/SHA256Context.h"
#include "net/p2p/transport/util/SortedCollection.h"
#include "net/p2p/transport/util/tests/CryptoTools.h"

namespace RTMFP::test {
namespace {

using RTMFPUtil::test::Bytes;
using RTMFPUtil::test::hexOf;
using RTMFPUtil::test::readFile;
using RTMFPUtil::test::TempFile;
using RTMFPUtil::test::toolLines;

// The text has two uses: its SHA-256 digest gives the AES key, and the text itself is the HMAC
// key.
constexpr char kIdentityText[] = "G:010101021b";

// The group digest: SHA-256 of the identity text.
Bytes groupDigest() {
  Bytes digest(32);
  // The size less one leaves out the terminating NUL, which would change the digest.
  RTMFPUtil::sha256Digest(kIdentityText, uint32_t(sizeof kIdentityText - 1), digest.data());
  return digest;
}

// One cipher both seals and opens, so the round trips run under one set of keys. The tests that
// compare with openssl derive the same keys on their own through groupDigest.
class NativeDatagramTest : public RTMFPUtil::test::UtilTest {
 protected:
  void SetUp() override {
    UtilTest::SetUp();
    const Bytes digest = groupDigest();
    // Only the first 16 of the 32 digest bytes go in, the length of an AES-128 key;
    // opensslCiphertext passes the same 16 to -K.
    ASSERT_TRUE(cipher.setKeys(std::span<const uint8_t, 16>(digest.data(), 16), kIdentityText));
  }
  // A sealed datagram of the plaintext.
  Bytes seal(const Bytes& plaintext) {
    // The plaintext is written in place into the cipher's own area, and seal is then told only its
    // length. The copy checks no bound, so a caller must keep the plaintext within the area.
    std::copy(plaintext.begin(), plaintext.end(), cipher.plaintextArea().begin());
    std::span<const uint8_t> sealed = cipher.seal(uint32_t(plaintext.size()));
    // The span owns no bytes, so the datagram is copied out before the cipher is used again.
    return Bytes(sealed.begin(), sealed.end());
  }
  NativeDatagramCipher cipher;
};

// openssl's AES-128-CBC of the zero-padded plaintext under a zero IV.
Bytes opensslCiphertext(const Bytes& plaintext) {
  Bytes padded = plaintext;
  // Rounds up to whole blocks: 17 bytes become 32, 16 stay 16 and 0 stay 0. With -nopad openssl
  // accepts only whole blocks and adds none, so the zeros have to be there already.
  padded.resize((plaintext.size() + 15) / 16 * 16, 0);
  TempFile in(padded);
  TempFile out;
  const Bytes digest = groupDigest();
  toolLines("openssl", "enc -aes-128-cbc -nopad -K " + hexOf(digest.data(), 16) + " -iv " +
                           std::string(32, '0') + " -in " + in.path() + " -out " + out.path());
  return readFile(out.path());
}

// The first 8 bytes of openssl's HMAC-SHA-256 under the identity text, as
// hexadecimal text.
std::string opensslTag(const Bytes& ciphertext) {
  // The tag is computed over the ciphertext, not the plaintext, so a receiver can check it before
  // decrypting.
  TempFile in(ciphertext);
  const std::vector<std::string> lines =
      toolLines("openssl", std::string("dgst -sha256 -hmac '") + kIdentityText + "' -r " + in.path());
  // The text returned here can't equal a tag, so a missing tool shows up as a readable mismatch in
  // the caller.
  if (lines.size() != 1) return "openssl gave no digest";
  // With -r the digest comes first on the line; 16 hexadecimal digits are the 8 bytes a datagram
  // carries.
  return lines[0].substr(0, 16);
}

TEST_F(NativeDatagramTest, SealedDatagramsAreOpensslsCiphertextAndTag) {
  std::mt19937 engine(286);
  // The lengths sit on both sides of the block boundaries, where rounding goes wrong first. The
  // fixed seed above gives the same plaintexts on every run.
  for (size_t length : {0, 1, 15, 16, 17, 35, 200}) {
    SCOPED_TRACE(length);
    const Bytes plaintext = RTMFPUtil::test::randomBytes(engine, length);
    const Bytes datagram = seal(plaintext);
    // Whole blocks plus the 8-byte tag: 17 bytes give 32 + 8 = 40, and 0 bytes give 8.
    ASSERT_EQ(datagram.size(), (length + 15) / 16 * 16 + 8);
    const Bytes ciphertext(datagram.begin(), datagram.end() - 8);
    EXPECT_EQ(hexOf(ciphertext), hexOf(opensslCiphertext(plaintext)));
    EXPECT_EQ(hexOf(datagram.data() + ciphertext.size(), 8), opensslTag(ciphertext));
    // And it opens to the plaintext with its zero padding.
    auto opened = cipher.open(datagram);
    ASSERT_TRUE(opened.has_value());
    Bytes padded = plaintext;
    // A datagram doesn't carry the plaintext's length, so 35 bytes come back as 48. The record
    // walk copes because a zero byte reads as an empty record.
    padded.resize(ciphertext.size(), 0);
    EXPECT_EQ(Bytes(opened->begin(), opened->end()), padded);
  }
}

TEST_F(NativeDatagramTest, TheEmptyDatagramIsTheTagOfNothing) {
  const Bytes datagram = seal({});
  ASSERT_EQ(datagram.size(), 8u);
  EXPECT_EQ(hexOf(datagram), opensslTag({}));
  auto opened = cipher.open(datagram);
  ASSERT_TRUE(opened.has_value());
  EXPECT_TRUE(opened->empty());
}

TEST_F(NativeDatagramTest, SizeChecksDropBeforeAnyWork) {
  struct SizeCase {
    size_t length;
    bool acceptable;
  };
  // A good length is 8 plus a multiple of 16, below 8192. 8184 is 8 + 511 * 16; 8200 is 8 + 512 *
  // 16, so it has the right shape and only the upper limit refuses it, while 8192 already fails
  // the block rule.
  const SizeCase cases[] = {{0, false},  {7, false},   {8, true},     {24, true},    {30, false},
                            {23, false}, {8184, true}, {8192, false}, {8193, false}, {8200, false}};
  std::mt19937 engine(7);
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.length);
    EXPECT_EQ(NativeDatagramCipher::acceptableLength(c.length), c.acceptable);
    if (!c.acceptable) {
      // Junk is opened only at refused lengths; at a good length it would fail on its tag and tell
      // nothing about the size check.
      const Bytes junk = RTMFPUtil::test::randomBytes(engine, c.length);
      EXPECT_FALSE(cipher.open(junk).has_value());
    }
  }
  // The largest plaintext fills 8184 bytes; one byte more does not seal.
  EXPECT_EQ(cipher.seal(NativeDatagramCipher::kMaxPlaintext).size(), 8184u);
  EXPECT_TRUE(cipher.seal(NativeDatagramCipher::kMaxPlaintext + 1).empty());
}

TEST_F(NativeDatagramTest, AnyFlippedBitOfTagOrCiphertextDrops) {
  // 40 bytes seal to 48 + 8 = 56, so the loop tries 448 single-bit changes. Bit 13, for example,
  // is mask 0x20 of byte 1.
  const Bytes datagram = seal(Bytes(40, 0x5a));
  for (size_t bit = 0; bit < datagram.size() * 8; ++bit) {
    Bytes flipped = datagram;
    flipped[bit / 8] ^= uint8_t(1u << (bit % 8));
    ASSERT_FALSE(cipher.open(flipped).has_value()) << "bit " << bit;
  }
  // Another group (another identity text) does not open it either.
  NativeDatagramCipher other;
  // The AES key is the same as the fixture's and only the identity text differs, so it is the tag
  // that refuses the datagram.
  const Bytes digest = groupDigest();
  ASSERT_TRUE(other.setKeys(std::span<const uint8_t, 16>(digest.data(), 16), "G:0101"));
  EXPECT_FALSE(other.open(datagram).has_value());
}

// --- The record walk.

struct WalkCase {
  const char* name;
  Bytes plaintext;
  std::vector<uint64_t> types;  // visited in order
  bool complete;
};

TEST_F(NativeDatagramTest, TheWalkSkipsEmptyRecordsAndStopsAtABrokenOne) {
  // A record is a length, a type and a value, and the length counts type and value together: 0x04
  // covers type 26 and "abc". Numbers take seven bits a byte, with the high bit set while more
  // follow, so 0x82 0x2c is 2 * 128 + 44 = 300. The third case claims 5 bytes where 2 are left.
  const WalkCase cases[] = {
      {"records and padding", {0x04, 26, 'a', 'b', 'c', 0x00, 0x01, 42, 0x00, 0x00}, {26, 42}, true},
      {"a two-byte type", {0x03, 0x82, 0x2c, 'x', 0x02, 1, 'k'}, {300, 1}, true},
      {"a length past the end", {0x02, 13, 'f', 0x05, 13, 'g'}, {13}, false},
      {"an unreadable type", {0x02, 33, 'k', 0x01, 0x80}, {33}, false},
      {"an unreadable length", {0x01, 42, 0x80}, {42}, false},
      {"nothing", {}, {}, true},
  };
  for (const WalkCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint64_t> types;
    EXPECT_EQ(
        forEachNativeRecord(c.plaintext, [&](const NativeRecord& record) { types.push_back(record.type); }),
        c.complete);
    // Also checked for broken plaintexts: the records before the break have been visited by then
    // and are not taken back.
    EXPECT_EQ(types, c.types);
  }
}

TEST_F(NativeDatagramTest, RecordsAreWrittenOnlyWhenTheyFit) {
  // The first record takes 5 bytes and the second 2, so 7 of 8 are used. The third needs 5 more
  // and is refused with the count unchanged, which keeps the earlier records usable.
  uint8_t area[8] = {};
  uint32_t used = 0;
  const uint8_t identity[] = {'i', 'd', '!'};
  ASSERT_TRUE(writeNativeRecord(kNativeAnnouncement, identity, area, &used));
  ASSERT_TRUE(writeNativeRecord(kNativeSolicitation, {}, area, &used));
  EXPECT_EQ(Bytes(area, area + used), (Bytes{0x04, 26, 'i', 'd', '!', 0x01, 42}));
  EXPECT_FALSE(writeNativeRecord(kNativeSolicitation, identity, area, &used));
  EXPECT_EQ(used, 7u);
}

// --- Address values and interfaces.

struct AddressCase {
  const char* name;
  Bytes value;
  bool accepted;
  // This and the two texts below are read only for accepted values; refused cases fill them with 0
  // and null.
  int family;
  const char* group;   // the group socket address as text
  const char* source;  // null: not source-specific
};

Bytes v4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) { return {a, b, c, d}; }
Bytes v6Group() {
  Bytes bytes(16, 0);
  bytes[0] = 0xff;
  bytes[1] = 0x0e;
  bytes[15] = 0x86;
  return bytes;
}
Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}
// Ports are in network byte order: 0x75 * 256 + 0x30 = 30000.
const Bytes kPort30000 = {0x75, 0x30};

std::string sockaddrText(const RTMFPUtil::Sockaddr* address) {
  if (!address) return "none";
  char text[RTMFPUtil::kSockaddrTextSize];
  return address->toText(text, false) ? std::string(text) : "no text";
}

TEST_F(NativeDatagramTest, AddressValuesByLength) {
  Bytes v6Source(16, 0);
  v6Source[0] = 0x20;
  v6Source[1] = 0x01;
  v6Source[15] = 0x07;
  // The length alone selects the form: 4 or 16 address bytes, 2 of port, then optionally a source
  // of the same family, giving 6, 10, 18 or 34. A source has no port of its own and prints as 0.
  // Ports below 1024 are refused, with 0x03ff and 0x0400 on either side of the limit.
  const AddressCase cases[] = {
      {"6: IPv4", concat({v4(239, 1, 2, 3), kPort30000}), true, AF_INET, "239.1.2.3:30000", nullptr},
      {"10: IPv4 from a source", concat({v4(232, 1, 2, 3), kPort30000, v4(10, 0, 0, 7)}), true, AF_INET,
       "232.1.2.3:30000", "10.0.0.7:0"},
      {"18: IPv6", concat({v6Group(), kPort30000}), true, AF_INET6, "[ff0e::86]:30000", nullptr},
      {"34: IPv6 from a source", concat({v6Group(), kPort30000, v6Source}), true, AF_INET6,
       "[ff0e::86]:30000", "[2001::7]:0"},
      {"port 80", concat({v4(239, 1, 2, 3), Bytes{0x00, 0x50}}), false, 0, nullptr, nullptr},
      {"port 1023", concat({v4(239, 1, 2, 3), Bytes{0x03, 0xff}}), false, 0, nullptr, nullptr},
      {"port 1024", concat({v4(239, 1, 2, 3), Bytes{0x04, 0x00}}), true, AF_INET, "239.1.2.3:1024", nullptr},
      {"5 bytes", Bytes(5, 1), false, 0, nullptr, nullptr},
      {"7 bytes", Bytes(7, 0x40), false, 0, nullptr, nullptr},
      {"19 bytes", Bytes(19, 0x40), false, 0, nullptr, nullptr},
      {"empty", {}, false, 0, nullptr, nullptr},
  };
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(c.name);
    GroupMulticastAddress address;
    ASSERT_EQ(parseMulticastAddressValue(c.value, &address), c.accepted);
    if (!c.accepted) continue;
    PGNativeMulticastInterface* interface = PGNativeMulticastInterface::fromAddress(address);
    ASSERT_NE(interface, nullptr);
    EXPECT_EQ(interface->groupAddress().family(), c.family);
    EXPECT_EQ(sockaddrText(&interface->groupAddress()), c.group);
    EXPECT_EQ(sockaddrText(interface->sourceAddress()), c.source ? c.source : "none");
    EXPECT_EQ(interface->receivesOnly(), c.source != nullptr);
    // Id and socket handle stay at -1 until an owner registers the interface, which nothing does
    // here.
    EXPECT_EQ(interface->interfaceId(), -1);
    EXPECT_EQ(interface->socketHandle(), -1);
    // fromAddress hands its caller a reference, which has to be given back for each interface
    // made.
    interface->release();
  }
}

TEST_F(NativeDatagramTest, ASetHoldsEachGroupAndSourceOnceInOrder) {
  const Bytes values[] = {
      concat({v4(239, 9, 9, 9), kPort30000}),        concat({v4(239, 1, 2, 3), kPort30000, v4(10, 0, 0, 9)}),
      concat({v4(239, 1, 2, 3), kPort30000}),        concat({v4(239, 1, 2, 3), kPort30000, v4(10, 0, 0, 1)}),
      concat({v4(239, 1, 2, 3), kPort30000}),  // the same as the third
      concat({v4(239, 1, 2, 3), Bytes{0x75, 0x31}}),
  };
  // The set compares by key, not by pointer, and holds a reference of its own to each member,
  // apart from the one the test keeps in made.
  RTMFPUtil::Set set(PGNativeMulticastInterface::keyLess, PGNativeMulticastInterface::keyEqual,
                     RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  std::vector<PGNativeMulticastInterface*> made;
  for (const Bytes& value : values) {
    GroupMulticastAddress address;
    ASSERT_TRUE(parseMulticastAddressValue(value, &address));
    made.push_back(PGNativeMulticastInterface::fromAddress(address));
    // The fifth value equals the third, so its interface is made but not added: six objects, five
    // members.
    if (!set.contains(made.back())) set.add(made.back());
  }
  EXPECT_TRUE(made[2]->isSame(*made[4]));
  EXPECT_FALSE(made[2]->isSame(*made[1]));
  EXPECT_FALSE(made[1]->isSame(*made[3]));
  std::vector<std::string> order;
  // The callback receives its context as a bare pointer, so the lambda captures nothing and the
  // vector is passed beside it.
  set.forEach(
      [](RTMFPUtil::Object* member, void* context) {
        auto* interface = static_cast<PGNativeMulticastInterface*>(member);
        static_cast<std::vector<std::string>*>(context)->push_back(
            sockaddrText(&interface->groupAddress()) + " " + sockaddrText(interface->sourceAddress()));
        return true;
      },
      &order);
  EXPECT_EQ(order, (std::vector<std::string>{"239.1.2.3:30000 none", "239.1.2.3:30000 10.0.0.1:0",
                                             "239.1.2.3:30000 10.0.0.9:0", "239.1.2.3:30001 none",
                                             "239.9.9.9:30000 none"}));
  // This drops the set's references; the loop below then drops the test's own, including that of
  // the duplicate the set never held.
  set.removeAll();
  for (PGNativeMulticastInterface* interface : made) interface->release();
}

}  // namespace
}  // namespace RTMFP::test
