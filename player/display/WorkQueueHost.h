// WorkQueueHost: what the display list's queued work asks of the classic side: the
// security contexts that queued actions run under, the load and unload
// handlers, fresh classic script objects and the player's construct, main
// and front action lists. The one-movie player's WorkQueueRole answers it.
// Every operation has an inert default (nothing happens, none, false), so a
// host overrides only what it answers.
#pragma once

#include "player/display/DisplayRoleTypes.h"

namespace player {

class WorkQueueHost {
 public:
  virtual ~WorkQueueHost() = default;

  // The security context of the timeline's classic script object, or none
  // when it has no usable one.
  virtual SecurityContext* timelineSecurityContext(ScriptThread* /*timeline*/) { return nullptr; }

  // The context's same-domain flag byte, copied into queued nodes.
  virtual uint8_t securityContextFlag(SecurityContext* /*context*/) { return 0; }

  // The context a flagged request runs under: the player's current one when
  // both resolve to the same domain (and the player allows it), else the
  // given one.
  virtual SecurityContext* queueingContext(SecurityContext* context) { return context; }

  // The node runs the timeline's load or unload handler (as a handler
  // index or as the action block of those clip events).
  virtual bool isLoadOrUnloadHandler(ScriptThread* /*timeline*/, const ActionNode& /*node*/) { return false; }

  // A fresh classic script object for a context, its error byte set.
  virtual gc::RCObject* newContextScriptObject() { return nullptr; }

  // The player's construct, main and front lists.
  virtual ActionList* constructActionList() { return nullptr; }
  virtual ActionList* mainActionList() { return nullptr; }
  virtual ActionList* frontActionList() { return nullptr; }
};

}  // namespace player
