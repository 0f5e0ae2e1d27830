// CurrentWindow: the player's current window, the one the level loads
// attach to and the requests and the render settings ask about (none: the
// main window), and the display list whose stage a window a script opens
// shows. A window that closes while it is current stops being it.
#pragma once

namespace coreplayer {
class Window;
}

namespace player {

class DisplayList;
struct PlayerState;

class CurrentWindow {
 public:
  explicit CurrentWindow(const PlayerState& state) : m_state(state) {}
  CurrentWindow(const CurrentWindow&) = delete;
  CurrentWindow& operator=(const CurrentWindow&) = delete;

  coreplayer::Window* window() const { return m_window; }
  void set(coreplayer::Window* window) { m_window = window; }
  // The list a new window's stage shows: the main display list.
  DisplayList* displayList() const;
  // The closed callback of the windows scripts open: the window is no
  // longer its player's current one.
  static void forgetClosed(coreplayer::Window* window);

 private:
  const PlayerState& m_state;
  coreplayer::Window* m_window = nullptr;
};

}  // namespace player
