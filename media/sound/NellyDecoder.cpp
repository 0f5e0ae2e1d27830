// The Nellymoser block decoder: the envelope, the bit allocation (integer
// arithmetic on signed 16-bit offsets, so the answer is exact on every
// host), dequantisation with noise filling, and the half-block inverse MDCT
// computed as a 128-point DCT-IV through a 64-point complex FFT in single
// precision.
#include "media/sound/NellyDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace media {
namespace {

// Band b covers the coefficients from entry b up to, not including, entry b + 1: band 9 is 18, 19
// and 20. The last edge must equal kNellyCoefficients, or `readCoefficients` would leave levels
// and gains unset.
constexpr int32_t kBandEdges[kNellyBands + 1] = {0,  2,  4,  6,  8,  10, 12, 14, 16, 18, 21,  24,
                                                 28, 32, 37, 43, 49, 56, 64, 73, 83, 95, 109, 124};

// Indexed by a 6-bit code, so its 64 entries cover whatever the reader returns. Levels are
// logarithmic: 2048 more doubles the gain.
constexpr float kFirstLevels[64] = {
    3134,  5342,  6870,  7792,  8569,  9185,  9744,  10191, 10631, 11061, 11434, 11770, 12116,
    12513, 12925, 13300, 13674, 14027, 14352, 14716, 15117, 15477, 15824, 16157, 16513, 16804,
    17090, 17401, 17679, 17948, 18238, 18520, 18764, 19078, 19381, 19640, 19921, 20205, 20500,
    20813, 21162, 21465, 21794, 22137, 22453, 22756, 23067, 23350, 23636, 23926, 24227, 24521,
    24819, 25107, 25414, 25730, 26120, 26497, 26895, 27344, 27877, 28463, 29426, 31355};

// Indexed by a 5-bit code and added to the level of the band before, so one changed step shifts
// all the bands after it.
constexpr float kLevelSteps[32] = {-11725, -9420, -7910, -6801, -5948, -5233, -4599, -4039,
                                   -3507,  -3030, -2596, -2170, -1774, -1383, -1016, -660,
                                   -329,   -1,    337,   696,   1085,  1512,  1962,  2433,
                                   2968,   3569,  4314,  5279,  6622,  8154,  10076, 12975};

// Entry (2^b - 1) + v serves a b-bit code of value v.
constexpr float kDequantisation[127] = {
    0.0f,       -0.847256f, 0.722471f,  -1.524748f, -0.453148f, 0.375361f,  1.47179f,   -1.982258f,
    -1.192938f, -0.582937f, -0.069378f, 0.390957f,  0.90692f,   1.486274f,  2.221541f,  -2.388787f,
    -1.806754f, -1.410542f, -1.077361f, -0.799501f, -0.555811f, -0.333402f, -0.132449f, 0.056802f,
    0.254877f,  0.477355f,  0.738685f,  1.044306f,  1.395446f,  1.809875f,  2.391876f,  -2.389383f,
    -1.988468f, -1.751404f, -1.564312f, -1.392213f, -1.216465f, -1.04695f,  -0.89051f,  -0.764558f,
    -0.645458f, -0.525928f, -0.405955f, -0.302972f, -0.20969f,  -0.123987f, -0.047923f, 0.025773f,
    0.100134f,  0.173718f,  0.258554f,  0.35229f,   0.456988f,  0.576775f,  0.700316f,  0.842552f,
    1.009388f,  1.182135f,  1.353456f,  1.532082f,  1.733262f,  1.972235f,  2.397814f,  -2.575631f,
    -2.057332f, -1.898492f, -1.772781f, -1.66626f,  -1.574218f, -1.499332f, -1.431664f, -1.365228f,
    -1.300099f, -1.228093f, -1.158858f, -1.092125f, -1.013574f, -0.920285f, -0.828705f, -0.737489f,
    -0.644776f, -0.559094f, -0.485714f, -0.411032f, -0.34597f,  -0.285116f, -0.234162f, -0.187058f,
    -0.14425f,  -0.110717f, -0.073968f, -0.036561f, -0.007329f, 0.020361f,  0.047904f,  0.075197f,
    0.0981f,    0.122039f,  0.1459f,    0.169435f,  0.197046f,  0.225243f,  0.255687f,  0.28701f,
    0.31971f,   0.352583f,  0.388907f,  0.433492f,  0.476946f,  0.520482f,  0.564453f,  0.612204f,
    0.668593f,  0.734165f,  0.803216f,  0.878404f,  0.956621f,  1.039707f,  1.129377f,  1.221116f,
    1.308028f,  1.40248f,   1.505682f,  1.622773f,  1.772496f,  1.943088f,  2.290393f};

constexpr float kNoiseMagnitude = 0.7071f;
// Ties the allocation to kDequantisation: a 6-bit code of value 63 reads entry 63 + 63 = 126, the
// table's last.
constexpr int32_t kMaxCodeBits = 6;
constexpr int32_t kReciprocalOfCount = 4228;  // 2^19 / 124, rounded down
// Must not be zero: a xorshift state of zero stays zero, and the noise signs would never change.
constexpr uint32_t kNoiseSeed = 0x9E3779B9u;

// The transform's constant tables, made once.
struct TransformTables {
  // The rising half of the sine window; `transformHalf` reads the falling half from it as
  // window[127 - n].
  float window[kNellyHalfSamples];
  float preCos[64], preSin[64];    // e^(-i pi (4k + 1) / 512)
  float postCos[64], postSin[64];  // e^(-i pi m / 128)
  float fftCos[32], fftSin[32];    // e^(-2 pi i j / 64)
  uint8_t reversed[64];            // 6-bit bit reversal

