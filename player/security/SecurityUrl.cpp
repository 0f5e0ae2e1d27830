// URL screening, the outbound scripting matrix and the domain reduction.
#include "player/security/SecurityUrl.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "player/url/NetworkAddress.h"
#include "player/security/PlayerSecurity.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityContextTable.h"
#include "player/security/SecurityDecisionCallout.h"
#include "player/security/SecurityDomain.h"
#include "player/util/PlayerChecks.h"
#include "player/util/TextHelpers.h"

namespace player {

namespace {

// Screens the URLs that content asks for, decides whether a movie may script its host page, and
// reduces URLs to comparable domains. classifyUrlProtocol works on decoded text first and on the
// resolved URL afterwards, and the first rule that applies gives the result code.
// checkSandboxAccess combines the embedding settings, the two sandbox kinds and, for remote
// content, the domain comparison. That comparison rests on reduceUrlToDomain, which sameDomain and
// hostMatches reach through a private copy of the text. Refusals of a load pass through one helper
// that also tells the debugger.
constexpr const char* kNetworkPrefixes[] = {"http://", "https://", "ftp://", "rtmp://"};
constexpr const char* kRefusedLocalSchemes[] = {
    "telnet:", "news:", "gopher:", "imap:", "nntp:", "snews:", "wais:", "pop3:", "rtsp:", "rlogin:"};
// Mode column + 2 x page row + 6 x movie row.
constexpr char kOutboundMatrix[] = "DDNYDDNNNYNYNdNYXX";

// Decodes until a pass changes nothing, so nested escapes open fully: "%2541" becomes "%41" and
// then "A". The loop ends because a pass that changes the text also shortens it.
std::string fullyDecoded(const char* url) {
  std::string text(url ? url : "");
  for (std::string next = decodePercentEscapes(text.c_str()); next != text;
       next = decodePercentEscapes(text.c_str()))
    text.swap(next);
  return text;
}

bool isFileUrl(const net::UrlResolution& url) { return url.m_protocol == net::kProtocolFile; }

// Step 7's test: a resolution that names nothing a loader could open.
bool namesNothing(const net::UrlResolution& url) {
  if (url.m_protocol == net::kProtocolFile) {
    const char* text = url.m_url.c_str() ? url.m_url.c_str() : "";
    const char* rest = strchr(text, ':');
    // The part after the first colon shows a share or a drive when the "//" of the scheme is
    // absent: "file:c:/a" leaves "c:/a", which counts as a drive.
    rest = rest ? rest + 1 : text;
    const bool fileScheme = beginsWithIgnoringCase(text, "file://");
    const bool unc = rest[0] == '\\' && rest[1] == '\\';
    const bool drive = isalpha(uint8_t(rest[0])) && (rest[1] == ':' || rest[1] == '|');
    return !fileScheme && !unc && !drive;
  }
  if (url.m_protocol == net::kProtocolHttp || url.m_protocol == net::kProtocolFtp ||
      url.m_protocol == net::kProtocolRtmp) {
    // Network protocols need a host; without one there is nothing to connect to.
    return url.comparisonHost().length() == 0;
  }
  return false;
}

const char* hostText(const net::UrlResolution& url) {
  const char* host = url.comparisonHost().c_str();
  return host ? host : "";
}

// The refusal with its debugger notice.
int32_t refuse(SecurityContextTable& table, int32_t code, const char* url, SecurityContext* requester,
               int32_t reason) {
  table.host().notifyDebuggerOfLoad(url, requester ? requester->urlText() : nullptr, reason);
  return code;
}

}  // namespace

bool beginsWithIgnoringCase(const char* text, const char* prefix) {
  return text && strncasecmp(text, prefix, strlen(prefix)) == 0;
}

std::string decodePercentEscapes(const char* text) {
  std::string out;
  // One pass only: "%2541" gives "%41", because the scan moves on past the digits it has used. A
  // "%" without two hex digits after it is copied as it stands.
  for (const char* p = text ? text : ""; *p; ++p) {
    if (p[0] == '%' && hexDigitValue(p[1]) >= 0 && hexDigitValue(p[2]) >= 0) {
      out.push_back(char(hexDigitValue(p[1]) * 16 + hexDigitValue(p[2])));
      p += 2;
    } else {
      out.push_back(*p);
    }
  }
  return out;
}

std::string decodedSchemeText(const char* url) {
  std::string decoded = fullyDecoded(url);
  std::string out;
  out.reserve(decoded.size());
  // Spaces, control characters and DEL are dropped after decoding, so "java%09script:" reads
  // "javascript:". The cast keeps bytes from 0x80 up, which would compare as negative where char
  // is signed.
  for (char c : decoded)
    if (uint8_t(c) > 0x20 && uint8_t(c) != 0x7f) out.push_back(c);
  return out;
}

bool isScriptingUrl(const char* url) {
  const std::string text = decodedSchemeText(url);
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  std::string scheme;
  // Only letters and digits of the scheme count, in lower case, so "VB-Script:" is tested as
  // "vbscript".
  for (size_t i = 0; i < colon; ++i)
    if (isalnum(uint8_t(text[i]))) scheme.push_back(char(tolower(uint8_t(text[i]))));
  // The length test keeps size() - 6 from wrapping below zero on short schemes.
  if (scheme.size() > 5 && scheme.compare(scheme.size() - 6, 6, "script") == 0) return true;
  return scheme.rfind("data", 0) == 0 || scheme.rfind("fscommand", 0) == 0;
}

bool isVolumeName(const char*) { return false; }

// The order of the tests matters, since the first match fixes both the code and the reason given
// to the debugger: user action, networking switch, scheme spelling, schemes barred to
// local-with-file content, scripting, port, callout, and last the sandbox rule. A null URL returns
// before all of them and without a notice.
int32_t classifyUrlProtocol(SecurityContextTable& table, const char* url, SecurityContext* requester,
                            PlayerSecurity* player, int32_t requestKind, bool needsUserAction) {
  if (!url) return kUrlNotUsable;
  ZVGlobals* globals = table.globals();
  // Requesters in an application or runtime domain need no user action. Others need one in
  // progress, unless the globals waive it.
  if (needsUserAction && !(requester && requester->getSecurityDomain(SecurityContext::kCurrentDomain) &&
                           requester->isApplicationOrRuntimeDomain())) {
    const bool waived = globals && globals->waiveUserAction;
    if (!table.host().userActionInProgress() && !waived)
      return refuse(table, kUrlNeedsUserAction, url, requester, 0);
  }
  const bool privileged = requester && requester->isPrivileged();
  if (!privileged && player && player->embedding().allowNetworking() == 2)
    return refuse(table, kUrlNetworkingOff, url, requester, 0);

  const std::string scan = decodedSchemeText(url);
  // A colon behind one of these characters belongs to a path, query or fragment and not to a
  // scheme: in "a?b:c" the "?" is at 1 and the colon at 3, so the spelling test is skipped.
  const size_t end = scan.find_first_of(";=#/?");
  const size_t colon = scan.find(':');
  if (colon != std::string::npos && colon > 0 && (end == std::string::npos || colon < end)) {
    for (size_t i = 0; i < colon; ++i) {
      const char c = scan[i];
      if (!isalnum(uint8_t(c)) && c != '-') {
        if (isVolumeName(scan.c_str())) break;
        return refuse(table, kUrlBadScheme, url, requester, 0);
      }
    }
  }
  // A request without a requester is judged as remote. The local cases further down therefore have
  // a requester and may use it unchecked.
  const int32_t kind = requester ? requester->sandboxType() : kSandboxRemote;
  if (kind == kSandboxLocalWithFile) {
    for (const char* scheme : kRefusedLocalSchemes)
      if (beginsWithIgnoringCase(scan.c_str(), scheme))
        return refuse(table, kUrlLocalWithFileRefused, url, requester, kLoadReasonLocalFile);
  }
  // Navigation is the one request kind that may carry a scripting URL, and it still goes through
  // the tests below.
  if (isScriptingUrl(url) && requestKind != kRequestNavigation)
    return refuse(table, kUrlScriptingRefused, url, requester, kLoadReasonScripting);

  net::UrlResolution resolved;
  if (player) {
    player->resolveUrl(resolved, url, requester, true);
  } else {
    resolved.resolve(url, requester ? &requester->url() : nullptr, requester != nullptr);
  }
  // A URL that names nothing to open is let through here, before the port test and the callout see
  // it.
  if (namesNothing(resolved)) return kUrlAllowed;
  if (kind != kSandboxLocalTrusted && kind != kSandboxApplication) {
    const int32_t port = resolved.m_correctPort;
    // File URLs have no port to test, and the trusted and application kinds skip this step.
    if (resolved.m_protocol != net::kProtocolFile && !isPortAllowed(port, resolved.m_protocol))
      return refuse(table, kUrlPortBlocked, url, requester, 0);
  }
  if (SecurityDecisionCallout* callout = requester ? requester->getDecisionCallout() : nullptr) {
    // 1 allows and 0 leaves the decision to the sandbox rule below. 6 is reported as a local-file
    // violation and becomes the local-with-file refusal; another answer is returned unchanged as
    // the result code.
    const int32_t answer = callout->urlRequestDecision(resolved, requester, requestKind);
    if (answer == 1) return kUrlAllowed;
    if (answer == 6) {
      table.reportLocalFileViolation(requester->effectiveUrlText(), hostText(resolved), false,
                                     requester->version(), requester->version());
      return refuse(table, kUrlLocalWithFileRefused, url, requester, kLoadReasonLocalFile);
    }
    if (answer != 0) return refuse(table, answer, url, requester, 0);
  }
  switch (kind) {
    case kSandboxLocalTrusted:
      return kUrlAllowed;
    case kSandboxLocalWithFile:
      if (isFileUrl(resolved)) return kUrlAllowed;
      table.reportLocalFileViolation(requester->effectiveUrlText(), hostText(resolved), false,
                                     requester->version(), requester->version());
      return refuse(table, kUrlLocalWithFileRefused, url, requester, kLoadReasonLocalFile);
    case kSandboxLocalWithNetwork:
      if (!isFileUrl(resolved)) return kUrlAllowed;
      // A file URL asked for by local-with-network content is decided by the request kind: 1 and 5
      // are refused as a local resource, 2 and 3 pass, and the rest come back as not usable.
      if (requestKind == 1 || requestKind == 5)
        return refuse(table, kUrlLocalResourceRefused, url, requester, kLoadReasonLocalFileNetwork);
      if (requestKind == 2 || requestKind == 3) return kUrlAllowed;
      return refuse(table, kUrlNotUsable, url, requester, kLoadReasonLocalFileNetwork);
    default:
      // Besides remote, this takes the runtime and application kinds when their callout gave no
      // decision.
      if (isFileUrl(resolved)) return refuse(table, kUrlLocalResourceRefused, url, requester, 0);
      return kUrlAllowed;
  }
}

// A missing or unknown setting means same-domain, so a misspelled value does not open access.
int32_t scriptAccessMode(const PlayerSecurity* player) {
  const char* name = player ? player->embedding().allowScriptAccessName() : nullptr;
  if (name && strcasecmp(name, "always") == 0) return kScriptAccessAlways;
  if (name && strcasecmp(name, "never") == 0) return kScriptAccessNever;
  return kScriptAccessSameDomain;
}

bool checkSandboxAccess(PlayerSecurity* player, SecurityContext* movie, bool relaxed) {
  if (!movie || !player) return false;
  if (movie->isPrivileged()) return true;
  // Any networking restriction ends script access, whereas classifyUrlProtocol refuses only at 2.
  if (player->embedding().allowNetworking() != 0) return false;
  const int32_t mode = scriptAccessMode(player);
  // This stands before the trusted test, so "never" also binds locally trusted movies.
  if (mode == kScriptAccessNever) return false;
  const int32_t movieKind = movie->sandboxType();
  if (movieKind == kSandboxLocalTrusted) return true;
  SecurityContextTable& table = player->securityContexts();

  SecurityContext* page = nullptr;
  std::string pageUrl;
  const int32_t status = player->getHostPageUrl(&pageUrl, &page, 0);
  // Status 1 means the page's URL is not known. Relaxed calls pass, and strict ones fail only for
  // local-with-file movies, with a report. After this, a status other than 0 or a null page
  // refuses.
  if (status == 1) {
    if (relaxed || movieKind != kSandboxLocalWithFile) return true;
    table.reportLocalFileViolation(movie->urlText(), "<unknown>", false, movie->version(), movie->version());
    return false;
  }
  if (status != 0 || !page) return false;
  // A movie shown as its own page has equal URLs. A strict call still refuses the two restricted
  // local kinds.
  if (pageUrl == (movie->urlText() ? movie->urlText() : "")) {
    if (relaxed) return true;
    return movieKind != kSandboxLocalWithFile && movieKind != kSandboxLocalWithNetwork;
  }
  const int32_t pageKind = page->sandboxType();
  if (movieKind == kSandboxRemote && pageKind == kSandboxRemote) {
    if (mode == kScriptAccessAlways) return true;
    const char* movieUrl = movie->urlText();
    if (!hasNetworkPrefix(movieUrl) || !hasNetworkPrefix(pageUrl.c_str())) return false;
    // An https page does not take a movie from http, even on the same host. The reverse pair goes
    // on to the host comparison.
    if (beginsWithIgnoringCase(pageUrl.c_str(), "https:") && !beginsWithIgnoringCase(movieUrl, "https:"))
      return false;
    return sameDomain(movieUrl, pageUrl.c_str(), true);
  }
  // Relaxed calls end here, so the matrix and its reports serve strict calls alone.
  if (relaxed) return mode == kScriptAccessAlways || movieKind == pageKind;
  auto movieRow = [](int32_t kind) {
    return kind == kSandboxLocalWithFile      ? 0
           : kind == kSandboxLocalWithNetwork ? 1
           : kind == kSandboxRemote           ? 2
                                              : -1;
  };
  // The row numbers differ from movieRow: 1 is locally trusted here but local-with-network there.
  // A kind without a row gives -1 and is refused before the matrix is indexed.
  auto pageRow = [](int32_t kind) {
    return kind == kSandboxLocalWithFile  ? 0
           : kind == kSandboxLocalTrusted ? 1
           : kind == kSandboxRemote       ? 2
                                          : -1;
  };
  const int r = movieRow(movieKind), p = pageRow(pageKind);
  if (r < 0 || p < 0) return false;
  // With mode 1, a trusted page (p = 1) and a local-with-file movie (r = 0), the index is 1 + 2 +
  // 0 = 3, a "Y". The last two cells stand for remote with remote, which has already returned
  // above.
  switch (kOutboundMatrix[mode + 2 * p + 6 * r]) {
    case 'Y':
      return true;
    case 'D':
      table.reportLocalFileViolation(movie->urlText(), pageUrl.c_str(), true, movie->version(),
                                     page->version());
      return false;
    // In this case the page is the restricted side, so page and movie change places in the report.
    case 'd':
      table.reportLocalFileViolation(pageUrl.c_str(), hostText(movie->url()), false, page->version(),
                                     movie->version());
      return false;
    default:
      return false;
  }
}

bool hasNetworkPrefix(const char* url) {
  for (const char* prefix : kNetworkPrefixes)
    if (beginsWithIgnoringCase(url, prefix)) return true;
  return false;
}

void reduceUrlToDomain(char* url, bool exact) {
  if (!url) return;
  const size_t length = strlen(url);
  const char* after = nullptr;
  for (const char* prefix : kNetworkPrefixes)
    if (beginsWithIgnoringCase(url, prefix)) after = url + strlen(prefix);
  if (!after && beginsWithIgnoringCase(url, "xmlsocket://")) after = url + strlen("xmlsocket://");
  if (!after) {
    net::UrlResolution resolved;
    resolved.resolve(url, nullptr, false);
    if (resolved.m_protocol != net::kProtocolNetworkShare) return;
    std::string rewritten = std::string("http://") + hostText(resolved) + "/";
    if (rewritten.size() - strlen("http://") > length) return;  // a host never outgrows its URL
    reduceUrlToDomain(rewritten.data(), exact);
    memcpy(url, rewritten.c_str(), strlen(rewritten.c_str()) + 1);
    return;
  }
  // The authority ends at the path, the query, the fragment or a backslash;
  // user information before an "@" is not part of the host.
  const char* stop = after + strcspn(after, "/?#\\");
  const char* host = after;
  // The scan keeps going to the last "@", so "u@a@b" has the host "b".
  for (const char* p = after; p < stop; ++p)
    if (*p == '@') host = p + 1;
  size_t n = size_t(stop - host);
  // A port: ":" and digits at the end.
  size_t digits = n;
  while (digits > 0 && isdigit(uint8_t(host[digits - 1]))) --digits;
  if (digits > 0 && digits < n && host[digits - 1] == ':') n = digits - 1;
  // A closing root dot is dropped before dots are counted, so "example.com." compares equal to
  // "example.com" and does not lose its first label.
  if (n > 0 && host[n - 1] == '.') --n;
  bool letter = false, percent = false;
  int dots = 0;
  size_t leftmostDot = 0;
  // Running from right to left leaves the position of the leftmost dot in leftmostDot.
  for (size_t i = n; i-- > 0;) {
    const char c = host[i];
    if (isalpha(uint8_t(c))) letter = true;
    if (c == '%') percent = true;
    if (c == '.') {
      ++dots;
      leftmostDot = i;
    }
  }
  size_t from = 0;
  if (dots >= 2 && letter && !exact && !percent) from = leftmostDot + 1;
  // Source and target share the buffer, so this must be memmove.
  memmove(url, host + from, n - from);
  url[n - from] = 0;
}

std::string reducedDomain(const char* url, bool exact) {
  std::string text(url ? url : "");
  reduceUrlToDomain(text.data(), exact);
  // Building from c_str() cuts the copy at the terminator that the reduction wrote.
  return std::string(text.c_str());
}

bool sameDomain(const char* a, const char* b, bool exact) {
  return strcasecmp(reducedDomain(a, exact).c_str(), reducedDomain(b, exact).c_str()) == 0;
}

bool hostMatches(const char* url, const char* domainUrl, bool exact) {
  if (!url || !domainUrl) return false;
  // The URL must be a network address or a network share, because the reduction leaves other text
  // as it is and would compare it whole.
  if (!hasNetworkPrefix(url)) {
    net::UrlResolution resolved;
    resolved.resolve(url, nullptr, false);
    if (resolved.m_protocol != net::kProtocolNetworkShare) return false;
  }
  return sameDomain(url, domainUrl, exact);
}

void normalizeUrl(PlumoString& out, const char* url) {
  std::string text = fullyDecoded(url);
  if (!text.empty() && text.back() == '/') text.pop_back();
  net::stripDefaultPort(text.c_str(), out);
}

bool urlsDiffer(const char* a, const char* b) {
  PlumoString na, nb;
  normalizeUrl(na, a);
  normalizeUrl(nb, b);
  // The whole URL is compared without regard to case, path included. A null c_str() is read as
  // empty text, since strcasecmp needs real strings.
  return strcasecmp(na.c_str() ? na.c_str() : "", nb.c_str() ? nb.c_str() : "") != 0;
}

bool isPrivateIPv4Address(const char* text) { return net::isPrivateIPv4(text); }

std::string urlSchemeOf(const char* url) {
  const char* colon = url ? strchr(url, ':') : nullptr;
  if (!colon || colon == url) return "http:";
  for (const char* p = url; p < colon; ++p)
    if (!isalpha(uint8_t(*p)) && *p != '+' && *p != '-') return "http:";
  return std::string(url, size_t(colon - url) + 1);
}

}  // namespace player
