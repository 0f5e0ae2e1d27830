// The assembled player's draw-access decision for classic draws (see the
// header).
#include "host/assembly/HostClassicDrawAccess.h"

#include "classic/values/ScriptObject.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "player/security/SecurityContext.h"

namespace host {

// Answers a draw check in two steps: contentOf finds the security context behind a display object,
// then checkAccess weighs the caller's context against it. A timeline object that has no context
// of its own does not end the search, which goes on to the movie's object. The domain decision is
// a constant that takes no side.
player::DrawAccessPolicy::Content HostClassicDrawAccess::contentOf(player::SObject* object,
                                                                   player::SecurityContext*) {
  Content content;
  player::ScriptThread* timeline = object->timeline();
  if (!timeline) return content;
  if (classic::ScriptObject* own = classic::timelineScriptObject(m_services, timeline);
      own && own->securityContext()) {
    content.context = own->securityContext();
    return content;
  }
  player::ScriptPlayer* movie = timeline->movie();
  // The movie's script object need not be a classic one; the cast then gives null and the context
  // stays null.
  auto* root = movie ? dynamic_cast<classic::ScriptObject*>(movie->scriptObject()) : nullptr;
  content.context = root ? root->securityContext() : nullptr;
  return content;
}

int32_t HostClassicDrawAccess::domainDecision(player::SecurityContext*, player::SObject*) { return 0; }

// Only the caller is tested for null here; the content context is passed on as it is.
int32_t HostClassicDrawAccess::checkAccess(player::SecurityContext* caller,
                                           player::SecurityContext* content) {
  return caller ? caller->checkAccess(content) : player::SecurityContext::kAccessRefused;
}

std::string HostClassicDrawAccess::contextUrl(player::SecurityContext* context) {
  return context ? context->urlText() : std::string();
}

}  // namespace host
