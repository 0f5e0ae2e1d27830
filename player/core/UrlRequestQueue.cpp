// The player's URL request queue: requests are queued with their limits and
// replacements, drained once per tick after the frames (through the
// network service), screened, checked across domains where they load data,
// and carried out as a host-window navigation, a load into a level or clip,
// an unload or an "asfunction:" call back into the movie.
//
// Invariants: a request belongs to exactly one owner at a time (the queue,
// the drain's turn, or the security record that waits for its verdict) and
// is deleted by it; requests queued while the queue drains wait for the
// next tick; every refusal reaches only the script's handlers ("onData"
// with undefined, "onLoadError" with "IllegalRequest") and the debugger's
// notice, never the user. Main thread only.
#include <strings.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "player/url/HttpHeaders.h"
#include "player/url/MovieClipLoader.h"
#include "player/url/MultipartFormData.h"
#include "player/url/UrlResolution.h"
#include "player/url/URLStream.h"
#include "player/url/UrlStreamSecurity.h"
#include "player/core/PlayerRequests.h"
#include "player/core/PlayerPlatform.h"
#include "player/core/PolicyFileManager.h"
#include "player/core/ScriptRunState.h"
#include "player/security/PlayerSecurity.h"
#include "player/core/PlayerDebugger.h"
#include "player/core/PlayerUtilities.h"
#include "player/runtime/ZVGlobals.h"
#include "player/core/WaitingUrlRequest.h"
#include "player/security/SecurityCallbackData.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityContextTable.h"
#include "player/security/SecurityDomain.h"
#include "player/security/SecurityUrl.h"
#include "player/util/LevelNames.h"
#include "player/util/PlumoString.h"
#include "player/util/SavedFlag.h"
#include "player/util/TextHelpers.h"

using namespace player;

namespace {

// A classic send without a window name: flag 0x40 and no target at all (a
// clip target names one, a data load has its receiver).
bool sendsToNoWindow(const URLRequest& request) {
  return (request.flags & kRequestTargetIsClip) && !(request.flags & kRequestDataLoad) && !request.target &&
         !request.targetObject;
}

// The flags must equal a listed kind as a whole: 0x4000 matches, while 0x4000 with 0x80 added does
// not.
bool isExactReplacingKind(uint32_t flags) {
  for (uint32_t kind : kRequestReplacingKinds) {
    if (flags == kind) return true;
  }
  return false;
}

// Header lines that name a Content-Type.
bool namesContentType(const char* headers) {
  if (!headers) return false;
  net::HttpHeaders block(headers, 0);
  PlumoString value;
  return block.getHeader("Content-Type", value);
}

// The window names a "localWithFile" movie keeps as they are.
bool isOwnWindowName(const char* name) { return isSameWindowName(name) || strcasecmp(name, "_blank") == 0; }

}  // namespace

// A request without a requester is judged by the player's effective version, so the version rules
// below have a number in either case.
int32_t PlayerRequests::requestMovieVersion(SecurityContext* requester) const {
  return requester ? requester->version() : effectiveMovieVersion();
}

// The URL is resolved against the requester before its protocol is tested, so a relative URL that
// ends up as a file URL is caught too. Without globals, or when the flag is not set for the
// requester, nothing is refused here.
bool PlayerRequests::refusesFileUrl(const char* url, SecurityContext* requester) {
  if (!m_glob || !m_glob->flagForNonApplicationContent(requester)) return false;
  net::UrlResolution resolved;
  m_security.resolveUrl(resolved, url ? url : "", requester, true);
  return resolved.m_protocol == net::kProtocolFile;
}

