// Group specifiers: the check's answers and the join's parse over a table of
// specifiers, group names against sha256sum of the identity text, password
// digests made by openssl dgst over the salt then the password, and the IP
// multicast address values.
#include "net/p2p/groups/api/GroupSpecifier.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>

#include "net/p2p/transport/tests/CryptoAdapterFixture.h"
#include "net/p2p/transport/util/Sockaddr.h"

namespace RTMFP::test {
namespace {

using RTMFPUtil::test::modelLines;

// The first word of a tool's one line of output: a digest.
std::string firstWord(const std::vector<std::string>& lines) {
  // The message can never equal a 64-digit digest, so a missing or failing tool fails the
  // comparison instead of reading lines[0] of an empty list.
  if (lines.size() != 1) return "tool gave no digest";
  return lines[0].substr(0, lines[0].find(' '));
}

// Quoting keeps spaces, as in "post it", inside one shell argument. Nothing is escaped, so the
// text must not contain a single quote.
std::string shellQuoted(const std::string& text) { return "'" + text + "'"; }

// sha256sum of the text as printf '%s' writes it.
std::string sha256sumOf(const std::string& text) {
  return firstWord(modelLines("printf '%s' " + shellQuoted(text) + " | sha256sum"));
}

// openssl's SHA-256 of the salt followed by the password.
std::string opensslDigestOf(const std::string& salt, const std::string& password) {
  // The format joins salt and password with nothing between them, so an empty salt gives the
  // digest of the password alone. The -r option prints the digest first, as sha256sum does, which
  // is what firstWord relies on.
  return firstWord(modelLines("printf '%s%s' " + shellQuoted(salt) + " " + shellQuoted(password) +
                              " | openssl dgst -sha256 -r"));
}

std::string hexText(const std::string& text) { return RTMFPUtil::test::hexOf(text.data(), text.size()); }

// A record: the length and type (each below 128 here), then the value.
std::string record(int type, const std::string& valueHex) {
  // The length counts the type byte as well as the value, and two hexadecimal digits make one
  // byte: a 32-byte value of type 5 has a 66-digit body, length 33, and so begins "2105".
  const std::string body = RTMFPUtil::test::hexOf(std::vector<uint8_t>{uint8_t(type)}) + valueHex;
  return RTMFPUtil::test::hexOf(std::vector<uint8_t>{uint8_t(body.size() / 2)}) + body;
}

class GroupSpecifierTest : public RTMFPUtil::test::UtilTest {
 protected:
  void SetUp() override {
    UtilTest::SetUp();
    // The seed makes the draws repeatable, and the source records them, so a test can compare a
    // parse result with the bytes that were drawn for it.
    random = new SeededRandom(286);
    adapter = std::make_unique<BasicCryptoAdapter>(true, "groups.test", random, testDefaultKey());
  }
  void TearDown() override {
    // The adapter goes first, while the fixture's reference still keeps its random source alive.
    adapter.reset();
    random->release();
    UtilTest::TearDown();
  }
  std::unique_ptr<GroupJoinSpecifier> join(const std::string& text) {
    return parseJoinSpecifier(text, *adapter);
  }

