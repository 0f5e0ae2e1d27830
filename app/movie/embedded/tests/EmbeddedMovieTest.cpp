// The embedded span is the generated file, byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "app/movie/embedded/EmbeddedMovie.h"

namespace appmovie::test {
namespace {

TEST(EmbeddedMovieTest, SpanEqualsTheGeneratedFile) {
  std::ifstream in(PLUMO_APP_MOVIE, std::ios::binary);
  // Without this, a file that cannot be opened would read as an empty one.
  ASSERT_TRUE(in.good()) << PLUMO_APP_MOVIE;
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto span = embeddedMovie();
  // Must stop the test on a mismatch: std::equal below takes no end for the file and relies on
  // equal sizes.
  ASSERT_EQ(span.size(), file.size());
  EXPECT_TRUE(std::equal(span.begin(), span.end(), file.begin()));
  // The movie's first byte must lie on a 16-byte boundary.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(span.data()) % 16, 0u);
}

}  // namespace
}  // namespace appmovie::test
