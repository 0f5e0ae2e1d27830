// The compiled members of pz.controls.ScrollBar: a position clamped into
// [minimum, maximum] by every setter, moved by lines (the arrows), by pages
// toward the pointer (a held track) and freely (the thumb dragged anywhere
// on the stage), each effective move reported as a ScrollEvent before the
// thumb follows. The bar is laid out vertically in its own coordinates
// (track at 14, the arrows 14 high); a horizontal bar is the same layout
// turned -90 degrees with a horizontal scale of -1, its width and height
// swapped at the component's size.
//
// Invariants: the position is never NaN (a request that would make it NaN
// is refused); the children are enabled only while the bar is and its
// range is not empty; the thumb is shown at least 13 long, and hidden on a
// track of 12 or less; the stage listeners of a drag exist only during it,
// and a bar taken off the stage mid-drag ends the drag itself, since its
// release never comes.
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

// The cross size of the vertical layout. The arrows, the track and the thumb's first size all take
// it, and the class initializer publishes it as the static WIDTH.
constexpr double kThickness = 15;  // ScrollBar.WIDTH
// Both arrows get this height in configUI, and the track's top is placed at it, so the track
// begins where the up arrow ends. The three uses have to change together.
constexpr double kArrowLength = 14;
// It serves twice in updateThumb: as the longest track that shows no thumb, and as the height a
// hidden thumb is given.
constexpr double kHiddenThumb = 12;
// A track just over 12 long still shows a thumb of 13, so the thumb can be longer than its track;
// handleThumbDrag has a branch for that.
constexpr double kShortestThumb = 13;

// Each row is a style name, the kind of its value and the value. The disabled thumb shares the
// skin of the up state, and the four track states share a single skin.
constexpr StyleDefault kScrollBarStyles[] = {
    {str::downArrowDisabledSkin, Kind::kText, str::ScrollArrowDown_disabledSkin},
    {str::downArrowDownSkin, Kind::kText, str::ScrollArrowDown_downSkin},
    {str::downArrowOverSkin, Kind::kText, str::ScrollArrowDown_overSkin},
    {str::downArrowUpSkin, Kind::kText, str::ScrollArrowDown_upSkin},
    {str::thumbDisabledSkin, Kind::kText, str::ScrollThumb_upSkin},
    {str::thumbDownSkin, Kind::kText, str::ScrollThumb_downSkin},
    {str::thumbOverSkin, Kind::kText, str::ScrollThumb_overSkin},
    {str::thumbUpSkin, Kind::kText, str::ScrollThumb_upSkin},
    {str::trackDisabledSkin, Kind::kText, str::ScrollTrack_skin},
    {str::trackDownSkin, Kind::kText, str::ScrollTrack_skin},
    {str::trackOverSkin, Kind::kText, str::ScrollTrack_skin},
    {str::trackUpSkin, Kind::kText, str::ScrollTrack_skin},
    {str::upArrowDisabledSkin, Kind::kText, str::ScrollArrowUp_disabledSkin},
    {str::upArrowDownSkin, Kind::kText, str::ScrollArrowUp_downSkin},
    {str::upArrowOverSkin, Kind::kText, str::ScrollArrowUp_overSkin},
    {str::upArrowUpSkin, Kind::kText, str::ScrollArrowUp_upSkin},
    {str::thumbIcon, Kind::kText, str::ScrollBar_thumbIcon},
    {str::repeatDelay, Kind::kInt, 500},
    {str::repeatInterval, Kind::kInt, 35},
};

