// The window base: the counted references it keeps and the geometry that
// every platform shares.
#include "player/window/Window.h"

#include "gc/barriers/WriteBarrier.h"
#include "player/core/PlatformMenus.h"
#include "vm/core/values/AtomConversions.h"

namespace coreplayer {

// Keeps the window's shared state and builds moves and resizes from the platform's own bounds and
// setBounds: each setter reads the current rectangle, changes it and hands it back whole.
Window::Window(CorePlayer* player, player::StageView* view, ClosedCallback closed)
    : m_player(player), m_view(view), m_closedCallback(closed) {
  startCounting();
}

Window::~Window() {
  m_menu = nullptr;
  gc::releaseRCPointer(&m_scriptWindow);
  m_scriptEvents = nullptr;
  m_view = nullptr;
  static_cast<WindowInitOptions&>(*this) = WindowInitOptions();
}

WindowPixelSize Window::maxSizeInPixels() {
  const WindowSize size = maxSize();
  return {velmora::doubleToInt32(size.width), velmora::doubleToInt32(size.height)};
}

bool Window::mayClose() {
  if (!m_scriptEvents) return true;
  // dispatchClosing returns true when a listener prevented the close, hence the negation.
  return !m_scriptEvents->dispatchClosing(true);
}

void Window::setX(int32_t x) {
  WindowRect rect = bounds();
  // xmax moves before xmin is overwritten, because the shift needs the old xmin: 10 to 110 moved
  // to x 30 becomes 30 to 130.
  rect.xmax += x - rect.xmin;
  rect.xmin = x;
  setBounds(rect);
}

void Window::setY(int32_t y) {
  WindowRect rect = bounds();
  rect.ymax += y - rect.ymin;
  rect.ymin = y;
  setBounds(rect);
}

void Window::setWidth(int32_t width) {
  WindowRect rect = bounds();
  rect.xmax = rect.xmin + width;
  setBounds(rect);
}

void Window::setHeight(int32_t height) {
  WindowRect rect = bounds();
  rect.ymax = rect.ymin + height;
  setBounds(rect);
}

void Window::setMenu(player::Menu* menu) { gc::writeBarrier(&m_menu, menu); }

void Window::setScriptWindow(gc::RCObject* object, WindowScript* events) {
  gc::writeBarrierRC(&m_scriptWindow, object);
  // Dropping the object drops the events too, keeping both null together.
  m_scriptEvents = object ? events : nullptr;
}

void Window::notifyClosed() {
  ClosedCallback callback = m_closedCallback;
  // Cleared before the call, so a nested notifyClosed cannot run the callback twice.
  m_closedCallback = nullptr;
  if (callback) callback(this);
}

}  // namespace coreplayer
