// AvmBridgeObject: the base of the script objects whose work a classic
// peer does (connections, shared objects, print jobs): the movie they
// belong to, the bridged classic object, the classic native class id under
// which ASnative reaches that object's natives, and whether converting
// values for the bridge keeps a table of converted objects.
//
// Invariant: the object holds one counted reference of its movie handle
// from its construction to its destruction; a construction that fails
// (no code running: SecurityError #2000) has taken none and leaves nothing
// attached.
#pragma once

#include <cstdint>

#include "player/classes/events/EventDispatcherClasses.h"

namespace classic {
class ScriptObject;
}

namespace player {
class PlayerMovies;
struct ScriptPlayerHandle;
}  // namespace player

namespace velmora {

class AvmBridgeObject : public EventDispatcherObject {
 public:
  // Attached to the movie of the running code, with no bridged object yet.
  AvmBridgeObject(VTable* ivtable, ScriptObject* prototype);
  ~AvmBridgeObject() override;

  player::ScriptPlayerHandle* movieHandle() const { return m_movieHandle; }
  classic::ScriptObject* bridgedObject() const { return m_bridgedObject; }
  int32_t classicNativeClassId() const { return m_classicNativeClassId; }
  bool keepsConvertedObjects() const { return m_convertedObjects; }

 private:
  // The player's movies, which gave the handle and take it back; kept so
  // the release needs nothing of a core that may be going down.
  player::PlayerMovies* m_movies = nullptr;
  player::ScriptPlayerHandle* m_movieHandle = nullptr;
  classic::ScriptObject* m_bridgedObject = nullptr;
  int32_t m_classicNativeClassId = -1;
  bool m_convertedObjects = false;
};

}  // namespace velmora