// Takes ownership whatever the result. On false the request is already deleted, so the caller must
// not touch it again; on true the queue holds it, either at the tail or in the place of an older
// request.
bool PlayerRequests::queueUrlRequest(URLRequest* request) {
  std::unique_ptr<URLRequest> owned(request);
  // The limit itself still passes: 8191 characters are queued and 8192 are refused.
  if (request->headers && std::strlen(request->headers) > kLongestRequestHeaders) return false;
  SecurityContext* requester = request->securityContext;
  if (refusesFileUrl(request->url, requester)) return false;
  const int32_t version = requestMovieVersion(requester);
  const uint32_t flags = request->flags;
  // From version 8 on, a newer request for the same target object replaces the queued one whatever
  // its flags. In older movies it must be exactly one of the replacing kinds: in version 6, flags
  // 0x1000 replace, but 0x1080 are appended.
  if (request->targetObject && (version > 7 || isExactReplacingKind(flags))) {
    const uintptr_t target = request->targetObject;
    // A successful replacement has already linked the request into the queue, so the unique_ptr
    // must let go of it or it would be deleted while queued. The search covers the waiting queue
    // and not the list a drain has taken.
    if (m_urlRequests.replaceFirst(request, [&](const URLRequest& q) { return q.targetObject == target; })) {
      owned.release();
      return true;
    }
  }
  // Replacement by target text applies when the requester has no display root and the text names
  // no clip at present. Version 9 and later replace with any flags, older versions with flags of
  // exactly 0x40. The texts are compared with case, so "_level1" and "_LEVEL1" stay separate
  // requests.
  if (request->target && requester && !requester->displayRoot() &&
      !requestTargets().findTargetClip(request->target, requester) &&
      (version > 8 || flags == kRequestTargetIsClip)) {
    const char* target = request->target;
    if (m_urlRequests.replaceFirst(
            request, [&](const URLRequest& q) { return q.target && !std::strcmp(q.target, target); })) {
      owned.release();
      return true;
    }
  }
  m_urlRequests.append(owned.release());
  return true;
}

// Taking the whole queue first leaves an empty one behind, which is where requests made by
// handlers during the drain land. With discard the taken requests are deleted without any handler
// being called.
void PlayerRequests::processPendingUrlRequests(bool discard) {
  m_urlRequests.takeAll();
  if (discard) {
    m_urlRequests.releaseInProcess();
    return;
  }
  // Each turn takes its request off the taken list first, so a request is
  // owned by exactly one turn whatever the handlers it calls do.
  while (URLRequest* request = m_urlRequests.m_requestsInProcess) {
    m_urlRequests.m_requestsInProcess = request->next;
    request->next = nullptr;
    serveRequest(std::unique_ptr<URLRequest>(request));
  }
}

