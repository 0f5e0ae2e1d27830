// The display node as a container: the surface its children draw into,
// destroying its children at once or as their unload handlers allow, and
// the child array for access by index.
#include "player/display/ActionList.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"

namespace player {

// The node's own surface serves only while it is active and its cache is valid; otherwise the
// children draw straight into the surface the node itself draws into.
SubDisp* SObject::childTargetSurface() const {
  if (coreplayer::Surface* surface = m_props->surface; surface && hasActiveSurface() && surface->m_cacheValid)
    return surface;
  return m_targetSurface;
}

void SObject::addDirtyArea() {
  if (!m_targetSurface) return;
  DisplayRoles* player = host();
  // With an active surface the area is its composite bounds, skipped when empty; without one, a
  // node not marked kDrawn adds nothing.
  if (coreplayer::Surface* surface = activeSurface()) {
    if (!rectIsEmpty(surface->m_compositeBounds))
      player->surfaceRole().addDirtyRect(m_targetSurface, surface->m_compositeBounds);
  } else if (hasFlag(kDrawn)) {
    player->surfaceRole().addDirtyRect(m_targetSurface, m_deviceBounds);
  }
}

void SObject::dropChild(SObject* child, DisplayList* list) {
  // The area and the trackers are handled while the child still exists, since both need the
  // pointer that the delete invalidates.
  child->addDirtyArea();
  if (list) list->dropTrackers(child);
  delete child;
}

void SObject::destroyChildren() {
  SObject* child = m_firstChild;
  // The chain is detached first, so the node no longer points at its children while they are
  // deleted.
  setFirstChild(nullptr);
  DisplayList* list = getDisplayList();
  while (child) {
    SObject* next = child->m_nextSibling;
    child->destroyChildren();
    dropChild(child, list);
    child = next;
  }
  m_flags |= kChildChainChanged;
}

bool SObject::unloadChildren() {
  DisplayRoles* player = host();
  DisplayList* list = getDisplayList();
  bool pending = false;
  SObject* previous = nullptr;
  for (SObject* child = m_firstChild; child;) {
    SObject* next = child->m_nextSibling;
    const bool below = child->unloadChildren();
    child->addDirtyArea();
    if (list) list->dropTrackers(child);
    const bool clip = child->m_kind == kSpriteCharacter || child->m_kind == kLoadedMovieRoot;
    bool own = false;
    // Marking the timeline keeps a later pass from dispatching unload again: a clip whose dispatch
    // answered true stays this time, and a later call can remove it if nothing else is pending.
    if (clip && child->m_timeline && !player->treeRole().timelineUnloading(child->m_timeline)) {
      own = player->treeRole().dispatchUnload(child->m_timeline);
      DisplayList::dropQueuedWork(player, child->m_timeline, own);
      player->treeRole().setTimelineUnloading(child->m_timeline);
    }
    pending = pending || own || below;
    // pending carries over from earlier siblings, so a clip after a waiting one stays too, while
    // an edit text stays only for its own descendants.
    const bool stays = (pending && clip) || (below && child->m_kind == kEditTextCharacter);
    if (stays) {
      previous = child;
    } else {
      if (previous) {
        previous->setNextSibling(next);
      } else {
        setFirstChild(next);
      }
      setRemovalCursor(m_firstChild);
      dropChild(child, list);
    }
    child = next;
  }
  m_flags |= kChildChainChanged;
  return pending;
}

void SObject::buildChildArray() {
  if (!m_childArray) store(&m_childArray, new (gc::GC::gcOf(this)) ChildArray(gc::GC::gcOf(this)));
  gc::PointerList<SObject*>& items = m_childArray->items;
  for (uint32_t i = 0; i < items.length(); ++i) items.set(i, nullptr);
  items.truncate(0);
  for (SObject* child = m_firstChild; child; child = child->m_nextSibling) items.add(child);
  m_childArrayCount = int32_t(items.length());
  m_flags &= ~kChildChainChanged;
}

bool SObject::appendChildToArray(SObject* child) {
  // A stale array is left for buildChildArray to refill. The child must already be last in the
  // chain, or the indices would no longer follow it.
  if (!m_childArray || hasFlag(kChildChainChanged)) return false;
  m_childArray->items.add(child);
  m_childArrayCount = int32_t(m_childArray->items.length());
  return true;
}

}  // namespace player
