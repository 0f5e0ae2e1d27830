// The movie written for a fixture block: its header's frame count and stage,
// then FileAttributes with the ActionScript 3 flag, the byte-code tag
// carrying the stub unchanged, the document class as symbol 0, the frames
// and the end tag, read back byte by byte.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "player/testsupport/FixtureMovies.h"

namespace player::test {
namespace {

struct ReadTag {
  uint16_t code;
  std::vector<uint8_t> body;
};

// The tags after the header, and the header's frame count and stage width
// in twips.
std::vector<ReadTag> readTags(const std::vector<uint8_t>& movie, uint16_t* frames, int32_t* width) {
  size_t at = 8;
  const uint32_t bits = movie[at] >> 3;
  uint32_t cursor = 5;
  auto field = [&] {
    int32_t value = 0;
    for (uint32_t i = 0; i < bits; ++i, ++cursor)
      value = (value << 1) | ((movie[at + cursor / 8] >> (7 - cursor % 8)) & 1);
    return value;
  };
  field();
  *width = field();
  at += (5 + (4 * bits) + 7) / 8;
  at += 2;  // frame rate
  *frames = uint16_t(movie[at] | (movie[at + 1] << 8));
  at += 2;
  std::vector<ReadTag> tags;
  while (at + 2 <= movie.size()) {
    const uint16_t head = uint16_t(movie[at] | (movie[at + 1] << 8));
    at += 2;
    uint32_t length = head & 0x3F;
    if (length == 0x3F) {
      length = movie[at] | (movie[at + 1] << 8) | (movie[at + 2] << 16) | (uint32_t(movie[at + 3]) << 24);
      at += 4;
    }
    tags.push_back({uint16_t(head >> 6), {movie.begin() + long(at), movie.begin() + long(at + length)}});
    at += length;
  }
  return tags;
}

TEST(FixtureBlockMovie, HoldsTheStubAndTheDocumentClassInItsFirstFrame) {
  std::vector<uint8_t> stub(24);
  for (size_t i = 0; i < stub.size(); ++i) stub[i] = uint8_t(i * 7 + 1);
  const std::vector<uint8_t> movie = fixtureBlockMovie(stub, "fx.events.Document", 100, 80, 3);
  ASSERT_GE(movie.size(), 8u);
  EXPECT_EQ(std::string(movie.begin(), movie.begin() + 3), "FWS");
  EXPECT_EQ(movie[4] | (movie[5] << 8) | (movie[6] << 16) | (movie[7] << 24), int(movie.size()));
  uint16_t frames = 0;
  int32_t width = 0;
  const std::vector<ReadTag> tags = readTags(movie, &frames, &width);
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(width, 2000);
  std::vector<uint16_t> codes;
  for (const ReadTag& t : tags) codes.push_back(t.code);
  EXPECT_EQ(codes, (std::vector<uint16_t>{69, 82, 76, 1, 1, 1, 0}));
  EXPECT_EQ(tags[0].body[0] & 0x08, 0x08) << "ActionScript 3";
  std::vector<uint8_t> abcTag = {1, 0, 0, 0, 0};
  abcTag.insert(abcTag.end(), stub.begin(), stub.end());
  EXPECT_EQ(tags[1].body, abcTag) << "flags 1, an empty name, the stub as it is";
  const std::string symbols(tags[2].body.begin(), tags[2].body.end());
  EXPECT_EQ(symbols, std::string("\x01\x00\x00\x00", 4) + "fx.events.Document" + std::string(1, '\0'));
}

}  // namespace
}  // namespace player::test