// The order of the tests matters: callbacks and policy files leave first, then requests without a
// target are dropped, and the rest are resolved, classified and carried out. The request dies on
// return unless it was moved into the record that waits for a verdict.
void PlayerRequests::serveRequest(std::unique_ptr<URLRequest> request) {
  RequestTargets& targets = requestTargets();
  SecurityContext* requester = request->securityContext;
  const char* url = request->url ? request->url : "";
  if (const char* call = startsWithIgnoreCase(url, "asfunction:")) {
    // Only the movie's own text-field links call back, never script of the
    // newer machine.
    if (!request->asFunctionAllowed || !requester || requester->isAS3()) return;
    // The first comma splits the name from the argument, and later commas belong to the argument:
    // "asfunction:go,a,b" calls "go" with "a,b". Without a comma the argument is null, while
    // "asfunction:go," passes an empty string.
    const char* comma = std::strchr(call, ',');
    const std::string_view name =
        comma ? std::string_view(call, size_t(comma - call)) : std::string_view(call);
    // The old value is kept in the condition so that a request that is not privileged does not
    // clear the flag while a user request is already running.
    SavedFlag userRequest(m_userRequestRunning, m_userRequestRunning || request->privileged);
    targets.callAsFunction(request->asFunctionHandle, name, comma ? comma + 1 : nullptr);
    return;
  }
  // The policy file manager's requests name no target: the policy-file
  // loader takes their bytes.
  if (request->flags == kRequestPolicyFile && !request->target && !request->targetObject) {
    loadPolicyFileRequest(*request);
    return;
  }
  // Requests that name nothing to receive them end silently, without a notice or a handler call.
  if (!request->target && !request->targetObject && !sendsToNoWindow(*request)) return;

  // A target object takes precedence over a target text, so the clip is not looked up when there
  // is one. The clip may also be null because the text names none.
  ScriptThread* clip = request->targetObject || !request->target
                           ? nullptr
                           : targets.findTargetClip(request->target, requester);
  SecurityContext* receiving =
      request->targetObject ? targets.targetObjectContext(request->targetObject) : targets.clipContext(clip);
  net::UrlResolution resolved;
  // Movies above version 5 resolve the URL for the requester, provided the root movie has a URL.
  // Otherwise the text is resolved on its own.
  if (requestMovieVersion(requester) > 5 && m_movies.url(m_state.rootMovie))
    m_security.resolveUrl(resolved, url, requester, true);
  else resolved.resolve(url, nullptr, false);

  const uint32_t flags = request->flags;
  int32_t kind = 2;
  // Kind 5 covers the same requests that performGetUrl turns into a navigation: no target object,
  // no level, and neither 0x40 nor 0x20. A target "_blank" with flags 0 gives 5, even if a data
  // bit were added; a target object with 0x80 gives 1, since 0x7884 contains that bit; a clip with
  // flags of just 0x40 stays at 2. Change the two places together.
  if (!request->targetObject && parseLevelNumber(request->target, m_run.usesVersion7Rules(), false) < 0 &&
      !(flags & (kRequestTargetIsClip | kRequestLoadIntoTarget)))
    kind = 5;
  else if (flags & kRequestDataKinds) kind = 1;
  // A request without a requester is refused before classification, and every verdict other than 1
  // refuses as well.
  if (!requester || m_platform.classifyRequestUrl(resolved.m_url.textOrEmpty(), requester, kind) != 1) {
    refuseRequest(*request);
    return;
  }
  if (request->postData && namesContentType(request->headers) && !request->privileged &&
      net::parseMultipartFormData(nullptr, request->postData, request->postDataLength) != 0) {
    // A form that may upload a file goes only from a user's action.
    refuseRequest(*request);
    return;
  }
  // Moving the unique_ptr leaves the request object where it is, so url still points into its
  // text. Afterwards the local pointer is null and the verdict arrives in onRequestChecked, which
  // is why this branch must return.
  if ((flags & kRequestDataLoad) && receiving) {
    m_platform.checkDataLoadSecurity(
        receiving, resolved.m_url.textOrEmpty(), url, std::make_unique<WaitingUrlRequest>(std::move(request)),
        [this](SecurityCallbackData* data, bool granted) { onRequestChecked(data, granted); });
    return;
  }
  // The load runs in the context of the clip or object that receives it, and falls back to the
  // requester when there is none.
  executeRequest(*request, false, receiving ? receiving : requester);
}

// Variables and XML objects hear "onData" and nothing more. For other requests the clip loader and
// the loader listener are told, each if present; the debugger's notice comes first in every case.
void PlayerRequests::refuseRequest(URLRequest& request) {
  m_debugger.onLoadNotice();
  RequestTargets& targets = requestTargets();
  const int32_t kind = request.targetObject ? targets.targetObjectKind(request.targetObject) : -1;
  if (kind == kVariablesObjectKind || kind == kXmlObjectKind) {
    targets.callDataHandler(request.targetObject);
    return;
  }
  if (!request.clipLoader && !request.loaderListener) return;
  // The clip may be null here, because no target was named or none was found, and the handlers
  // below are called with that null.
  ScriptThread* clip =
      request.target ? targets.findTargetClip(request.target, request.securityContext) : nullptr;
  // A movie-clip loader's load: its loader object hears the refusal, and
  // the record goes with the request.
  if (std::unique_ptr<net::MovieClipLoader> loader{std::exchange(request.clipLoader, nullptr)}) {
    const net::ClassicArgument arguments[] = {{"IllegalRequest", 0}, {nullptr, 0}};
    targets.callLoaderListener(loader->listener(), "onLoadError", clip, arguments);
  }
  if (!request.loaderListener) return;
  // The listener is reported to before it is released, and the pointer is cleared afterwards so
  // that the single hold is not released twice.
  targets.reportLoadError(request.loaderListener, clip);
  targets.releaseListener(request.loaderListener);
  request.loaderListener = nullptr;
}

