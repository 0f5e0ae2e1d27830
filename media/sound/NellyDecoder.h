// The Nellymoser block decoder: one 64-byte block of a stream becomes 256
// mono 16-bit samples. A block is a band envelope (6 bits, then 22 x 5
// bits) and two 198-bit halves of 124 coefficients; the bits of a half are
// shared out by an adaptive allocation over the envelope, uncoded
// coefficients are filled with noise of the band's level and a random sign,
// and each half goes through an inverse MDCT with a sine window, overlapping
// the half before it.
//
// Invariant: a handle's 64 overlap floats are its only state between blocks
// besides the sign generator; decoding allocates nothing and never reads
// outside the input (the byte position wraps at `inputLength`). Every call
// checks its arguments before it reads or writes anything and answers one of
// the error codes below.
#pragma once

#include <cstdint>

namespace media {

inline constexpr int32_t kNellyBlockBytes = 64;
inline constexpr int32_t kNellyBlockSamples = 256;
inline constexpr int32_t kNellyHalfSamples = 128;
inline constexpr int32_t kNellyCoefficients = 124;
inline constexpr int32_t kNellyBands = 23;
inline constexpr int32_t kNellyHalfBits = 198;

// The block decoder's answers.
enum NellyStatus : uint16_t {
  kNellyOk = 0,
  kNellyNoMemory = 6000,
  kNellyBadHandle = 6100,        // null handle or wrong magic
  kNellyUnusableDestroy = 6110,  // state not usable (destroy)
  kNellyUnusableDecode = 6115,   // state not usable (decode)
  kNellyNoOutput = 6125,
  kNellyNoInput = 6130,
  kNellyBadBitPosition = 6135,
  kNellyBadBitPosition2 = 6140,
  kNellyBadBytePosition = 6145,
  kNellyBadBytePosition2 = 6150,
  kNellyNoRequest = 6170,  // no request record (decode) or null handle (destroy)
};

inline constexpr uint32_t kNellyMagic = 0xFACE;
inline constexpr uint8_t kNellyUsable = 11;

// One stream's handle. `noise` is the state of the generator of the noise
// coefficients' signs (a 32-bit xorshift); tests may seed it.
struct NellyDecoder {
  uint32_t magic = 0;
  uint8_t state = 0;
  float* overlap = nullptr;  // 64 floats carried from one half to the next
  uint32_t noise = 0;
};

// The request record of one block.
struct NellyBlockIO {
  int16_t* output = nullptr;  // room for 256 samples
  uint16_t outputCount = 0;   // 256 after a decode
  const uint8_t* input = nullptr;
  uint16_t inputLength = 0;
  uint16_t bytePosition = 0;  // where reading starts, and where it ended
  uint8_t bitPosition = 0;
  uint16_t bytePosition2 = 0;  // only validated
  uint8_t bitPosition2 = 0;
};

// Makes a handle with a zero overlap; kNellyNoMemory leaves nothing made.
uint16_t createNellyDecoder(NellyDecoder** handle);
// Checks, clears and frees the handle and nulls the caller's pointer.
uint16_t destroyNellyDecoder(NellyDecoder** handle);
// Decodes the block at the request's input position into its output.
uint16_t decodeNellyBlock(NellyDecoder* handle, NellyBlockIO* request);

// The decoder's stages, for its tests.
namespace nelly {

// The bit allocation of a half over the coefficients' levels: bits[k] (0 to
// 6) within `budget` bits; answers the bits left unused.
int32_t allocateBits(const float levels[kNellyCoefficients], int32_t budget,
                     uint8_t bits[kNellyCoefficients]);
// Reads the block's envelope and both halves' coefficients from the
// request's position (which moves on) with the handle's sign generator:
// coefficients[h][k] for half h, 124 to 127 zero; the bits of each
// coefficient into `bits` when given.
void readCoefficients(NellyBlockIO* request, uint32_t* noise, float coefficients[2][kNellyHalfSamples],
                      uint8_t* bits = nullptr);
// The band gain of a level: 2^(level / 2048), in single precision.
float bandGain(float level);
// One half's 128 coefficients into 128 samples, overlapping the 64 floats
// of the half before, which it replaces.
void transformHalf(const float coefficients[kNellyHalfSamples], float overlap[64],
                   float out[kNellyHalfSamples]);
// A float sample to 16 bits: saturated, else truncated toward zero (NaN
// gives 0).
int16_t toSample(float value);
// The sine window's first 128 entries.
const float* sineWindow();

}  // namespace nelly

}  // namespace media
