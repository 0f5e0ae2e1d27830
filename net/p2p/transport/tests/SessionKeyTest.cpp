// Session keys of the basic crypto adapter: the keying components each side
// writes, negotiation of HMAC and sequence numbers, keys and nonces
// recomputed with openssl's HMAC from a secret python3 computes, packets
// decrypted by openssl's AES, and pairs of adapters exchanging packets both
// ways under every mode.
#include <cstring>

#include "net/p2p/transport/BasicCryptoKey.h"
#include "net/p2p/transport/tests/CryptoAdapterFixture.h"

namespace RTMFP::test {
namespace {

using RTMFPUtil::test::modelLines;
using RTMFPUtil::test::readFile;
using RTMFPUtil::test::TempFile;
using RTMFPUtil::test::toolLines;
using RTMFPUtil::test::wordOf;

// The checksum as the wire format defines it, written apart from the
// library's: big-endian pairs, an odd last byte added as it is, folded
// twice, complemented.
uint16_t referenceChecksum(const uint8_t* bytes, size_t count) {
  // Worked example: the bytes 12 34 56 add 0x1234 and then the lone 0x56 as a low byte, giving
  // 0x128A. Neither fold changes that, and the complement is 0xED75.
  uint32_t sum = 0;
  for (size_t i = 0; i < count; i += 2)
    sum += i + 1 < count ? (uint32_t(bytes[i]) << 8) + bytes[i + 1] : bytes[i];
  // The first fold can itself carry, so one is not enough: 0x1FFFF folds to 0x10000, and the
  // second fold brings that to 1.
  sum = (sum >> 16) + (sum & 0xFFFF);
  sum = (sum >> 16) + (sum & 0xFFFF);
  return uint16_t(~sum);
}

// Input and output go through temporary files because they are raw bytes that a command line or a
// list of text lines would not carry. The result of the run is not looked at here, so callers
// check the size of what comes back.
Bytes openssl(const std::string& arguments, const Bytes& input) {
  TempFile in(input), out;
  toolLines("openssl", arguments + " -in " + in.path() + " -out " + out.path());
  return readFile(out.path());
}
// The key comes first and the message second, and the derivation test below relies on that order,
// since it passes keying components in both places. The key travels as hex on the command line,
// the message as a file.
Bytes opensslHmac(const Bytes& key, const Bytes& message) {
  TempFile file(message);
  const auto lines =
      toolLines("openssl", "dgst -sha256 -mac HMAC -macopt hexkey:" + hexOf(key) + " " + file.path());
  // The digest is taken from the one line openssl prints. Any other count of lines gives an empty
  // result, which shows up in a later size or value comparison.
  return lines.size() == 1 ? RTMFPUtil::test::bytesOfHex(wordOf(lines[0], true)) : Bytes();
}
// With -nopad openssl hands back the raw blocks, so the tests see the checksum and the 0xFF
// padding as they were encrypted. The cipher takes a 16-byte key, so a 32-byte HMAC result must be
// cut before it is passed in.
Bytes opensslDecrypt(const Bytes& key16, const Bytes& ciphertext) {
  return openssl("enc -d -aes-128-cbc -nopad -K " + hexOf(key16) + " -iv " + std::string(32, '0'),
                 ciphertext);
}

class SessionKeyTest : public CryptoAdapterTest {
 protected:
  // The pointers stay null until the adapter that owns the key sets them. After a keying that
  // stops halfway one of them may be set and the other not.
  struct Session {
    SessionKey* initiatorKey = nullptr;
    SessionKey* responderKey = nullptr;
    Bytes initiatorComponent, responderComponent;
  };
  // Keying between two adapters, each knowing the other's certificate.
  bool agree(BasicCryptoAdapter& initiator, BasicCryptoAdapter& responder, Session* session) {
    // The first argument is the adapter that will hold the decoded certificate, so the same
    // adapter must release it at the end.
    CryptoCert* responderCert = farCertificate(initiator, responder);
    CryptoCert* initiatorCert = farCertificate(responder, initiator);
    uint8_t* bytes = nullptr;
    uint32_t length = 0;
    // The first of three steps. The initiator has seen just the certificate so far, so its key
    // object exists after this call but is unfinished until the responder's component comes back.
    bool ok =
        initiator.createInitiatorKeyingComponent(responderCert, &session->initiatorKey, &bytes, &length);
    if (ok) {
      session->initiatorComponent = takeBuffer(bytes, length);
      // The responder has both components once it has written its own, so this one call creates
      // and finishes its key. The pointer and length are used again here, after takeBuffer has
      // dealt with the first buffer.
      ok = responder.createResponderKeyingComponent(initiatorCert, session->initiatorComponent.data(),
                                                    uint32_t(session->initiatorComponent.size()),
                                                    &session->responderKey, &bytes, &length);
    }
    if (ok) {
      session->responderComponent = takeBuffer(bytes, length);
      // Works on the key object made in the first step. If it refuses, both keys are already set,
      // so a false result from this helper does not mean there is nothing to release.
      ok = initiator.completeInitiatorKeying(responderCert, session->responderComponent.data(),
                                             uint32_t(session->responderComponent.size()),
                                             session->initiatorKey);
    }
    // Reached on failure as well, so the certificates go back whichever step stopped. The session
    // keys stay with the caller.
    initiator.releaseCertificate(responderCert);
    responder.releaseCertificate(initiatorCert);
    return ok;
  }
  void release(BasicCryptoAdapter& initiator, BasicCryptoAdapter& responder, Session& session) {
    initiator.releaseSessionKey(session.initiatorKey);
    responder.releaseSessionKey(session.responderKey);
  }
  // Encrypts a plaintext under one key (with room for padding) and answers
  // the packet.
  Bytes encrypt(BasicCryptoAdapter& adapter, SessionKey* key, Bytes plaintext) {
    // The real length is noted before the buffer grows, and that is what the adapter is told. The
    // 16 extra bytes are just space it may pad into, which is also why the plaintext is taken by
    // value.
    const size_t length = plaintext.size();
    plaintext.resize(length + 16);
    // 64 bytes of overhead leave room for the sequence number or checksum, padding up to a block,
    // and a tag of up to 32 bytes, the longest that keying accepts.
    Bytes output(length + 64);
    uint32_t outputLength = 0;
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and this helper
    // has to return a packet.
    EXPECT_TRUE(adapter.encryptPacket(key, plaintext.data(), uint32_t(length), output.data(),
                                      uint32_t(output.size()), &outputLength));
    output.resize(outputLength);
    return output;
  }
  bool decrypt(BasicCryptoAdapter& adapter, SessionKey* key, const Bytes& packet, Bytes* plaintext) {
    Bytes output(packet.size() + 16);
    uint32_t outputLength = 0;
    if (!adapter.decryptPacket(key, packet.data(), uint32_t(packet.size()), output.data(),
                               uint32_t(output.size()), &outputLength)) {
      // A refused packet leaves the caller's plaintext as it was, so tests that reuse one variable
      // still hold the last good result in it.
      return false;
    }
    output.resize(outputLength);
    *plaintext = output;
    return true;
  }
};

// The initiator's component states what it offers and the responder's states the outcome. With
// default settings on both sides the outcome is zero for the HMAC and for sequence numbers, in
// both directions.
TEST_F(SessionKeyTest, DefaultComponentsNegotiateNeitherHmacNorSequenceNumbers) {
  auto initiator = makeAdapter(false, 101);
  auto responder = makeAdapter(false, 102);
  Session session;
  ASSERT_TRUE(agree(*initiator, *responder, &session));

  // The options are checked by index, so their order in the component is pinned along with their
  // contents. With static keys the key option carries just the group number, 2, and no public key.
  const auto first = optionsOf(session.initiatorComponent);
  ASSERT_EQ(first.size(), 4u);
  EXPECT_EQ(first[0].type, uint64_t(kOptionStaticKey));
  EXPECT_EQ(first[0].value, Bytes{2});
  EXPECT_EQ(first[1].type, uint64_t(kOptionExtraRandomness));
  EXPECT_EQ(first[1].value.size(), 64u);
  EXPECT_EQ(first[2].type, uint64_t(kOptionHmacNegotiation));
  EXPECT_EQ(first[2].value, (Bytes{0x02, 10}));
  EXPECT_EQ(first[3].type, uint64_t(kOptionSequenceNegotiation));
  EXPECT_EQ(first[3].value, Bytes{0x02});

  // The responder writes three options and no key option, and it answers the negotiations before
  // it adds its randomness.
  const auto second = optionsOf(session.responderComponent);
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(second[0].type, uint64_t(kOptionHmacNegotiation));
  EXPECT_EQ(second[0].value, (Bytes{0x00, 0x00}));
  EXPECT_EQ(second[1].type, uint64_t(kOptionSequenceNegotiation));
  EXPECT_EQ(second[1].value, Bytes{0x00});
  EXPECT_EQ(second[2].type, uint64_t(kOptionExtraRandomness));

  for (SessionKey* k : {session.initiatorKey, session.responderKey}) {
    auto* key = static_cast<BasicCryptoKey*>(k);
    EXPECT_EQ(key->sendHmacLength(), 0u);
    EXPECT_EQ(key->receiveHmacLength(), 0u);
    EXPECT_FALSE(key->sendsSequenceNumbers());
    EXPECT_FALSE(key->expectsSequenceNumbers());
  }
  // Each side's near nonce value is the other's far one.
  uint8_t a[32], b[32], c[16];
  // The return value is the count of nonce bytes. A 16-byte buffer gets the first 16 of the 32
  // bytes, a null buffer of length 0 asks for the full size, and a null key answers 0.
  EXPECT_EQ(initiator->getNearNonce(a, 32, session.initiatorKey), 32);
  EXPECT_EQ(responder->getFarNonce(b, 32, session.responderKey), 32);
  EXPECT_EQ(hexOf(a, 32), hexOf(b, 32));
  EXPECT_EQ(initiator->getNearNonce(c, 16, session.initiatorKey), 16);
  EXPECT_EQ(hexOf(c, 16), hexOf(a, 16));
  EXPECT_EQ(initiator->getNearNonce(nullptr, 0, session.initiatorKey), 32);
  EXPECT_EQ(initiator->getNearNonce(a, 32, nullptr), 0);
  release(*initiator, *responder, session);
}

// Rebuilds the derivation outside the library. The responder's component keys an HMAC over the
// initiator's, the secret keys a second HMAC over that result, and the first 16 bytes are the AES
// key for packets from the initiator. A nonce is the secret's HMAC over the component its owner
// wrote.
TEST_F(SessionKeyTest, KeysAndNoncesMatchOpensslFromAFixedSecret) {
  // Static keys on both sides: the secret is g^(ab) for the private keys the
  // seeded sources handed out, and the initiator sends sequence numbers.
  KeyingSettings sending;
  sending.sequenceSendMode = kSendAlways;
  auto initiator = makeAdapter(false, 201, nullptr, sending);
  auto responder = makeAdapter(false, 202);
  Session session;
  ASSERT_TRUE(agree(*initiator, *responder, &session));
  // Relies on the order above: the first adapter made owns randoms[0], and with static keys the
  // first draw of each source is the private key.
  const Bytes& a = randoms[0]->draws[0];
  const Bytes& b = randoms[1]->draws[0];
  const std::string prime =
      "0xFFFFFFFFFFFFFFFFC90FDAA22168C234C4C6628B80DC1CD129024E088A67CC74020BBEA63B139B22514A08798E3404DD"
      "EF9519B3CD3A431B302B0A6DF25F14374FE1356D6D51C245E485B576625E7EC6F44C42E9A637ED6B0BFF5CB6F406B7ED"
      "EE386BFB5A899FA5AE9F24117C4B1FE649286651ECE65381FFFFFFFFFFFFFFFF";
  // Raising 2 to the product of both private keys gives the value each side reaches in two steps.
  // The secret is written in as few bytes as it needs, so leading zero bytes are dropped: a result
  // of 1016 bits becomes 127 bytes, not 128, and the HMACs would differ otherwise.
  const auto lines = modelLines("python3 -c \"s = pow(2, 0x" + hexOf(a) + " * 0x" + hexOf(b) + ", " + prime +
                                "); print(s.to_bytes((s.bit_length() + 7) // 8, 'big').hex())\"");
  ASSERT_EQ(lines.size(), 1u);
  const Bytes secret = RTMFPUtil::test::bytesOfHex(lines[0]);

  // Near and far are meant from the initiator's side. The responder's near nonce is therefore
  // checked against the HMAC over far.
  const Bytes& near = session.initiatorComponent;
  const Bytes& far = session.responderComponent;
  const Bytes keyA = opensslHmac(far, near);
  const Bytes encryption = opensslHmac(secret, keyA);
  const Bytes nearNonce = opensslHmac(secret, near);
  ASSERT_EQ(encryption.size(), 32u);
  uint8_t nonce[32];
  ASSERT_EQ(initiator->getNearNonce(nonce, 32, session.initiatorKey), 32);
  EXPECT_EQ(hexOf(nonce, 32), hexOf(nearNonce));
  ASSERT_EQ(responder->getNearNonce(nonce, 32, session.responderKey), 32);
  EXPECT_EQ(hexOf(nonce, 32), hexOf(opensslHmac(secret, far)));

  // 13 bytes behind the sequence number 0 and the checksum: one block whose
  // checksum covers an odd count of bytes.
  const Bytes plain = {'o', 'd', 'd', ' ', 'c', 'h', 'e', 'c', 'k', 's', 'u', 'm', '!'};
  // One byte of sequence number, two of checksum and 13 of text make 16, so no padding is added
  // and the text can be compared exactly.
  const Bytes packet = encrypt(*initiator, session.initiatorKey, plain);
  ASSERT_EQ(packet.size(), 16u);
  const Bytes opened = opensslDecrypt(Bytes(encryption.begin(), encryption.begin() + 16), packet);
  ASSERT_EQ(opened.size(), 16u);
  EXPECT_EQ(opened[0], 0x00) << "sequence number 0";
  EXPECT_EQ(Bytes(opened.begin() + 3, opened.end()), plain);
  // The sum covers the text alone, without the sequence number in front of it: six pairs, then the
  // last '!' added as 0x21. It is stored high byte first.
  const uint16_t sum = referenceChecksum(plain.data(), plain.size());
  EXPECT_EQ(opened[1], sum >> 8);
  EXPECT_EQ(opened[2], sum & 0xFF);
  Bytes back;
  ASSERT_TRUE(decrypt(*responder, session.responderKey, packet, &back));
  EXPECT_EQ(back, plain);
  release(*initiator, *responder, session);
}

// A null key selects the adapter's default key, whose packets start with a two-byte checksum and
// carry no sequence number. The plaintext is filled with 0xFF up to the block border.
TEST_F(SessionKeyTest, DefaultKeyPacketsPadToBlocks) {
  auto adapter = makeAdapter(false, 301);
  const Bytes key(testDefaultKey(), testDefaultKey() + 16);
  // Lengths sit on both sides of the block borders. 14 + 2 fills one block, 15 + 2 = 17 needs two,
  // 30 + 2 fills two, and 31 + 2 = 33 needs three.
  struct Row {
    size_t length;
    size_t packetLength;
  } const rows[] = {{14, 16}, {15, 32}, {1, 16}, {30, 32}, {31, 48}};
  for (const Row& row : rows) {
    Bytes plain(row.length);
    // The values run from 0x30 to 0x4E at most, so no text byte can be mistaken for the 0xFF
    // padding.
    for (size_t i = 0; i < plain.size(); ++i) plain[i] = uint8_t(0x30 + i);
    const Bytes packet = encrypt(*adapter, nullptr, plain);
    ASSERT_EQ(packet.size(), row.packetLength) << row.length;
    const Bytes opened = opensslDecrypt(key, packet);
    ASSERT_EQ(opened.size(), row.packetLength);
    Bytes padded = plain;
    // For a length of 15 the packet has 32 bytes, so the text grows to 30 with 15 bytes of 0xFF.
    // The checksum below is taken over the padding too.
    padded.resize(row.packetLength - 2, 0xFF);
    EXPECT_EQ(Bytes(opened.begin() + 2, opened.end()), padded) << row.length;
    const uint16_t sum = referenceChecksum(padded.data(), padded.size());
    EXPECT_EQ(opened[0] << 8 | opened[1], sum) << row.length;
    Bytes back;
    ASSERT_TRUE(decrypt(*adapter, nullptr, packet, &back));
    EXPECT_EQ(back, padded) << "the output keeps the padding";

    Bytes corrupt = packet;
    // Changing a ciphertext byte in the last block garbles that whole block once it is decrypted,
    // not just one byte, so the checksum no longer agrees.
    corrupt.back() ^= 1;
    EXPECT_FALSE(decrypt(*adapter, nullptr, corrupt, &back)) << "the checksum catches it";
    // One byte less leaves 15, 31 or 47 bytes, which is not a whole number of blocks.
    EXPECT_FALSE(decrypt(*adapter, nullptr, Bytes(packet.begin(), packet.end() - 1), &back));
  }
  Bytes back;
  EXPECT_FALSE(decrypt(*adapter, nullptr, Bytes(15, 0), &back));
  uint8_t none[32];
  uint32_t length = 0;
  EXPECT_FALSE(adapter->encryptPacket(nullptr, none, 0, none, 32, &length)) << "nothing to send";
  uint8_t plain[32] = {};
  // 15 bytes and the checksum need a 32-byte packet, so an output of 31 is one byte short.
  EXPECT_FALSE(adapter->encryptPacket(nullptr, plain, 15, none, 31, &length)) << "no room";

  // The default key is the adapter's: giving it back leaves it.
  SessionKey* defaultKey = adapter->getDefaultSessionKey(0, 1);
  adapter->releaseSessionKey(defaultKey);
  adapter->releaseSessionKey(defaultKey);
  EXPECT_EQ(adapter->getDefaultSessionKey(0, 1), defaultKey);
  // Encrypting under the returned pointer and decrypting under null shows that both name the same
  // key, and that it still works after two releases.
  const Bytes packet = encrypt(*adapter, defaultKey, Bytes(5, 7));
  EXPECT_TRUE(decrypt(*adapter, nullptr, packet, &back));
}

// Each row runs a full keying and then sends traffic in both directions, so a mismatch in what the
// two sides derived or negotiated appears as a refused packet.
TEST_F(SessionKeyTest, TwoAdaptersExchangePacketsBothWays) {
  KeyingSettings plain, hmacAlways, hmacRequired, sequences, everything, doubled;
  hmacAlways.hmacSendMode = kSendAlways;
  // In a receive mode kSendNever makes the feature compulsory for the peer, against what the name
  // suggests: keying fails if the peer will not send it. In a send mode it means this side does
  // not send.
  hmacRequired.hmacReceiveMode = kSendNever;
  hmacRequired.hmacSendMode = kSendAlways;
  hmacRequired.hmacLength = 16;
  sequences.sequenceSendMode = kSendAlways;
  sequences.sequenceReceiveMode = kSendAlways;
  // Copies the HMAC settings, so it has to come after they are filled in.
  everything = hmacRequired;
  everything.sequenceSendMode = kSendAlways;
  everything.sequenceReceiveMode = kSendNever;
  doubled.doublePrivateKeyLength = true;
  doubled.preferredGroup = 5;
  struct Row {
    const char* name;
    bool initiatorEphemeral, responderEphemeral;
    KeyingSettings initiator, responder;
    uint32_t initiatorHmac, responderHmac;  // send lengths after negotiation
    bool initiatorSequences, responderSequences;
  } const rows[] = {
      {"static, static", false, false, plain, plain, 0, 0, false, false},
      {"ephemeral, ephemeral", true, true, plain, plain, 0, 0, false, false},
      {"static, ephemeral", false, true, plain, plain, 0, 0, false, false},
      {"ephemeral, static", true, false, plain, plain, 0, 0, false, false},
      {"HMAC from the initiator", false, false, hmacAlways, plain, 10, 0, false, false},
      {"HMAC both ways", true, true, hmacAlways, hmacAlways, 10, 10, false, false},
      {"HMAC required by the responder", false, false, plain, hmacRequired, 10, 16, false, false},
      {"sequence numbers", true, false, sequences, sequences, 0, 0, true, true},
      {"everything required", true, true, everything, everything, 16, 16, true, true},
      {"group 5, long private keys", true, true, doubled, doubled, 0, 0, false, false},
  };
  uint32_t seed = 400;
  for (const Row& row : rows) {
    // The seed moves on for every adapter, so the two sides of a row do not draw the same private
    // keys.
    auto initiator = makeAdapter(row.initiatorEphemeral, ++seed, nullptr, row.initiator);
    auto responder = makeAdapter(row.responderEphemeral, ++seed, nullptr, row.responder);
    Session session;
    ASSERT_TRUE(agree(*initiator, *responder, &session)) << row.name;
    auto* i = static_cast<BasicCryptoKey*>(session.initiatorKey);
    auto* r = static_cast<BasicCryptoKey*>(session.responderKey);
    EXPECT_EQ(i->sendHmacLength(), row.initiatorHmac) << row.name;
    EXPECT_EQ(r->sendHmacLength(), row.responderHmac) << row.name;
    // What one side sends has to be what the other expects, so the receive lengths are checked
    // against the opposite columns.
    EXPECT_EQ(r->receiveHmacLength(), row.initiatorHmac) << row.name;
    EXPECT_EQ(i->receiveHmacLength(), row.responderHmac) << row.name;
    EXPECT_EQ(i->sendsSequenceNumbers(), row.initiatorSequences) << row.name;
    EXPECT_EQ(r->sendsSequenceNumbers(), row.responderSequences) << row.name;
    EXPECT_EQ(r->expectsSequenceNumbers(), row.initiatorSequences) << row.name;
    for (int round = 0; round < 3; ++round) {
      // Messages of 20, 27 and 34 bytes need different amounts of padding. Decryption returns the
      // padding as well, which is why just the front of the result is compared.
      const Bytes message(size_t(20 + round * 7), uint8_t(round));
      Bytes back;
      ASSERT_TRUE(decrypt(*responder, r, encrypt(*initiator, i, message), &back)) << row.name;
      EXPECT_EQ(Bytes(back.begin(), back.begin() + long(message.size())), message) << row.name;
      ASSERT_TRUE(decrypt(*initiator, i, encrypt(*responder, r, message), &back)) << row.name;
      EXPECT_EQ(Bytes(back.begin(), back.begin() + long(message.size())), message) << row.name;
    }
    // A packet under the wrong direction's key, or tampered with, fails.
    const Bytes packet = encrypt(*initiator, i, Bytes(40, 9));
    Bytes back;
    // The initiator's key object decrypts with the key of the other direction, so it cannot open a
    // packet it wrote itself.
    EXPECT_FALSE(decrypt(*initiator, i, packet, &back)) << row.name;
    Bytes tampered = packet;
    // The untouched packet was not given to the responder before, so in the rows with sequence
    // numbers the refusal is not that of a replay.
    tampered[5] ^= 0x40;
    EXPECT_FALSE(decrypt(*responder, r, tampered, &back)) << row.name;
    release(*initiator, *responder, session);
  }
}

TEST_F(SessionKeyTest, HmacPacketsCheckLengthAndTag) {
  KeyingSettings hmac;
  hmac.hmacSendMode = kSendAlways;
  auto initiator = makeAdapter(false, 501, nullptr, hmac);
  auto responder = makeAdapter(false, 502, nullptr, hmac);
  Session session;
  ASSERT_TRUE(agree(*initiator, *responder, &session));
  // With an HMAC there is no checksum in the block part: 20 bytes pad to 32, and the 10-byte tag
  // follows outside the encryption.
  const Bytes packet = encrypt(*initiator, session.initiatorKey, Bytes(20, 3));
  ASSERT_EQ(packet.size(), 32u + 10u) << "blocks, then the first 10 bytes of the tag";
  Bytes back;
  EXPECT_TRUE(decrypt(*responder, session.responderKey, packet, &back));
  EXPECT_EQ(back.size(), 32u) << "no checksum with an HMAC";
  // Cutting 1, 9 or 10 bytes leaves 31, 23 or 22 bytes before a 10-byte tag, none of them whole
  // blocks once the tag is taken off: 21, 13 and 12 remain. Cutting 16 leaves 26, one block and a
  // tag in size, so there the tag comparison has to refuse.
  for (size_t cut : {1, 9, 10, 16}) {
    EXPECT_FALSE(
        decrypt(*responder, session.responderKey, Bytes(packet.begin(), packet.end() - long(cut)), &back))
        << cut;
  }
  Bytes tag = packet;
  tag.back() ^= 1;
  EXPECT_FALSE(decrypt(*responder, session.responderKey, tag, &back));
  Bytes block = packet;
  block[0] ^= 1;
  EXPECT_FALSE(decrypt(*responder, session.responderKey, block, &back));
  EXPECT_TRUE(decrypt(*responder, session.responderKey, packet, &back)) << "failures changed nothing";
  release(*initiator, *responder, session);
}

// The responder keeps default settings and still checks the numbers, since the initiator announced
// that it sends them.
TEST_F(SessionKeyTest, SequenceNumbersRefuseReplaysAndOldNumbers) {
  KeyingSettings sequences;
  sequences.sequenceSendMode = kSendAlways;
  auto initiator = makeAdapter(true, 601, nullptr, sequences);
  auto responder = makeAdapter(true, 602);
  Session session;
  ASSERT_TRUE(agree(*initiator, *responder, &session));
  std::vector<Bytes> packets;
  // The packets are all encrypted first, so packets[n] carries sequence number n and can be
  // delivered in whatever order the test wants.
  for (int n = 0; n < 45; ++n)
    packets.push_back(encrypt(*initiator, session.initiatorKey, Bytes(8, uint8_t(n))));
  Bytes back;
  ASSERT_TRUE(decrypt(*responder, session.responderKey, packets[0], &back));
  EXPECT_FALSE(decrypt(*responder, session.responderKey, packets[0], &back)) << "a replay";
  // Jumping to 40 moves the window. Number 5 is then 35 behind and refused, while 20 is 20 behind
  // and not yet seen, so it is taken although it arrives late.
  ASSERT_TRUE(decrypt(*responder, session.responderKey, packets[40], &back));
  EXPECT_FALSE(decrypt(*responder, session.responderKey, packets[5], &back)) << "more than 32 below 40";
  EXPECT_TRUE(decrypt(*responder, session.responderKey, packets[20], &back));
  EXPECT_TRUE(decrypt(*responder, session.responderKey, packets[44], &back));
  EXPECT_FALSE(decrypt(*responder, session.responderKey, packets[44], &back));
  release(*initiator, *responder, session);
}

TEST_F(SessionKeyTest, ComponentParsing) {
  const Bytes key(16, 0x42);
  // Parsing alone is tested, without keys or adapters. The rows cover the bounds of the HMAC
  // length, where 3 and 33 are refused and 10 passes, and at most one key option of either kind.
  struct Row {
    const char* name;
    Bytes component;
    bool ok;
  } const rows[] = {
      {"ephemeral key", optionList({{kOptionEphemeralPublicKey, Bytes{2, 1, 2, 3}}}), true},
      {"two ephemeral keys",
       optionList({{kOptionEphemeralPublicKey, Bytes{2, 1}}, {kOptionEphemeralPublicKey, Bytes{2, 1}}}),
       false},
      {"a static group after a key",
       optionList({{kOptionEphemeralPublicKey, Bytes{2, 1}}, {kOptionStaticKey, Bytes{2}}}), false},
      {"unknown group", optionList({{kOptionStaticKey, Bytes{3}}}), false},
      {"HMAC 0x02 / 10", optionList({{kOptionHmacNegotiation, Bytes{0x02, 10}}}), true},
      {"HMAC 0x04 / 3", optionList({{kOptionHmacNegotiation, Bytes{0x04, 3}}}), false},
      {"HMAC 0x01 / 10", optionList({{kOptionHmacNegotiation, Bytes{0x01, 10}}}), false},
      {"HMAC 0x04 / 33", optionList({{kOptionHmacNegotiation, Bytes{0x04, 33}}}), false},
      {"HMAC 0x00 / 0", optionList({{kOptionHmacNegotiation, Bytes{0x00, 0}}}), true},
      {"HMAC without a length", optionList({{kOptionHmacNegotiation, Bytes{0x02}}}), false},
      {"HMAC cut length", optionList({{kOptionHmacNegotiation, Bytes{0x02, 0x80}}}), false},
      {"empty HMAC option", optionList({{kOptionHmacNegotiation, {}}}), false},
      {"empty sequence option", optionList({{kOptionSequenceNegotiation, {}}}), false},
      {"other options and markers", optionList({{kOptionExtraRandomness, key}, {-1, {}}, {99, key}}), true},
      {"cut option", Bytes{0x05, 0x0d, 0x02}, false},
  };
  for (const Row& row : rows) {
    // A fresh component for each row, so that an option remembered from one row cannot make the
    // next look like a duplicate.
    KeyingComponent component;
    EXPECT_EQ(component.parse(row.component.data(), uint32_t(row.component.size())), row.ok) << row.name;
  }
  KeyingComponent component;
  // The first byte of the key option is the group, 14, and the remaining two are the public key.
  // The HMAC length of 32 is the largest accepted, one below the refused 33.
  const Bytes full = optionList({{kOptionEphemeralPublicKey, Bytes{14, 9, 8}},
                                 {kOptionHmacNegotiation, Bytes{0x06, 32}},
                                 {kOptionSequenceNegotiation, Bytes{0x05}}});
  ASSERT_TRUE(component.parse(full.data(), uint32_t(full.size())));
  EXPECT_EQ(component.group, 14);
  EXPECT_EQ(Bytes(component.publicKey, component.publicKey + component.publicKeyLength), (Bytes{9, 8}));
  EXPECT_EQ(component.hmacFlags, 0x06);
  EXPECT_EQ(component.hmacLength, 32u);
  EXPECT_EQ(component.sequenceFlags, 0x05);
}

// Pairs a side that insists on receiving a feature with a peer set not to send it, for both
// features and both roles.
TEST_F(SessionKeyTest, RequiredFeaturesFailKeyingWhenThePeerWillNotSend) {
  KeyingSettings requireSequences, neverSequences, requireHmac, neverHmac;
  requireSequences.sequenceReceiveMode = kSendNever;
  neverSequences.sequenceSendMode = kSendNever;
  requireHmac.hmacReceiveMode = kSendNever;
  neverHmac.hmacSendMode = kSendNever;
  struct Row {
    const char* name;
    KeyingSettings initiator, responder;
  } const rows[] = {
      {"responder requires sequence numbers", neverSequences, requireSequences},
      {"responder requires an HMAC", neverHmac, requireHmac},
      {"initiator requires sequence numbers", requireSequences, neverSequences},
      {"initiator requires an HMAC", requireHmac, neverHmac},
  };
  uint32_t seed = 700;
  for (const Row& row : rows) {
    auto initiator = makeAdapter(false, ++seed, nullptr, row.initiator);
    auto responder = makeAdapter(false, ++seed, nullptr, row.responder);
    Session session;
    EXPECT_FALSE(agree(*initiator, *responder, &session)) << row.name;
    // Keying can stop before or after either key is made, so each is released just if it was set.
    // The plain release helper is for sessions that agreed.
    if (session.initiatorKey) initiator->releaseSessionKey(session.initiatorKey);
    if (session.responderKey) responder->releaseSessionKey(session.responderKey);
  }
}

TEST_F(SessionKeyTest, ComponentsNeedRandomBytesAndSharedGroups) {
  auto initiator = makeAdapter(true, 801);
  auto responder = makeAdapter(true, 802);
  CryptoCert* far = farCertificate(*initiator, *responder);
  // Set after the certificates were exchanged, so the failure falls in the keying call itself,
  // which needs random bytes for its ephemeral key. The output pointers must stay null.
  randoms[0]->failing = true;
  SessionKey* key = nullptr;
  uint8_t* bytes = nullptr;
  uint32_t length = 0;
  EXPECT_FALSE(initiator->createInitiatorKeyingComponent(far, &key, &bytes, &length));
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(bytes, nullptr);
  initiator->releaseCertificate(far);

  // A certificate of group 5 only shares nothing with a static-key adapter.
  auto staticKey = makeAdapter(false, 803);
  const Bytes fiveOnly = optionList({{kOptionSupportedGroup, Bytes{5}}});
  CryptoCert* five = staticKey->decodeCertificate(fiveOnly.data(), uint32_t(fiveOnly.size()));
  EXPECT_FALSE(staticKey->createInitiatorKeyingComponent(five, &key, &bytes, &length));
  // The responder path is tried with a complete key option, so it is the group that makes it fail,
  // not a missing key.
  const Bytes component = optionList({{kOptionEphemeralPublicKey, Bytes{5, 3, 4}}});
  EXPECT_FALSE(staticKey->createResponderKeyingComponent(five, component.data(), uint32_t(component.size()),
                                                         &key, &bytes, &length));
  // A component without a public key from a peer without static keys.
  const Bytes bare = optionList({{kOptionStaticKey, Bytes{2}}});
  // This certificate does share group 2, but neither it nor the bare component holds a public key,
  // so there is nothing to compute a secret from.
  const Bytes twoOnly = optionList({{kOptionSupportedGroup, Bytes{2}}});
  CryptoCert* two = staticKey->decodeCertificate(twoOnly.data(), uint32_t(twoOnly.size()));
  EXPECT_FALSE(staticKey->createResponderKeyingComponent(two, bare.data(), uint32_t(bare.size()), &key,
                                                         &bytes, &length));
  staticKey->releaseCertificate(five);
  staticKey->releaseCertificate(two);
}

}  // namespace
}  // namespace RTMFP::test