// Takes up a data load that serveRequest handed over. The record keeps owning the request, so this
// works on a reference and deletes nothing.
void PlayerRequests::onRequestChecked(SecurityCallbackData* record, bool granted) {
  auto* waiting = static_cast<WaitingUrlRequest*>(record->attachment());
  if (!waiting || !waiting->request) return;
  URLRequest& request = *waiting->request;
  if (granted) {
    SecurityContext* requester = record->requester();
    // The lambda captures the request and the requester by reference, so it must run before this
    // method returns.
    m_platform.runInContext(requester, [&] { executeRequest(request, true, requester); });
    return;
  }
  m_debugger.onLoadNotice();
  RequestTargets& targets = requestTargets();
  const int32_t kind = targets.targetObjectKind(request.targetObject);
  if (kind == kVariablesObjectKind || kind == kXmlObjectKind) {
    targets.callDataHandler(request.targetObject);
  } else if (kind == kRemoteCallObjectKind && record->requester() && record->requester()->version() >= 7) {
    m_media.reportCallProhibited(request.targetObject, record->requesterText().textOrEmpty(),
                                 record->targetText().textOrEmpty());
  }
  // The request is a collector root over its own memory, so clearing this word stops it from
  // keeping the target object alive while the record still exists.
  request.targetObject = 0;
}

// The pointer is passed by address because openLoadStream sets it to null when it hands the object
// to a stream, even to one that then fails to open. On every other path it is still set and the
// delete below frees it.
void PlayerRequests::executeRequest(URLRequest& request, bool policyChecked, SecurityContext* requester) {
  net::UrlStreamSecurity* security = new net::UrlStreamSecurity(m_gc, requester, policyChecked ? 1 : 2);
  performGetUrl(request, request.flags, &security, requester);
  // A stream that opened took the security object.
  delete security;
  if (m_debugger.m_debuggingOn) m_profiler.debuggerCheckpoint(0);
}

// Settles the target first, with an object before a level and a level before a clip text, then
// sends the request to the host window or to a load. The flags are a copy taken at entry, so
// changes to request.flags do not alter the decisions here.
GetUrlOutcome PlayerRequests::performGetUrl(URLRequest& request, uint32_t flags,
                                            net::UrlStreamSecurity** security, SecurityContext* requester) {
  const char* url = request.url ? request.url : "";
  // queueUrlRequest tested this for the request's own context; the requester here can be the
  // receiving context instead.
  if (refusesFileUrl(url, requester)) return GetUrlOutcome::kRefused;
  // The print handling takes its own URLs.
  if (isPrintCommand(url)) return GetUrlOutcome::kLeftToOthers;
  net::StreamTarget target;
  int32_t level = -1;
  if (request.targetObject) {
    target.kind = net::StreamTarget::kObject;
    target.object = request.targetObject;
  } else if ((level = parseLevelNumber(request.target, m_run.usesVersion7Rules(), false)) >= 0) {
    target.kind = net::StreamTarget::kNumber;
    target.number = level;
  } else if ((flags & kRequestTargetIsClip) && !sendsToNoWindow(request)) {
    target.kind = net::StreamTarget::kText;
    target.text.initFromText(request.target ? request.target : "");
  }
  // The host command path takes these when the action runs.
  if (startsWithIgnoreCase(url, "FSCommand:")) return GetUrlOutcome::kLeftToOthers;
  if (isScriptingUrl(url) && !m_platform.mayRunScriptingUrl(requester)) {
    m_debugger.onLoadNotice();
    return GetUrlOutcome::kRefused;
  }
  // The data-load bit goes into the request because openLoadStream reads its flags from there. As
  // the target stays undefined, no receiver is registered for the stream, and
  // deliverLoadedVariables finds nothing to deliver to.
  if (target.kind == net::StreamTarget::kUndefined && sendsToNoWindow(request)) {
    // A send whose answer goes to no window: the answer is read as a data
    // load that no object receives, and dropped.
    request.flags |= kRequestDataLoad;
    return loadIntoTarget(url, target, request, security, requester);
  }
  if (target.kind == net::StreamTarget::kUndefined && !(flags & kRequestLoadIntoTarget))
    return navigateHostWindow(request, requester) ? GetUrlOutcome::kNavigated : GetUrlOutcome::kRefused;
  // What is left has 0x20 set without an object, level or clip flag: its text is taken as a clip
  // path even if it reads like a window name.
  if (target.kind == net::StreamTarget::kUndefined) {
    target.kind = net::StreamTarget::kText;
    target.text.initFromText(request.target ? request.target : "");
  }
  return loadIntoTarget(url, target, request, security, requester);
}

