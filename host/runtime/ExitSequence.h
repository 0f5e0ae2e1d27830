// The application's exit sequence. NativeApplication's exit closes every
// window still open and leaves the rest to the closes: when the last one
// has closed, the application object's cancelable "exiting" event goes
// out, and unless a listener cancels it the exit finishes. With no window
// open the exit finishes at once. The exit code the application gave is
// kept and is the one the exit finishes with (the process's status); a
// window closed by itself finishes, if at all, with the code kept so far
// (0 at first).
//
// Invariant: the exit finishes at most once through the host (the run-once
// teardown answers the later ones); a cancelled exit leaves the application
// running and the exit sequence over.
#pragma once

#include <cstdint>
#include <vector>

namespace coreplayer {
class Window;
}

namespace runtime {

class ExitSequence {
 public:
  // What the sequence asks of the runtime.
  class Host {
   public:
    virtual ~Host() = default;
    // The application's windows, open or closed.
    virtual std::vector<coreplayer::Window*> applicationWindows() = 0;
    // Whether the application exits once its last window has closed.
    virtual bool autoExit() { return true; }
    // A window's close leaves its objects unreachable: the player's
    // collector collects in full at its next scope change.
    virtual void requestCollection() = 0;
    // Dispatches the cancelable "exiting" event; true when a listener
    // cancelled it.
    virtual bool dispatchExiting() = 0;
    // The exit is over: the application ends with the code.
    virtual void finishExit(int32_t code) = 0;
  };

  explicit ExitSequence(Host& host) : m_host(host) {}

  // NativeApplication's exit with its code.
  void exitApplication(int32_t code);
  // A window of the application has closed: the player's collector is asked
  // for a full collection, whether or not the exit goes on.
  void windowClosed();

  int32_t exitCode() const { return m_exitCode; }
  // Between an exit's start and its finish or cancel.
  bool exiting() const { return m_exiting; }

 private:
  void finish();

  Host& m_host;
  int32_t m_exitCode = 0;
  bool m_exiting = false;
};

}  // namespace runtime
