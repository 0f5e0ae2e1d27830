// Certificates, identities and endpoint discriminators of the basic crypto
// adapter: the static-key certificate's bytes against python3's pow and its
// peer ID against sha256sum, markers, group support and choice, selection
// by discriminator, the peer-ID text, and peers' malformed option lists.
#include <cstring>

#include "net/p2p/transport/BasicCryptoCert.h"
#include "net/p2p/transport/BasicCryptoIdentity.h"
#include "net/p2p/transport/tests/CryptoAdapterFixture.h"

namespace RTMFP::test {
namespace {

using RTMFPUtil::test::modelLines;
using RTMFPUtil::test::TempFile;
using RTMFPUtil::test::toolLines;
using RTMFPUtil::test::wordOf;

// The 1024-bit prime that python3's pow reduces by. The static key test pairs it with group 2, and
// a value below it needs at most 128 bytes.
const char kModp1024Hex[] =
    "FFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
    "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
    "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF";

// Without a key this is the value of a supported-group option, with one that of a static-key
// option. A group number below 128 is a whole VLU in its single byte, which holds for 2, 5 and 14.
Bytes groupValue(int group, const Bytes& key = {}) {
  Bytes value{uint8_t(group)};
  value.insert(value.end(), key.begin(), key.end());
  return value;
}
Bytes textBytes(const char* text) { return Bytes(text, text + std::strlen(text)); }

bool decodeBytes(BasicCryptoCert& certificate, const Bytes& bytes) {
  return certificate.decode(bytes.data(), uint32_t(bytes.size()));
}

using BasicCryptoCertTest = CryptoAdapterTest;

// The expected key and peer ID come from outside tools, so an error shared by the adapter's
// encoder and decoder can't hide here.
TEST_F(BasicCryptoCertTest, StaticKeyCertificateIsOneOptionAndTheHostName) {
  auto adapter = makeAdapter(false, 11, "peer.example");
  ASSERT_TRUE(adapter->isUsable());
  const Bytes bytes = certificateOf(*adapter);
  const std::vector<ReadOption> options = optionsOf(bytes);
  ASSERT_EQ(options.size(), 2u);
  EXPECT_EQ(options[0].type, uint64_t(kOptionStaticKey));
  ASSERT_GE(options[0].value.size(), 2u);
  EXPECT_EQ(options[0].value[0], 2) << "the group's VLU";
  // The first byte is the group number, so it doesn't count towards the key's 128 bytes.
  EXPECT_LE(options[0].value.size() - 1, 128u);
  EXPECT_EQ(options[1].type, uint64_t(kOptionHostName));
  EXPECT_EQ(options[1].value, textBytes("peer.example"));

  // The public key is 2^x mod p for the 16 random bytes the adapter drew.
  ASSERT_EQ(randoms[0]->draws.size(), 1u);
  ASSERT_EQ(randoms[0]->draws[0].size(), 16u);
  // The base is 2 and the exponent is the recorded draw, read as a big-endian number.
  const auto lines = modelLines("python3 -c \"print(format(pow(2, 0x" + hexOf(randoms[0]->draws[0]) + ", 0x" +
                                std::string(kModp1024Hex) + "), 'x'))\"");
  ASSERT_EQ(lines.size(), 1u);
  std::string expected = lines[0];
  // Python prints no leading zeros, while hexOf writes two digits for each byte. A result of abc
  // therefore becomes 0abc; a key that carried a whole leading zero byte would not match.
  if (expected.size() % 2) expected = "0" + expected;
  EXPECT_EQ(hexOf(Bytes(options[0].value.begin() + 1, options[0].value.end())), expected);

  // The peer ID digests the whole certificate: no marker.
  TempFile file(bytes);
  const auto sums = toolLines("sha256sum", file.path());
  ASSERT_EQ(sums.size(), 1u);
  ASSERT_NE(adapter->nearPeerIdText(), nullptr);
  // sha256sum prints the digest ahead of the file name, and the digest is the word compared.
  EXPECT_EQ(adapter->nearPeerIdText(), wordOf(sums[0], false));
  EXPECT_EQ(adapter->nearCertificate().canonicalLength(), bytes.size());
  EXPECT_TRUE(adapter->nearCertificate().hasStaticKeys());
  EXPECT_TRUE(adapter->nearCertificate().supportsGroup(2));
  // A static key ties the certificate to its own group, so group 14 is refused although an
  // ephemeral certificate offers it.
  EXPECT_FALSE(adapter->nearCertificate().supportsGroup(14));
  EXPECT_STREQ(adapter->nearCertificate().hostName(), "peer.example");
}

// No key appears in this certificate: it lists the groups it can use, in the order 2, 5, 14.
TEST_F(BasicCryptoCertTest, EphemeralCertificateOffersAncillaryDataAndThreeGroups) {
  auto adapter = makeAdapter(true, 12);
  ASSERT_TRUE(adapter->isUsable());
  const std::vector<ReadOption> options = optionsOf(certificateOf(*adapter));
  ASSERT_EQ(options.size(), 5u);
  EXPECT_EQ(options[0].type, uint64_t(kOptionAncillaryData));
  EXPECT_TRUE(options[0].value.empty());
  EXPECT_EQ(options[1].type, uint64_t(kOptionExtraRandomness));
  // The other four options are the same for every ephemeral adapter without a host name. These
  // random bytes alone make such certificates, and so their peer IDs, differ.
  EXPECT_EQ(options[1].value, randoms[0]->draws[0]);
  const int groups[] = {2, 5, 14};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(options[2 + i].type, uint64_t(kOptionSupportedGroup));
    EXPECT_EQ(options[2 + i].value, groupValue(groups[i]));
  }
  const BasicCryptoCert& near = adapter->nearCertificate();
  EXPECT_TRUE(near.acceptsAncillaryData());
  EXPECT_FALSE(near.hasStaticKeys());
  for (int group : groups) EXPECT_TRUE(near.supportsGroup(group));
  EXPECT_EQ(near.hostName(), nullptr);
}

TEST_F(BasicCryptoCertTest, MarkerEndsTheCanonicalPart) {
  // The type -1 makes optionList write a marker in place of an option. A second host name and a
  // further group follow it, so a decoder that read on would show in either field.
  const Bytes bytes = optionList({{kOptionHostName, textBytes("first")},
                                  {kOptionSupportedGroup, groupValue(5)},
                                  {-1, {}},
                                  {kOptionHostName, textBytes("after")},
                                  {kOptionSupportedGroup, groupValue(14)}});
  BasicCryptoCert certificate;
  ASSERT_TRUE(decodeBytes(certificate, bytes));
  // An option is a length, a type and a value, the length covering type and value. The host name
  // takes 1 + 1 + 5 bytes and the group 1 + 1 + 1, so the canonical part is 10 bytes long.
  const size_t canonical =
      optionList({{kOptionHostName, textBytes("first")}, {kOptionSupportedGroup, groupValue(5)}}).size();
  EXPECT_EQ(certificate.canonicalLength(), canonical);
  EXPECT_STREQ(certificate.hostName(), "first");
  EXPECT_TRUE(certificate.supportsGroup(5));
  EXPECT_FALSE(certificate.supportsGroup(14)) << "options after the marker are ignored";

  uint8_t id[32];
  ASSERT_TRUE(certificate.peerId(id));
  // Only the canonical bytes are hashed, so what follows the marker has no effect on the peer ID.
  TempFile file(Bytes(bytes.begin(), bytes.begin() + long(canonical)));
  const auto sums = toolLines("sha256sum", file.path());
  ASSERT_EQ(sums.size(), 1u);
  EXPECT_EQ(hexOf(id, 32), wordOf(sums[0], false));
}

TEST_F(BasicCryptoCertTest, StaticKeysOverrideGroupBitsAndGroupChoice) {
  const Bytes key(100, 0x5a);
  BasicCryptoCert staticCert;
  // Groups 2 and 5 are both listed as supported, but the key is for group 2 only. The key decides:
  // support for group 5 is denied in spite of its option.
  decodeBytes(staticCert, optionList({{kOptionSupportedGroup, groupValue(2)},
                                      {kOptionSupportedGroup, groupValue(5)},
                                      {kOptionStaticKey, groupValue(2, key)}}));
  EXPECT_TRUE(staticCert.hasStaticKeys());
  EXPECT_TRUE(staticCert.supportsGroup(2));
  EXPECT_FALSE(staticCert.supportsGroup(5));
  uint32_t length = 0;
  const uint8_t* found = staticCert.staticPublicKey(2, &length);
  ASSERT_NE(found, nullptr);
  // The returned pointer and length cover the key alone, without the group number in front of it.
  EXPECT_EQ(Bytes(found, found + length), key);
  EXPECT_EQ(staticCert.staticPublicKey(5, &length), nullptr);

  BasicCryptoCert all;
  decodeBytes(all, optionList({{kOptionSupportedGroup, groupValue(2)},
                               {kOptionSupportedGroup, groupValue(5)},
                               {kOptionSupportedGroup, groupValue(14)}}));
  BasicCryptoCert upper;
  decodeBytes(upper,
              optionList({{kOptionSupportedGroup, groupValue(5)}, {kOptionSupportedGroup, groupValue(14)}}));
  BasicCryptoCert five;
  decodeBytes(five, optionList({{kOptionSupportedGroup, groupValue(5)}}));
  // The preferred group wins if both sides support it, otherwise the highest shared one, and -1
  // means none is shared. The first two certificates share 5 and 14: preferring 2 yields 14,
  // preferring 5 yields 5. The upper and static certificates both list group 5, yet the static key
  // limits its side to group 2, which leaves -1.
  struct Row {
    const BasicCryptoCert* near;
    const BasicCryptoCert* far;
    int preferred;
    int expected;
  } const rows[] = {
      {&all, &upper, 2, 14},      {&all, &all, 2, 2},           {&all, &five, 2, 5},
      {&all, &staticCert, 14, 2}, {&upper, &staticCert, 2, -1}, {&all, &upper, 5, 5},
  };
  for (const Row& row : rows) EXPECT_EQ(chooseGroup(row.near, row.far, row.preferred), row.expected);
}

TEST_F(BasicCryptoCertTest, MalformedPeerCertificatesFailAndStayCleared) {
  // The host-name option takes 3 bytes and the static-key option 1 + 1 + 1 + 8 = 11, so the cuts
  // run from 1 to 13.
  const Bytes valid =
      optionList({{kOptionHostName, textBytes("h")}, {kOptionStaticKey, groupValue(2, Bytes(8, 1))}});
  // Every cut of a valid certificate that ends inside an option fails.
  for (size_t cut = 1; cut < valid.size(); ++cut) {
    // The block is exactly as long as the cut, so a read past the end leaves the allocation, where
    // a memory checker can notice it, instead of landing in the remaining valid bytes.
    auto bytes = std::make_unique<uint8_t[]>(cut);
    std::memcpy(bytes.get(), valid.data(), cut);
    BasicCryptoCert certificate;
    const bool ok = certificate.decode(bytes.get(), uint32_t(cut));
    const bool boundary = cut == 3;  // after the host-name option
    EXPECT_EQ(ok, boundary) << "cut at " << cut;
    // A cut at 13 fails only after the host name has been read whole, so these checks show that a
    // failed decode takes back what it had already stored.
    if (!ok) {
      EXPECT_EQ(certificate.bytes().length(), 0u);
      EXPECT_EQ(certificate.hostName(), nullptr);
      EXPECT_FALSE(certificate.hasStaticKeys());
    }
  }
  // In a VLU the high bit says that another byte follows. 0x85 0x01 therefore reads as 5 × 128 + 1
  // = 641, with no bytes left to fill that length.
  const Bytes cases[] = {
      {0x85, 0x01},        // a length past the end
      {0x80},              // a length VLU cut short
      {0x02, 0x80, 0x80},  // a type VLU cut short within its option
      {0x01, 0x15},        // a group option without its group
      {0x02, 0x1d, 0x80},  // a static key whose group VLU is cut short
  };
  for (const Bytes& bytes : cases) {
    BasicCryptoCert certificate;
    EXPECT_FALSE(decodeBytes(certificate, bytes)) << hexOf(bytes);
  }
  BasicCryptoCert certificate;
  // A null pointer with a nonzero length has to fail before anything is read.
  EXPECT_FALSE(certificate.decode(nullptr, 3));
}

TEST_F(BasicCryptoCertTest, DiscriminatorsSelectCertificates) {
  auto ephemeral = makeAdapter(true, 21);
  auto named = makeAdapter(false, 22, "host.a");
  // The first adapter holds the other's certificate here, and it is the one that must release it
  // at the end of the test.
  CryptoCert* ephemeralCert = farCertificate(*named, *ephemeral);
  CryptoCert* namedCert = farCertificate(*ephemeral, *named);
  ASSERT_NE(ephemeralCert, nullptr);
  ASSERT_NE(namedCert, nullptr);

  uint8_t* bytes = nullptr;
  uint32_t length = 0;
  ASSERT_TRUE(named->encodeCertificateEndpointDiscriminator(namedCert, &bytes, &length));
  const Bytes byPeerId = takeBuffer(bytes, length);
  // Both options stand in one list: the right peer ID followed by a host name that is not the
  // certificate's.
  Bytes peerIdWrongHost = byPeerId;
  const Bytes otherHost = optionList({{kOptionHostName, textBytes("host.b")}});
  peerIdWrongHost.insert(peerIdWrongHost.end(), otherHost.begin(), otherHost.end());

  // A peer ID settles the match by itself. Without one, each criterion given has to hold: the
  // named certificate lacks ancillary data and the ephemeral one lacks a host name, so asking for
  // both selects neither. A list with none of the three criteria selects nothing, just as a
  // malformed one does.
  struct Row {
    const char* name;
    Bytes discriminator;
    bool selectsNamed;
    bool selectsEphemeral;
  } const rows[] = {
      {"peer ID", byPeerId, true, false},
      {"peer ID beats a wrong host name", peerIdWrongHost, true, false},
      {"host name", optionList({{kOptionHostName, textBytes("host.a")}}), true, false},
      {"other host name", otherHost, false, false},
      {"ancillary data only", optionList({{kOptionAncillaryData, textBytes("x")}}), false, true},
      {"host name and ancillary data",
       optionList({{kOptionHostName, textBytes("host.a")}, {kOptionAncillaryData, {}}}), false, false},
      {"nothing", optionList({{kOptionExtraRandomness, Bytes(4, 0)}}), false, false},
      {"malformed", Bytes{0x85}, false, false},
  };
  for (const Row& row : rows) {
    const auto* d = row.discriminator.data();
    const auto n = uint32_t(row.discriminator.size());
    EXPECT_EQ(named->matchesEndpointDiscriminator(d, n, namedCert), row.selectsNamed) << row.name;
    // The adapter's check of its own certificate has to agree with the check of the copy its peer
    // holds.
    EXPECT_EQ(named->matchesNearEndpointDiscriminator(d, n), row.selectsNamed) << row.name;
    EXPECT_EQ(named->matchesEndpointDiscriminator(d, n, ephemeralCert), row.selectsEphemeral) << row.name;
  }

  // An identity's discriminator round-trips through the option list.
  BasicCryptoIdentity identity;
  // The identity takes over the peer ID and the host name. It has no ancillary data, which is why
  // the decoded one must report null there rather than an empty value.
  ASSERT_TRUE(identity.deriveFromCertificate(static_cast<BasicCryptoCert*>(namedCert)));
  ASSERT_TRUE(ephemeral->encodeEndpointDiscriminator(&identity, &bytes, &length));
  const Bytes encoded = takeBuffer(bytes, length);
  BasicCryptoIdentity back;
  ASSERT_TRUE(back.decodeEndpointDiscriminator(encoded.data(), uint32_t(encoded.size())));
  EXPECT_TRUE(back.peerId()->isEqual(identity.peerId()));
  EXPECT_STREQ(back.hostName(), "host.a");
  EXPECT_EQ(back.ancillaryData(), nullptr);
  // A null identity is no error: it encodes to zero bytes.
  EXPECT_TRUE(ephemeral->encodeEndpointDiscriminator(nullptr, &bytes, &length));
  EXPECT_EQ(length, 0u);

  ephemeral->releaseCertificate(namedCert);
  named->releaseCertificate(ephemeralCert);
}

TEST_F(BasicCryptoCertTest, CertificateHandlingAndComparison) {
  // Different seeds give the two adapters different keys, and with them different certificates.
  auto adapter = makeAdapter(false, 31);
  auto other = makeAdapter(false, 32);
  CryptoCert* own = farCertificate(*adapter, *adapter);
  CryptoCert* foreign = farCertificate(*adapter, *other);
  ASSERT_NE(own, nullptr);
  ASSERT_NE(foreign, nullptr);
  EXPECT_EQ(adapter->compareNearCertificate(own), 0);
  // Null is a valid argument and yields -1, so it can't be mistaken for a match.
  EXPECT_EQ(adapter->compareNearCertificate(nullptr), -1);
  const int order = adapter->compareNearCertificate(foreign);
  EXPECT_NE(order, 0);
  CryptoCert* reverse = farCertificate(*other, *adapter);
  // Swapping the two sides must flip the sign and keep the magnitude, so both peers reach the same
  // order from opposite ends.
  EXPECT_EQ(other->compareNearCertificate(reverse), -order);
  other->releaseCertificate(reverse);
  EXPECT_TRUE(adapter->areCertificatesEqual(own, own));
  EXPECT_FALSE(adapter->areCertificatesEqual(own, foreign));
  EXPECT_FALSE(adapter->areCertificatesEqual(own, nullptr));
  CryptoCert* copy = adapter->copyCertificate(foreign);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(adapter->areCertificatesEqual(copy, foreign));
  EXPECT_EQ(adapter->copyCertificate(nullptr), nullptr);

  BasicCryptoIdentity identity;
  EXPECT_TRUE(adapter->fillIdentityFromCertificate(foreign, &identity));
  // The text derived from a decoded certificate has to equal the one its owner computed for
  // itself.
  EXPECT_STREQ(identity.peerIdText(), other->nearPeerIdText());

  // The adapter's own certificate survives being given back.
  auto* near = const_cast<BasicCryptoCert*>(&adapter->nearCertificate());
  adapter->releaseCertificate(near);
  adapter->releaseCertificate(near);
  EXPECT_GT(adapter->nearCertificate().bytes().length(), 0u);
  // The copy is a certificate of its own and needs its own release, next to that of its source.
  for (CryptoCert* c : {own, foreign, copy}) adapter->releaseCertificate(c);

  // The temporary lives until the full expression ends, so the pointer stays valid during the
  // call. Malformed bytes give null, not an empty certificate.
  EXPECT_EQ(adapter->decodeCertificate(Bytes{0x85}.data(), 1), nullptr);
  uint8_t* signature = nullptr;
  uint32_t signatureLength = 0;
  // Signing null input of length 0 succeeds and yields the one byte X.
  ASSERT_TRUE(adapter->sign(nullptr, 0, &signature, &signatureLength));
  EXPECT_EQ(takeBuffer(signature, signatureLength), Bytes{'X'});
}

TEST_F(BasicCryptoCertTest, PeerIdText) {
  BasicCryptoIdentity identity;
  const std::string upper(64, 'A'), lower(64, 'a');
  ASSERT_TRUE(identity.setPeerIdFromText(upper.c_str()));
  // Upper-case digits are accepted, but the text is produced from the bytes and comes back in
  // lower case.
  EXPECT_EQ(identity.peerId()->bytes()[0], 0xaa);
  EXPECT_EQ(identity.peerIdText(), lower);
  // Two digits make a one-byte ID, so the setter does not insist on the 64 digits of a full
  // digest. The text read before must be replaced along with the bytes.
  ASSERT_TRUE(identity.setPeerIdFromText("ab"));
  EXPECT_EQ(identity.peerId()->bytes()[0], 0xab);
  EXPECT_STREQ(identity.peerIdText(), "ab") << "the text follows the peer ID";
  // An odd number of digits fills no whole bytes and fails. The failure also drops the ID set
  // before, so neither the bytes nor the text of "ab" remain.
  EXPECT_FALSE(identity.setPeerIdFromText(std::string(63, 'a').c_str()));
  EXPECT_EQ(identity.peerId(), nullptr);
  EXPECT_EQ(identity.peerIdText(), nullptr);
  EXPECT_FALSE(identity.setPeerIdFromText("zz"));
  // Null is the way to clear the ID and counts as success, unlike text that can't be parsed.
  EXPECT_TRUE(identity.setPeerIdFromText(nullptr));
  EXPECT_EQ(identity.peerId(), nullptr);
}

// The hash covers the whole encoded option, its length and type included, so it differs from a
// hash of the bare peer ID.
TEST_F(BasicCryptoCertTest, GroupAddressesHashThePeerIdOption) {
  auto adapter = makeAdapter(false, 41);
  RTMFPUtil::UINT256 address, expected;
  ASSERT_TRUE(adapter->getNearGroupAddress(&address));
  uint8_t* bytes = nullptr;
  uint32_t length = 0;
  CryptoCert* own = farCertificate(*adapter, *adapter);
  ASSERT_TRUE(adapter->encodeCertificateEndpointDiscriminator(own, &bytes, &length));
  const Bytes option = takeBuffer(bytes, length);
  TempFile file(option);
  const auto sums = toolLines("sha256sum", file.path());
  ASSERT_EQ(sums.size(), 1u);
  expected.setBytes(RTMFPUtil::test::bytesOfHex(wordOf(sums[0], false)).data());
  EXPECT_TRUE(RTMFPUtil::UINT256::isEqual(address, expected));
  // Empty input is refused, so no group address can arise from hashing nothing.
  EXPECT_FALSE(adapter->hashToGroupAddress(nullptr, 0, &address));
  adapter->releaseCertificate(own);
}

TEST_F(BasicCryptoCertTest, PeerIdTextsEncodeAndDecodeBothWays) {
  auto adapter = makeAdapter(false, 43);
  const std::string text(64, 'c');
  uint8_t* bytes = nullptr;
  uint32_t length = 0;
  // The encoder writes a discriminator option, not bare digest bytes, which is why the same
  // decoder can read a certificate's discriminator further down.
  ASSERT_TRUE(adapter->encodePeerIdText(text.c_str(), &bytes, &length));
  const Bytes encoded = takeBuffer(bytes, length);
  char* decoded = nullptr;
  ASSERT_TRUE(adapter->decodePeerIdText(encoded.data(), uint32_t(encoded.size()), &decoded));
  EXPECT_STREQ(decoded, text.c_str());
  // The decoded text belongs to the caller, and it must be freed before the variable is used for
  // the next result.
  rtmfpFree(decoded);
  // A certificate's discriminator names the peer by the same text.
  CryptoCert* own = farCertificate(*adapter, *adapter);
  ASSERT_TRUE(adapter->encodeCertificateEndpointDiscriminator(own, &bytes, &length));
  const Bytes discriminator = takeBuffer(bytes, length);
  ASSERT_TRUE(adapter->decodePeerIdText(discriminator.data(), uint32_t(discriminator.size()), &decoded));
  EXPECT_STREQ(decoded, adapter->nearPeerIdText());
  rtmfpFree(decoded);
  adapter->releaseCertificate(own);
  // The length 2 covers the type byte 0 and the single character, so the list is well formed and
  // fails only because it has no peer ID.
  const uint8_t noPeerId[] = {0x02, 0x00, 'h'};
  EXPECT_FALSE(adapter->decodePeerIdText(noPeerId, sizeof noPeerId, &decoded))
      << "a host name names no peer ID";
  EXPECT_FALSE(adapter->decodePeerIdText(nullptr, 0, &decoded));
}

TEST_F(BasicCryptoCertTest, NoRandomBytesNoAdapter) {
  // The fixture's list holds this source, and both adapters below draw from it.
  randoms.push_back(new SeededRandom(1));
  randoms.back()->failing = true;
  BasicCryptoAdapter staticKey(false, nullptr, randoms.back(), testDefaultKey());
  BasicCryptoAdapter ephemeral(true, nullptr, randoms.back(), testDefaultKey());
  // Both kinds depend on random bytes: the static one for its private key, the ephemeral one for
  // its extra-randomness option. The constructor can't return a failure, so isUsable has to report
  // it.
  EXPECT_FALSE(staticKey.isUsable());
  EXPECT_FALSE(ephemeral.isUsable());
  // Neither a random source nor a default key is passed here, and the adapter must report itself
  // unusable rather than fail on first use.
  BasicCryptoAdapter noDefaultKey(false, nullptr, nullptr, nullptr);
  EXPECT_FALSE(noDefaultKey.isUsable());
}

}  // namespace
}  // namespace RTMFP::test