// The target and URL are adjusted first, since resolving reads them from the request. Returns
// false, which performGetUrl reports as refused, when any test fails; the window is touched only
// at the end.
bool PlayerRequests::navigateHostWindow(URLRequest& request, SecurityContext* requester) {
  if (!requester) return false;
  if (requester->sandboxType() == kSandboxLocalWithFile) {
    const char* name = request.target ? request.target : "";
    if (!isOwnWindowName(name)) request.setTarget(mapWindowName(name).textOrEmpty());
    PlumoString local;
    if (request.url && net::normalizeLocalUrl(request.url, local)) request.setUrl(local.textOrEmpty());
  }
  net::UrlResolution resolved;
  m_security.resolveUrl(resolved, request.url ? request.url : "", requester, true);
  // A text-field link counts as user-initiated even when the drain carries it out after the event
  // itself has ended.
  const bool userInitiated = request.asFunctionAllowed || m_handlingUserEvent;
  if (!urlMatchesNavigationPrefixes(resolved.m_url.textOrEmpty(), requester->sandboxType(), userInitiated)) {
    m_debugger.onLoadNotice();
    return false;
  }
  if (resolved.m_url.length() == 0) return false;
  const std::optional<std::string> rewritten =
      m_security.securityContexts().host().rewriteNavigationUrl(resolved.m_url.textOrEmpty());
  // For a requester that is not privileged, 0 is the one networking setting that permits
  // navigation.
  if (m_security.embedding().allowNetworking() != 0 && !requester->isPrivileged()) {
    m_debugger.onLoadNotice();
    return false;
  }
  // Without a rewrite from the host, the resolved URL is used. setUrl frees the old text, which
  // performGetUrl's url still points to, so that pointer must not be read after this call.
  request.setUrl(rewritten ? rewritten->c_str() : resolved.m_url.textOrEmpty());
  m_playerPlatform.navigateToUrl(request);
  return true;
}

