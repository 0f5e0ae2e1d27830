// The lists a media connection keeps: its responders by call id, its
// remoting packets still waiting for an answer, and the player's list of
// streams. All are singly linked and null-terminated.
//
// Invariants: a responder list owns its records (deleted through their
// virtual destructor); the pending list and the stream list link objects
// their owners keep. The connection's HTTP-remoting flag is clear whenever
// its pending list is empty after a removal.
#pragma once

#include <cstdint>

namespace velmora {
class ScriptObject;
}

namespace net {

// A responder waiting for the answer to one call. A derived record keeps
// the responder alive (a root or a counted reference) for as long as it is
// listed.
class ResponderRecord {
 public:
  ResponderRecord(velmora::ScriptObject* responder, int32_t callId) : responder(responder), callId(callId) {}
  virtual ~ResponderRecord() = default;

  velmora::ScriptObject* const responder;
  const int32_t callId;
  ResponderRecord* next = nullptr;
};

void responderListPush(ResponderRecord** head, ResponderRecord* record);
// The responder of the first record with the call id, or null.
velmora::ScriptObject* responderListFind(const ResponderRecord* list, int32_t callId);
// Unlinks and deletes the first record with the call id; false when none.
bool responderListRemove(ResponderRecord** head, int32_t callId);
void responderListDeleteAll(ResponderRecord** head);

// What a remoting packet carries to sit in its connection's pending list.
struct PendingPacket {
  PendingPacket* pendingNext = nullptr;
};

// The pending remoting calls of a connection, with the flag that says the
// connection talks HTTP remoting while calls are out.
struct PendingCalls {
  PendingPacket* head = nullptr;
  bool httpRemoting = false;

  // Pushes at the front.
  void addPendingCall(PendingPacket* packet);
  // Unlinks the packet; when the list is then (or was already) empty the
  // HTTP-remoting flag clears.
  void removePendingCall(PendingPacket* packet);
  bool hasPendingCall(const PendingPacket* packet) const;
};

// Unlinks the item from a list through its `next` link and clears that
// link; false when it is not listed.
template <class T>
bool unlinkListItem(T** head, T* item) {
  for (T** link = head; *link; link = &(*link)->next) {
    if (*link != item) continue;
    *link = item->next;
    item->next = nullptr;
    return true;
  }
  return false;
}

}  // namespace net
