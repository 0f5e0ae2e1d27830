// The classic player's side of the AMF0 codec.
#include "classic/sharedobjects/AmfValueHost.h"

#include "classic/calls/ClassicCalls.h"
#include "classic/calls/ScriptConversions.h"
#include "classic/globals/ClassicGlobalObjects.h"
#include "classic/values/ClassicDate.h"
#include "classic/values/ScriptObject.h"

namespace classic {

// The host keeps no state beyond the three references it was built with, so the calls, global
// objects and registry must outlive it; objects are made through them, and constructors run
// through callConstructor.
ClassicPlayerServices& ClassicAmfHost::services() { return m_calls.services(); }

int32_t ClassicAmfHost::movieVersion() { return m_calls.services().codeVersion(); }

void ClassicAmfHost::nameAtom(ScriptAtom& out, const char* text) { out = m_calls.nameAtom(text); }

ScriptObject* ClassicAmfHost::newPlainObject() { return newScriptObject(m_calls.services(), 0); }

ScriptObject* ClassicAmfHost::newArray() { return m_objects.newArrayObject(); }

ScriptObject* ClassicAmfHost::newDate(double t) {
  ScriptObject* date = newScriptObject(m_calls.services(), 0);
  // The class is set first, then the same object is turned into a date holding the time value.
  m_objects.setObjectClass(date, "Date", false);
  makeDateObject(date, t);
  return date;
}

void ClassicAmfHost::runGlobalConstructor(const char* className, ScriptObject* object) {
  // The class is set before the lookup, so the object keeps it even when no global of that name
  // exists or the global is not callable; the constructor is then skipped without an error.
  m_objects.setObjectClass(object, className, false);
  ScriptObject* global = m_objects.globalObject();
  ScriptProperty* record = global ? global->findVariableNamed(className) : nullptr;
  ScriptObject* constructor = record ? objectOfAtom(record->value) : nullptr;
  if (constructor && object->isCallable(record->value)) callConstructor(constructor, object);
}

ScriptObject* ClassicAmfHost::registeredClass(const char* className) {
  return m_registry.registeredClass(m_calls.services().currentSecurityContext(), className);
}

void ClassicAmfHost::callConstructor(ScriptObject* constructor, ScriptObject* object) {
  HeldAtom result;
  m_calls.callFunction(constructor, object, {}, result.atom);
}

}  // namespace classic