GetUrlOutcome PlayerRequests::loadIntoTarget(const char* url, const net::StreamTarget& target,
                                             URLRequest& request, net::UrlStreamSecurity** security,
                                             SecurityContext* requester) {
  // A URL of 4094 characters still loads; one of 4095 is refused.
  if (std::strlen(url) > kLongestLoadUrl) return GetUrlOutcome::kRefused;
  RequestTargets& targets = requestTargets();
  if (target.kind == net::StreamTarget::kText) {
    ScriptThread* clip = targets.findTargetClip(target.text.textOrEmpty(), requester);
    if (!clip) {
      if (request.loaderListener) targets.notifyListener(request.loaderListener, nullptr);
      return GetUrlOutcome::kRefused;
    }
    // An empty URL asks for an unload. The root of a loaded movie of version 6 or later is not
    // removed here, and its listener is merely told; other clips are removed. A data load into
    // such another clip falls through and is resolved and opened like any load.
    if (!*url) {
      if (targets.isLoadedMovieRoot(clip) && targets.clipMovieVersion(clip) >= 6) {
        if (request.loaderListener) targets.notifyListener(request.loaderListener, clip);
        return GetUrlOutcome::kUnloaded;
      }
      if (!(request.flags & kRequestDataLoad)) {
        removeMovieClip(clip, false, false);
        return GetUrlOutcome::kUnloaded;
      }
    }
  } else if (target.kind == net::StreamTarget::kNumber && !*url) {
    unloadLevel(static_cast<int32_t>(target.number));
    return GetUrlOutcome::kUnloaded;
  }
  net::UrlResolution resolved;
  m_security.resolveUrl(resolved, url, requester, true);
  return openLoadStream(resolved, target, request, security, requester) ? GetUrlOutcome::kLoaded
                                                                        : GetUrlOutcome::kRefused;
}

// On false, *security tells the callers who owns the object: still set if no stream was reached,
// null if a stream took it. Success means the stream is opened and queued, while its start waits
// for URLStreamQueue::startPending.
bool PlayerRequests::openLoadStream(const net::UrlResolution& location, const net::StreamTarget& target,
                                    URLRequest& request, net::UrlStreamSecurity** security,
                                    SecurityContext* requester) {
  const bool applicationContent = !(m_glob && m_glob->flagForNonApplicationContent(requester));
  // Policy-file requests come here without passing through performGetUrl, so the file test is made
  // again on the resolved location.
  if (!applicationContent && location.m_protocol == net::kProtocolFile) return false;
  if (target.kind == net::StreamTarget::kText &&
      !requestTargets().findTargetClip(target.text.textOrEmpty(), requester))
    return false;
  LoadStreamFactory* streams = loadStreams();
  net::URLStream* stream = streams ? streams->newLoadStream() : nullptr;
  if (!stream) return false;
  net::URLStreamRequest open;
  open.location = location;
  open.body = request.postData;
  open.bodyLength = request.postData ? static_cast<uint32_t>(request.postDataLength) : 0;
  open.headerText = request.headers;
  open.target.kind = target.kind;
  open.target.number = target.number;
  open.target.text.initFromText(target.text.textOrEmpty());
  open.target.object = target.object;
  open.loadFlags = request.flags;
  open.requesterVersion = requestMovieVersion(requester);
  // The presence of a body decides the method. setPostData keeps null for empty data, so such a
  // request goes out as GET.
  open.method = request.postData ? "POST" : "GET";
  open.userAgent = kDefaultUserAgent;
  open.privileged = request.privileged;
  // From here the stream owns the security object, opened or not.
  open.security = *security;
  *security = nullptr;
  // Clearing the request's pointer hands the loader record over; otherwise the request's
  // destructor would delete it while the stream refers to it.
  open.loader = request.clipLoader;
  request.clipLoader = nullptr;
  if (!stream->open(open)) {
    stream->close();
    return false;
  }
  // A sound load's private movie is made at once: its Sound reads the
  // movie's counts from the first byte on.
  if (request.flags & kRequestEventSound) stream->ensureTargetMovie();
  // The receiver is stored under the stream's target id, the key deliverLoadedVariables looks up
  // later. Every field is assigned, so an entry left under the same id cannot leak old values into
  // this load.
  if ((request.flags & kRequestDataLoad) && target.kind != net::StreamTarget::kUndefined) {
    LoadedVariablesTarget& receiver = m_variablesLoads[stream->targetId()];
    receiver.kind = target.kind == net::StreamTarget::kObject   ? LoadedVariablesTarget::kObject
                    : target.kind == net::StreamTarget::kNumber ? LoadedVariablesTarget::kLevel
                                                                : LoadedVariablesTarget::kPath;
    receiver.object = target.object;
    receiver.level = static_cast<int32_t>(target.number);
    receiver.path = target.text.textOrEmpty();
    receiver.requester = requester;
    receiver.movieVersion = open.requesterVersion;
  }
  m_urlStreamQueue.append(stream->targetId());
  return true;
}

