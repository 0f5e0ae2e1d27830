// The URL record's parse and the URL text rules. Every rule works on
// NUL-terminated 8-bit text and builds its result in growing strings, so
// no input length can overrun a buffer; a bad escape or an escaped NUL ends
// a decoded path there.
#include "player/url/UrlResolution.h"

// Splits a URL text into a record of protocol, host, port and path, and supplies the text rules
// that join, clean and check URLs. A resolve call builds the full text first, resets the record,
// stores the text and parses it; the parse picks the scheme, hands the remainder to the network,
// folder or file step, and last looks for a network share. The free functions work on plain text,
// and the record uses several of them for its own joins and checks. Functions that return a char*
// hand over a new text, which the caller frees with gc::systemDelete.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstring>
#include <string>
#include <string_view>

#include "gc/alloc/SystemMemory.h"
#include "player/security/SecurityUrl.h"
#include "player/url/NetworkAddress.h"
#include "player/util/CodePages.h"
#include "player/runtime/ZVGlobals.h"
#include "player/util/TextHelpers.h"
#include "player/security/SecurityContext.h"

namespace net {
namespace {

// Setting bit 0x20 folds capitals onto small letters, so one range test serves both; bytes from
// 0x80 up stay above 'z' and fail.
bool isAsciiLetter(uint8_t c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }
bool isSlash(char c) { return c == '/' || c == '\\'; }

// The prefix (a literal), ASCII case-insensitively; text may be null.
bool startsWithNoCase(const char* text, std::string_view prefix) {
  // Only the data pointer is passed on, so the prefix must be NUL-terminated at its end; a view
  // cut out of a longer text would be compared beyond its length.
  return player::startsWithIgnoreCase(text, prefix.data()) != nullptr;
}

// The escape %XX spelt by `hex` (either case) at p; p may end anywhere.
bool isEscape(const char* p, std::string_view hex) { return p[0] == '%' && startsWithNoCase(p + 1, hex); }

// Lets the string functions run on a null text. Code that must tell null from empty, such as
// isAbsolute's host test, looks at c_str() directly.
const char* orEmpty(const char* text) { return text ? text : ""; }

char* newText(std::string_view text) { return player::copyTextN(text.data(), text.size()); }

// The folder prefixes whose URLs must stay inside their folder.
size_t folderPrefixLength(const char* url) {
  // The length includes the single slash, so what follows is the path inside the folder:
  // "app:/a.swf" gives 5 and leaves "a.swf".
  if (startsWithNoCase(url, "app:/")) return 5;
  if (startsWithNoCase(url, "app-storage:/")) return 13;
  return 0;
}

// A folder path that names something outside its folder, or is written to
// hide one: backslashes and the escapes of separators and dots that only an
// attacker writes. Dots and slashes written as %2e and %2f count as such.
bool folderPathIsHostile(const char* path) {
  // The test runs on a decoded copy, so "%2e%2e%2f" is seen as "../" by the climb check below.
  PlumoString decoded;
  unescapeDotsAndSlashes(path, decoded);
  const char* text = orEmpty(decoded.c_str());
  if (strchr(text, '\\')) return true;
  for (const char* p = text; *p; ++p) {
    if (isEscape(p, "5c") || isEscape(p, "c0%ae") || isEscape(p, "u002e")) return true;
  }
  // With false, a '?' is an ordinary character, so dots and slashes behind it count too.
  return pathClimbsAboveRoot(text, false);
}

}  // namespace

// ---- the record ----

UrlResolution& UrlResolution::assign(const UrlResolution& other) {
  if (&other == this) return *this;
  m_url.assign(other.m_url);
  m_host.assign(other.m_host);
  m_correctHost.assign(other.m_correctHost);
  m_path.assign(other.m_path);
  m_port = other.m_port;
  m_correctPort = other.m_correctPort;
  m_protocol = other.m_protocol;
  m_formatConversionDone = other.m_formatConversionDone;
  return *this;
}

// parse() clears neither m_protocol nor m_correctHost, so a record that takes a new URL has to
// pass through here first.
void UrlResolution::reset() {
  m_url.clear();
  m_host.clear();
  m_correctHost.clear();
  m_path.clear();
  m_port = 80;
  m_correctPort = 80;
  m_protocol = kProtocolFile;
  m_formatConversionDone = false;
}

void UrlResolution::resolve(const char* text, const UrlResolution* base, bool againstBase) {
  // Built before the reset: the text or the base may be this record's own.
  PlumoString url;
  // Read before reset() because the base may be this record. The base's protocol stays in force
  // when the text has no scheme that parse() knows, even if the text is not joined to the base.
  int32_t protocol = base ? base->m_protocol : int32_t(kProtocolFile);
  if (base && againstBase) {
    // The base's isAbsolute() decides whether "../" steps are folded away or stay in the joined
    // text.
    char* joined = resolveRelativeUrl(base->m_url.c_str(), text, base->isAbsolute());
    url.assignText(joined);
    gc::systemDelete(joined);
  } else {
    url.assignText(orEmpty(text));
  }
  reset();
  m_protocol = protocol;
  m_url.assign(url);
  parse();
}

// Unlike resolve(), nothing is inherited: the protocol starts as file and changes only if the
// canonical text has another known scheme. The text is built in a local first, since it may be
// this record's own.
void UrlResolution::resolvePath(const char* text, int utf8, bool keepQuerySeparators) {
  PlumoString url;
  canonicalizeUrl(text, url, utf8, keepQuerySeparators);
  reset();
  m_url.assign(url);
  parse();
}

void UrlResolution::parse() {
  m_host.clear();
  m_path.clear();
  m_port = 80;
  m_correctPort = 80;
  while (startsWithNoCase(m_url.c_str(), "jar:")) {
    PlumoString rest;
    rest.assignText(m_url.c_str() + 4);
    m_url.assign(rest);
  }
  const char* url = orEmpty(m_url.c_str());
  static constexpr std::string_view kRtmpSchemes[] = {"rtmp://", "rtmpt://", "rtmps://", "rtmfp://"};
  if (startsWithNoCase(url, "file://")) {
    m_protocol = kProtocolFile;
    parseFilePath(url + 7);
  } else if (startsWithNoCase(url, "http://")) {
    m_protocol = kProtocolHttp;
    parseNetworkLocation(url + 7, true);
  } else if (startsWithNoCase(url, "https://")) {
    m_protocol = kProtocolHttp;
    // Set before the location is parsed, because m_port is overwritten only when the URL writes a
    // port.
    m_port = m_correctPort = 443;
    parseNetworkLocation(url + 8, true);
  } else if (startsWithNoCase(url, "app:/") || startsWithNoCase(url, "app-storage:/")) {
    // The fourth character tells the two apart: ':' in "app:/", '-' in "app-storage:/".
    m_protocol = url[3] == ':' ? kProtocolApp : kProtocolAppStorage;
    m_port = -1;
    setFolderPath(url + folderPrefixLength(url));
  } else if (startsWithNoCase(url, "ftp://")) {
    m_protocol = kProtocolFtp;
    parseNetworkLocation(url + 6, true);
  } else {
    const std::string_view* rtmp = nullptr;
    for (const std::string_view& scheme : kRtmpSchemes)
      if (startsWithNoCase(url, scheme)) rtmp = &scheme;
    if (rtmp) {
      m_protocol = kProtocolRtmp;
      m_port = m_correctPort = -1;
      parseNetworkLocation(url + rtmp->size(), false);
    } else {
      // Without a known scheme the whole text is the path, and m_protocol keeps what the caller
      // set before the parse.
      m_path.assignText(url);
    }
  }
  checkNetworkShare();
}

// Fills two views of the host. m_host is the plain text up to the first '/' or ':', while
// m_correctHost leaves out user information: "user@h/x" gives "user@h" and "h". comparisonHost()
// picks between them.
void UrlResolution::parseNetworkLocation(const char* afterScheme, bool correct) {
  if (correct) parseAuthority(afterScheme, m_correctHost, m_correctPort);
  int32_t port;
  const char* rest = parseHostPort(afterScheme, m_host, port);
  // Here -1 means no port was written, and the scheme's default stays. "h:81/x" gives port 81 and
  // the path "/x", with its leading slash.
  if (port != -1) m_port = port;
  m_path.assignText(rest);
}

void UrlResolution::setFolderPath(const char* path) {
  if (folderPathIsHostile(path)) return;  // no path: nothing below the folder is named
  // The path is stored as written, escapes included; only the check above worked on a decoded
  // copy.
  m_path.assignText(path);
}

void UrlResolution::parseFilePath(const char* rest) {
  const char* path = rest;
  if (rest[0] == '/') {
    path = rest[1] == '/' ? rest : rest + 1;
  } else if (rest[0] != 0 && !strchr(":\\|", rest[0])) {
    const char* end = rest + strcspn(rest, "/:\\|");
    if (*end == '/') path = end[1] == '/' ? end : end + 1;  // a host name: dropped
  }
  m_path.assignText("");
  // Only the first '|' stands for a drive's colon; later ones are copied unchanged.
  bool firstBar = true;
  for (const char* p = path; *p; ++p) {
    const uint8_t c = uint8_t(*p);
    // A two-byte character is copied whole, because its second byte may have the value of '|' and
    // would otherwise be rewritten.
    if (platform::isDbcsLeadByte(c) && uint8_t(p[1]) > '?') {
      m_path.appendN(p++, 2);
    } else if (c == '|' && firstBar) {
      firstBar = false;
      m_path.appendChar(':');
    } else if (c == '/') {
      m_path.appendChar(':');
    } else if (c == '%') {
      // The second digit is read only when the first is valid, so a '%' at the very end of the
      // text never leads past the NUL.
      if (!player::isHexDigit(uint8_t(p[1])) || !player::isHexDigit(uint8_t(p[2]))) return;
      const char byte =
          char(player::hexDigitValue(uint8_t(p[1])) << 4 | player::hexDigitValue(uint8_t(p[2])));
      if (byte == 0) return;  // an escaped NUL would hide the rest of the path from the file system
      // A decoded byte is not looked at again: "%2f" puts a real '/' in the path, not the ':' that
      // a written slash becomes.
      m_path.appendChar(byte);
      p += 2;
    } else {
      m_path.appendChar(char(c));
    }
  }
}

void UrlResolution::checkNetworkShare() {
  const char* path = m_path.c_str();
  if (!path || m_path.length() <= 2 || !isSlash(path[0]) || !isSlash(path[1])) return;
  const char* p = path + 2;
  while (isSlash(*p)) ++p;
  if (*p == 0) return;
  const char* start = p;
  bool dot = false, digitsOnly = true;
  while (*p && !isSlash(*p)) {
    // The second byte of a two-byte character may equal '\', so the pair is stepped over before
    // the loop can take it for the end of the name.
    if (platform::isDbcsLeadByte(uint8_t(*p)) && uint8_t(p[1]) >= '@' && uint8_t(p[1]) <= 0x7F) {
      p += 2;
      digitsOnly = false;
      continue;
    }
    dot |= *p == '.';
    digitsOnly &= isDigit(uint8_t(*p));
    ++p;
  }
  // A name like "server", with no dot and not all digits, is not tried as an address.
  if (!dot && !digitsOnly) return;
  std::string segment(start, p);
  IpAddress address;
  if (!address.fromText(segment.c_str(), IpAddress::kUnbracketed) || isPrivateIPv4(address)) return;
  // A dotted quad becomes its canonical text (001.002.003.004 is 1.2.3.4),
  // so the host later checked is the address the transfer connects to.
  if (address.kind == IpAddress::kIPv4) segment = address.toText();
  // p points into m_path's own buffer, so the remainder is copied out before m_path is replaced.
  PlumoString rest;
  rest.assignText(p);
  m_protocol = kProtocolNetworkShare;
  m_host.assignText(segment.c_str());
  m_path.assign(rest);
}

bool UrlResolution::isAbsolute() const {
  if (m_protocol != kProtocolFile) return m_host.c_str() != nullptr;
  const char* url = orEmpty(m_url.c_str());
  return startsWithNoCase(url, "file://") || (url[0] == '\\' && url[1] == '\\') ||
         (isAsciiLetter(uint8_t(url[0])) && (url[1] == ':' || url[1] == '|'));
}

// Only the HTTP and FTP parses fill m_correctHost; for RTMP and network shares the host is in
// m_host.
const PlumoString& UrlResolution::comparisonHost() const {
  return m_protocol == kProtocolHttp || m_protocol == kProtocolFtp ? m_correctHost : m_host;
}

bool UrlResolution::serverRoot(UrlResolution& out) const {
  if (m_protocol != kProtocolHttp || !m_url.c_str()) return false;
  // Compiled once and never changed, so every thread may match with it.
  static pcre2_code* const kServerRoot = [] {
    // PCRE2_EXTENDED ignores the blanks in the pattern; the '#' is literal because it stands
    // inside a character class.
    static constexpr char kPattern[] = " ^ [A-Za-z0-9]+ :// [^/?#]+ ";
    int error;
    PCRE2_SIZE offset;
    return pcre2_compile(reinterpret_cast<PCRE2_SPTR>(kPattern), PCRE2_ZERO_TERMINATED, PCRE2_EXTENDED,
                         &error, &offset, nullptr);
  }();
  pcre2_match_data* match = pcre2_match_data_create(5, nullptr);  // five offset pairs
  const int found = pcre2_match(kServerRoot, reinterpret_cast<PCRE2_SPTR>(m_url.c_str()),
                                size_t(m_url.length()), 0, 0, match, nullptr);
  if (found > 0) {
    const PCRE2_SIZE* offsets = pcre2_get_ovector_pointer(match);
    // The offsets belong to the match data, so the matched text is copied before that is freed.
    std::string root(m_url.c_str() + offsets[0], offsets[1] - offsets[0]);
    root += '/';
    out.resolve(root.c_str(), nullptr, false);
  }
  pcre2_match_data_free(match);
  return found > 0;
}

// The text goes to out in every case; the return value only says whether it is to be compared
// exactly. That is true when the caller asks for it, false without a requester or with a
// privileged one, and otherwise the requester's own setting.
bool UrlResolution::domainName(PlumoString& out, player::SecurityContext* requester, bool exact) const {
  if (m_protocol == kProtocolFile) {
    out.assignText("local");
  } else {
    // The reduction edits its argument in place, so it gets a copy and m_url stays whole.
    char* copy = player::copyText(orEmpty(m_url.c_str()));
    // The whole host: whether it compares exactly is the answer's flag.
    player::reduceUrlToDomain(copy, true);
    out.assignText(copy);
    gc::systemDelete(copy);
  }
  if (exact) return true;
  if (!requester || requester->isPrivileged()) return false;
  requester->lockExactSettings();
  return requester->getExactSettings();
}

namespace {

// Replaces each non-empty text by the conversion's UTF-8 copy.
template <typename Convert>
void convertTexts(UrlResolution& record, Convert convert) {
  for (PlumoString* text : {&record.m_url, &record.m_host, &record.m_path}) {
    if (text->length() == 0) continue;
    char* converted = convert(text->c_str());
    // Null from the converter means there is nothing to change, and the text stays. A returned
    // copy is owned here and freed after the assignment.
    if (!converted) continue;
    text->assignText(converted);
    gc::systemDelete(converted);
  }
}

}  // namespace

// Each text is judged on its own: one without a byte from 0x80 up is left alone, as ASCII is
// already valid UTF-8.
void UrlResolution::convertToUtf8(bool markDone) {
  convertTexts(*this, [](const char* text) -> char* {
    for (const char* p = text; *p; ++p)
      if (uint8_t(*p) >= 0x80) return platform::copyStringAsUTF8(text, 0);
    return nullptr;
  });
  if (markDone) m_formatConversionDone = true;
}

// The done flag is set here but not tested, so a second call would run the conversion again on
// text already converted.
void UrlResolution::convertCodePageToUtf8(bool markDone) {
  convertTexts(*this, [](const char* text) { return platform::textKindToUtf8(text, 6, 0, 0); });
  if (markDone) m_formatConversionDone = true;
}

// ---- the text rules ----

void canonicalizeUrl(const char* text, PlumoString& out, int utf8, bool keepQuerySeparators) {
  // A text that begins with one of these prefixes passes through unchanged, without any escaping.
  static constexpr std::string_view kKeptSchemes[] = {
      "app:/",  "http://", "https://",       "ftp://", "file://",  "mk:@MSITStore:", "Ms-its:",
      "mhtml:", "wmhtml:", "vnd.ms.wmhtml:", "etc:",   "ms-help:", "hcp:",           "msencdata:"};
  text = orEmpty(text);
  for (std::string_view scheme : kKeptSchemes) {
    if (startsWithNoCase(text, scheme)) {
      out.assignText(text);
      return;
    }
  }
  if (!strchr(text, ':') && text[0] != '\\') {
    out.assignText("file://");
    out.append(text);
    return;
  }
  out.assignText("file:///");
  const char* p = text;
  if (p[0] == '\\' && p[1] == '\\') ++p;
  while (*p) {
    const uint8_t c = uint8_t(*p);
    size_t run = 1;
    if (utf8 == 1) run = size_t(player::utf8SequenceLength(c));
    else if (platform::isDbcsLeadByte(c) && p[1] != 0 && uint8_t(p[1]) > '?') run = 2;
    if (run > 1) {
      // Without this limit, a lead byte just before the NUL would make the copy read beyond the
      // text.
      run = strnlen(p, run);  // a sequence cut by the end of the text
      out.appendN(p, run);
      p += run;
      continue;
    }
    if (c == ':') {
      // With keepQuerySeparators off, '?', '=' and '&' fall to the escape below and count as parts
      // of a file name.
      out.appendChar('/');
    } else if (isAsciiLetter(c) || isDigit(c) || c == '.' || c >= 0x80 ||
               (keepQuerySeparators && (c == '?' || c == '=' || c == '&'))) {
      out.appendChar(char(c));
    } else {
      out.appendChar('%');
      out.appendChar(player::hexDigitChar(c >> 4));
      out.appendChar(player::hexDigitChar(c));
    }
    ++p;
  }
}

char* resolveRelativeUrl(const char* base, const char* relText, bool fold) {
  std::string_view rel = orEmpty(relText);
  const size_t colon = rel.find(':');
  if (rel.starts_with("\\\\") || rel.starts_with(':') ||
      (colon != rel.npos && colon < rel.find_first_of("/?")))
    return newText(rel);
  std::string out = orEmpty(base);
  out.reserve(out.size() + rel.size() + 2);
  // The path start: behind the authority of "scheme://host/", behind the
  // folder prefix of "app:/" and "app-storage:/" (so ".." never leaves the
  // folder), else the beginning.
  size_t pathStart = 0;
  // Rooted means pathStart lies just behind a '/', so a leading slash of the relative text would
  // be one too many.
  bool rooted = false;
  const size_t authority = out.find("//");
  if (authority != out.npos) {
    rooted = true;
    // The authority ends at its first '/', '?' or '#'. A query or fragment
    // straight behind it ("https://h?a=b") is not part of a path: it goes,
    // and the path starts at a '/' after the host.
    const size_t end = out.find_first_of("/?#", authority + 2);
    if (end == out.npos || out[end] != '/') {
      out.resize(std::min(end, out.size()));
      out += '/';
      pathStart = out.size();
    } else {
      pathStart = end + 1;
    }
  } else if (size_t folder = folderPrefixLength(out.c_str())) {
    rooted = true;
    pathStart = folder;
  }
  if (rel.starts_with('/')) {
    out.resize(pathStart);
    if (rooted) rel.remove_prefix(1);
    if (fold) return newText(out += rel);
  } else {
    // The base's query and fragment go; a '/' inside them is no folder.
    out.resize(std::min(out.find_first_of("?#", pathStart), out.size()));
    if (fold) {
      for (;;) {
        const size_t last = out.rfind('/');
        out.resize(last != out.npos && last >= pathStart ? last + 1 : pathStart);
        if (!startsWithNoCase(rel.data(), "../")) break;  // rel stays NUL-terminated
        rel.remove_prefix(3);
        // Dropping the folder's closing slash lets the next search find its parent; the size test
        // keeps the slash of the root.
        if (out.size() > pathStart && out.back() == '/') out.pop_back();
      }
      return newText(out += rel);
    }
  }
  // Reached without folding: the base is taken as a folder and exactly one slash is put between,
  // so "dir" and "a.swf" give "dir/a.swf". An empty base adds none, which would make the text
  // rooted.
  if (!out.empty() && out.back() != '/' && !rel.empty() && rel[0] != '/') out += '/';
  return newText(out += rel);
}

// Returns the position behind the host and port, inside the given text. The port is -1 when no ':'
// follows the host, and 0 when the ':' has no digits behind it.
const char* parseHostPort(const char* text, PlumoString& host, int32_t& port) {
  port = -1;
  text = orEmpty(text);
  const char* p = text + strcspn(text, "/:");
  host.assignPrefix(text, size_t(p - text));
  if (*p != ':') return p;
  ++p;
  const bool negative = *p == '-';
  if (negative) ++p;
  int64_t value = 0;
  // The cap is applied at every digit, so a long run such as "99999999999" ends at 2147483647 and
  // the 64-bit product cannot overflow.
  for (; isDigit(uint8_t(*p)); ++p) value = std::min<int64_t>(value * 10 + (*p - '0'), INT32_MAX);
  port = int32_t(negative ? -value : value);
  return p;
}

const char* parseAuthority(const char* text, PlumoString& host, int32_t& port) {
  text = orEmpty(text);
  const char* at = strchr(text, '@');
  // The '@' counts only inside the authority: "u:p@h:81/x" gives host "h" and port 81, while the
  // '@' in "h/a@b" belongs to the path.
  if (at && at[1] != 0 && size_t(at - text) < strcspn(text, "/#?")) text = at + 1;
  return parseHostPort(text, host, port);
}

void stripDefaultPort(const char* text, PlumoString& out) {
  text = orEmpty(text);
  UrlResolution record;
  record.resolve(text, nullptr, false);
  const char* host = orEmpty(record.m_host.c_str());
  const char* path = orEmpty(record.m_path.c_str());
  if (strncmp(text, "http:", 5) == 0 && record.m_port == 80 && strstr(text, ":80")) {
    out.assignText("http://");
  } else if (strncmp(text, "https:", 6) == 0 && record.m_port == 443 && strstr(text, ":443")) {
    out.assignText("https://");
  } else {
    out.assignText(text);
    return;
  }
  out.append(host);
  out.append(path);
}

// " a b " becomes "a%20b". Tabs and line ends are removed at the two ends only and stay inside the
// text. Null gives null, but a text of blanks alone gives a new empty text.
char* trimAndEscapeSpaces(const char* const* text) {
  if (!text || !*text) return nullptr;
  std::string_view view = *text;
  const size_t first = view.find_first_not_of(" \t\r\n");
  // substr throws when it starts at npos, so a text without any other character is handled apart.
  view = first == view.npos ? std::string_view()
                            : view.substr(first, view.find_last_not_of(" \t\r\n") - first + 1);
  std::string out;
  for (char c : view) {
    if (c == ' ') out += "%20";
    else out += c;
  }
  return newText(out);
}

bool normalizeLocalUrl(const char* url, PlumoString& out) {
  out.assignText("");
  if (!url) return false;
  std::string text = url;
  // The path ends at the query or the fragment, whichever comes first.
  if (const size_t end = text.find_first_of("?#"); end != std::string::npos) text.resize(end);
  size_t prefix = 0;
  if (isAsciiLetter(uint8_t(text[0])) && (text[1] == ':' || text[1] == '|')) {
    prefix = 0;
  } else if (text.starts_with("\\\\")) {
    prefix = 2;
  } else {
    for (char& c : text) c = c == '\\' ? '/' : c;
    // Ordered from longest to shortest, because every text that matches a longer prefix also
    // matches the shorter ones.
    for (std::string_view scheme : {"file:////", "file:///", "file://"}) {
      if (startsWithNoCase(text.c_str(), scheme)) {
        prefix = scheme.size();
        break;
      }
    }
    if (prefix == 0) {
      const size_t scheme = text.find("://");
      prefix = scheme == text.npos ? 0 : scheme + 3;
    }
  }
  std::string result;
  for (size_t i = 0; i < prefix; ++i) result += player::asciiLower(text[i]);
  for (size_t i = prefix; i < text.size(); ++i) {
    // The test against prefix keeps a slash standing right behind the prefix, although the prefix
    // itself ends in one.
    if (isSlash(text[i]) && i > prefix && isSlash(text[i - 1])) continue;
    result += text[i];
  }
  out.assignText(result.c_str());
  return true;
}

bool normalizeDotSegments(const char* url, PlumoString& out) {
  static constexpr size_t kMaxSegments = 99;
  const char* scheme = url ? strstr(url, "://") : nullptr;
  if (!scheme) return false;
  const char* rest = scheme + 3;
  std::string_view kept[kMaxSegments];
  size_t count = 0, segments = 0;
  for (const char* start = rest;;) {
    // A '?' ends the splitting, so slashes inside the query are not taken for segments.
    const char* end = start + strcspn(start, "/?");
    const bool last = *end != '/';
    if (last) end = start + strlen(start);  // the last segment keeps the query
    // count never exceeds the segments seen before, so this limit also keeps the writes to kept
    // within its bounds.
    if (++segments > kMaxSegments) return false;
    const std::string_view segment(start, size_t(end - start));
    size_t dots = 0, i = 0;
    // Written and escaped dots count alike, so ".%2e" is also a parent step.
    while (i < segment.size() && (segment[i] == '.' || isEscape(segment.data() + i, "2e"))) {
      i += segment[i] == '.' ? 1 : 3;
      ++dots;
    }
    if (dots == 2 && i == segment.size()) {
      if (count <= 1) return false;  // ".." may not remove the host
      --count;
    } else {
      kept[count++] = segment;
    }
    if (last) break;
    start = end + 1;
  }
  // The kept segments are views into url, so the result is built completely before out is written.
  std::string result(url, size_t(rest - url));
  for (size_t i = 0; i < count; ++i) {
    if (i) result += '/';
    result += kept[i];
  }
  out.assignText(result.c_str());
  return true;
}

// Follows the depth of the path without building it. A return to the starting level already counts
// as a climb: "a/../b" goes 1, 0 and is true, while "a/b/../c" goes 1, 2, 1, 2 and is false. With
// stopAtQuery, any ".." closed by a separator or the end of the text is enough.
bool pathClimbsAboveRoot(const char* path, bool stopAtQuery) {
  static constexpr std::string_view kSeparatorEscapes[] = {"5c", "2f"};
  static constexpr std::string_view kDotEscapes[] = {"2e", "u002e", "c0%ae"};
  int depth = 0, dots = 0;
  bool other = false;
  // The segment rule at a separator and at the end; true when the path climbs.
  auto endSegment = [&] {
    const bool dotDot = !other && dots == 2;
    // Three or more dots are a name and go one level down; an empty segment or a single dot
    // changes nothing.
    if (other || dots >= 3) ++depth;
    other = false;
    dots = 0;
    return dotDot && (stopAtQuery || --depth <= 0);
  };
  auto escapeLength = [](const char* p, const auto& escapes) -> size_t {
    // The added 1 is the '%', which the table entries leave out: "2e" takes 3 characters of the
    // path and "c0%ae" takes 6.
    for (std::string_view hex : escapes)
      if (isEscape(p, hex)) return hex.size() + 1;
    return 0;
  };
  for (const char* p = orEmpty(path); *p;) {
    if (stopAtQuery && *p == '?') return false;
    if (size_t n = isSlash(*p) ? 1 : escapeLength(p, kSeparatorEscapes)) {
      if (endSegment()) return true;
      p += n;
    } else if (size_t n = *p == '.' ? 1 : escapeLength(p, kDotEscapes)) {
      ++dots;
      p += n;
    } else {
      other = true;
      ++p;
    }
  }
  // The last segment has no separator behind it, so a path that ends in ".." is judged here.
  return endSegment();
}

// Decodes in one pass and does not look at its own output again: "%252e" stays as it is. Escapes
// of other characters are copied unchanged.
void unescapeDotsAndSlashes(const char* text, PlumoString& out) {
  std::string result;
  for (const char* p = orEmpty(text); *p; ++p) {
    if (isEscape(p, "2e") || isEscape(p, "2f")) {
      result += (p[2] | 0x20) == 'e' ? '.' : '/';
      p += 2;
    } else {
      result += *p;
    }
  }
  out.assignText(result.c_str());
}

}  // namespace net
