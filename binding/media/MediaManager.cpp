// The portable media manager and the operation's target, delivery and
// release (see MediaManager.h).
#include "binding/media/MediaManager.h"

#include "gc/barriers/WriteBarrier.h"
#include "player/runtime/ZVGlobals.h"
#include "vm/core/objects/ScriptObject.h"

namespace velmora {

MediaManagerOperation::MediaManagerOperation(gc::GC* gc, player::ASyncManager& queue,
                                             player::ListedPlayer* player)
    : GCRoot(gc), NetworkASync(queue, player) {}

MediaManagerOperation::~MediaManagerOperation() { gc::rcSlotAssignPlain(&m_target, nullptr); }

void MediaManagerOperation::setTarget(ScriptObject* target) { gc::rcSlotAssignPlain(&m_target, target); }

void MediaManagerOperation::start(const MediaPicture& /*picture*/) { postOutcome(true); }

void MediaManagerOperation::handleMessage(CompletionMessage& message) {
  // One outcome a save: a later message (none is posted here) finds the
  // operation closed and is dropped by the queue.
  if (closed()) return;
  if (m_completion && m_target) m_completion(m_target, message.failed);
  close();
}

MediaManagerOperation* MediaManager::createOperation() {
  player::ASyncManager* queue = messageQueue();
  if (!queue) return nullptr;
  return new MediaManagerOperation(m_parts.gc, *queue, &m_parts.listed);
}

player::ASyncManager* MediaManager::messageQueue() const {
  return m_parts.globals ? m_parts.globals->messageQueue() : nullptr;
}

}  // namespace velmora
