// The compiled members of pz.containers.BaseScrollPane, the base of the
// scrolling containers: it owns a vertical and a horizontal scroll bar,
// picks which are shown from the two policies ("on", "auto", anything else
// as off) and the content size a subclass reports with setContentSize,
// lays out the bars, the background skin and the disabled overlay inside
// the content padding, and turns the bars' scroll events and the mouse
// wheel into calls of the two position hooks.
//
// What a subclass provides (the list controls do): setContentSize with its
// content's size, setHorizontalScrollPosition and setVerticalScrollPosition
// to move its content, and optionally calculateContentWidth; every hook is
// reached by name through the instance, so an override is called. Every
// hook call here passes false as its flag.
//
// Invariants: a shown bar takes 15 from the content area; the content area
// is (padding, padding) by availableWidth x availableHeight (NaN until the
// first layout); the overlay is a child exactly while the pane is disabled
// and laid out. A skin style that gives no display object leaves the pane
// without a background (the movie defines no "ScrollPane_upSkin").
#include <cmath>

#include "app/appAbc.h"
#include "app/components/bodies/ComponentBodies.h"
#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::app {

namespace {

using namespace components;
using Kind = StyleDefault::Kind;

// The layout subtracts this from the pane's width for a vertical bar and from its height for a
// horizontal one. placeBar sets a bar's length but not its thickness, so this number has to match
// the thickness the bar draws itself with.
constexpr double kBarThickness = 15;  // ScrollBar.WIDTH
constexpr double kDisabledAlpha = 0.5;

// Each row here holds an int or a text. The fractional disabledAlpha default doesn't fit that
// form, so BaseScrollPane_cinit adds it to the finished table.
constexpr StyleDefault kPaneStyles[] = {
    {str::repeatDelay, Kind::kInt, 500},
    {str::repeatInterval, Kind::kInt, 35},
    {str::skin, Kind::kText, str::ScrollPane_upSkin},
    {str::contentPadding, Kind::kInt, 0},
};

// The styles each bar receives from the pane under the same name.
constexpr StyleDefault kBarStyleMap[] = {
    {str::upArrowDisabledSkin, Kind::kText, str::upArrowDisabledSkin},
    {str::upArrowDownSkin, Kind::kText, str::upArrowDownSkin},
    {str::upArrowOverSkin, Kind::kText, str::upArrowOverSkin},
    {str::upArrowUpSkin, Kind::kText, str::upArrowUpSkin},
    {str::downArrowDisabledSkin, Kind::kText, str::downArrowDisabledSkin},
    {str::downArrowDownSkin, Kind::kText, str::downArrowDownSkin},
    {str::downArrowOverSkin, Kind::kText, str::downArrowOverSkin},
    {str::downArrowUpSkin, Kind::kText, str::downArrowUpSkin},
    {str::thumbDisabledSkin, Kind::kText, str::thumbDisabledSkin},
    {str::thumbDownSkin, Kind::kText, str::thumbDownSkin},
    {str::thumbOverSkin, Kind::kText, str::thumbOverSkin},
    {str::thumbUpSkin, Kind::kText, str::thumbUpSkin},
    {str::thumbIcon, Kind::kText, str::thumbIcon},
    {str::trackDisabledSkin, Kind::kText, str::trackDisabledSkin},
    {str::trackDownSkin, Kind::kText, str::trackDownSkin},
    {str::trackOverSkin, Kind::kText, str::trackOverSkin},
    {str::trackUpSkin, Kind::kText, str::trackUpSkin},
    {str::repeatDelay, Kind::kText, str::repeatDelay},
    {str::repeatInterval, Kind::kText, str::repeatInterval},
};

// Both bars are created in configUI. Asking for one earlier raises the script's null-receiver
// error here instead of going on with a null pointer.
ScriptObject* barOf(MethodEnv* env, ScriptObject* self, bool vertical) {
  ScriptObject* bar = objectSlot(
      self, vertical ? slot::BaseScrollPane__verticalScrollBar : slot::BaseScrollPane__horizontalScrollBar);
  if (!bar) aotThrowNullReceiver(env);
  return bar;
}

// Compares by text, and a null policy matches nothing. Since callers test for "on" and "auto"
// alone, null or an unknown word leaves the bar hidden.
bool policyIs(MethodEnv* env, ScriptObject* self, uint32_t policySlot, uint32_t policy) {
  String* value = builtin::stringOrNull(env, slotOf(self, policySlot));
  return value && value->equals(blockString(env, policy));
}

// Reads the flag through the property name, not a slot, so a subclass that overrides enabled is
// respected by the wheel, the overlay and the bars alike.
bool paneEnabled(MethodEnv* env, ScriptObject* self) {
  return aotGetPropertyBoolean(env, mn::UIComponent_get_enabled, self) == 1;
}

double paneWidth(MethodEnv* env, ScriptObject* self) {
  return numberOf(env, self, mn::UIComponent_get_width);
}
double paneHeight(MethodEnv* env, ScriptObject* self) {
  return numberOf(env, self, mn::UIComponent_get_height);
}

// The horizontal range: the fixed one, or what the content exceeds.
double horizontalRange(ScriptObject* self, double width) {
  // The result is zero or negative when the content fits: content 190 in a width of 200 gives -10.
  // calculateAvailableSize shows an "auto" bar on a result above 0, and drawLayout hands the
  // number to the bar unchanged.
  return atomToBoolean(slotOf(self, slot::BaseScrollPane_useFixedHorizontalScrolling))
             ? numberSlot(self, slot::BaseScrollPane__maxHorizontalScrollPosition)
             : numberSlot(self, slot::BaseScrollPane_contentWidth) - width;
}

void callHook(MethodEnv* env, ScriptObject* self, bool vertical, double position) {
  callVoid(env,
           vertical ? mn::BaseScrollPane_setVerticalScrollPosition
                    : mn::BaseScrollPane_setHorizontalScrollPosition,
           self, position, AotBool(0));
}

double barPosition(MethodEnv* env, ScriptObject* bar) {
  return numberOf(env, bar, mn::ScrollBar_get_scrollPosition);
}

// A shown bar placed and given its length; its thickness stays its own.
void placeBar(MethodEnv* env, ScriptObject* bar, bool shown, double x, double y, uint32_t lengthName,
              double length) {
  // A hidden bar keeps its last position and length, which is harmless because the next layout
  // that shows it sets all three numbers again.
  aotSetPropertyBoolean(env, mn::visible, bar, AotBool(shown));
  if (!shown) return;
  putNumber(env, bar, mn::UIComponent_get_x, x);
  putNumber(env, bar, mn::UIComponent_get_y, y);
  putNumber(env, bar, lengthName, length);
}

// The minimum is fixed at 0, so a scroll position is the distance from the content's start.
void setRange(MethodEnv* env, ScriptObject* bar, double page, double maximum, double pageScroll) {
  callVoid(env, mn::ScrollBar_setScrollProperties, bar, page, 0.0, maximum, pageScroll);
}

// The available size of the page scroll, laid out first when still unknown.
double pageScrollSize(MethodEnv* env, ScriptObject* self, uint32_t storedSlot, uint32_t availableSlot) {
  // The available sizes stay NaN until calculateAvailableSize has run, so drawNow forces a layout
  // first. drawLayout itself reads these getters after that step, when the sizes are normally
  // known, so it doesn't start a second layout from inside the first.
  if (std::isnan(numberSlot(self, availableSlot))) callVoid(env, mn::UIComponent_drawNow, self);
  const double stored = numberSlot(self, storedSlot), available = numberSlot(self, availableSlot);
  // A stored size of 0 means "one full view": with 185 available, 0 gives 185 while 50 gives 50.
  // If the available size is still NaN after the layout, the stored number is returned so that NaN
  // doesn't reach the bar.
  return stored == 0 && !std::isnan(available) ? available : stored;
}

// The position after a pending layout, clamped by the bar, then the hook.
void setPanePosition(MethodEnv* env, ScriptObject* self, bool vertical, double value) {
  // Content or size changes may still be waiting for a layout. Without this call the bar would
  // check the value against its old range, and a position that is valid for newly grown content
  // could be cut short.
  callVoid(env, mn::UIComponent_drawNow, self);
  ScriptObject* bar = barOf(env, self, vertical);
  putNumber(env, bar, mn::ScrollBar_get_scrollPosition, value);
  // The hook gets the position read back from the bar, not the caller's value. With a range of 0
  // to 115 and a value of 200, the content is moved to 115, so bar and content agree.
  callHook(env, self, vertical, barPosition(env, bar));
}

// Draws first so that both slots are current. Content 300 in 185 available gives 115; content 100
// in 185 gives -85, which is raised to 0.
double maxPosition(MethodEnv* env, ScriptObject* self, uint32_t contentSlot, uint32_t availableSlot) {
  callVoid(env, mn::UIComponent_drawNow, self);
  return mathMax(0, numberSlot(self, contentSlot) - numberSlot(self, availableSlot));
}

}  // namespace

