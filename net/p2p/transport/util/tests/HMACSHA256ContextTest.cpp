// HMAC-SHA-256: the RFC 4231 vectors (a 131-byte key is hashed first),
// random keys and messages against openssl, restart against a fresh context,
// and the refusals before a key and after finish.
#include <cstring>

#include "net/p2p/transport/util/HMACSHA256Context.h"
#include "net/p2p/transport/util/tests/CryptoTools.h"

namespace RTMFPUtil::test {
namespace {

constexpr uint32_t kTag = HMACSHA256Context::kTagSize;

Bytes textBytes(const char* text) { return Bytes(text, text + std::strlen(text)); }

// Uses the one-call function, which the tests below compare with the step-by-step context. A
// refusal gives a word that no hexadecimal tag can equal, so it shows as a mismatch.
std::string tagOf(const Bytes& key, const Bytes& message) {
  uint8_t tag[kTag];
  if (!hmacSHA256(key.data(), uint32_t(key.size()), message.data(), uint32_t(message.size()), tag))
    return "refused";
  return hexOf(tag, kTag);
}

TEST(HMACSHA256Context, Rfc4231Vectors) {
  Bytes counting;
  // The bytes 0x01 to 0x19 form the 25-byte key of one of the vectors.
  for (int i = 1; i <= 25; ++i) counting.push_back(uint8_t(i));
  const struct {
    Bytes key, message;
    const char* tag;
  } rows[] = {
      {Bytes(20, 0x0b), textBytes("Hi There"),
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {textBytes("Jefe"), textBytes("what do ya want for nothing?"),
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {Bytes(20, 0xaa), Bytes(50, 0xdd), "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {counting, Bytes(50, 0xcd), "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {Bytes(131, 0xaa), textBytes("Test Using Larger Than Block-Size Key - Hash Key First"),
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {Bytes(131, 0xaa),
       textBytes(
           "This is a test using a larger than block-size key and a larger than block-size data. The key "
           "needs to be hashed before being used by the HMAC algorithm."),
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
      {Bytes(), Bytes(), "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad"},
  };
  // The last row, with an empty key and an empty message, is not one of the RFC's cases. Its
  // vectors hold no bytes, so it also covers lengths of 0.
  for (const auto& row : rows) EXPECT_EQ(tagOf(row.key, row.message), row.tag) << row.key.size();
}

// Key lengths around the block size, where a key is padded, taken as it is
// or hashed first.
TEST(HMACSHA256Context, RandomCasesMatchOpenssl) {
  std::mt19937 engine(4231);
  // The block has 64 bytes: 63 is padded, 64 is used whole and 65 is hashed first. The last length
  // is drawn from 1 to 200.
  for (uint32_t keyLength : {1u, 32u, 63u, 64u, 65u, 131u, uint32_t(1 + engine() % 200)}) {
    const Bytes key = randomBytes(engine, keyLength);
    const Bytes message = randomBytes(engine, engine() % 3000);
    // The message goes through a file because its random bytes, zeros among them, could not be
    // passed on a command line.
    TempFile file(message);
    const auto lines =
        toolLines("openssl", "dgst -sha256 -mac HMAC -macopt hexkey:" + hexOf(key) + " " + file.path());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(tagOf(key, message), wordOf(lines[0], true)) << keyLength;
  }
}

// restart keeps the key and drops only the message, so the tags must equal those of tagOf, which
// starts anew each time.
TEST(HMACSHA256Context, RestartEqualsAFreshContext) {
  std::mt19937 engine(2104);
  const Bytes key = randomBytes(engine, 40);
  const Bytes first = randomBytes(engine, 100), second = randomBytes(engine, 1200);
  HMACSHA256Context context;
  ASSERT_TRUE(context.setKey(key.data(), uint32_t(key.size())));
  uint8_t tag[kTag];
  ASSERT_TRUE(context.update(first.data(), uint32_t(first.size())));
  ASSERT_TRUE(context.finish(tag));
  EXPECT_EQ(hexOf(tag, kTag), tagOf(key, first));
  EXPECT_FALSE(context.update(second.data(), 1)) << "a finished message takes no more bytes";
  // The second round shows that a restart works after a tag that itself followed a restart.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(context.restart());
    // 700 is 10 * 64 + 60, so the second piece of 500 bytes begins inside a block that is partly
    // filled.
    ASSERT_TRUE(context.update(second.data(), 700));
    ASSERT_TRUE(context.update(second.data() + 700, uint32_t(second.size()) - 700));
    ASSERT_TRUE(context.finish(tag));
    EXPECT_EQ(hexOf(tag, kTag), tagOf(key, second));
  }
}

TEST(HMACSHA256Context, RefusesUseBeforeAKeyAndBadKeys) {
  HMACSHA256Context context;
  uint8_t tag[kTag];
  // The pattern shows that a refused finish writes nothing to the tag.
  std::memset(tag, 0xEE, sizeof tag);
  EXPECT_FALSE(context.update("x", 1));
  EXPECT_FALSE(context.restart());
  EXPECT_FALSE(context.finish(tag));
  EXPECT_EQ(hexOf(tag, kTag), hexOf(Bytes(kTag, 0xEE)));
  EXPECT_FALSE(context.setKey(nullptr, 5));
  EXPECT_FALSE(context.update("x", 1)) << "a refused key leaves the context unkeyed";
  // Null with length 0 is a valid empty key, unlike null with length 5 above.
  ASSERT_TRUE(context.setKey(nullptr, 0));
  // The refused call must not end the message, since the next finish still has to give its tag.
  EXPECT_FALSE(context.finish(nullptr));
  ASSERT_TRUE(context.finish(tag));
  EXPECT_EQ(hexOf(tag, kTag), tagOf({}, {}));
}

}  // namespace
}  // namespace RTMFPUtil::test
