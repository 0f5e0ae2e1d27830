// The rectangle, point and matrix operations. Comments name the cases whose
// rounding or wrap-around callers depend on.
#include "render/geometry/Geometry.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "render/geometry/FixedTrig.h"

namespace player {

namespace {

// round(sqrt(n)) for the length table, in integers so the table is exact.
constexpr uint64_t roundedSqrt(uint64_t n) {
  // Digit-by-digit square root: r gathers the root one bit per pass while n shrinks to the
  // remainder. For n = 7 the loop ends with r = 2 and n = 3; 3 > 2, so the result rounds up to 3.
  // For 6 the remainder is 2 and the result stays 2.
  uint64_t r = 0;
  for (uint64_t bit = uint64_t(1) << 62; bit; bit >>= 2) {
    if (n >= r + bit) {
      n -= r + bit;
      r = (r >> 1) + bit;
    } else {
      r >>= 1;
    }
  }
  return n > r ? r + 1 : r;  // n is now N - r^2: N >= r^2 + r + 1 rounds up
}

// Entry i is the length of the vector (1, i/64) with 20 fraction bits. Entry 48 stands for the
// ratio 3/4, whose length is 1.25, hence 1310720.
constexpr uint32_t lengthEntry(uint64_t i) {
  // 2^20 · sqrt(1 + i²/4096) = sqrt(2^40 + 2^28 · i²)
  return static_cast<uint32_t>(roundedSqrt((uint64_t(1) << 40) + (uint64_t(1) << 28) * i * i));
}

constexpr std::array<uint32_t, 66> makeLengthTable() {
  std::array<uint32_t, 66> t{};
  for (int i = 0; i <= 64; ++i) t[i] = lengthEntry(i);
  // pointLength reads entry i + 1 even when its weight is zero. Two equal components give i = 64,
  // so entry 65 has to exist.
  t[65] = t[64];
  return t;
}
constexpr std::array<uint32_t, 66> kLengthTable = makeLengthTable();
static_assert(kLengthTable[0] == 1048576 && kLengthTable[16] == 1080847 && kLengthTable[32] == 1172344 &&
              kLengthTable[48] == 1310720 && kLengthTable[64] == 1482910);

// The four linear coefficients of a float-form matrix.
struct Linear {
  float a, b, c, d;
};
// Reads the words as floats without looking at the form, so the caller must have checked or
// converted the matrix first.
Linear floatLinear(const MATRIX& m) {
  return {wordToFloat(m.a), wordToFloat(m.b), wordToFloat(m.c), wordToFloat(m.d)};
}
void storeLinear(MATRIX* m, const Linear& l) {
  m->a = floatToWord(l.a);
  m->b = floatToWord(l.b);
  m->c = floatToWord(l.c);
  m->d = floatToWord(l.d);
}

// The scaling by a power of two is exact; precision is lost only in float(w), which keeps 24
// significant bits. 98304 becomes 1.5.
int32_t fixedToFloatWord(int32_t w) { return floatToWord(float(w) * (1.0f / 65536.0f)); }
int32_t floatWordToFixed(int32_t w) { return roundToInt(wordToFloat(w) * 65536.0f); }

// The value is narrowed to float in both forms, so a fixed-form coefficient set here also carries
// at most 24 significant bits. It is rounded, whereas matrixSetFromDoubles truncates.
void setCoefficient(MATRIX* m, int32_t MATRIX::*field, double value) {
  m->*field = matrixIsFloat(*m) ? floatToWord(float(value)) : roundToInt(float(value) * 65536.0f);
}
double getCoefficient(const MATRIX& m, int32_t MATRIX::*field) {
  return matrixIsFloat(m) ? double(wordToFloat(m.*field)) : (m.*field) * (1.0 / 65536.0);
}

// The product of two float linear parts, m1 applied first; the b and c
// products are skipped when all four of those words are zero.
Linear concatLinear(const MATRIX& m1, const MATRIX& m2, bool* axisAligned) {
  // Points are row vectors (x' = a·x + c·y, y' = b·x + d·y), which fixes the order of the factors
  // below. Skipping the cross products also keeps an infinite scale from meeting a zero and
  // turning the sum into NaN.
  const Linear p = floatLinear(m1), q = floatLinear(m2);
  *axisAligned = (m1.b | m1.c | m2.b | m2.c) == 0;
  if (*axisAligned) return {p.a * q.a, 0.0f, 0.0f, p.d * q.d};
  return {p.b * q.c + p.a * q.a, p.b * q.d + p.a * q.b, p.d * q.c + p.c * q.a, p.d * q.d + p.c * q.b};
}

// The common test of the two exponent-free float checks: |v| <= 2^-12.
bool floatNearZero(float v) { return std::fabs(v) <= 0.000244140625f; }

// Subtracts in 64 bits, since two 32-bit values can lie up to 2^32 - 1 apart and a wrapped
// difference could pass a tolerance test.
int64_t absDifference(int32_t x, int32_t y) { return std::abs(int64_t(x) - y); }

}  // namespace

const std::array<uint32_t, 66> lengthTable = kLengthTable;

// The 16.16 quotient x / y, formed with one extra bit that decides the rounding. For 2 / 3, q =
// 262144 / 3 = 87381, h = 43690 and k = 1, giving 43691. y must not be zero; callers in this file
// test or clamp the divisor before they get here.
int32_t fixedDiv(int32_t x, int32_t y) {
  const int64_t q = (int64_t(x) * (int64_t(1) << 17)) / y;
  const int64_t h = q >> 1;
  const int64_t k = q & 1;
  if (h > INT32_MAX) return INT32_MAX;
  if (h < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(h >= 0 ? h + k : h - k);  // INT32_MAX + 1 wraps
}

// Uses the current rounding mode, by default halves to even: 2.5 gives 2 and 3.5 gives 4. NaN
// gives 0, and the range is checked before the cast because converting an out-of-range double to
// int is undefined.
int32_t roundToInt(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::nearbyint(v);
  if (r >= 2147483647.0) return INT32_MAX;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}

// Same NaN and range handling as roundToInt, but the fraction is dropped toward zero: -1.7 gives
// -1.
int32_t truncateToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// --- rectangles ---

void rectFromCorners(int32_t x1, int32_t y1, int32_t x2, int32_t y2, SRECT* out) {
  *out = {std::min(x1, x2), std::max(x1, x2), std::min(y1, y2), std::max(y1, y2)};
}
void rectFromPoint(const SPOINT& p, SRECT* out) { *out = {p.x, p.x, p.y, p.y}; }
void rectFromPoints(const SPOINT& p1, const SPOINT& p2, SRECT* out) {
  rectFromCorners(p1.x, p1.y, p2.x, p2.y, out);
}
void rectSetHuge(SRECT* r) { *r = {kHugeMin, kHugeMax, kHugeMin, kHugeMax}; }

// An empty rectangle is returned unchanged, so it still tests empty afterwards; the sums wrap
// instead of overflowing.
void rectOffset(int32_t dx, int32_t dy, SRECT* r) {
  if (rectIsEmpty(*r)) return;
  *r = {wrapAdd(r->xmin, dx), wrapAdd(r->xmax, dx), wrapAdd(r->ymin, dy), wrapAdd(r->ymax, dy)};
}
void rectScale(SRECT* r, int32_t k) {
  if (rectIsEmpty(*r)) return;
  *r = {wrapMul(r->xmin, k), wrapMul(r->xmax, k), wrapMul(r->ymin, k), wrapMul(r->ymax, k)};
  // A negative k reverses the edges: 10..20 scaled by -1 leaves xmin at -10 and xmax at -20. The
  // validation therefore has to follow the products.
  rectValidate(r);
}
void rectOutset(int32_t n, SRECT* r) { rectInset(wrapNeg(n), r); }

// Indices 0 to 3 walk round the corners from (xmin, ymax), 4 to 7 are the edge midpoints in the
// same direction, and any other index gives the centre. matrixTransformRect relies on 0 to 3 being
// the corners. Edges at -3 and 0 have their midpoint at -2.
void rectGetPoint(const SRECT& r, int index, SPOINT* out) {
  // The halvings shift the 33-bit sum, rounding toward minus infinity.
  const int32_t midX = static_cast<int32_t>((int64_t(r.xmin) + r.xmax) >> 1);
  const int32_t midY = static_cast<int32_t>((int64_t(r.ymin) + r.ymax) >> 1);
  switch (index) {
    case 0:
      *out = {r.xmin, r.ymax};
      break;
    case 1:
      *out = {r.xmax, r.ymax};
      break;
    case 2:
      *out = {r.xmax, r.ymin};
      break;
    case 3:
      *out = {r.xmin, r.ymin};
      break;
    case 4:
      *out = {midX, r.ymax};
      break;
    case 5:
      *out = {r.xmax, midY};
      break;
    case 6:
      *out = {midX, r.ymin};
      break;
    case 7:
      *out = {r.xmin, midY};
      break;
    default:
      *out = {midX, midY};
      break;
  }
}

// An empty rectangle becomes the point itself, so its old coordinates never enter the min and max.
// This lets a bounding box be built by starting from empty and adding points.
void rectIncludePoint(const SPOINT& p, SRECT* r) {
  if (rectIsEmpty(*r)) return rectFromPoint(p, r);
  *r = {std::min(r->xmin, p.x), std::max(r->xmax, p.x), std::min(r->ymin, p.y), std::max(r->ymax, p.y)};
}

// All four edges belong to the rectangle, so one with equal min and max still contains that single
// point.
bool rectContainsPoint(const SRECT& r, const SPOINT& p) {
  return r.xmin <= p.x && p.x <= r.xmax && r.ymin <= p.y && p.y <= r.ymax;
}

// Two empty rectangles match whatever their coordinates, and an empty one never matches a
// non-empty one. The tolerance is inclusive and applies to each edge separately.
bool rectsNearlyEqual(const SRECT& r1, const SRECT& r2, int32_t tol) {
  const bool e1 = rectIsEmpty(r1), e2 = rectIsEmpty(r2);
  if (e1 || e2) return e1 && e2;
  return absDifference(r1.xmin, r2.xmin) <= tol && absDifference(r1.xmax, r2.xmax) <= tol &&
         absDifference(r1.ymin, r2.ymin) <= tol && absDifference(r1.ymax, r2.ymax) <= tol;
}

// Overlapping or touching spans count as a gap of 0 on that axis, and the two gaps form a vector
// whose length is the distance. Gaps of 3 and 4 give 5.
int32_t rectsDistance(const SRECT& r1, const SRECT& r2) {
  auto gap = [](int32_t min1, int32_t max1, int32_t min2, int32_t max2) {
    if (max2 < min1) return wrapSub(min1, max2);
    if (max1 < min2) return wrapSub(min2, max1);
    return 0;
  };
  return pointLength({gap(r1.xmin, r1.xmax, r2.xmin, r2.xmax), gap(r1.ymin, r1.ymax, r2.ymin, r2.ymax)});
}

int32_t rectDiagonal(const SRECT& r) {
  return pointLength({wrapSub(r.xmax, r.xmin), wrapSub(r.ymax, r.ymin)});
}

// Moves each edge of target by the shift of the same edge from ref to moved, scaled by target's
// size over ref's. If ref spans 0..100, moved 0..110 and target 0..50, the right edge moves by 50
// · 10 / 100 = 5. The target's width and height are taken first because the edges are then
// overwritten one by one.
void rectMapGrowth(const SRECT& ref, const SRECT& moved, SRECT* target) {
  const int32_t tw = wrapSub(target->xmax, target->xmin);
  const int32_t th = wrapSub(target->ymax, target->ymin);
  // A ref of zero width or height counts as 1, which keeps the division in grow defined.
  const int32_t rw = ref.xmin == ref.xmax ? 1 : wrapSub(ref.xmax, ref.xmin);
  const int32_t rh = ref.ymin == ref.ymax ? 1 : wrapSub(ref.ymax, ref.ymin);
  // A 32-bit product divided toward zero; INT32_MIN / -1 wraps like the rest.
  auto grow = [](int32_t size, int32_t delta, int32_t span) {
    return static_cast<int32_t>(int64_t(wrapMul(size, delta)) / span);
  };
  target->xmin = wrapAdd(target->xmin, grow(tw, wrapSub(moved.xmin, ref.xmin), rw));
  target->xmax = wrapAdd(target->xmax, grow(tw, wrapSub(moved.xmax, ref.xmax), rw));
  target->ymin = wrapAdd(target->ymin, grow(th, wrapSub(moved.ymin, ref.ymin), rh));
  target->ymax = wrapAdd(target->ymax, grow(th, wrapSub(moved.ymax, ref.ymax), rh));
}

// --- points and vectors ---

int32_t vectorApproxLength(const SPOINT& v) {
  // |x| + |y| - min / 2 is the larger component plus half the smaller, a cheap estimate without
  // multiplication. It does not fall below the true length and is exact on the axes; (3, 4) gives
  // 7 - 1 = 6 where the true length is 5.
  const int32_t ax = wrapAbs(v.x), ay = wrapAbs(v.y);
  return wrapSub(wrapAdd(ax, ay), std::min(ax, ay) >> 1);
}
int32_t approxDistance(const SPOINT& p1, const SPOINT& p2) {
  return vectorApproxLength({wrapSub(p1.x, p2.x), wrapSub(p1.y, p2.y)});
}

// Computes big · sqrt(1 + (small / big)²), taking the root from lengthTable. Dividing by the
// larger component keeps the ratio within 0 to 1, the range the table covers, and avoids squaring
// the coordinates.
int32_t pointLength(const SPOINT& v) {
  const int32_t ax = wrapAbs(v.x), ay = wrapAbs(v.y);
  const int32_t big = ax > ay ? ax : ay;
  const int32_t small = ax > ay ? ay : ax;
  if (big == 0) return 0;
  // Entry 0 shifted this way is exactly 65536, or 1.0, so a vector on an axis keeps its length
  // without a division.
  if (small == 0) return fixedMul(big, int32_t((lengthTable[0] * 1024) >> 14));
  // The 16.16 ratio splits into a table index (steps of 1/64) and a 10-bit position between two
  // entries. For (3, 4) the ratio is 49152, so i = 48 and f = 0; the factor is 81920, or 1.25, and
  // the length is 5.
  const int32_t ratio = fixedDiv(small, big);
  const uint32_t i = uint32_t(ratio) >> 10;
  const uint32_t f = uint32_t(ratio) & 1023;
  // Only an INT32_MIN coordinate, whose magnitude wraps, leaves 0..64.
  if (i > 64) return fixedMul(big, int32_t(lengthTable[64] >> 4));
  // The weights add up to 1024 and no entry exceeds 1482910, so the sum stays below 2^32. The
  // shift by 14 takes the 30 fraction bits down to 16.
  const uint32_t factor = (lengthTable[i] * (1024 - f) + lengthTable[i + 1] * f) >> 14;
  return fixedMul(big, int32_t(factor));
}

int32_t pointDistance(const SPOINT& p1, const SPOINT& p2) {
  return pointLength({wrapSub(p1.x, p2.x), wrapSub(p1.y, p2.y)});
}

// The direction from p2 to p1 in 16.16 degrees. Coincident points give 90 degrees, not 0, because
// fixedAtan2Degrees answers 90 when x is 0 and y is not negative.
int32_t pointAngle(const SPOINT& p1, const SPOINT& p2) {
  return fixedAtan2Degrees(wrapSub(p1.y, p2.y), wrapSub(p1.x, p2.x), 16, 16);
}

// Each output coordinate depends only on the same coordinate of centre, so out may point at centre
// itself.
void pointFromPolar(SPOINT* out, int32_t radius, int32_t angle, const SPOINT& centre) {
  out->x = wrapAdd(fixedMul(radius, fixedCosDegrees(angle, 16, 16)), centre.x);
  out->y = wrapAdd(fixedMul(radius, fixedSinDegrees(angle, 16, 16)), centre.y);
}

// Rescales v in place to the given length; a zero vector has no direction and stays as it is. (3,
// 4) with length 10 has l = 5 and s = 2, giving (6, 8).
void pointNormalize(SPOINT* v, int32_t length) {
  const int64_t squared = int64_t(v->x) * v->x + int64_t(v->y) * v->y;
  const float l = squared <= INT32_MAX ? float(std::sqrt(double(squared))) : 0.0f;
  // Vectors longer than about 46340 have a square above INT32_MAX and take the table-based length
  // with a 16.16 factor instead. (60000, 80000) with length 50000 gives r = 100000 and k = 32768,
  // so the result is (30000, 40000).
  if (squared > INT32_MAX || !std::isfinite(l)) {
    const int32_t r = pointLength(*v);
    // Also keeps a zero or wrapped negative length out of the division below.
    if (r <= 0) return;
    const int32_t k = length == 0 ? 0 : fixedDiv(length, r);
    *v = {fixedMul(k, v->x), fixedMul(k, v->y)};
    return;
  }
  if (l <= 0.0f) return;
  const float s = float(length) / l;
  *v = {roundToInt(float(v->x) * s), roundToInt(float(v->y) * s)};
}

// --- matrices ---

void matrixSetIdentity(MATRIX* m, const PlayerVersion* player) {
  if (usesFloatForm(player)) {
    *m = {floatToWord(1.0f), 0, 0, floatToWord(1.0f), 0, 0, kFloatForm};
  } else {
    *m = {0x10000, 0, 0, 0x10000, 0, 0, kFixedForm};
  }
}
void matrixSetFixedScale(int32_t sx, int32_t sy, MATRIX* out) { *out = {sx, 0, 0, sy, 0, 0, kFixedForm}; }
void matrixSetFloatScale(float sx, float sy, MATRIX* out) {
  *out = {floatToWord(sx), 0, 0, floatToWord(sy), 0, 0, kFloatForm};
}

void matrixSetRotation(float degrees, MATRIX* out) {
  // The factor is a little above pi/180: a right angle gives a cosine of
  // about -2e-10, not 0, which callers' comparisons already expect.
  const double theta = double(degrees) * 0.017453292522222223;
  const float cs = float(std::cos(theta)), sn = float(std::sin(theta));
  *out = {floatToWord(cs), floatToWord(sn), floatToWord(-sn), floatToWord(cs), 0, 0, kFloatForm};
}

void matrixSetRotationFixed(int32_t angle, MATRIX* out) {
  // The sine table is exact at 0 and 90 degrees, so a quarter turn gives exactly 0, 65536, -65536,
  // 0 here, unlike the float version.
  const int32_t cs = fixedCosDegrees(angle, 16, 16), sn = fixedSinDegrees(angle, 16, 16);
  *out = {cs, sn, wrapNeg(sn), cs, 0, 0, kFixedForm};
}

// The form already stored in m selects the encoding, so it must be set before the call. Fixed
// coefficients are truncated: 0.3 is stored as 19660, where matrixSetA would store 19661.
void matrixSetFromDoubles(MATRIX* m, double a, double b, double c, double d, int32_t tx, int32_t ty) {
  if (matrixIsFloat(*m)) {
    storeLinear(m, {float(a), float(b), float(c), float(d)});
  } else {
    m->a = truncateToInt(a * 65536.0);
    m->b = truncateToInt(b * 65536.0);
    m->c = truncateToInt(c * 65536.0);
    m->d = truncateToInt(d * 65536.0);
  }
  m->tx = tx;
  m->ty = ty;
}

double matrixGetA(const MATRIX& m) { return getCoefficient(m, &MATRIX::a); }
double matrixGetB(const MATRIX& m) { return getCoefficient(m, &MATRIX::b); }
double matrixGetC(const MATRIX& m) { return getCoefficient(m, &MATRIX::c); }
double matrixGetD(const MATRIX& m) { return getCoefficient(m, &MATRIX::d); }
void matrixSetA(MATRIX* m, double value) { setCoefficient(m, &MATRIX::a, value); }
void matrixSetB(MATRIX* m, double value) { setCoefficient(m, &MATRIX::b, value); }
void matrixSetC(MATRIX* m, double value) { setCoefficient(m, &MATRIX::c, value); }
void matrixSetD(MATRIX* m, double value) { setCoefficient(m, &MATRIX::d, value); }

// m must be in fixed form: the form is not checked, and a second call would read float bits as
// 16.16 numbers. The translation is a plain integer in both forms and is carried over unchanged.
void matrixToFloat(MATRIX* m) {
  *m = {fixedToFloatWord(m->a),
        fixedToFloatWord(m->b),
        fixedToFloatWord(m->c),
        fixedToFloatWord(m->d),
        m->tx,
        m->ty,
        kFloatForm};
}
// Coefficients beyond the 16.16 range saturate: 40000.0 becomes INT32_MAX. As with matrixToFloat,
// the caller checks the form first.
void matrixToFixed(MATRIX* m) {
  *m = {floatWordToFixed(m->a),
        floatWordToFixed(m->b),
        floatWordToFixed(m->c),
        floatWordToFixed(m->d),
        m->tx,
        m->ty,
        kFixedForm};
}

void matrixTransformPoint(const MATRIX& m, const SPOINT& p, SPOINT* out) {
  // The copy lets out and p be the same point, as matrixTransformRect passes them.
  const SPOINT in = p;
  if (!matrixIsFloat(m)) {
    int32_t x = wrapAdd(fixedMul(m.a, in.x), m.tx);
    int32_t y = wrapAdd(fixedMul(m.d, in.y), m.ty);
    if (m.b || m.c) {
      x = wrapAdd(x, fixedMul(m.c, in.y));
      y = wrapAdd(y, fixedMul(m.b, in.x));
    }
    *out = {x, y};
    return;
  }
  // The float form adds the two products before rounding once, while the fixed form reduces each
  // product separately, so the two forms can differ by a unit for the same transform.
  const Linear l = floatLinear(m);
  const float x = float(in.x), y = float(in.y);
  if ((m.b | m.c) == 0) {
    *out = {wrapAdd(roundToInt(x * l.a), m.tx), wrapAdd(roundToInt(y * l.d), m.ty)};
  } else {
    *out = {wrapAdd(roundToInt(x * l.a + y * l.c), m.tx), wrapAdd(roundToInt(y * l.d + x * l.b), m.ty)};
  }
}

// Applies the linear part only, for vectors and lengths that must not pick up the translation.
// invertFixed and matrixTransformLength depend on this.
void matrixDeltaTransformPoint(const MATRIX& m, const SPOINT& p, SPOINT* out) {
  const SPOINT in = p;
  if (!matrixIsFloat(m)) {
    int32_t x = fixedMul(m.a, in.x), y = fixedMul(m.d, in.y);
    if (m.c) x = wrapAdd(x, fixedMul(m.c, in.y));
    if (m.b) y = wrapAdd(y, fixedMul(m.b, in.x));
    *out = {x, y};
    return;
  }
  const Linear l = floatLinear(m);
  const float x = float(in.x), y = float(in.y);
  const float fx = l.c != 0.0f ? x * l.a + y * l.c : x * l.a;
  const float fy = l.b != 0.0f ? y * l.d + x * l.b : y * l.d;
  *out = {roundToInt(fx), roundToInt(fy)};
}

// Expects a float-form matrix, as the form is not checked. The result stays in float, with the
// translation added before any rounding.
void matrixTransformPointFloat(const MATRIX& m, const FloatPoint& p, FloatPoint* out) {
  const Linear l = floatLinear(m);
  const float x = p.x, y = p.y;
  if (l.b == 0.0f && l.c == 0.0f) {
    *out = {x * l.a + float(m.tx), y * l.d + float(m.ty)};
  } else {
    *out = {x * l.a + y * l.c + float(m.tx), y * l.d + x * l.b + float(m.ty)};
  }
}

// The result is the upright box round the four transformed corners, so a rotated rectangle
// generally grows. A quarter turn takes 0..10 by 0..10 to x -10..0 and y 0..10.
void matrixTransformRect(const MATRIX& m, const SRECT& r, SRECT* out) {
  if (rectIsEmpty(r)) return rectSetEmpty(out);
  // Copied because out may be the same rectangle as r.
  const SRECT in = r;
  SRECT bounds;
  rectSetEmpty(&bounds);
  for (int i = 0; i < 4; ++i) {
    SPOINT corner;
    rectGetPoint(in, i, &corner);
    matrixTransformPoint(m, corner, &corner);
    rectIncludePoint(corner, &bounds);
  }
  *out = bounds;
}

// Applies m1 first, then m2: m1's translation passes through m2's linear part before m2's own is
// added. With tx = 5 in m1 and a scale of 2 with tx = 3 in m2, the result is 5 · 2 + 3 = 13. Two
// fixed matrices stay fixed; any other pair gives a float result.
void matrixConcat(MATRIX* m1, MATRIX* m2, MATRIX* out) {
  if (!matrixIsFloat(*m1) && !matrixIsFloat(*m2)) {
    const MATRIX p = *m1, q = *m2;
    if ((p.b | p.c | q.b | q.c) == 0) {
      *out = {fixedMul(p.a, q.a),
              0,
              0,
              fixedMul(p.d, q.d),
              wrapAdd(fixedMul(p.tx, q.a), q.tx),
              wrapAdd(fixedMul(p.ty, q.d), q.ty),
              kFixedForm};
      return;
    }
    *out = {wrapAdd(fixedMul(p.a, q.a), fixedMul(p.b, q.c)),
            wrapAdd(fixedMul(p.a, q.b), fixedMul(p.b, q.d)),
            wrapAdd(fixedMul(p.c, q.a), fixedMul(p.d, q.c)),
            wrapAdd(fixedMul(p.c, q.b), fixedMul(p.d, q.d)),
            wrapAdd(wrapAdd(fixedMul(p.tx, q.a), fixedMul(p.ty, q.c)), q.tx),
            wrapAdd(wrapAdd(fixedMul(p.tx, q.b), fixedMul(p.ty, q.d)), q.ty),
            kFixedForm};
    return;
  }
  // A fixed operand is converted in place, so the caller's own matrix is in float form afterwards.
  // matrixConcatFloat works on copies and leaves its operands alone.
  if (!matrixIsFloat(*m1)) matrixToFloat(m1);
  if (!matrixIsFloat(*m2)) matrixToFloat(m2);
  // Copies taken after the conversion, so out may be m1 or m2.
  const MATRIX p = *m1, q = *m2;
  bool axisAligned;
  const Linear l = concatLinear(p, q, &axisAligned);
  const Linear s = floatLinear(q);
  const float x1 = float(p.tx), y1 = float(p.ty);
  int32_t tx, ty;
  if (axisAligned) {
    tx = wrapAdd(roundToInt(x1 * s.a), q.tx);
    ty = wrapAdd(roundToInt(y1 * s.d), q.ty);
  } else {
    tx = wrapAdd(roundToInt(y1 * s.c + x1 * s.a), q.tx);
    ty = wrapAdd(roundToInt(x1 * s.b + y1 * s.d), q.ty);
  }
  storeLinear(out, l);
  out->tx = tx;
  out->ty = ty;
  out->form = kFloatForm;
}

void matrixConcatFloat(const MATRIX& m1, const MATRIX& m2, MATRIX* out, bool roundHalfUp) {
  MATRIX p = m1, q = m2;
  if (!matrixIsFloat(p)) matrixToFloat(&p);
  if (!matrixIsFloat(q)) matrixToFloat(&q);
  bool axisAligned;
  const Linear l = concatLinear(p, q, &axisAligned);
  const Linear s = floatLinear(q);
  const float x1 = float(p.tx), y1 = float(p.ty);
  // Here m2's translation joins the float sum before rounding, whereas matrixConcat rounds the
  // products first and adds it as an integer. Large translations can therefore lose low bits, a
  // float holding only 24.
  const float tx = (float(q.tx) + s.a * x1) + s.c * y1;
  const float ty = (float(q.ty) + s.d * y1) + s.b * x1;
  // The two modes part at halves: 2.5 becomes 3 with roundHalfUp and 2 through roundToInt in the
  // default mode.
  auto toInt = [roundHalfUp](float v) {
    return roundHalfUp ? truncateToInt(std::floor(double(v + 0.5f))) : roundToInt(v);
  };
  storeLinear(out, l);
  out->tx = toInt(tx);
  out->ty = toInt(ty);
  out->form = kFloatForm;
}

namespace {

// Returns false before writing anything to out; matrixInvert then supplies the identity. The
// coefficients and translation are read up front, so out may be m.
bool invertFloat(const MATRIX& m, MATRIX* out) {
  const Linear l = floatLinear(m);
  const float x = float(m.tx), y = float(m.ty);
  if (l.b == 0.0f && l.c == 0.0f) {
    // A zero or subnormal scale has no usable reciprocal.
    if ((m.a & 0x7f800000) == 0 || (m.d & 0x7f800000) == 0) return false;
    const float ia = 1.0f / l.a, id = 1.0f / l.d;
    *out = {floatToWord(ia), 0, 0, floatToWord(id), wrapNeg(roundToInt(x * ia)), wrapNeg(roundToInt(y * id)),
            kFloatForm};
    return true;
  }
  const float bc = l.b * l.c;
  const float det = l.d * l.a - bc;
  if (det == 0.0f) return false;
  const Linear inv = {l.d / det, -l.b / det, -l.c / det, l.a / det};
  storeLinear(out, inv);
  // The inverse translation is the original one taken through the inverse linear part and negated,
  // which brings m's origin shift back to zero.
  out->tx = wrapNeg(roundToInt(x * inv.a + y * inv.c));
  out->ty = wrapNeg(roundToInt(y * inv.d + x * inv.b));
  out->form = kFloatForm;
  return true;
}

bool invertFixed(const MATRIX& m, MATRIX* out) {
  if (m.b == 0 && m.c == 0) {
    if (m.a == 0 || m.d == 0) return false;
    // 1.0 divided by the scale: 0x20000 gives 0x8000. A scale word too small for its reciprocal to
    // fit saturates in fixedDiv.
    const int32_t ia = fixedDiv(0x10000, m.a), id = fixedDiv(0x10000, m.d);
    *out = {ia, 0, 0, id, wrapNeg(fixedMul(ia, m.tx)), wrapNeg(fixedMul(id, m.ty)), kFixedForm};
    return true;
  }
  // Normalise the coefficients' magnitude so the determinant keeps about
  // 30 significant bits before the cofactors are divided by it.
  const uint32_t e =
      uint32_t(wrapAbs(m.a)) | uint32_t(wrapAbs(m.b)) | uint32_t(wrapAbs(m.c)) | uint32_t(wrapAbs(m.d));
  // At least one of b and c is nonzero here, so e has a top bit. h is the number of bits dropped
  // from the 64-bit products: a largest word of 65536 gives top = 16, s = 13 and h = 6.
  const int top = 31 - std::countl_zero(e);
  const int s = top < 29 ? 29 - top : 0;
  int h = 32 - 2 * s;
  int32_t det;
  if (h > 0) {
    const int64_t half = int64_t(1) << (h - 1);
    det = static_cast<int32_t>(((int64_t(m.a) * m.d + half) >> h) - ((int64_t(m.b) * m.c + half) >> h));
  } else {
    // Reached when top is at most 13. The products then stay below 2^28, so 32-bit arithmetic
    // holds them in full and nothing is shifted out.
    det = wrapSub(wrapMul(m.a, m.d), wrapMul(m.b, m.c));
    h = 0;
  }
  if (det == 0) return false;
  // The determinant lost h of its 32 fraction bits, so the cofactors are shifted by 16 - h to make
  // the quotient come out in 16.16. For a quarter turn h = 6, det = 2^26 and 65536 << 10 is also
  // 2^26, giving a coefficient of magnitude 65536.
  const int g = 16 - h;
  auto scaled = [g, h](int32_t v) { return g >= 0 ? static_cast<int32_t>(uint32_t(v) << g) : v >> (h - 16); };
  auto divide = [det](int32_t v) { return v == 0 ? 0 : fixedDiv(v, det); };
  const MATRIX inv = {divide(scaled(m.d)),
                      wrapNeg(divide(scaled(m.b))),
                      wrapNeg(divide(scaled(m.c))),
                      divide(scaled(m.a)),
                      0,
                      0,
                      kFixedForm};
  SPOINT t;
  // Runs before out is written, because out may be m and its translation is still needed.
  matrixDeltaTransformPoint(inv, {m.tx, m.ty}, &t);
  *out = inv;
  out->tx = wrapNeg(t.x);
  out->ty = wrapNeg(t.y);
  return true;
}

}  // namespace

// A successful inverse keeps m's form; only the identity stored on failure follows the player's
// form.
bool matrixInvert(const MATRIX& m, MATRIX* out, const PlayerVersion* player) {
  if (matrixIsFloat(m) ? invertFloat(m, out) : invertFixed(m, out)) return true;
  matrixSetIdentity(out, player);
  return false;
}

// Compares raw words, so both matrices must be in fixed form. The same tol means 1/65536 steps for
// the coefficients but whole units for the translation.
bool matrixNearlyEqualFixed(const MATRIX& m1, const MATRIX& m2, int32_t tol) {
  return absDifference(m1.a, m2.a) <= tol && absDifference(m1.b, m2.b) <= tol &&
         absDifference(m1.c, m2.c) <= tol && absDifference(m1.d, m2.d) <= tol &&
         absDifference(m1.tx, m2.tx) <= tol && absDifference(m1.ty, m2.ty) <= tol;
}

namespace {
bool linearWithin(const MATRIX& m1, const MATRIX& m2, double tol) {
  const Linear p = floatLinear(m1), q = floatLinear(m2);
  return std::fabs(double(p.a) - q.a) <= tol && std::fabs(double(p.b) - q.b) <= tol &&
         std::fabs(double(p.c) - q.c) <= tol && std::fabs(double(p.d) - q.d) <= tol;
}
}  // namespace

bool matrixNearlyEqualFloat(const MATRIX& m1, const MATRIX& m2, float tol) {
  return linearWithin(m1, m2, tol) && double(absDifference(m1.tx, m2.tx)) <= tol &&
         double(absDifference(m1.ty, m2.ty)) <= tol;
}

// m1's form decides the comparison, and m2 is converted in place if it differs. In the float case
// tol is scaled from 16.16: 655 allows about 0.01 on the coefficients, which for the integer
// translations means equality.
bool matrixNearlyEqual(const MATRIX& m1, MATRIX* m2, int32_t tol) {
  if (matrixIsFloat(m1)) {
    if (!matrixIsFloat(*m2)) matrixToFloat(m2);
    return matrixNearlyEqualFloat(m1, *m2, float(tol) * (1.0f / 65536.0f));
  }
  if (matrixIsFloat(*m2)) matrixToFixed(m2);
  return matrixNearlyEqualFixed(m1, *m2, tol);
}

// Both matrices are converted in place to the player's form before comparing, and the translations
// are ignored.
bool matrixLinearNearlyEqual(MATRIX* m1, MATRIX* m2, int32_t tol, const PlayerVersion* player) {
  const bool toFloat = usesFloatForm(player);
  for (MATRIX* m : {m1, m2}) {
    if (toFloat && !matrixIsFloat(*m)) matrixToFloat(m);
    if (!toFloat && matrixIsFloat(*m)) matrixToFixed(m);
  }
  if (toFloat) return linearWithin(*m1, *m2, tol);
  return absDifference(m1->a, m2->a) <= tol && absDifference(m1->b, m2->b) <= tol &&
         absDifference(m1->c, m2->c) <= tol && absDifference(m1->d, m2->d) <= tol;
}

bool matrixIsNearIdentity(const MATRIX& m) {
  if (!matrixIsFloat(m)) {
    // 16 / 65536 is 2^-12, the same margin that floatNearZero applies to the float form.
    // Translation plays no part in the result.
    auto near = [](int32_t v, int32_t centre) { return centre - 16 <= v && v <= centre + 16; };
    return near(m.a, 0x10000) && near(m.b, 0) && near(m.c, 0) && near(m.d, 0x10000);
  }
  const Linear l = floatLinear(m);
  return floatNearZero(l.a - 1.0f) && floatNearZero(l.b) && floatNearZero(l.c) && floatNearZero(l.d - 1.0f);
}

bool matrixIsPositiveScale(const MATRIX& m) {
  if (!matrixIsFloat(m)) return -16 <= m.b && m.b <= 16 && -16 <= m.c && m.c <= 16 && m.a > 0 && m.d > 0;
  const Linear l = floatLinear(m);
  return floatNearZero(l.b) && floatNearZero(l.c) && l.a > 0.0f && l.d > 0.0f;
}

// The zero tests are exact. A quarter turn from matrixSetRotationFixed has a = d = 0 and gives
// false, while one from matrixSetRotation keeps a tiny cosine and gives true.
bool matrixIsNonRectilinear(const MATRIX& m) {
  if (!matrixIsFloat(m)) return (m.b != 0 || m.c != 0) && (m.a != 0 || m.d != 0);
  const Linear l = floatLinear(m);
  return (l.b != 0.0f || l.c != 0.0f) && (l.a != 0.0f || l.d != 0.0f);
}

// The scales are the lengths of (a, b) and (c, d), and the rotation is the angle of (a, b), all in
// 16.16. Lengths carry no sign, so a mirrored matrix shows up through skewed and not as a negative
// scale. skewed may be null.
void matrixGetScaleRotation(const MATRIX& m, SPOINT* scale, int32_t* rotation, uint8_t* skewed) {
  const int32_t a = roundToInt(matrixGetA(m) * 65536.0), b = roundToInt(matrixGetB(m) * 65536.0);
  const int32_t c = roundToInt(matrixGetC(m) * 65536.0), d = roundToInt(matrixGetD(m) * 65536.0);
  *scale = {pointLength({a, b}), pointLength({c, d})};
  *rotation = fixedAtan2Degrees(b, a, 16, 16);
  if (!skewed) return;
  // The translation stays zero, as in the rebuilt product, so the comparison below covers the
  // linear part only. A coefficient may differ by up to 4096, or 1/16, before the matrix counts as
  // skewed.
  MATRIX copy = {0, 0, 0, 0, 0, 0, kFixedForm};
  matrixSetA(&copy, matrixGetA(m));
  matrixSetB(&copy, matrixGetB(m));
  matrixSetC(&copy, matrixGetC(m));
  matrixSetD(&copy, matrixGetD(m));
  MATRIX scaling, turning, product;
  matrixSetFixedScale(scale->x, scale->y, &scaling);
  matrixSetRotationFixed(*rotation, &turning);
  matrixConcat(&scaling, &turning, &product);
  *skewed = matrixNearlyEqualFixed(product, copy, 4096) ? 0 : 1;
}

// Transforms the diagonal vector (length, length) and divides its new length by sqrt(2), which
// blends the scales of both axes. A positive length never drops below 1, so a thin line does not
// vanish.
int32_t matrixTransformLength(const MATRIX& m, int32_t length) {
  SPOINT v;
  matrixDeltaTransformPoint(m, {length, length}, &v);
  const int32_t r = fixedMul(pointLength(v), 46341);  // 2^16 / sqrt(2)
  return length > 0 && r <= 0 ? 1 : r;
}

void matrixRectToRect(const SRECT& from, const SRECT& to, MATRIX* out, const PlayerVersion* player) {
  // A zero or negative source span counts as 1, which keeps the divisions below defined.
  const int32_t fw = std::max(1, wrapSub(from.xmax, from.xmin));
  const int32_t fh = std::max(1, wrapSub(from.ymax, from.ymin));
  const int32_t tw = wrapSub(to.xmax, to.xmin), th = wrapSub(to.ymax, to.ymin);
  // The x translation is anchored at the left edges, the y translation at
  // the bottom edges.
  if (usesFloatForm(player)) {
    const float a = float(tw) / float(fw), d = float(th) / float(fh);
    *out = {floatToWord(a),
            0,
            0,
            floatToWord(d),
            roundToInt(float(to.xmin) - float(from.xmin) * a),
            roundToInt(float(to.ymax) - float(from.ymax) * d),
            kFloatForm};
    return;
  }
  // Mapping x 10..110 onto 50..250 gives a = 2.0 and a translation of 50 - 10 · 2 = 30, so the
  // left edge lands on 50. Rounding of the scale shows at the opposite edge.
  const int32_t a = tw == 0 ? 0 : fixedDiv(tw, fw);
  const int32_t d = th == 0 ? 0 : fixedDiv(th, fh);
  *out = {
      a,         0, 0, d, wrapSub(to.xmin, fixedMul(from.xmin, a)), wrapSub(to.ymax, fixedMul(from.ymax, d)),
      kFixedForm};
}

}  // namespace player