// Fills two class-level tables: the defaults that getStyleDefinition merges, and the name map that
// configUI and setStyles pass to copyStylesToChild. Instances share both.
Atom Methods::BaseScrollPane_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom styles = newStyleTable(env, kPaneStyles);
  asObject(styles)->setAtomProperty(keyOf(env, blockString(env, str::disabledAlpha)),
                                    env->core()->doubleToAtom(kDisabledAlpha));
  storeSlot(self, slot::BaseScrollPane_static_defaultStyles, styles);
  storeSlot(self, slot::BaseScrollPane_static_SCROLL_BAR_STYLES, newStyleTable(env, kBarStyleMap));
  return kAtomUndefined;
}

// The pane's table first, so its entries win over the bar's.
Atom Methods::BaseScrollPane_static_getStyleDefinition(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The pane's own table has none of the arrow, thumb and track names listed in kBarStyleMap, so
  // the scroll bar's defaults are merged in for the pane to pass on.
  const Atom bar = builtin::callBlockMethod<AotValueKind::kAtom>(
      env, method::ScrollBar_static_getStyleDefinition, builtin::definitionByName(env, mn::ScrollBar));
  return mergedStyles(env, slotOf(self, slot::BaseScrollPane_static_defaultStyles), bar);
}

// The overlay is drawn at the pane's size now and sized at each layout.
void Methods::BaseScrollPane_configUI(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Calls the base class's compiled method directly. A call by name would find this override again
  // and never end.
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::UIComponent_configUI, self);
  constexpr AotTypeSignature kRect = aotSignatureOf<Atom, double, double, double, double>();
  const Atom rectangleClass = builtin::findDefinition(env, mn::plumoRectangle);
  ScriptObject* rect = aotConstructProperty(env, mn::plumoRectangle, kRect,
                                            aotValues<kRect>(rectangleClass, 0.0, 0.0, 85.0, 85.0).data());
  storeSlot(self, slot::BaseScrollPane_contentScrollRect, rect->asAtom());
  const Atom map = slotOf(builtin::definitionByName(env, mn::BaseScrollPane),
                          slot::BaseScrollPane_static_SCROLL_BAR_STYLES);
  // The vertical bar is added first, so the horizontal one lies above it in the child order.
  // Everything that goes through barOf depends on this loop having run.
  for (const bool vertical : {true, false}) {
    ScriptObject* bar = newNamed(env, mn::ScrollBar);
    storeSlot(self,
              vertical ? slot::BaseScrollPane__verticalScrollBar : slot::BaseScrollPane__horizontalScrollBar,
              bar->asAtom());
    // Just the horizontal bar is given a direction; the vertical one keeps the direction a new bar
    // starts with.
    if (!vertical)
      aotSetPropertyString(env, mn::ScrollBar_get_direction, bar, blockString(env, str::horizontal));
    // Both bars share one handler, which tells them apart by the event's target. The last argument
    // makes the listener weak, so the registration alone doesn't keep the pane alive.
    listen(env, bar, str::scrollType, boundMethod(env, self, mn::BaseScrollPane_handleScroll), true);
    // Bars start hidden because the space they need isn't known yet; placeBar shows them once a
    // layout has decided.
    aotSetPropertyBoolean(env, mn::visible, bar, AotBool(0));
    putNumber(env, bar, mn::ScrollBar_get_lineScrollSize,
              numberSlot(self, slot::BaseScrollPane_defaultLineScrollSize));
    callVoid(env, mn::addChild, self, bar);
    // Copies the styles once at creation. setStyles repeats the copy with the same map whenever a
    // draw finds the styles invalid.
    callVoid(env, mn::UIComponent_copyStylesToChild, self, bar, map);
  }
  // The overlay is created and drawn here but not added as a child. drawDisabledOverlay adds it
  // while the pane is disabled and removes it afterwards.
  ScriptObject* overlay = newNamed(env, mn::plumoShape);
  storeSlot(self, slot::BaseScrollPane_disabledOverlay, overlay->asAtom());
  ScriptObject* graphics = aotGetPropertyObject(env, mn::graphics, overlay);
  if (!graphics) aotThrowNullReceiver(env);
  // The fill itself is opaque white. The see-through look comes from the overlay's alpha, which is
  // set from the disabledAlpha style at layout time.
  callVoid(env, mn::beginFill, graphics, 0xFFFFFFu, 1.0);
  // Later layouts set the overlay's width and height, which scales this drawing instead of
  // redrawing it, so the shape needs some content from the start.
  callVoid(env, mn::drawRect, graphics, 0.0, 0.0, paneWidth(env, self), paneHeight(env, self));
  callVoid(env, mn::endFill, graphics);
  listen(env, self, str::mouseWheelType, boundMethod(env, self, mn::BaseScrollPane_handleWheel), true);
}

