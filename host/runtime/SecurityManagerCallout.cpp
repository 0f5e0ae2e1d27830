// The runtime's permissions, identity checks and application URLs. See
// SecurityManagerCallout.h.
#include "host/runtime/SecurityManagerCallout.h"

#include <strings.h>

#include <array>
#include <cstring>

#include "binding/core/PlayerToplevel.h"
#include "player/security/SecurityContext.h"
#include "player/services/CoreFileManager.h"
#include "vm/core/errors/ErrorRaising.h"

namespace runtime {

namespace {

// What the application sandbox grants.
constexpr std::array<std::string_view, 10> kApplicationPermissions = {
    "file",     "fileRead", "fileWrite", "fileAppstore", "filePathAccess",
    "fileTemp", "httpAll",  "html",      "window",       "screen",
};

constexpr size_t kMaxApplicationIdBytes = 212;
constexpr size_t kPublisherHexDigits = 40;
// The refusals are negative, so the "size < 1" test in applicationHashString catches them, and 0
// stays free as the success answer of computeApplicationHashBytes.
constexpr int32_t kHashBadApplicationId = -1;
constexpr int32_t kHashBadPublisherId = -2;
constexpr int32_t kHashUnavailable = -3;
constexpr int32_t kHashNoBuffer = -4;

// Plain ranges rather than isalnum keep the answer independent of the locale; bytes of multi-byte
// UTF-8 characters fall outside all three.
bool isAsciiAlphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Well-formed UTF-8 (no overlong forms, no surrogates), as the decoding of
// an escaped URL component requires.
bool isWellFormedUtf8(std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    size_t length = 0;
    uint32_t code = 0;
    // The lead byte gives the sequence's length and its first payload bits. A stray continuation
    // byte (0x80 to 0xBF) matches none of the patterns and is refused.
    if (lead < 0x80) length = 1, code = lead;
    else if ((lead & 0xE0) == 0xC0) length = 2, code = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0) length = 3, code = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0) length = 4, code = lead & 0x07;
    else return false;
    // Checked before the continuation bytes are read, so a sequence cut off at the end of the text
    // is refused, not read past.
    if (at + length > text.size()) return false;
    for (size_t i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text[at + i]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Indexed by length: the smallest code point that needs that many bytes. C0 80 decodes to 0,
    // below 0x80 for two bytes, so it is refused as overlong; ED A0 80 gives 0xD800, a surrogate.
    constexpr uint32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kShortest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    at += length;
  }
  return true;
}

// decodeURIComponent's answer, or none where it would throw URIError.
std::optional<std::string> decodeComponent(std::string_view text) {
  std::string out;
  for (size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '%') {
      out += text[at];
      continue;
    }
    // Both digits must lie inside the text: for "%41" at is 0 and at + 2 is 2, below the size of
    // 3, while "%4" is refused.
    if (at + 2 >= text.size()) return std::nullopt;
    const int high = hexValue(text[at + 1]), low = hexValue(text[at + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    // For "%2e" the digits are 2 and 14, giving 46, a dot. The loop's own step passes the second
    // digit after at moves by 2.
    out += char(high * 16 + low);
    at += 2;
  }
  // The check waits for the whole output because one character may span several escapes: "%C3%A9"
  // is valid only once both bytes are joined.
  if (!isWellFormedUtf8(out)) return std::nullopt;
  return out;
}

// encodeURIComponent's answer for UTF-8 text.
std::string encodeComponent(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    if (isAsciiAlphanumeric(c) || std::strchr("-_.!~*'()", c)) {
      out += c;
      continue;
    }
    out += '%';
    // The cast to uint8_t matters where char is signed: a byte from 0x80 up would otherwise shift
    // to a negative index. Byte 0xC3 becomes "%C3".
    out += kHex[uint8_t(c) >> 4];
    out += kHex[uint8_t(c) & 15];
  }
  return out;
}

// The path's components added to the result as the File class normalises
// them: "" and "." skipped, ".." dropping the last one only above the floor.
void appendComponents(std::vector<std::string>& result, std::string_view path, size_t floor) {
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    // When no slash is left, npos serves as the count and takes the rest of the path. The empty
    // parts from a leading, doubled or trailing slash are skipped below.
    const std::string_view part = path.substr(start, slash == std::string_view::npos ? slash : slash - start);
    if (part == "..") {
      // At the floor ".." is dropped without an error: with floor 0, "/a/../../b" ends as just
      // "b".
      if (result.size() > floor) result.pop_back();
    } else if (!part.empty() && part != ".") {
      result.emplace_back(part);
    }
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
}

}  // namespace

bool sandboxGrants(std::string_view sandbox, std::string_view permission) {
  // Answered before the list is consulted, so the runtime sandbox is granted even names the list
  // does not hold.
  if (sandbox == "runtime") return true;
  if (sandbox != "application") return false;
  for (const std::string_view granted : kApplicationPermissions)
    if (permission == granted) return true;
  return false;
}