// A part's four skins (up, over, down, disabled) take the bar's styles of
// the part's name; the repeat timing passes under its own names.
#define PLUMO_PART_SKINS(part)                                                                      \
  {str::upSkin, Kind::kText, str::part##UpSkin}, {str::overSkin, Kind::kText, str::part##OverSkin}, \
      {str::downSkin, Kind::kText, str::part##DownSkin}, {                                          \
    str::disabledSkin, Kind::kText, str::part##DisabledSkin                                         \
  }
// This goes into the maps of the arrows and the track, the three parts that configUI switches to
// auto-repeat.
#define PLUMO_PASSED_REPEAT \
  {str::repeatDelay, Kind::kText, str::repeatDelay}, { str::repeatInterval, Kind::kText, str::repeatInterval }

// The style maps: a child's style name to the bar's style whose value it
// receives. The thumb's textPadding names the bar's style "0", normally unset.
constexpr StyleDefault kDownArrowMap[] = {
    PLUMO_PART_SKINS(downArrow),
    PLUMO_PASSED_REPEAT,
};
// There is no repeat timing here, because the thumb is dragged and configUI doesn't make it
// repeat.
constexpr StyleDefault kThumbMap[] = {
    PLUMO_PART_SKINS(thumb),
    {str::icon, Kind::kText, str::thumbIcon},
    {str::textPadding, Kind::kInt, 0},
};
constexpr StyleDefault kTrackMap[] = {
    PLUMO_PART_SKINS(track),
    PLUMO_PASSED_REPEAT,
};
constexpr StyleDefault kUpArrowMap[] = {
    PLUMO_PART_SKINS(upArrow),
    PLUMO_PASSED_REPEAT,
};
#undef PLUMO_PART_SKINS
#undef PLUMO_PASSED_REPEAT

// One of the four children; 1009 when it is missing.
ScriptObject* part(MethodEnv* env, ScriptObject* self, uint32_t slotId) {
  // The children are made in configUI, so a call that gets here earlier throws instead of going on
  // with a null child.
  ScriptObject* child = objectSlot(self, slotId);
  if (!child) aotThrowNullReceiver(env);
  return child;
}

// These two read through the property, so a getter runs. On the bar itself such a getter swaps
// width and height when horizontal; the layout code therefore uses them on children and reads the
// bar's own length from its slot.
double heightOf(MethodEnv* env, ScriptObject* o) { return numberOf(env, o, mn::UIComponent_get_height); }
double yOf(MethodEnv* env, ScriptObject* o) { return numberOf(env, o, mn::UIComponent_get_y); }

// Whatever doesn't equal the horizontal string, null included, counts as vertical.
bool isHorizontal(MethodEnv* env, ScriptObject* self) {
  String* direction = builtin::stringOrNull(env, slotOf(self, slot::ScrollBar__direction));
  return direction && direction->equals(blockString(env, str::horizontal));
}

// The arrows, the track, the drag and the range changes all move the bar through here, so the
// clamp and the NaN test in setScrollPosition apply to each of them.
void setPosition(MethodEnv* env, ScriptObject* self, double position, bool fireEvent) {
  callVoid(env, mn::ScrollBar_setScrollPosition, self, position, AotBool(fireEvent));
}

// This goes through the property setter. Given the bar itself, it runs set_enabled below, which
// then passes the state on to the four children.
void setEnabledOf(MethodEnv* env, ScriptObject* o, bool on) {
  aotSetPropertyBoolean(env, mn::UIComponent_get_enabled, o, AotBool(on));
}

// A new button of the class, not taking focus, added to the bar.
ScriptObject* newPart(MethodEnv* env, ScriptObject* self, uint32_t cls, uint32_t slotId) {
  // The child is only made and stored in its slot here; configUI then sizes it, turns its focus
  // off and adds it to the display list.
  ScriptObject* child = newNamed(env, cls);
  storeSlot(self, slotId, child->asAtom());
  return child;
}

// This undoes thumbPressHandler, for a release as well as for a removal from the stage. A state or
// listener added there needs its counterpart here, or it outlives the drag.
void endDrag(MethodEnv* env, ScriptObject* self) {
  storeSlot(self, slot::ScrollBar_inDrag, kFalseAtom);
  aotSetPropertyBoolean(env, mn::mouseChildren, self, AotBool(1));
  aotSetPropertyBoolean(env, mn::BaseButton_set_mouseStateLocked, part(env, self, slot::ScrollBar_thumb),
                        AotBool(0));
  // The move and release listeners sit on the stage, so they can only be taken off through a stage
  // reference. The bound methods are fetched again, not kept, so removal relies on boundMethod
  // giving a closure that matches the one registered.
  if (ScriptObject* stage = asObject(aotGetPropertyAtom(env, mn::stage, self))) {
    unlisten(env, stage, str::mouseMoveType, boundMethod(env, self, mn::ScrollBar_handleThumbDrag));
    unlisten(env, stage, str::mouseUpType, boundMethod(env, self, mn::ScrollBar_thumbReleaseHandler));
  }
  unlisten(env, self, str::removedFromStageType, boundMethod(env, self, mn::ScrollBar_dragRemovedHandler));
}

}  // namespace