// ---- properties ----

void Methods::BaseScrollPane_set_enabled(MethodEnv* env, ScriptObject* self, AotBool value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Compares before touching the bars, so setting the same value again does nothing. A real change
  // needs both bars to exist, since barOf throws otherwise.
  if (paneEnabled(env, self) == bool(value)) return;
  for (const bool vertical : {true, false})
    aotSetPropertyBoolean(env, mn::UIComponent_get_enabled, barOf(env, self, vertical), value);
  // The base setter is called directly, not by name, to avoid coming back into this override. It
  // runs after the bars, so an error from barOf leaves the pane's own flag as it was.
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::UIComponent_set_enabled, self, value);
}

void Methods::BaseScrollPane_set_horizontalScrollPolicy(MethodEnv* env, ScriptObject* self, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The text is stored unchecked; it is interpreted by policyIs at the next layout, which the size
  // invalidation below requests.
  storeSlot(self, slot::BaseScrollPane__horizontalScrollPolicy, value ? value->asAtom() : kNullStringAtom);
  invalidateKind(env, self, str::size);
}

void Methods::BaseScrollPane_set_verticalScrollPolicy(MethodEnv* env, ScriptObject* self, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::BaseScrollPane__verticalScrollPolicy, value ? value->asAtom() : kNullStringAtom);
  invalidateKind(env, self, str::size);
}

