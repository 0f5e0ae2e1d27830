// Date instances and their natives.
//
// Invariant: the setters convert their arguments strictly in order and
// stop at the first NaN or infinity, so a valueOf of a later argument never
// runs once the date has become invalid.
#include "vm/builtins/DateObject.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "vm/builtins/DateText.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"

namespace velmora {

DateObject::DateObject(VTable* ivtable, ScriptObject* delegate, double value)
    : ScriptObject(ivtable, delegate), m_value(value) {}

DateObject::~DateObject() { m_value = 0; }

DateObject* DateObject::create(VTable* ivtable, ScriptObject* delegate, double value) {
  return ScriptObject::createSized<DateObject>(ivtable, ivtable, delegate, value);
}

double DateObject::setTime(double value) {
  m_value = timeClip(value);
  return m_value;
}

double DateObject::get(int32_t index) { return dateFieldRead(this, index); }

String* DateObject::toText(int32_t kind) { return dateTextString(core(), m_value, kind); }

String* DateObject::formatDebugName(AvmCore* c) {
  char address[24];
  std::snprintf(address, sizeof address, ">@%llx", static_cast<unsigned long long>(asAtom()));
  String* text = c->concatOrNull(c->newStringFromLatin1("<"), toText(kDateTextFull));
  return c->concatOrNull(text, c->newStringFromLatin1(address));
}

double dateFieldSet(DateObject* date, int32_t code, const Atom* argv, uint32_t argc) {
  constexpr double kKeep = std::numeric_limits<double>::quiet_NaN();
  // Year, month, date, hours, minutes, seconds, milliseconds: 1 to 7.
  double fields[8] = {kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep, kKeep};
  const int32_t first = std::abs(code);
  const bool utc = code < 0;
  for (uint32_t i = 0; i < argc && first + int32_t(i) <= 7; ++i) {
    const double value = atomToNumber(argv[i]);
    if (!std::isfinite(value)) {
      // The date becomes invalid at once.
      date->valueCell() = std::numeric_limits<double>::quiet_NaN();
      return date->value();
    }
    fields[first + int32_t(i)] = value;
  }
  if (first <= 3) return setDateFields(date->valueCell(), fields[1], fields[2], fields[3], utc);
  return setTimeFields(date->valueCell(), fields[4], fields[5], fields[6], fields[7], utc);
}

double dateFieldRead(DateObject* date, int32_t index) { return dateFieldGet(date->value(), index); }

String* dateTextString(AvmCore* core, double t, int32_t kind) {
  char16_t buffer[kDateTextCapacity];
  int32_t length = 0;
  formatDateText(t, kind, buffer, length);
  return String::createUtf16(core, {buffer, size_t(length)});
}

}  // namespace velmora
