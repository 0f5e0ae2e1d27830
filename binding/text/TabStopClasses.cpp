// The tab-stop instances (see TabStopClasses.h).
#include "binding/text/TabStopClasses.h"

#include "gc/barriers/WriteBarrier.h"

namespace velmora {

TabStopObject::~TabStopObject() {
  gc::releaseRCPointer(&m_decimalAlignmentToken);
  m_decimalAlignmentToken = nullptr;
}

ScriptObject* TabStopClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<TabStopObject>(ivtable, ivtable, prototype);
}

}  // namespace velmora