// The line size is kept on the bar and the pane holds no copy, so a change made directly on the
// bar shows up here too. The three accessors that follow work the same way.
double Methods::BaseScrollPane_get_horizontalLineScrollSize(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return numberOf(env, barOf(env, self, false), mn::ScrollBar_get_lineScrollSize);
}

void Methods::BaseScrollPane_set_horizontalLineScrollSize(MethodEnv* env, ScriptObject* self, double value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  putNumber(env, barOf(env, self, false), mn::ScrollBar_get_lineScrollSize, value);
}

double Methods::BaseScrollPane_get_verticalLineScrollSize(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return numberOf(env, barOf(env, self, true), mn::ScrollBar_get_lineScrollSize);
}

void Methods::BaseScrollPane_set_verticalLineScrollSize(MethodEnv* env, ScriptObject* self, double value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  putNumber(env, barOf(env, self, true), mn::ScrollBar_get_lineScrollSize, value);
}

// The bar holds the scroll position as well. This getter doesn't force a pending layout, whereas
// the matching setter does through setPanePosition.
double Methods::BaseScrollPane_get_horizontalScrollPosition(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return barPosition(env, barOf(env, self, false));
}

void Methods::BaseScrollPane_set_horizontalScrollPosition(MethodEnv* env, ScriptObject* self, double value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  setPanePosition(env, self, false, value);
}

