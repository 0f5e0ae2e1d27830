// The platform player's tick (see the header).
#include "host/shell/PlatformPlayer.h"

#include "player/core/CoreEntry.h"
#include "player/core/CorePlayer.h"

namespace shell {

void PlatformPlayer::tick(const std::function<void()>& network) {
  player::enterCore(&corePlayer(), [&] {
    drainInputEvents();
    corePlayer().playTick(true);
    afterTick();
    if (network) network();
  });
}

}  // namespace shell
