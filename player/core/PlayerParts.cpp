// The parts of the player its own services use (see the header).
#include "player/core/PlayerParts.h"

#include "player/core/CorePlayer.h"

namespace player {

PlayerParts::PlayerParts(CorePlayer& player)
    : player(player),
      listed(player),
      gc(player.collector()),
      state(player.state()),
      globals(player.globals()),
      securityContexts(player.securityContexts()),
      requests(player.requests()),
      requestsPlatform(player),
      embedding(player.embedding()),
      loadStreams(player.ownLoadStreamsPart()),
      fileDialogs(player.fileDialogs()) {}

}  // namespace player