// Here self is the class object, not a bar. The tables are made once and shared by the bars;
// setStyles and getStyleDefinition read them from these slots.
Atom Methods::ScrollBar_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  storeSlot(self, slot::ScrollBar_static_WIDTH, env->core()->doubleToAtom(kThickness));
  storeSlot(self, slot::ScrollBar_static_defaultStyles, newStyleTable(env, kScrollBarStyles));
  storeSlot(self, slot::ScrollBar_static_DOWN_ARROW_STYLES, newStyleTable(env, kDownArrowMap));
  storeSlot(self, slot::ScrollBar_static_THUMB_STYLES, newStyleTable(env, kThumbMap));
  storeSlot(self, slot::ScrollBar_static_TRACK_STYLES, newStyleTable(env, kTrackMap));
  storeSlot(self, slot::ScrollBar_static_UP_ARROW_STYLES, newStyleTable(env, kUpArrowMap));
  return kAtomUndefined;
}

// The slots' declared values are in place before the base constructor
// runs configUI.
Atom Methods::ScrollBar_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructSuper(env, self);
  // This has to follow constructSuper: setStyles looks up all four children and throws on a
  // missing one, and they exist only once configUI has run.
  callVoid(env, mn::ScrollBar_setStyles, self);
  aotSetPropertyBoolean(env, mn::UIComponent_get_focusEnabled, self, AotBool(0));
  return kAtomUndefined;
}

// A new bar is disabled, its thumb hidden, until a range is given.
void Methods::ScrollBar_configUI(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The base version is called by its method id, not by name, since a call by name would find this
  // override again.
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::UIComponent_configUI, self);
  const auto notFocused = [&](ScriptObject* o) {
    aotSetPropertyBoolean(env, mn::UIComponent_get_focusEnabled, o, AotBool(0));
  };
  const auto repeating = [&](ScriptObject* o) {
    aotSetPropertyBoolean(env, mn::BaseButton_get_autoRepeat, o, AotBool(1));
  };
  // The order of the addChild calls is the stacking order: the track lies at the bottom, the thumb
  // above it, and the arrows on top.
  ScriptObject* track = newPart(env, self, mn::BaseButton, slot::ScrollBar_track);
  callVoid(env, mn::UIComponent_move, track, 0.0, kArrowLength);
  aotSetPropertyBoolean(env, mn::useHandCursor, track, AotBool(0));
  repeating(track);
  notFocused(track);
  callVoid(env, mn::addChild, self, track);
  ScriptObject* thumb = newPart(env, self, mn::LabelButton, slot::ScrollBar_thumb);
  aotSetPropertyString(env, mn::LabelButton_get_label, thumb, blockString(env, str::emptyLabel));
  // Size and place are only a start. Once there is a range and a long enough track, updateThumb
  // sets both height and y from the position.
  callVoid(env, mn::UIComponent_setSize, thumb, kThickness, 15.0);
  callVoid(env, mn::UIComponent_move, thumb, 0.0, 15.0);
  notFocused(thumb);
  callVoid(env, mn::addChild, self, thumb);
  ScriptObject* down = newPart(env, self, mn::BaseButton, slot::ScrollBar_downArrow);
  callVoid(env, mn::UIComponent_setSize, down, kThickness, kArrowLength);
  repeating(down);
  notFocused(down);
  callVoid(env, mn::addChild, self, down);
  ScriptObject* up = newPart(env, self, mn::BaseButton, slot::ScrollBar_upArrow);
  callVoid(env, mn::UIComponent_setSize, up, kThickness, kArrowLength);
  callVoid(env, mn::UIComponent_move, up, 0.0, 0.0);
  repeating(up);
  notFocused(up);
  callVoid(env, mn::addChild, self, up);
  // One handler serves both arrows and the track and tells them apart by the event's
  // currentTarget. These parts repeat, so it can run many times during one press, while the thumb
  // uses the plain mouse-down event to begin a drag.
  ScriptObject* press = boundMethod(env, self, mn::ScrollBar_scrollPressHandler);
  listen(env, up, str::buttonDownType, press, true);
  listen(env, down, str::buttonDownType, press, true);
  listen(env, track, str::buttonDownType, press, true);
  listen(env, thumb, str::mouseDownType, boundMethod(env, self, mn::ScrollBar_thumbPressHandler), true);
  // This stays last: set_enabled reaches for all four children and throws if one hasn't been made
  // yet.
  setEnabledOf(env, self, false);
}

