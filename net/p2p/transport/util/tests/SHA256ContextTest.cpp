// SHA-256: the FIPS 180-2 vectors, the million "a" fed in random pieces,
// random files against sha256sum, and the computed and corrupted states.
#include <cstring>

#include "net/p2p/transport/util/SHA256Context.h"
#include "net/p2p/transport/util/tests/CryptoTools.h"

namespace RTMFPUtil::test {
namespace {

constexpr uint32_t kDigest = SHA256Context::kDigestSize;

std::string digestOf(SHA256Context& context) {
  uint8_t digest[kDigest];
  if (!context.finish(digest)) return "refused";
  return hexOf(digest, kDigest);
}

TEST(SHA256Context, Fips180Vectors) {
  const struct {
    const char* message;
    const char* digest;
  } rows[] = {
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
  };
  for (const auto& row : rows) {
    uint8_t digest[kDigest];
    ASSERT_TRUE(sha256Digest(row.message, uint32_t(std::strlen(row.message)), digest));
    EXPECT_EQ(hexOf(digest, kDigest), row.digest) << row.message;
  }
}

// Pieces of random sizes cross the block boundary at every offset; a copy
// taken half-way continues to the same digest.
TEST(SHA256Context, MillionLettersInRandomPieces) {
  const std::string letters(1000000, 'a');
  std::mt19937 engine(180);
  SHA256Context context, copy;
  uint32_t done = 0;
  bool copied = false;
  while (done < letters.size()) {
    const uint32_t piece = std::min<uint32_t>(1 + engine() % 300, uint32_t(letters.size()) - done);
    ASSERT_TRUE(context.update(letters.data() + done, piece));
    done += piece;
    if (!copied && done > letters.size() / 2) {
      ASSERT_TRUE(copy.copyState(&context));
      ASSERT_TRUE(copy.update(letters.data() + done, uint32_t(letters.size()) - done));
      copied = true;
    }
  }
  const char* expected = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";
  EXPECT_EQ(digestOf(context), expected);
  EXPECT_EQ(digestOf(copy), expected);
}

TEST(SHA256Context, RandomFilesMatchSha256sum) {
  std::mt19937 engine(256);
  for (uint32_t length : {1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 4096u, uint32_t(1 + engine() % 20000)}) {
    const Bytes contents = randomBytes(engine, length);
    TempFile file(contents);
    const auto lines = toolLines("sha256sum", file.path());
    ASSERT_EQ(lines.size(), 1u);
    uint8_t digest[kDigest];
    ASSERT_TRUE(sha256Digest(contents.data(), length, digest));
    EXPECT_EQ(hexOf(digest, kDigest), wordOf(lines[0], false)) << length;
  }
}

// Steps: u update of one byte, 0 update of nothing from null, n update of
// one byte from null, f finish, r reset, c copy this context into a fresh
// one, C copy a computed context into this one, z copy from null. Each
// step's result is T or F (reset always T).
TEST(SHA256Context, ComputedAndCorruptedStatesStick) {
  const struct {
    const char* steps;
    const char* results;
  } rows[] = {
      {"0nf", "TFT"},     {"uff", "TTT"},     {"ufuf", "TTFF"}, {"ufuuf", "TTFFF"},
      {"ufurf", "TTFTT"}, {"ufuc", "TTFF"},   {"ufc", "TTT"},   {"Cu", "TF"},
      {"Cff", "TTT"},     {"ufuCu", "TTFTF"}, {"zu", "FT"},     {"ufu0", "TTFT"},
  };
  SHA256Context computed;
  ASSERT_TRUE(computed.update("abc", 3));
  uint8_t scratch[kDigest];
  ASSERT_TRUE(computed.finish(scratch));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.steps);
    SHA256Context context;
    std::string results;
    std::string lastDigest;
    for (const char* step = row.steps; *step; ++step) {
      bool ok = true;
      switch (*step) {
        case 'u':
          ok = context.update("x", 1);
          break;
        case '0':
          ok = context.update(nullptr, 0);
          break;
        case 'n':
          ok = context.update(nullptr, 1);
          break;
        case 'r':
          context.reset();
          lastDigest.clear();
          break;
        case 'c': {
          SHA256Context other;
          ok = other.copyState(&context);
          break;
        }
        case 'C':
          ok = context.copyState(&computed);
          break;
        case 'z':
          ok = context.copyState(nullptr);
          break;
        case 'f': {
          uint8_t digest[kDigest];
          std::memset(digest, 0xEE, sizeof digest);
          ok = context.finish(digest);
          const std::string text = hexOf(digest, kDigest);
          if (!ok) {
            EXPECT_EQ(text, hexOf(Bytes(kDigest, 0xEE))) << "a refused finish writes nothing";
          } else {
            if (!lastDigest.empty()) {
              EXPECT_EQ(text, lastDigest) << "finish repeats its digest";
            }
            lastDigest = text;
          }
          break;
        }
      }
      results += ok ? 'T' : 'F';
    }
    EXPECT_EQ(results, row.results);
  }
  EXPECT_FALSE(computed.finish(nullptr));
}

}  // namespace
}  // namespace RTMFPUtil::test
