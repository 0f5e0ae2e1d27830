// The JPEG bytes of an image for the JPEG bitmap tags, encoded with libjpeg.
//
// Invariant: the same pixels and quality always give the same bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace moviewriter {

// rgb holds width x height pixels of three bytes, rows top down.
std::vector<uint8_t> encodeJpeg(std::span<const uint8_t> rgb, int32_t width, int32_t height, int32_t quality);

}  // namespace moviewriter
