// The Sorenson H.263 core: the picture header, the macroblock layer of
// intra, predicted and disposable pictures, motion-vector prediction, the
// coefficient events with both escape forms, dequantisation, the integer
// inverse transform, half-pixel motion compensation and the two bordered
// picture buffers.
#include "media/video/SorensonDecoder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "media/video/H263BitReader.h"

namespace media {

namespace {

using h263::H263BitReader;
using h263::kErrorInvalidCode;

constexpr int32_t kBorder = 16;
constexpr uint8_t kGrey = 127;

constexpr uint8_t kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
constexpr int32_t kDquant[4] = {-1, -2, 1, 2};
// The four-vector chroma rounding by the sum's sixteenths.
constexpr int32_t kChromaRound[16] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2};

enum MacroblockType : int16_t { kInter = 0, kInterQ = 1, kInter4V = 2, kIntra = 3, kIntraQ = 4 };

struct MotionVector {
  int32_t x = 0;
  int32_t y = 0;
};

uint8_t clampSample(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

// One plane with its border; origin is the first picture sample.
class Plane {
 public:
  bool allocate(int32_t width, int32_t height) {
    m_width = width;
    m_height = height;
    m_stride = width + 2 * kBorder;
    const size_t bytes = size_t(m_stride) * size_t(height + 2 * kBorder);
    m_storage.reset(new (std::nothrow) uint8_t[bytes + 32]);
    if (!m_storage) return false;
    auto* aligned =
        reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(m_storage.get()) + 31) & ~uintptr_t(31));
    std::memset(aligned, kGrey, bytes);
    m_origin = aligned + ptrdiff_t(kBorder) * m_stride + kBorder;
    return true;
  }
  uint8_t* at(int32_t x, int32_t y) const { return m_origin + ptrdiff_t(y) * m_stride + x; }
  int32_t stride() const { return m_stride; }
  const uint8_t* origin() const { return m_origin; }

  // Repeats the edge samples over the border: each row's ends sideways,
  // then the first and last rows (border included) up and down.
  void extendBorders() {
    for (int32_t y = 0; y < m_height; ++y) {
      uint8_t* row = at(0, y);
      std::memset(row - kBorder, row[0], kBorder);
      std::memset(row + m_width, row[m_width - 1], kBorder);
    }
    const size_t rowBytes = size_t(m_stride);
    for (int32_t k = 1; k <= kBorder; ++k) {
      std::memcpy(at(-kBorder, -k), at(-kBorder, 0), rowBytes);
      std::memcpy(at(-kBorder, m_height - 1 + k), at(-kBorder, m_height - 1), rowBytes);
    }
  }

 private:
  std::unique_ptr<uint8_t[]> m_storage;
  uint8_t* m_origin = nullptr;
  int32_t m_width = 0;
  int32_t m_height = 0;
  int32_t m_stride = 0;
};

struct Picture {
  Plane y, u, v;
};

struct PictureHeader {
  int32_t version = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t type = 0;
  bool deblocking = false;
  int32_t quantiser = 0;
};

// The start code (seventeen bits 0...01), the version (0 or 1) and the
// picture layer; 0 or 12.
int32_t readPictureHeader(H263BitReader& reader, PictureHeader& header) {
  if (reader.bitsLeft() <= 16 || reader.readBits(17) != 1) return kErrorInvalidCode;
  header.version = int32_t(reader.readBits(5));
  if (header.version > 1) return kErrorInvalidCode;
  reader.readBits(8);  // temporal reference
  constexpr int32_t kSizes[][2] = {{352, 288}, {176, 144}, {128, 96}, {320, 240}, {160, 120}};
  const uint32_t sizeCode = reader.readBits(3);
  if (sizeCode <= 1) {
    const uint32_t bits = sizeCode == 0 ? 8 : 16;
    header.width = int32_t(reader.readBits(bits));
    header.height = int32_t(reader.readBits(bits));
    if (header.height == 0) return kErrorInvalidCode;
  } else if (sizeCode == 7) {
    return kErrorInvalidCode;
  } else {
    header.width = kSizes[sizeCode - 2][0];
    header.height = kSizes[sizeCode - 2][1];
  }
  header.type = int32_t(reader.readBits(2));
  header.deblocking = reader.readBits(1) != 0;
  header.quantiser = int32_t(reader.readBits(5));
  while (!reader.failed() && reader.readBits(1)) reader.readBits(8);  // extra information
  // The reserved type 3 and a quantiser of 0 make the picture corrupt.
  if (header.type == 3 || header.quantiser == 0) return kErrorInvalidCode;
  return reader.takeError();
}

