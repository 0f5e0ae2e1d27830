// The refused instance creation of Camera and Microphone (see CaptureClasses.h).
#include "player/classes/media/CaptureClasses.h"

#include "player/classes/core/PlayerToplevel.h"

namespace velmora {

ScriptObject* CaptureDisabledClass::createInstance(VTable*, ScriptObject*) {
  // The null-argument check applied to a null value always raises.
  static_cast<PlayerToplevel*>(toplevel())->checkNullArgument(kNullObjectAtom, m_disabledText);
  return nullptr;
}

}  // namespace velmora
