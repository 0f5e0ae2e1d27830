// The player's URL operations that the security layer defines: resolving
// for a requester, finding a loaded movie by URL and the host page's URL.
#include <strings.h>

#include "player/core/CorePlayer.h"
#include "player/core/PlayerServices.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityContextTable.h"

using player::SecurityContext;

// Gives CorePlayer its own URL resolution, loaded-movie search and host-page lookup, working on
// its own movies and contexts. The base is the requester's effective URL unless there is no
// requester or the global switch selects the root movie. resolveUrl does not ask the host to
// resolve first, and findLoadedMovie relies on it.
void CorePlayer::resolveUrl(net::UrlResolution& out, const char* text, SecurityContext* requester,
                            bool againstBase) {
  if (requester && !(m_glob && m_glob->resolveUrlAgainstRoot)) {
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

player::ScriptPlayer* CorePlayer::findLoadedMovie(const char* url, SecurityContext* requester) {
  if (!url) return nullptr;
  net::UrlResolution resolved;
  // Resolving first lets a relative text match, since the loop compares whole URLs, ignoring case.
  resolveUrl(resolved, url, requester, true);
  const char* wanted = resolved.m_url.c_str() ? resolved.m_url.c_str() : "";
  for (player::ScriptPlayer* movie = m_state.rootMovie; movie; movie = m_movies.nextLevel(movie)) {
    const char* movieUrl = m_movies.url(movie);
    if (movieUrl && strcasecmp(movieUrl, wanted) == 0) return movie;
  }
  return nullptr;
}

int32_t CorePlayer::getHostPageUrl(std::string* url, SecurityContext** hostContext, int32_t which) {
  std::string text;
  const int32_t status = m_securityContexts.host().hostPageUrl(which, &text);
  if (hostContext) *hostContext = nullptr;
  // With any other status the context stays null, while the text is still copied out below.
  if (status == 0) {
    net::UrlResolution resolved;
    resolved.resolve(text.c_str(), nullptr, false);
    if (hostContext && resolved.m_url.c_str())
      *hostContext = m_securityContexts.getHostPageContext(resolved.m_url.c_str());
  }
  if (url) *url = text;
  return status;
}
