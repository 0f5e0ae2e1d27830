// The geometry records that the player measures, hit-tests and draws with:
// the rectangle SRECT, the point SPOINT and the affine matrix MATRIX, with
// the 16.16 fixed-point arithmetic they share. All operations are free
// functions over caller-owned values; none allocates or keeps state.
//
// Invariants: 32-bit overflow wraps (computed in uint32 or int64 and
// truncated, never signed overflow); float expressions are evaluated in the
// written order with every product and sum rounded to single precision, and
// float-to-integer rounding is nearest-even, so results are the same bits on
// every 64-bit target.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>

namespace player {

// The one question the geometry asks of the player: does its running movie
// use the float matrix form? A null player means the fixed form.
class PlayerVersion {
 public:
  virtual bool isVersion8OrLater() const = 0;

 protected:
  ~PlayerVersion() = default;
};

inline bool usesFloatForm(const PlayerVersion* player) { return player && player->isVersion8OrLater(); }

// Edges inclusive; the empty rectangle has every field kEmptyCoord and is
// recognised by xmin alone.
struct SRECT {
  int32_t xmin, xmax, ymin, ymax;
};
inline constexpr int32_t kEmptyCoord = 0x7ffffff;
inline constexpr int32_t kHugeMin = -4194304;
inline constexpr int32_t kHugeMax = 4194303;
inline bool rectIsEmpty(const SRECT& r) { return r.xmin == kEmptyCoord; }
// The four coordinates equal (so two empty rectangles of different
// coordinates differ).
inline bool rectsEqual(const SRECT& a, const SRECT& b) {
  return a.xmin == b.xmin && a.xmax == b.xmax && a.ymin == b.ymin && a.ymax == b.ymax;
}

struct SPOINT {
  int32_t x, y;
};

// x' = a·x + c·y + tx, y' = b·x + d·y + ty. In the fixed form (form bit 0
// clear) a-d are 16.16 integers; in the float form the same words hold
// float bits. The translations are integers in both forms.
struct MATRIX {
  int32_t a, b, c, d, tx, ty, form;
};
inline constexpr int32_t kFixedForm = 0;
inline constexpr int32_t kFloatForm = 1;
inline bool matrixIsFloat(const MATRIX& m) { return m.form & 1; }
// Whether the two matrices differ at most in their translation.
inline bool matrixSameButTranslation(const MATRIX& m, const MATRIX& n) {
  return m.a == n.a && m.b == n.b && m.c == n.c && m.d == n.d && m.form == n.form;
}

struct FloatPoint {
  float x, y;
};

// --- shared arithmetic ---

// The wrapping 32-bit operations of the rectangle and matrix code.
inline int32_t wrapAdd(int32_t x, int32_t y) { return static_cast<int32_t>(uint32_t(x) + uint32_t(y)); }
inline int32_t wrapSub(int32_t x, int32_t y) { return static_cast<int32_t>(uint32_t(x) - uint32_t(y)); }
inline int32_t wrapMul(int32_t x, int32_t y) { return static_cast<int32_t>(uint32_t(x) * uint32_t(y)); }
inline int32_t wrapNeg(int32_t x) { return static_cast<int32_t>(0u - uint32_t(x)); }
inline int32_t wrapAbs(int32_t x) { return x < 0 ? wrapNeg(x) : x; }

// The 16.16 product, halves rounded upwards, wrapping to 32 bits.
inline int32_t fixedMul(int32_t x, int32_t y) {
  const int64_t p = int64_t(x) * y;
  return static_cast<int32_t>((p >> 16) + ((p >> 15) & 1));
}
// x / y as 16.16, saturating at the 32-bit limits; y != 0.
int32_t fixedDiv(int32_t x, int32_t y);

// Float to integer, nearest with ties to even; values outside int32 (and
// NaN) give the limit on their side (NaN: 0) instead of undefined behaviour.
int32_t roundToInt(double v);
// Float to integer toward zero, saturating the same way.
int32_t truncateToInt(double v);

inline float wordToFloat(int32_t w) { return std::bit_cast<float>(w); }
inline int32_t floatToWord(float f) { return std::bit_cast<int32_t>(f); }

// round(2^20 · sqrt(1 + (i/64)^2)) for i = 0..64; entry 65 repeats entry 64.
extern const std::array<uint32_t, 66> lengthTable;

// --- rectangles ---

void rectFromCorners(int32_t x1, int32_t y1, int32_t x2, int32_t y2, SRECT* out);
void rectFromPoint(const SPOINT& p, SRECT* out);
void rectFromPoints(const SPOINT& p1, const SPOINT& p2, SRECT* out);
inline void rectSetEmpty(SRECT* r) { *r = {kEmptyCoord, kEmptyCoord, kEmptyCoord, kEmptyCoord}; }
void rectSetHuge(SRECT* r);
inline void rectValidate(SRECT* r) {
  if (r->xmax < r->xmin || r->ymax < r->ymin) rectSetEmpty(r);
}
void rectOffset(int32_t dx, int32_t dy, SRECT* r);
void rectScale(SRECT* r, int32_t k);
void rectOutset(int32_t n, SRECT* r);
// Inline, as rectIntersect, rectUnion, rectsOverlap and rectContainsRect
// are: every dirty rectangle added goes through them.
inline void rectInset(int32_t n, SRECT* r) {
  if (rectIsEmpty(*r)) return;
  *r = {wrapAdd(r->xmin, n), wrapSub(r->xmax, n), wrapAdd(r->ymin, n), wrapSub(r->ymax, n)};
  rectValidate(r);
}
void rectGetPoint(const SRECT& r, int index, SPOINT* out);
void rectIncludePoint(const SPOINT& p, SRECT* r);
inline void rectIntersect(const SRECT& r1, const SRECT& r2, SRECT* out) {
  if (rectIsEmpty(r1) || rectIsEmpty(r2)) return rectSetEmpty(out);
  *out = {std::max(r1.xmin, r2.xmin), std::min(r1.xmax, r2.xmax), std::max(r1.ymin, r2.ymin),
          std::min(r1.ymax, r2.ymax)};
  rectValidate(out);
}
// Inline: the dirty-rectangle merging of the render pass calls it for every
// pair of its rectangles each time one is added.
inline void rectUnion(const SRECT& r1, const SRECT& r2, SRECT* out) {
  if (rectIsEmpty(r1)) {
    *out = r2;
  } else if (rectIsEmpty(r2)) {
    *out = r1;
  } else {
    *out = {std::min(r1.xmin, r2.xmin), std::max(r1.xmax, r2.xmax), std::min(r1.ymin, r2.ymin),
            std::max(r1.ymax, r2.ymax)};
  }
}
inline bool rectsOverlap(const SRECT& r1, const SRECT& r2) {
  if (rectIsEmpty(r1)) return false;
  return r1.xmin <= r2.xmax && r2.xmin <= r1.xmax && r1.ymin <= r2.ymax && r2.ymin <= r1.ymax;
}
bool rectContainsPoint(const SRECT& r, const SPOINT& p);
inline bool rectContainsRect(const SRECT& outer, const SRECT& inner) {
  return outer.xmin <= inner.xmin && inner.xmax <= outer.xmax && outer.ymin <= inner.ymin &&
         inner.ymax <= outer.ymax;
}
bool rectsNearlyEqual(const SRECT& r1, const SRECT& r2, int32_t tol);
int32_t rectsDistance(const SRECT& r1, const SRECT& r2);
int32_t rectDiagonal(const SRECT& r);
void rectMapGrowth(const SRECT& ref, const SRECT& moved, SRECT* target);

// --- points and vectors ---

int32_t vectorApproxLength(const SPOINT& v);
int32_t approxDistance(const SPOINT& p1, const SPOINT& p2);
int32_t pointLength(const SPOINT& v);
int32_t pointDistance(const SPOINT& p1, const SPOINT& p2);
int32_t pointAngle(const SPOINT& p1, const SPOINT& p2);
void pointFromPolar(SPOINT* out, int32_t radius, int32_t angle, const SPOINT& centre);
void pointNormalize(SPOINT* v, int32_t length);

// --- matrices ---

void matrixSetIdentity(MATRIX* m, const PlayerVersion* player);
void matrixSetFixedScale(int32_t sx, int32_t sy, MATRIX* out);
void matrixSetFloatScale(float sx, float sy, MATRIX* out);
void matrixSetRotation(float degrees, MATRIX* out);
void matrixSetRotationFixed(int32_t angle, MATRIX* out);
void matrixSetFromDoubles(MATRIX* m, double a, double b, double c, double d, int32_t tx, int32_t ty);
double matrixGetA(const MATRIX& m);
double matrixGetB(const MATRIX& m);
double matrixGetC(const MATRIX& m);
double matrixGetD(const MATRIX& m);
void matrixSetA(MATRIX* m, double value);
void matrixSetB(MATRIX* m, double value);
void matrixSetC(MATRIX* m, double value);
void matrixSetD(MATRIX* m, double value);
void matrixToFloat(MATRIX* m);
void matrixToFixed(MATRIX* m);
void matrixTransformPoint(const MATRIX& m, const SPOINT& p, SPOINT* out);
void matrixDeltaTransformPoint(const MATRIX& m, const SPOINT& p, SPOINT* out);
void matrixTransformPointFloat(const MATRIX& m, const FloatPoint& p, FloatPoint* out);
void matrixTransformRect(const MATRIX& m, const SRECT& r, SRECT* out);
// Operands not in the float form are converted in place when the forms
// differ or either is float.
void matrixConcat(MATRIX* m1, MATRIX* m2, MATRIX* out);
// m1 then m2, as a value; the operands are copies, so the callers' matrices keep their form.
inline MATRIX matrixConcatenated(MATRIX m1, MATRIX m2) {
  MATRIX out;
  matrixConcat(&m1, &m2, &out);
  return out;
}
void matrixConcatFloat(const MATRIX& m1, const MATRIX& m2, MATRIX* out, bool roundHalfUp);
bool matrixInvert(const MATRIX& m, MATRIX* out, const PlayerVersion* player);
bool matrixNearlyEqualFixed(const MATRIX& m1, const MATRIX& m2, int32_t tol);
bool matrixNearlyEqualFloat(const MATRIX& m1, const MATRIX& m2, float tol);
// m2 (or both, for the linear variant) is converted in place.
bool matrixNearlyEqual(const MATRIX& m1, MATRIX* m2, int32_t tol);
bool matrixLinearNearlyEqual(MATRIX* m1, MATRIX* m2, int32_t tol, const PlayerVersion* player);
bool matrixIsNearIdentity(const MATRIX& m);
bool matrixIsPositiveScale(const MATRIX& m);
bool matrixIsNonRectilinear(const MATRIX& m);
void matrixGetScaleRotation(const MATRIX& m, SPOINT* scale, int32_t* rotation, uint8_t* skewed);
int32_t matrixTransformLength(const MATRIX& m, int32_t length);
void matrixRectToRect(const SRECT& from, const SRECT& to, MATRIX* out, const PlayerVersion* player);

}  // namespace player