// The constructor runs this once, and draw runs it again when styles or state are invalid, so a
// style changed on the bar reaches the children at the next draw.
void Methods::ScrollBar_setStyles(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The maps come from the ScrollBar class by name, not from the class of self, so a bar of a
  // derived class uses the same maps.
  ScriptObject* owner = builtin::definitionByName(env, mn::ScrollBar);
  const struct {
    uint32_t child, map;
  } copies[] = {{slot::ScrollBar_downArrow, slot::ScrollBar_static_DOWN_ARROW_STYLES},
                {slot::ScrollBar_thumb, slot::ScrollBar_static_THUMB_STYLES},
                {slot::ScrollBar_track, slot::ScrollBar_static_TRACK_STYLES},
                {slot::ScrollBar_upArrow, slot::ScrollBar_static_UP_ARROW_STYLES}};
  for (const auto& copy : copies)
    callVoid(env, mn::UIComponent_copyStylesToChild, self, part(env, self, copy.child),
             slotOf(owner, copy.map));
}

// ---- size, direction, enabled state ----

void Methods::ScrollBar_setSize(MethodEnv* env, ScriptObject* self, double width, double height) {
  // The base always receives the sizes in the vertical layout. A horizontal bar set to 200 by 15
  // passes on width 15 and height 200, so draw can treat the height slot as the bar's length; the
  // getters below swap back and report 200 by 15.
  AOT_METHOD_FRAME_CHECKED(env, self);
  const bool swap = isHorizontal(env, self);
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::UIComponent_setSize, self, swap ? height : width,
                                                swap ? width : height);
}

double Methods::ScrollBar_get_width(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return numberSlot(self, isHorizontal(env, self) ? slot::UIComponent__height : slot::UIComponent__width);
}

double Methods::ScrollBar_get_height(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return numberSlot(self, isHorizontal(env, self) ? slot::UIComponent__width : slot::UIComponent__height);
}

// This is the bar's own flag. It can be true while the children are disabled, if the bar was
// enabled with an empty range.
AotBool Methods::ScrollBar_get_enabled(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return AotBool(atomToBoolean(slotOf(self, slot::UIComponent__enabled)));
}

void Methods::ScrollBar_set_enabled(MethodEnv* env, ScriptObject* self, AotBool value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::UIComponent_set_enabled, self, value);
  // The flag is read back through the getter after the base setter has run. With a NaN bound the
  // comparison is false, so the children stay disabled as they do for an empty range.
  const bool on = aotGetPropertyBoolean(env, mn::UIComponent_get_enabled, self) == 1 &&
                  numberSlot(self, slot::ScrollBar__maxScrollPosition) >
                      numberSlot(self, slot::ScrollBar__minScrollPosition);
  for (const uint32_t child :
       {slot::ScrollBar_upArrow, slot::ScrollBar_thumb, slot::ScrollBar_track, slot::ScrollBar_downArrow})
    setEnabledOf(env, part(env, self, child), on);
  // The thumb's visibility is taken from the enabled flag, so this must come after the base
  // setter.
  callVoid(env, mn::ScrollBar_updateThumb, self);
}

