// The movie of the taps' play tests, over the fixture block
// "tapplayfixtures" (200 x 150 pixels): a button "go" on frame 1 beside a
// red marker, which frame 2 replaces with a blue one, and the document
// class TapDocument. The GoogleTests and the play runner's cases play the
// same bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace player::test::tapplay {

inline constexpr int32_t kWidth = 200, kHeight = 150;
// The button's square (pixels) and a point over it and one away from it (twips).
inline constexpr int32_t kButtonX = 10, kButtonY = 120, kButtonW = 40, kButtonH = 20;
inline constexpr int32_t kOverButtonX = 600, kOverButtonY = 2600, kAwayX = 1800, kAwayY = 2600;
inline constexpr int32_t kMarkerX = 160, kMarkerY = 120, kMarkerW = 30, kMarkerH = 20;
inline constexpr uint32_t kGreen = 0x00AA00, kRed = 0xDD0000, kBlue = 0x0000DD;

std::vector<uint8_t> tapMovie();
// The same movie with a damaged button: the button's first record claims a
// filter list it does not have (flags 0x0F become 0x1F), so its records run
// off the end of the tag.
std::vector<uint8_t> damagedTapMovie();

}  // namespace player::test::tapplay
