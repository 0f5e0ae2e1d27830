// PointerInput: the player's part that turns mouse, touch and gesture input
// of a display list into the script side's events, and drags display
// objects with the mouse or with touch points. It owns the press, click,
// over and gesture targets, the saved roll chain, the touch points and the
// mouse drag.
//
// Invariant: the targets are weak references held in the player's memory
// (a root), so a collected object silently ends a press, a click sequence
// or an over state, and every use reads them again. Listeners run inside
// every dispatch and may remove or destroy display objects, so no display
// object is held across a dispatch except through its weak reference. The
// part reads the player only through its seams, the PlayerState and the
// mouse position it is given.
#pragma once

#include <cstdint>

#include "gc/collector/GCObject.h"
#include "player/core/GCSortedMap.h"
#include "player/core/MouseEventKind.h"
#include "player/core/PlayerClock.h"
#include "player/core/PlayerMovies.h"
#include "player/core/PlayerScriptCore.h"
#include "player/core/PlayerClassicNames.h"
#include "player/core/PlayerScriptEvents.h"
#include "player/core/PlayerState.h"
#include "render/geometry/Geometry.h"

namespace gc {
class GC;
class GCWeakRef;
class RCObject;
}  // namespace gc

namespace player {

class DisplayList;
class SObject;
class ScriptThread;
namespace test {
class TestPlayer;
}

// The services pointer input calls, the player's seams.
struct PointerInputSeams {
  PlayerClock& clock;
  PlayerMovies& movies;
  PlayerClassicNames& classic;
  PlayerScriptCore& scriptCore;
  PlayerScriptEvents& events;
};

class PointerInput {
 public:
  struct TouchPointState;

  // version answers the matrix form of the coordinate walks; lastMousePos
  // is the player's last mouse position (stage twips), where a mouse drag
  // starts and its drop target is looked for.
  PointerInput(const PointerInputSeams& seams, const PlayerState& state, const PlayerVersion& version,
               const SPOINT& lastMousePos, gc::GC* gc);
  PointerInput(const PointerInput&) = delete;
  PointerInput& operator=(const PointerInput&) = delete;

  // The player's last mouse position (stage twips).
  SPOINT lastMousePosition() const { return m_lastMousePos; }

  // One mouse input of a display list at a stage point (twips); a kind
  // outside MouseEventKind's values does nothing. clickCount -1: the player
  // times double clicks itself. True when some event was dispatched.
  bool dispatchMouseEvent(DisplayList* list, MouseEventKind kind, int32_t x, int32_t y, int32_t clickCount,
                          bool* defaultPrevented);
  // One touch record; an end or a move of an unknown touch point is skipped
  // and reported handled.
  bool dispatchTouchEvent(DisplayList* list, const TouchEventInfo& touch, bool* defaultPrevented);
  // One gesture record; the records after the first reach the first one's
  // target while it lives.
  bool dispatchGestureEvent(DisplayList* list, const GestureInfo& gesture, bool* defaultPrevented);
  // The display list takes a subtree out of the tree: when the subtree
  // holds the mouse-over target, that target's roll chain is kept for the
  // next over/out update.
  void saveRollChain(SObject* removed);
  // A last click older than the double-click time is forgotten.
  void expireLastClick();
  // The reset's step: every target forgotten.
  void clearTargets();

  // A display object is destroyed: no drag keeps it.
  void forgetDragTarget(SObject* object);
  // A display object is destroyed by the program: no drag keeps it and its
  // script object, which may outlive it, is bound to nothing.
  void forgetObject(SObject* object);
  // Drags the timeline's display object with the mouse (or a touch point);
  // bounds in pixels of the parent's space.
  void startDrag(ScriptThread* timeline, int32_t lockCenter, int32_t hasBounds, int32_t left, int32_t top,
                 int32_t right, int32_t bottom);
  void startTouchDrag(int32_t touchId, ScriptThread* timeline, int32_t lockCenter, int32_t hasBounds,
                      int32_t left, int32_t top, int32_t right, int32_t bottom);
  // A pointer move (stage twips) of the mouse or of a touch point.
  void dragTo(SPOINT pointer);
  void touchDragTo(int32_t touchId, SPOINT pointer);
  void updateDropTarget();
  void stopDrag();
  void stopTouchDrag(int32_t touchId);
  SObject* dragTarget() const { return m_drag.target; }
  TouchPointState* touchPoint(int32_t touchId) const { return m_touchPoints.find(touchId); }
  uint32_t touchPointCount() const { return m_touchPoints.count(); }

