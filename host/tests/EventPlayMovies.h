// The movies of the events' play tests, over the fixture block
// "eventplayfixtures": EventDocument's movie, thirty frames whose first
// places an empty sprite linked to EarlyClip as "early", and NestDocument's,
// whose two frames nest linked clips, and TreeDocument's, two empty frames. The GoogleTests and the play
// runner's cases play the same bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace moviewriter {
class Movie;
}

namespace player::test::eventplay {

inline constexpr int32_t kWidth = 120, kHeight = 80;

// An ActionScript 3 movie's first tags: its attributes and a white stage.
void movieHead(moviewriter::Movie& m);
std::vector<uint8_t> eventMovie(int32_t version = 10);
std::vector<uint8_t> nestMovie();
// TreeDocument's: two empty frames.
std::vector<uint8_t> treeMovie();
// LoadDocument's: two empty frames.
std::vector<uint8_t> loadMovie();

}  // namespace player::test::eventplay