  TransformTables() {
    const double pi = 3.14159265358979323846;
    for (int32_t n = 0; n < kNellyHalfSamples; ++n) window[n] = float(std::sin((n + 0.5) * pi / 256));
    for (int32_t k = 0; k < 64; ++k) {
      preCos[k] = float(std::cos(pi * (4 * k + 1) / 512));
      preSin[k] = float(-std::sin(pi * (4 * k + 1) / 512));
      postCos[k] = float(std::cos(pi * k / 128));
      postSin[k] = float(-std::sin(pi * k / 128));
      uint8_t r = 0;
      // Bit 0 moves to bit 5, bit 1 to bit 4 and so on: k = 6 (000110) gives 24 (011000).
      for (int32_t bit = 0; bit < 6; ++bit) r = uint8_t(r | (((k >> bit) & 1) << (5 - bit)));
      reversed[k] = r;
    }
    for (int32_t j = 0; j < 32; ++j) {
      fftCos[j] = float(std::cos(2 * pi * j / 64));
      fftSin[j] = float(-std::sin(2 * pi * j / 64));
    }
  }
};

const TransformTables& tables() {
  static const TransformTables made;
  return made;
}

// Least-significant-first bit reading over the request's input, the byte
// position wrapping at the input's length.
class BitReader {
 public:
  explicit BitReader(NellyBlockIO* request) : m_request(request) {}

  // Takes what the current byte still holds and puts later bits higher. Six bits from bit position
  // 5 are three from this byte (value bits 0 to 2) and three from the next (bits 3 to 5). The
  // position lives in the request, so the caller sees it move.
  int32_t read(int32_t bits) {
    NellyBlockIO& r = *m_request;
    int32_t value = 0;
    int32_t have = 0;
    while (have < bits) {
      const int32_t offset = r.bitPosition;
      const int32_t take = std::min(bits - have, 8 - offset);
      value |= ((r.input[r.bytePosition] >> offset) & ((1 << take) - 1)) << have;
      have += take;
      r.bitPosition = uint8_t(offset + take);
      if (r.bitPosition == 8) {
        r.bitPosition = 0;
        // The wrap happens as soon as a byte is used up, so the position stays below inputLength
        // between reads, as the next access requires.
        r.bytePosition = uint16_t(r.bytePosition + 1 == r.inputLength ? 0 : r.bytePosition + 1);
      }
    }
    return value;
  }

