// The box-blur passes and the strip subtraction. See BoxBlur.h.
//
// A line is first spread into a padded buffer of sums (four 16-bit lanes a
// pixel for 32-bit pixels, one word for bytes) with its end pixels repeated
// past both ends, so the running sums need no clamping; each pass writes
// the other buffer, and the last one writes the destination, transposed.
#include "render/filters/BoxBlur.h"

#include <algorithm>
#include <cstring>

#include "render/filters/WorkBuffer.h"

namespace render {

using player::SRECT;

namespace {

// The window of one pass: sub-pixel scale e, whole half-width h, edge
// weight l, window weight m and the reciprocal r = floor(2^24 / m) + 1.
struct BoxWindow {
  bool copy = true;
  uint32_t e = 1, h = 0, l = 0, m = 1, r = 0;
};

// scaleBits 7 for 32-bit pixels, 8 for bytes.
BoxWindow boxWindow(double width, int32_t count, int32_t scaleBits) {
  double b = width;
  if (b > 254.0) b = 254.0;
  if (b > count * 0.5) b = count * 0.5;
  BoxWindow w;
  if (!(b > 1.0)) return w;  // NaN copies too
  w.copy = false;
  w.e = 1;
  for (int32_t i = 1; i <= 7; ++i) {
    if (b < double(1 << i)) {
      w.e = 1u << (scaleBits - i);
      break;
    }
  }
  const double half = b * 0.5 - 0.5;
  w.h = static_cast<uint32_t>(half);
  w.l = static_cast<uint32_t>(half * w.e - double(w.h) * w.e);
  w.m = w.e * (2 * w.h + 1) + 2 * w.l;
  w.r = (1u << 24) / w.m + 1;
  return w;
}

// Four channels of a 32-bit pixel, one 16-bit lane each.
struct PixelLanes {
  using Sum = uint64_t;
  static constexpr int32_t kBytes = 4;
  static constexpr int32_t kScaleBits = 7;
  static Sum load(const uint8_t* at) {
    uint32_t p;
    std::memcpy(&p, at, 4);
    return uint64_t(p & 0xFF) | uint64_t((p >> 8) & 0xFF) << 16 | uint64_t((p >> 16) & 0xFF) << 32 |
           uint64_t(p >> 24) << 48;
  }
  // Each lane times r, shifted down by 24; 0 when the alpha sum is 0.
  static Sum divide(Sum sum, uint32_t r) {
    if ((sum >> 48) == 0) return 0;
    constexpr uint64_t kEven = 0x0000FFFF0000FFFFull;
    const uint64_t low = (sum & kEven) * r, high = ((sum >> 16) & kEven) * r;
    return ((low >> 24) & 0xFF) | ((high >> 24) & 0xFF) << 16 | ((low >> 56) & 0xFF) << 32 |
           (high >> 56) << 48;
  }
  static void store(uint8_t* at, Sum lanes) {
    const uint32_t p = uint32_t(lanes & 0xFF) | uint32_t((lanes >> 16) & 0xFF) << 8 |
                       uint32_t((lanes >> 32) & 0xFF) << 16 | uint32_t(lanes >> 48) << 24;
    std::memcpy(at, &p, 4);
  }
};

struct ByteLanes {
  using Sum = uint32_t;
  static constexpr int32_t kBytes = 1;
  static constexpr int32_t kScaleBits = 8;
  static Sum load(const uint8_t* at) { return *at; }
  static Sum divide(Sum sum, uint32_t r) { return (sum * r) >> 24; }
  static void store(uint8_t* at, Sum value) { *at = uint8_t(value); }
};

template <class L>
bool blurLines(const uint8_t* src, ptrdiff_t srcRowStep, uint8_t* dst, ptrdiff_t dstRowStep, int32_t count,
               int32_t lines, double width, int32_t passes) {
  using Sum = typename L::Sum;
  if (count <= 0 || lines <= 0) return true;
  const BoxWindow w = boxWindow(width, count, L::kScaleBits);
  if (w.copy) {
    for (int32_t j = 0; j < lines; ++j) {
      const uint8_t* from = src + j * srcRowStep;
      for (int32_t k = 0; k < count; ++k)
        std::memcpy(dst + k * dstRowStep + j * L::kBytes, from + k * L::kBytes, L::kBytes);
    }
    return true;
  }
  if (passes <= 0) return true;
  // h + 2 repeated pixels on each side serve the widest window's reach.
  const int64_t pad = int64_t(w.h) + 2;
  const int64_t padded = count + 2 * pad;
  WorkBuffer buffers(size_t(padded) * 2 * sizeof(Sum));
  if (!buffers) return false;
  Sum* in = buffers.as<Sum>();
  Sum* out = in + padded;
  auto padEnds = [&](Sum* line) {
    std::fill(line, line + pad, line[pad]);
    std::fill(line + pad + count, line + padded, line[pad + count - 1]);
  };
  const Sum inner = w.e - w.l, edge = w.l;
  const int64_t h = w.h;
  for (int32_t j = 0; j < lines; ++j) {
    const uint8_t* from = src + j * srcRowStep;
    for (int32_t k = 0; k < count; ++k) in[pad + k] = L::load(from + k * L::kBytes);
    padEnds(in);
    for (int32_t p = 0; p < passes; ++p) {
      const bool last = p == passes - 1;
      // core: p[k-h..k+h]; wide: p[k-h-1..k+h+1]. Entering pixels are added
      // before leaving ones are taken off, so no lane ever borrows.
      const Sum* c = in + pad;
      Sum core = 0;
      for (int64_t i = -h; i <= h; ++i) core += c[i];
      Sum wide = core + c[-h - 1] + c[h + 1];
      uint8_t* column = dst + j * L::kBytes;
      for (int32_t k = 0; k < count; ++k) {
        const Sum value = L::divide(inner * core + edge * wide, w.r);
        if (last) {
          L::store(column + k * dstRowStep, value);
        } else {
          out[pad + k] = value;
        }
        core = core + c[k + h + 1] - c[k - h];
        wide = wide + c[k + h + 2] - c[k - h - 1];
      }
      if (!last) {
        padEnds(out);
        std::swap(in, out);
      }
    }
  }
  return true;
}

}  // namespace

bool boxBlurPass(const uint8_t* src, ptrdiff_t srcRowStep, uint8_t* dst, ptrdiff_t dstRowStep, int32_t count,
                 int32_t lines, double width, int32_t passes) {
  return blurLines<PixelLanes>(src, srcRowStep, dst, dstRowStep, count, lines, width, passes);
}

bool boxBlurPassBytes(const uint8_t* src, ptrdiff_t srcRowStep, uint8_t* dst, ptrdiff_t dstRowStep,
                      int32_t count, int32_t lines, double width, int32_t passes) {
  return blurLines<ByteLanes>(src, srcRowStep, dst, dstRowStep, count, lines, width, passes);
}

int32_t rectSubtract(const SRECT& k, const SRECT& q, SRECT out[4]) {
  const bool overlap = k.xmin <= q.xmax && q.xmin <= k.xmax && k.ymin <= q.ymax && q.ymin <= k.ymax;
  if (!overlap) {
    out[0] = q;
    return 1;
  }
  int32_t n = 0;
  auto add = [&](const SRECT& r) {
    if (r.xmin < r.xmax && r.ymin < r.ymax) out[n++] = r;
  };
  add({q.xmin, k.xmin, q.ymin, q.ymax});
  add({k.xmax, q.xmax, q.ymin, q.ymax});
  const int32_t left = std::max(q.xmin, k.xmin), right = std::min(q.xmax, k.xmax);
  add({left, right, q.ymin, k.ymin});
  add({left, right, k.ymax, q.ymax});
  return n;
}

}  // namespace render
