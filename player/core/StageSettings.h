// StageSettings: the player's part that keeps the stage's window settings,
// the mouse and the multitouch input mode: the full-screen source
// rectangle, permission and grants, the render mode, the mouse's
// visibility and the cursor kind that scripts chose, the input mode that
// the platform's input kinds admit, and the gesture names the content may
// ask for. What only the platform can do (the platform cursor, its input
// kinds and gesture list) is the StagePlatform's, which the platform player
// implements; the settings never reach the player itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/geometry/Geometry.h"

namespace player {

class StageSettings;
namespace test {
class TestPlayer;
}

// The platform's side of the stage settings. The base answers are this
// platform's: touch points and gestures, its six gestures.
class StagePlatform {
 public:
  // The input kinds' bits: touch events, gesture events.
  static constexpr int32_t kTouchInput = 1, kGestureInput = 2;

  virtual ~StagePlatform() = default;
  virtual void setPlatformCursor(int32_t cursor) = 0;
  // The platform's input kinds (kTouchInput | kGestureInput here).
  virtual int32_t inputModeFlags(int32_t) { return kTouchInput | kGestureInput; }
  // Fills the settings' gesture list with the platform's gestures.
  virtual void loadGestureList(StageSettings& stage);
  virtual void setInputModeFlag(int32_t /*bit*/, bool /*on*/) {}
};

class StageSettings {
 public:
  static constexpr int32_t kMaxTouchPoints = 5;

  explicit StageSettings(StagePlatform& platform) : m_platform(platform) {}
  StageSettings(const StageSettings&) = delete;
  StageSettings& operator=(const StageSettings&) = delete;

  // The full-screen source rectangle in pixels; all kEmptyCoord when unset.
  const SRECT& fullScreenSourceRect() const { return m_fullScreenSourceRect; }
  void setFullScreenSourceRect(const SRECT& rect) { m_fullScreenSourceRect = rect; }
  // The platform's permission of full screen, and the grant flags the
  // player raises while handlers of a granted user action run.
  void setAllowFullScreen(bool value) { m_allowFullScreen = value; }
  bool allowFullScreen() const { return m_allowFullScreen; }
  bool fullScreenGranted() const { return m_fullScreenGrants != 0; }
  void setFullScreenGrants(uint8_t grants) { m_fullScreenGrants = grants; }
  int32_t renderMode() const { return m_renderMode; }
  // The mouse's visibility (the previous one is answered) and the cursor
  // that scripts chose: 0 auto, 1 arrow, 2 button, 3 hand, 4 ibeam. This
  // platform shows no cursor.
  bool setMouseVisible(bool visible);
  bool mouseHidden() const { return m_mouseHidden; }
  bool supportsCursor() const { return false; }
  int32_t cursorKind() const { return m_cursorKind; }
  void setCursorKind(int32_t kind) { m_cursorKind = kind; }
  // The multitouch input mode: 0 none, 1 touch points, 2 gestures. Mode 0
  // is always accepted; 1 and 2 only when the platform's input kinds have
  // their bit, else the mode stays as it was.
  int32_t inputMode() const { return m_inputMode; }
  bool setInputMode(int32_t mode);
  // The platform's input kinds (StagePlatform::kTouchInput, kGestureInput).
  int32_t inputModeFlags(int32_t which) { return m_platform.inputModeFlags(which); }
  // The gesture names the content may ask for: the settings' list, filled
  // first by the platform's loadGestureList when it is empty and the
  // platform's input mode has its gesture bit (2); empty when there is
  // none. Setting an empty list empties the settings' and clears the
  // platform's bit, any other sets both.
  std::vector<std::string> supportedGestures();
  void setSupportedGestures(const std::vector<std::string>& names);
  void setGestureList(std::vector<std::string> names) { m_gestures = std::move(names); }

 private:
  friend class test::TestPlayer;

  StagePlatform& m_platform;
  bool m_allowFullScreen = false;
  uint8_t m_fullScreenGrants = 0;
  SRECT m_fullScreenSourceRect{kEmptyCoord, kEmptyCoord, kEmptyCoord, kEmptyCoord};
  bool m_mouseHidden = false;
  int32_t m_cursorKind = 0;
  int32_t m_inputMode = 0;
  int32_t m_renderMode = 0;  // 4: rendered through OpenGL ES
  std::vector<std::string> m_gestures;
};

}  // namespace player
