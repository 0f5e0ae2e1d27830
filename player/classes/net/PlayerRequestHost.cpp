// The player's own answers to the request natives; see PlayerRequestHost.h.
#include "player/classes/net/PlayerRequestHost.h"

#include <cstring>

#include "player/classes/core/PlayerAvmCore.h"
#include "player/classes/core/PlayerToplevel.h"
#include "net/url/PlatformTransfer.h"
#include "net/url/PlatformURLStream.h"
#include "platform/curl/HostURLConnection.h"
#include "player/classes/net/URLRequestClasses.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerURLStreamHost.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/SecurityCallbackData.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityUrl.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"

namespace velmora {

namespace {

// Null and the empty string both come out empty. The explicit length keeps any zero byte inside
// the text, and the result owns its bytes after the temporary copy is gone.
std::string utf8Text(String* value) {
  if (!value) return {};
  const Utf8StringCopy copy(value);
  return std::string(copy.c_str(), size_t(copy.length()));
}

}  // namespace

// The host from the core's operations wins; the fallback is returned by reference, so it has to
// outlive the use of the result.
PlayerRequestHost& PlayerRequestHost::of(PlayerAvmCore* core, PlayerRequestHost& fallback) {
  PlayerRequestHost* host = core->operations().requestHost(*core);
  return host ? *host : fallback;
}

// Copies the request's texts and body into plain fields. The body and its check flag are filled
// only when there is post data; otherwise they keep their initial values.
ScriptRequestFields PlayerRequestHost::readRequest(PlayerToplevel*, ScriptObject* object) {
  // The parameter is typed URLRequest, a final class of this native type.
  auto* request = static_cast<URLRequestObject*>(object);
  ScriptRequestFields fields;
  fields.url = utf8Text(request->urlWithQuery());
  fields.hasDigest = request->digestBytes().has_value();
  fields.contentType = utf8Text(request->contentType());
  // Navigation sends a body only with POST, privileged or not.
  fields.post = request->hasPostData();
  if (fields.post) {
    const RequestBody body = request->getPostData();
    // Post data without bytes leaves the body empty while post stays true.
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

// The unnamed last argument is ignored: the classification is passed false whatever the caller
// gave.
int32_t PlayerRequestHost::classifyUrl(player::SecurityContext* caller, const std::string& url,
                                       int32_t requestKind, bool) {
  return player::classifyUrlProtocol(m_player.securityContexts(), url.c_str(), caller, &m_player, requestKind,
                                     false);
}

bool PlayerRequestHost::mayNavigateTo(player::SecurityContext* caller, const std::string& url) {
  return m_player.mayNavigateTo(url.c_str(), caller, false);
}

bool PlayerRequestHost::mayScriptHost(player::SecurityContext* caller, bool ownWindow) {
  return player::checkSandboxAccess(&m_player, caller, ownWindow);
}

// A nonzero result and an empty text both become the placeholder, so the answer is never an empty
// string.
std::string PlayerRequestHost::hostPageUrl() {
  std::string url;
  if (m_player.getHostPageUrl(&url, nullptr, 0) != 0 || url.empty()) return "<unknown>";
  return url;
}

// The null test has to come before strlen. A URL of exactly kLongestUrl bytes still passes; one
// byte more is refused. On refusal the unique_ptr frees the request; ownership is released only
// when it is appended to the player's list.
bool PlayerRequestHost::startRequest(std::unique_ptr<player::URLRequest> request) {
  if (!request->url || std::strlen(request->url) > kLongestUrl) return false;
  m_player.urlRequests().append(request.release());
  return true;
}

// The answer arrives through verdict, not as a return value. The callback is moved into the
// record's closure, so it can outlive this call.
void PlayerRequestHost::checkRequest(player::SecurityContext* caller, const std::string& url,
                                     bool bodyNeedsCheck, bool hasHeaders,
                                     std::function<void(bool)> verdict) {
  // Without a caller the check runs with an empty caller URL instead of reading through null.
  const char* callerUrl = caller ? caller->urlText() : "";
  // Allocated with new and not deleted here, because the closure inside it has to exist until the
  // check reports its decision.
  auto* record = new player::SecurityCallbackData(
      &m_player, caller,
      [verdict = std::move(verdict)](player::SecurityCallbackData*, bool allowed) { verdict(allowed); },
      callerUrl, url.c_str(), callerUrl, url.c_str(), player::SecurityCallbackData::kDomainExact,
      bodyNeedsCheck, hasHeaders);
  player::checkUrlStreamSecurity(m_player.securityContexts(), record);
}

// The player has no factory of script-side HTTP streams yet: nothing opens.
int32_t PlayerRequestHost::openSendStream(player::SecurityContext*, const ScriptRequestFields&) { return 0; }

// Only records the id in the player's queue; the stream is not started here.
void PlayerRequestHost::queueStream(int32_t targetId) { m_player.urlStreamQueue().append(targetId); }

DataStreamRoad::DataStreamRoad() = default;
// With a move constructor declared, the compiler supplies no copying, so a road is handed on by
// move.
DataStreamRoad::DataStreamRoad(DataStreamRoad&&) noexcept = default;
DataStreamRoad::~DataStreamRoad() = default;

PlayerStreamRoads::PlayerStreamRoads(CorePlayer& player)
    : m_player(player), m_host(std::make_unique<player::PlayerURLStreamHost>(player)) {}

PlayerStreamRoads::~PlayerStreamRoads() = default;

DataStreamRoad PlayerStreamRoads::road(player::ASyncManager& queue) {
  // Created on the first road and reused by later ones. Transfers get a bare pointer to it, so
  // this object has to outlive them.
  if (!m_connection) m_connection = std::make_unique<platform::curl::HostURLConnection>();
  net::PlatformURLRoads roads;
  roads.connection = m_connection.get();
  DataStreamRoad road;
  road.manager = &queue;
  road.player = &m_player;
  road.host = m_host.get();
  // Unlike the connection and the host, the transfer is made anew for each road.
  road.transfer = net::makePlatformTransfer(roads);
  return road;
}

// Without globals or a message queue the result is a default-constructed road, which callers have
// to tell from a usable one. The roads come from the core, so requests made through the same core
// can share its connection.
DataStreamRoad PlayerRequestHost::dataStreamRoad(PlayerAvmCore& core) {
  player::ASyncManager* queue = m_player.globals() ? m_player.globals()->messageQueue() : nullptr;
  if (!queue) return {};
  return core.streamRoads().road(*queue);
}

}  // namespace velmora
