// The Sorenson H.263 decoder core: one coded picture in, a 4:2:0 picture
// out, held in one of two bordered picture buffers while the other is the
// reference for predicted pictures. The core is reached through a
// VideoCodecHandle, whose planes record names the picture last handed on
// so the colour conversion and the renderer's fetches read it.
//
// Invariants: every plane has 16 samples of border on each side, refreshed
// from the reference's edges before each predicted picture, so motion
// compensation (vectors of at most 16 luma pixels) never leaves the
// buffer; a picture that fails (any error code) is neither handed on nor
// made the reference.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/video/VideoCodecHandle.h"

namespace media {

// The core's answers beside the reader's 4 (data exhausted) and 12
// (invalid code or header).
inline constexpr int32_t kSorensonErrorOption = 16;
inline constexpr int32_t kSorensonErrorSize = 30;  // the picture's size is not the core's
inline constexpr int32_t kSorensonErrorMacroblock = 44;

inline constexpr int32_t kSorensonOptionDeblocking = 8;

enum SorensonPictureType : int32_t { kSorensonIntra = 0, kSorensonPredicted = 1, kSorensonDisposable = 2 };

struct SorensonPictureInfo {
  int32_t type = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// The largest picture a core is made for, in luma samples (4096 x 4096).
inline constexpr int64_t kMaxSorensonSamples = int64_t(4096) * 4096;

// A core for pictures of width x height, its buffers grey (127); null when
// memory runs out, and for a side above 32,766 or more samples than
// kMaxSorensonSamples.
VideoCodecHandle* createSorensonCore(int32_t width, int32_t height);
// A null handle does nothing.
void destroySorensonCore(VideoCodecHandle* handle);
// Option 8 sets the deblocking choice (0 follow the picture, 1 never, 2
// always: kept, no filter is applied); another id answers 16.
int32_t setSorensonOption(VideoCodecHandle* handle, int32_t option, int32_t value);
// The picture header's type and size: 0, or 12 (all three left 0).
int32_t probeSorensonPicture(VideoCodecHandle* handle, const uint8_t* data, size_t length,
                             SorensonPictureInfo* info);
// Decodes one picture and, when it succeeds and an output is given,
// converts it there: 0, 4, 12, 30 or 44.
int32_t decodeSorensonPicture(VideoCodecHandle* handle, const uint8_t* data, size_t length,
                              const FrameOutput* output);
// Pictures decoded by the core.
uint32_t sorensonDecodedPictures(const VideoCodecHandle* handle);

// A coefficient's reconstruction: sign(level) x quantiser x (2|level| + 1),
// less 1 for an even quantiser, clamped to -2048..2047 (0 stays 0).
int16_t sorensonDequantise(int32_t quantiser, int32_t level);
// The 8 x 8 inverse transform of the coefficients (row-major), descaled.
void sorensonInverseTransform(const int32_t coefficients[64], int32_t out[64]);

}  // namespace media