 private:
  NellyBlockIO* m_request;
};

bool signFromNoise(uint32_t* state) {
  uint32_t x = *state;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  *state = x;
  return (x >> 31) != 0;
}

// The left shifts that bring |x| to at least 2^30 (31 for 0); x shifts in
// place.
int32_t normShift(int32_t* x) {
  if (*x == 0) return 31;
  int32_t shifts = 0;
  // 64 bits wide so that the doubling cannot overflow; the loop stops with the magnitude below
  // 2^31 or at most there on the negative side, which fits 32 bits again.
  int64_t v = *x;
  while (v < (int64_t(1) << 30) && v > -(int64_t(1) << 30)) {
    v *= 2;
    ++shifts;
  }
  *x = int32_t(v);
  return shifts;
}

// x shifted left by `by` when positive, arithmetically right when negative.
int32_t shiftBy(int32_t x, int32_t by) {
  // The shift is done unsigned because a signed value may lose its top bits here; both directions
  // stop at 31, the largest defined count for 32 bits.
  if (by >= 0) return int32_t(uint32_t(x) << std::min(by, 31));
  return x >> std::min(-by, 31);
}

// A view of the scaled levels for trying offsets. One bit is worth 2^baseShift units of `s`, and
// raising the offset never raises a coefficient's bits, which is what lets `allocateBits` search
// by bisection.
struct Allocation {
  const int16_t* s;
  int32_t baseShift;

  int32_t q(int32_t k, int16_t offset) const {
    if (s[k] < offset) return 0;
    // Rounds to the nearest bit count. With baseShift 11, s = 15000 and offset 5000 give (10000 +
    // 1024) >> 11 = 5.
    const int32_t v = (int32_t(s[k]) - offset + (int32_t(1) << (baseShift - 1))) >> baseShift;
    return std::min(kMaxCodeBits, v);
  }
  int32_t count(int16_t offset) const {
    int32_t total = 0;
    for (int32_t k = 0; k < kNellyCoefficients; ++k) total += q(k, offset);
    return total;
  }
};

}  // namespace

