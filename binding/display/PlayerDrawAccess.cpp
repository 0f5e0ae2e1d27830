/*
 * Works out whose content a display node shows and answers access questions about it through
 * SecurityContext. contentOf produces either a context, a refusal with a URL text, or an empty
 * Content, and tries its sources in a fixed order: video, then script object, then timeline.
 * checkAccess and contextUrl then work on such contexts and accept null ones.
 */
#include "binding/display/PlayerDrawAccess.h"

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/display/DisplayObjectClasses.h"
#include "binding/display/DisplaySeams.h"
#include "binding/display/VideoClasses.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptThread.h"
#include "player/security/SecurityContext.h"

namespace velmora {

player::DrawAccessPolicy::Content PlayerDrawAccess::contentOf(player::SObject* object,
                                                              player::SecurityContext*) {
  Content content;
  // Videos return from this branch in every case, so their script object's context is not
  // consulted.
  if (object->kind() == player::kVideoCharacter) {
    // A Video shows its stream's pixels only where the stream's server
    // granted reading them.
    const auto* video = dynamic_cast<const VideoObject*>(DisplayObject::ofNode(object));
    ScriptObject* stream = video ? video->attachedNetStream() : nullptr;
    if (stream && !m_core.displaySeams().videoSampleAccess(stream)) {
      content.refusal = kSecuritySandboxViolationAccessNoError;
      content.url = "unknown URL";
    }
    return content;
  }
  // Comes before the timeline, so an object's own context wins over that of the movie.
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
  // Without a caller context there is nothing to ask, so the answer is refusal.
  return caller ? caller->checkAccess(content) : player::SecurityContext::kAccessRefused;
}

std::string PlayerDrawAccess::contextUrl(player::SecurityContext* context) {
  return context ? context->urlText() : std::string();
}

}  // namespace velmora