void inverseTransformPass(const int64_t* in, int32_t stride, int64_t* out, int32_t outStride, int32_t shift) {
  const int64_t round = int64_t(1) << (shift - 1);
  auto descale = [&](int64_t v) { return (v + round) >> shift; };
  // Even part.
  int64_t z2 = in[2 * stride], z3 = in[6 * stride];
  int64_t z1 = (z2 + z3) * 4433;
  int64_t tmp2 = z1 + z3 * -15137;
  int64_t tmp3 = z1 + z2 * 6270;
  z2 = in[0];
  z3 = in[4 * stride];
  int64_t tmp0 = (z2 + z3) * 8192;
  int64_t tmp1 = (z2 - z3) * 8192;
  const int64_t tmp10 = tmp0 + tmp3, tmp13 = tmp0 - tmp3, tmp11 = tmp1 + tmp2, tmp12 = tmp1 - tmp2;
  // Odd part.
  tmp0 = in[7 * stride];
  tmp1 = in[5 * stride];
  tmp2 = in[3 * stride];
  tmp3 = in[stride];
  z1 = tmp0 + tmp3;
  z2 = tmp1 + tmp2;
  z3 = tmp0 + tmp2;
  int64_t z4 = tmp1 + tmp3;
  const int64_t z5 = (z3 + z4) * 9633;
  tmp0 *= 2446;
  tmp1 *= 16819;
  tmp2 *= 25172;
  tmp3 *= 12299;
  z1 *= -7373;
  z2 *= -20995;
  z3 = z3 * -16069 + z5;
  z4 = z4 * -3196 + z5;
  tmp0 += z1 + z3;
  tmp1 += z2 + z4;
  tmp2 += z2 + z3;
  tmp3 += z1 + z4;
  out[0] = descale(tmp10 + tmp3);
  out[7 * outStride] = descale(tmp10 - tmp3);
  out[1 * outStride] = descale(tmp11 + tmp2);
  out[6 * outStride] = descale(tmp11 - tmp2);
  out[2 * outStride] = descale(tmp12 + tmp1);
  out[5 * outStride] = descale(tmp12 - tmp1);
  out[3 * outStride] = descale(tmp13 + tmp0);
  out[4 * outStride] = descale(tmp13 - tmp0);
}

// Half-pixel prediction of a size x size block from the reference.
void predictBlock(const Plane& ref, const Plane& cur, int32_t x, int32_t y, int32_t size, int32_t mvx,
                  int32_t mvy) {
  const uint8_t* src = ref.at(x + (mvx >> 1), y + (mvy >> 1));
  uint8_t* dst = cur.at(x, y);
  const ptrdiff_t rs = ref.stride(), ds = cur.stride();
  const int32_t half = (mvx & 1) | (mvy & 1) << 1;
  for (int32_t r = 0; r < size; ++r, src += rs, dst += ds) {
    switch (half) {
      case 0:
        std::memcpy(dst, src, size_t(size));
        break;
      case 1:
        for (int32_t c = 0; c < size; ++c) dst[c] = uint8_t((src[c] + src[c + 1] + 1) >> 1);
        break;
      case 2:
        for (int32_t c = 0; c < size; ++c) dst[c] = uint8_t((src[c] + src[c + rs] + 1) >> 1);
        break;
      default:
        for (int32_t c = 0; c < size; ++c)
          dst[c] = uint8_t((src[c] + src[c + 1] + src[c + rs] + src[c + rs + 1] + 2) >> 2);
        break;
    }
  }
}

