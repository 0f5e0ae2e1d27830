// The input-method class object's construction guard (see IMEClasses.h).
#include "binding/system/IMEClasses.h"

#include "vm/core/traits/VTable.h"

namespace velmora {

ScriptObject* IMEClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  if (!m_constructOK) throwCannotInstantiate(this);
  m_constructOK = 0;
  return ScriptObject::createSized<IMEObject>(ivtable, ivtable, prototype);
}

}  // namespace velmora
