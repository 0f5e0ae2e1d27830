// The player's own answers to the request natives; see PlayerRequestHost.h.
#include "binding/net/PlayerRequestHost.h"

#include <cstring>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerToplevel.h"
#include "player/runtime/ASyncManager.h"
#include "binding/net/URLRequestClasses.h"
#include "binding/net/URLStreamBase.h"
#include "player/core/OwnLoadStreams.h"
#include "player/core/PlayerLoadStreams.h"
#include "player/core/PlayerRequests.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/SecurityCallbackData.h"
#include "player/security/PlayerSecurity.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityUrl.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/Utf8Text.h"

namespace velmora {

namespace {

// The security record's kind of a send whose request carries headers of
// its own: a redirect elsewhere is decided again with those headers.
constexpr int32_t kHeaderSecurityKind = 6;

}  // namespace

PlayerRequestHost& PlayerRequestHost::of(PlayerAvmCore* core, PlayerRequestHost& fallback) {
  PlayerRequestHost* host = core->operations().requestHost(*core);
  return host ? *host : fallback;
}

ScriptRequestFields PlayerRequestHost::readRequest(PlayerToplevel*, ScriptObject* object) {
  // The parameter is typed URLRequest, a final class of this native type.
  auto* request = static_cast<URLRequestObject*>(object);
  ScriptRequestFields fields;
  fields.url = toUtf8String(request->urlWithQuery());
  fields.hasDigest = hasDigest(object);
  fields.contentType = toUtf8String(request->contentType());
  // Navigation sends a body only with POST, privileged or not.
  fields.post = request->hasPostData();
  if (fields.post) {
    const RequestBody body = request->getPostData();
    if (body.bytes) fields.body.assign(body.bytes.get(), body.bytes.get() + body.length);
    fields.bodyNeedsCheck = request->checkPostBody() != 0;
  }
  // An empty list sends no custom header (nor the default content type).
  ArrayObject* headers = request->requestHeaders();
  if (headers && headers->getLength() > 0) {
    const SystemText block = request->buildHeaderBlock(nullptr);
    if (block) fields.headers = block.get();
  }
  return fields;
}

bool PlayerRequestHost::hasDigest(ScriptObject* request) {
  return static_cast<URLRequestObject*>(request)->digestBytes().has_value();
}

int32_t PlayerRequestHost::classifyUrl(player::SecurityContext* caller, const std::string& url,
                                       int32_t requestKind, bool) {
  return player::classifyUrlProtocol(m_parts.securityContexts, url.c_str(), caller, &m_parts.player,
                                     requestKind, false);
}

bool PlayerRequestHost::mayNavigateTo(player::SecurityContext* caller, const std::string& url,
                                      bool userAction) {
  return m_parts.requestsPlatform.mayNavigateTo(url.c_str(), caller, userAction);
}

bool PlayerRequestHost::mayScriptHost(player::SecurityContext* caller, bool ownWindow) {
  return player::checkSandboxAccess(&m_parts.player, caller, ownWindow);
}

std::string PlayerRequestHost::hostPageUrl() {
  std::string url;
  if (m_parts.security.getHostPageUrl(&url, nullptr, 0) != 0 || url.empty()) return "<unknown>";
  return url;
}

bool PlayerRequestHost::startRequest(std::unique_ptr<player::URLRequest> request) {
  if (!request->url || std::strlen(request->url) > kLongestUrl) return false;
  m_parts.requests.urlRequests().append(request.release());
  return true;
}

void PlayerRequestHost::checkRequest(player::SecurityContext* caller, const std::string& url,
                                     bool bodyNeedsCheck, bool hasHeaders,
                                     std::function<void(bool)> verdict) {
  const char* callerUrl = caller ? caller->urlText() : "";
  auto* record = new player::SecurityCallbackData(
      &m_parts.player, caller,
      [verdict = std::move(verdict)](player::SecurityCallbackData*, bool allowed) { verdict(allowed); },
      callerUrl, url.c_str(), callerUrl, url.c_str(), player::SecurityCallbackData::kDomainExact,
      bodyNeedsCheck, hasHeaders);
  player::checkUrlStreamSecurity(m_parts.securityContexts, record);
}

int32_t PlayerRequestHost::openSendStream(PlayerAvmCore& core, player::SecurityContext* caller,
                                          ScriptObject* request, const ScriptRequestFields& fields) {
  DataStreamRoad road = dataStreamRoad(core);
  if (!road.manager || !road.host || !road.transfer) return 0;
  auto* stream =
      new SenderURLStream(core.gc(), *road.manager, road.player, *road.host, std::move(road.transfer));
  // The request's script errors leave the stream unopened and closed: the
  // queue's reap takes it.
  stream->load(static_cast<URLRequestObject*>(request), fields.headers.empty() ? 0 : kHeaderSecurityKind,
               caller);
  return stream->closed() ? 0 : stream->targetId();
}

void PlayerRequestHost::queueStream(int32_t targetId) { m_parts.requests.urlStreamQueue().append(targetId); }

void PlayerRequestHost::discardStream(int32_t targetId) {
  player::ASyncManager* queue = m_parts.globals ? m_parts.globals->messageQueue() : nullptr;
  player::NetworkASync* target = queue ? queue->findTarget(targetId) : nullptr;
  if (player::URLStream* stream = target ? target->asURLStream() : nullptr) stream->close();
}

DataStreamRoad::DataStreamRoad() = default;
DataStreamRoad::DataStreamRoad(DataStreamRoad&&) noexcept = default;
DataStreamRoad::~DataStreamRoad() = default;

DataStreamRoad PlayerRequestHost::dataStreamRoad(PlayerAvmCore&) {
  player::ASyncManager* queue = m_parts.globals ? m_parts.globals->messageQueue() : nullptr;
  if (!queue) return {};
  player::PlayerLoadStreams& streams = m_parts.loadStreams.get();
  DataStreamRoad road;
  road.manager = queue;
  road.player = &m_parts.listed;
  road.host = &streams.host();
  road.transfer = streams.newTransfer();
  return road;
}

}  // namespace velmora
