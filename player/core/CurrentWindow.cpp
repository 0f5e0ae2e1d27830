// The player's current window (see the header).
#include "player/core/CurrentWindow.h"

#include "player/core/CorePlayer.h"
#include "player/core/PlayerState.h"
#include "player/window/Window.h"

namespace player {

DisplayList* CurrentWindow::displayList() const { return m_state.displayList; }

void CurrentWindow::forgetClosed(coreplayer::Window* window) {
  CorePlayer* player = window->player();
  if (player && player->currentWindow().window() == window) player->currentWindow().set(nullptr);
}

}  // namespace player
