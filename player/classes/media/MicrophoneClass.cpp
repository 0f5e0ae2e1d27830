// The refused instance creation of Microphone (see MicrophoneClass.h).
#include "player/classes/media/MicrophoneClass.h"

#include "player/classes/core/PlayerToplevel.h"

namespace velmora {

ScriptObject* MicrophoneClass::createInstance(VTable*, ScriptObject*) {
  // The null-argument check applied to a null value always raises.
  static_cast<PlayerToplevel*>(toplevel())->checkNullArgument(kNullObjectAtom, "Microphone Disabled");
  return nullptr;
}

}  // namespace velmora
