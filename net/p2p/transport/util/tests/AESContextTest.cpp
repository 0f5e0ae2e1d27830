// AES: the FIPS-197 example vectors, CBC against itself block by block and
// against openssl's command line, and the refusals of a context used for the
// wrong direction or before a key.
#include <cstring>

#include "net/p2p/transport/util/AESContext.h"
#include "net/p2p/transport/util/tests/CryptoTools.h"

namespace RTMFPUtil::test {
namespace {

constexpr uint32_t kBlock = AESContext::kBlockSize;

struct KeyRow {
  int selector;
  uint32_t keyBytes;
  const char* fipsCipher;  // of the FIPS-197 example key 00 01 02 ... and plaintext
} const kKeyRows[] = {
    {AESContext::kKey128, 16, "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {AESContext::kKey192, 24, "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {AESContext::kKey256, 32, "8ea2b7ca516745bfeafc49904b496089"},
};

// Byte i has the value i, so one pattern serves all three key lengths.
Bytes fipsKey(uint32_t length) {
  Bytes key(length);
  for (uint32_t i = 0; i < length; ++i) key[i] = uint8_t(i);
  return key;
}

TEST(AESContext, Fips197Vectors) {
  const Bytes plain = bytesOfHex("00112233445566778899aabbccddeeff");
  for (const KeyRow& row : kKeyRows) {
    SCOPED_TRACE(row.keyBytes);
    // Two contexts, because a key is set for one direction.
    AESContext encryptor, decryptor;
    ASSERT_TRUE(encryptor.setKey(fipsKey(row.keyBytes).data(), row.selector, AESContext::kEncrypt));
    ASSERT_TRUE(decryptor.setKey(fipsKey(row.keyBytes).data(), row.selector, AESContext::kDecrypt));
    EXPECT_FALSE(encryptor.isDecryptor());
    EXPECT_TRUE(decryptor.isDecryptor());
    uint8_t cipher[kBlock], back[kBlock];
    ASSERT_TRUE(encryptor.encryptBlock(plain.data(), cipher));
    // The fixed vector catches a cipher that is wrong in the same way in both directions, which
    // the round trip below would accept.
    EXPECT_EQ(hexOf(cipher, kBlock), row.fipsCipher);
    ASSERT_TRUE(decryptor.decryptBlock(cipher, back));
    EXPECT_EQ(Bytes(back, back + kBlock), plain);
  }
}

// Random data: one call, one call per block, in place, and openssl all agree;
// decryption restores the data; both leave the last ciphertext block in the IV.
TEST(AESContext, CbcMatchesBlockByBlockAndOpenssl) {
  // The fixed seed gives the same data in every run, so a failure can be repeated.
  std::mt19937 engine(54);
  for (const KeyRow& row : kKeyRows) {
    SCOPED_TRACE(row.keyBytes);
    // From 1 to 90 blocks; at least one is needed for `lastBlock` below to exist.
    const uint32_t blocks = 1 + engine() % 90;
    const Bytes key = randomBytes(engine, row.keyBytes), iv = randomBytes(engine, kBlock);
    const Bytes plain = randomBytes(engine, blocks * kBlock);
    AESContext encryptor, decryptor;
    ASSERT_TRUE(encryptor.setKey(key.data(), row.selector, AESContext::kEncrypt));
    ASSERT_TRUE(decryptor.setKey(key.data(), row.selector, AESContext::kDecrypt));

    Bytes whole(plain.size()), stepwise(plain.size()), inPlace = plain;
    // Each run gets its own copy, because the call overwrites the IV it is given.
    Bytes ivWhole = iv, ivStep = iv, ivInPlace = iv;
    ASSERT_TRUE(encryptor.cbcEncrypt(ivWhole.data(), plain.data(), blocks, whole.data()));
    for (uint32_t i = 0; i < blocks; ++i) {
      // The IV left by one call feeds the next, so this checks that a message may be split at any
      // block boundary without changing its ciphertext.
      ASSERT_TRUE(encryptor.cbcEncrypt(ivStep.data(), &plain[i * kBlock], 1, &stepwise[i * kBlock]));
    }
    // Input and output are the same buffer, so a block must be consumed before its ciphertext
    // replaces it.
    ASSERT_TRUE(encryptor.cbcEncrypt(ivInPlace.data(), inPlace.data(), blocks, inPlace.data()));
    EXPECT_EQ(whole, stepwise);
    EXPECT_EQ(whole, inPlace);
    const Bytes lastBlock(whole.end() - kBlock, whole.end());
    EXPECT_EQ(ivWhole, lastBlock);
    EXPECT_EQ(ivStep, lastBlock);

    TempFile input(plain), output;
    // The data is already whole blocks; without -nopad openssl would append a padding block and
    // the comparison would fail. The cipher name takes the key size in bits, 16 * 8 = 128 for the
    // first row.
    toolLines("openssl", "enc -aes-" + std::to_string(row.keyBytes * 8) + "-cbc -nopad -K " + hexOf(key) +
                             " -iv " + hexOf(iv) + " -in " + input.path() + " -out " + output.path());
    EXPECT_EQ(readFile(output.path()), whole);

    Bytes back(plain.size());
    // Decryption starts from the original IV; `ivWhole` already holds the last ciphertext block
    // and would spoil the first plaintext block.
    Bytes ivBack = iv;
    ASSERT_TRUE(decryptor.cbcDecrypt(ivBack.data(), whole.data(), blocks, back.data()));
    EXPECT_EQ(back, plain);
    EXPECT_EQ(ivBack, lastBlock);
  }
}

enum Operation { kEncryptBlock, kDecryptBlock, kCbcEncrypt, kCbcDecrypt };

// One operation; the CBC calls take two blocks.
bool run(AESContext& context, Operation operation, uint8_t* iv, const uint8_t* input, uint8_t* output) {
  switch (operation) {
    case kEncryptBlock:
      return context.encryptBlock(input, output);
    case kDecryptBlock:
      return context.decryptBlock(input, output);
    case kCbcEncrypt:
      return context.cbcEncrypt(iv, input, 2, output);
    case kCbcDecrypt:
      return context.cbcDecrypt(iv, input, 2, output);
  }
  // Reached only with a value outside the enumeration, as each enumerator returns above.
  return false;
}

// Which operations each state allows; a refused operation leaves its output
// and the IV untouched.
TEST(AESContext, MisuseIsRefusedWithoutTouchingOutputs) {
  enum State { kFresh, kEncrypting, kDecrypting };
  struct Row {
    State state;
    bool encrypt, decrypt;  // expected results of the block and CBC calls
  } const rows[] = {{kFresh, false, false}, {kEncrypting, true, false}, {kDecrypting, false, true}};
  const Bytes key = fipsKey(16);
  // Two blocks, the size the CBC calls in `run` read; the block calls use only the first.
  uint8_t input[2 * kBlock] = {1, 2, 3};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.state);
    AESContext context;
    if (row.state != kFresh) {
      // The decrypting row passes 7 as the direction, and the expectations below require that
      // value to key a decryptor.
      ASSERT_TRUE(context.setKey(key.data(), 0, row.state == kEncrypting ? AESContext::kEncrypt : 7));
    }
    // A fresh context is expected to report itself as a decryptor too, although it refuses to
    // decrypt.
    EXPECT_EQ(context.isDecryptor(), row.state != kEncrypting);
    for (Operation operation : {kEncryptBlock, kDecryptBlock, kCbcEncrypt, kCbcDecrypt}) {
      SCOPED_TRACE(operation);
      // Encrypting operations follow the row's encrypt flag and the others its decrypt flag, for
      // block and CBC calls alike.
      const bool expect = operation == kEncryptBlock || operation == kCbcEncrypt ? row.encrypt : row.decrypt;
      uint8_t iv[kBlock], output[2 * kBlock];
      // A non-zero fill, so that even zeros written by a refused call would show.
      std::memset(iv, 0xA5, sizeof iv);
      std::memset(output, 0xA5, sizeof output);
      EXPECT_EQ(run(context, operation, iv, input, output), expect);
      // Successful calls are not checked for content here; the tests above do that.
      if (!expect) {
        EXPECT_EQ(hexOf(output, sizeof output), hexOf(Bytes(sizeof output, 0xA5)));
        EXPECT_EQ(hexOf(iv, sizeof iv), hexOf(Bytes(sizeof iv, 0xA5)));
      }
      // Null pointers are refused in every state.
      EXPECT_FALSE(run(context, operation, iv, nullptr, output));
      EXPECT_FALSE(run(context, operation, iv, input, nullptr));
    }
    uint8_t iv[kBlock] = {}, output[kBlock] = {};
    // A null IV is refused in every state, including the direction the context is keyed for.
    EXPECT_FALSE(context.cbcEncrypt(nullptr, input, 1, output));
    EXPECT_FALSE(context.cbcDecrypt(nullptr, input, 1, output));
    // No blocks: success with nothing written, for the direction keyed.
    EXPECT_EQ(context.cbcEncrypt(iv, input, 0, output), row.encrypt);
    // Both buffers started as zeros: 16 + 16 bytes make 64 hex digits. This holds whether the call
    // succeeded or was refused.
    EXPECT_EQ(hexOf(iv, kBlock) + hexOf(output, kBlock), std::string(64, '0'));
  }
}

TEST(AESContext, RefusedKeyKeepsTheEarlierKey) {
  AESContext context;
  ASSERT_TRUE(context.setKey(fipsKey(16).data(), AESContext::kKey128, AESContext::kEncrypt));
  // Each attempt offers a readable key, a different one, and the opposite direction, so a refusal
  // that had already changed part of the context would show in the checks below.
  for (int selector : {3, -1})
    EXPECT_FALSE(context.setKey(fipsKey(32).data(), selector, AESContext::kDecrypt));
  // Here the selector is valid and only the key is missing.
  EXPECT_FALSE(context.setKey(nullptr, AESContext::kKey256, AESContext::kDecrypt));
  EXPECT_FALSE(context.isDecryptor());
  const Bytes plain = bytesOfHex("00112233445566778899aabbccddeeff");
  uint8_t cipher[kBlock];
  // Encrypting again shows that the key itself survived and not just the direction; the expected
  // text is the first row's, for the 16-byte key.
  ASSERT_TRUE(context.encryptBlock(plain.data(), cipher));
  EXPECT_EQ(hexOf(cipher, kBlock), kKeyRows[0].fipsCipher);
}

}  // namespace
}  // namespace RTMFPUtil::test
