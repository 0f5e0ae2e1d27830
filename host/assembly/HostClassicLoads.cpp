// The assembled player's classic data requests and URL permission
// questions (see the header).
#include "host/assembly/HostClassicLoads.h"

#include <span>
#include <string>

#include "classic/calls/ClassicCalls.h"
#include "classic/paths/TargetPaths.h"
#include "classic/paths/UrlVariables.h"
#include "classic/values/ScriptObject.h"
#include "gc/roots/GCRoot.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerRequests.h"
#include "player/core/UrlRequests.h"
#include "player/core/WaitingUrlRequest.h"
#include "player/security/SecurityCallbackData.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityScopes.h"
#include "player/url/HttpHeaders.h"
#include "player/url/MovieClipLoader.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "classic/paths/VariablePaths.h"

namespace host {

namespace {

// A permission question: the receiver by a weak handle (rooted here, so
// the handle outlives collections until the answer) and the URL text.
struct WaitingQuestion final : player::SecurityCallbackAttachment {
  // The text is copied because the answer may come after the caller's string is gone. The root
  // covers the address of the handle member, so it is declared after handle: it is set up once the
  // handle is stored and torn down before the member goes.
  WaitingQuestion(gc::GC* gc, classic::ScriptObjectHandle* receiver, std::string text)
      : handle(receiver), url(std::move(text)), root(gc, &handle, sizeof handle) {}
  classic::ScriptObjectHandle* handle;
  std::string url;
  gc::GCRoot root;
};

// A movie-clip loader's record with its listener held: the word the
// stream's events name it by, rooted here while the record lives.
class HostClipLoader final : public net::MovieClipLoader {
 public:
  // The base class is built before m_listener exists, so its word is made from the parameter. The
  // root names the address of m_listener and therefore must follow it in the member order.
  HostClipLoader(gc::GC* gc, classic::ScriptObject* listener, int32_t level, const char* path)
      : MovieClipLoader(classic::ScriptAtom::taggedWord(listener, classic::kAtomObject), level, path),
        m_listener(listener),
        m_root(gc, &m_listener, sizeof m_listener) {}

