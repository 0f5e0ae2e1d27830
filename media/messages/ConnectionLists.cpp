// A connection's responder and pending-call lists; see ConnectionLists.h.
#include "media/messages/ConnectionLists.h"

namespace net {

// Edits two singly linked lists, responder records and pending packets, both pushed at the front
// so the newest entry comes first. With duplicate call ids, find and remove therefore both act on
// the newest record. Removal walks a pointer to the link itself, so the head needs no special
// case; a removed responder record is deleted, a pending packet only unlinked.
void responderListPush(ResponderRecord** head, ResponderRecord* record) {
  record->next = *head;
  *head = record;
}

velmora::ScriptObject* responderListFind(const ResponderRecord* list, int32_t callId) {
  for (; list; list = list->next) {
    if (list->callId == callId) return list->responder;
  }
  return nullptr;
}

bool responderListRemove(ResponderRecord** head, int32_t callId) {
  for (ResponderRecord** link = head; *link; link = &(*link)->next) {
    ResponderRecord* record = *link;
    if (record->callId != callId) continue;
    *link = record->next;
    delete record;
    return true;
  }
  return false;
}

void responderListDeleteAll(ResponderRecord** head) {
  ResponderRecord* list = *head;
  *head = nullptr;
  while (list) {
    // The link is read before the delete frees the record holding it.
    ResponderRecord* next = list->next;
    delete list;
    list = next;
  }
}

void PendingCalls::addPendingCall(PendingPacket* packet) {
  packet->pendingNext = head;
  head = packet;
}

void PendingCalls::removePendingCall(PendingPacket* packet) {
  for (PendingPacket** link = &head; *link; link = &(*link)->pendingNext) {
    if (*link != packet) continue;
    *link = packet->pendingNext;
    packet->pendingNext = nullptr;
    break;
  }
  if (!head) httpRemoting = false;
}

bool PendingCalls::hasPendingCall(const PendingPacket* packet) const {
  for (const PendingPacket* p = head; p; p = p->pendingNext) {
    if (p == packet) return true;
  }
  return false;
}

}  // namespace net
