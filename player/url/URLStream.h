// URLStream: the base of every URL transfer of the player - movies loaded
// into levels and clips, classic variables and XML, policy files, sounds,
// script data and file downloads. One stream serves one request from open to
// close. Its platform kind (PlatformURLStream) performs the transfer and
// calls the notifications below on the main thread; the base turns them into
// player actions (the movie that receives the bytes), classic load
// notifications and redirect decisions.
//
// Invariants: after `closed` every notification does nothing (onComplete and
// onError still release the request); exactly one of onComplete and onError
// closes a stream; a security decision that completes after its stream or
// movie died does nothing. Everything the stream needs outside this folder
// goes through its URLStreamHost. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "gc/roots/GCRoot.h"
#include "player/url/HttpHeaders.h"
#include "player/url/MovieClipLoader.h"
#include "player/url/URLStreamHost.h"
#include "player/url/UrlResolution.h"
#include "player/url/UrlStreamSecurity.h"
#include "player/core/UrlRequests.h"
#include "player/movie/ScriptPlayer.h"
#include "player/runtime/ASyncManager.h"

namespace net {

// Load-kind and option bits of a stream's load flags: the player's request
// flags, and the bit that only the stream reads.
enum URLStreamLoadFlag : uint32_t {
  kLoadApplicationMode1 = player::kRequestApplicationMode1,
  kLoadRootMovie = player::kRequestRoot,
  kLoadPolicyFile = player::kRequestPolicyFile,
  kLoadDataIntoObject = player::kRequestDataLoad,
  kLoadLevelMovie = player::kRequestLevelMovie,
  kLoadDebugInfo = player::kRequestDebugInfo,
  kLoadApplicationMode0 = player::kRequestApplicationMode0,
  kLoadStreamFile = player::kRequestNetStreamFile,
  // With kLoadLevelMovie: a sound load, whose level the target Sound's record names.
  kLoadLevelFromTargetMovie = 0x1000,
  // Any of these makes a load other than an ordinary movie load.
  kLoadKindBits = kLoadApplicationMode1 | kLoadRootMovie | kLoadPolicyFile | kLoadDataIntoObject |
                  kLoadLevelMovie | kLoadDebugInfo | kLoadApplicationMode0 | kLoadStreamFile,
};

// Event codes of URLStream::notifyLoader.
enum LoaderEvent : int32_t { kLoaderStart = 0, kLoaderComplete = 1, kLoaderProgress = 2, kLoaderError = 3 };

// The classic target of a load as the opener gives it: a level number, a
// target path, or an object (a classic object word the host holds).
struct StreamTarget {
  enum Kind { kUndefined, kNumber, kText, kObject };
  Kind kind = kUndefined;
  double number = 0;
  PlumoString text;
  uintptr_t object = 0;
};

// Everything a request gives a stream's open.
struct URLStreamRequest {
  UrlResolution location;
  const uint8_t* body = nullptr;
  uint32_t bodyLength = 0;  // 0 with a body: the body is C text
  const char* headerText = nullptr;
  MovieClipLoader* loader = nullptr;  // owned by the stream from here
  StreamTarget target;
  uint32_t loadFlags = 0;
  const char* platformText = nullptr;
  UrlStreamSecurity* security = nullptr;  // owned by the stream from here
  bool countedTarget = false;
  const char* cacheSourceUrl = nullptr;
  int32_t requesterVersion = 0;
  void* domainEnv = nullptr;
  int32_t platformTag = -1;
  const char* method = nullptr;
  const char* userAgent = nullptr;
  bool manageCookies = true;
  bool followRedirects = true;
  bool useCache = true;
  bool cacheResponse = false;
  double idleTimeout = 0;
  bool authenticate = true;
  bool synchronousFileRead = false;
  bool privileged = false;
  uint8_t platformByte = 0;
  // Bodies of any status are delivered above version 9; with
  // deliverAnyStatus the end of the transfer is a success too.
  int32_t contentVersion = 0;
  bool deliverAnyStatus = false;
  // The header text's first line goes as Content-Type even without a body.
  bool contentTypeWithoutBody = false;
  // Credentials for an authentication challenge of the request's origin.
  const char* user = nullptr;
  const char* password = nullptr;
};

// A pending security decision about a stream or its redirect: who asks, for
// which URL, and the completion that receives the verdict. The host owns it
// once asked and completes it exactly once.
struct StreamDecision {
  using Completion = void (*)(StreamDecision& decision, bool allowed);