// Rotation -90 with a horizontal scale of -1 shows the bar's (x, y) at
// (y, x) of its parent. A rotation the owner gave the bar is left alone.
void Methods::ScrollBar_set_direction(MethodEnv* env, ScriptObject* self, String* value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  String* current = builtin::stringOrNull(env, slotOf(self, slot::ScrollBar__direction));
  if (current == value || (current && value && current->equals(value))) return;
  storeSlot(self, slot::ScrollBar__direction, value ? value->asAtom() : kNullStringAtom);
  // In a live preview the direction is stored and nothing else happens: no scale, no rotation and
  // no new layout.
  if (atomToBoolean(slotOf(self, slot::UIComponent_isLivePreview))) return;
  callVoid(env, mn::UIComponent_setScaleY, self, 1.0);
  const bool horizontal = isHorizontal(env, self);
  const double rotation = numberOf(env, self, mn::rotation);
  // With the inspector flag set, a bar made horizontal is turned from whatever rotation it has,
  // except 90, and one made vertical is not turned. Without the flag, only the exact pairs 0 to
  // -90 and -90 to 0 are turned, so a bar at 45 keeps its rotation and scale.
  if (atomToBoolean(slotOf(self, slot::UIComponent__inspector))) {
    if (horizontal) {
      if (rotation == 90) return;
      callVoid(env, mn::UIComponent_setScaleX, self, -1.0);
      putNumber(env, self, mn::rotation, -90);
    }
  } else if (horizontal && rotation == 0) {
    putNumber(env, self, mn::rotation, -90);
    callVoid(env, mn::UIComponent_setScaleX, self, -1.0);
  } else if (!horizontal && rotation == -90) {
    putNumber(env, self, mn::rotation, 0);
    callVoid(env, mn::UIComponent_setScaleX, self, 1.0);
  }
  // The width and height setters read the direction, so a size given after this call is swapped by
  // the new one; the layout itself is redone at the next draw.
  invalidateKind(env, self, str::size);
}

// ---- the range and the position ----

// Never dispatches: the position is clamped into the new range silently.
void Methods::ScrollBar_setScrollProperties(MethodEnv* env, ScriptObject* self, double pageSize,
                                            double minScrollPosition, double maxScrollPosition,
                                            double pageScrollSize) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The page size goes through its setter, which ignores zero, negative and NaN values and keeps
  // the old size. The two bounds are stored as they come.
  putNumber(env, self, mn::ScrollBar_get_pageSize, pageSize);
  storeNumber(env, self, slot::ScrollBar__minScrollPosition, minScrollPosition);
  storeNumber(env, self, slot::ScrollBar__maxScrollPosition, maxScrollPosition);
  // A negative or NaN value keeps the current page scroll size; 0 is stored and means that the
  // page size is used instead.
  if (pageScrollSize >= 0) storeNumber(env, self, slot::ScrollBar__pageScrollSize, pageScrollSize);
  // The bounds must be stored first, because set_enabled compares them. The range alone decides
  // here: a range that isn't empty enables the bar even if it was disabled before.
  setEnabledOf(env, self, minScrollPosition < maxScrollPosition);
  // Passing the bar its own position clamps it again. At 80, with the range now 0 to 50, it
  // becomes 50.
  setPosition(env, self, numberSlot(self, slot::ScrollBar__scrollPosition), false);
  callVoid(env, mn::ScrollBar_updateThumb, self);
}

