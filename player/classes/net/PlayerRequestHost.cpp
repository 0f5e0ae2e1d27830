// The player's own answers to the request natives; see PlayerRequestHost.h.
#include "player/classes/net/PlayerRequestHost.h"

#include <cstring>
#include <string_view>

#include "gc/alloc/SystemMemory.h"
#include "library/player/playerAbc.h"
#include "net/media/data/ByteArrayObject.h"
#include "net/url/MultipartFormData.h"
#include "net/url/RequestHeaderText.h"
#include "player/classes/core/PlayerAvmCore.h"
#include "player/classes/core/PlayerToplevel.h"
#include "player/core/CorePlayer.h"
#include "player/security/SecurityCallbackData.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityUrl.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace {

std::string utf8Text(String* value) {
  const Utf8StringCopy copy(value);
  return std::string(copy.c_str(), size_t(copy.length()));
}

bool equalsIgnoringCase(const std::string& text, std::string_view word) {
  if (text.size() != word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (std::tolower(uint8_t(text[i])) != word[i]) return false;
  return true;
}

// The request's custom headers as header text, refused ones raising
// ArgumentError #2096 through the top level.
std::string headerText(PlayerToplevel* top, Atom headers, const std::string& contentType) {
  ArrayObject* list = top->arrayClass()->asArray(headers);
  if (!list || list->getLength() == 0) return {};
  std::vector<std::string> texts;
  const uint32_t count = list->getLength();
  texts.reserve(size_t(count) * 2);
  for (uint32_t i = 0; i < count; ++i) {
    const Atom header = list->getUintProperty(i);
    if (!atomIsObject(header) || atomIsNull(header)) continue;
    for (const char* field : {"name", "value"}) {
      const Atom value = top->getPublicProperty(header, field);
      texts.push_back(atomIsNullOrUndefined(value) ? std::string()
                                                   : utf8Text(atomToString(top->core(), value)));
    }
  }
  std::vector<net::RequestHeaderPair> pairs;
  for (size_t i = 0; i + 1 < texts.size(); i += 2) pairs.push_back({texts[i].c_str(), texts[i + 1].c_str()});
  if (pairs.empty()) return {};
  net::ToplevelRequestHeaderErrors errors(top);
  char* built = net::buildRequestHeaderText(contentType.empty() ? nullptr : contentType.c_str(), pairs,
                                            &errors, nullptr, nullptr);
  std::string text = built ? built : "";
  gc::systemDelete(built);
  return text;
}

}  // namespace

PlayerRequestHost& PlayerRequestHost::of(PlayerAvmCore* core, PlayerRequestHost& fallback) {
  PlayerRequestHost* host = core->operations().requestHost(*core);
  return host ? *host : fallback;
}

ScriptRequestFields PlayerRequestHost::readRequest(PlayerToplevel* top, ScriptObject* request) {
  const Atom object = request->asAtom();
  const Atom url = top->getPublicProperty(object, "url");
  if (atomIsNullOrUndefined(url)) top->checkNullArgument(kNullObjectAtom, "url");
  ScriptRequestFields fields;
  fields.url = utf8Text(atomToString(top->core(), url));
  fields.hasDigest = !atomIsNullOrUndefined(top->getPublicProperty(object, "digest"));
  const Atom method = top->getPublicProperty(object, "method");
  const std::string methodText =
      atomIsNullOrUndefined(method) ? "GET" : utf8Text(atomToString(top->core(), method));
  const Atom contentType = top->getPublicProperty(object, "contentType");
  if (!atomIsNullOrUndefined(contentType))
    fields.contentType = utf8Text(atomToString(top->core(), contentType));
  const Atom data = top->getPublicProperty(object, "data");
  if (!atomIsNullOrUndefined(data)) {
    if (equalsIgnoringCase(methodText, "post")) {
      fields.post = true;
      if (top->isInstanceOfClassId(data, abc::player::cls::ByteArray)) {
        ByteArrayFile& bytes = static_cast<ByteArrayObject*>(atomPtr(data))->file();
        fields.body.assign(bytes.data(), bytes.data() + bytes.length());
      } else {
        const std::string text = utf8Text(atomToString(top->core(), data));
        fields.body.assign(text.begin(), text.end());
      }
    } else if (equalsIgnoringCase(methodText, "get")) {
      fields.url += fields.url.find('?') == std::string::npos ? "?" : "";
      fields.url += utf8Text(atomToString(top->core(), data));
    }
  }
  if (fields.post) {
    const std::string type =
        fields.contentType.empty() ? net::kDefaultRequestContentType : fields.contentType;
    fields.bodyNeedsCheck =
        net::parseMultipartFormData(type.c_str(), fields.body.data(), int32_t(fields.body.size())) != 0;
  }
  fields.headers = headerText(top, top->getPublicProperty(object, "requestHeaders"), fields.contentType);
  return fields;
}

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

std::string PlayerRequestHost::hostPageUrl() {
  std::string url;
  if (m_player.getHostPageUrl(&url, nullptr, 0) != 0 || url.empty()) return "<unknown>";
  return url;
}

bool PlayerRequestHost::startRequest(std::unique_ptr<player::URLRequest> request) {
  if (!request->url || std::strlen(request->url) > kLongestUrl) return false;
  m_player.urlRequests().append(request.release());
  return true;
}

void PlayerRequestHost::checkRequest(player::SecurityContext* caller, const std::string& url,
                                     bool bodyNeedsCheck, bool hasHeaders,
                                     std::function<void(bool)> verdict) {
  const char* callerUrl = caller ? caller->urlText() : "";
  auto* record = new player::SecurityCallbackData(
      &m_player, caller,
      [verdict = std::move(verdict)](player::SecurityCallbackData*, bool allowed) { verdict(allowed); },
      callerUrl, url.c_str(), callerUrl, url.c_str(), player::SecurityCallbackData::kDomainExact,
      bodyNeedsCheck, hasHeaders);
  player::checkUrlStreamSecurity(m_player.securityContexts(), record);
}

// The player has no factory of script-side HTTP streams yet: nothing opens.
int32_t PlayerRequestHost::openSendStream(player::SecurityContext*, const ScriptRequestFields&) { return 0; }

void PlayerRequestHost::queueStream(int32_t targetId) { m_player.urlStreamQueue().append(targetId); }

}  // namespace velmora