double Methods::BaseScrollPane_get_verticalScrollPosition(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return barPosition(env, barOf(env, self, true));
}

void Methods::BaseScrollPane_set_verticalScrollPosition(MethodEnv* env, ScriptObject* self, double value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  setPanePosition(env, self, true, value);
}

// Both ignore the fixed horizontal range.
double Methods::BaseScrollPane_get_maxHorizontalScrollPosition(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // With content 300 in 185 available this returns 115, even if fixed scrolling is on and the
  // bar's own range ends at 500.
  return maxPosition(env, self, slot::BaseScrollPane_contentWidth, slot::BaseScrollPane_availableWidth);
}

double Methods::BaseScrollPane_get_maxVerticalScrollPosition(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return maxPosition(env, self, slot::BaseScrollPane_contentHeight, slot::BaseScrollPane_availableHeight);
}

void Methods::BaseScrollPane_set_useBitmapScrolling(MethodEnv* env, ScriptObject* self, AotBool value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::BaseScrollPane__useBitmpScrolling, value ? kTrueAtom : kFalseAtom);
  // Invalid state leads draw into drawLayout, which calls both position hooks, so a subclass gets
  // the chance to apply the new flag to its content.
  invalidateKind(env, self, str::state);
}

double Methods::BaseScrollPane_get_horizontalPageScrollSize(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return pageScrollSize(env, self, slot::BaseScrollPane__horizontalPageScrollSize,
                        slot::BaseScrollPane_availableWidth);
}

void Methods::BaseScrollPane_set_horizontalPageScrollSize(MethodEnv* env, ScriptObject* self, double value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Storing 0 returns to following the available width, as pageScrollSize resolves 0 on each read.
  // The layout requested next passes the new size to the bar.
  storeNumber(env, self, slot::BaseScrollPane__horizontalPageScrollSize, value);
  invalidateKind(env, self, str::size);
}

double Methods::BaseScrollPane_get_verticalPageScrollSize(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return pageScrollSize(env, self, slot::BaseScrollPane__verticalPageScrollSize,
                        slot::BaseScrollPane_availableHeight);
}

void Methods::BaseScrollPane_set_verticalPageScrollSize(MethodEnv* env, ScriptObject* self, double value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeNumber(env, self, slot::BaseScrollPane__verticalPageScrollSize, value);
  invalidateKind(env, self, str::size);
}

// ---- what subclasses feed and override ----

void Methods::BaseScrollPane_setContentSize(MethodEnv* env, ScriptObject* self, double width, double height) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // With fixed horizontal scrolling a change of width alone is ignored. If 100 x 200 is stored, a
  // call with 150 x 200 returns and leaves 100 in place, while 150 x 220 stores both numbers and
  // requests a layout.
  const bool sameWidth = numberSlot(self, slot::BaseScrollPane_contentWidth) == width ||
                         atomToBoolean(slotOf(self, slot::BaseScrollPane_useFixedHorizontalScrolling));
  if (sameWidth && numberSlot(self, slot::BaseScrollPane_contentHeight) == height) return;
  storeNumber(env, self, slot::BaseScrollPane_contentWidth, width);
  storeNumber(env, self, slot::BaseScrollPane_contentHeight, height);
  invalidateKind(env, self, str::size);
}

// The two position hooks are empty here but must exist, because every layout calls both by name
// even when a subclass scrolls in one direction.
void Methods::BaseScrollPane_setHorizontalScrollPosition(MethodEnv* env, ScriptObject* self, double,
                                                         AotBool) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}

void Methods::BaseScrollPane_setVerticalScrollPosition(MethodEnv* env, ScriptObject* self, double, AotBool) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}

// drawLayout calls this after the available size is known and before the horizontal range is set.
// An override can therefore derive contentWidth from availableWidth, but whether the horizontal
// bar is shown has already been decided by then.
void Methods::BaseScrollPane_calculateContentWidth(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}

// ---- events ----

