// The row filter libpng's writer would pick for a row of 8-bit RGBA pixels,
// worked out here in one pass over the row (SSE2 where the host has it), so
// the writer can hand libpng the choice and spare it trying every filter in
// turn. The files stay byte for byte those libpng makes on its own.
//
// libpng's rule: filter the row with each type (0 none, 1 sub, 2 up,
// 3 average, 4 Paeth; the left neighbour 4 bytes back, 0 before the row's
// start), take each residue as a signed byte, and pick the type whose sum of
// magnitudes is smallest, the lowest type on a tie.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace media {

inline constexpr int32_t kPngFilterTypes = 5;
// Each residue adds at most 128, so 32-bit sums hold rows of 2^25 bytes.
inline constexpr size_t kPngMaxSummedRowBytes = size_t(1) << 25;

using PngFilterSums = std::array<uint32_t, kPngFilterTypes>;

// The filter type for `row` under `previous` (the raw row above, the same
// length); -1 for a row of one pixel, whose choice libpng narrows, and for
// one longer than kPngMaxSummedRowBytes: libpng then chooses itself.
int32_t choosePngRowFilter(std::span<const uint8_t> row, std::span<const uint8_t> previous);

// The five sums of a row of at most kPngMaxSummedRowBytes bytes (a whole
// number of pixels) under `previous`, and the same worked out byte by byte,
// the reference the tests hold the fast sums to.
PngFilterSums pngFilterSums(std::span<const uint8_t> row, std::span<const uint8_t> previous);
PngFilterSums pngFilterSumsReference(std::span<const uint8_t> row, std::span<const uint8_t> previous);

}  // namespace media