  URLStreamHost* host = nullptr;
  player::ASyncManager* manager = nullptr;
  player::SecurityContext* requester = nullptr;
  PlumoString url;     // the URL to continue with
  PlumoString reason;  // the text a refusal reports
  int32_t streamTargetId = 0;
  bool withStream = false;
  bool withMovie = false;
  bool exactDomain = false;
  uintptr_t movieHandle = 0;  // 0: none
  std::unique_ptr<HttpHeaderName, void (*)(HttpHeaderName*)> headerNames{nullptr,
                                                                         [](HttpHeaderName* n) { delete n; }};
  Completion completion = nullptr;

  ~StreamDecision();
  // Runs the completion once (a second call does nothing).
  void complete(bool allowed);
};

class URLStream : public gc::GCRoot, public player::URLStream {
 public:
  URLStream(gc::GC* gc, player::ASyncManager& manager, player::ListedPlayer* player, URLStreamHost& host);
  ~URLStream() override;

  // Fills the stream from a request; false (nothing to load) when the
  // method or the user agent holds CR or LF.
  bool open(URLStreamRequest& request);
  bool adjustForRedirect(int32_t httpStatus);
  virtual void resume(bool /*goOn*/) {}
  virtual void onHeadersRefused(const char* reason);
  virtual player::ScriptPlayer* scriptPlayer() const { return m_scriptPlayer; }
  virtual void createMovieTarget();
  virtual bool loadsIntoLevelZero() const;
  virtual bool onOpen();
  virtual void onData(std::span<const uint8_t> bytes);
  virtual void onComplete();
  virtual void onError();
  virtual bool onRedirect(const char* newUrl);
  virtual void onTotalBytes(uint32_t total);
  virtual void onResponse() {}

  // The target: the handle's object while it lives, else the stored value.
  StreamTarget::Kind targetKind() const;
  uintptr_t targetObjectWord() const;
  void setResponseHeaders(const HttpHeaders& headers);
  bool checkRedirect(const char* newUrl);
  bool checkMultipartBody() const;
  void releaseRequest() override;
  void setLoader(MovieClipLoader* loader);
  void releaseLoader();
  // A loader movie the stream made and that has not ended (its stream
  // closed before the end, at a reset or the player's teardown) goes with
  // the stream.
  void endLoaderMovie();

  // The classic load notifications.
  void notifyLoader(LoaderEvent event);
  void sendHttpStatus();
  // The completion routine of a decision about a stream or its redirect.
  static void onSecurityDecision(StreamDecision& decision, bool allowed);

  bool isHttpSuccess() const { return m_httpStatus == 0 || (m_httpStatus >= 200 && m_httpStatus <= 299); }
  void setHttpStatus(uint32_t status) { m_httpStatus = status; }
  uint32_t httpStatus() const { return m_httpStatus; }

  const UrlResolution& location() const { return m_location; }
  const UrlResolution& requestUrl() const { return m_requestUrl; }
  const char* method() const { return m_method; }
  const uint8_t* postData() const { return m_postData; }
  uint32_t postDataLength() const { return m_postDataLength; }
  const char* headerText() const { return m_headerText; }
  const char* redirectUrl() const { return m_redirectUrl; }
  const char* userAgent() const { return m_userAgent; }
  bool handlesCookies() const { return m_manageCookies; }
  bool followsRedirects() const { return m_followRedirects; }
  bool usesCache() const { return m_useCache; }
  double idleTimeout() const { return m_idleTimeout; }
  bool authenticates() const { return m_authenticate; }
  bool synchronous() const { return m_synchronousFileRead; }
  int32_t contentVersion() const { return m_contentVersion; }
  bool deliversAnyStatus() const { return m_deliverAnyStatus; }
  bool sendsContentTypeWithoutBody() const { return m_contentTypeWithoutBody; }
  const PlumoString& userName() const { return m_userName; }
  const PlumoString& password() const { return m_password; }
  uint32_t loadFlags() const { return m_loadFlags; }
  UrlStreamSecurity* security() const { return m_security; }
  MovieClipLoader* loader() const { return m_loader; }
  URLStreamHost& host() const { return m_host; }
  bool finished() const { return m_finished; }
  void setFinished() { m_finished = true; }
  // Sets `closed` and closes the message target (the transfer stops there).
  void closeStream() { close(); }

