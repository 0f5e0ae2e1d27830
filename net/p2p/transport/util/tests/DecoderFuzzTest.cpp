// Random peer bytes into every decoder, each input in a heap block of exactly
// its size, so that the sanitizer build catches any read at or past the
// limit. Failed decodes must leave what they would have filled unchanged.
#include <cstring>
#include <memory>
#include <random>

#include "net/p2p/transport/util/Data.h"
#include "net/p2p/transport/util/Sockaddr.h"
#include "net/p2p/transport/util/Vlu.h"
#include "net/p2p/transport/util/tests/UtilFixture.h"

namespace RTMFPUtil::test {
namespace {

using DecoderFuzzTest = UtilTest;

TEST_F(DecoderFuzzTest, RandomBytesStayWithinTheLimit) {
  std::mt19937 rng(5301);
  for (int round = 0; round < 20000; ++round) {
    const size_t size = rng() % 24;
    auto input = std::make_unique<uint8_t[]>(size ? size : 1);
    const bool continuationHeavy = rng() % 2;
    for (size_t i = 0; i < size; ++i) input[i] = uint8_t(continuationHeavy ? (rng() | 0x80) : rng());
    const uint8_t* begin = input.get();
    const uint8_t* end = begin + size;

    uint64_t value = 7;
    const int used = vluDecode(begin, &value, end);
    ASSERT_LE(size_t(used), size);
    if (!used) {
      ASSERT_EQ(value, 7u);
    }
    uint32_t small = 7;
    ASSERT_EQ(vluDecode32(begin, &small, end), used);
    uint32_t count = 7;
    const int countUsed = vluDecodeCount(begin, &count, end);
    if (countUsed) {
      ASSERT_LE(size_t(countUsed) + count, size);
    } else {
      ASSERT_EQ(count, 7u);
    }

    Sockaddr address;
    address.decodeAddress(begin, begin);  // nothing available
    const int addressUsed = address.decodeAddress(begin, end);
    ASSERT_TRUE(addressUsed == 0 || addressUsed == 7 || addressUsed == 19);
    ASSERT_LE(size_t(addressUsed), size);
    if (!addressUsed) {
      ASSERT_EQ(address.sockaddrLength(), 0u);
    }

    // Hex text: random characters, mostly digits, in a block of its size.
    auto text = std::make_unique<char[]>(size ? size : 1);
    for (size_t i = 0; i < size; ++i) {
      text[i] = rng() % 8 ? "0123456789abcdefABCDEF"[rng() % 22] : char(input[i]);
    }
    Data d("pre", 3, 0);
    if (!d.appendFromHex(std::string_view(text.get(), size))) {
      ASSERT_EQ(d.length(), 3u);
      ASSERT_EQ(std::memcmp(d.bytes(), "pre", 3), 0);
    } else {
      ASSERT_EQ(d.length(), 3 + size / 2);
    }
  }
}

}  // namespace
}  // namespace RTMFPUtil::test