void Methods::BaseScrollPane_handleScroll(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Compares object identity with the vertical bar; any other target counts as horizontal.
  const bool vertical =
      aotGetPropertyAtom(env, mn::target, event) == slotOf(self, slot::BaseScrollPane__verticalScrollBar);
  // The event already carries the bar's new position, so the bar isn't written to again and the
  // content just follows.
  callHook(env, self, vertical, numberOf(env, event, mn::ScrollEvent_get_position));
}

// A positive delta scrolls up; the pane reports every accepted wheel
// event, also one that moved nothing. The horizontal bar never takes it.
void Methods::BaseScrollPane_handleWheel(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* bar = barOf(env, self, true);
  // The height test is needed besides visibility: under the "on" policy the bar is shown even when
  // the content fits, and the wheel then has nothing to scroll.
  if (!paneEnabled(env, self) || aotGetPropertyBoolean(env, mn::visible, bar) != 1 ||
      numberSlot(self, slot::BaseScrollPane_contentHeight) <=
          numberSlot(self, slot::BaseScrollPane_availableHeight))
    return;
  const int32_t delta = aotGetPropertyInt(env, mn::delta, event);
  const double line = numberOf(env, self, mn::BaseScrollPane_get_verticalLineScrollSize);
  // With position 20, line size 4 and delta 3 the new position is 20 - 12 = 8. From position 5 it
  // would be -7, which the bar limits to its minimum of 0, so the next line reads the bar again
  // instead of reusing the sum.
  putNumber(env, bar, mn::ScrollBar_get_scrollPosition, barPosition(env, bar) - delta * line);
  callHook(env, self, true, barPosition(env, bar));
  // Read through the pane's own property after the hook has run, so the event reports where the
  // pane says it ended up. The delta sent with it is the wheel's count, not the distance moved.
  const double position = numberOf(env, self, mn::BaseScrollPane_get_verticalScrollPosition);
  callVoid(env, mn::dispatchEvent, self,
           newScrollEvent(env, blockString(env, str::vertical), delta, position));
}

// ---- drawing ----

// A new padding style lays out in this same pass.
void Methods::BaseScrollPane_draw(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (isInvalid(env, self, str::styles)) {
    callVoid(env, mn::BaseScrollPane_setStyles, self);
    callVoid(env, mn::BaseScrollPane_drawBackground, self);
    const double padding = atomToNumber(styleValue(env, self, blockString(env, str::contentPadding)));
    // Compares with the padding the last layout used, which calculateAvailableSize stores. This
    // has to come before the size test below, or the new padding would miss this pass.
    if (numberSlot(self, slot::BaseScrollPane_contentPadding) != padding)
      callVoid(env, mn::UIComponent_invalidate, self, blockString(env, str::size), AotBool(0));
  }
  // State is included because the disabled overlay is updated at the end of drawLayout and nowhere
  // else.
  if (isInvalid(env, self, str::size, str::state)) callVoid(env, mn::BaseScrollPane_drawLayout, self);
  // Comes after the layout because it draws the bars at once, and they need their new length and
  // range by then. It runs on every draw, even when no layout was due.
  callVoid(env, mn::BaseScrollPane_updateChildren, self);
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::UIComponent_draw, self);
}

void Methods::BaseScrollPane_setStyles(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom map = slotOf(builtin::definitionByName(env, mn::BaseScrollPane),
                          slot::BaseScrollPane_static_SCROLL_BAR_STYLES);
  // The bars don't look up the pane's styles themselves, so a style changed on the pane reaches
  // them through this copy.
  for (const bool vertical : {true, false})
    callVoid(env, mn::UIComponent_copyStylesToChild, self, barOf(env, self, vertical), map);
}

void Methods::BaseScrollPane_drawBackground(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* old = objectSlot(self, slot::BaseScrollPane_background);
  ScriptObject* skin = displayObjectInstance(env, self, styleValue(env, self, blockString(env, str::skin)));
  storeSlot(self, slot::BaseScrollPane_background, skin ? skin->asAtom() : kNullObjectAtom);
  // Without a skin nothing is added, yet the old background is still removed below and the slot is
  // null, which drawLayout checks for.
  if (skin) {
    putNumber(env, skin, mn::UIComponent_get_width, paneWidth(env, self));
    putNumber(env, skin, mn::UIComponent_get_height, paneHeight(env, self));
    addChildAt(env, self, skin, 0);
  }
  // A style may yield the same display object again. The comparison keeps it from being removed
  // right after it was put back at index 0.
  if (old && old != skin) removeChild(env, self, old);
}

