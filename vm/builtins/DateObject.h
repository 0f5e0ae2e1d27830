// DateObject: the native instance of `Date`, one time value after the
// object part, and the natives that read and write it: valueOf, the field
// getters, the field setters (dateFieldSet), _setTime, _get (dateFieldRead)
// and _toString.
//
// Invariant: the value is NaN (an invalid date) or a clipped time value;
// every store goes through timeClip or the clipping setters of DateValues.
#pragma once

#include <cstdint>

#include "vm/builtins/DateValues.h"
#include "vm/core/objects/ScriptObject.h"

namespace velmora {

class DateObject;

// Converts the arguments to consecutive fields from the one the setter code
// names (never past milliseconds) and rebuilds the date's value with them;
// a NaN argument makes the date invalid at once, before the later arguments
// are converted. Returns the new value.
double dateFieldSet(DateObject* date, int32_t code, const Atom* argv, uint32_t argc);
// dateFieldGet of the date's value; the number is passed on unchecked.
double dateFieldRead(DateObject* date, int32_t index);

class DateObject final : public ScriptObject {
 public:
  DateObject(VTable* ivtable, ScriptObject* delegate, double value);
  ~DateObject() override;

  // An instance sized by the instance traits.
  static DateObject* create(VTable* ivtable, ScriptObject* delegate, double value);

  double value() const { return m_value; }
  // The cell the field writers rebuild in place.
  double& valueCell() { return m_value; }

  // Date/valueOf; the getters read one DateField each (Date/getTime the
  // time value itself).
  double valueOf() { return m_value; }
  template <int32_t kField>
  double getField() {
    return dateFieldGet(m_value, kField);
  }
  // Date/_setFullYear ... Date/_setUTCMilliseconds: the setter code names
  // the first field (1 year ... 7 milliseconds), negative for UTC.
  template <int32_t kSetterCode>
  double setFields(const Atom* argv, uint32_t argc) {
    return dateFieldSet(this, kSetterCode, argv, argc);
  }
  // Date/_setTime: stores and returns the clipped value.
  double setTime(double value);
  // Date/_get: the field by its number, unchecked.
  double get(int32_t index);
  // Date/_toString: the text of the kind (a DateTextKind).
  String* toText(int32_t kind);

  // "<", the full text, ">@" and the object's atom in hexadecimal.
  String* formatDebugName(AvmCore* core) override;

 private:
  double m_value;
};

// The text of a time value in one of the forms as a new String.
String* dateTextString(AvmCore* core, double t, int32_t kind);

}  // namespace velmora
