// The sound-transform instances (see SoundTransformClasses.h).
#include "binding/media/SoundTransformClasses.h"

namespace velmora {

ScriptObject* SoundTransformClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<SoundTransformObject>(ivtable, ivtable, prototype);
}

}  // namespace velmora
