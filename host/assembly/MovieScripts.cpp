// The script side of the assembled player (see the header).
#include "host/assembly/MovieScripts.h"

#include "player/core/SpriteTimelines.h"
#include "player/movie/ScriptPlayer.h"
#include "player/security/SecurityContext.h"

namespace host {

const void* RootMovieSite::securityDomain() {
  return context ? static_cast<const void*>(context->getSecurityDomain(player::SecurityContext::kExactDomain))
                 : nullptr;
}

player::SObject* RootMovieSite::rootNode() { return timelines ? timelines->movieRoot() : nullptr; }

std::string RootMovieSite::url() {
  // Both a missing movie and a null string end as "", since a std::string must not be built from a
  // null pointer.
  const char* text = rootMovie ? rootMovie->url.m_url.c_str() : nullptr;
  return text ? text : "";
}

velmora::MovieScriptSite* MovieScripts::siteOf(player::ScriptPlayer* movie) {
  // The first test keeps a null movie from matching a rootMovie that is still null; until the
  // context is set, even the root gets no site.
  return movie && movie == m_site.rootMovie && m_site.context ? &m_site : nullptr;
}

}  // namespace host