 private:
  classic::ScriptObject* m_listener;
  gc::GCRoot m_root;
};

// Zero stands for no object, which loadDecisionCallback relies on when it asks whether anyone is
// to be told of a refusal.
uintptr_t objectWord(classic::ScriptObject* object) {
  return object ? classic::ScriptAtom::taggedWord(object, classic::kAtomObject) : 0;
}

}  // namespace

// The cell holds a pointer back to this host and is shared with each pending decision, so it can
// outlive the host.
HostClassicLoads::HostClassicLoads(CorePlayer& player, classic::TargetPaths& paths)
    : m_player(player), m_paths(paths), m_cell(std::make_shared<HostClassicLoads*>(this)) {}

// Pending completions keep their copy of the cell and find null in it from here on.
HostClassicLoads::~HostClassicLoads() { *m_cell = nullptr; }

// Fills a request from the data, then either queues it or parks it on a decision record. Optional
// parts (window, body, headers) are set only when present, so an absent body differs from an empty
// one.
void HostClassicLoads::submitDataRequest(classic::ClassicDataRequest& data) {
  auto* request = new player::URLRequest(m_player.requests());
  request->setUrl(data.url.c_str());
  if (data.window) request->setTarget(data.window->c_str());
  if (data.body)
    request->setPostData(reinterpret_cast<const uint8_t*>(data.body->data()), int32_t(data.body->size()));
  if (data.headerText) request->setHeaders(data.headerText->c_str());
  request->flags = data.flags;
  // The target travels as a tagged word, or zero when the data names none.
  request->targetObject = objectWord(data.target);
  player::SecurityContext* context = m_player.currentContext();
  request->securityContext = context;
  // With no custom headers and multipartParts at 0 the request is queued at once; a single part,
  // or any custom header, sends it through the decision.
  if (!data.customHeaders && data.multipartParts <= 0) {
    m_player.requests().queueUrlRequest(request);
    return;
  }
  player::SecurityCallbackData* record =
      newDecision(context, data.url.c_str(), &HostClassicLoads::loadDecisionCallback, data.multipartParts > 0,
                  data.customHeaders);
  if (data.customHeaders) {
    record->setWantsHeaderPermission(true);
    // The header text is parsed only to list the names on the record, where the decision can see
    // them; the request already carries the full text. A field without a name text is listed as an
    // empty string.
    std::unique_ptr<net::HttpHeaderName> names(net::HttpHeaders(data.headerText->c_str(), 2).parseFields());
    for (const net::HttpHeaderName* n = names.get(); n; n = n->next)
      record->headerNames().push_back(n->name.textOrEmpty());
  }
  // The record owns the request from here. It has to be attached before the check starts, because
  // the verdict callback finds the request only through the record.
  record->attach(std::make_unique<player::WaitingUrlRequest>(std::unique_ptr<player::URLRequest>(request)));
  player::checkUrlStreamSecurity(m_player.securityContexts(), record);
}

void HostClassicLoads::decodeVariables(classic::ScriptObject* object, const char* text) {
  if (!object || !text) return;
  classic::decodeUrlVariables(m_paths, object, text, m_player.scriptRun().useCodePage(),
                              m_paths.calls().services().codeVersion(), false, nullptr);
}

// The question is asked under the object's own context, not the player's current one. Without an
// object, a context or a URL no question is put, so neither handler will be called.
void HostClassicLoads::resolveUrl(classic::ScriptObject* object, const char* url) {
  player::SecurityContext* context = object ? object->securityContext() : nullptr;
  if (!context || !url) return;
  player::SecurityCallbackData* record =
      newDecision(context, url, &HostClassicLoads::resolveDecisionCallback, true, false);
  // Stores the object's handle rather than the object, so waiting for the answer does not keep the
  // receiver alive.
  record->attach(std::make_unique<WaitingQuestion>(m_player.collector(), object->handle(), url));
  player::checkUrlStreamSecurity(m_player.securityContexts(), record);
}

// Builds the record but does not start the check: the caller first attaches what its callback
// expects, then passes the record to checkUrlStreamSecurity. A null context is allowed and gives
// empty texts for the requester's two URLs.
player::SecurityCallbackData* HostClassicLoads::newDecision(player::SecurityContext* context, const char* url,
                                                            Callback callback, bool flag0, bool flag1) {
  std::shared_ptr<HostClassicLoads*> cell = m_cell;
  // The lambda captures the cell by value and never this, since the verdict may arrive after the
  // host was destroyed. The cell is read at that moment, and a null there skips the callback.
  auto completion = [cell, callback](player::SecurityCallbackData* record, bool allowed) {
    if (HostClassicLoads* host = *cell) (host->*callback)(record, allowed);
  };
  return new player::SecurityCallbackData(&m_player, context, completion, context ? context->urlText() : "",
                                          url, context ? context->effectiveUrlText() : "", url,
                                          player::SecurityCallbackData::kDomainExact, flag0, flag1);
}

// Allowed: the request is queued. Refused: its target object hears
// "onData" with undefined; the request goes with the record.
void HostClassicLoads::loadDecisionCallback(player::SecurityCallbackData* record, bool allowed) {
  // The cast holds because submitDataRequest, which picks this callback, attaches a
  // WaitingUrlRequest. Each callback is tied in this way to one type of attachment.
  auto* waiting = static_cast<player::WaitingUrlRequest*>(record->attachment());
  if (!waiting || !waiting->request) return;
  if (allowed) {
    // Releasing the pointer hands the request to the queue, so the record no longer frees it.
    m_player.requests().queueUrlRequest(waiting->request.release());
    return;
  }
  if (waiting->request->targetObject)
    m_player.requests().requestTargets().callDataHandler(waiting->request->targetObject);
}

// The question's object, while it lives, hears its own method of the
// answer with the URL text, inside the asker's context.
void HostClassicLoads::resolveDecisionCallback(player::SecurityCallbackData* record, bool allowed) {
  auto* waiting = static_cast<WaitingQuestion*>(record->attachment());
  classic::ScriptObject* receiver = waiting && waiting->handle ? waiting->handle->getObject(true) : nullptr;
  if (!receiver) return;  // collected before the answer
  classic::ClassicCalls& calls = m_paths.calls();
  // Entered before the atoms are filled and the handler looked up, so the lookup and the call both
  // run as the asker; the scope ends on every return below.
  player::SecurityContextScope scope(&m_player, record->requester());
  // The receiver came from a weak handle, so keep holds it while the string is made and the
  // handler looked up and called, any of which may allocate.
  classic::HeldAtom keep, text, handler, result;
  classic::ScriptAtom::setObject(keep.atom, receiver, calls.services());
  classic::ScriptAtom::initStringFromText(text.atom, calls.services(), waiting->url.c_str(),
                                          calls.services().codeVersion());
  // The object's own method, not a broadcast.
  if (!calls.getVariableNamed(receiver, allowed ? "onResolveSuccess" : "onResolveFailure", handler.atom, 0,
                              nullptr))
    return;
  // A member that exists but is not an object is passed over. The handler gets the URL text as its
  // one argument, and its result is dropped.
  if (classic::ScriptObject* function = classic::objectOfAtom(handler.atom))
    calls.callFunction(function, receiver, std::span<const classic::ScriptAtom>(&text.atom, 1), result.atom);
}

// The clip load starts whatever the decision says.
void HostClassicLoads::startStreamCallback(player::SecurityCallbackData* record, bool) {
  auto* waiting = static_cast<player::WaitingUrlRequest*>(record->attachment());
  if (!waiting || !waiting->request) return;
  m_player.requests().queueUrlRequest(waiting->request.release());
}

// A given timeline is final: if it has no classic object the result is null, with no fallback to
// the root. The root timeline serves only when from is null.
classic::ScriptObject* HostClassicLoads::startObject(player::ScriptThread* from) {
  classic::ClassicPlayerServices& services = m_paths.calls().services();
  if (from) return classic::timelineScriptObject(services, from);
  return m_player.rootPlayer() ? classic::timelineScriptObject(services, m_player.rootPlayer()) : nullptr;
}

// Takes ownership of the request on both paths: it goes to the queue directly, or to the record
// and from there to the queue through startStreamCallback.
void HostClassicLoads::startRequest(player::URLRequest* request, bool afterPolicy) {
  if (!afterPolicy) {
    m_player.requests().queueUrlRequest(request);
    return;
  }
  player::SecurityCallbackData* record =
      newDecision(request->securityContext, request->url ? request->url : "",
                  &HostClassicLoads::startStreamCallback, true, false);
  record->attach(std::make_unique<player::WaitingUrlRequest>(std::unique_ptr<player::URLRequest>(request)));
  player::checkUrlStreamSecurity(m_player.securityContexts(), record);
}

// The clip loader record is attached before startRequest, which may queue the request at once.
void HostClassicLoads::submitClipLoad(classic::ClassicClipLoad& load) {
  auto* request = new player::URLRequest(m_player.requests());
  request->setUrl(load.url.c_str());
  request->setTarget(load.requestTarget.c_str());
  request->flags = load.flags;
  request->securityContext = m_player.currentContext();
  // A load without a target path passes null, leaving the level to name the destination.
  request->clipLoader = new HostClipLoader(m_player.collector(), load.loader, load.level,
                                           load.targetPath ? load.targetPath->c_str() : nullptr);
  startRequest(request, load.checkPolicy);
}

// An unload is a request with an empty URL and a target. It asks for no decision and goes straight
// to the queue.
void HostClassicLoads::submitUnload(const std::string& target, uint32_t flags) {
  auto* request = new player::URLRequest(m_player.requests());
  request->setUrl("");
  request->setTarget(target.c_str());
  request->flags = flags;
  request->securityContext = m_player.currentContext();
  m_player.requests().queueUrlRequest(request);
}

std::optional<std::string> HostClassicLoads::timelinePath(player::ScriptThread* timeline, char separator) {
  std::string out;
  if (!m_paths.getTargetPath(out, timeline, separator, false)) return std::nullopt;
  return out;
}

std::optional<std::string> HostClassicLoads::resolveLoadTarget(const char* text, player::ScriptThread* from,
                                                               uint32_t* flags) {
  if (!text) return std::nullopt;
  std::string resolved = m_paths.canonicalTargetPath(text, startObject(from), flags);
  // An empty result is a failure only if there was text to resolve: "" gives back an empty path,
  // while a nonempty name that resolves to nothing gives no value.
  if (resolved.empty() && *text) return std::nullopt;
  return resolved;
}

// An empty path finds nothing rather than the starting timeline, and the lookup is checked against
// the running code's context.
player::ScriptThread* HostClassicLoads::findTargetTimeline(const char* path, player::ScriptThread* from) {
  classic::ScriptObject* start = startObject(from);
  if (!path || !*path || !start) return nullptr;
  return classic::findTargetObjectChecked(m_paths, start, path, true, m_player.currentContext());
}

// With no current context there is nobody to restrict, so the answer is yes.
bool HostClassicLoads::mayAccessRoot() {
  player::SecurityContext* context = m_player.currentContext();
  return !context || context->canAccessRootMovie();
}

std::pair<double, double> HostClassicLoads::loadProgress(player::ScriptThread* timeline) {
  const player::LoadProgress counts = m_player.movies().loadProgress(timeline);
  return {double(counts.loaded), double(counts.total)};
}

}  // namespace host