namespace nelly {

// Looks for one offset, subtracted from all scaled levels, whose rounded bit counts add up to the
// budget: an estimate, a walk by a fixed step until the budget is crossed, a bisection, then a cut
// if the nearest total is still too high. The arithmetic decides how later bits are read, so a
// changed rounding or loop limit can misplace the rest of the block.
int32_t allocateBits(const float levels[kNellyCoefficients], int32_t budget,
                     uint8_t bits[kNellyCoefficients]) {
  float largest = 0.0f;
  for (int32_t k = 0; k < kNellyCoefficients; ++k) largest = std::max(largest, levels[k]);
  int32_t m = int32_t(largest);
  // Scales the largest level to between 2^14 and 2^15. A largest level of 20000 needs 16 shifts to
  // pass 2^30, so shift is 0 and baseShift 11.
  const int32_t shift = normShift(&m) - 16;

  int16_t s[kNellyCoefficients];
  int32_t sum = 0;
  for (int32_t k = 0; k < kNellyCoefficients; ++k) {
    // The tables keep every level within +-2^19, so the truncation is
    // defined; the shifted value wraps to 16 bits as the offsets do.
    s[k] = int16_t(shiftBy(int32_t(levels[k]), shift));
    s[k] = int16_t((3 * int32_t(s[k])) >> 2);
    sum += s[k];
  }
  const int32_t baseShift = shift + 11;
  const Allocation allocation{s, baseShift};

  // Ignoring rounding and clamping, the wanted offset is (sum - budget * 2^baseShift) / 124. With
  // all levels 20000 and a budget of 198, s is 15000, sum 1860000 and the excess 1454496.
  int32_t excess = int32_t(uint32_t(sum) - (uint32_t(budget) << baseShift));
  const int32_t t = normShift(&excess);
  // Divides the excess by 124 through the reciprocal, on its top 16 bits so that the product fits
  // 32; shifting by 12 - t undoes the scaling. The excess 1454496 has t = 10 and gives 2932 << 2 =
  // 11728, where the coefficients get 2 bits each, 248 in all.
  int16_t offset = int16_t(shiftBy((kReciprocalOfCount * (excess >> 16)) >> 15, 12 - t));
  int32_t total = allocation.count(offset);

  if (total != budget) {
    // Not zero here, thanks to the test above; the second loop below would never end on zero.
    int16_t d = int16_t(total - budget);
    int32_t c = 0;
    if (d > 0) {
      while (d <= 16383) {
        d = int16_t(d * 2);
        ++c;
      }
    } else {
      while (d >= -16384) {
        d = int16_t(d * 2);
        ++c;
      }
    }
    // The error in bits spread over 124 coefficients, in units of `s` and with the sign of the
    // error, so too many bits raise the offset. An error of 50 is doubled 9 times to 25600 and
    // gives 3303 >> 2 = 825.
    const int16_t step = int16_t(shiftBy((kReciprocalOfCount * d) >> 15, baseShift - 4 - c));

    // Counts the tries of the walk and the bisection together: at most 19 recounts, whatever the
    // levels.
    int32_t j = 1;
    int16_t previousOffset;
    int32_t previousTotal;
    do {
      previousOffset = offset;
      previousTotal = total;
      offset = int16_t(offset + step);
      total = allocation.count(offset);
      ++j;
    } while ((total - budget) * (previousTotal - budget) > 0 && j <= 19);

    if (total != budget) {
      int16_t highOffset = offset, lowOffset = previousOffset;
      int32_t highTotal = total, lowTotal = previousTotal;
      if (total <= budget) {
        std::swap(highOffset, lowOffset);
        std::swap(highTotal, lowTotal);
      }
      while (total != budget && j <= 19) {
        // An exact hit is stored on the low side, and the strict comparison after the loop then
        // picks it; a tie also goes to the low side.
        const int16_t mid = int16_t((int32_t(highOffset) + lowOffset) >> 1);
        total = allocation.count(mid);
        if (total > budget) {
          highOffset = mid;
          highTotal = total;
        } else {
          lowOffset = mid;
          lowTotal = total;
        }
        ++j;
      }
      if (std::abs(highTotal - budget) < std::abs(lowTotal - budget)) {
        offset = highOffset;
        total = highTotal;
      } else {
        offset = lowOffset;
        total = lowTotal;
      }
    }
  }

  for (int32_t k = 0; k < kNellyCoefficients; ++k) bits[k] = uint8_t(allocation.q(k, offset));
  if (total > budget) {
    int32_t running = 0;
    int32_t k = 0;
    // Bits are kept from the lowest coefficient upwards. In the example 248 is nearer to 198 than
    // 124 is, so coefficients 0 to 98 keep 2 bits and the rest get none.
    for (; k < kNellyCoefficients && running < budget; ++k) running += bits[k];
    // The coefficient that crosses the budget keeps what still fits: 196 + 5 = 201 against 198
    // leaves it 2 bits. The total exceeds a positive budget here, so k is at least 1.
    bits[k - 1] = uint8_t(bits[k - 1] - (running - budget));
    for (; k < kNellyCoefficients; ++k) bits[k] = 0;
    total = budget;
  }
  return budget - total;
}

float bandGain(float level) { return float(std::pow(2.0, double(level) * 0.5 / 1024)); }

// Reads in stream order: the envelope (6 + 22 * 5 = 116 bits), then the two halves. Both halves
// use the one allocation made from the envelope, so it must be complete before the first
// coefficient is read.
void readCoefficients(NellyBlockIO* request, uint32_t* noise, float coefficients[2][kNellyHalfSamples],
                      uint8_t* bitsOut) {
  BitReader reader(request);
  float levels[kNellyCoefficients];
  float gains[kNellyCoefficients];
  float level = 0.0f;
  for (int32_t band = 0; band < kNellyBands; ++band) {
    level = band == 0 ? kFirstLevels[reader.read(6)] : level + kLevelSteps[reader.read(5)];
    const float gain = bandGain(level);
    for (int32_t k = kBandEdges[band]; k < kBandEdges[band + 1]; ++k) {
      levels[k] = level;
      gains[k] = gain;
    }
  }
  uint8_t bits[kNellyCoefficients];
  int32_t unused = allocateBits(levels, kNellyHalfBits, bits);
  if (bitsOut) std::memcpy(bitsOut, bits, sizeof bits);

  for (int32_t half = 0; half < 2; ++half) {
    float* coefficient = coefficients[half];
    for (int32_t k = 0; k < kNellyCoefficients; ++k) {
      if (bits[k] > 0) {
        const int32_t value = reader.read(bits[k]);
        // A 3-bit code of value 2 reads entry 7 + 2 = 9, -0.582937, and scales it by the band's
        // gain.
        coefficient[k] = gains[k] * kDequantisation[(1 << bits[k]) - 1 + value];
      } else {
        // Takes no bits from the input but moves the sign generator on by one step, so the signs
        // depend on the blocks decoded before.
        coefficient[k] = gains[k] * (signFromNoise(noise) ? -kNoiseMagnitude : kNoiseMagnitude);
      }
    }
    // `transformHalf` reads all 128 entries, and the caller's array arrives uninitialised.
    for (int32_t k = kNellyCoefficients; k < kNellyHalfSamples; ++k) coefficient[k] = 0.0f;
    if (half == 0) {
      // Skips the first half's unused bits, so that the second half starts 116 + 198 = 314 bits
      // into the block. It goes in pieces of 8 because a single read must fit a 32-bit value.
      for (; unused > 8; unused -= 8) reader.read(8);
      if (unused > 0) reader.read(unused);
    }
  }
}

// Folds 128 real coefficients into 64 complex values, rotates them, runs the FFT and rotates
// again, which yields the DCT-IV in `y`. The upper half of `y` makes this call's samples together
// with the old overlap; the lower half waits for the next call, so halves must come in stream
// order.
void transformHalf(const float c[kNellyHalfSamples], float overlap[64], float out[kNellyHalfSamples]) {
  const TransformTables& table = tables();
  float re[64], im[64];
  for (int32_t k = 0; k < 64; ++k) {
    // Even entries pair with odd ones from the far end: c[0] with c[127], c[2] with c[125].
    const float a = c[2 * k], b = c[127 - 2 * k];
    const int32_t at = table.reversed[k];
    // Storing in bit-reversed order lets the passes below work in place and end in natural order.
    re[at] = a * table.preCos[k] - b * table.preSin[k];
    im[at] = a * table.preSin[k] + b * table.preCos[k];
  }
  for (int32_t size = 2; size <= 64; size *= 2) {
    const int32_t half = size / 2;
    // Picks this pass's factors out of the 64-point table: size 8 uses entries 0, 8, 16 and 24.
    const int32_t stride = 64 / size;
    for (int32_t start = 0; start < 64; start += size) {
      for (int32_t j = 0; j < half; ++j) {
        const float wr = table.fftCos[j * stride], wi = table.fftSin[j * stride];
        const int32_t p = start + j, q = p + half;
        const float tr = re[q] * wr - im[q] * wi;
        const float ti = re[q] * wi + im[q] * wr;
        // The q side is written first because it needs the old value at p.
        re[q] = re[p] - tr;
        im[q] = im[p] - ti;
        re[p] += tr;
        im[p] += ti;
      }
    }
  }
  float y[kNellyHalfSamples];
  for (int32_t m = 0; m < 64; ++m) {
    const float ur = re[m] * table.postCos[m] - im[m] * table.postSin[m];
    const float ui = re[m] * table.postSin[m] + im[m] * table.postCos[m];
    // Even outputs come from the real parts and odd ones, from the end backwards, from the
    // imaginary parts. The factor 1/8 is sqrt(2 / 128), the orthonormal scale of a 128-point
    // DCT-IV.
    y[2 * m] = ur / 8;
    y[127 - 2 * m] = -ui / 8;
  }
  const float* w = table.window;
  for (int32_t n = 0; n < 64; ++n) out[n] = y[64 + n] * w[n] + overlap[n] * w[127 - n];
  for (int32_t n = 64; n < 128; ++n) out[n] = -y[191 - n] * w[n] + overlap[127 - n] * w[127 - n];
  // Must follow both output loops, which still read the old overlap.
  for (int32_t j = 0; j < 64; ++j) overlap[j] = -y[63 - j];
}

// The limits are tested before the cast, since converting a float outside the 16-bit range is
// undefined. NaN fails both comparisons and needs its own test.
int16_t toSample(float value) {
  if (value > 32767.0f) return 32767;
  if (value < -32768.0f) return -32768;
  if (std::isnan(value)) return 0;
  return int16_t(value);
}

// Points into the static tables, so the caller must not free it.
const float* sineWindow() { return tables().window; }

}  // namespace nelly

