// The application movie, tag for tag: the control tags, the component clips
// and skins with their grids, the menu, the month list, the twelve day lists
// with their detail clips and the about page, with exactly the placements and
// removals each frame needs to turn the previous screen into its own.
//
// Invariant: the movie is exactly kMovieLength bytes. The art is drawn once;
// the movie is then assembled, measured, and assembled again with the
// shortfall as comment padding inside the menu background's JPEG. A movie
// over the budget is a build failure, never a truncation.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace moviegen {

class Art;

constexpr uint32_t kMovieLength = 2258121;

struct GeneratedMovie {
  std::vector<uint8_t> movie;
  // One line a character (frame, id, tag, role); a bitmap's adds its size and
  // its pixels' digest (PictureDigest.h), by which the structure test knows it.
  std::string manifest;
  // The frame table (tools/moviewriter/FrameTable.h): each frame's display
  // list and every character, for the tests' independent drawings.
  std::string frames;
};

// `stub` is the 24-byte byte-code stub of the application block.
GeneratedMovie generateApplicationMovie(const Art& art, std::span<const uint8_t> stub);

}  // namespace moviegen
