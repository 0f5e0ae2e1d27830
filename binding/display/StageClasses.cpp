// The Stage natives (see StageClasses.h). The enumerated settings compare
// their names exactly; only quality names ignore case. The owner check asks
// whether the running code's security context may reach the root movie's
// (SecurityContext::canAccessStageOwner): code without a context may not.
#include "binding/display/StageClasses.h"

#include <cmath>
#include <string>

#include "library/player/playerAbc/system/ErrorClasses.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/geom/GeometryConversions.h"
#include "player/core/FrameClock.h"
#include "player/core/PlayerDisplayLists.h"
#include "player/core/PlayerParts.h"
#include "player/core/PlayerPlatform.h"
#include "player/core/PlayerState.h"
#include "player/core/RenderSettings.h"
#include "player/core/StageSettings.h"
#include "player/core/StageView.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/PlayerSecurity.h"
#include "player/security/SecurityContext.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/Utf8Text.h"

namespace velmora {

namespace p = abc::player;

namespace {

// The table values are the stored ones: the scale mode's layout bits, the
// display state, the colour-correction mode, the orientation.
constexpr EnumName kScaleModes[] = {{"showAll", 0}, {"noBorder", 1}, {"exactFit", 2}, {"noScale", 3}};
// displayState() derives these numbers from the view, and setDisplayStateNative tests for 0 and 2
// directly, so renumbering an entry means changing both.
constexpr EnumName kDisplayStates[] = {{"normal", 0}, {"fullScreen", 1}, {"fullScreenInteractive", 2}};
constexpr EnumName kColorCorrections[] = {{"default", 0}, {"on", 1}, {"off", 2}};
// The position of a name is its player::StageOrientation number, so the order must match that
// enumeration. "unknown" has to stay last, because setOrientationName leaves the last entry out of
// its search.
constexpr const char* kOrientations[] = {"default", "upsideDown", "rotatedLeft", "rotatedRight", "unknown"};

// The alignment letters in the getter's order, with their layout bits.
constexpr struct {
  char letter;
  int32_t bit;
} kAlignLetters[] = {{'T', player::kAlignTop},
                     {'B', player::kAlignBottom},
                     {'L', player::kAlignLeft},
                     {'R', player::kAlignRight}};
// Covers only the alignment part of the word shared with the scale mode, so either setting can be
// replaced without disturbing the other.
constexpr int32_t kAlignMask =
    player::kAlignLeft | player::kAlignRight | player::kAlignTop | player::kAlignBottom;

// The frame-rate clamps: the rate and the frame interval in milliseconds.
constexpr double kLowestRate = 0.01, kLowestRateInterval = 100000.0;
// Each interval is 1000 divided by its rate: 1000 / 0.01 is 100000 and 1000 / 1000 is 1. A changed
// rate needs its interval changed too.
constexpr double kHighestRate = 1000.0, kHighestRateInterval = 1.0;

// The render mode of the GPU.
constexpr int32_t kGpuRenderMode = 4;

}  // namespace

StageObject::StageObject(VTable* ivtable, ScriptObject* prototype) : ContainerObject(ivtable, prototype) {
  // Both checks can raise, and they run after the base constructor has finished.
  PlayerAvmCore::of(core())->checkNativeConstruction(toplevel(), traits());
  checkInstantiable(kClassId);
}

// ---- shared steps ----

player::DisplayList* StageObject::window() const {
  // Callers use the result without a null test, so the player's main list must exist whenever the
  // stage has no node or its node has no list.
  player::DisplayList* own = coreObject() ? coreObject()->getDisplayList() : nullptr;
  return own ? own : playerCore()->parts().state.displayList;
}

// The view is looked up again on each call and may be null, so callers test it before use.
player::StageView* StageObject::view() const { return playerCore()->parts().displays.stageView(window()); }

void StageObject::requireOwnerPermissions() {
  player::SecurityContext* caller = currentSecurityContext();
  // Returning normally is the only sign of permission; a refusal leaves through the error below,
  // so callers put this call before any reading or writing. The error carries the caller's URL
  // first, then the root movie's.
  if (caller && caller->canAccessStageOwner()) return;
  AvmCore* c = core();
  toplevel()->throwErrorOfClass(ErrorClass::kSecurityError, kSecuritySandboxViolationCallerError,
                                securityContextUrl(c, caller),
                                securityContextUrl(c, playerCore()->parts().security.rootSecurityContext()));
}

void StageObject::checkNotNull(String* value, const char* name) {
  // Needed by the setters that parse their text themselves, align and quality; the table-based
  // setters get their null error from acceptedValue.
  if (!value) toplevel()->throwTypeError(kNullParameterError, core()->internLatin1(name));
}

int32_t StageObject::acceptedValue(std::span<const EnumName> names, const char* property, String* value) {
  return static_cast<PlayerToplevel*>(toplevel())->checkEnumString(names, property, value);
}

String* StageObject::nameOf(std::span<const EnumName> names, int32_t number) {
  // With kScaleModes the number 2 gives "exactFit"; a number that is not in the table runs off the
  // end and gives null.
  for (const EnumName& entry : names) {
    if (entry.number == number) return core()->internLatin1(entry.name);
  }
  return nullptr;
}

// ---- layout ----

String* StageObject::scaleMode() {
  requireOwnerPermissions();
  return nameOf(kScaleModes, int32_t(window()->m_scaleModeAndAlign & player::kScaleModeMask));
}

void StageObject::setScaleMode(String* value) {
  requireOwnerPermissions();
  // The table number is also the bit pattern of the mode, so it goes into the word without
  // shifting and must fit inside kScaleModeMask.
  const uint32_t mode = uint32_t(acceptedValue(kScaleModes, "scaleMode", value));
  player::DisplayList* list = window();
  // Setting the current mode again ends here and causes no new layout.
  if ((list->m_scaleModeAndAlign & player::kScaleModeMask) == mode) return;
  list->m_scaleModeAndAlign = (list->m_scaleModeAndAlign & ~uint32_t(player::kScaleModeMask)) | mode;
  playerCore()->parts().displays.updateStageLayout(list, player::PlayerDisplayLists::kLayoutSettingChanged);
}

String* StageObject::align() {
  requireOwnerPermissions();
  std::string letters;
  // The table's order fixes the result, not the order in which a script wrote the letters: setting
  // "lt" reads back as "TL". With no bits set the result is an empty string.
  for (const auto& a : kAlignLetters) {
    if (window()->m_scaleModeAndAlign & uint32_t(a.bit)) letters += a.letter;
  }
  return core()->internLatin1(letters.c_str());
}

void StageObject::setAlign(String* value) {
  requireOwnerPermissions();
  checkNotNull(value, "align");
  // Starting from zero makes the new text replace the old alignment as a whole, so an empty string
  // clears all four bits. Opposite letters do not cancel: "TB" sets both.
  uint32_t bits = 0;
  for (int32_t i = 0; i < value->length(); ++i) {
    uint32_t unit = value->unitAt(i);
    // Folds lower case to upper case: 't' is 0x74 and becomes 0x54, 'T'. Other units above 0x60
    // are shifted too, but only the lower-case forms can land on a table letter.
    if (unit > 0x60) unit -= 0x20;
    for (const auto& a : kAlignLetters) {
      if (unit == uint32_t(a.letter)) bits |= uint32_t(a.bit);
    }
  }
  player::DisplayList* list = window();
  if ((list->m_scaleModeAndAlign & kAlignMask) == bits) return;
  // The mode bits outside the mask are carried over, and the word is complete before the layout
  // reads it.
  list->m_scaleModeAndAlign = (list->m_scaleModeAndAlign & ~uint32_t(kAlignMask)) | bits;
  playerCore()->parts().displays.updateStageLayout(list, player::PlayerDisplayLists::kLayoutSettingChanged);
}

// ---- display state ----

String* StageObject::displayState() {
  requireOwnerPermissions();
  player::StageView* v = view();
  int32_t state = 0;
  // Interactive full screen is asked about only once the view is known to be full screen; without
  // a view the state stays 0, "normal".
  if (v && v->isFullScreen()) state = v->isFullScreenInteractive() ? 2 : 1;
  return nameOf(kDisplayStates, state);
}

void StageObject::setDisplayStateNative(String* value) {
  requireOwnerPermissions();
  const int32_t state = acceptedValue(kDisplayStates, "displayState", value);
  // This platform never shows a settings dialog (#2151).
  PlayerAvmCore& avm = *playerCore();
  // Going back to "normal" skips every permission test, so a script that passes the owner check
  // can leave full screen even when entering is not allowed.
  if (state != 0) {
    player::SecurityContext* caller = currentSecurityContext();
    const bool privileged = caller && caller->isApplicationOrRuntimeDomain();
    const bool blocked =
        avm.parts().globals && avm.parts().globals->fullScreenFlagForNonApplicationContent(caller);
    // Entering needs full screen to be allowed, the caller not to be blocked, and either a
    // privileged caller or a granted permission. Privilege replaces only the grant: it does not
    // help when full screen is disallowed or blocked.
    if (!avm.parts().stage.allowFullScreen() || blocked ||
        !(privileged || avm.parts().stage.fullScreenGranted()))
      toplevel()->throwErrorOfClass(ErrorClass::kSecurityError, kFullScreenModeAllowedError);
  }
  // Without a view an accepted name has no effect and raises nothing.
  if (player::StageView* v = view()) v->setFullScreen(state != 0, state == 2);
}

void StageObject::desktopSetDisplayState(String* value) {
  // Checked here although setDisplayStateNative checks again, so that a caller without permission
  // gets the SecurityError before the closed-window error.
  requireOwnerPermissions();
  // No native window opens on this platform, so none is ever closed: the
  // field's presence stands for an open window.
  if (!subclassReference(kStageNativeWindow)) {
    auto* top = static_cast<PlayerToplevel*>(toplevel());
    playerCore()->throwPlayerError(top->getClassById(p::cls::IllegalOperationError),
                                   kPerformOperationClosedWindowError);
  }
  setDisplayStateNative(value);
}

// ---- quality and frame rate ----

String* StageObject::quality() {
  requireOwnerPermissions();
  const char* name = playerCore()->parts().clock.qualityName();
  // The clock may have no name for its quality, and the script then sees null.
  return name ? core()->internLatin1(name) : nullptr;
}

void StageObject::setQuality(String* value) {
  requireOwnerPermissions();
  checkNotNull(value, "quality");
  playerCore()->parts().clock.setQualityByName(toUtf8String(value).c_str());
}

// Reading the rate needs no owner permission; changing it does.
double StageObject::frameRate() { return playerCore()->parts().clock.rootFrameRate(); }

void StageObject::setFrameRate(double value) {
  requireOwnerPermissions();
  // NaN has to be caught first: it fails both comparisons below and would reach the clock as rate
  // and interval.
  if (std::isnan(value)) return;
  // A rate of 25 gives 40 milliseconds. For 0 the quotient is not usable, but the next branch
  // replaces it along with every negative rate's.
  double interval = 1000.0 / value;
  if (value <= 0) {
    value = kLowestRate;
    interval = kLowestRateInterval;
  } else if (value >= kHighestRate) {
    value = kHighestRate;
    interval = kHighestRateInterval;
  }
  playerCore()->parts().clock.setRootFrameRate(value, interval);
}

// ---- sizes ----

int32_t StageObject::stageSize(bool height) {
  player::DisplayList* list = window();
  const int32_t explicitSize = height ? list->m_stageHeightOverride : list->m_stageWidthOverride;
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  PlayerAvmCore& avm = *playerCore();
  // An override of 0 means none is set. Movies below version 10 do not see the override and get
  // the size worked out from the view.
  if (explicitSize != 0 && avm.parts().movies.movieVersion(top->currentScriptPlayer()) >= 10)
    return explicitSize;
  player::StageView* v = view();
  // Written as a negated comparison so that a zero, negative or NaN scale gives 0 instead of
  // reaching the division.
  if (!v || !(v->scaleFactor() > 0)) return 0;
  const double content = height ? v->contentHeight() : v->contentWidth();
  // Content pixels become stage units, rounded to the nearest with halves away from zero: 801 at
  // scale 2 is 400.5 and gives 401.
  return int32_t(std::lround(content / double(v->scaleFactor())));
}

int32_t StageObject::stageWidth() {
  requireOwnerPermissions();
  return stageSize(false);
}

int32_t StageObject::stageHeight() {
  requireOwnerPermissions();
  return stageSize(true);
}

void StageObject::resizeStage(int32_t width, int32_t height) {
  player::StageView* v = view();
  // Comes before any store, so a call made in full screen leaves the overrides as they were.
  if (v && v->isFullScreen()) return;
  player::DisplayList* list = window();
  // The overrides are kept even without a view, and they are in place before the view is resized
  // and the layout runs.
  list->m_stageWidthOverride = width;
  list->m_stageHeightOverride = height;
  if (v) v->resizeContent(width, height);
  playerCore()->parts().displays.updateStageLayout(list, player::PlayerDisplayLists::kLayoutSettingChanged);
}

void StageObject::setStageWidth(int32_t value) {
  requireOwnerPermissions();
  if (value <= 0) return;
  // Both axes are stored together, so the current height becomes explicit as well: on a 550 by 400
  // stage, setting the width to 800 stores 800 and 400. The owner check has already run, so
  // stageSize is called directly.
  resizeStage(value, stageSize(true));
}

void StageObject::setStageHeight(int32_t value) {
  requireOwnerPermissions();
  if (value <= 0) return;
  resizeStage(stageSize(false), value);
}

uint32_t StageObject::fullScreenWidth() {
  requireOwnerPermissions();
  player::StageView* v = view();
  return v ? v->screenWidth() : 0;
}

uint32_t StageObject::fullScreenHeight() {
  requireOwnerPermissions();
  player::StageView* v = view();
  return v ? v->screenHeight() : 0;
}

ScriptObject* StageObject::fullScreenSourceRect() {
  requireOwnerPermissions();
  const player::SRECT& r = playerCore()->parts().stage.fullScreenSourceRect();
  // An unset source rectangle is stored as an empty one, and scripts see it as null. Otherwise
  // edges turn into position and size: xmin 10 and xmax 110 give x 10 and width 100.
  if (player::rectIsEmpty(r)) return nullptr;
  return static_cast<PlayerToplevel*>(toplevel())
      ->newRectangle(r.xmin, r.ymin, r.xmax - r.xmin, r.ymax - r.ymin);
}

void StageObject::setFullScreenSourceRect(ScriptObject* value) {
  requireOwnerPermissions();
  constexpr player::SRECT kUnset{player::kEmptyCoord, player::kEmptyCoord, player::kEmptyCoord,
                                 player::kEmptyCoord};
  player::SRECT rect = kUnset;
  if (value) {
    rect = rectangleToPixelRect(static_cast<PlayerToplevel*>(toplevel()), value);
    // Only a truly inverted rectangle is unset here; one with xmin equal to xmax keeps its edges.
    if (rect.xmin > rect.xmax || rect.ymin > rect.ymax) rect = kUnset;
  }
  PlayerAvmCore& avm = *playerCore();
  // This must be a copy, because the setter on the next line overwrites the stored rectangle and
  // the comparison needs the old edges.
  const player::SRECT before = avm.parts().stage.fullScreenSourceRect();
  avm.parts().stage.setFullScreenSourceRect(rect);
  const bool changed = before.xmin != rect.xmin || before.xmax != rect.xmax || before.ymin != rect.ymin ||
                       before.ymax != rect.ymax;
  player::StageView* v = view();
  // Outside full screen the rectangle is only stored, with no layout run for it.
  if (changed && v && v->isFullScreen())
    avm.parts().displays.updateStageLayout(window(), player::PlayerDisplayLists::kLayoutSettingChanged);
}

ScriptObject* StageObject::simulatedFullScreenSourceRect() {
  requireOwnerPermissions();
  return static_cast<PlayerToplevel*>(toplevel())->newRectangle(0, 0, kSimulatedWidth, kSimulatedHeight);
}

// ---- colour correction ----

String* StageObject::colorCorrection() {
  requireOwnerPermissions();
  return nameOf(kColorCorrections, playerCore()->parts().render.colorCorrectionMode());
}

void StageObject::setColorCorrection(String* value) {
  requireOwnerPermissions();
  // The name is resolved before the call is made, so a rejected one raises while the old mode is
  // still in place.
  playerCore()->parts().render.setColorCorrectionMode(
      acceptedValue(kColorCorrections, "colorCorrection", value));
}

String* StageObject::colorCorrectionSupport() {
  PlayerAvmCore& avm = *playerCore();
  // State 1: the platform has no colour management.
  if (avm.parts().render.colorProfileState() == 1) return core()->internLatin1("unsupported");
  // Answers what happens by default on this platform, not the mode a script has set;
  // colorCorrection() gives that.
  return core()->internLatin1(avm.parts().render.colorCorrectionDefaultOn() ? "defaultOn" : "defaultOff");
}

// ---- window bytes ----

AotBool StageObject::showDefaultContextMenu() {
  requireOwnerPermissions();
  return window()->m_showDefaultContextMenu != 0;
}

void StageObject::setShowDefaultContextMenu(AotBool value) {
  requireOwnerPermissions();
  player::DisplayList* list = window();
  // Reducing the value to 0 or 1 keeps the comparison with the stored byte exact, so the host is
  // told only about real changes.
  const uint8_t byte = value ? 1 : 0;
  if (list->m_showDefaultContextMenu == byte) return;
  list->m_showDefaultContextMenu = byte;
  playerCore()->parts().platform.handleFSCommand("FSCommand:showmenu", byte ? "true" : "false");
}

AotBool StageObject::stageFocusRect() {
  requireOwnerPermissions();
  return window()->m_showFocusRect != 0;
}

void StageObject::setStageFocusRect(AotBool value) {
  requireOwnerPermissions();
  // Unlike the context-menu setting, this one is stored without telling the host or running a
  // layout.
  window()->m_showFocusRect = value ? 1 : 0;
}

// ---- focus ----

ScriptObject* StageObject::focus() {
  DisplayObject* holder = ofNode(window()->focusObject());
  if (!holder) return nullptr;
  player::SecurityContext* caller = currentSecurityContext();
  player::SecurityContext* target = holder->securityContext();
  // A holder without a security context is open to any caller, but once it has one, a caller
  // without a context is refused. The refusal is a plain null, the same as no focus;
  // isFocusInaccessible() tells the two apart.
  if (target && (!caller || !caller->canAccess(target, 1))) return nullptr;
  return holder;
}

void StageObject::assignFocus(ScriptObject* object, String*) {
  // Null, or an object without a node, passes a null node on to the list. Anything else must be a
  // DisplayObject, since the cast is not checked at run time.
  player::SObject* node = object ? static_cast<DisplayObject*>(object)->coreObject() : nullptr;
  window()->setFocus(node, player::DisplayList::kFocusByScript, true);
}

AotBool StageObject::isFocusInaccessible() {
  DisplayObject* holder = ofNode(window()->focusObject());
  // Uses the same access rule as focus(), so it is true just when focus() hides an existing
  // holder. The two must be changed together.
  if (!holder || !holder->securityContext()) return false;
  player::SecurityContext* caller = currentSecurityContext();
  return !caller || !caller->canAccess(holder->securityContext(), 1);
}

// ---- render requests and the child list ----

void StageObject::invalidate() { window()->requestRender(currentSecurityContext()); }

player::SObject* StageObject::childNodeAt(int32_t index) {
  // The index is tested while still signed, before the cast below. The node is then used without a
  // null test, which relies on numChildren() being 0 for a stage that has none.
  if (index < 0 || index >= numChildren()) return nullptr;
  return coreObject()->childArray()->items[uint32_t(index)];
}

void StageObject::checkChildAccess(player::SObject* node, const char* method) {
  DisplayObject* child = ofNode(node);
  player::SecurityContext* target = child ? child->securityContext() : nullptr;
  // An empty place in the script world, a child with no script object or no security context, has
  // nothing to protect and passes for any caller.
  if (!target) return;
  player::SecurityContext* caller = currentSecurityContext();
  // A caller without a context is refused as soon as the child has one.
  if (caller && caller->canAccess(target, 1)) return;
  AvmCore* c = core();
  toplevel()->throwErrorOfClass(ErrorClass::kSecurityError, kSecuritySandboxViolationAccessError,
                                c->internLatin1(method), securityContextUrl(c, caller),
                                securityContextUrl(c, target));
}

ScriptObject* StageObject::removeChildAt(int32_t index) {
  player::SObject* node = childNodeAt(index);
  if (!node) return nullptr;
  // Runs before the base class touches the list, so a refused removal leaves the child where it
  // was.
  checkChildAccess(node, "Stage.removeChildAt");
  return ContainerObject::removeChildAt(index);
}

void StageObject::swapChildrenAt(int32_t index1, int32_t index2) {
  player::SObject* first = childNodeAt(index1);
  player::SObject* second = childNodeAt(index2);
  if (!first || !second) return;
  checkChildAccess(first, "Stage.swapChildrenAt");
  // Both children are checked before anything moves, so a refusal on the second cannot leave a
  // half-done swap.
  checkChildAccess(second, "Stage.swapChildrenAt");
  ContainerObject::swapChildrenAt(index1, index2);
}

// ---- the window, the renderer and the orientation ----

ScriptObject* StageObject::nativeWindow() {
  requireOwnerPermissions();
  return subclassReference(kStageNativeWindow);
}

// This reference is what desktopSetDisplayState takes as the sign of an open window: storing null
// makes that call raise its closed-window error. The parameter hides the window() method here.
void StageObject::setNativeWindow(ScriptObject* window) { setSubclassReference(kStageNativeWindow, window); }

AotBool StageObject::wmodeGPU() { return playerCore()->parts().stage.renderMode() == kGpuRenderMode; }

String* StageObject::orientationName(int32_t orientation) {
  // The number indexes the table directly, so it must be from 0 to 4.
  return core()->internLatin1(kOrientations[orientation]);
}

String* StageObject::orientation() {
  player::StageView* v = view();
  // Without a view index 0 is used, which reads "default".
  return orientationName(v ? int32_t(v->orientation()) : 0);
}

String* StageObject::deviceOrientation() {
  player::StageView* v = view();
  return orientationName(v ? int32_t(v->deviceOrientation()) : 0);
}

void StageObject::setOrientationName(String* value) {
  auto orientation = player::StageOrientation::kUnknown;
  // Stops before the last entry, so "unknown", a name outside the table and null all leave
  // kUnknown, which is still sent to the view. "rotatedLeft" matches at 2 and becomes
  // StageOrientation(2).
  for (size_t i = 0; value && i + 1 < std::size(kOrientations); ++i) {
    if (value->equalsLatin1(kOrientations[i])) orientation = player::StageOrientation(i);
  }
  if (player::StageView* v = view()) v->setOrientation(orientation);
}

void StageObject::setAspectRatio(String* value) {
  // The comparison is exact, so "Landscape", "portrait" and null all select the default
  // orientation.
  const bool landscape = value && value->equalsLatin1("landscape");
  if (player::StageView* v = view())
    v->setOrientation(landscape ? player::StageOrientation::kRotatedRight
                                : player::StageOrientation::kDefault);
}

AotBool StageObject::autoOrients() {
  player::StageView* v = view();
  return v && v->autoOrients();
}

// ---- the class object ----

ScriptObject* StageClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  // The instantiation checks sit in the StageObject constructor, so a forbidden creation raises
  // from inside this call.
  return ScriptObject::createSized<StageObject>(ivtable, ivtable, prototype);
}

}  // namespace velmora
