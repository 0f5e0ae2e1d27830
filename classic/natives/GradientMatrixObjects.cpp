// The gradient matrix of the classic gradient fills (ClassicDrawingNatives.h):
// the gradient is drawn over a square 32768 twips across, centred on the
// origin, and the matrix maps that square onto the drawing. The three
// object forms are tried in order: a matrix object, a box, nine
// coefficients.
#include "classic/natives/ClassicDrawingNatives.h"

#include <cmath>

#include "classic/natives/DisplayArguments.h"
#include "classic/natives/NativeConversions.h"
#include "classic/values/ScriptObject.h"
#include "classic/values/ScriptProperty.h"
#include "player/util/PlumoString.h"

namespace classic {

namespace {

constexpr double kGradientTwipsPerPixel = 20.0;
// One over the gradient square's width in twips.
constexpr double kSquareFactor = 1.0 / 32768.0;
constexpr double kFixedOne = 65536.0;
constexpr double kPi = 3.141592653589793;

// The named variable's number; false when the object has no such variable.
bool numberNamed(ClassicCalls& calls, ScriptObject* object, const char* name, double* out) {
  ScriptProperty* p = object->findVariableNamed(name);
  if (!p) return false;
  HeldAtom value;
  ScriptAtom::assign(value.atom, p->valueAtom());
  *out = nativeNumber(calls, value.atom);
  return true;
}

// A length in pixels as its share of the gradient square: in single
// precision for the float form, else 16.16 (the pixels times 40).
float squareScaleFloat(double pixels) {
  return float(pixels) * float(kGradientTwipsPerPixel) * float(kSquareFactor);
}
int32_t squareScaleFixed(double pixels) {
  return truncateSaturated(pixels * kGradientTwipsPerPixel * kSquareFactor * kFixedOne);
}

// "x", "y", "w", "h" and "r" (radians): the rotation applied first, then the
// scale of the box, translated to the box's centre.
bool boxMatrix(ClassicCalls& calls, ScriptObject* object, bool version8, player::MATRIX* out) {
  double x = 0, y = 0, w = 0, h = 0, r = 0;
  if (!numberNamed(calls, object, "x", &x) || !numberNamed(calls, object, "y", &y) ||
      !numberNamed(calls, object, "w", &w) || !numberNamed(calls, object, "h", &h) ||
      !numberNamed(calls, object, "r", &r))
    return false;
  const double degrees = r * 180.0 / kPi;
  player::MATRIX scale, rotation;
  if (version8) {
    player::matrixSetFloatScale(squareScaleFloat(w), squareScaleFloat(h), &scale);
    player::matrixSetRotation(float(degrees), &rotation);
  } else {
    player::matrixSetFixedScale(squareScaleFixed(w), squareScaleFixed(h), &scale);
    player::matrixSetRotationFixed(truncateSaturated(degrees * kFixedOne), &rotation);
  }
  player::matrixConcat(&rotation, &scale, out);
  out->tx = truncateSaturated((x + w * 0.5) * kGradientTwipsPerPixel);
  out->ty = truncateSaturated((y + h * 0.5) * kGradientTwipsPerPixel);
  return true;
}

// (a, b) the first row, (d, e) the second, (g, h) the translation of a 3 by 3
// matrix; "c", "f" and "i" are not read.
bool nineCoefficientMatrix(ClassicCalls& calls, ScriptObject* object, bool version8, player::MATRIX* out) {
  static constexpr const char* kLinear[] = {"a", "b", "d", "e"};
  int32_t words[4];
  for (int i = 0; i < 4; ++i) {
    double v = 0;
    if (!numberNamed(calls, object, kLinear[i], &v)) return false;
    words[i] = version8 ? player::floatToWord(squareScaleFloat(v)) : squareScaleFixed(v);
  }
  double g = 0, h = 0;
  if (!numberNamed(calls, object, "g", &g) || !numberNamed(calls, object, "h", &h)) return false;
  *out = {words[0],
          words[1],
          words[2],
          words[3],
          truncateSaturated(g * kGradientTwipsPerPixel),
          truncateSaturated(h * kGradientTwipsPerPixel),
          version8 ? player::kFloatForm : player::kFixedForm};
  return true;
}

}  // namespace

bool gradientMatrixFromObject(ClassicNatives& natives, ScriptObject* object, bool version8,
                              const player::MATRIX& identity, player::MATRIX* out) {
  *out = identity;
  ClassicCalls& calls = natives.calls();
  HeldAtom held;
  ScriptAtom::setObject(held.atom, object, calls.services());
  if (scaledMatrixFromScript(natives, held.atom, out, kGradientTwipsPerPixel)) return true;
  *out = identity;
  if (ScriptProperty* type = object->findVariableNamed("matrixType")) {
    HeldAtom value;
    ScriptAtom::assign(value.atom, type->valueAtom());
    player::PlumoString text;
    calls.atomToPlumoString(value.atom, text);
    if (!text.equalsText("box")) return false;
    return boxMatrix(calls, object, version8, out);
  }
  return nineCoefficientMatrix(calls, object, version8, out);
}

}  // namespace classic
