#include "binding/display/PlayerDrawAccess.h"

#include "binding/core/PlayerAvmCore.h"
#include "binding/display/DisplayObjectClasses.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptThread.h"
#include "player/security/SecurityContext.h"

namespace velmora {

player::DrawAccessPolicy::Content PlayerDrawAccess::contentOf(player::SObject* object,
                                                              player::SecurityContext*) {
  Content content;
  if (object->kind() == player::kVideoCharacter) return content;
  if (DisplayObject* shown = DisplayObject::ofNode(object); shown && shown->scriptSecurityContext()) {
    content.context = shown->scriptSecurityContext();
    return content;
  }
  if (player::ScriptThread* timeline = object->timeline())
    content.context = m_core.movieSecurityContext(timeline->movie());
  return content;
}

int32_t PlayerDrawAccess::domainDecision(player::SecurityContext*, player::SObject*) { return 0; }

int32_t PlayerDrawAccess::checkAccess(player::SecurityContext* caller, player::SecurityContext* content) {
  return caller ? caller->checkAccess(content) : player::SecurityContext::kAccessRefused;
}

std::string PlayerDrawAccess::contextUrl(player::SecurityContext* context) {
  return context ? context->urlText() : std::string();
}

}  // namespace velmora
