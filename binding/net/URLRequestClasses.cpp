// The URL request's natives and the operations the loaders call on it (see
// the header). References are counted: strings and the data through the
// atom barrier, the header array through the counted barrier.
#include "binding/net/URLRequestClasses.h"

#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "library/player/playerAbc/net/URLRequest.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "binding/data/ByteArrayObject.h"
#include "player/core/PlayerParts.h"
#include "player/security/PlayerSecurity.h"
#include "player/url/MultipartFormData.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/net/URLRequestDefaultsClass.h"
#include "binding/system/CapabilitiesClasses.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/objects/MethodClosure.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/Utf8Text.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace p = abc::player;

namespace {

String* stringOf(Atom slot) { return slot ? static_cast<String*>(atomPtr(slot)) : nullptr; }

int hexDigit(char16_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An HTTP token character (tchar): what a method may be made of, so that no
// space, control byte or line break reaches the request line.
bool isTokenCharacter(char16_t c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return c < 0x80 && c != 0 && std::strchr("!#$%&'*+-.^_`|~", char(c)) != nullptr;
}

}  // namespace

ScriptObject* URLRequestClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  auto* request = ScriptObject::createSized<URLRequestObject>(ivtable, ivtable, prototype);
  request->initialize();
  return request;
}

URLRequestObject::URLRequestObject(VTable* ivtable, ScriptObject* prototype)
    : PlayerScriptObject(ivtable, prototype) {
  writeBarrierAtom(gc(), this, &m_method, core()->internLatin1("GET")->asAtom());
}

URLRequestObject::~URLRequestObject() {
  for (Atom* slot : {&m_url, &m_data, &m_contentType, &m_method, &m_userAgent}) releaseAtomSlot(slot);
  gc::releaseRCPointer(&m_requestHeaders);
  m_requestHeaders = nullptr;
}

PlayerToplevel* URLRequestObject::playerToplevel() const { return static_cast<PlayerToplevel*>(toplevel()); }

void URLRequestObject::initialize() {
  PlayerToplevel* top = playerToplevel();
  // A refused permission only leaves the request unprivileged.
  runProtected(
      core(),
      [&] {
        PlayerAvmCore::of(core())->checkPermission(top, "httpAll");
        m_privileged = true;
      },
      [](Exception*) {});
  auto* defaults = dynamic_cast<URLRequestDefaultsClass*>(top->getClassById(p::cls::URLRequestDefaults));
  if (!defaults) return;
  using D = URLRequestDefaultsClass;
  m_options.useCache = defaults->flag(D::kUseCache);
  m_options.cacheResponse = defaults->flag(D::kCacheResponse);
  m_options.manageCookies = defaults->flag(D::kManageCookies);
  m_options.followRedirects = defaults->flag(D::kFollowRedirects);
  m_options.authenticate = defaults->flag(D::kAuthenticate);
  m_options.idleTimeout = defaults->idleTimeout();
  String* agent = defaults->userAgent() ? defaults->userAgent() : defaults->defaultUserAgent();
  storeString(&m_userAgent, agent);
}

void URLRequestObject::storeString(Atom* slot, String* value) {
  writeBarrierAtom(gc(), this, slot, value ? value->asAtom() : 0);
}

void URLRequestObject::checkPrivileged() {
  if (!m_privileged)
    toplevel()->throwErrorOfClass(ErrorClass::kSecurityError, kApplicationSandboxContentAccessError);
}

// ---- the natives ----

String* URLRequestObject::url() const { return stringOf(m_url); }
void URLRequestObject::setUrl(String* value) { storeString(&m_url, value); }
void URLRequestObject::setData(Atom value) {
  writeBarrierAtom(gc(), this, &m_data, atomIsNull(value) ? 0 : value);
}
String* URLRequestObject::method() const { return stringOf(m_method); }
String* URLRequestObject::contentType() const { return stringOf(m_contentType); }
void URLRequestObject::setContentType(String* value) { storeString(&m_contentType, value); }
void URLRequestObject::setRequestHeaders(ArrayObject* value) { gc::writeBarrierRC(&m_requestHeaders, value); }

void URLRequestObject::setMethod(String* value) {
  PlayerToplevel* top = playerToplevel();
  top->checkNullArgument(value ? value->asAtom() : kNullStringAtom, "method");
  String* interned = core()->internString(value);
  bool accepted = false;
  if (m_privileged) {
    StringCharReader chars;
    stringCharReaderInit(chars, interned);
    accepted = interned->length() > 0;
    for (int32_t i = 0; accepted && i < interned->length(); ++i)
      accepted = isTokenCharacter(char16_t(chars[i]));
  } else {
    for (const char* name : {"get", "GET", "post", "POST"})
      accepted = accepted || interned == core()->internLatin1(name);
  }
  if (!accepted) toplevel()->throwArgumentError(kInvalidEnumError, "method");
  writeBarrierAtom(gc(), this, &m_method, interned->asAtom());
}