  SeededRandom* random = nullptr;
  std::unique_ptr<BasicCryptoAdapter> adapter;
};

TEST_F(GroupSpecifierTest, TheCheckAndTheJoinOverTheSpecifierTable) {
  const std::string digest32(64, 'a');  // any 32 bytes as a password value
  struct Case {
    const char* what;
    std::string text;
    // 0 marks a malformed specifier, 2 one with a type 13 record before the separator, and 1 the
    // rest. A 1 does not promise that the join succeeds: several rows pass the check and are still
    // refused.
    int32_t check;
    bool joins;
    uint32_t identityLength;  // when it joins
  };
  // A record is a length, a type and a value, and a zero length is the separator. "G:0101000101"
  // has one record, then the separator, so its identity is "G:0101", 6 characters. With a 32-byte
  // password value it is 2 + 2 + 2 + 64 = 70. "G:050e6162" promises 5 bytes but holds 3. "G:0005"
  // breaks only after the separator, where the check no longer looks but the join does.
  const Case cases[] = {
      {"separator: the second multicast record is not identity", "G:0101000101", 1, true, 6},
      {"no digits", "G:", 1, true, 2},
      {"lower-case g", "g:0101", 0, false, 0},
      {"no G: at all", "0101", 0, false, 0},
      {"odd digits", "G:010", 0, false, 0},
      {"a pair that is no hexadecimal", "G:01zz", 0, false, 0},
      {"a length past the end", "G:050e6162", 0, false, 0},
      {"an unreadable type", "G:0181", 0, false, 0},
      {"type 13 before the separator", "G:010d00", 2, true, 6},
      {"type 13 after the separator", "G:00010d", 1, true, 2},
      {"a 31-byte publish password value", "G:" + record(5, digest32.substr(2)), 1, false, 0},
      {"a 32-byte publish password value", "G:" + record(5, digest32), 1, true, 70},
      {"version 1", "G:027f01", 1, true, 8},
      {"version 2", "G:027f02", 1, false, 0},
      {"a version that is no number", "G:027f81", 1, false, 0},
      {"a type above 127 (two type bytes)", "G:03810000", 1, true, 10},
      {"an upper-case digit", "G:010C", 1, true, 6},
      {"a port below 1024", "G:" + record(10, "ef0000010050"), 1, false, 0},
      {"an address of 7 bytes", "G:" + record(10, "ef000001753000"), 1, false, 0},
      {"a malformed record after the separator passes the check", "G:0005", 1, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(checkGroupSpecifier(c.text), c.check);
    if (!c.check) {
      EXPECT_EQ(groupIdentityText(c.text), "");
    }
    const std::unique_ptr<GroupJoinSpecifier> parsed = join(c.text);
    ASSERT_EQ(parsed != nullptr, c.joins);
    // Refused rows end here, so the zero identity length they carry is never compared.
    if (!parsed) continue;
    EXPECT_EQ(parsed->identityLength, c.identityLength);
    const std::string identity = c.text.substr(0, c.identityLength);
    EXPECT_EQ(parsed->identityText, identity);
    // The name is the digest of the identity's characters as written, with "G:" and the letter
    // case, not of the bytes they decode to. The "G:010C" row would show a parse that changed the
    // case of the digits first.
    EXPECT_EQ(parsed->groupName, sha256sumOf(identity));
    EXPECT_EQ(groupIdentityText(c.text), identity);
    EXPECT_EQ(RTMFPUtil::test::hexOf(parsed->groupDigest, 32), parsed->groupName);
  }
}

TEST_F(GroupSpecifierTest, FlagsCountInTheIdentityPartOnly) {
  // Six records of type 0, 1, 2, 3, 12 and 27 stand before the separator, and six flags are
  // expected. Types 1 and 3 are repeated after it and must change nothing.
  const auto parsed = join(
      "G:0100010101020103010c011b00"
      "0101"
      "0103");
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->flags, kGroupRouting | kGroupMulticast | kGroupObjectReplication | kGroupPosting |
                               kGroupServerChannel | kGroupIPMulticastMemberUpdates);
  // Here the separator comes first, so the identity is just "G:" and no record counts as a flag.
  // The type 13 record is also too late to add random digits to the membership key.
  const auto plain = join(
      "G:00"
      "0100"
      "0101"
      "010d");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->flags, 0u);
  EXPECT_EQ(plain->membershipKeyText, "G:");
}

TEST_F(GroupSpecifierTest, PeerToPeerDisabledAddsRandomDigitsToTheMembershipKey) {
  const auto parsed = join("G:010d00");
  ASSERT_TRUE(parsed);
  // Stops the test here if nothing was drawn, because back() on an empty list is undefined.
  ASSERT_FALSE(random->draws.empty());
  // The drawn bytes are appended to the identity text for the membership key only. The group name
  // is still the digest of "G:010d", so members agree on the name while their keys differ.
  EXPECT_EQ(parsed->membershipKeyText, "G:010d" + RTMFPUtil::test::hexOf(random->draws.back()));
  EXPECT_EQ(parsed->groupName, sha256sumOf("G:010d"));
  random->failing = true;
  EXPECT_FALSE(join("G:010d00")) << "a failed random source refuses the join";
  // Without type 13 the join needs no random bytes, so it succeeds even while the source is
  // failing.
  EXPECT_TRUE(join("G:0101"));
}

TEST_F(GroupSpecifierTest, TwoSpecifiersDifferingOnlyInAuthorisationsNameOneGroup) {
  // Type 5 in the identity holds the digest of the publish password, and type 21 after the
  // separator holds the password offered against it. The "0101" record turns multicast on, which
  // publishing also needs.
  const std::string identity = "G:0101" + record(5, opensslDigestOf("", "pub"));
  const auto first = join(identity + "00" + record(21, hexText("pub")));
  const auto second = join(identity + "00" + record(21, hexText("wrong")));
  ASSERT_TRUE(first && second);
  // The authorisation lies after the separator and so outside the hashed text: a wrong password
  // still names the same group and only loses the right to publish.
  EXPECT_EQ(first->groupName, second->groupName);
  EXPECT_EQ(first->groupName, sha256sumOf(identity));
  EXPECT_TRUE(first->publishAllowed);
  EXPECT_FALSE(second->publishAllowed);
}

TEST_F(GroupSpecifierTest, AuthorisationsAgainstOpensslDigestsOfSaltThenPassword) {
  // The value is the salt followed by the 32-byte digest: 4 bytes of "NaCl" and 32 more make 36,
  // so whatever comes before the last 32 bytes is the salt.
  const std::string saltedPosting = record(7, hexText("NaCl") + opensslDigestOf("NaCl", "post it"));
  const std::string unsaltedPublish = record(5, opensslDigestOf("", "publish"));
  struct Case {
    const char* what;
    std::string text;
    bool publish;
    bool posting;
  };
  // A right needs its feature on in the identity part and, if a digest is there, a matching
  // password. Type 3 alone therefore leaves posting open to anyone, while a digest with no
  // password closes it. In the last row publishing is open because no type 5 digest is present,
  // and posting is off because type 3 is missing.
  const Case cases[] = {
      {"the salted posting password", "G:0103" + saltedPosting + "00" + record(23, hexText("post it")), false,
       true},
      {"a wrong posting password", "G:0103" + saltedPosting + "00" + record(23, hexText("post")), false,
       false},
      {"a digest but no authorisation", "G:0103" + saltedPosting + "00", false, false},
      {"posting on without a digest", "G:010300" + record(23, hexText("anything")), false, true},
      {"the last authorisation wins",
       "G:0103" + saltedPosting + "00" + record(23, hexText("post it")) + record(23, hexText("x")), false,
       false},
      {"the 32-byte value hashes the password alone",
       "G:0101" + unsaltedPublish + "00" + record(21, hexText("publish")), true, false},
      {"multicast off: no publishing", "G:" + unsaltedPublish + "00" + record(21, hexText("publish")), false,
       false},
      {"a digest after the separator does not count", "G:010100" + saltedPosting, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto parsed = join(c.text);
    // Each row must join, the wrong passwords included: a failed authorisation clears a right but
    // does not refuse the specifier.
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->publishAllowed, c.publish);
    EXPECT_EQ(parsed->postingAllowed, c.posting);
  }
}

TEST_F(GroupSpecifierTest, AddressesPeersAndStreamKeys) {
  // The separator splits the text: the stream key "key" stands twice before it and "other" after
  // it. One multicast address lies on each side, and both count. The peer aabb is given twice and
  // must be kept once, leaving two peers.
  const std::string text = "G:" + record(33, "6b6579") + record(33, "6b6579") + record(10, "ef0000017530") +
                           "00" + record(33, "6f74686572") + record(11, "aabb") + record(11, "aabb") +
                           record(11, "cc") +
                           record(10, "ff0e0000000000000000000000000001753000000000000000000000000000000001");
  const auto parsed = join(text);
  ASSERT_TRUE(parsed);
  ASSERT_EQ(parsed->streamKeys.size(), 1u) << "a set, and only in the identity part";
  EXPECT_EQ(parsed->streamKeys[0], (GroupBytes{'k', 'e', 'y'}));
  ASSERT_EQ(parsed->bootstrapPeers.size(), 2u);
  EXPECT_EQ(parsed->bootstrapPeers[0], (GroupBytes{0xaa, 0xbb}));
  ASSERT_EQ(parsed->multicastAddresses.size(), 2u);
  RTMFPUtil::Sockaddr address;
  char textOut[RTMFPUtil::kSockaddrTextSize];
  ASSERT_TRUE(parsed->multicastAddresses[0].groupSockaddr(&address));
  // Checked before the comparison because textOut is not initialised and holds no usable text
  // until the conversion succeeds.
  ASSERT_GT(address.toText(textOut, false), 0);
  EXPECT_STREQ(textOut, "239.0.0.1:30000");
  EXPECT_FALSE(parsed->multicastAddresses[0].sourceSockaddr(&address));
  ASSERT_TRUE(parsed->multicastAddresses[1].groupSockaddr(&address));
  ASSERT_GT(address.toText(textOut, false), 0);
  EXPECT_STREQ(textOut, "[ff0e::1]:30000");
  ASSERT_TRUE(parsed->multicastAddresses[1].sourceSockaddr(&address));
  ASSERT_GT(address.toText(textOut, false), 0);
  // The value has a single port, which belongs to the group address, so the source is given port
  // 0.
  EXPECT_STREQ(textOut, "[::1]:0");
}

TEST_F(GroupSpecifierTest, MulticastAddressValuesByLength) {
  struct Case {
    const char* hex;
    bool accepted;
    int family;
    bool sourceSpecific;
  };
  // The length alone selects the form: 4 + 2 = 6 bytes for an IPv4 group and port, 10 with an IPv4
  // source, 16 + 2 = 18 for IPv6, and 34 with an IPv6 source. Lengths 0, 4 and 8 fit none. The
  // port rows sit on either side of the limit: 03ff is 1023 and refused, 0400 is 1024 and
  // accepted.
  const Case cases[] = {
      {"ef0000017530", true, AF_INET, false},
      {"ef00000175307f000001", true, AF_INET, true},
      {"ff0e00000000000000000000000000017530", true, AF_INET6, false},
      {"ff0e0000000000000000000000000001753000000000000000000000000000000001", true, AF_INET6, true},
      {"ef0000010050", false, 0, false},  // port 80
      {"ef00000103ff", false, 0, false},  // port 1023
      {"ef0000010400", true, AF_INET, false},
      {"ef000001", false, 0, false},
      {"", false, 0, false},
      {"ef00000175300000", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    const GroupBytes bytes = RTMFPUtil::test::bytesOfHex(c.hex);
    // A new address for each row, so fields left by an earlier row cannot satisfy a later one.
    GroupMulticastAddress address;
    ASSERT_EQ(parseMulticastAddressValue(bytes, &address), c.accepted);
    // A refused value has no expected contents; the zero family in those rows is only a filler.
    if (!c.accepted) continue;
    EXPECT_EQ(address.family, c.family);
    EXPECT_EQ(address.sourceSpecific, c.sourceSpecific);
  }
}

}  // namespace
}  // namespace RTMFP::test
