// The record of the player's parts (see the header), made once by the player.
#include "player/core/PlayerParts.h"

#include "player/core/CorePlayer.h"

namespace player {

// The parameter hides the member of the same name, so each initialiser reads the constructed
// player directly. The members listed, security and requestsPlatform are the player itself seen
// through other types, and version and displayProperties name one object. The pointers gc and
// globals are copied here, so a later change of the player's own pointers would not show in the
// record. Members are initialised in the order the header declares them, whatever the order of
// this list.
PlayerParts::PlayerParts(CorePlayer& player)
    : player(player),
      listed(player),
      platform(player.platform()),
      gc(player.collector()),
      state(player.state()),
      version(player.displayProperties()),
      globals(player.globals()),
      security(player),
      securityContexts(player.securityContexts()),
      requests(player.requests()),
      requestsPlatform(player),
      embedding(player.embedding()),
      loadStreams(player.ownLoadStreamsPart()),
      fileDialogs(player.fileDialogs()),
      capabilities(player.capabilities()),
      currentWindow(player.currentWindow()),
      pointer(player.pointer()),
      keys(player.keys()),
      render(player.renderSettings()),
      stage(player.stage()),
      displayProperties(player.displayProperties()),
      scriptRun(player.scriptRun()),
      runControl(player.runControl()),
      clock(player.clock()),
      displays(player.displays()),
      movies(player.movies()),
      classicNames(player.classicNames()),
      clipEventNames(player.clipEventNames()),
      intervals(player.intervals()),
      windows(player.windows()),
      menus(player.menus()),
      listeners(player.listeners()),
      soundActivity(player.soundActivity()),
      profiler(player.profiler()),
      profilerSeam(player.profilerService()),
      crossDomainCache(player.crossDomainCache()),
      lock(player.playerLock()) {}

}  // namespace player
