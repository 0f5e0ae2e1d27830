// RenderSettings: what the scripts set of the player's rendering beside the
// stage's own settings (StageSettings.h): the colour correction with the
// platform's colour profile, the redraw-region outlines, and the render
// right after the current event that a script asks for (updateAfterEvent).
// It draws a display list's pending dirty regions through the list's view,
// for the request and for the player's tick. The player owns the one part.
//
// Invariant: the colour profile is asked of the platform at most once (the
// state stays 0 until then); the update request is cleared by the render
// that takes it.
#pragma once

#include <cstdint>

namespace player {

class DisplayList;
class PlayerDisplayLists;
class PlayerPlatform;
class CurrentWindow;
class StageSettings;
struct PlayerState;

class RenderSettings {
 public:
  // window is the player's current window.
  RenderSettings(PlayerPlatform& platform, const StageSettings& stage, PlayerDisplayLists& displays,
                 const PlayerState& state, const CurrentWindow& window)
      : m_platform(platform), m_stage(stage), m_displays(displays), m_state(state), m_window(window) {}
  RenderSettings(const RenderSettings&) = delete;
  RenderSettings& operator=(const RenderSettings&) = delete;

  // Colour correction: the mode 0 to 2 (another value, or the mode already
  // set, changes nothing; a change redraws the stage of a player with a
  // window), the colour profile's state (0 not asked, 1 no colour
  // management; asked now when it was not) and the default.
  int32_t colorCorrectionMode() const { return m_colorCorrectionMode; }
  void setColorCorrectionMode(int32_t mode);
  int32_t colorProfileState();
  bool colorCorrectionDefaultOn() const { return m_colorCorrectionDefaultOn; }

  // The redraw-region outlines: while they are shown, every render pass
  // outlines the rectangle it drew in its display list's outline colour.
  // The colour (ARGB) goes to every display list of the player; turning
  // the outlines off repaints every stage, so none stays on screen.
  void setRedrawRegionColor(uint32_t color);
  void showRedrawRegions(bool on);
  bool showsRedrawRegions() const { return m_showRedrawRegions; }

  // A script asked for a render right after the current event
  // (updateAfterEvent). The code that dispatched the event then renders
  // the view of the target's display list (null: the main one) at once
  // and clears the request.
  void requestUpdateAfterEvent() { m_updateAfterEvent = true; }
  bool updateAfterEventRequested() const { return m_updateAfterEvent; }
  void renderAfterEventIfRequested(DisplayList* list);

  // The list's view draws its pending dirty regions now (none: no view).
  void updateScreen(DisplayList* list);

 private:
  void ensureColorProfile();

  PlayerPlatform& m_platform;
  const StageSettings& m_stage;
  PlayerDisplayLists& m_displays;
  const PlayerState& m_state;
  const CurrentWindow& m_window;
  void* m_colorProfile = nullptr;
  int32_t m_colorProfileState = 0;
  int32_t m_colorCorrectionMode = 0;
  bool m_colorCorrectionDefaultOn = false;
  bool m_showRedrawRegions = false;
  bool m_updateAfterEvent = false;
};

}  // namespace player
