// The stage settings (see StageSettings.h): the mouse's visibility handed
// to the platform cursor, the input mode that the platform's input kinds
// admit, the gesture list and this platform's gestures.
#include "player/core/StageSettings.h"

#include <iterator>

namespace player {

namespace {

// The gestures this platform's stage view recognises, in the order scripts
// see them.
constexpr const char* kGestureNames[] = {"gestureZoom",         "gesturePan",         "gestureRotate",
                                         "gestureTwoFingerTap", "gesturePressAndTap", "gestureSwipe"};

}  // namespace

void StagePlatform::loadGestureList(StageSettings& stage) {
  stage.setGestureList({std::begin(kGestureNames), std::end(kGestureNames)});
}

bool StageSettings::setMouseVisible(bool visible) {
  const bool wasVisible = !m_mouseHidden;
  m_mouseHidden = !visible;
  // No view here computes a cursor of its own: the platform gets the code
  // of the visibility (0 hidden, 1 shown).
  m_platform.setPlatformCursor(visible ? 1 : 0);
  return wasVisible;
}

bool StageSettings::setInputMode(int32_t mode) {
  if (mode != 0 && !(m_platform.inputModeFlags(0) & mode)) return false;
  m_inputMode = mode;
  return true;
}

std::vector<std::string> StageSettings::supportedGestures() {
  if (m_gestures.empty() && (m_platform.inputModeFlags(0) & 2)) m_platform.loadGestureList(*this);
  return m_gestures;
}

void StageSettings::setSupportedGestures(const std::vector<std::string>& names) {
  m_gestures = names;
  m_platform.setInputModeFlag(2, !names.empty());
}

}  // namespace player
