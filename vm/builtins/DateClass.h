// DateClass: the class object of `Date`. Calling it gives the current time
// as text; constructing reads no argument as now, one argument as a date
// text or a time value, and two to seven as local calendar fields. Its
// statics Date.parse and Date.UTC are its natives.
//
// Invariant: the prototype is a DateObject whose value is NaN, and every
// instance this class makes is a DateObject with a clipped value.
#pragma once

#include <cstdint>

#include "vm/core/objects/ClassClosure.h"

namespace velmora {

class DateObject;

class DateClass final : public ClassClosure {
 public:
  explicit DateClass(VTable* cvtable);

  // Date(...): the current time as text (the full form); arguments ignored.
  Atom call(int32_t argc, Atom* argv) override;
  // new Date(...).
  Atom construct(int32_t argc, Atom* argv) override;
  // A DateObject at the current time.
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  // A new instance with the value (already clipped).
  DateObject* newDate(double value);

  // Date$/parse: the value's text read as a date, not clipped.
  double parse(Atom value);
  // Date$/UTC: the fields (the thunk supplies date 1 and zero time fields)
  // as a UTC time value, clipped; rest arguments are neither read nor
  // converted.
  double UTC(Atom year, Atom month, Atom date, Atom hours, Atom minutes, Atom seconds, Atom ms,
             const Atom* rest, uint32_t restCount);
};

}  // namespace velmora
