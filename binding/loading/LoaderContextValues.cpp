// The loader-context reads (see LoaderContextValues.h).
#include "binding/loading/LoaderContextValues.h"

#include "library/player/playerAbc/system/SystemClasses.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/loading/LoadingSecurity.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace p = abc::player;

double jpegLoaderContextDeblockingFilter(PlayerToplevel* toplevel, Atom context) {
  auto* core = PlayerAvmCore::of(toplevel->core());
  PlayerCodeContext* running = toplevel->currentCodeContext();
  PlayerLoadingSecurity own;
  LoadingSecurity& security = LoadingSecurity::of(core, own);
  if (!running || security.movieVersion(running->securityContext) < 10) return 0;
  double value = 0;
  runProtected(
      core,
      [&] {
        if (!toplevel->isInstanceOfClassId(context, p::cls::JPEGLoaderContext)) return;
        value = atomToNumber(toplevel->getPublicProperty(context, "deblockingFilter"));
      },
      [&](Exception*) { value = 0; });
  return value;
}

}  // namespace velmora
