// CurrentWindow: the player's current window, the one the level loads
// attach to and the requests and the render settings ask about (none: the
// main window), the display list whose stage the first window a script
// opens shows, and the further windows' own display lists: each is made by
// the display lists' seam, walked with the player's lists (its enterFrame
// and render passes) while its window is open, and freed when that window
// closes. A window that closes while it is current stops being it.
//
// Invariant: a further list is known by its stage view, which is its
// window's view; the main list is never one of them.
#pragma once

namespace coreplayer {
class Window;
}

class CorePlayer;

namespace player {

class DisplayList;
class PlayerDisplayLists;
class PlayerScriptCore;
struct PlayerState;

class CurrentWindow {
 public:
  CurrentWindow(const PlayerState& state, PlayerDisplayLists& displays, PlayerScriptCore& scripts)
      : m_state(state), m_displays(displays), m_scripts(scripts) {}
  CurrentWindow(const CurrentWindow&) = delete;
  CurrentWindow& operator=(const CurrentWindow&) = delete;

  coreplayer::Window* window() const { return m_window; }
  void set(coreplayer::Window* window) { m_window = window; }
  // The list the first window's stage shows: the main display list.
  DisplayList* displayList() const;
  // A further window's own display list with a fresh root stage node,
  // registered among the player's lists; null when the platform makes none.
  DisplayList* openWindowList(CorePlayer& player);
  // The further list that the window shows goes: its children leave the
  // stage (their removal events run), the objects registered for its frame
  // events hear them as objects off a stage do, and the list leaves the
  // player's lists and is freed (its root, collected later, names it no
  // more). Nothing for the main window or a window without a list of its
  // own.
  void closeWindowList(coreplayer::Window* window);
  // The same for a further list by itself (one whose window was never made).
  void dropWindowList(DisplayList* list);
  // The closed callback of the windows scripts open: the window is no
  // longer its player's current one, and its own list goes.
  static void forgetClosed(coreplayer::Window* window);

 private:
  const PlayerState& m_state;
  PlayerDisplayLists& m_displays;
  PlayerScriptCore& m_scripts;
  coreplayer::Window* m_window = nullptr;
};

}  // namespace player