String* URLRequestObject::digest() {
  if (!m_digest) return nullptr;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (uint8_t byte : *m_digest) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return core()->newStringFromLatin1(text);
}

void URLRequestObject::setDigest(String* value) {
  if (!value) {
    m_digest.reset();
    return;
  }
  RequestDigest bytes{};
  StringCharReader chars;
  stringCharReaderInit(chars, value);
  bool valid = value->length() == int32_t(bytes.size() * 2);
  for (size_t i = 0; valid && i < bytes.size(); ++i) {
    const int high = hexDigit(char16_t(chars[int32_t(2 * i)]));
    const int low = hexDigit(char16_t(chars[int32_t(2 * i + 1)]));
    valid = high >= 0 && low >= 0;
    bytes[i] = uint8_t(high << 4 | low);
  }
  if (!valid) toplevel()->throwArgumentError(kInvalidDigestSuppliedError);
  m_digest = bytes;
}

AotBool URLRequestObject::followRedirects() {
  checkPrivileged();
  return m_options.followRedirects;
}
void URLRequestObject::setFollowRedirects(AotBool value) {
  checkPrivileged();
  m_options.followRedirects = value != 0;
}
String* URLRequestObject::userAgent() {
  checkPrivileged();
  return userAgentText();
}
void URLRequestObject::setUserAgent(String* value) {
  checkPrivileged();
  if (!value) value = core()->newStringFromUtf8Z(defaultUserAgent(playerToplevel()).c_str());
  storeString(&m_userAgent, value);
}
AotBool URLRequestObject::manageCookies() {
  checkPrivileged();
  return m_options.manageCookies;
}
void URLRequestObject::setManageCookies(AotBool value) {
  checkPrivileged();
  m_options.manageCookies = value != 0;
}
AotBool URLRequestObject::useCache() {
  checkPrivileged();
  return m_options.useCache;
}
void URLRequestObject::setUseCache(AotBool value) {
  checkPrivileged();
  m_options.useCache = value != 0;
}
AotBool URLRequestObject::cacheResponse() {
  checkPrivileged();
  return m_options.cacheResponse;
}
void URLRequestObject::setCacheResponse(AotBool value) {
  checkPrivileged();
  m_options.cacheResponse = value != 0;
}
double URLRequestObject::idleTimeout() {
  checkPrivileged();
  return m_options.idleTimeout;
}
void URLRequestObject::setIdleTimeout(double value) {
  checkPrivileged();
  m_options.idleTimeout = value;
}
AotBool URLRequestObject::authenticate() {
  checkPrivileged();
  return m_options.authenticate;
}
void URLRequestObject::setAuthenticate(AotBool value) {
  checkPrivileged();
  m_options.authenticate = value != 0;
}

// ---- what the loaders read ----

bool URLRequestObject::isPost() const {
  return m_method == core()->internLatin1("post")->asAtom() ||
         m_method == core()->internLatin1("POST")->asAtom();
}

bool URLRequestObject::isGet() const {
  return m_method == core()->internLatin1("get")->asAtom() ||
         m_method == core()->internLatin1("GET")->asAtom();
}

bool URLRequestObject::hasPostData() const { return m_data && !atomIsNullOrUndefined(m_data) && isPost(); }

RequestBody URLRequestObject::getPostData() {
  RequestBody body;
  if (!m_data || atomIsNullOrUndefined(m_data)) return body;
  if (!m_privileged && !isPost()) return body;
  PlayerToplevel* top = playerToplevel();
  std::string_view bytes;
  std::string text;
  if (top->isInstanceOfClassId(m_data, p::cls::ByteArray)) {
    ByteArrayFile& file = static_cast<ByteArrayObject*>(atomPtr(m_data))->file();
    bytes = {reinterpret_cast<const char*>(file.data()), size_t(file.length())};
  } else {
    // The VM's strings are valid UTF-8 once copied, so the code-page
    // conversion of the text would leave it as it is.
    text = toUtf8String(top->valueText(m_data));
    bytes = text;
  }
  // Lengths stay 32-bit: a larger body is refused, never cut.
  if (uint64_t(bytes.size()) > std::numeric_limits<uint32_t>::max())
    toplevel()->throwRangeError(kInvalidRange);
  body.length = uint32_t(bytes.size());
  body.bytes = std::make_unique<uint8_t[]>(bytes.size() + 1);
  std::memcpy(body.bytes.get(), bytes.data(), bytes.size());
  body.bytes[bytes.size()] = 0;
  return body;
}

