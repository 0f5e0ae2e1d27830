// The classic Math object and the global number tests (id 200): twenty
// functions of the first one or two arguments, each writing one number or
// Boolean. Only the first two arguments take part; a missing one is NaN.
//
// Invariant: every index answers a value (NaN for an unlisted index); only
// random changes state, the player's generator, stepped on the player's
// thread.
#include <cmath>
#include <iterator>

#include "classic/natives/ClassicNatives.h"
#include "classic/natives/NativeConversions.h"
#include "player/util/NumericHelpers.h"

namespace classic {

namespace {

enum MathIndex : int32_t {
  kAbs = 0,
  kMin,
  kMax,
  kSin,
  kCos,
  kAtan2,
  kTan,
  kExp,
  kLog,
  kSqrt,
  kRound,
  kRandom,
  kFloor,
  kCeil,
  kAtan,
  kAsin,
  kAcos,
  kPow,
  kIsNaN,
  kIsFinite,
};

#define PLUMO_MATH_UNARY(f) [](double v) { return std::f(v); }
// The functions of one operand, by index.
double (*const kUnary[])(double) = {
    nullptr,
    nullptr,
    nullptr,
    PLUMO_MATH_UNARY(sin),
    PLUMO_MATH_UNARY(cos),
    nullptr,
    PLUMO_MATH_UNARY(tan),
    PLUMO_MATH_UNARY(exp),
    PLUMO_MATH_UNARY(log),
    PLUMO_MATH_UNARY(sqrt),
    nullptr,
    nullptr,
    PLUMO_MATH_UNARY(floor),
    PLUMO_MATH_UNARY(ceil),
    PLUMO_MATH_UNARY(atan),
    PLUMO_MATH_UNARY(asin),
    PLUMO_MATH_UNARY(acos),
};
#undef PLUMO_MATH_UNARY

double minOrMax(int32_t argc, double x, double y, bool min) {
  if (argc == 0) return min ? player::makePositiveInfinity() : -player::makePositiveInfinity();
  if (std::isnan(x) || std::isnan(y)) return player::makeNaN();
  if (min) return y > x ? x : y;
  return y < x ? x : y;
}

}  // namespace

void mathNatives(ClassicNativeCall* call) {
  ClassicNatives& natives = *call->player;
  ClassicCalls& calls = natives.calls();
  const double x = call->argc > 0 ? nativeNumber(calls, call->argv[0]) : player::makeNaN();
  const double y = call->argc > 1 ? nativeNumber(calls, call->argv[1]) : player::makeNaN();
  const int32_t index = call->methodIndex;
  double result = player::makeNaN();
  switch (index) {
    case kAbs:
      result = std::fabs(x);
      break;
    case kMin:
    case kMax:
      result = minOrMax(call->argc, x, y, index == kMin);
      break;
    case kAtan2:
      result = std::atan2(x, y);
      break;
    case kRound:
      result = player::roundHalfUp(x);
      break;
    case kRandom:
      result = double(player::randomNext(natives.randomState())) * 0x1p-31;
      break;
    case kPow:
      result = std::pow(x, y);
      break;
    case kIsNaN:
      ScriptAtom::setBoolean(call->result, std::isnan(x));
      return;
    case kIsFinite:
      ScriptAtom::setBoolean(call->result, std::isfinite(x));
      return;
    default:
      if (index >= 0 && index < int32_t(std::size(kUnary)) && kUnary[index]) result = kUnary[index](x);
      break;
  }
  ScriptAtom::setNumber(call->result, result, natives.services());
}

}  // namespace classic
