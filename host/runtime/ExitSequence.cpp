// The application's exit sequence. See ExitSequence.h.
#include "host/runtime/ExitSequence.h"

#include "player/window/Window.h"

namespace runtime {

void ExitSequence::exitApplication(int32_t code) {
  m_exitCode = code;
  m_exiting = true;
  // The windows are collected first: a close may change the list.
  const std::vector<coreplayer::Window*> windows = m_host.applicationWindows();
  bool closedOne = false;
  for (coreplayer::Window* window : windows) {
    if (!window || window->isClosed()) continue;
    window->close();
    closedOne = true;
  }
  // The last window's close finishes the exit.
  if (closedOne) return;
  finish();
}

void ExitSequence::windowClosed() {
  const bool autoExit = m_host.autoExit();
  bool open = false;
  for (coreplayer::Window* window : m_host.applicationWindows()) open |= window && !window->isClosed();
  m_host.requestCollection();
  if (!autoExit || open) return;
  const bool cancelled = m_host.dispatchExiting();
  if (cancelled) {
    m_exiting = false;
    return;
  }
  finish();
}

void ExitSequence::finish() {
  m_exiting = false;
  m_host.finishExit(m_exitCode);
}

}  // namespace runtime
