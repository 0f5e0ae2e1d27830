// MathClass: the class object of `Math`, which holds the state of the
// generator behind Math.random and binds the Math natives as its members.
// Math can be neither called nor constructed (TypeError 1075 / 1076), and
// its class object has no prototype.
//
// Invariant: the generator state is seeded from the clock when the class
// object is made; seedRandom replaces the seed (tests fix it that way).
#pragma once

#include <cstdint>

#include "base/RandomState.h"
#include "vm/core/objects/ClassClosure.h"

namespace velmora {

class MathClass final : public ClassClosure {
 public:
  explicit MathClass(VTable* cvtable);

  Atom call(int32_t argc, Atom* argv) override;
  Atom construct(int32_t argc, Atom* argv) override;

  void seedRandom(uint32_t seed) { m_random.seed(seed); }
  const base::RandomState& randomState() const { return m_random; }

  // The natives of one or two Numbers.
  double random() { return base::nextRandom(m_random); }
  double abs(double x);
  double acos(double x);
  double asin(double x);
  double atan(double x);
  double ceil(double x);
  double cos(double x);
  double exp(double x);
  double floor(double x);
  double log(double x);
  double round(double x);
  double sin(double x);
  double sqrt(double x);
  double tan(double x);
  double atan2(double y, double x);
  double pow(double x, double y);
  double min2(double x, double y);
  double max2(double x, double y);

 private:
  base::RandomState m_random;
};

}  // namespace velmora