// Listeners hear the event before the thumb moves.
void Methods::ScrollBar_setScrollPosition(MethodEnv* env, ScriptObject* self, double newScrollPosition,
                                          AotBool fireEvent) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const double old = numberOf(env, self, mn::ScrollBar_get_scrollPosition);
  // The minimum is applied last, so it wins when the bounds are reversed: with minimum 10 and
  // maximum 5, a request for 7 gives min(5, 7) = 5 and then max(10, 5) = 10.
  const double position =
      mathMax(numberSlot(self, slot::ScrollBar__minScrollPosition),
              mathMin(numberSlot(self, slot::ScrollBar__maxScrollPosition), newScrollPosition));
  if (std::isnan(position)) return;
  storeNumber(env, self, slot::ScrollBar__scrollPosition, position);
  // A request that ends where the bar already stands sends no event, so pressing an arrow at the
  // end of the range is silent.
  if (position == old) return;
  if (fireEvent) {
    String* direction = builtin::stringOrNull(env, slotOf(self, slot::ScrollBar__direction));
    // The position is stored before the dispatch, so a listener that reads the bar gets the new
    // value. A move from 20 to 35 reports a delta of 15 and a position of 35.
    callVoid(env, mn::dispatchEvent, self, newScrollEvent(env, direction, position - old, position));
  }
  // updateThumb reads the position from the slot, not from the local value, so if a listener moved
  // the bar again the thumb shows the later position.
  callVoid(env, mn::ScrollBar_updateThumb, self);
}

void Methods::ScrollBar_set_scrollPosition(MethodEnv* env, ScriptObject* self, double value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  setPosition(env, self, value, true);
}

// The whole range is set again with one bound replaced, so the enabled state and the clamp follow.
// The last argument, 0, also puts the page scroll size back to following the page size. The same
// holds for the maximum below.
void Methods::ScrollBar_set_minScrollPosition(MethodEnv* env, ScriptObject* self, double value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callVoid(env, mn::ScrollBar_setScrollProperties, self, numberSlot(self, slot::ScrollBar__pageSize), value,
           numberSlot(self, slot::ScrollBar__maxScrollPosition), 0.0);
}

void Methods::ScrollBar_set_maxScrollPosition(MethodEnv* env, ScriptObject* self, double value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callVoid(env, mn::ScrollBar_setScrollProperties, self, numberSlot(self, slot::ScrollBar__pageSize),
           numberSlot(self, slot::ScrollBar__minScrollPosition), value, 0.0);
}

// The sizes only store, and refuse what would stall the bar (NaN too).
void Methods::ScrollBar_set_pageSize(MethodEnv* env, ScriptObject* self, double value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (value > 0) storeNumber(env, self, slot::ScrollBar__pageSize, value);
}

// A stored 0 stands for "same as the page size", so the result changes with the page size until a
// size of its own is set.
double Methods::ScrollBar_get_pageScrollSize(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const double stored = numberSlot(self, slot::ScrollBar__pageScrollSize);
  return stored == 0 ? numberSlot(self, slot::ScrollBar__pageSize) : stored;
}

void Methods::ScrollBar_set_pageScrollSize(MethodEnv* env, ScriptObject* self, double value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Unlike the other two sizes, 0 is accepted here, because it brings back the fallback in the
  // getter.
  if (value >= 0) storeNumber(env, self, slot::ScrollBar__pageScrollSize, value);
}

void Methods::ScrollBar_set_lineScrollSize(MethodEnv* env, ScriptObject* self, double value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (value > 0) storeNumber(env, self, slot::ScrollBar__lineScrollSize, value);
}

// ---- drawing ----

// The track stays at 14 whatever the arrows' heights are.
void Methods::ScrollBar_draw(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* up = part(env, self, slot::ScrollBar_upArrow);
  ScriptObject* down = part(env, self, slot::ScrollBar_downArrow);
  ScriptObject* track = part(env, self, slot::ScrollBar_track);
  ScriptObject* thumb = part(env, self, slot::ScrollBar_thumb);
  if (isInvalid(env, self, str::size)) {
    // The slot holds the length along the bar in either direction; the height property would give
    // the thickness of a horizontal bar.
    const double length = numberSlot(self, slot::UIComponent__height);
    const double upHeight = heightOf(env, up), downHeight = heightOf(env, down);
    // The down arrow goes to the end, but never overlaps the up arrow. With arrows of 14 and a
    // length of 200 it sits at 186, above it a track of 172. With a length of 20 it sits at 14,
    // the track is 0 long, and updateThumb hides the thumb.
    callVoid(env, mn::UIComponent_move, down, 0.0, mathMax(upHeight, length - downHeight));
    callVoid(env, mn::UIComponent_setSize, track, kThickness, mathMax(0, length - (downHeight + upHeight)));
    callVoid(env, mn::ScrollBar_updateThumb, self);
  }
  // The styles are copied before the children are drawn below, so they draw with the new values in
  // the same pass.
  if (isInvalid(env, self, str::styles, str::state)) callVoid(env, mn::ScrollBar_setStyles, self);
  for (ScriptObject* child : {down, up, track, thumb}) callVoid(env, mn::UIComponent_drawNow, child);
  callVoid(env, mn::UIComponent_validate, self);
}

