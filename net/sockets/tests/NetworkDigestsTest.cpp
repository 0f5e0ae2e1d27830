// The network layer's SHA-256 against sha256sum (coreutils) as the
// independent reference: empty, short, block-boundary and long inputs, the
// player's digest service giving the same, and a count past 32 bits refused
// before any byte is read.
#include "net/sockets/NetworkDigests.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"

namespace net {
namespace {

std::string hexOf(const uint8_t (&digest)[32]) {
  std::string out;
  char pair[3];
  for (uint8_t b : digest) {
    snprintf(pair, sizeof pair, "%02x", b);
    out += pair;
  }
  return out;
}

std::string sha256sum(const std::vector<uint8_t>& bytes) {
  const std::string path = base::test::scratchPath("digest-input.bin");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  const std::vector<std::string> lines = base::test::runToolLines("sha256sum " + path);
  std::remove(path.c_str());
  return lines.empty() ? std::string() : lines[0].substr(0, 64);
}

TEST(NetworkDigestsTest, DigestsMatchSha256sum) {
  for (const size_t size : {size_t(0), size_t(3), size_t(55), size_t(56), size_t(64), size_t(1000003)}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 31 + (i >> 8));
    uint8_t digest[32] = {};
    ASSERT_TRUE(computeSHA256(bytes.data(), bytes.size(), digest));
    EXPECT_EQ(hexOf(digest), sha256sum(bytes));
    uint8_t served[32] = {};
    PlayerSha256 service;
    ASSERT_TRUE(service.sha256(bytes.data(), bytes.size(), served));
    EXPECT_EQ(hexOf(served), hexOf(digest));
  }
}

TEST(NetworkDigestsTest, MoreThanFourGigabytesAtOnceIsRefused) {
  uint8_t digest[32] = {};
  const uint8_t byte = 0;
  // The count is refused before a byte is read, so one byte stands in.
  EXPECT_FALSE(computeSHA256(&byte, size_t(UINT32_MAX) + 1, digest));
}

}  // namespace
}  // namespace net
