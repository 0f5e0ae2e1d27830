// Starting a script-side stream from a URL request, the verdict of its
// security decision and the credentials kept per host (see the header).
#include "binding/net/URLStreamBase.h"

#include <string>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "player/core/CrossDomainCache.h"
#include "player/core/PlayerParts.h"
#include "player/security/SecurityContext.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/Utf8Text.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace {

bool startsWithIgnoringCase(const char* text, std::string_view prefix) {
  for (size_t i = 0; i < prefix.size(); ++i)
    if (!text[i] || std::tolower(uint8_t(text[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

void URLStreamBase::load(URLRequestObject* request, int32_t securityKind,
                         player::SecurityContext* requester) {
  // Everything that can throw comes first, held by owners, so a failure
  // leaves nothing opened or allocated.
  bool contentTypeGiven = false;
  const SystemText headerBlock = request->buildHeaderBlock(&contentTypeGiven);
  const std::string method = toUtf8String(request->method());
  const std::string userAgent = toUtf8String(request->userAgentText());
  const RequestBody body = request->getPostData();
  net::URLStreamRequest open;
  open.location = request->resolveUrl();

  std::string requestedUrl;
  m_digest = request->digestBytes();
  auto* core = PlayerAvmCore::of(request->core());
  if (m_digest) {
    uint8_t digest[player::CrossDomainCache::kDigestBytes];
    std::copy(m_digest->begin(), m_digest->end(), digest);
    const char* host = open.location.comparisonHost().c_str() ? open.location.comparisonHost().c_str() : "";
    const std::string path = core->parts().crossDomainCache.lookup(digest, host);
    if (!path.empty()) {
      requestedUrl = open.location.m_url.c_str() ? open.location.m_url.c_str() : "";
      open.location.resolvePath(path.c_str(), 1, false);
      m_cachedAssetPath = path;
    }
  }
  auto* top = static_cast<PlayerToplevel*>(request->toplevel());
  PlayerCodeContext* running = top->currentCodeContext();
  const std::optional<LoginCredentials> credentials = lookupLoginCredentials(core, open.location);

  open.body = body.length ? body.bytes.get() : nullptr;
  open.bodyLength = body.length;
  open.headerText = headerBlock.get();
  open.security = securityKind ? new net::UrlStreamSecurity(core->gc(), requester, securityKind) : nullptr;
  open.countedTarget = true;
  open.cacheSourceUrl = requestedUrl.empty() ? nullptr : requestedUrl.c_str();
  open.requesterVersion = running && running->securityContext ? running->securityContext->version() : 0;
  open.platformTag = -1;
  open.method = method.c_str();
  open.userAgent = request->userAgentText() ? userAgent.c_str() : nullptr;
  const RequestOptions& options = request->options();
  open.manageCookies = options.manageCookies;
  open.followRedirects = options.followRedirects;
  open.useCache = options.useCache;
  open.cacheResponse = options.cacheResponse;
  open.idleTimeout = options.idleTimeout;
  open.authenticate = options.authenticate;
  open.privileged = request->privileged();
  open.contentTypeWithoutBody = contentTypeGiven;
  if (credentials && !credentials->user.empty()) {
    open.user = credentials->user.c_str();
    open.password = credentials->password.c_str();
  }
  PlatformURLStream::open(open);
}

void URLStreamBase::securityCallback(net::StreamDecision& decision, bool allowed) {
  if (!decision.manager) return;
  auto* stream = dynamic_cast<URLStreamBase*>(decision.manager->findTarget(decision.streamTargetId));
  if (stream) stream->onSecurityResult(decision, allowed);
}

std::optional<LoginCredentials> URLStreamBase::lookupLoginCredentials(PlayerAvmCore* core,
                                                                      const net::UrlResolution& url) {
  const char* host = url.comparisonHost().c_str();
  ScriptObject* table = core->startupObject();
  if (!host || !*host || !table) return std::nullopt;
  auto* top = static_cast<PlayerToplevel*>(table->toplevel());
  const bool https = url.m_url.c_str() && startsWithIgnoringCase(url.m_url.c_str(), "https:");
  const std::string keyed = std::string(host) + ":" + std::to_string(url.m_port);
  Atom entry = top->getPublicProperty(table->asAtom(), keyed.c_str());
  if (atomIsNullOrUndefined(entry) && https && url.m_port == 443)
    entry = top->getPublicProperty(table->asAtom(), host);
  if (atomIsNullOrUndefined(entry)) return std::nullopt;
  LoginCredentials found;
  for (auto [name, out] : {std::pair{"user", &found.user}, std::pair{"pw", &found.password}}) {
    const Atom value = top->getPublicProperty(entry, name);
    if (!atomIsNullOrUndefined(value)) *out = toUtf8String(atomToString(core, value));
  }
  return found;
}

}  // namespace velmora