// The URL is resolved on its own and the target stays undefined. If no stream opens, the policy
// file manager is told of the failure at once, through the same call that deliverPolicyText uses
// for a finished stream.
void PlayerRequests::loadPolicyFileRequest(URLRequest& request) {
  SecurityContext* requester = request.securityContext;
  net::UrlResolution location;
  location.resolve(request.url ? request.url : "", nullptr, false);
  const net::StreamTarget none;
  net::UrlStreamSecurity* security = new net::UrlStreamSecurity(m_gc, requester, 2);
  const bool opened = openLoadStream(location, none, request, &security, requester);
  delete security;
  if (!opened) m_security.policyFileManager().onPolicyFileLoaded(request.url, nullptr, false, "", nullptr);
}

void PlayerRequests::deliverLoadedVariables(const char* text) {
  if (!m_finishingStream || m_state.shuttingDown) return;
  auto found = m_variablesLoads.find(m_finishingStream->targetId());
  if (found == m_variablesLoads.end()) return;
  // The receiver is moved out and its entry erased before script runs, so a load delivers at most
  // once and a handler that starts new loads can change the map freely.
  const LoadedVariablesTarget receiver = std::move(found->second);
  m_variablesLoads.erase(found);
  requestTargets().receiveVariables(receiver, text);
}

void PlayerRequests::deliverPolicyText(const char* text, bool success) {
  net::URLStream* stream = m_finishingStream;
  if (!stream || !(stream->requestFlags() & kRequestPolicyFile)) return;
  const char* requested = stream->requestUrl().m_url.textOrEmpty();
  const char* final = stream->location().m_url.textOrEmpty();
  const char* headerText = stream->responseHeaders();
  const net::HttpHeaders headers(headerText ? headerText : "", 0);
  // The manager gets null when the response had no header text, which keeps that case apart from a
  // header block that is merely empty.
  m_security.policyFileManager().onPolicyFileLoaded(requested, final, success, text ? text : "",
                                                    headerText ? &headers : nullptr);
}

void PlayerRequests::reportStreamFailure(net::URLStream& stream) {
  // deliverPolicyText and deliverLoadedVariables take their stream from m_finishingStream, so it
  // must name this one before either is called.
  SavedValue<net::URLStream*> finishing(m_finishingStream, &stream);
  const uint32_t flags = stream.requestFlags();
  if (flags & kRequestMediaCall) {
    const uint32_t status = stream.httpStatus();
    // Status 404 gives "HTTP: Status 404"; status 0 means none is known and gives "HTTP: Failed".
    const std::string description =
        status ? "HTTP: Status " + std::to_string(status) : std::string("HTTP: Failed");
    m_media.reportCallFailed(stream.targetObject(), description.c_str());
  }
  if (ScriptPlayer* movie = stream.streamMovie()) {
    // The movie ends in any case (a loader frees itself there); its own
    // notices keep quiet while the player shuts down.
    m_movies.streamDone(movie, false, effectiveMovieVersion());
  } else if (flags & kRequestPolicyFile) {
    deliverPolicyText(nullptr, false);
  } else if (flags & kRequestDataLoad) {
    deliverLoadedVariables(nullptr);
  }
  stream.markDone();
}

void PlayerRequests::loadIntoNewLevel(const char* url, SecurityContext* requester) {
  auto* request = new URLRequest(m_gc, privilegedForPlayer());
  request->setUrl(url);
  // The counter advances with every call, even if the request is then refused: at 5 the target is
  // "_level5" and the next call uses "_level6".
  request->setTarget(("_level" + std::to_string(m_nextNewLevel++)).c_str());
  request->securityContext = requester;
  queueUrlRequest(request);
}