int32_t chromaFromOne(int32_t v) {
  if (v == 0) return 0;
  const int32_t a = std::abs(v);
  const int32_t c = (a >> 1) | ((a & 3) != 0 ? 1 : 0);
  return v < 0 ? -c : c;
}

int32_t chromaFromSum(int32_t s) {
  const int32_t a = std::abs(s);
  const int32_t c = 2 * (a >> 4) + kChromaRound[a & 15];
  return s < 0 ? -c : c;
}

int32_t median(int32_t a, int32_t b, int32_t c) {
  return std::max(std::min(a, b), std::min(std::max(a, b), c));
}

int32_t wrapVector(int32_t v) {
  if (v >= 32) return v - 64;
  if (v < -32) return v + 64;
  return v;
}

}  // namespace

int16_t sorensonDequantise(int32_t quantiser, int32_t level) {
  if (level == 0) return 0;
  int32_t magnitude = quantiser * (2 * std::abs(level) + 1);
  if ((quantiser & 1) == 0) magnitude -= 1;
  return int16_t(level < 0 ? std::max(-magnitude, -2048) : std::min(magnitude, 2047));
}

void sorensonInverseTransform(const int32_t coefficients[64], int32_t out[64]) {
  int64_t in[64], work[64], rows[64];
  for (int32_t i = 0; i < 64; ++i) in[i] = coefficients[i];
  // Columns, descaled by 11 bits; a column of DC alone is 4 x DC.
  for (int32_t c = 0; c < 8; ++c) {
    const int64_t* col = in + c;
    if (!(col[8] | col[16] | col[24] | col[32] | col[40] | col[48] | col[56])) {
      for (int32_t r = 0; r < 8; ++r) work[r * 8 + c] = col[0] * 4;
      continue;
    }
    inverseTransformPass(col, 8, work + c, 8, 11);
  }
  // Rows, descaled by 18 bits; a row of DC alone is (DC + 16) >> 5.
  for (int32_t r = 0; r < 8; ++r) {
    const int64_t* row = work + r * 8;
    if (!(row[1] | row[2] | row[3] | row[4] | row[5] | row[6] | row[7])) {
      for (int32_t c = 0; c < 8; ++c) rows[r * 8 + c] = (row[0] + 16) >> 5;
      continue;
    }
    inverseTransformPass(row, 1, rows + r * 8, 1, 18);
  }
  for (int32_t i = 0; i < 64; ++i) out[i] = int32_t(rows[i]);
}

class SorensonDecoder final : public VideoCodecCore {
 public:
  SorensonDecoder(int32_t width, int32_t height)
      : m_width(width),
        m_height(height),
        m_mbWidth((width + 15) / 16),
        m_mbHeight((height + 15) / 16),
        m_codedWidth(m_mbWidth * 16),
        m_codedHeight(m_mbHeight * 16) {}

