// Dragging display objects with the mouse (one drag) or with touch points
// (one drag a touch point): each pointer move moves the object, keeps it in
// its bounds and updates its drop target.
//
// Invariant: the pointer and the anchor are stage twips and the position is
// computed in the parent's twips through the parent-to-stage chain (the
// device matrix would round the pointer to whole pixels), or for an object
// with a 3D transform in its own space; bounds are kept in
// int64 before they are clamped into the coordinate range, and a chain that
// cannot be inverted leaves the object where it is.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "gc/alloc/SystemMemory.h"
#include "player/core/PointerInput.h"
#include "player/core/StageCoordinates.h"
#include "player/display/DisplayRoles.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/Surface.h"

namespace player {

namespace {

// The object or an ancestor below the list's root has a 3D transform.
bool has3DTransform(SObject* object, DisplayList* list) {
  for (SObject* node = object; node && node != list->root(); node = node->parent()) {
    if (node->has3DTransform()) return true;
  }
  return false;
}

MATRIX withoutTranslation(MATRIX m) {
  m.tx = m.ty = 0;
  return m;
}

SPOINT transformed(const MATRIX& m, SPOINT p) {
  SPOINT out;
  player::matrixTransformPoint(m, p, &out);
  return out;
}

int32_t clampCoordinate(int64_t value) {
  return int32_t(std::clamp<int64_t>(value, -int64_t(player::kEmptyCoord), int64_t(player::kEmptyCoord) - 1));
}

// Pixels of the script's bounds to twips, held in the coordinate range.
SRECT boundsInTwips(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return {clampCoordinate(int64_t(left) * 20), clampCoordinate(int64_t(right) * 20),
          clampCoordinate(int64_t(top) * 20), clampCoordinate(int64_t(bottom) * 20)};
}

}  // namespace

void PointerInput::beginDrag(DragState& drag, player::ScriptThread* timeline, SPOINT anchor,
                             int32_t lockCenter, int32_t hasBounds, int32_t left, int32_t top, int32_t right,
                             int32_t bottom) {
  drag.target = m_movies.timelineObject(timeline);
  drag.dragging = drag.target != nullptr;
  if (!drag.target) return;
  drag.target->setFlags(player::kNotTimelineControlled);
  drag.anchor = anchor;
  drag.lockCenter = lockCenter == 1;
  if (hasBounds == 1) drag.bounds = boundsInTwips(left, top, right, bottom);
  else player::rectSetEmpty(&drag.bounds);
}

void PointerInput::startDrag(player::ScriptThread* timeline, int32_t lockCenter, int32_t hasBounds,
                             int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (!m_movies.timelineObject(timeline)) return;
  beginDrag(m_drag, timeline, m_lastMousePos, lockCenter, hasBounds, left, top, right, bottom);
  // The mouse drag's lock-centre is a flag of the object's as well.
  if (m_drag.lockCenter) m_drag.target->setFlags(player::kDragLockCenter);
  else m_drag.target->clearFlags(player::kDragLockCenter);
}

void PointerInput::startTouchDrag(int32_t touchId, player::ScriptThread* timeline, int32_t lockCenter,
                                  int32_t hasBounds, int32_t left, int32_t top, int32_t right,
                                  int32_t bottom) {
  TouchPointState* state = m_touchPoints.find(touchId);
  if (!state || !m_movies.timelineObject(timeline)) return;
  DragState drag;
  beginDrag(drag, timeline, player::touchStagePoint(state->touch), lockCenter, hasBounds, left, top, right,
            bottom);
  gc::writeBarrier(&state->dragTarget, drag.target);
  state->dragLockCenter = drag.lockCenter;
  state->dragOffset = drag.anchor;
  state->dragBounds = drag.bounds;
}

void PointerInput::dragTo(SPOINT pointer) { moveDragged(m_drag, pointer); }

void PointerInput::touchDragTo(int32_t touchId, SPOINT pointer) {
  TouchPointState* state = m_touchPoints.find(touchId);
  if (!state || !state->dragTarget) return;
  DragState drag{state->dragTarget, true, state->dragOffset, state->dragLockCenter, state->dragBounds};
  moveDragged(drag, pointer);
  // The touch point may have ended meanwhile.
  if ((state = m_touchPoints.find(touchId))) {
    gc::writeBarrier(&state->dragTarget, drag.target);
    state->dragOffset = drag.anchor;
  }
}

void PointerInput::moveDragged(DragState& drag, SPOINT pointer) {
  if (m_state.paused || !drag.target) return;
  SObject* object = drag.target;
  DisplayList* list = object->getDisplayList();
  if (!list || object->hasFlag(player::kNotOnList)) {
    drag.target = nullptr;
    drag.dragging = false;
    return;
  }
  if (has3DTransform(object, list)) {
    moveDragged3D(drag, pointer);
    return;
  }
  MATRIX forward;
  if (SObject* parent = object->parent()) forward = matrixToStage(&m_version, parent);
  else player::matrixSetIdentity(&forward, &m_version);
  MATRIX inverse;
  if (!player::matrixInvert(forward, &inverse, &m_version)) return;
  MATRIX m = object->matrix();
  const SPOINT old{m.tx, m.ty};
  SPOINT position;
  if (drag.lockCenter) {
    position = transformed(inverse, pointer);
  } else {
    const SPOINT moved =
        transformed(withoutTranslation(inverse), {clampCoordinate(int64_t(drag.anchor.x) - pointer.x),
                                                  clampCoordinate(int64_t(drag.anchor.y) - pointer.y)});
    position = {clampCoordinate(int64_t(old.x) - moved.x), clampCoordinate(int64_t(old.y) - moved.y)};
  }
  if (!player::rectIsEmpty(drag.bounds)) {
    const SPOINT clamped{
        std::clamp(position.x, drag.bounds.xmin, std::max(drag.bounds.xmin, drag.bounds.xmax)),
        std::clamp(position.y, drag.bounds.ymin, std::max(drag.bounds.ymin, drag.bounds.ymax))};
    if (clamped.x != position.x || clamped.y != position.y) {
      // The anchor follows the object: where the pointer would stand over it.
      if (drag.lockCenter) {
        pointer = transformed(forward, clamped);
      } else {
        const SPOINT back = transformed(withoutTranslation(forward), {old.x - clamped.x, old.y - clamped.y});
        pointer = {clampCoordinate(int64_t(drag.anchor.x) - back.x),
                   clampCoordinate(int64_t(drag.anchor.y) - back.y)};
      }
      position = clamped;
    }
  }
  m.tx = position.x;
  m.ty = position.y;
  object->setMatrixPlain(m);
  object->invalidate(player::kChanged);
  drag.anchor = pointer;
  updateDropTarget(drag, pointer);
}

// The same in the object's own space: pointer and anchor carried onto its
// plane (through the projection of the first 3D object on the way), the
// difference (or the local pointer) through the object's 3D matrix, or its
// 2D one when only an ancestor is 3D. An axis held by the bounds keeps its
// anchor.
void PointerInput::moveDragged3D(DragState& drag, SPOINT pointer) {
  SObject* object = drag.target;
  SPOINT localPointer = pointer, localAnchor = drag.anchor;
  globalToLocal(&m_version, object, &localPointer, false);
  globalToLocal(&m_version, object, &localAnchor, false);
  Matrix3D* own = object->has3DTransform() ? &object->props().surface->m_surface3D->matrix : nullptr;
  MATRIX m = object->matrix();
  SPOINT position;
  if (own) {
    // The transform adds its translation: the local pointer lands where
    // it points, a difference moves the object from where it stands.
    const SPOINT local = drag.lockCenter ? localPointer
                                         : SPOINT{clampCoordinate(int64_t(localPointer.x) - localAnchor.x),
                                                  clampCoordinate(int64_t(localPointer.y) - localAnchor.y)};
    Vector4 moved;
    matrix3DTransformPoint(*own, &moved, {float(local.x), float(local.y), 0, 1});
    position = {clampCoordinate(std::llround(double(moved.x))),
                clampCoordinate(std::llround(double(moved.y)))};
  } else if (drag.lockCenter) {
    position = transformed(m, localPointer);
  } else {
    const SPOINT moved =
        transformed(withoutTranslation(m), {clampCoordinate(int64_t(localPointer.x) - localAnchor.x),
                                            clampCoordinate(int64_t(localPointer.y) - localAnchor.y)});
    position = {clampCoordinate(int64_t(m.tx) + moved.x), clampCoordinate(int64_t(m.ty) + moved.y)};
  }
  bool heldX = false, heldY = false;
  if (!player::rectIsEmpty(drag.bounds)) {
    const int32_t x = std::clamp(position.x, drag.bounds.xmin, std::max(drag.bounds.xmin, drag.bounds.xmax));
    const int32_t y = std::clamp(position.y, drag.bounds.ymin, std::max(drag.bounds.ymin, drag.bounds.ymax));
    heldX = x != position.x && !drag.lockCenter;
    heldY = y != position.y && !drag.lockCenter;
    position = {x, y};
  }
  if (own) {
    own->m[3][0] = float(position.x);
    own->m[3][1] = float(position.y);
    object->props().surface->m_recompute = 1;
  } else {
    m.tx = position.x;
    m.ty = position.y;
    object->setMatrixPlain(m);
  }
  object->invalidate(player::kChanged);
  drag.anchor = {heldX ? drag.anchor.x : pointer.x, heldY ? drag.anchor.y : pointer.y};
  updateDropTarget(drag, pointer);
}

void PointerInput::updateDropTarget() { updateDropTarget(m_drag, m_lastMousePos); }

void PointerInput::updateDropTarget(const DragState& drag, SPOINT pointer) {
  if (m_state.paused || !drag.target) return;
  SObject* object = drag.target;
  DisplayList* list = object->getDisplayList();
  SObject* hit = nullptr;
  if (list) {
    // The dragged object is left out of its own drop target; the change
    // walk runs before it is hidden, so its move is drawn.
    list->refreshRenderState();
    const bool visible = object->hasFlag(player::kVisible);
    object->clearFlags(player::kVisible);
    list->resetHitCache();
    hit = hitTestStagePoint(list, pointer);
    if (visible) object->setFlags(player::kVisible);
    list->resetHitCache();
  }
  char* old = object->props().dropTargetPath;
  if (old) {
    object->setDropTargetPath(nullptr);
    gc::systemDelete(old);
  }
  player::ScriptThread* timeline = hit ? hit->timeline() : nullptr;
  SObject* owner = timeline ? m_movies.timelineObject(timeline) : nullptr;
  std::string path;
  if (owner && owner->name() != player::kNoName && m_classic.targetPath(timeline, '/', &path)) {
    auto* text = static_cast<char*>(gc::systemNew(path.size() + 1, 0));
    std::memcpy(text, path.c_str(), path.size() + 1);
    object->setDropTargetPath(text);
  }
  object->setDropTargetObject(hit ? hit->getScriptObject() : nullptr);
}

void PointerInput::stopDrag() {
  if (!m_drag.target) return;
  updateDropTarget();
  m_drag.target = nullptr;
  m_drag.dragging = false;
}

void PointerInput::stopTouchDrag(int32_t touchId) {
  TouchPointState* state = m_touchPoints.find(touchId);
  if (!state || !state->dragTarget) return;
  DragState drag{state->dragTarget, true, state->dragOffset, state->dragLockCenter, state->dragBounds};
  updateDropTarget(drag, drag.anchor);
  if ((state = m_touchPoints.find(touchId))) {
    state->dragTarget = nullptr;
    state->dragLockCenter = false;
  }
}

void PointerInput::forgetObject(SObject* object) {
  forgetDragTarget(object);
  // A node the collector finalizes has an unreachable script object, which
  // may be gone already. One the program destroys goes to the script core
  // even without a script object: placed and removed before its
  // construction, it may wait in the core's queues.
  if (destroyedExplicitly(object)) m_scriptCore.forgetNode(object);
}

void PointerInput::forgetDragTarget(SObject* object) {
  if (m_drag.target == object) {
    m_drag.target = nullptr;
    m_drag.dragging = false;
  }
  for (uint32_t i = 0; i < m_touchPoints.count(); ++i) {
    TouchPointState* state = m_touchPoints.valueAt(i);
    if (state->dragTarget == object) state->dragTarget = nullptr;
  }
}

}  // namespace player
