// FilterArguments: the typed reader through which the filters are built
// from a script's argument list. The classic layer implements it over its
// values, so this layer never sees a script value; each filter's script
// constructor reads its arguments by position and keeps its defaults for
// the ones not passed.
//
// Invariant: every read answers a plain value whatever the argument holds
// (a missing array reads as length 0, a missing element as 0).
#pragma once

#include <cstdint>
#include <string>

#include "render/geometry/Geometry.h"

namespace render {

class FilterMapBitmap;

class FilterArguments {
 public:
  // The number of arguments passed.
  virtual int32_t count() const = 0;
  // The argument by the script's number conversion, its integer conversion
  // (ToInt32 of the number) and its boolean conversion.
  virtual double number(int32_t index) = 0;
  virtual int32_t integer(int32_t index) = 0;
  virtual bool boolean(int32_t index) = 0;
  // An angle argument in degrees, reduced by the remainder of 360 and
  // turned into radians.
  virtual double angleRadians(int32_t index) = 0;
  // The argument's text, for the type names compared exactly.
  virtual std::string text(int32_t index) = 0;
  // An array argument: its length (0 when it is no array) and its elements
  // by the number and integer conversions (0 past the length).
  virtual int32_t arrayLength(int32_t index) = 0;
  virtual double arrayNumber(int32_t index, int32_t element) = 0;
  virtual int32_t arrayInteger(int32_t index, int32_t element) = 0;

  // A bitmap-data argument's map input (null when it is none), and a point
  // argument's integer x and y (false, out unchanged, when it is none).
  virtual FilterMapBitmap* mapBitmap(int32_t /*index*/) { return nullptr; }
  virtual bool point(int32_t /*index*/, player::SPOINT* /*out*/) { return false; }

  bool has(int32_t index) const { return index < count(); }

 protected:
  ~FilterArguments() = default;
};

}  // namespace render