// The thumb's share of the track is the page's share of the extent.
void Methods::ScrollBar_updateThumb(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* track = part(env, self, slot::ScrollBar_track);
  ScriptObject* thumb = part(env, self, slot::ScrollBar_thumb);
  const double minimum = numberSlot(self, slot::ScrollBar__minScrollPosition);
  const double maximum = numberSlot(self, slot::ScrollBar__maxScrollPosition);
  const double pageSize = numberSlot(self, slot::ScrollBar__pageSize);
  // The extent is everything there is to scroll over: the range of positions plus the one page
  // that shows at the maximum.
  const double extent = (maximum - minimum) + pageSize;
  const double trackHeight = heightOf(env, track);
  // This guards the divisions below. An empty range would divide by zero, and a NaN bound slips
  // through the comparisons, so the extent is tested for NaN as well.
  if (trackHeight <= kHiddenThumb || maximum <= minimum || extent == 0 || std::isnan(extent)) {
    putNumber(env, thumb, mn::UIComponent_get_height, kHiddenThumb);
    aotSetPropertyBoolean(env, mn::visible, thumb, AotBool(0));
    return;
  }
  // With a range of 0 to 100, a page of 25 and a track of 172, the extent is 125 and the thumb is
  // 25 / 125 * 172 = 34.4 high.
  const double thumbHeight = mathMax(kShortestThumb, pageSize / extent * trackHeight);
  putNumber(env, thumb, mn::UIComponent_get_height, thumbHeight);
  const double position = numberSlot(self, slot::ScrollBar__scrollPosition);
  // The thumb travels over the track less its own height, so it touches the track's end exactly at
  // the maximum. In the same example, position 50 gives 14 + 137.6 * 50 / 100 = 82.8.
  putNumber(env, thumb, mn::UIComponent_get_y,
            yOf(env, track) + (trackHeight - thumbHeight) * (position - minimum) / (maximum - minimum));
  aotSetPropertyBoolean(env, mn::visible, thumb,
                        aotGetPropertyBoolean(env, mn::UIComponent_get_enabled, self));
}

// ---- pointer ----

// "buttonDown" bubbles; stopped here it reaches no other listener. A held
// track pages toward the pointer's place and never past it.
void Methods::ScrollBar_scrollPressHandler(MethodEnv* env, ScriptObject* self, ScriptObject* event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callVoid(env, mn::stopImmediatePropagation, event);
  // The currentTarget is the part the listener was added to, not some child inside it, so it can
  // be compared with the slots directly.
  const Atom pressed = aotGetPropertyAtom(env, mn::currentTarget, event);
  const double position = numberSlot(self, slot::ScrollBar__scrollPosition);
  const double line = numberSlot(self, slot::ScrollBar__lineScrollSize);
  if (pressed == slotOf(self, slot::ScrollBar_upArrow)) return setPosition(env, self, position - line, true);
  if (pressed == slotOf(self, slot::ScrollBar_downArrow))
    return setPosition(env, self, position + line, true);
  ScriptObject* track = part(env, self, slot::ScrollBar_track);
  const double minimum = numberSlot(self, slot::ScrollBar__minScrollPosition);
  const double maximum = numberSlot(self, slot::ScrollBar__maxScrollPosition);
  // The pointer's share of the track becomes the same share of the range: at 129 on a track of
  // 172, with a range of 0 to 100, the target is 75.
  const double target =
      numberOf(env, track, mn::mouseY) / heightOf(env, track) * (maximum - minimum) + minimum;
  const double step = numberOf(env, self, mn::ScrollBar_get_pageScrollSize);
  // From 0 with a step of 25, repeated presses go to 25, 50 and 75; then position equals target,
  // neither branch runs, and the bar rests under a pointer still held down. The target is worked
  // out anew each time, so a pointer that moves is followed.
  if (position < target) setPosition(env, self, mathMin(target, position + step), true);
  else if (target < position) setPosition(env, self, mathMax(target, position - step), true);
}