  // The context-menu record: the display node the menu was opened over
  // (weak; null without a record) and the mouse target kept beside it.
  SObject* contextMenuNode() const;
  gc::RCObject* contextMenuMouseTarget() const { return m_contextMenuMouseTarget; }
  void setContextMenuRecord(SObject* node, gc::RCObject* mouseTarget);

 private:
  friend class test::TestPlayer;

  struct DragState {
    SObject* target = nullptr;
    bool dragging = false;
    SPOINT anchor{0, 0};  // the pointer at the last move, stage twips
    bool lockCenter = false;
    SRECT bounds{kEmptyCoord, kEmptyCoord, kEmptyCoord, kEmptyCoord};
  };
  struct PointerHit;

  PointerHit hitAt(DisplayList* list, int32_t x, int32_t y);
  // The list's hit test (flag 0) at a stage point, mapped to view pixels.
  SObject* hitTestStagePoint(DisplayList* list, SPOINT point);
  bool sendMouse(gc::RCObject* target, const char* type, bool bubbles, gc::RCObject* related, int32_t count,
                 SPOINT at, bool* dispatched);
  void sendMouseToChain(const RollChain& chain, const char* type, gc::RCObject* related, bool reverse,
                        SPOINT at, bool* dispatched);
  void sendTouchToChain(const RollChain& chain, const char* type, gc::RCObject* related,
                        const TouchEventInfo& touch, bool* dispatched);
  void updateMouseOver(const PointerHit& at, SPOINT point, bool* dispatched);
  bool leftPress(const PointerHit& at, int32_t clickCount, SPOINT point, bool* prevented);
  bool leftRelease(const PointerHit& at, int32_t clickCount, SPOINT point);
  bool otherButton(const PointerHit& at, MouseEventKind kind, int32_t clickCount, SPOINT point,
                   bool* prevented);
  void touchMove(const PointerHit& at, const TouchEventInfo& touch, bool* dispatched);
  void touchEnd(const PointerHit& at, const TouchEventInfo& touch, bool* dispatched);
  void moveDragged(DragState& drag, SPOINT pointer);
  void moveDragged3D(DragState& drag, SPOINT pointer);
  void updateDropTarget(const DragState& drag, SPOINT pointer);
  void beginDrag(DragState& drag, ScriptThread* timeline, SPOINT anchor, int32_t lockCenter,
                 int32_t hasBounds, int32_t left, int32_t top, int32_t right, int32_t bottom);

  PlayerClock& m_clock;
  PlayerMovies& m_movies;
  PlayerClassicNames& m_classic;
  PlayerScriptCore& m_scriptCore;
  PlayerScriptEvents& m_events;
  const PlayerState& m_state;
  const PlayerVersion& m_version;
  const SPOINT& m_lastMousePos;
  gc::GC* m_gc;

  gc::GCWeakRef* m_mouseOverTarget = nullptr;
  gc::GCWeakRef* m_pressTarget = nullptr;
  gc::GCWeakRef* m_lastClickTarget = nullptr;
  int32_t m_lastClickTime = 0;  // 0: no click
  gc::GCWeakRef* m_rightPressTarget = nullptr;
  gc::GCWeakRef* m_rightLastClickTarget = nullptr;
  gc::GCWeakRef* m_middlePressTarget = nullptr;
  gc::GCWeakRef* m_middleLastClickTarget = nullptr;
  RollChain m_savedRollChain;
  GCSortedMap<TouchPointState> m_touchPoints;
  gc::GCWeakRef* m_gestureTarget = nullptr;
  DragState m_drag;
  gc::GCWeakRef* m_contextMenuNode = nullptr;
  gc::RCObject* m_contextMenuMouseTarget = nullptr;
};

// One touch point from its begin to its end: the object last found under
// it by a move, the target of its begin, its latest record and its drag.
struct PointerInput::TouchPointState : gc::GCTracedObject {
  gc::GCWeakRef* over = nullptr;
  gc::GCWeakRef* beginTarget = nullptr;
  TouchEventInfo touch;
  SObject* dragTarget = nullptr;
  bool dragLockCenter = false;
  SPOINT dragOffset{0, 0};  // the drag's anchor
  SRECT dragBounds{kEmptyCoord, kEmptyCoord, kEmptyCoord, kEmptyCoord};
};

}  // namespace player