// Takes a 200 x 100 pane, no padding or offset, both policies "auto". Content 250 x 95 fits in
// height at first, but 250 exceeds 200, so the horizontal bar appears and leaves 85. As 85 is
// below 95, the vertical bar follows and 185 x 85 remains. Content 190 x 120 goes the other way:
// the vertical bar cuts the width to 185, and that makes the horizontal one necessary.
void Methods::BaseScrollPane_calculateAvailableSize(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const double padding = atomToNumber(styleValue(env, self, blockString(env, str::contentPadding)));
  // Kept in a slot so that draw, drawLayout and the overlay use the same padding as this
  // calculation until the next layout.
  storeNumber(env, self, slot::BaseScrollPane_contentPadding, padding);
  const double contentHeight = numberSlot(self, slot::BaseScrollPane_contentHeight);
  const double vOffset = numberSlot(self, slot::BaseScrollPane_vOffset);
  const uint32_t vPolicy = slot::BaseScrollPane__verticalScrollPolicy;
  const uint32_t hPolicy = slot::BaseScrollPane__horizontalScrollPolicy;
  // vOffset is left out while deciding about the bars and added back when the height is stored: a
  // pane of height 100 with offset 20 compares 80 with the content but stores 100.
  double h = paneHeight(env, self) - 2 * padding - vOffset;
  // The comparison is strict, so content exactly as high as the space needs no bar.
  bool vertical = policyIs(env, self, vPolicy, str::policyOn) ||
                  (policyIs(env, self, vPolicy, str::policyAuto) && h < contentHeight);
  double w = paneWidth(env, self) - (vertical ? kBarThickness : 0) - 2 * padding;
  const bool horizontal = policyIs(env, self, hPolicy, str::policyOn) ||
                          (policyIs(env, self, hPolicy, str::policyAuto) && 0 < horizontalRange(self, w));
  if (horizontal) h -= kBarThickness;
  // The horizontal bar made the vertical one necessary; the horizontal
  // decision is not revisited.
  if (horizontal && !vertical && policyIs(env, self, vPolicy, str::policyAuto) && h < contentHeight) {
    w -= kBarThickness;
    vertical = true;
  }
  // These two slots are flags that say whether a bar is shown. The bar objects are in the
  // similarly named _verticalScrollBar and _horizontalScrollBar slots.
  storeSlot(self, slot::BaseScrollPane_vScrollBar, vertical ? kTrueAtom : kFalseAtom);
  storeSlot(self, slot::BaseScrollPane_hScrollBar, horizontal ? kTrueAtom : kFalseAtom);
  storeNumber(env, self, slot::BaseScrollPane_availableHeight, h + vOffset);
  storeNumber(env, self, slot::BaseScrollPane_availableWidth, w);
}

