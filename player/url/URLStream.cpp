// The URL stream base: open, the notifications the platform stream calls,
// the movie a load makes, the redirect rules and the classic load notices.
#include "player/url/URLStream.h"

#include <strings.h>

#include <cstring>
#include <utility>

#include "player/url/MultipartFormData.h"
#include "player/util/SavedFlag.h"
#include "vm/core/values/AtomConversions.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityUrl.h"

namespace net {

namespace {

char* copyText(const char* text) {
  if (!text) return nullptr;
  const size_t length = strlen(text);
  char* copy = new char[length + 1];
  memcpy(copy, text, length + 1);
  return copy;
}

void freeText(char*& text) {
  delete[] text;
  text = nullptr;
}

bool equalsIgnoringCase(const char* text, const char* other) { return text && strcasecmp(text, other) == 0; }

bool holdsLineBreak(const char* text) { return text && strpbrk(text, "\r\n") != nullptr; }

int32_t numberToInt32(double value) { return velmora::doubleToInt32(value); }

bool isLocalProtocol(int32_t protocol) {
  return protocol == kProtocolFile || protocol == kProtocolApp || protocol == kProtocolAppStorage;
}

}  // namespace

PlumoString redirectPresentation(const char* newUrl, const char* oldUrl) {
  PlumoString text;
  text.assignText(newUrl);
  if (oldUrl) {
    if (const char* query = strchr(oldUrl, '?')) {
      const char* own = strchr(newUrl, '?');
      if (own) text.assignPrefix(newUrl, size_t(own - newUrl));
      text.append(query);
    }
  }
  if (strncasecmp(text.c_str(), "mhtml:", 6) == 0) {
    PlumoString inner;
    const char* start = text.c_str() + 6;
    const char* bang = strchr(start, '!');
    if (bang) inner.assignPrefix(start, size_t(bang - start));
    else inner.assignText(start);
    text = inner;
  }
  return text;
}

StreamDecision::~StreamDecision() {
  if (movieHandle && host) host->releaseMovieHandle(movieHandle);
}

void StreamDecision::complete(bool allowed) {
  Completion run = completion;
  completion = nullptr;
  if (run) run(*this, allowed);
}

URLStream::URLStream(gc::GC* gc, player::ASyncManager& manager, player::ListedPlayer* player,
                     URLStreamHost& host)
    : GCRoot(gc), player::URLStream(manager, player), m_host(host) {}

URLStream::~URLStream() {
  endLoaderMovie();
  releaseLoader();
  freeText(m_cacheSourceUrl);
  delete[] m_postData;
  freeText(m_headerText);
  delete m_responseHeaders;
  delete m_security;
  releaseRequest();
  m_userName.clear();
  m_password.clear();
}

bool URLStream::open(URLStreamRequest& request) {
  if (holdsLineBreak(request.method) || holdsLineBreak(request.userAgent)) {
    // A line break would start a header of the caller's own on the wire.
    delete request.loader;
    delete request.security;
    request.loader = nullptr;
    request.security = nullptr;
    return false;
  }
  m_location = request.location;
  m_requestUrl = request.location;
  m_cacheSourceUrl = copyText(request.cacheSourceUrl);
  m_requesterVersion = request.requesterVersion;
  m_domainEnv = request.domainEnv;

  const bool get = equalsIgnoringCase(request.method, "GET");
  bool binaryBody = false;
  if (!get && request.body) {
    if (request.bodyLength) {
      binaryBody = true;
      m_postDataLength = request.bodyLength;
    } else {
      m_postDataLength = uint32_t(strlen(reinterpret_cast<const char*>(request.body)));
    }
    m_postData = new uint8_t[size_t(m_postDataLength) + 1];
    memcpy(m_postData, request.body, m_postDataLength);
    m_postData[m_postDataLength] = 0;
  }
  m_headerText = copyText(request.headerText);

  const char* method = request.method;
  if (get) method = "GET";
  else if (equalsIgnoringCase(method, "POST"))
    method = binaryBody || m_host.compatibilityLevel() > 667 ? "POST" : "GET";
  else if (!method) method = binaryBody ? "POST" : "GET";
  m_method = copyText(method);

  m_userAgent = copyText(request.userAgent);
  m_manageCookies = request.manageCookies;
  m_followRedirects = request.followRedirects;
  m_useCache = request.useCache;
  m_cacheResponse = request.cacheResponse;
  m_idleTimeout = request.idleTimeout;
  m_authenticate = request.authenticate;
  m_synchronousFileRead = request.synchronousFileRead;
  m_privileged = request.privileged;
  m_contentVersion = request.contentVersion;
  m_deliverAnyStatus = request.deliverAnyStatus;
  m_contentTypeWithoutBody = request.contentTypeWithoutBody;
  if (request.user) m_userName.assignText(request.user);
  if (request.password) m_password.assignText(request.password);

  if (request.target.kind == StreamTarget::kObject && request.target.object) {
    m_targetHandle = request.target.object;
    m_targetHandleCounted = request.countedTarget;
    m_host.retainTarget(m_targetHandle, m_targetHandleCounted);
  } else {
    m_target = request.target;
  }

  m_loadFlags = request.loadFlags;
  m_platformText = copyText(request.platformText);
  m_platformTag = request.platformTag;
  m_platformByte = request.platformByte;
  m_security = request.security;
  request.security = nullptr;
  setLoader(request.loader);
  request.loader = nullptr;
  return true;
}

bool URLStream::adjustForRedirect(int32_t httpStatus) {
  if (equalsIgnoringCase(m_method, "POST")) {
    if (httpStatus == 307) return false;
    freeText(m_method);
    m_method = copyText("GET");
  } else if (!equalsIgnoringCase(m_method, "GET") && !equalsIgnoringCase(m_method, "HEAD")) {
    return false;
  }
  delete[] m_postData;
  m_postData = nullptr;
  m_postDataLength = 0;
  return true;
}

void URLStream::onHeadersRefused(const char* reason) {
  notifyTargetOfRefusal(m_host, scriptPlayer(), requesterContext(), reason, true);
}

StreamTarget::Kind URLStream::targetKind() const {
  if (m_targetHandle && m_host.targetAlive(m_targetHandle)) return StreamTarget::kObject;
  return m_target.kind;
}

uintptr_t URLStream::targetObjectWord() const {
  return targetKind() == StreamTarget::kObject ? m_targetHandle : 0;
}

void URLStream::createMovieTarget() {
  if (!m_scriptPlayer) {
    MovieTargetRequest request{player::chooseLoaderKind(m_loadFlags)};
    request.requester = requesterContext();
    request.domainEnv = m_domainEnv;
    request.targetObject = targetObjectWord();
    if (request.kind == player::LoaderKind::kLevelMovie) {
      request.levelFromTargetMovie = (m_loadFlags & kLoadLevelFromTargetMovie) != 0;
      request.level = m_target.kind == StreamTarget::kNumber ? numberToInt32(m_target.number) : 0;
    } else if (request.kind == player::LoaderKind::kClipMovie && targetKind() != StreamTarget::kText) {
      request.findOrCreateLevel = true;
      request.level = targetKind() == StreamTarget::kNumber ? numberToInt32(m_target.number) : 0;
      if (uint32_t(request.level) > 0x7efffffcu) return;
    } else if (request.kind == player::LoaderKind::kClipMovie) {
      request.targetPath = m_target.text.c_str() ? m_target.text.c_str() : "";
    }
    {
      player::SavedFlag making(m_makingRootMovie, loadsIntoLevelZero());
      m_scriptPlayer = m_host.makeMovie(*this, request);
    }
    if (!m_scriptPlayer) return;
    setMovie(m_scriptPlayer);
    if (player::endsWithItsStream(request.kind) && !m_loaderMovieHandle)
      m_loaderMovieHandle = m_host.movieHandle(m_scriptPlayer);
  }

  MoviePreparation preparation{};
  UrlResolution cached;
  if (m_cacheSourceUrl) {
    m_host.resolveUrl(cached, m_cacheSourceUrl, requesterContext());
    preparation.url = &cached;
    preparation.requestUrl = &cached;
    preparation.fromCache = true;
  } else {
    preparation.url = &m_location;
    preparation.requestUrl = &m_requestUrl;
  }
  const char* requested = m_requestUrl.m_url.c_str() ? m_requestUrl.m_url.c_str() : "";
  const char* base = m_host.hasBaseUrl() ? m_host.baseUrlText() : nullptr;
  preparation.baseUrlText = base && strcmp(base, requested) != 0 ? requested : "";
  preparation.requester = requesterContext();
  preparation.rootSecurityContext = m_security && m_security->kind() == 2 ? m_security->requester() : nullptr;
  preparation.streamTargetId = targetId();
  m_host.prepareMovie(m_scriptPlayer, preparation);
}

bool URLStream::loadsIntoLevelZero() const {
  if (scriptPlayer() || (m_loadFlags & kLoadKindBits)) return false;
  switch (targetKind()) {
    case StreamTarget::kText:
    case StreamTarget::kObject:
      return false;
    case StreamTarget::kNumber:
      return numberToInt32(m_target.number) == 0;
    case StreamTarget::kUndefined:
      return true;
  }
  return false;
}

bool URLStream::onOpen() {
  if (closed() || !m_host.hasPlayer()) return false;
  return m_host.attachStreamMovie(*this);
}

void URLStream::onTotalBytes(uint32_t total) {
  if (closed() || !m_host.hasPlayer()) return;
  m_host.onStreamTotalBytes(*this, total);
  if (m_loader && !m_loader->startSent() && isHttpSuccess()) notifyLoader(kLoaderStart);
}

void URLStream::onData(std::span<const uint8_t> bytes) {
  if (closed() || !m_host.hasPlayer()) return;
  m_host.beginSample("[io]");
  if (!m_host.quitRequested()) {
    const bool hadLoader = m_loader != nullptr;
    m_host.deliverStreamData(*this, bytes);
    if (hadLoader && (!scriptPlayer() || !m_host.movieFailed(scriptPlayer()))) notifyLoader(kLoaderProgress);
  }
  m_host.endSample();
}

void URLStream::onComplete() {
  if (scriptPlayer() && m_host.movieAwaitsDataDecision(scriptPlayer())) {
    m_host.setMovieCompletionPending(scriptPlayer());
    return;
  }
  if (!closed()) {
    if (m_host.hasPlayer()) {
      if (!m_loader) sendHttpStatus();
      m_host.onStreamComplete(*this);
      if (m_loader) {
        const bool failed = m_httpStatus == 404 || (scriptPlayer() && m_host.movieFailed(scriptPlayer()));
        notifyLoader(failed ? kLoaderError : kLoaderComplete);
      }
    }
    closeStream();
  }
  releaseRequest();
}

void URLStream::onError() {
  if (!closed()) {
    if (m_host.hasPlayer()) {
      if (!m_loader) sendHttpStatus();
      m_host.onStreamFailed(*this);
      if (m_loader) notifyLoader(kLoaderError);
    }
    closeStream();
  }
  releaseRequest();
}

bool URLStream::onRedirect(const char* newUrl) {
  if (closed()) return true;
  if (!newUrl) newUrl = "";
  freeText(m_redirectUrl);
  m_redirectUrl = copyText(newUrl);
  const int32_t kind = m_security ? m_security->kind() : 0;
  if ((kind == 2 || kind == 4) && player::isScriptingUrl(newUrl)) {
    onError();
    return false;
  }
  if (!scriptPlayer()) createMovieTarget();
  player::ScriptPlayer* movie = scriptPlayer();
  if (!movie) return true;

  PlumoString text = redirectPresentation(newUrl, m_host.movieUrlText(movie));
  if (m_cacheSourceUrl) text.assignText(m_cacheSourceUrl);
  player::SecurityContext* requester = requesterContext();
  const char* requesterUrl = requester ? requester->urlText() : nullptr;
  if (pathClimbsAboveRoot(text.c_str(), true)) {
    m_host.notifyDebuggerOfLoad(text.c_str(), requesterUrl, 0);
    onError();
    return false;
  }
  UrlResolution current;
  m_host.resolveUrl(current, text.c_str(), requester);
  m_host.setMovieCurrentUrl(movie, current);
  if (!m_security) return true;
  if (m_host.restrictsNonApplicationContent(requester) && isLocalProtocol(current.m_protocol)) return false;

  switch (kind) {
    case 1:
    case 4: {
      auto decision = std::make_unique<StreamDecision>();
      decision->host = &m_host;
      decision->manager = &manager();
      decision->requester = requester;
      decision->exactDomain = requester && requester->usesExactDomain();
      decision->url.assignText(newUrl);
      decision->streamTargetId = targetId();
      decision->withStream = true;
      decision->movieHandle = m_host.movieHandle(movie);
      decision->completion = &URLStream::onSecurityDecision;
      m_redirectDecisionAsked = true;
      m_host.checkUrlStreamSecurity(std::move(decision));
      return !closed();
    }
    case 2:
    case 3: {
      if (current.m_protocol == kProtocolFile && requester && !requester->isApplicationOrRuntimeDomain() &&
          requester->url().m_protocol != kProtocolFile && !requester->isPrivileged() &&
          m_host.localRedirectForbidden()) {
        m_host.notifyDebuggerOfLoad(newUrl, requesterUrl, 51);
        onError();
        return false;
      }
      UrlResolution root;
      const bool web = current.m_protocol == kProtocolHttp;
      if (web && m_host.rootLocation(root) && root.comparisonHost().c_str() &&
          current.comparisonHost().c_str() &&
          strcasecmp(current.comparisonHost().c_str(), root.comparisonHost().c_str()) == 0) {
        const char* rootPath = root.m_path.c_str() ? root.m_path.c_str() : "";
        const char* path = current.m_path.c_str() ? current.m_path.c_str() : "";
        const char* requesterHost = requester ? requester->url().comparisonHost().c_str() : nullptr;
        const bool sameRequester =
            requesterHost && strcasecmp(requesterHost, root.comparisonHost().c_str()) == 0;
        if (strncmp(path, rootPath, strlen(rootPath)) == 0 && !sameRequester) {
          onError();
          return false;
        }
      }
      m_host.recomputeMovieSecurity(movie, current);
      return true;
    }
    default:
      return true;
  }
}

bool URLStream::checkRedirect(const char* newUrl) {
  if (m_host.isSameDomainRedirect(newUrl, m_requestUrl.m_url.c_str())) {
    continueAt(newUrl);
    return true;
  }
  HttpHeaders headers(m_headerText, 2);
  if (!m_security || !headers.hasHeaders()) {
    onError();
    return false;
  }
  auto decision = std::make_unique<StreamDecision>();
  decision->host = &m_host;
  decision->manager = &manager();
  decision->requester = m_security->requester();
  decision->url.assignText(newUrl);
  decision->streamTargetId = targetId();
  decision->withStream = true;
  decision->headerNames.reset(headers.parseFields());
  createMovieTarget();
  if (scriptPlayer()) decision->movieHandle = m_host.movieHandle(scriptPlayer());
  decision->completion = &URLStream::onSecurityDecision;
  m_host.checkUrlStreamSecurity(std::move(decision));
  return !closed();
}

void URLStream::continueAt(const char* url) {
  m_location.resolve(url, nullptr, false);
  resume(true);
}

bool URLStream::checkMultipartBody() const {
  if (!m_postData) return false;
  HttpHeaders headers(m_headerText, 1);
  PlumoString type;
  if (!headers.getHeader("Content-Type", type)) return false;
  const int32_t length = m_postDataLength > INT32_MAX ? INT32_MAX : int32_t(m_postDataLength);
  return parseMultipartFormData(type.c_str(), m_postData, length) != 0;
}

void URLStream::releaseRequest() {
  if (m_targetHandle) m_host.releaseTarget(m_targetHandle, m_targetHandleCounted);
  m_targetHandle = 0;
  m_targetHandleCounted = false;
  freeText(m_method);
  freeText(m_userAgent);
  freeText(m_redirectUrl);
  freeText(m_platformText);
}

void URLStream::setLoader(MovieClipLoader* loader) {
  releaseLoader();
  m_loader = loader;
}

void URLStream::endLoaderMovie() {
  if (!m_loaderMovieHandle) return;
  const uintptr_t handle = std::exchange(m_loaderMovieHandle, 0);
  // The movie ended itself at the stream's end, unless the stream went first.
  if (player::ScriptPlayer* movie = m_host.resolveMovieHandle(handle)) {
    m_scriptPlayer = nullptr;
    m_host.discardLoaderMovie(movie);
  }
  m_host.releaseMovieHandle(handle);
}

void URLStream::releaseLoader() {
  delete m_loader;
  m_loader = nullptr;
}

void URLStream::setResponseHeaders(const HttpHeaders& headers) {
  delete m_responseHeaders;
  m_responseHeaders = new HttpHeaders(headers);
  if (scriptPlayer()) m_host.setMovieResponseHeaders(scriptPlayer(), *m_responseHeaders);
}

void URLStream::notifyLoader(LoaderEvent event) {
  player::ScriptPlayer* movie = scriptPlayer();
  if (!movie || !m_host.hasPlayer() || m_host.shuttingDown() || m_host.quitRequested() || !m_loader) return;
  uintptr_t target = 0;
  uintptr_t listener = 0;
  switch (targetKind()) {
    case StreamTarget::kText: {
      const char* path = m_target.text.c_str() ? m_target.text.c_str() : "";
      target = m_host.findTargetObject(path, requesterContext());
      listener = m_loader->listenerForPath(path);
      break;
    }
    case StreamTarget::kNumber:
      target = m_host.movieTimelineObject(movie);
      listener = m_loader->listenerForLevel(numberToInt32(m_target.number));
      break;
    default:
      return;
  }
  if (!target || !listener) return;

  const double status = double(m_httpStatus);
  switch (event) {
    case kLoaderStart:
      m_host.callListener(listener, "onLoadStart", target, {});
      m_loader->markStartSent();
      break;
    case kLoaderProgress: {
      const int32_t code = m_host.movieKindCode(movie);
      const ByteCounts counts = code == 2 || code == 16 || code == 32 ? m_host.movieByteCounts(movie)
                                                                      : m_host.targetByteCounts(target);
      const ClassicArgument arguments[] = {{nullptr, counts.loaded == -1 ? 0.0 : double(counts.loaded)},
                                           {nullptr, counts.total == -1 ? 0.0 : double(counts.total)}};
      m_host.callListener(listener, "onLoadProgress", target, arguments);
      break;
    }
    case kLoaderComplete: {
      MovieClipLoader* loader = m_loader;
      m_loader = nullptr;
      loader->markCompleteSent();
      m_host.handLoaderToMovie(movie, loader, target);
      const ClassicArgument arguments[] = {{nullptr, status}};
      m_host.callListener(listener, "onLoadComplete", target, arguments);
      break;
    }
    case kLoaderError:
      if (!m_loader->completeSent()) {
        const ClassicArgument arguments[] = {
            {m_loader->startSent() ? "LoadNeverCompleted" : "URLNotFound", 0}, {nullptr, status}};
        m_host.callListener(listener, "onLoadError", target, arguments);
      }
      releaseLoader();
      break;
  }
}

void URLStream::sendHttpStatus() {
  if (!m_host.hasPlayer() || m_host.shuttingDown() || m_host.quitRequested()) return;
  if (m_host.effectiveMovieVersion() <= 7 || m_loader || !(m_loadFlags & kLoadDataIntoObject)) return;
  if (m_location.m_protocol == kProtocolFile) return;
  if (!scriptPlayer()) createMovieTarget();
  player::ScriptPlayer* movie = scriptPlayer();
  if (!movie) return;
  const int32_t kind = m_host.movieTargetObjectKind(movie);
  if (kind != 10 && kind != 25) return;
  const ClassicArgument status{nullptr, double(m_httpStatus)};
  m_host.callTargetHandler(movie, "onHTTPStatus", &status);
}

void notifyTargetOfRefusal(URLStreamHost& host, player::ScriptPlayer* movie,
                           player::SecurityContext* requester, const char* reason, bool fromStream) {
  if (!movie) return;
  if (host.reportLoaderRefusal(movie, fromStream ? 2170 : 2048, reason)) return;
  if (!requester || requester->version() <= 6) return;
  switch (host.movieTargetObjectKind(movie)) {
    case 10:
    case 25:
      host.callTargetHandler(movie, "onData", nullptr);
      break;
    case 24:
      host.reportConnectionStatus(movie, "error", "NetConnection.Call.Prohibited");
      break;
    default:
      break;
  }
}

void URLStream::onSecurityDecision(StreamDecision& decision, bool allowed) {
  URLStreamHost& host = *decision.host;
  player::ScriptPlayer* movie = nullptr;
  if (decision.movieHandle) {
    movie = host.resolveMovieHandle(decision.movieHandle);
    if (!movie) return;
  }
  player::NetworkASync* target =
      decision.manager ? decision.manager->findTarget(decision.streamTargetId) : nullptr;
  URLStream* stream =
      target && target->asURLStream() ? static_cast<URLStream*>(target->asURLStream()) : nullptr;
  if (decision.withStream && !stream) return;
  if (decision.withMovie && !movie) return;
  host.runInSecurityContext(decision.requester, [&] {
    if (allowed) {
      if (decision.withStream && !decision.withMovie) stream->continueAt(decision.url.c_str());
      else if (decision.withMovie && !decision.withStream) host.movieSecurityDecided(movie, true);
      return;
    }
    if (decision.withStream) {
      stream->resume(false);
      stream->onHeadersRefused(decision.reason.c_str());
    } else {
      notifyTargetOfRefusal(host, movie, decision.requester, decision.reason.c_str(), false);
    }
    if (stream) stream->onError();
    else if (movie) host.movieSecurityDecided(movie, false);
  });
}

}  // namespace net
