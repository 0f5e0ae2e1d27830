// The classic services of the text classes (see TextScriptSeams.h).
#include "binding/text/TextScriptSeams.h"

#include "base/Check.h"
#include "classic/values/ScriptAtom.h"
#include "binding/core/PlayerAvmCore.h"
#include "player/core/PlayerClassicNames.h"
#include "player/core/PlayerParts.h"
#include "player/core/PlayerState.h"

namespace velmora {

// Resolves the classic services and the player-wide movie afresh at each call and caches neither.
// Seams offered by the core's operations win, and the player's own parts answer only when there
// are none.
classic::ClassicPlayerServices& classicServicesOf(PlayerAvmCore* core) {
  classic::ClassicPlayerServices* services = nullptr;
  if (TextScriptSeams* seams = core->operations().textSeams(*core)) {
    services = seams->classicServices(*core);
  } else {
    // The cast yields null when the names object does not also implement the services, so the
    // check below covers this branch and a null from the seams alike.
    services = dynamic_cast<classic::ClassicPlayerServices*>(&core->parts().classicNames);
  }
  PLUMO_CHECK(services);
  return *services;
}

player::ScriptPlayer* playerWideMovieOf(PlayerAvmCore* core) {
  if (TextScriptSeams* seams = core->operations().textSeams(*core)) return seams->playerWideMovie(*core);
  return core->parts().state.rootMovie;
}

}  // namespace velmora
