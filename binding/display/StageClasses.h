// StageObject, the native half of plumo.display.Stage: the root container
// of a window's display list and the script face of the window's settings.
// The settings live where the player keeps them: the layout word, the
// explicit stage size, the context-menu and focus-rectangle bytes, the
// keyboard focus and the render requests on the display list (the window);
// quality, frame rate, colour correction, the full-screen source rectangle
// and the full-screen permission on the player; the display state, the
// screen and content sizes and the orientation on the host view
// (player::StageView), which the stage reaches through the player.
//
// Invariants: every member that its table marks guarded runs the owner
// check first (SecurityError #2070 when the running code may not reach the
// root movie's security context), before any argument check; a refused or
// rejected call changes nothing; without a view the stage answers as a
// normal window of zero size in the default orientation.
#pragma once

#include <cstdint>
#include <span>

#include "binding/core/PlayerToplevel.h"
#include "binding/display/ContainerClasses.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/display/Stage.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/geom/Rectangle.h"

namespace player {
class DisplayList;
class StageView;
}  // namespace player

namespace velmora {

class StageObject final : public ContainerObject {
 public:
  static constexpr uint32_t kClassId = velmora::abc::player::cls::Stage;
  // The simulated full-screen size.
  static constexpr uint32_t kSimulatedWidth = 320, kSimulatedHeight = 480;

  // ArgumentError #2012 unless the player constructs it natively, or for a
  // script class derived from Stage directly.
  StageObject(VTable* ivtable, ScriptObject* prototype);

  // ---- the owner check ----
  void requireOwnerPermissions();

  // ---- layout ----
  String* scaleMode();
  // #2007, #2008 naming "scaleMode"; a changed mode is stored and laid out.
  void setScaleMode(String* value);
  // The letters T, B, L, R of the set bits, in that order.
  String* align();
  // #2007; the letters L, R, T, B in either case add their bits, others
  // are skipped; a change is stored and laid out.
  void setAlign(String* value);

  // ---- display state ----
  String* displayState();
  // #2007, #2008 naming "displayState"; #2152 when full screen is not
  // permitted; then the view is told.
  void setDisplayStateNative(String* value);
  // IllegalOperationError #3200 without an open native window.
  void desktopSetDisplayState(String* value);
  String* simulatedDisplayState() { return requireOwnerThen<String*>(nullptr); }
  void setSimulatedDisplayState(String*) { requireOwnerPermissions(); }

  // ---- quality and frame rate ----
  String* quality();
  // #2007; the name ignoring case; an unknown name changes nothing.
  void setQuality(String* value);
  double frameRate();
  // Clamped to 0.01 to 1000 frames a second; NaN is ignored.
  void setFrameRate(double value);

  // ---- sizes ----
  int32_t stageWidth();
  int32_t stageHeight();
  // A value of 0 or less is ignored, and the size is kept while full screen.
  void setStageWidth(int32_t value);
  void setStageHeight(int32_t value);
  uint32_t fullScreenWidth();
  uint32_t fullScreenHeight();
  uint32_t simulatedFullScreenWidth() { return requireOwnerThen(kSimulatedWidth); }
  uint32_t simulatedFullScreenHeight() { return requireOwnerThen(kSimulatedHeight); }
  // Null when unset, else a new Rectangle in pixels.
  ScriptObject* fullScreenSourceRect();
  // Null or an inverted rectangle unsets it; edges rounded to pixels.
  void setFullScreenSourceRect(ScriptObject* value);
  ScriptObject* simulatedFullScreenSourceRect();
  void setSimulatedFullScreenSourceRect(ScriptObject*) {}

  // ---- colour correction ----
  String* colorCorrection();
  // #2007, #2008 naming "colorCorrection".
  void setColorCorrection(String* value);
  String* colorCorrectionSupport();

  // ---- window bytes ----
  AotBool showDefaultContextMenu();
  // A change is stored and sent to the host as "FSCommand:showmenu".
  void setShowDefaultContextMenu(AotBool value);
  AotBool stageFocusRect();
  void setStageFocusRect(AotBool value);

  // ---- focus (no owner check) ----
  // Null without a focus holder or when the running code may not reach it.
  ScriptObject* focus();
  void setFocus(ScriptObject* value) { assignFocus(value, nullptr); }
  void assignFocus(ScriptObject* object, String* direction);
  AotBool isFocusInaccessible();

  // ---- render requests and the child list (no owner check) ----
  void invalidate();
  // SecurityError #2047 for a child the running code may not reach; null
  // without error when no child stands at the index.
  ScriptObject* removeChildAt(int32_t index);
  // The same check on both children; nothing when either index is empty.
  void swapChildrenAt(int32_t index1, int32_t index2);

  // ---- the window, the renderer and the orientation (no owner check) ----
  ScriptObject* nativeWindow();
  void setNativeWindow(ScriptObject* window);
  AotBool wmodeGPU();
  String* orientation();
  String* deviceOrientation();
  void setOrientationName(String* value);
  // "landscape" applies rotatedRight, any other name the default.
  void setAspectRatio(String* value);
  AotBool autoOrients();
  String* codecCapability(uint32_t, String*, String*) { return nullptr; }

  // The window whose settings this stage shows: its node's display list,
  // else the player's main one.
  player::DisplayList* window() const;

 private:
  template <class T>
  T requireOwnerThen(T value) {
    requireOwnerPermissions();
    return value;
  }
  player::StageView* view() const;
  // #2007 naming the property for null.
  void checkNotNull(String* value, const char* name);
  // The number of the name in the table: #2007 for null, #2008 for a
  // name outside it, both naming the property.
  int32_t acceptedValue(std::span<const EnumName> names, const char* property, String* value);
  // The interned name of the number, or null.
  String* nameOf(std::span<const EnumName> names, int32_t number);
  // The stage size of one axis (the getters' rule).
  int32_t stageSize(bool height);
  void resizeStage(int32_t width, int32_t height);
  // #2047 naming the method when the child at the index is out of the
  // running code's reach.
  void checkChildAccess(player::SObject* node, const char* method);
  // The child node at the index, or null.
  player::SObject* childNodeAt(int32_t index);
  String* orientationName(int32_t orientation);
};

class StageClass final : public PlayerClassClosure {
 public:
  explicit StageClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
  AotBool supportsOrientationChange() { return true; }
};

}  // namespace velmora