// The caller's pointer is nulled before anything is allocated, so it stays null if memory runs
// out. A null `handle` also answers kNellyNoMemory.
uint16_t createNellyDecoder(NellyDecoder** handle) {
  if (!handle) return kNellyNoMemory;
  *handle = nullptr;
  NellyDecoder* made = new (std::nothrow) NellyDecoder;
  if (!made) return kNellyNoMemory;
  // The parentheses zero the floats, so the first half decoded overlaps with silence.
  made->overlap = new (std::nothrow) float[64]();
  if (!made->overlap) {
    delete made;
    return kNellyNoMemory;
  }
  made->magic = kNellyMagic;
  made->state = kNellyUsable;
  made->noise = kNoiseSeed;
  tables();  // the tables are made here, not on the mix thread
  *handle = made;
  return kNellyOk;
}

// Frees nothing unless both the magic and the state match. As the caller's pointer is nulled, a
// second call through it answers kNellyNoRequest.
uint16_t destroyNellyDecoder(NellyDecoder** handle) {
  if (!handle || !*handle) return kNellyNoRequest;
  NellyDecoder* decoder = *handle;
  if (decoder->magic != kNellyMagic) return kNellyBadHandle;
  if (decoder->state != kNellyUsable) return kNellyUnusableDestroy;
  decoder->magic = 0;
  decoder->state = 0;
  delete[] decoder->overlap;
  delete decoder;
  *handle = nullptr;
  return kNellyOk;
}

