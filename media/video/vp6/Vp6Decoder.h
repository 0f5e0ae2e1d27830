// The VP6 decoder core: the frame header, the bordered frame buffers, the
// macroblock loop that decodes modes and coefficients and rebuilds each
// block, and the rotation of the current, previous and golden frames. A
// core is reached through a VideoCodecHandle; its planes record names the
// last decoded frame after a picture fetch.
//
// Invariants: the buffers follow the last valid key frame's size and are
// rebuilt only when a key frame brings another size; a frame that fails
// sets the error flag, and a picture fetch answers 7 until a frame decodes
// again. A core is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "media/video/VideoCodecHandle.h"
#include "media/video/vp6/Vp6FormatTables.h"

namespace media::vp6 {

// An invalid frame header (readVp6Header's answer).
inline constexpr int32_t kVp6ErrorHeader = 5;
// A failed conversion of a fetched picture.
inline constexpr int32_t kVp6ErrorConversion = 6;

class VP6Decoder;

// A core over the format record (which must outlive it); null when memory
// runs out.
VideoCodecHandle* createVp6Core(const Vp6FormatTables& tables = shippedVp6FormatTables());
// Frees the core; null does nothing. Answers 0.
int32_t destroyVp6Core(VideoCodecHandle* handle);
// The core applies no post-processing: the arguments are not used.
void setVp6Option(VideoCodecHandle* handle, int32_t level, int32_t flag);

// Reads a frame's header: 0 with the coded size, or 5.
int32_t readVp6Header(VideoCodecHandle* handle, const uint8_t* data, size_t length, int32_t* width,
                      int32_t* height);
// Decodes one frame: 0, or 7 with the error flag set.
int32_t decodeVp6Frame(VideoCodecHandle* handle, const uint8_t* data, size_t length);
// Names the last decoded frame in the handle (with the display size) and,
// with an output, converts it there: 0, 7 (error flag set, or a frame
// smaller than the display size) or 6 (conversion failed).
int32_t getVp6Picture(VideoCodecHandle* handle, const FrameOutput* output, int32_t displayWidth,
                      int32_t displayHeight);
// The alpha core's luma plane becomes the colour core's alpha plane; the
// alpha core decodes luma only from its next buffer rebuild on.
void attachVp6Alpha(VideoCodecHandle* colour, VideoCodecHandle* alpha);

// The core's decoder, for what tests observe.
VP6Decoder* vp6DecoderOf(VideoCodecHandle* handle);
// How many times the frame buffers were built.
int vp6BufferBuilds(const VP6Decoder& decoder);

}  // namespace media::vp6