// Both bars get their range whether shown or not.
void Methods::BaseScrollPane_drawLayout(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Must come first: the code below reads the padding, the available size and the two bar flags
  // that this call stores.
  callVoid(env, mn::BaseScrollPane_calculateAvailableSize, self);
  callVoid(env, mn::BaseScrollPane_calculateContentWidth, self);
  const double width = paneWidth(env, self), height = paneHeight(env, self);
  if (ScriptObject* background = objectSlot(self, slot::BaseScrollPane_background)) {
    putNumber(env, background, mn::UIComponent_get_width, width);
    putNumber(env, background, mn::UIComponent_get_height, height);
  }
  const double padding = numberSlot(self, slot::BaseScrollPane_contentPadding);
  const double availableWidth = numberSlot(self, slot::BaseScrollPane_availableWidth);
  const double availableHeight = numberSlot(self, slot::BaseScrollPane_availableHeight);
  ScriptObject* vertical = barOf(env, self, true);
  // For the 200 x 100 pane with 250 x 95 content, the vertical bar goes to x 200 - 15 = 185, y 0,
  // with length 85, so it ends where the horizontal bar begins.
  placeBar(env, vertical, atomToBoolean(slotOf(self, slot::BaseScrollPane_vScrollBar)),
           width - kBarThickness - padding, padding, mn::UIComponent_get_height, availableHeight);
  // In the same example the maximum is 95 - 85 = 10. Content that fits gives zero or a negative
  // maximum, which is passed on as it is.
  setRange(env, vertical, availableHeight,
           numberSlot(self, slot::BaseScrollPane_contentHeight) - availableHeight,
           numberOf(env, self, mn::BaseScrollPane_get_verticalPageScrollSize));
  // The position is read after the range is set, since a smaller range may have changed it. The
  // hook is called even for an unchanged position, so a subclass can place its content again after
  // every layout.
  callHook(env, self, true, barPosition(env, vertical));
  ScriptObject* horizontal = barOf(env, self, false);
  placeBar(env, horizontal, atomToBoolean(slotOf(self, slot::BaseScrollPane_hScrollBar)), padding,
           height - kBarThickness - padding, mn::UIComponent_get_width, availableWidth);
  // contentWidth is read again here, after calculateContentWidth, so an override's result counts
  // for the range. In the example it is 250 - 185 = 65.
  setRange(env, horizontal, availableWidth, horizontalRange(self, availableWidth),
           numberOf(env, self, mn::BaseScrollPane_get_horizontalPageScrollSize));
  callHook(env, self, false, barPosition(env, horizontal));
  callVoid(env, mn::BaseScrollPane_drawDisabledOverlay, self);
}

void Methods::BaseScrollPane_drawDisabledOverlay(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* overlay = objectSlot(self, slot::BaseScrollPane_disabledOverlay);
  if (!overlay) aotThrowNullReceiver(env);
  if (paneEnabled(env, self)) {
    constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, ScriptObject*>();
    // removeChild raises an error for an object that isn't a child, and an enabled pane usually
    // has no overlay attached, so membership is tested first.
    if (aotCallPropertyBoolean(env, mn::contains, self, kSig, aotValues<kSig>(self, overlay).data()) == 1)
      removeChild(env, self, overlay);
    return;
  }
  const double padding = numberSlot(self, slot::BaseScrollPane_contentPadding);
  // The overlay covers the content area and not the bars, which show their disabled look through
  // their own skins.
  putNumber(env, overlay, mn::UIComponent_get_y, padding);
  putNumber(env, overlay, mn::UIComponent_get_x, padding);
  putNumber(env, overlay, mn::UIComponent_get_width, numberSlot(self, slot::BaseScrollPane_availableWidth));
  putNumber(env, overlay, mn::UIComponent_get_height, numberSlot(self, slot::BaseScrollPane_availableHeight));
  const Atom alpha = styleValue(env, self, blockString(env, str::disabledAlpha));
  // A style value that isn't a number gives alpha 0: the overlay is still added, but can't be
  // seen.
  putNumber(env, overlay, mn::alpha, atomIsNumber(alpha) ? atomToNumber(alpha) : 0);
  // Adding a child that is already present moves it to the top, so repeated layouts of a disabled
  // pane keep one overlay above the content.
  callVoid(env, mn::addChild, self, overlay);
}

void Methods::BaseScrollPane_updateChildren(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Passes the pane's enabled flag to the bars again on each draw, so a bar that was switched
  // separately is brought back in line.
  const AotBool enabled = AotBool(paneEnabled(env, self));
  aotSetPropertyBoolean(env, mn::UIComponent_get_enabled, barOf(env, self, false), enabled);
  aotSetPropertyBoolean(env, mn::UIComponent_get_enabled, barOf(env, self, true), enabled);
  // Draws both bars now rather than in a later pass, so they don't lag behind the pane's new
  // layout. Hidden bars are included.
  callVoid(env, mn::UIComponent_drawNow, barOf(env, self, true));
  callVoid(env, mn::UIComponent_drawNow, barOf(env, self, false));
}

}  // namespace velmora::abc::app
