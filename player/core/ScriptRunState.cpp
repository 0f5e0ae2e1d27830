// The running script's questions of the player (see the header).
#include "player/core/ScriptRunState.h"

#include "player/security/SecurityContext.h"

namespace player {

bool ScriptRunState::levelAccessRestricted(SecurityContext* context) const {
  if (!context) context = m_state.effectiveContext;
  if (!context) context = m_movies.movieScriptContext(m_activeMovie);
  return context && context->levelAccessRestricted();
}

}  // namespace player
