// The one JPEG writer of the system: the pictures a movie saves to the
// user's album. Pixels are 32-bit premultiplied ARGB words (pixel formats 7
// and 8), rows top down; a JPEG has no alpha, so the stored colour is the
// premultiplied one, the picture as it shows over black.
//
// Invariant: the file is made new (an existing file of the name is never
// replaced) and is complete when the call answers true; on any failure no
// file of the name is left behind.
#pragma once

#include <cstdint>
#include <string>

namespace media {

// Writes width x height pixels, `stride` words apart from row to row, at
// the quality (1 to 100) to a new file at path; false with the reason in
// *error (an existing file answers false and is left as it was).
bool writeJpeg(const uint32_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t quality,
               const std::string& path, std::string* error = nullptr);

}  // namespace media
