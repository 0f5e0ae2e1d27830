// The refused secure socket (see SecureSocketClasses.h).
#include "binding/net/SecureSocketClasses.h"

#include "binding/core/PlayerErrorIds.h"
#include "binding/data/DataIO.h"
#include "library/player/playerAbc/system/ErrorClasses.h"

namespace velmora {

ScriptObject* SecureSocketClass::createInstance(VTable*, ScriptObject*) {
  throwPlayerClassError(toplevel(), abc::player::cls::IllegalOperationError, kFeatureAvailableTimeError);
}

}  // namespace velmora
