// The context table: lookups and makers of contexts and domains, the
// sandbox kind of a URL, and the detaching of survivors at teardown.
#include "player/security/SecurityContextTable.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <utility>

#include "base/Check.h"
#include "gc/barriers/WriteBarrier.h"
#include "gc/containers/List.h"
#include "player/util/PatternText.h"
#include "player/core/PlayerMovies.h"
#include "player/movie/ScriptPlayer.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityDomain.h"

namespace player {

namespace {

// Scheme, slashes, host and the slash after it.
constexpr const char* kImportPattern = "^ ( [A-Za-z0-9]+ : /* ) [^/]+ /";
constexpr const char* kImportMark = "[[IMPORT]]/";
constexpr const char* kDynamicMark = "/[[DYNAMIC]]/";

bool isLocalProtocol(int32_t protocol) {
  return protocol == net::kProtocolFile || protocol == net::kProtocolAppStorage;
}

bool beginsWithHttps(const char* url) { return url && strncasecmp(url, "https:", 6) == 0; }

net::UrlResolution resolved(const char* url) {
  net::UrlResolution out;
  out.resolve(url ? url : "", nullptr, false);
  return out;
}

}  // namespace

// The constructing thread is recorded here and is the one that checkThread accepts from then on.
SecurityContextTable::SecurityContextTable(ZVGlobals* globals, gc::GC* collector, PlayerSecurity* player,
                                           PlayerMovies* movies)
    : m_globClass(globals),
      m_player(player),
      m_movies(movies),
      m_gc(collector),
      m_thread(std::this_thread::get_id()) {}

SecurityContextTable::~SecurityContextTable() { detachAll(); }

// Contexts and domains are collector objects and can outlive the table, so each one still listed
// loses its pointers to the table and to its list element. A second call finds empty lists and
// null pointers and changes nothing.
void SecurityContextTable::detachAll() {
  // Records waiting for the user's answer keep their requester alive; they
  // end here, without completion.
  for (SecurityDomainListElt* elt = m_pFirstDomain; elt; elt = elt->next) elt->domain->dropWaitingRecords();
  // The movie handle goes back first, while m_movies can still take it. With m_table null, the
  // context's destructor later returns at once and does not touch the freed element.
  while (SecurityContextListElt* elt = m_pFirstContext) {
    releaseMovie(elt->context);
    elt->context->m_table = nullptr;
    elt->context->m_listElt = nullptr;
    m_pFirstContext = elt->next;
    delete elt;
  }
  while (SecurityDomainListElt* elt = m_pFirstDomain) {
    elt->domain->m_table = nullptr;
    elt->domain->m_listElt = nullptr;
    m_pFirstDomain = elt->next;
    delete elt;
  }
  // The loops above only moved the first pointers. A stale last pointer would make the next append
  // write into a deleted element.
  m_pLastContext = nullptr;
  m_pLastDomain = nullptr;
  m_playerUIContext = nullptr;
  delete m_pImportRegex;
  m_pImportRegex = nullptr;
}

// The lists are walked and changed without a lock, so the lookups and makers rely on staying on a
// single thread.
void SecurityContextTable::checkThread() const { PLUMO_DCHECK(std::this_thread::get_id() == m_thread); }

// --- lists ---

void SecurityContextTable::appendContext(SecurityContext* context) {
  // New elements go to the tail, so searches from the head meet the oldest context first, and
  // findContext's first match is the oldest one that fits.
  auto* elt = new SecurityContextListElt{context, m_pLastContext, nullptr};
  (m_pLastContext ? m_pLastContext->next : m_pFirstContext) = elt;
  m_pLastContext = elt;
  // The back pointer lets the context's destructor unlink itself without searching the list.
  context->m_listElt = elt;
}

void SecurityContextTable::appendDomain(SecurityDomain* domain) {
  auto* elt = new SecurityDomainListElt{domain, m_pLastDomain, nullptr};
  (m_pLastDomain ? m_pLastDomain->next : m_pFirstDomain) = elt;
  m_pLastDomain = elt;
  domain->m_listElt = elt;
}

// A missing neighbour means the element is at an end of the list, and then the table's first or
// last pointer is moved instead. The context's m_listElt is left as it is; the caller must clear
// it.
void SecurityContextTable::unlinkContext(SecurityContextListElt* elt) {
  (elt->prev ? elt->prev->next : m_pFirstContext) = elt->next;
  (elt->next ? elt->next->prev : m_pLastContext) = elt->prev;
  delete elt;
}

void SecurityContextTable::unlinkDomain(SecurityDomainListElt* elt) {
  (elt->prev ? elt->prev->next : m_pFirstDomain) = elt->next;
  (elt->next ? elt->next->prev : m_pLastDomain) = elt->prev;
  delete elt;
}

// --- movies ---

void SecurityContextTable::attachMovie(SecurityContext* context, ScriptPlayer* movie) {
  // Releasing first means that a context holds at most one counted handle. A null movie simply
  // leaves it without one.
  releaseMovie(context);
  if (movie && m_movies) context->m_movie = m_movies->acquireHandle(movie);
}

void SecurityContextTable::releaseMovie(SecurityContext* context) {
  // The field is emptied before the handle is returned, so a repeated call finds null and cannot
  // release the same count twice.
  ScriptPlayerHandle* handle = std::exchange(context->m_movie, nullptr);
  if (handle && m_movies) m_movies->releaseHandle(handle);
}

SecurityContext* SecurityContextTable::newContext(const net::UrlResolution& url, int32_t version, bool isAS3,
                                                  SecurityDomain* exact, SecurityDomain* loose,
                                                  ScriptPlayer* movie) {
  // The list does not keep the new context alive, so the caller has to store the returned pointer
  // somewhere the collector can see.
  auto* context = new (m_gc) SecurityContext(this, url, version, isAS3, exact, loose);
  attachMovie(context, movie);
  appendContext(context);
  return context;
}

// --- lookups ---

bool SecurityContextTable::isPlayerUIUrl(const char* url) const {
  // This is a prefix test, so anything below the configured URL counts as the player's interface.
  // The empty check is essential: comparing zero characters would match every URL.
  const std::string& ui = m_globClass->playerUIUrl;
  return url && !ui.empty() && std::strncmp(url, ui.c_str(), ui.size()) == 0;
}

SecurityContext* SecurityContextTable::getPlayerUIContext() {
  checkThread();
  if (m_playerUIContext) return m_playerUIContext;
  const net::UrlResolution url = resolved(m_globClass->playerUIUrl.c_str());
  SecurityDomain* domain = findOrCreateDomain(url, kSandboxRemote, true);
  // The privilege sits on the domain, so isPrivileged is true for a context through its exact
  // domain, and clearClassicGlobals leaves this domain's global in place.
  domain->m_privileged = true;
  m_playerUIContext = newContext(url, 7, false, domain, nullptr, nullptr);
  return m_playerUIContext;
}

SecurityContext* SecurityContextTable::getContext(const char* url, const ContextRequest& request) {
  if (isPlayerUIUrl(url)) return getPlayerUIContext();
  return findOrCreateContext(url, request);
}

SecurityContext* SecurityContextTable::getContextForUrl(const char* url, int32_t version) {
  if (isPlayerUIUrl(url)) return getPlayerUIContext();
  ContextRequest lookUp;
  lookUp.sandboxRequest = kLookUpOnly;
  if (SecurityContext* found = findOrCreateContext(url, lookUp)) return found;
  ContextRequest make;
  // Version 0 would make findOrCreateContext a pure lookup that returns null. The fallback 5
  // allows creation and, being below 7, also gives the context a loose domain.
  make.version = version ? version : 5;
  SecurityContext* made = findOrCreateContext(url, make);
  if (made) made->m_dynamic = true;
  return made;
}

SecurityContext* SecurityContextTable::getLegacyContext(const char* url) {
  if (isPlayerUIUrl(url)) return getPlayerUIContext();
  ContextRequest request;
  request.version = 5;
  return findOrCreateContext(url, request);
}

SecurityContext* SecurityContextTable::getHostPageContext(const char* url) {
  if (isPlayerUIUrl(url)) return getPlayerUIContext();
  ContextRequest request;
  request.version = 5;
  // Marks the context as the page's. If a movie with the same URL is loaded later, findContext
  // takes this context over and clears the mark, rather than making a second one.
  request.restricted = true;
  return findOrCreateContext(url, request);
}

SecurityDomain* SecurityContextTable::remoteDomainForUrl(const char* url) {
  const net::UrlResolution resolvedUrl = resolved(url);
  // Only these two protocol codes get a domain here; others answer null and leave the domain list
  // unchanged. No context is made in either case.
  if (resolvedUrl.m_protocol != net::kProtocolHttp && resolvedUrl.m_protocol != net::kProtocolFtp)
    return nullptr;
  return findOrCreateDomain(resolvedUrl, kSandboxRemote, true);
}

// The first context of the URL that serves the request; null with
// *refused set when a context of the URL refuses it (the other local
// sandbox, the other language), null alone when there is none.
SecurityContext* SecurityContextTable::findContext(const char* url, const ContextRequest& request,
                                                   bool mayCreate, bool* refused) {
  for (SecurityContextListElt* elt = m_pFirstContext; elt; elt = elt->next) {
    SecurityContext* context = elt->context;
    // Copies share their source's URL and would otherwise hide it, and contexts of removed movies
    // must not be handed to new content. The URL text is compared case-sensitively.
    if (context->m_isCopy || context->m_removed ||
        std::strcmp(context->urlText() ? context->urlText() : "", url) != 0)
      continue;
    // A page request is content with a movie's context of the same URL, whatever its version,
    // language or owner.
    if (request.restricted && !context->m_restricted) return context;
    if (mayCreate && !request.restricted && context->m_restricted) {
      // The hosting page's context becomes the movie's own.
      const int32_t kind = context->sandboxType();
      // The page's context was placed without knowing the movie's network request, so both domains
      // are replaced. The loose one is filled only for version 6 or less.
      if (kind == kSandboxLocalWithFile && request.sandboxRequest == kLocalWithNetwork) {
        gc::writeBarrier(&context->m_exactDomain,
                         findOrCreateDomain(context->m_url, kSandboxLocalWithNetwork, true, request.movie));
        gc::writeBarrier(&context->m_looseDomain,
                         request.version <= 6 ? findOrCreateDomain(context->m_url, kSandboxLocalWithNetwork,
                                                                   false, request.movie)
                                              : nullptr);
      } else if (kind == kSandboxLocalTrusted && request.version > 8) {
        // The page's context was made as version 5, which the local playback setting can turn into
        // trusted. That route is closed from version 8 on, so a version 9 movie has its kind
        // worked out again and may end as local-with-file.
        const int32_t recomputed = sandboxTypeForUrl(context->m_url, request.version, request.sandboxRequest);
        if (recomputed != kSandboxLocalTrusted) {
          gc::writeBarrier(&context->m_exactDomain,
                           findOrCreateDomain(context->m_url, recomputed, true, request.movie));
          gc::writeBarrier(&context->m_looseDomain, nullptr);
        }
      }
      // Follows the domain changes, since setVersion consults the exact domain to decide whether a
      // low version is accepted.
      context->setVersion(request.version);
      context->m_restricted = false;
      context->m_isAS3 = request.isAS3;
      attachMovie(context, request.movie);
      return context;
    }
    // The version is raised but never lowered: a version 6 context asked for as 8 becomes 8, while
    // one asked for as 5 stays at 6. Zero means the caller does not care.
    if (request.version != 0 && request.version != context->m_version) {
      if (context->m_version < request.version) context->setVersion(request.version);
      return context;
    }
    if (mayCreate && request.isAS3 != context->m_isAS3) {
      *refused = true;
      return nullptr;
    }
    if (isLocalProtocol(context->m_url.m_protocol) && request.sandboxRequest != kLookUpOnly) {
      const int32_t kind = context->sandboxType();
      if ((kind == kSandboxLocalWithNetwork && request.sandboxRequest == kLocalWithoutNetwork) ||
          (kind == kSandboxLocalWithFile && request.sandboxRequest == kLocalWithNetwork)) {
        *refused = true;
        return nullptr;
      }
    }
    // Moving on instead of refusing lets several contexts of one URL exist side by side, one for
    // each owner.
    if (request.ownerRestricted && context->m_owner != request.owner) continue;
    return context;
  }
  return nullptr;
}

SecurityContext* SecurityContextTable::findOrCreateContext(const char* url, const ContextRequest& request) {
  checkThread();
  const net::UrlResolution resolvedUrl = resolved(url);
  const char* text = resolvedUrl.m_url.c_str() ? resolvedUrl.m_url.c_str() : "";
  // Either a lookup-only request or version 0 forbids creation; in both cases a miss returns null.
  const bool mayCreate = request.sandboxRequest != kLookUpOnly && request.version != 0;
  if (!request.skipSearch) {
    bool refused = false;
    if (SecurityContext* found = findContext(text, request, mayCreate, &refused)) return found;
    // A refusal must not fall through to creation, or the URL would get a second context in the
    // other language or local sandbox.
    if (refused) return nullptr;
  }
  if (!mayCreate) return nullptr;
  const int32_t kind = sandboxTypeForUrl(resolvedUrl, request.version, request.sandboxRequest);
  SecurityDomain* exact =
      findOrCreateDomain(resolvedUrl, kind, true, request.movie, request.ownerRestricted, request.owner);
  SecurityDomain* loose = request.version <= 6 ? findOrCreateDomain(resolvedUrl, kind, false, request.movie,
                                                                    request.ownerRestricted, request.owner)
                                               : nullptr;
  SecurityContext* context =
      newContext(resolvedUrl, request.version, request.isAS3, exact, loose, request.movie);
  context->m_restricted = request.restricted;
  if (request.ownerRestricted) context->setOwner(request.owner);
  return context;
}

SecurityDomain* SecurityContextTable::findOrCreateDomain(const net::UrlResolution& url, int32_t kind,
                                                         bool exact, ScriptPlayer* loadingMovie,
                                                         bool ownerRestricted, const void* owner) {
  checkThread();
  const char* text = url.m_url.c_str() ? url.m_url.c_str() : "";
  const bool ownDomain = loadingMovie && m_movies && m_movies->asksOwnSecurityDomain(loadingMovie);
  // A movie that asks for its own domain skips the search and gets a new one. So does an
  // owner-restricted request with a null owner, since there is no owner to match.
  if (!ownDomain && (!ownerRestricted || owner)) {
    for (SecurityDomainListElt* elt = m_pFirstDomain; elt; elt = elt->next) {
      SecurityDomain* domain = elt->domain;
      if (domain->m_sandboxType != kind || domain->m_exact != exact) continue;
      // Exact domains keep https apart from everything else, even if matchesUrl would accept the
      // pair; loose domains do not make this distinction.
      if (exact && beginsWithHttps(domain->m_url.m_url.c_str()) != beginsWithHttps(text)) continue;
      if (!domain->matchesUrl(text, exact)) continue;
      if (ownerRestricted && domainOwner(domain) != owner) continue;
      return domain;
    }
  }
  auto* domain = new (m_gc) SecurityDomain(this, m_globClass, kind, url, exact);
  if (ownerRestricted) gc::writeBarrier(&domain->m_owner, owner);
  appendDomain(domain);
  return domain;
}

// --- makers ---

SecurityContext* SecurityContextTable::makeDynamicContext(SecurityContext* parent, bool dynamic, bool isAS3,
                                                          ScriptPlayer* movie) {
  checkThread();
  if (!parent) return nullptr;
  std::string url = parent->urlText() ? parent->urlText() : "";
  url += kDynamicMark;
  url += std::to_string(m_nextDynamicId++);
  // The parent's resolution is copied and only its text replaced, so the protocol and other parts
  // stay the parent's and the marked URL is never parsed.
  net::UrlResolution resolvedUrl = parent->m_url;
  resolvedUrl.m_url.assignText(url.c_str());
  SecurityContext* context =
      newContext(resolvedUrl, parent->m_version, isAS3,
                 parent->getSecurityDomain(SecurityContext::kExactDomain), nullptr, movie);
  // Together with the parent link this makes effectiveUrlString and baseUrlString answer for the
  // parent's chain rather than for the marked URL.
  context->m_delegates = true;
  gc::writeBarrier(&context->m_parent, parent);
  context->m_dynamic = dynamic;
  return context;
}

bool SecurityContextTable::importPatternEnd(const char* url, int32_t* end) {
  // Compiled on first use and kept until detachAll. The x option makes the pattern ignore its own
  // spaces. If compiling fails, the function answers false and the next call tries again.
  if (!m_pImportRegex) m_pImportRegex = platform::CompiledPattern::compile(kImportPattern, "x");
  if (!m_pImportRegex || !url) return false;
  platform::fpcre_match match;
  if (m_pImportRegex->match(url, int32_t(std::strlen(url)), &match) <= 0) return false;
  *end = match.offsets[1];
  return *end > 4;
}

SecurityContext* SecurityContextTable::makeImportContext(SecurityContext* importer, const char* libraryUrl,
                                                         bool dynamic, ScriptPlayer* movie) {
  checkThread();
  if (!importer || !libraryUrl) return nullptr;
  const char* importerUrl = importer->urlText();
  int32_t importerEnd = 0, libraryEnd = 0;
  // Both URLs need a scheme, a host and a slash after it, because the new URL is joined from the
  // first part of one and the rest of the other.
  if (!importPatternEnd(importerUrl, &importerEnd) || !importPatternEnd(libraryUrl, &libraryEnd))
    return nullptr;
  std::string url(importerUrl, size_t(importerEnd));
  url += kImportMark;
  url += libraryUrl + libraryEnd;
  ContextRequest lookUp;
  lookUp.sandboxRequest = kLookUpOnly;
  lookUp.isAS3 = true;
  // A repeated import that yields the same combined URL shares the existing context, which keeps
  // its alternative URL and movie.
  if (SecurityContext* found = findOrCreateContext(url.c_str(), lookUp)) return found;
  SecurityContext* context =
      newContext(resolved(url.c_str()), importer->m_version, true,
                 importer->getSecurityDomain(SecurityContext::kExactDomain), nullptr, movie);
  // From here on the effective URL is the library's, while urlString and baseUrlString still give
  // the combined one. The context uses the importer's exact domain.
  context->m_hasAltUrl = true;
  context->m_altUrl = resolved(libraryUrl);
  context->m_dynamic = dynamic;
  return context;
}

// The copy shares the source's domains and takes its version, language and restricted flag, but
// starts without a movie, owner or parent and with its own allow list. Its m_original leads to the
// source, where other contexts point to themselves.
SecurityContext* SecurityContextTable::copyContext(SecurityContext* source) {
  checkThread();
  if (!source) return nullptr;
  SecurityContext* copy = newContext(source->m_url, source->m_version, source->m_isAS3, source->m_exactDomain,
                                     source->m_looseDomain, nullptr);
  copy->m_restricted = source->m_restricted;
  copy->m_isCopy = true;
  gc::writeBarrier(&copy->m_original, source);
  return copy;
}

// --- sandbox kinds ---

int32_t SecurityContextTable::sandboxTypeForUrl(const net::UrlResolution& url, int32_t version,
                                                int32_t request) {
  checkThread();
  // All three protocol branches below call lockAndGet, including the one for non-local URLs, whose
  // result does not depend on the answer.
  LocalSecurityEnforcement& enforcement = m_globClass->localSecurityEnforcement;
  if (url.m_protocol == net::kProtocolFile) {
    if (!enforcement.lockAndGet() || isTrustedLocalPath(url)) return kSandboxLocalTrusted;
  } else if (url.m_protocol == net::kProtocolAppStorage) {
    if (!enforcement.lockAndGet()) return kSandboxLocalTrusted;
  } else {
    enforcement.lockAndGet();
    return url.m_protocol == net::kProtocolApp ? kSandboxApplication : kSandboxRemote;
  }
  // The order matters: a request for network access wins over the playback setting. Without it, a
  // setting of 3 makes version 7 trusted, while version 8 goes to local-with-file.
  if (request == kLocalWithNetwork) return kSandboxLocalWithNetwork;
  if (version < 8 && localPlaybackSetting() == 3) return kSandboxLocalTrusted;
  return kSandboxLocalWithFile;
}

bool SecurityContextTable::isTrustedLocalPath(const net::UrlResolution& url) {
  // The settings are consulted only when this first source does not answer 3, the switch is on and
  // the host does not restrict local content.
  if (m_host->fileTrust(url) == 3) return true;
  if (m_globClass->trustedPathSwitch && !m_host->localContentRestricted())
    return m_host->settingsTrust(url) == 3;
  return false;
}

int32_t SecurityContextTable::localPlaybackSetting() {
  const int32_t override = m_globClass->localPlaybackOverride;
  // Zero means no override; any other value wins and the host is not asked.
  return override != 0 ? override : m_host->localPlaybackValue();
}

// --- per-object operations ---

void SecurityContextTable::forgetDisplayObject(SObject* object) {
  checkThread();
  if (!object) return;
  for (SecurityContextListElt* elt = m_pFirstContext; elt; elt = elt->next) {
    SecurityContext* context = elt->context;
    if (context->m_displayRoot != object) continue;
    ScriptPlayer* movie = context->getScriptPlayer();
    SObject* root = movie && m_movies ? m_movies->timelineObject(movie) : nullptr;
    // Falls back to the movie's main timeline object. If that is the very object being forgotten,
    // or the movie is gone, the root becomes null so that no context keeps pointing at it.
    context->setDisplayRoot(root == object ? nullptr : root);
  }
}

void SecurityContextTable::remove(ScriptPlayer* movie) {
  checkThread();
  // Needed because getScriptPlayer answers null for contexts without a movie, and a null argument
  // would mark all of those as removed.
  if (!movie) return;
  for (SecurityContextListElt* elt = m_pFirstContext; elt; elt = elt->next) {
    // The context stays in the list and remains usable by its holders; only findContext passes it
    // by.
    if (elt->context->getScriptPlayer() == movie) elt->context->m_removed = true;
  }
}

const void* SecurityContextTable::domainOwner(const SecurityDomain* domain) const {
  if (!domain) return nullptr;
  if (domain->m_owner) return domain->m_owner;
  for (SecurityContextListElt* elt = m_pFirstContext; elt; elt = elt->next) {
    const SecurityContext* context = elt->context;
    if (context->m_isCopy || context->m_isAS3) continue;
    // The first classic context that is not a copy and currently uses the domain decides, even
    // when its owner is null.
    if (context->getSecurityDomain(SecurityContext::kCurrentDomain) == domain) return context->m_owner;
  }
  return nullptr;
}

gc::RCObject** SecurityContextTable::collectClassicGlobals(int32_t* count) const {
  int32_t n = 0;
  for (SecurityDomainListElt* elt = m_pFirstDomain; elt; elt = elt->next)
    n += elt->domain->m_classicGlobal ? 1 : 0;
  *count = n;
  if (n == 0) return nullptr;
  // The array is zeroed collector memory, so its slots read as null until filled, and the pointers
  // are stored through the write barrier. With no globals the caller gets null and a count of 0.
  auto** globals = static_cast<gc::RCObject**>(
      m_gc->alloc(sizeof(gc::RCObject*) * size_t(n), gc::kGCContainsPointers | gc::kGCZero));
  int32_t i = 0;
  for (SecurityDomainListElt* elt = m_pFirstDomain; elt; elt = elt->next) {
    if (elt->domain->m_classicGlobal) gc::writeBarrier(&globals[i++], elt->domain->m_classicGlobal);
  }
  return globals;
}

void SecurityContextTable::clearClassicGlobals() {
  for (SecurityDomainListElt* elt = m_pFirstDomain; elt; elt = elt->next) {
    if (!elt->domain->m_privileged) elt->domain->setClassicGlobal(nullptr);
  }
}

void SecurityContextTable::clearScriptRefs() {
  for (SecurityDomainListElt* elt = m_pFirstDomain; elt; elt = elt->next) {
    // Both slots are cleared in every listed domain; unlike clearClassicGlobals, this does not
    // spare privileged ones.
    elt->domain->setScriptRef(0, nullptr);
    elt->domain->setScriptRef(1, nullptr);
  }
}

}  // namespace player
