// The "render" listeners of a window: one registration per display object
// and security context, counted from version 10 (each addition needs its
// removal), dropped at once before.
//
// Invariant: the records hold their objects weakly; a registration whose
// object was collected stays until the next snapshot drops it.
#include "gc/roots/GCWeakRef.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/util/ListRemoval.h"

namespace player {

int32_t DisplayList::findRenderListener(SObject* object, SecurityContext* context) const {
  const gc::PointerList<StageListenerRecord*>& list = m_refs->renderListeners;
  for (uint32_t i = 0; i < list.length(); ++i) {
    if (list[i]->displayObject() == object && list[i]->context == context) return int32_t(i);
  }
  return -1;
}

void DisplayList::addRenderListener(SObject* object, SecurityContext* context) {
  if (!object || !m_refs) return;
  const int32_t found = findRenderListener(object, context);
  if (found >= 0) {
    if (m_player->playerRole().effectiveMovieVersion() > 9) ++m_refs->renderListeners[uint32_t(found)]->count;
    return;
  }
  auto* record = new (m_gc) StageListenerRecord();
  gc::writeBarrier(&record->object, gc::GC::getWeakRef(object));
  record->context = context;
  m_refs->renderListeners.add(record);
}

int32_t DisplayList::removeRenderListener(SObject* object, SecurityContext* context) {
  if (!object || !m_refs) return -1;
  const int32_t found = findRenderListener(object, context);
  if (found < 0) return -1;
  StageListenerRecord* record = m_refs->renderListeners[uint32_t(found)];
  if (m_player->playerRole().effectiveMovieVersion() >= 10 && --record->count > 0) return 0;
  removeListEntry(m_refs->renderListeners, uint32_t(found));
  return 0;
}

void DisplayList::snapshotRenderListeners(gc::PointerList<StageListenerRecord*>& out) {
  if (!m_refs) return;
  gc::PointerList<StageListenerRecord*>& list = m_refs->renderListeners;
  for (uint32_t i = list.length(); i-- > 0;) {
    if (!list[i]->displayObject()) removeListEntry(list, i);
  }
  for (uint32_t i = 0; i < list.length(); ++i) out.add(list[i]);
}

}  // namespace player