void Methods::ScrollBar_thumbPressHandler(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* thumb = part(env, self, slot::ScrollBar_thumb);
  storeSlot(self, slot::ScrollBar_inDrag, kTrueAtom);
  // This is how far below the thumb's top it was taken, in the bar's coordinates: a press at 90 on
  // a thumb at 82.8 gives 7.2. Without it the thumb's top would jump to the pointer on the first
  // move.
  storeNumber(env, self, slot::ScrollBar_thumbScrollOffset,
              numberOf(env, self, mn::mouseY) - yOf(env, thumb));
  aotSetPropertyBoolean(env, mn::BaseButton_set_mouseStateLocked, thumb, AotBool(1));
  // While the drag lasts the bar's children get no mouse events, so passing over an arrow or the
  // track does nothing to them.
  aotSetPropertyBoolean(env, mn::mouseChildren, self, AotBool(0));
  ScriptObject* stage = asObject(aotGetPropertyAtom(env, mn::stage, self));
  if (!stage) aotThrowNullReceiver(env);
  // Listening on the stage keeps the drag going, and lets it end, when the pointer has left the
  // bar.
  listen(env, stage, str::mouseMoveType, boundMethod(env, self, mn::ScrollBar_handleThumbDrag), true);
  listen(env, stage, str::mouseUpType, boundMethod(env, self, mn::ScrollBar_thumbReleaseHandler), true);
  listen(env, self, str::removedFromStageType, boundMethod(env, self, mn::ScrollBar_dragRemovedHandler),
         true);
}

// The thumb stays under the point where it was taken, within the track. A
// track no longer than the thumb leaves no room: the position goes to the
// minimum rather than to 0 / 0.
void Methods::ScrollBar_handleThumbDrag(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const double grab = numberSlot(self, slot::ScrollBar_thumbScrollOffset);
  // A NaN offset would run through the sums below into the position, so the move is ignored.
  if (std::isnan(grab)) return;
  ScriptObject* track = part(env, self, slot::ScrollBar_track);
  const double room = heightOf(env, track) - heightOf(env, part(env, self, slot::ScrollBar_thumb));
  const double minimum = numberSlot(self, slot::ScrollBar__minScrollPosition);
  const double maximum = numberSlot(self, slot::ScrollBar__maxScrollPosition);
  // Written as a negation so that a NaN room also ends up here instead of in the division.
  if (!(room > 0)) return setPosition(env, self, minimum, true);
  // This reverses the placing in updateThumb. With the thumb taken at 7.2 and the pointer now at
  // 124.4, the offset is 124.4 - 14 - 7.2 = 103.2, which is 0.75 of the room of 137.6, so a range
  // of 0 to 100 gives 75. The thumb itself is moved by updateThumb, through the new position.
  const double offset = mathMax(0, mathMin(room, numberOf(env, self, mn::mouseY) - yOf(env, track) - grab));
  setPosition(env, self, offset / room * (maximum - minimum) + minimum, true);
}

void Methods::ScrollBar_thumbReleaseHandler(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  endDrag(env, self);
}

void Methods::ScrollBar_dragRemovedHandler(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  endDrag(env, self);
}

Atom Methods::ScrollBar_static_getStyleDefinition(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // This is the table made in the class initializer, not a copy, so a change made by a caller
  // shows up for everyone who reads it later.
  return slotOf(self, slot::ScrollBar_static_defaultStyles);
}

}  // namespace velmora::abc::app
