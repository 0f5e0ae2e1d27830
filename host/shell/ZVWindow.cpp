// The host's window, its closer and the application's run-once teardown.
#include "host/shell/ZVWindow.h"

#include "gc/collector/GC.h"
#include "gc/heap/HeapEntry.h"
#include "gc/roots/GCRoot.h"
#include "player/core/CorePlayer.h"

namespace shell {

bool ApplicationTeardown::run(int32_t code) {
  if (m_done) return false;
  m_done = true;
  if (m_teardown) m_teardown(code);
  return true;
}

void WindowIdleClose::close() {
  if (!m_window) return;
  CorePlayer* player = m_window->player();
  if (player && player->isMemoryAborted()) {
    player->abortHook();
    return;
  }
  ZVWindow* window = m_window;
  gc::heapEnter([window] {
    if (coreplayer::WindowScript* script = window->scriptEvents()) script->dispatchClosing(false);
    window->closed();
  });
}

ZVWindow::ZVWindow(CorePlayer* player, player::StageView* view, ClosedCallback closed, const WindowHost& host)
    : Window(player, view, closed), m_host(host), m_closer(std::make_shared<WindowIdleClose>(this)) {
  if (m_host.registry) m_host.registry->add(this);
}

ZVWindow::~ZVWindow() {
  if (m_host.registry) m_host.registry->remove(this);
  m_closer->setWindow(nullptr);
  m_closer.reset();
  m_closed = m_closing = m_hidden = false;
  m_attached = false;
}

void ZVWindow::close() {
  if (m_closed || m_closing) return;
  m_closing = true;
  if (m_host.teardown.inSystemInitiatedExitSequence()) {
    m_closer->close();
    return;
  }
  m_host.timers.scheduleOnce(0.0, [closer = m_closer] { closer->close(); });
}

void ZVWindow::activate() {
  if (m_closed || m_closing || !m_attached) return;
  m_host.systemWindow.makeKeyAndVisible();
}

coreplayer::WindowSize ZVWindow::maxSize() {
  return {double(m_host.screen.width), double(m_host.screen.height)};
}

coreplayer::WindowRect ZVWindow::bounds() {
  const coreplayer::DeviceScreenProfile& screen = m_host.screen;
  const int32_t bar = screen.statusBarHidden ? 0 : screen.statusBarHeight;
  return {0, screen.width, 0, screen.height - bar};
}

void ZVWindow::attach(const coreplayer::WindowInitOptions& options) {
  static_cast<coreplayer::WindowInitOptions&>(*this) = options;
  m_attached = true;
  changeVisibility(true);
}

void ZVWindow::closed() {
  m_closed = true;
  gc::GC* collector = gc::GC::gcOf(this);
  {
    // Nothing refers to a closed window, and its "close" listeners and the
    // closed hook may collect (a closed window asks for a collection, which
    // runs as the exit's next core entry enters the collector): the window
    // is a root until its own step is done.
    const ZVWindow* self = this;
    gc::GCRoot closing(collector, &self, sizeof self);
    if (coreplayer::WindowScript* script = scriptEvents()) script->dispatchClose();
    notifyClosed();
    if (m_host.registry && m_host.registry->closedHook) m_host.registry->closedHook();
  }
  collector->collect(true);
}

void ZVWindow::show() {
  if (!m_hidden) changeVisibility(true);
}

void ZVWindow::hide() {
  if (!m_hidden) changeVisibility(false);
}

}  // namespace shell
