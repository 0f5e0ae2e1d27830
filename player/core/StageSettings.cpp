// The player's side of the stage's window settings, the mouse and the
// multitouch input mode (see CorePlayer.h): the frame-rate replacement that
// restarts the frame timing, the mouse's visibility handed to the platform
// cursor, the input mode that the platform's input kinds admit, and this
// platform's gesture list.
#include "player/core/CorePlayer.h"

namespace {

// The gestures this platform's stage view recognises, in the order scripts
// see them.
constexpr const char* kGestureNames[] = {"gestureZoom",         "gesturePan",         "gestureRotate",
                                         "gestureTwoFingerTap", "gesturePressAndTap", "gestureSwipe"};

}  // namespace

void CorePlayer::setRootFrameRate(double rate, double intervalMs) {
  const bool timing = m_playing;
  if (timing) stopFrameClock();
  m_movies.setFrameRate(m_rootPlayer, rate, intervalMs);
  if (timing) startFrameClock();
}

bool CorePlayer::setMouseVisible(bool visible) {
  const bool wasVisible = !m_mouseHidden;
  m_mouseHidden = !visible;
  // No view here computes a cursor of its own: the platform gets the code
  // of the visibility (0 hidden, 1 shown).
  setPlatformCursor(visible ? 1 : 0);
  return wasVisible;
}

bool CorePlayer::setInputMode(int32_t mode) {
  if (mode != 0 && !(inputModeFlags(0) & mode)) return false;
  m_inputMode = mode;
  return true;
}

void CorePlayer::loadGestureList() { setGestureList({std::begin(kGestureNames), std::end(kGestureNames)}); }