String* URLRequestObject::urlWithQuery() {
  PlayerToplevel* top = playerToplevel();
  top->checkNullArgument(m_url ? m_url : kNullStringAtom, "url");
  String* url = stringOf(m_url);
  if (!m_data || atomIsNullOrUndefined(m_data) || !isGet()) return url;
  const std::string base = toUtf8String(url);
  const std::string joined =
      base + (base.find('?') == std::string::npos ? "?" : "") + toUtf8String(top->valueText(m_data));
  return core()->newStringFromUtf8WithLength(joined);
}

net::UrlResolution URLRequestObject::resolveUrl() {
  const std::string text = toUtf8String(urlWithQuery());
  PlayerToplevel* top = playerToplevel();
  player::SecurityContext* requester = top->currentSecurityContext();
  net::UrlResolution resolved;
  // Joined to the requester's URL, so a relative URL names a place of the
  // code's own site rather than reaching a transfer as it was written.
  PlayerAvmCore::of(core())->parts().security.resolveUrl(resolved, text.c_str(), requester, true);
  return resolved;
}

int32_t URLRequestObject::checkPostBody() {
  if (!hasPostData() || !m_contentType) return 0;
  RequestBody body;
  // A body that cannot be serialised counts as empty.
  runProtected(
      core(), [&] { body = getPostData(); }, [&](Exception*) { body = {}; });
  if (!body.bytes || body.length == 0) return 0;
  const std::string type = toUtf8String(contentType());
  return net::parseMultipartFormData(type.c_str(), body.bytes.get(),
                                     int32_t(std::min<uint32_t>(body.length, INT32_MAX)));
}

SystemText URLRequestObject::buildHeaderBlock(bool* contentTypeGiven) {
  if (contentTypeGiven) *contentTypeGiven = false;
  if (!m_requestHeaders) return nullptr;
  PlayerToplevel* top = playerToplevel();
  Traits* headerTraits = top->instanceTraitsById(p::cls::URLRequestHeader);
  // Kept alive by the array until the build ends: texts, name then value.
  std::vector<std::string> texts;
  const uint32_t count = m_requestHeaders->getLength();
  for (uint32_t i = 0; i < count; ++i) {
    Atom header = m_requestHeaders->getUintProperty(i);
    if (!top->isInstanceOfClassId(header, p::cls::URLRequestHeader))
      header = top->coerceAtom(header, headerTraits);
    if (!atomIsObject(header) || atomIsNull(header))
      toplevel()->throwArgumentError(kURLRequestRequestHeadersArrayContainError);
    std::string name = toUtf8String(atomToString(core(), top->getPublicProperty(header, "name")));
    std::string value = toUtf8String(top->valueText(top->getPublicProperty(header, "value")));
    // An empty value goes as two double quotes rather than being dropped.
    if (value.empty() && !name.empty()) value = "\"\"";
    texts.push_back(std::move(name));
    texts.push_back(std::move(value));
  }
  std::vector<net::RequestHeaderPair> pairs;
  pairs.reserve(texts.size() / 2);
  for (size_t i = 0; i + 1 < texts.size(); i += 2) pairs.push_back({texts[i].c_str(), texts[i + 1].c_str()});
  const std::string type = toUtf8String(contentType());
  net::ToplevelRequestHeaderErrors errors(top);
  CPolicyBasedHTTPHeaderFilter filter(this);
  SystemText block(net::buildRequestHeaderText(m_contentType ? type.c_str() : nullptr, pairs, &errors,
                                               m_privileged ? &filter : nullptr,
                                               m_privileged ? contentTypeGiven : nullptr));
  if (block && std::strlen(block.get()) > kLongestRequestHeaderBlock) {
    block.reset();
    toplevel()->throwArgumentError(kCumulativeLengthRequestHeadersLessError);
  }
  return block;
}

// ---- the privileged header filter ----

bool URLRequestObject::CPolicyBasedHTTPHeaderFilter::shouldFilterHeader(const char* name) {
  if (!name || !*name) return false;
  MethodClosure* callee = methodClosureIfMethod(m_request, "shouldFilterHTTPHeader");
  return callee && askFilter(m_request->playerToplevel(), callee, name);
}

bool URLRequestObject::CPolicyBasedHTTPHeaderFilter::askFilter(PlayerToplevel* toplevel, ScriptObject* callee,
                                                               const char* name) {
  bool refused = false;
  AvmCore* core = toplevel->core();
  runProtected(
      core,
      [&] {
        Atom argv[] = {kNullObjectAtom, core->newStringFromUtf8Z(name)->asAtom()};
        refused = atomToBoolean(callee->call(1, argv));
      },
      [&](Exception*) { refused = false; });
  return refused;
}

}  // namespace velmora
