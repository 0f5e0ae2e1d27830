// The timeline reference list (see the header). Handle counts are plain
// integers: the list's owner holds its lock around every change, and the
// timeline's own release runs on the main thread that makes the changes.
#include "player/movie/ThreadRefList.h"

#include "player/movie/ScriptThread.h"

namespace player {

void ScriptThreadHandle::timelineGone(ScriptThreadHandle* handle) {
  if (!handle) return;
  handle->thread = nullptr;
  release(handle);
}

void ScriptThreadHandle::release(ScriptThreadHandle* handle) {
  if (--handle->count <= 0) delete handle;
}

void ThreadRef::attach(ScriptThread* timeline) {
  if (handle && handle->thread == timeline) return;
  if (handle) ScriptThreadHandle::release(handle);
  if (!timeline->threadHandle) timeline->threadHandle = new ScriptThreadHandle{timeline, 1};
  handle = timeline->threadHandle;
  ++handle->count;
}

void ThreadRef::release() {
  // A gone timeline may have taken the slot with it: only a live one's
  // (or an unattached entry's) slot is written.
  if (clearSlot && (!handle || handle->thread)) *clearSlot = 0;
  if (!handle) return;
  ScriptThreadHandle::release(handle);
  handle = nullptr;
}

ThreadRef* ThreadRefList::find(ScriptThread* timeline) const {
  for (ThreadRef* entry = m_head; entry; entry = entry->next)
    if (entry->thread() == timeline) return entry;
  return nullptr;
}

void ThreadRefList::add(ScriptThread* timeline, int32_t* clearSlot) {
  if (!timeline || !clearSlot || find(timeline)) return;
  auto* entry = new ThreadRef;
  entry->attach(timeline);
  entry->next = m_head;
  entry->clearSlot = clearSlot;
  m_head = entry;
}

void ThreadRefList::remove(ScriptThread* timeline) {
  for (ThreadRef** link = &m_head; *link; link = &(*link)->next) {
    ThreadRef* entry = *link;
    if (entry->thread() != timeline) continue;
    *link = entry->next;
    entry->release();
    delete entry;
    return;
  }
}

void ThreadRefList::clear() {
  while (ThreadRef* entry = m_head) {
    m_head = entry->next;
    entry->release();
    delete entry;
  }
}

}  // namespace player
