// The Date class object: call, construct and the static natives.
//
// Invariant: arguments are converted to numbers once each, in order, before
// any instance is made, so a throwing valueOf leaves nothing half made.
#include "vm/builtins/DateClass.h"

#include <limits>

#include "vm/builtins/DateObject.h"
#include "vm/builtins/DateText.h"
#include "vm/builtins/DateValues.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"

namespace velmora {

namespace {

// The value of `new Date(one)`: a string is read as a date text, anything
// else converted to a number.
double valueOfOneArgument(Atom one) {
  if (atomIsString(one)) return timeClip(parseDateString(static_cast<String*>(atomPtr(one))));
  return timeClip(atomToNumber(one));
}

// The value of the calendar fields in args (year and month first; the day
// defaults to 1, the rest to 0; more than seven are ignored).
double valueOfFields(const Atom* args, int32_t count, bool utc) {
  double fields[7] = {0, 0, 1, 0, 0, 0, 0};
  for (int32_t i = 0; i < count && i < 7; ++i) fields[i] = atomToNumber(args[i]);
  double t = 0;
  makeDateValue(t, fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], utc);
  return timeClip(t);
}

}  // namespace

DateClass::DateClass(VTable* cvtable) : ClassClosure(cvtable) {
  ClassClosure* objectClass = Toplevel::objectClassOf(toplevel());
  ScriptObject* objectPrototype = objectClass ? objectClass->prototypePtr() : nullptr;
  setPrototype(DateObject::create(instanceVTable(), objectPrototype, std::numeric_limits<double>::quiet_NaN())
                   ->asAtom());
}

Atom DateClass::call(int32_t, Atom*) {
  return dateTextString(core(), currentTimeValue(), kDateTextFull)->asAtom();
}

Atom DateClass::construct(int32_t argc, Atom* argv) {
  double value = 0;
  if (argc == 0) value = currentTimeValue();
  else if (argc == 1) value = valueOfOneArgument(argv[1]);
  else value = valueOfFields(argv + 1, argc, false);
  return newDate(value)->asAtom();
}

ScriptObject* DateClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return DateObject::create(ivtable, prototype, currentTimeValue());
}

DateObject* DateClass::newDate(double value) {
  return DateObject::create(instanceVTable(), prototypeForInstances(), value);
}

double DateClass::parse(Atom value) { return parseDateString(atomToString(core(), value)); }

double DateClass::UTC(Atom year, Atom month, Atom date, Atom hours, Atom minutes, Atom seconds, Atom ms,
                      const Atom*, uint32_t) {
  const Atom fields[7] = {year, month, date, hours, minutes, seconds, ms};
  return valueOfFields(fields, 7, true);
}

}  // namespace velmora
