// The refused instance creation of Camera and Microphone (see CaptureClasses.h).
#include "binding/media/CaptureClasses.h"

#include "binding/core/PlayerToplevel.h"

namespace velmora {

ScriptObject* CaptureDisabledClass::createInstance(VTable*, ScriptObject*) {
  // The null-argument check applied to a null value always raises.
  static_cast<PlayerToplevel*>(toplevel())->checkNullArgument(kNullObjectAtom, m_disabledText);
  return nullptr;
}

}  // namespace velmora
