// The security set-up of a root loaded into level 0. See RootMovieSecurity.h.
#include "player/core/RootMovieSecurity.h"

#include "player/core/WorkQueueRole.h"
#include "player/movie/ScriptPlayer.h"
#include "player/runtime/ASyncManager.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityContextTable.h"
#include "player/security/SecurityDecisionCallout.h"
#include "player/security/SecurityDomain.h"

namespace player {

RootSecurityChoice chooseRootSecurity(SecurityContextTable& contexts, ScriptPlayer& movie,
                                      SecurityContext* requester) {
  RootSecurityChoice choice;
  // A movie read from an application resource keeps the context its script object has.
  choice.context =
      movie.fromResource && requester ? requester : WorkQueueRole::findMovieContext(contexts, &movie);
  if (!choice.context || !requester) return choice;
  // The loaded context's callout refuses a root of the other local
  // sandbox (2140) before the requester is asked.
  choice.refusal = checkMovieLoad(requester, choice.context);
  if (choice.refusal) choice.context = nullptr;
  return choice;
}

void refuseRootLoad(SecurityContextTable& contexts, ASyncManager* streams, ScriptPlayer& movie,
                    SecurityContext* requester, int32_t refusal) {
  contexts.host().notifyDebuggerOfLoad(movie.url.m_url.c_str(), requester ? requester->urlText() : nullptr,
                                       refusal);
  NetworkASync* stream =
      streams && movie.streamTargetId ? streams->findTarget(movie.streamTargetId) : nullptr;
  if (stream) stream->close();
}

}  // namespace player
