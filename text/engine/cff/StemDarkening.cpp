// Darkening amounts, segment offsets and miter joins (see the header).
#include "text/engine/cff/StemDarkening.h"

#include <algorithm>
#include <cstdlib>

#include "text/engine/core/FixedPoint.h"

namespace cts {
namespace {

constexpr int32_t kDarkeningUnit = 1 << 16;
constexpr int32_t kSmallestEmFactor = 654;
constexpr int32_t kSmallestPixelSize = 4 << 16;
constexpr int32_t kSnapTolerance = 6554;  // 0.1
constexpr int32_t kSevenTenths = 45875, kThreeTenths = 19661, kSeventeenTenths = 111411;

int32_t darkeningSaturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// n / d rounded to nearest, halves away from zero, held to +-2^40 (far
// outside any 16.16 coordinate, so a sum with one cannot overflow).
int64_t roundedQuotient(__int128 n, __int128 d) {
  if (d < 0) {
    n = -n;
    d = -d;
  }
  const __int128 q = n >= 0 ? (n + d / 2) / d : (n - d / 2) / d;
  constexpr __int128 kReach = __int128(1) << 40;
  return int64_t(q > kReach ? kReach : q < -kReach ? -kReach : q);
}

}  // namespace

int32_t FCM_DarkeningAmount(int32_t previous, int32_t w, int32_t e, int32_t p) {
  if (e <= kSmallestEmFactor) return previous;
  p = std::max(p, kSmallestPixelSize);
  if (w <= 0) w = div16(75 * kDarkeningUnit, e);
  const int64_t s = mul16(w, e);  // stem width per 1000 em
  const int64_t t = (s * p + 0x8000) >> 16;
  const auto over = [&](int32_t k) { return int64_t(div16(k * kDarkeningUnit, p)); };  // k / p
  int64_t g = 0;
  if (t < 500 * kDarkeningUnit) {
    g = over(500);
  } else if (t < 1000 * kDarkeningUnit) {
    g = over(667) - s / 3;
  } else if (t < 1667 * kDarkeningUnit) {
    g = over(333);
  } else if (t < 2333 * kDarkeningUnit) {
    g = over(1167) - s / 2;
  }
  return div16(darkeningSaturate(g), darkeningSaturate(2 * int64_t(e)));
}

DarkeningVector FCM_DarkeningOffset(int32_t dx32, int32_t dy32, int32_t x, int32_t y, bool reverse) {
  const int64_t dx = reverse ? -int64_t(dx32) : dx32, dy = reverse ? -int64_t(dy32) : dy32;
  const int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
  if (ax > 2 * ay) return {0, dx >= 0 ? 0 : darkeningSaturate(2 * int64_t(y))};
  if (ay > 2 * ax) return {dy >= 0 ? x : darkeningSaturate(-int64_t(x)), y};
  const int32_t sideways = mul16(x, kSevenTenths);
  return {dy >= 0 ? sideways : -sideways, mul16(y, dx >= 0 ? kThreeTenths : kSeventeenTenths)};
}

bool FCM_JoinOffsetSegments(DarkeningVector a, DarkeningVector u, DarkeningVector b, DarkeningVector v,
                            int32_t limit, DarkeningVector& meet) {
  const __int128 cross = __int128(u.x) * v.y - __int128(u.y) * v.x;
  if (cross == 0) return false;
  int64_t x, y;
  if (u.y == 0 && v.x == 0) {  // a horizontal line meeting a vertical one: the common corner
    x = b.x;
    y = a.y;
  } else if (u.x == 0 && v.y == 0) {
    x = a.x;
    y = b.y;
  } else {
    // Exact in 128 bits: a + u t = b + v s gives t = ((b - a) x v) / (u x v).
    const __int128 num = __int128(int64_t(b.x) - a.x) * v.y - __int128(int64_t(b.y) - a.y) * v.x;
    x = int64_t(a.x) + roundedQuotient(__int128(u.x) * num, cross);
    y = int64_t(a.y) + roundedQuotient(__int128(u.y) * num, cross);
  }
  const auto snap = [](int64_t& c, int32_t axisValue) {
    if (std::llabs(c - axisValue) <= kSnapTolerance) c = axisValue;
  };
  if (u.x == 0) snap(x, a.x);
  if (u.y == 0) snap(y, a.y);
  if (v.x == 0) snap(x, b.x);
  if (v.y == 0) snap(y, b.y);
  const int64_t midX = (int64_t(a.x) + b.x) / 2, midY = (int64_t(a.y) + b.y) / 2;
  if (std::llabs(x - midX) > limit || std::llabs(y - midY) > limit) return false;
  meet = {darkeningSaturate(x), darkeningSaturate(y)};
  return true;
}

}  // namespace cts