bool isValidApplicationId(const char* id) {
  if (!id || !*id) return false;
  const size_t length = std::strlen(id);
  if (length > kMaxApplicationIdBytes) return false;
  for (size_t i = 0; i < length; ++i)
    if (!isAsciiAlphanumeric(id[i]) && id[i] != '.' && id[i] != '-') return false;
  return true;
}

bool isValidPublisherId(const char* id) {
  if (!id || !*id) return true;
  // The exact length is settled first, so the loop and the comparison of the suffix below stay
  // inside the string.
  if (std::strlen(id) != kPublisherHexDigits + 2) return false;
  for (size_t i = 0; i < kPublisherHexDigits; ++i)
    if (!std::strchr("0123456789ABCDEF", id[i])) return false;
  return std::strcmp(id + kPublisherHexDigits, ".1") == 0;
}

int32_t applicationHashSize(const char* applicationId, const char* publisherId) {
  if (!isValidApplicationId(applicationId)) return kHashBadApplicationId;
  if (!isValidPublisherId(publisherId)) return kHashBadPublisherId;
  // Reached with two valid ids; being negative, it is no size a buffer could be made from.
  return kHashUnavailable;
}

int32_t computeApplicationHashBytes(const char* applicationId, const char* publisherId, uint8_t*,
                                    size_t size) {
  // The ids are checked in the same order as in applicationHashSize, and before the buffer's size,
  // so a bad id is reported even when the buffer is empty.
  if (!isValidApplicationId(applicationId)) return kHashBadApplicationId;
  if (!isValidPublisherId(publisherId)) return kHashBadPublisherId;
  if (size == 0) return kHashNoBuffer;
  return kHashUnavailable;
}

std::optional<std::string> applicationHashString(const std::optional<std::string>& applicationId,
                                                 const std::optional<std::string>& publisherId) {
  if (!applicationId || !publisherId) return std::nullopt;
  const int32_t size = applicationHashSize(applicationId->c_str(), publisherId->c_str());
  // Keeps a negative answer from being cast to size_t and used as a huge buffer length.
  if (size < 1) return std::nullopt;
  std::string buffer(size_t(size), '\0');
  if (computeApplicationHashBytes(applicationId->c_str(), publisherId->c_str(),
                                  reinterpret_cast<uint8_t*>(buffer.data()), buffer.size()) != 0)
    return std::nullopt;
  return std::string(buffer.c_str());
}

bool matchesAppUrlPattern(std::string_view url) {
  auto startsWith = [&](std::string_view prefix) {
    return url.size() >= prefix.size() && strncasecmp(url.data(), prefix.data(), prefix.size()) == 0;
  };
  return startsWith("app:/") || startsWith("app-storage:/");
}

std::optional<AppUrl> parseAppUrl(std::string_view url) {
  // The generic parts: scheme ":" ["//" authority] path ["?" query] ["#" fragment].
  const size_t colon = url.find(':');
  // A colon after "/", "?" or "#" belongs to the path, query or fragment, so "a/b:c" has no scheme
  // and is refused.
  if (colon == std::string_view::npos || colon == 0 ||
      url.substr(0, colon).find_first_of("/?#") != std::string_view::npos)
    return std::nullopt;
  const std::string_view scheme = url.substr(0, colon);
  std::string_view rest = url.substr(colon + 1);
  if (rest.starts_with("//")) {
    const size_t end = rest.find_first_of("/?#", 2);
    const std::string_view authority = rest.substr(2, end == std::string_view::npos ? end : end - 2);
    if (!authority.empty() && authority != "localhost") return std::nullopt;
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  }
  // Query and fragment are cut before decoding, so an escaped "%3F" stays in the path as part of a
  // file name.
  const std::string_view path = rest.substr(0, rest.find_first_of("?#"));
  if (!path.starts_with("/")) return std::nullopt;
  AppUrl parsed;
  if (scheme.size() == 11 && strncasecmp(scheme.data(), "app-storage", 11) == 0) parsed.storage = true;
  else if (scheme.size() != 3 || strncasecmp(scheme.data(), "app", 3) != 0) return std::nullopt;
  // Decoding comes before the split into components, so escaped separators and dots are normalised
  // too: "/a%2Fb" gives "a" and "b", and "/%2E%2E/x" gives "x". Splitting first would let an
  // escaped ".." past the floor.
  const std::optional<std::string> decoded = decodeComponent(path);
  if (!decoded || decoded->find('\0') != std::string::npos) return std::nullopt;
  appendComponents(parsed.components, *decoded, 0);
  return parsed;
}

std::string appUrlText(const AppUrl& url) {
  std::string text = url.storage ? "app-storage:" : "app:";
  for (const std::string& component : url.components) text += "/" + encodeComponent(component);
  if (url.components.empty()) text += "/";
  return text;
}

