// The player's security words and its URL operations that the security
// layer defines: resolving for a requester, finding a loaded movie by URL
// and the host page's URL.
#include "player/security/PlayerSecurity.h"

#include <strings.h>

#include "player/core/PlayerMovies.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityContextTable.h"
#include "player/url/UrlResolution.h"

namespace player {

// Resolves URL texts for the security layer and uses the results to find loaded movies and the
// host page's context. findLoadedMovie goes through resolveUrl, which falls back to
// resolveUrlWithBase when the root movie's URL is the base. The movies service and the host are
// both reached through the table.
PlayerMovies& PlayerSecurity::movies() const { return *m_table.movies(); }

SecurityContext* PlayerSecurity::rootSecurityContext() const {
  return movies().movieScriptContext(m_state.rootMovie);
}

void PlayerSecurity::resolveUrlWithBase(net::UrlResolution& out, const char* text) {
  const char* base = movies().url(m_state.rootMovie);
  if (!base || !*base) {
    out.resolve(text, nullptr, false);
    return;
  }
  net::UrlResolution baseUrl;
  baseUrl.resolve(base, nullptr, false);
  out.resolve(text, &baseUrl, true);
}

void PlayerSecurity::resolveUrl(net::UrlResolution& out, const char* text, SecurityContext* requester,
                                bool againstBase) {
  // The global switch can force the root movie's URL as base even when a requester is given.
  const bool againstRequester = requester && !(m_securityGlobals && m_securityGlobals->resolveUrlAgainstRoot);
  const char* baseText = againstRequester ? requester->effectiveUrlText() : movies().url(m_state.rootMovie);
  // The host may resolve the text itself; its answer is taken as absolute, so neither the base nor
  // againstBase applies to it.
  if (const std::optional<std::string> first =
          m_table.host().resolveUrlFirst(text ? text : "", baseText ? baseText : "")) {
    out.resolve(first->c_str(), nullptr, false);
    return;
  }
  if (againstRequester) {
    net::UrlResolution base;
    base.resolve(requester->effectiveUrlText(), nullptr, false);
    out.resolve(text, &base, againstBase);
    return;
  }
  if (!againstBase) {
    out.resolve(text, nullptr, false);
    return;
  }
  resolveUrlWithBase(out, text);
}

// The requester decides the base, so the same relative text can find different movies for
// different requesters. Null or no match gives null.
ScriptPlayer* PlayerSecurity::findLoadedMovie(const char* url, SecurityContext* requester) {
  if (!url) return nullptr;
  net::UrlResolution resolved;
  resolveUrl(resolved, url, requester, true);
  const char* wanted = resolved.m_url.c_str() ? resolved.m_url.c_str() : "";
  PlayerMovies& levels = movies();
  // The walk starts at the root movie and follows the levels, so the first match wins when two
  // levels share a URL.
  for (ScriptPlayer* movie = m_state.rootMovie; movie; movie = levels.nextLevel(movie)) {
    const char* movieUrl = levels.url(movie);
    if (movieUrl && strcasecmp(movieUrl, wanted) == 0) return movie;
  }
  return nullptr;
}

int32_t PlayerSecurity::getHostPageUrl(std::string* url, SecurityContext** hostContext, int32_t which) {
  std::string text;
  const int32_t status = m_table.host().hostPageUrl(which, &text);
  // Cleared before the status is looked at, so a caller does not read a stale context after a
  // failure.
  if (hostContext) *hostContext = nullptr;
  if (status == 0) {
    net::UrlResolution resolved;
    resolved.resolve(text.c_str(), nullptr, false);
    if (hostContext && resolved.m_url.c_str())
      *hostContext = m_table.getHostPageContext(resolved.m_url.c_str());
  }
  // The host's text is returned as received; the resolved form serves to look up the context.
  if (url) *url = text;
  return status;
}

}  // namespace player
