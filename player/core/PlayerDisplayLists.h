// PlayerDisplayLists: the seam over the display lists' services that the
// tick, the reset and the teardown use.
//
// Invariant: called on the player's main thread, inside the player's heap
// entry and collector scope (PlayerSeams.h); the base class is the null
// service.
#pragma once

#include <cstdint>

#include "render/geometry/Geometry.h"

class CorePlayer;

namespace coreplayer {
class View;
}  // namespace coreplayer

namespace player {

class ScriptPlayer;
class DisplayList;
class SObject;
class StageView;
class ScriptThread;

// The display lists' services that the tick and the teardown use.
class PlayerDisplayLists {
 public:
  // Why a stage is laid out again (updateStageLayout's reason): the view
  // panned it, or one of its settings (quality, scale, alignment, full
  // screen) changed.
  static constexpr int32_t kLayoutPanned = 1;
  static constexpr int32_t kLayoutSettingChanged = 2;

  virtual ~PlayerDisplayLists() = default;
  // The main display list (null: none) and its attachment to the player.
  virtual DisplayList* createDisplayList(CorePlayer&) { return nullptr; }
  virtual void attach(DisplayList*, CorePlayer&) {}
  virtual void release(DisplayList*) {}
  // A further window's display list: a fresh root stage node, the stage
  // fitted as the main one is, with a view and a stage view of its own
  // that draw into the window's own frames (null: the platform makes
  // none). release() frees it.
  virtual DisplayList* createWindowDisplayList(CorePlayer&) { return nullptr; }
  // The list's view (null: none), which draws the list's pending dirty
  // regions when the player renders a frame.
  virtual coreplayer::View* view(DisplayList*) { return nullptr; }
  // The stage operations of the list's host view (StageView.h); null: none.
  virtual StageView* stageView(DisplayList*) { return nullptr; }
  virtual bool windowSkips(DisplayList*) { return false; }
  virtual int32_t buttonFocusState(DisplayList*) { return 0; }
  virtual void purgeCaches(DisplayList*) {}
  // The view takes a stage rectangle (and its 2880 limit), and the stage
  // layout update that a quality or stage change asks for.
  virtual bool viewTakesStageRect(DisplayList*) { return false; }
  virtual void updateStageLayout(DisplayList*, int32_t /*reason*/) {}
  // The view's button states at the pointer, before the player's re-check
  // of a still mouse sends the over and out events.
  virtual void recheckButtonStates(DisplayList*, SPOINT) {}
  // The reset's steps: the root's rotation 0 and scales 100; every child of
  // the root removed and destroyed, innermost first; the list's own state
  // back at its initial values; its per-window listener lists emptied; the
  // stage bound to the (new) root movie.
  virtual void resetRootTransform(DisplayList*) {}
  virtual void removeAllChildren(DisplayList*) {}
  virtual void resetListState(DisplayList*) {}
  virtual void clearListeners(DisplayList*) {}
  virtual void bindStage(DisplayList*, ScriptPlayer*) {}
  // The stage is drawn again as a whole (a colour-correction change).
  virtual void invalidateStage(DisplayList*) {}
  // The classic removal of a timeline's object at its depth (the player's
  // is TimelineLevels::removeClip). With leaveEmptySprite (a classic
  // unload) an empty sprite, character 65532 (kind 6, flag 1, the old
  // character's bounds), is placed from the old object's placement (matrix,
  // colour transform or identity, ratio, string name, clip depth, blend
  // mode, from version 9 cache-as-bitmap and a copy of the filters) and
  // recorded as the removed object's replacement; without it the object
  // leaves its list, given to the removal with passObject. The null
  // service removes nothing.
  virtual void removeClip(ScriptThread*, SObject*, bool /*leaveEmptySprite*/, bool /*passObject*/) {}
  // A movie loaded into a clip takes the place of the clip's object: a
  // sprite character 65533 (kind 97, flag 1, the old bounds) for the movie,
  // placed at the old depth from the old object's placement (its clip
  // actions and lock-root flag too), the old object removed as replaced.
  // False when the movie got no display object.
  virtual bool placeLoadedMovie(ScriptThread*, SObject*, ScriptPlayer*) { return false; }
};

}  // namespace player
