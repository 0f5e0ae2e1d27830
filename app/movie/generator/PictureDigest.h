// How the manifest identifies a picture: a SHA-256 of its pixels as
// premultiplied A, R, G, B bytes, row by row from the top, with alpha 255
// where the picture is opaque (the reserved byte of an opaque lossless
// bitmap counts as 255). A reader that decodes the movie's bitmap (zlib for
// lossless bitmaps; a JPEG decoder for JPEGs, whose alpha planes are all 255)
// computes the same digest.
//
// Invariant: the digest depends on the pixels only, never on the character
// id or on how the bitmap is stored (a JPEG's comment padding changes none).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace moviegen {

// Lower-case hexadecimal SHA-256 of the A, R, G, B bytes.
std::string pictureDigest(std::span<const uint8_t> argb);
// The A, R, G, B bytes an opaque JPEG shows, decoded by libjpeg with its defaults.
std::vector<uint8_t> jpegPixels(std::span<const uint8_t> jpeg);

}  // namespace moviegen
