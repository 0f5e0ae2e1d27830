// RootMovieSecurity: the security set-up of a root movie loaded into level
// 0 once its FileAttributes are read. The movie takes a context of its own
// (the table's for its URL, version, language and network flag; the one its
// script object already has when it was read from an application
// resource), and the content that asked for it (the context its script
// object was given before the data came: the stream's requester) must
// accept it: the acceptance queries of the two contexts, then the rule that
// the two local sandboxes cannot load each other (2140).
//
// Invariant: a refused root is left without a context; the debugger is
// told, and the stream that feeds it is cancelled, found by the stream
// target id the movie recorded (a stream gone already is left alone).
#pragma once

#include <cstdint>

namespace player {

class ASyncManager;
class ScriptPlayer;
class SecurityContext;
class SecurityContextTable;

struct RootSecurityChoice {
  SecurityContext* context = nullptr;  // the context the root plays under; null when refused
  int32_t refusal = 0;                 // the error id of a refused load; 0 for none
};

// The root's context and whether the requesting content accepts it
// (`requester` null: no one to accept it). A table that makes no context
// (an ActionScript 3 mismatch, a local sandbox the URL's context
// contradicts) refuses with no error id.
RootSecurityChoice chooseRootSecurity(SecurityContextTable& contexts, ScriptPlayer& movie,
                                      SecurityContext* requester);

// A refused root: the debugger hears the refusal and the feeding stream is cancelled.
void refuseRootLoad(SecurityContextTable& contexts, ASyncManager* streams, ScriptPlayer& movie,
                    SecurityContext* requester, int32_t refusal);

}  // namespace player
