// The player's current window and the further windows' lists (see the
// header).
#include "player/core/CurrentWindow.h"

#include "player/core/CorePlayer.h"
#include "player/core/PlayerDisplayLists.h"
#include "player/core/PlayerScriptCore.h"
#include "player/core/PlayerState.h"
#include "player/display/DisplayList.h"
#include "player/window/Window.h"

namespace player {

DisplayList* CurrentWindow::displayList() const { return m_state.displayList; }

DisplayList* CurrentWindow::openWindowList(CorePlayer& player) {
  if (!m_state.displayLists) return nullptr;
  DisplayList* list = m_displays.createWindowDisplayList(player);
  if (list) m_state.displayLists->add(list);
  return list;
}

void CurrentWindow::closeWindowList(coreplayer::Window* window) {
  if (!window || !window->view()) return;
  DisplayList* shown = nullptr;
  m_state.forEachDisplayList([&](DisplayList* list) {
    if (list != m_state.displayList && m_displays.stageView(list) == window->view()) shown = list;
  });
  dropWindowList(shown);
}

void CurrentWindow::dropWindowList(DisplayList* list) {
  if (!list || list == m_state.displayList || !m_state.displayLists) return;
  if (SObject* root = list->root()) {
    // Removal events may run scripts that change the tree: the first
    // child is found again each time.
    while (SObject* child = root->firstChild()) {
      if (!list->removeObject(child, true)) break;
    }
  }
  m_scripts.forgetDisplayList(list);
  m_state.displayLists->remove(list);
  m_displays.release(list);
}

void CurrentWindow::forgetClosed(coreplayer::Window* window) {
  CorePlayer* player = window->player();
  if (!player) return;
  if (player->currentWindow().window() == window) player->currentWindow().set(nullptr);
  player->currentWindow().closeWindowList(window);
}

}  // namespace player
