// The Math class object: the clock-seeded generator and the one- and
// two-Number natives over the platform's math functions and MathUtils.
//
// Invariant: every native is a pure function of its arguments except
// random, which steps only this class object's own generator.
#include "vm/builtins/MathClass.h"

#include <cmath>

#include "base/MathUtils.h"

namespace velmora {

MathClass::MathClass(VTable* cvtable) : ClassClosure(cvtable) { m_random.seedFromClock(); }

Atom MathClass::call(int32_t, Atom*) { raise(ErrorClass::kTypeError, kMathNotAFunction); }

Atom MathClass::construct(int32_t, Atom*) { raise(ErrorClass::kTypeError, kMathNotAConstructor); }

double MathClass::abs(double x) { return base::mathAbs(x); }
double MathClass::acos(double x) { return std::acos(x); }
double MathClass::asin(double x) { return std::asin(x); }
double MathClass::atan(double x) { return std::atan(x); }
double MathClass::ceil(double x) { return std::ceil(x); }
double MathClass::cos(double x) { return std::cos(x); }
double MathClass::exp(double x) { return std::exp(x); }
double MathClass::floor(double x) { return std::floor(x); }
double MathClass::log(double x) { return std::log(x); }
double MathClass::round(double x) { return base::mathRound(x); }
double MathClass::sin(double x) { return std::sin(x); }
double MathClass::sqrt(double x) { return std::sqrt(x); }
double MathClass::tan(double x) { return std::tan(x); }
double MathClass::atan2(double y, double x) { return std::atan2(y, x); }
double MathClass::pow(double x, double y) { return base::numberPow(x, y); }
double MathClass::min2(double x, double y) { return base::mathMinPair(x, y); }
double MathClass::max2(double x, double y) { return base::mathMaxPair(x, y); }

}  // namespace velmora
