// The print job's instance creation (see the header).
#include "binding/printing/PrintJobClasses.h"

namespace velmora {

ScriptObject* PrintJobClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<PrintJobObject>(ivtable, ivtable, prototype);
}

}  // namespace velmora