// The order of the checks decides which code is answered when several arguments are bad. A failed
// check leaves the request, the overlap and the sign generator untouched.
uint16_t decodeNellyBlock(NellyDecoder* handle, NellyBlockIO* request) {
  if (!handle || handle->magic != kNellyMagic) return kNellyBadHandle;
  if (handle->state != kNellyUsable) return kNellyUnusableDecode;
  if (!request) return kNellyNoRequest;
  if (!request->input) return kNellyNoInput;
  if (!request->output) return kNellyNoOutput;
  // Also turns away an inputLength of 0, since no position is below it.
  if (request->bytePosition >= request->inputLength) return kNellyBadBytePosition;
  if (request->bytePosition2 >= request->inputLength) return kNellyBadBytePosition2;
  if (request->bitPosition > 7) return kNellyBadBitPosition;
  if (request->bitPosition2 > 7) return kNellyBadBitPosition2;

  float coefficients[2][kNellyHalfSamples];
  nelly::readCoefficients(request, &handle->noise, coefficients);
  // The first half must be transformed first: it leaves the overlap that the second one adds to
  // its samples.
  for (int32_t half = 0; half < 2; ++half) {
    float samples[kNellyHalfSamples];
    nelly::transformHalf(coefficients[half], handle->overlap, samples);
    int16_t* out = request->output + half * kNellyHalfSamples;
    for (int32_t n = 0; n < kNellyHalfSamples; ++n) out[n] = nelly::toSample(samples[n]);
  }
  request->outputCount = kNellyBlockSamples;
  return kNellyOk;
}

}  // namespace media