  // What the player's queue and hand-off ask of a stream.
  player::ScriptPlayer* streamMovie() const override { return scriptPlayer(); }
  // Only while the stream makes its own level-0 movie: the player reset
  // that the making starts (a load into level 0 replaces everything) closes
  // every other stream of the player, but not the one carrying the new root.
  bool keepOpen() const override { return m_makingRootMovie; }
  uint32_t requestFlags() const override { return m_loadFlags; }
  void ensureTargetMovie() override {
    if (!scriptPlayer()) createMovieTarget();
  }
  uintptr_t targetObject() const override { return targetObjectWord(); }
  const char* responseHeaders() const override {
    return m_responseHeaders ? m_responseHeaders->text() : nullptr;
  }

 protected:
  player::SecurityContext* requesterContext() const { return m_security ? m_security->requester() : nullptr; }
  // Resolves the location from the text and lets the transfer go on.
  void continueAt(const char* url);

  player::ScriptPlayer* m_scriptPlayer = nullptr;
  uintptr_t m_loaderMovieHandle = 0;  // counted: the loader movie this stream made
  UrlResolution m_location;
  UrlResolution m_requestUrl;
  uint8_t* m_postData = nullptr;
  uint32_t m_postDataLength = 0;
  char* m_headerText = nullptr;
  StreamTarget m_target;
  uintptr_t m_targetHandle = 0;
  bool m_targetHandleCounted = false;
  uint32_t m_loadFlags = 0;
  URLStreamHost& m_host;
  uint32_t m_httpStatus = 0;
  HttpHeaders* m_responseHeaders = nullptr;
  UrlStreamSecurity* m_security = nullptr;
  MovieClipLoader* m_loader = nullptr;
  char* m_cacheSourceUrl = nullptr;
  int32_t m_requesterVersion = 0;
  void* m_domainEnv = nullptr;
  char* m_method = nullptr;
  char* m_redirectUrl = nullptr;
  char* m_userAgent = nullptr;
  bool m_manageCookies = true;
  bool m_followRedirects = true;
  bool m_useCache = true;
  bool m_cacheResponse = false;
  double m_idleTimeout = 0;
  bool m_synchronousFileRead = false;
  bool m_authenticate = true;
  PlumoString m_userName;
  PlumoString m_password;
  bool m_privileged = false;
  int32_t m_contentVersion = 0;
  bool m_deliverAnyStatus = false;
  bool m_contentTypeWithoutBody = false;
  // Kept for the platform stream; the base gives them no meaning.
  int32_t m_platformTag = -1;
  char* m_platformText = nullptr;
  uint8_t m_platformByte = 0;
  bool m_finished = false;
  // Set when onRedirect handed the redirect to a security decision.
  bool m_redirectDecisionAsked = false;
  // Set while createMovieTarget makes the movie of a load into level 0.
  bool m_makingRootMovie = false;
};

// The text a redirect to newUrl presents: a query of the old URL replaces
// the new one's, and an "mhtml:" URL is cut to the address inside it.
PlumoString redirectPresentation(const char* newUrl, const char* oldUrl);

// A refused load reaches the movie's target: a script-level loader's
// security error, a classic object's "onData" with no value, or a
// NetConnection's "NetConnection.Call.Prohibited".
void notifyTargetOfRefusal(URLStreamHost& host, player::ScriptPlayer* movie,
                           player::SecurityContext* requester, const char* reason, bool fromStream);

}  // namespace net
