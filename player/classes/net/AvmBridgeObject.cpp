// The bridge base's attachment to the running code's movie (see the header).
#include "player/classes/net/AvmBridgeObject.h"

#include "gc/barriers/WriteBarrier.h"
#include "player/classes/core/PlayerAvmCore.h"
#include "player/classes/core/PlayerToplevel.h"
#include "player/core/CorePlayer.h"

namespace velmora {

AvmBridgeObject::AvmBridgeObject(VTable* ivtable, ScriptObject* prototype)
    : EventDispatcherObject(ivtable, prototype) {
  // The bridged object, the class id and the flag hold their empty values
  // already; the handle comes last, so a throw here has taken nothing.
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  player::ScriptPlayer* movie = top->currentScriptPlayer();
  m_movies = &PlayerAvmCore::of(core())->player().movies();
  m_movieHandle = m_movies->acquireHandle(movie);
}

AvmBridgeObject::~AvmBridgeObject() {
  gc::releaseRCPointer(&m_bridgedObject);
  if (m_movieHandle) m_movies->releaseHandle(m_movieHandle);
}

}  // namespace velmora