std::optional<std::string> resolveAppUrl(std::string_view relative, const std::optional<std::string>& base) {
  if (!base || !matchesAppUrlPattern(*base) || relative.find(':') != std::string_view::npos)
    return std::nullopt;
  // A leading "/" keeps the base up to its colon, otherwise up to its last slash. With the base
  // "app:/a/b.swf", "/c.swf" gives "app:/c.swf" and "c.swf" gives "app:/a/c.swf".
  const size_t cut = relative.starts_with("/") ? base->find(':') : base->rfind('/');
  const std::string joined = base->substr(0, cut + 1) + std::string(relative);
  const std::optional<AppUrl> parsed = parseAppUrl(joined);
  if (!parsed) return std::nullopt;
  const size_t query = relative.find('?');
  // parseAppUrl drops the query, so it is put back from the relative URL as written, without being
  // encoded again.
  return appUrlText(*parsed) + std::string(query == std::string_view::npos ? "" : relative.substr(query));
}

void SecurityManagerCallout::checkPermission(velmora::PlayerAvmCore& core, velmora::PlayerToplevel* toplevel,
                                             const char* capability) {
  player::SecurityContext* context = toplevel ? toplevel->currentSecurityContext() : nullptr;
  // Without a top level or a security context there is no sandbox name, and the permission is
  // refused, not granted.
  const char* sandbox = context ? context->sandboxTypeName() : nullptr;
  const char* permission = capability ? capability : "";
  if (sandbox && sandboxGrants(sandbox, permission)) return;
  velmora::throwErrorWithMessage(&core, toplevel->securityErrorClass(), 0,
                                 core.newStringFromUtf8Z(permission));
}

std::optional<std::string> SecurityManagerCallout::runtimeRecord(
    velmora::PlayerAvmCore&, velmora::PlayerCoreOperations::RuntimeRecord which) {
  using Record = velmora::PlayerCoreOperations::RuntimeRecord;
  switch (which) {
    case Record::kApplicationId:
      return m_records.applicationId;
    case Record::kPublisherId:
      return m_records.publisherId;
    case Record::kApplicationDirectory:
      // The directory is a plain string, so empty stands for not recorded and is turned into none
      // here; the other records are optional already.
      if (m_records.applicationDirectory.empty()) return std::nullopt;
      return m_records.applicationDirectory;
    case Record::kApplicationDescriptor:
      return m_records.descriptor;
  }
  return std::nullopt;
}

std::optional<std::string> SecurityManagerCallout::mapRuntimeUrl(velmora::PlayerAvmCore&, const char* url,
                                                                 const char* base) {
  return mapUrl(url ? url : "", base ? base : "");
}

// Stops at the application URL and does not turn it into a file URL, unlike mapUrl. A null or
// empty base counts as none, so nothing is resolved.
std::optional<std::string> SecurityManagerCallout::resolveUrlFirst(const char* url, const char* base) {
  std::optional<std::string> baseText;
  if (base && *base) baseText = std::string(base);
  return resolveAppUrl(url ? url : "", baseText);
}

std::optional<std::string> SecurityManagerCallout::mapUrl(std::string_view url, std::string_view base) const {
  // A URL that is already an application URL is translated directly, and the base plays no part
  // even if it is one.
  if (matchesAppUrlPattern(url)) return appUrlToFileUrl(url);
  std::optional<std::string> baseText;
  if (!base.empty()) baseText = std::string(base);
  const std::optional<std::string> resolved = resolveAppUrl(url, baseText);
  return resolved ? appUrlToFileUrl(*resolved) : std::nullopt;
}

// Parses the URL, picks the folder by scheme and joins the decoded components to it. With the
// folder "/Apps/Demo/", "app:/img/a%20b.png" becomes the native path "/Apps/Demo/img/a b.png",
// which the file manager then turns into a file URL. A query or fragment is lost in the parsing.
std::optional<std::string> SecurityManagerCallout::appUrlToFileUrl(std::string_view url) const {
  if (!m_files || !matchesAppUrlPattern(url)) return std::nullopt;
  const std::optional<AppUrl> parsed = parseAppUrl(url);
  if (!parsed) return std::nullopt;
  const std::optional<std::string> folder = parsed->storage
                                                ? m_records.storageDirectory
                                                : std::optional<std::string>(m_records.applicationDirectory);
  // An unset, empty or relative folder gives none, so the result does not depend on the process's
  // working directory.
  if (!folder || folder->empty() || folder->front() != '/') return std::nullopt;
  std::string path = *folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // The root folder "/" already ends in a slash, so the first component is added without another:
  // "/" and "img" give "/img", not "//img".
  for (const std::string& component : parsed->components) path += (path == "/" ? "" : "/") + component;
  player::PlumoFileString native(path.c_str());
  std::string fileUrl;
  if (!m_files->fileUrlOfPath(native, fileUrl)) return std::nullopt;
  return fileUrl;
}

}  // namespace runtime
