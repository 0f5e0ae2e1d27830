// coreplayer::Window: the platform-neutral record of a window that the
// player and the script's NativeWindow talk to. A platform derives from it
// (the host shell's ZVWindow) and decides what a move, a resize or a close
// does; the base keeps the options, the counted references (the script
// window, the menu) and the geometry helpers every platform shares.
//
// Invariants: the script window is held counted and is the one object that
// hears "closing" and "close"; the closed callback runs at most once, when
// the platform reports the window closed. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gc/collector/GCObject.h"
#include "player/window/WindowInitOptions.h"

class CorePlayer;

namespace player {
class Menu;
class StageView;
}  // namespace player

namespace coreplayer {

// A rectangle of whole pixels, edges inclusive of xmin/ymin.
struct WindowRect {
  int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  bool operator==(const WindowRect&) const = default;
};

struct WindowSize {
  double width = 0.0, height = 0.0;
  bool operator==(const WindowSize&) const = default;
};

struct WindowPixelSize {
  int32_t width = 0, height = 0;
  bool operator==(const WindowPixelSize&) const = default;
};

// What a window tells its script object (NativeWindow's native side).
class WindowScript {
 public:
  // "closing"; true when a listener prevented the default (only a
  // cancelable event can be prevented).
  virtual bool dispatchClosing(bool cancelable) = 0;
  // "close", not cancelable.
  virtual void dispatchClose() = 0;

 protected:
  ~WindowScript() = default;
};

class Window : public gc::RCObject, public WindowInitOptions {
 public:
  using ClosedCallback = void (*)(Window*);

  // The view is the host's and outlives the window.
  Window(CorePlayer* player, player::StageView* view, ClosedCallback closed);
  ~Window() override;

  CorePlayer* player() const { return m_player; }
  player::StageView* view() const { return m_view; }

  // ---- requests and queries a platform answers ----
  virtual void close() = 0;
  virtual bool isClosed() = 0;
  virtual void activate() = 0;
  virtual bool isActive() = 0;
  virtual std::u16string title() = 0;
  virtual void setTitle(std::u16string_view title) = 0;
  virtual WindowSize minSize() = 0;
  virtual void setMinSize(WindowSize size) = 0;
  virtual WindowSize maxSize() = 0;
  virtual void setMaxSize(WindowSize size) = 0;
  // The maximum size as whole pixels (ToInt32 of each).
  WindowPixelSize maxSizeInPixels();
  virtual WindowRect bounds() = 0;
  virtual void setBounds(const WindowRect& bounds) = 0;
  // Joins the window to the platform's system window with the options.
  virtual void attach(const WindowInitOptions& options) = 0;
  virtual void setHidden(bool hidden) = 0;
  // Whether the window may close: asks the script window with a cancelable
  // "closing" (true without one).
  virtual bool mayClose();
  // The platform reports the window closed.
  virtual void closed() = 0;
  virtual void show() = 0;

  // ---- the base's geometry: move or resize one edge, then setBounds ----
  void setX(int32_t x);
  void setY(int32_t y);
  void setWidth(int32_t width);
  void setHeight(int32_t height);

  // ---- the base's state ----
  player::Menu* menu() const { return m_menu; }
  void setMenu(player::Menu* menu);
  // Shown or hidden; the base records it for the player and the script.
  virtual void changeVisibility(bool visible) { m_visible = visible; }
  bool visible() const { return m_visible; }
  // Whether "move" or "moving" listeners are registered on the script
  // window; the base keeps the answer, a platform may watch it.
  virtual void setMoveListeners(bool present) { m_moveListeners = present; }
  bool moveListeners() const { return m_moveListeners; }
  bool flag() const { return m_flag; }
  void setFlag(bool flag) { m_flag = flag; }

  // The script window (counted) and its event side, both null or both set.
  gc::RCObject* scriptWindow() const { return m_scriptWindow; }
  WindowScript* scriptEvents() const { return m_scriptEvents; }
  void setScriptWindow(gc::RCObject* object, WindowScript* events);

 protected:
  // Tells the player's callback, once.
  void notifyClosed();

 private:
  CorePlayer* m_player;  // the owner; not counted
  player::StageView* m_view;
  gc::RCObject* m_scriptWindow = nullptr;  // counted
  WindowScript* m_scriptEvents = nullptr;
  ClosedCallback m_closedCallback;
  player::Menu* m_menu = nullptr;  // through the write barrier
  bool m_flag = true;
  bool m_visible = false;
  bool m_moveListeners = false;
};

}  // namespace coreplayer