  // The buffers and macroblock arrays; false when memory runs out.
  bool allocate() {
    for (Picture& p : m_pictures) {
      if (!p.y.allocate(m_codedWidth, m_codedHeight) || !p.u.allocate(m_codedWidth / 2, m_codedHeight / 2) ||
          !p.v.allocate(m_codedWidth / 2, m_codedHeight / 2))
        return false;
    }
    try {
      const size_t count = size_t(m_mbWidth) * size_t(m_mbHeight);
      m_vectors.resize(count * 4);
      m_types.resize(count);
      m_quantisers.resize(count);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  int32_t probe(const uint8_t* data, size_t length, PictureHeader& header) {
    if (!takePayload(data, length)) return h263::kErrorDataExhausted;
    return readPictureHeader(m_reader, header);
  }

  int32_t decode(const uint8_t* data, size_t length) {
    PictureHeader header;
    if (const int32_t error = probe(data, length, header)) return error;
    if (header.width != m_width || header.height != m_height) return kSorensonErrorSize;
    m_version = header.version;
    m_quantiser = header.quantiser;
    const bool predicted = header.type != kSorensonIntra;
    if (predicted) {
      Picture& ref = reference();
      ref.y.extendBorders();
      ref.u.extendBorders();
      ref.v.extendBorders();
      std::fill(m_vectors.begin(), m_vectors.end(), MotionVector{});
    }
    for (int32_t mby = 0; mby < m_mbHeight && !m_reader.failed(); ++mby)
      for (int32_t mbx = 0; mbx < m_mbWidth && !m_reader.failed(); ++mbx)
        decodeMacroblock(mbx, mby, predicted);
    if (m_macroblockError) return kSorensonErrorMacroblock;
    if (const int32_t error = m_reader.takeError()) return error;
    ++m_decoded;
    m_handedOn = m_current;
    if (header.type != kSorensonDisposable) m_current = 1 - m_current;
    return 0;
  }

  const Picture& handedOn() const { return m_pictures[m_handedOn]; }
  uint32_t decoded() const { return m_decoded; }
  void setDeblocking(int32_t value) { m_deblocking = value; }

 private:
  Picture& current() { return m_pictures[m_current]; }
  Picture& reference() { return m_pictures[1 - m_current]; }
  MotionVector* vectorsOf(int32_t mbx, int32_t mby) {
    return &m_vectors[(size_t(mby) * m_mbWidth + mbx) * 4];
  }

  // The payload copied with the reader's padding after it.
  bool takePayload(const uint8_t* data, size_t length) {
    m_macroblockError = false;
    try {
      m_payload.assign(length + h263::kBitReaderPadding, 0);
    } catch (const std::bad_alloc&) {
      m_reader.reset(m_payload.data(), 0);
      return false;
    }
    if (length) std::memcpy(m_payload.data(), data, length);
    m_reader.reset(m_payload.data(), length);
    return true;
  }

  void decodeMacroblock(int32_t mbx, int32_t mby, bool predicted) {
    const size_t index = size_t(mby) * m_mbWidth + mbx;
    int32_t mcbpc = 0;
    for (;;) {
      if (predicted) {
        const uint32_t skipped = m_reader.readBits(1);
        if (m_reader.failed()) return;
        if (skipped) {
          copySkipped(mbx, mby);
          m_types[index] = kInter;
          m_quantisers[index] = m_quantiser;
          return;
        }
        if (!m_reader.readVlc(h263::kMcbpcInterTree, mcbpc)) return;
        if (mcbpc == 20) continue;
      } else {
        if (!m_reader.readVlc(h263::kMcbpcIntraTree, mcbpc)) return;
        if (mcbpc == 8) continue;
      }
      break;
    }
    const int32_t type = predicted ? mcbpc / 4 : (mcbpc & 4 ? kIntraQ : kIntra);
    const int32_t cbpc = mcbpc & 3;
    if (type > kIntraQ) {
      m_macroblockError = true;
      return;
    }
    int32_t cbpy = 0;
    if (!m_reader.readVlc(h263::kCbpyTree, cbpy)) return;
    const bool intra = type >= kIntra;
    if (!intra) cbpy = 15 - cbpy;
    if (type == kInterQ || type == kIntraQ)
      m_quantiser = std::clamp(m_quantiser + kDquant[m_reader.readBits(2)], 1, 31);
    m_types[index] = int16_t(type);
    m_quantisers[index] = m_quantiser;
    const int32_t coded = cbpy << 2 | cbpc;  // bit 5 the first luma block .. bit 0 Cr
    if (intra) {
      for (int32_t b = 0; b < 6 && !m_reader.failed(); ++b) intraBlock(mbx, mby, b, (coded >> (5 - b)) & 1);
      return;
    }
    if (!readVectors(mbx, mby, type == kInter4V)) return;
    predictMacroblock(mbx, mby);
    for (int32_t b = 0; b < 6 && !m_reader.failed(); ++b)
      if ((coded >> (5 - b)) & 1) interBlock(mbx, mby, b);
  }

  // The plane and position of block b of a macroblock.
  const Plane& blockPlane(int32_t b) {
    Picture& p = current();
    return b < 4 ? p.y : b == 4 ? p.u : p.v;
  }
  static void blockOrigin(int32_t mbx, int32_t mby, int32_t b, int32_t& x, int32_t& y) {
    if (b < 4) {
      x = mbx * 16 + (b & 1) * 8;
      y = mby * 16 + (b >> 1) * 8;
    } else {
      x = mbx * 8;
      y = mby * 8;
    }
  }

  // TCOEF events from scan position start into the coefficients; false
  // when the read failed or a position passed 63 (the block is dropped).
  bool readCoefficients(int32_t coefficients[64], int32_t start) {
    int32_t position = start;
    for (;;) {
      int32_t event = 0;
      if (!m_reader.readVlc(h263::kTcoefTree, event)) return false;
      bool last = false;
      int32_t run = 0, level = 0;
      if (event != h263::kTcoefEscape) {
        last = event >= h263::kTcoefFirstLast;
        run = h263::kTcoefRun[event];
        level = h263::kTcoefLevel[event];
        if (m_reader.readBits(1)) level = -level;
      } else if (m_version == 0) {
        const uint32_t bits = m_reader.readBits(15);
        last = bits >> 14;
        run = int32_t(bits >> 8 & 63);
        level = int32_t(int8_t(bits & 0xFF));
      } else if (m_reader.readBits(1) == 0) {
        const uint32_t bits = m_reader.readBits(14);
        last = bits >> 13;
        run = int32_t(bits >> 7 & 63);
        level = int32_t(bits & 0x7F) - (bits & 0x40 ? 0x80 : 0);
      } else {
        const uint32_t bits = m_reader.readBits(18);
        last = bits >> 17;
        run = int32_t(bits >> 11 & 63);
        level = int32_t(bits & 0x7FF) - (bits & 0x400 ? 0x800 : 0);
      }
      if (m_reader.failed()) return false;
      position += run;
      if (position > 63) return false;
      coefficients[kZigzag[position]] = sorensonDequantise(m_quantiser, level);
      ++position;
      if (last) return true;
    }
  }

  void intraBlock(int32_t mbx, int32_t mby, int32_t b, bool coded) {
    int32_t dc = int32_t(m_reader.readBits(8));
    if (dc == 255) dc = 128;
    int32_t x = 0, y = 0;
    blockOrigin(mbx, mby, b, x, y);
    const Plane& plane = blockPlane(b);
    if (!coded) {
      for (int32_t r = 0; r < 8; ++r) std::memset(plane.at(x, y + r), dc, 8);
      return;
    }
    int32_t coefficients[64] = {};
    coefficients[0] = dc * 8;
    if (!readCoefficients(coefficients, 1)) return;
    int32_t samples[64];
    sorensonInverseTransform(coefficients, samples);
    for (int32_t r = 0; r < 8; ++r) {
      uint8_t* row = plane.at(x, y + r);
      for (int32_t c = 0; c < 8; ++c) row[c] = clampSample(samples[r * 8 + c]);
    }
  }

  void interBlock(int32_t mbx, int32_t mby, int32_t b) {
    int32_t coefficients[64] = {};
    if (!readCoefficients(coefficients, 0)) return;
    int32_t residual[64];
    sorensonInverseTransform(coefficients, residual);
    int32_t x = 0, y = 0;
    blockOrigin(mbx, mby, b, x, y);
    const Plane& plane = blockPlane(b);
    for (int32_t r = 0; r < 8; ++r) {
      uint8_t* row = plane.at(x, y + r);
      for (int32_t c = 0; c < 8; ++c) row[c] = clampSample(row[c] + residual[r * 8 + c]);
    }
  }

  void copySkipped(int32_t mbx, int32_t mby) {
    Picture& cur = current();
    const Picture& ref = reference();
    predictBlock(ref.y, cur.y, mbx * 16, mby * 16, 16, 0, 0);
    predictBlock(ref.u, cur.u, mbx * 8, mby * 8, 8, 0, 0);
    predictBlock(ref.v, cur.v, mbx * 8, mby * 8, 8, 0, 0);
  }

  // The median prediction of block b's vector (block 0 for one vector).
  MotionVector predictVector(int32_t mbx, int32_t mby, int32_t b) {
    const MotionVector zero;
    const MotionVector* here = vectorsOf(mbx, mby);
    const bool left = mbx > 0, above = mby > 0, aboveRight = above && mbx + 1 < m_mbWidth;
    MotionVector mv1, mv2, mv3;
    switch (b) {
      case 0:
        mv1 = left ? vectorsOf(mbx - 1, mby)[1] : zero;
        mv2 = above ? vectorsOf(mbx, mby - 1)[2] : zero;
        mv3 = aboveRight ? vectorsOf(mbx + 1, mby - 1)[2] : zero;
        break;
      case 1:
        mv1 = here[0];
        mv2 = above ? vectorsOf(mbx, mby - 1)[3] : zero;
        mv3 = aboveRight ? vectorsOf(mbx + 1, mby - 1)[2] : zero;
        break;
      case 2:
        mv1 = left ? vectorsOf(mbx - 1, mby)[3] : zero;
        mv2 = here[0];
        mv3 = here[1];
        break;
      default:
        mv1 = here[2];
        mv2 = here[0];
        mv3 = here[1];
        break;
    }
    // The first row has no candidates above: the left one alone predicts.
    if (!above && b < 2) return mv1;
    return {median(mv1.x, mv2.x, mv3.x), median(mv1.y, mv2.y, mv3.y)};
  }

  // One vector (kept in all four block slots) or four; false when a read
  // failed.
  bool readVectors(int32_t mbx, int32_t mby, bool four) {
    MotionVector* here = vectorsOf(mbx, mby);
    for (int32_t b = 0; b < (four ? 4 : 1); ++b) {
      const MotionVector prediction = predictVector(mbx, mby, b);
      int32_t dx = 0, dy = 0;
      if (!m_reader.readVlc(h263::kMvdTree, dx) || !m_reader.readVlc(h263::kMvdTree, dy)) return false;
      here[b] = {wrapVector(prediction.x + dx), wrapVector(prediction.y + dy)};
      if (!four) here[1] = here[2] = here[3] = here[0];
    }
    return true;
  }

  void predictMacroblock(int32_t mbx, int32_t mby) {
    Picture& cur = current();
    const Picture& ref = reference();
    const MotionVector* here = vectorsOf(mbx, mby);
    const bool four = m_types[size_t(mby) * m_mbWidth + mbx] == kInter4V;
    for (int32_t b = 0; b < 4; ++b) {
      int32_t x = 0, y = 0;
      blockOrigin(mbx, mby, b, x, y);
      predictBlock(ref.y, cur.y, x, y, 8, here[b].x, here[b].y);
    }
    const int32_t cx =
        four ? chromaFromSum(here[0].x + here[1].x + here[2].x + here[3].x) : chromaFromOne(here[0].x);
    const int32_t cy =
        four ? chromaFromSum(here[0].y + here[1].y + here[2].y + here[3].y) : chromaFromOne(here[0].y);
    predictBlock(ref.u, cur.u, mbx * 8, mby * 8, 8, cx, cy);
    predictBlock(ref.v, cur.v, mbx * 8, mby * 8, 8, cx, cy);
  }

  const int32_t m_width, m_height;
  const int32_t m_mbWidth, m_mbHeight;
  const int32_t m_codedWidth, m_codedHeight;
  Picture m_pictures[2];
  int32_t m_current = 0;
  int32_t m_handedOn = 0;
  uint32_t m_decoded = 0;
  int32_t m_version = 0;
  int32_t m_quantiser = 1;
  int32_t m_deblocking = 0;
  bool m_macroblockError = false;
  std::vector<MotionVector> m_vectors;
  std::vector<int16_t> m_types;
  std::vector<int32_t> m_quantisers;
  std::vector<uint8_t> m_payload;
  H263BitReader m_reader;
};

namespace {

SorensonDecoder* decoderOf(const VideoCodecHandle* handle) {
  return handle ? static_cast<SorensonDecoder*>(handle->core) : nullptr;
}

}  // namespace

VideoCodecHandle* createSorensonCore(int32_t width, int32_t height) {
  if (width < 0 || height <= 0 || width > kMaxVideoFrameSide || height > kMaxVideoFrameSide) return nullptr;
  // A picture header can ask for up to 32,766 x 32,766 (3 GB of buffers);
  // larger than kMaxSorensonSamples is treated as memory exhausted.
  if (int64_t(width) * height > kMaxSorensonSamples) return nullptr;
  auto handle = std::unique_ptr<VideoCodecHandle>(new (std::nothrow) VideoCodecHandle);
  if (!handle) return nullptr;
  auto decoder = std::unique_ptr<SorensonDecoder>(new (std::nothrow) SorensonDecoder(width, height));
  handle->planes = new (std::nothrow) VideoPlanes;
  handle->table = createYuvConversionTable();
  if (!decoder || !decoder->allocate() || !handle->planes || !handle->table) {
    delete handle->planes;
    destroyYuvConversionTable(handle->table);
    return nullptr;
  }
  handle->core = decoder.release();
  handle->width = width;
  handle->height = height;
  return handle.release();
}

void destroySorensonCore(VideoCodecHandle* handle) {
  if (!handle) return;
  destroyYuvConversionTable(handle->table);
  delete decoderOf(handle);
  delete handle->planes;
  delete handle;
}

int32_t setSorensonOption(VideoCodecHandle* handle, int32_t option, int32_t value) {
  if (option != kSorensonOptionDeblocking) return kSorensonErrorOption;
  if (SorensonDecoder* decoder = decoderOf(handle)) decoder->setDeblocking(value);
  return 0;
}

int32_t probeSorensonPicture(VideoCodecHandle* handle, const uint8_t* data, size_t length,
                             SorensonPictureInfo* info) {
  *info = {};
  SorensonDecoder* decoder = decoderOf(handle);
  if (!decoder) return kErrorInvalidCode;
  PictureHeader header;
  const int32_t error = decoder->probe(data, length, header);
  if (error) return kErrorInvalidCode;
  *info = {header.type, header.width, header.height};
  return 0;
}

int32_t decodeSorensonPicture(VideoCodecHandle* handle, const uint8_t* data, size_t length,
                              const FrameOutput* output) {
  SorensonDecoder* decoder = decoderOf(handle);
  if (!decoder) return kErrorInvalidCode;
  const int32_t result = decoder->decode(data, length);
  if (result) return result;
  const Picture& picture = decoder->handedOn();
  *handle->planes = {picture.y.origin(), picture.u.origin(), picture.v.origin(), nullptr};
  handle->lumaStride = picture.y.stride();
  handle->chromaStride = picture.u.stride();
  if (output) convertCodecPicture(handle, output);
  return 0;
}

uint32_t sorensonDecodedPictures(const VideoCodecHandle* handle) {
  const SorensonDecoder* decoder = decoderOf(handle);
  return decoder ? decoder->decoded() : 0;
}

}  // namespace media
