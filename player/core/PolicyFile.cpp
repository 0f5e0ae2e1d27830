// The grant rules of a policy file: validating allow elements, granting a
// request, the scope a file speaks for, the host's default file, xmlsocket
// URLs and the meta-policies of site-control and the response header.
// Reading the text itself is PolicyFileText.cpp.
#include "player/core/PolicyFile.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "player/url/UrlResolution.h"
#include "player/core/PolicyFileManager.h"
#include "player/security/SecurityCallbackData.h"
#include "player/security/SecurityDomain.h"
#include "player/util/PlumoString.h"
#include "player/util/TextHelpers.h"

namespace player {

namespace {

// The index is the MetaPolicy value, so the order must follow that enum: kMetaPolicyByFtpFilename
// is 3 and finds "by-ftp-filename".
constexpr const char* kMetaPolicyNames[] = {"",    "all", "by-content-type", "by-ftp-filename", "master-only",
                                            "none"};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

bool beginsNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

// A decimal number of at most nine digits at *p; false when none starts there.
bool readNumber(const char*& p, int32_t* out) {
  if (!isDigit(*p)) return false;
  int64_t value = 0;
  while (isDigit(*p)) {
    // Accumulation stops once the value reaches 1000000000, but the rest of the digits are still
    // consumed. An int64_t holds the largest result, 9999999999, and the store clamps it, so an
    // oversized port stays far above 65535 instead of wrapping into range.
    if (value < 1000000000) value = value * 10 + (*p - '0');
    ++p;
  }
  *out = value > INT32_MAX ? INT32_MAX : int32_t(value);
  return true;
}

// "*" alone, or names of 0x21-0x7E without '*', ',' and ':', each with an
// optional trailing '*', joined by ','.
bool parseHeaderList(const char* text, std::vector<std::string>& out) {
  if (std::strcmp(text, "*") == 0) {
    out.push_back("*");
    return true;
  }
  const char* p = text;
  for (;;) {
    std::string name;
    while (*p > 0x20 && *p < 0x7F && *p != '*' && *p != ',' && *p != ':') name.push_back(*p++);
    // An empty name refuses the whole list, which covers "", "a,,b", "a," and "a, b", because a
    // space cannot start a name. Names already appended stay in out, so the caller must drop it on
    // false.
    if (name.empty()) return false;
    if (*p == '*') name.push_back(*p++);
    out.push_back(std::move(name));
    if (*p == 0) return true;
    if (*p != ',') return false;
    ++p;
  }
}

bool headerMatches(std::string_view pattern, std::string_view name) {
  if (pattern == "*") return true;
  // The prefix alone also matches: "X-*" accepts "x-custom" and "X-".
  if (!pattern.empty() && pattern.back() == '*')
    return beginsNoCase(name, pattern.substr(0, pattern.size() - 1));
  return equalsNoCase(pattern, name);
}

bool domainMatches(std::string_view pattern, std::string_view requester) {
  if (pattern == "*") return true;
  // A requester of "*" has no host to compare, so only the pattern "*" lets it in.
  if (requester == "*") return false;
  if (pattern.size() > 2 && pattern[0] == '*' && pattern[1] == '.') {
    const std::string_view suffix = pattern.substr(2);
    if (equalsNoCase(requester, suffix)) return true;
    return requester.size() > suffix.size() && requester[requester.size() - suffix.size() - 1] == '.' &&
           equalsNoCase(requester.substr(requester.size() - suffix.size()), suffix);
  }
  return equalsNoCase(pattern, requester);
}

// The part of a URL after "://", or all of it.
size_t afterScheme(std::string_view url) {
  const size_t mark = url.find("://");
  return mark == std::string_view::npos ? 0 : mark + 3;
}

}  // namespace

const char* metaPolicyName(int32_t value) { return value >= 1 && value <= 5 ? kMetaPolicyNames[value] : ""; }

bool isPolicyHostName(std::string_view text) {
  if (text.empty() || text.front() == '.' || text.back() == '.') return false;
  if (text.find("..") != std::string_view::npos) return false;
  for (char c : text) {
    if (isLetter(c) || c == '-') return true;
  }
  return false;
}

bool isDottedIPv4(std::string_view text) {
  int groups = 0, digits = 0, value = 0;
  for (char c : text) {
    if (c == '.') {
      if (digits == 0) return false;
      ++groups;
      digits = value = 0;
    } else if (isDigit(c)) {
      if (++digits > 3) return false;
      value = value * 10 + (c - '0');
      if (value > 255) return false;
    }
  }
  // groups counts dots, so four numbers give 3. The last number has no dot after it, so digits > 0
  // is what refuses "1.2.3.".
  return digits > 0 && groups == 3;
}

std::string policyScopeOf(const char* url) {
  PlumoString decoded;
  net::unescapeDotsAndSlashes(url ? url : "", decoded);
  const std::string text = decoded.textOrEmpty();
  const size_t start = afterScheme(text);
  const size_t query = text.find_first_of("?#", start);
  const size_t end = query == std::string::npos ? text.size() : query;
  const size_t slash = text.find('/', start);
  if (slash == std::string::npos || slash > end) return text.substr(0, end) + "/";
  return text.substr(0, text.rfind('/', end - 1) + 1);
}

std::string defaultPolicyUrl(const char* url, int32_t mode) {
  const std::string text = url ? url : "";
  std::string host;
  int32_t port = 0;
  switch (mode) {
    case 0: {
      const size_t mark = text.find("://");
      if (mark == std::string::npos) return text;
      const size_t slash = text.find('/', mark + 3);
      return text.substr(0, slash) + "/crossdomain.xml";
    }
    case 1:
      // The URL's own port must be valid, but the result replaces it with the master port.
      if (!parseXmlSocketUrl(url, &host, &port)) return std::string();
      return "xmlsocket://" + host + ":" + std::to_string(kMasterSocketPort);
    case 2:
      return text;
    case 3:
      if (!parseXmlSocketUrl(url, &host, &port)) return std::string();
      return "http://" + host + "/crossdomain.xml";
    default:
      return std::string();
  }
}

bool parseXmlSocketUrl(const char* text, std::string* host, int32_t* port) {
  constexpr std::string_view kScheme = "xmlsocket://";
  const std::string_view all = text ? text : "";
  if (!beginsNoCase(all, kScheme)) return false;
  const std::string_view rest = all.substr(kScheme.size());
  const size_t colon = rest.find(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view name = rest.substr(0, colon);
  if (!isPolicyHostName(name) && !isDottedIPv4(name)) return false;
  const std::string_view digits = rest.substr(colon + 1);
  // Five digits bound the value at 99999, so the sum below cannot overflow before the range check.
  if (digits.empty() || digits.size() > 5) return false;
  int32_t value = 0;
  for (char c : digits) {
    if (!isDigit(c)) return false;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 65535) return false;
  // The outputs are written only after every check has passed, so a failed parse leaves them
  // untouched. Either pointer may be null.
  if (host) host->assign(name);
  if (port) *port = value;
  return true;
}

bool PolicyFile::acceptableContentType(std::string_view type) {
  return beginsNoCase(type, "text/") || equalsNoCase(type, "application/xml") ||
         equalsNoCase(type, "application/xhtml+xml");
}

bool PolicyFile::crossDomainContentType(std::string_view type) {
  return equalsNoCase(type, "text/x-cross-domain-policy") || equalsNoCase(type, "text/cross-domain-policy");
}

// A null manager is possible only together with a collector, because the fallback reads
// manager->m_gc. The methods that use m_pManager test it for null.
PolicyFile::PolicyFile(PolicyFileManager* manager, SecurityDomain* domain, const char* url, bool socket,
                       gc::GC* collector)
    : GCRoot(collector ? collector : manager->m_gc),
      m_pManager(manager),
      m_pDomain(domain),
      m_url(url ? url : ""),
      m_bSocket(socket) {
  // Must run before recomputeScope, which builds a socket file's scope and master flag from m_host
  // and m_port. A URL that does not parse leaves them at "" and 0.
  if (socket) parseXmlSocketUrl(m_url.c_str(), &m_host, &m_port);
  recomputeScope();
}

PolicyFile::~PolicyFile() {
  // The domain may point at another master by now, so its pointer is cleared only when it is this
  // file.
  if (m_pDomain && m_pDomain->masterPolicyFile() == this) m_pDomain->setMasterPolicyFile(nullptr);
  while (SecurityCallbackData* request = m_pFirstWaiting) {
    // The head moves on and the link is cut before the delete, so the list never leads to a
    // deleted request.
    m_pFirstWaiting = request->nextWaiting();
    request->setNextWaiting(nullptr);
    delete request;
  }
  m_pLastWaiting = nullptr;
  if (m_pSocket && m_pManager) m_pManager->detachSocket(this);
}

void PolicyFile::recomputeScope() {
  if (m_bSocket) {
    m_scope = "xmlsocket://" + m_host;
    // The manager's port setting, when there is a manager, takes the place of the built-in one.
    // Socket files return here and never become the domain's masterPolicyFile.
    m_bMaster = m_port == (m_pManager ? m_pManager->m_masterSocketPort : kMasterSocketPort);
    return;
  }
  const std::string& url = m_finalUrl.empty() ? m_url : m_finalUrl;
  m_scope = policyScopeOf(url.c_str());
  m_bMaster = url == defaultPolicyUrl(url.c_str(), 0);
  if (!m_pDomain) return;
  if (m_bMaster) {
    m_pDomain->setMasterPolicyFile(this);
  } else if (m_pDomain->masterPolicyFile() == this) {
    m_pDomain->setMasterPolicyFile(nullptr);
  }
}

int32_t PolicyFile::protocolKind() const {
  if (m_bSocket) return 4;
  const std::string_view url = m_finalUrl.empty() ? m_url : m_finalUrl;
  // The colon belongs to the prefix; without it "https:" URLs would be answered as 1 here.
  if (beginsNoCase(url, "http:")) return 1;
  if (beginsNoCase(url, "https:")) return 2;
  if (beginsNoCase(url, "ftp:")) return 3;
  return 0;
}

bool PolicyFile::covers(const char* url) const {
  PlumoString decoded, folded, canonical;
  net::unescapeDotsAndSlashes(url ? url : "", decoded);
  if (!net::normalizeDotSegments(decoded.c_str() ? decoded.c_str() : "", folded)) return false;
  net::stripDefaultPort(folded.c_str() ? folded.c_str() : "", canonical);
  const std::string target = std::string(canonical.textOrEmpty()) + "/";
  return beginsNoCase(target, m_scope);
}

void PolicyFile::log(int32_t level, int32_t id, std::initializer_list<const char*> arguments) const {
  if (m_pManager) m_pManager->log(level, id, arguments);
}

// Bad syntax fails the whole list, while a well-formed range that is not allowed is logged and
// left out. True can therefore come with no ranges at all, also for an empty text, and the caller
// has to test for that.
bool PolicyFile::parsePorts(const char* text, std::vector<PolicyPortRange>& out) const {
  if (std::strcmp(text, "*") == 0) {
    out.push_back({true, 0, 0});
    return true;
  }
  // Only a file served from a port below 1024 may grant ports below 1024.
  const int32_t floor = m_port < 1024 ? 1 : 1024;
  for (const char* p = text; *p;) {
    const char* itemStart = p;
    PolicyPortRange range;
    if (!readNumber(p, &range.m_low)) return false;
    range.m_high = range.m_low;
    if (*p == '-') {
      ++p;
      if (!readNumber(p, &range.m_high)) return false;
    }
    const std::string item(itemStart, p);
    if (*p == ',') {
      ++p;
    } else if (*p) {
      return false;
    }
    // A range that straddles the limit is trimmed, not refused: from port 4000, "80-2000" becomes
    // 1024-2000. "80-90" is not trimmed and fails the next test, as does "0-2000".
    if (floor == 1024 && range.m_low >= 1 && range.m_low < 1024 && range.m_high >= 1024) range.m_low = 1024;
    if (range.m_low < floor || range.m_high > 65535 || range.m_high < range.m_low) {
      log(kPolicyLogWarning, IDS_CONSOLE_POLICY_FILE_BAD_PORT_SPEC, {item.c_str(), finalUrlText()});
      continue;
    }
    out.push_back(range);
  }
  return true;
}

bool PolicyFile::addGrant(int32_t kind, const char* domain, const char* secure, const char* headers,
                          const char* toPorts) {
  if (!domain) return false;
  if (secure) {
    if (!m_bSocket && protocolKind() != 2) {
      log(kPolicyLogWarning, IDS_CONSOLE_POLICY_BAD_SECURE_ATTR, {finalUrlText()});
      // Dropping the value selects the default below, so on a URL file that is not https even an
      // unknown secure value does not refuse the grant.
      secure = nullptr;
    } else if (m_bSocket && !(m_pManager && m_pManager->isLocalAddress(m_address))) {
      log(kPolicyLogWarning, IDS_CONSOLE_POLICY_SOCK_SECURE_ATTR, {finalUrlText(), m_host.c_str()});
    }
  }
  PolicyFileEntry entry;
  if (!secure || strcasecmp(secure, "default") == 0) {
    // By default an https file shuts out insecure requesters; every other kind, socket files
    // included, lets them in.
    entry.m_bAllowInsecure = protocolKind() != 2;
  } else if (strcasecmp(secure, "true") == 0) {
    entry.m_bAllowInsecure = false;
  } else if (strcasecmp(secure, "false") == 0) {
    entry.m_bAllowInsecure = true;
  } else {
    return false;
  }
  if (kind == kGrantHeaders && (!headers || !parseHeaderList(headers, entry.m_headers))) return false;
  if (m_bSocket && (!toPorts || !parsePorts(toPorts, entry.m_ports) || entry.m_ports.empty())) return false;
  const std::string_view pattern = domain;
  // The part after "*." must itself pass as a host name, so "*.10.0.0" is refused.
  const bool wildSuffix =
      pattern.size() > 2 && pattern[0] == '*' && pattern[1] == '.' && isPolicyHostName(pattern.substr(2));
  if (pattern != "*" && !wildSuffix && !isPolicyHostName(pattern) && !isDottedIPv4(pattern)) return false;
  // The entry joins a list only after every check, so a refused element leaves both lists as they
  // were.
  entry.m_domain.assign(pattern);
  (kind == kGrantHeaders ? m_headerGrants : m_access).push_back(std::move(entry));
  return true;
}

bool PolicyFile::grants(int32_t kind, std::string_view requester, bool requesterInsecure,
                        const std::vector<std::string>& headers, int32_t port) const {
  if (port != 0 && !m_bSocket) return false;
  // Needed beside the check in parsePorts, because "*" is stored there without a floor: a file
  // served from port 4000 that lists "*" still cannot open port 80.
  if (m_bSocket && port != 0 && port < 1024 && m_port >= 1024) return false;
  for (const PolicyFileEntry& entry : kind == kGrantHeaders ? m_headerGrants : m_access) {
    if (!entry.m_bAllowInsecure && requesterInsecure) continue;
    if (port != 0) {
      bool listed = false;
      for (const PolicyPortRange& range : entry.m_ports)
        listed = listed || range.m_bAll || (range.m_low <= port && port <= range.m_high);
      if (!listed) continue;
    }
    // One entry must name all the requested headers; two entries naming one each do not add up. An
    // empty header list passes, and access grants ignore the headers.
    bool allNamed = true;
    if (kind == kGrantHeaders) {
      for (const std::string& name : headers) {
        bool named = false;
        for (const std::string& pattern : entry.m_headers) named = named || headerMatches(pattern, name);
        allNamed = allNamed && named;
      }
    }
    if (allNamed && domainMatches(entry.m_domain, requester)) return true;
  }
  return false;
}

void PolicyFile::applySiteControl(const char* value) {
  if (!value) return;
  if (!m_bMaster) {
    log(kPolicyLogWarning, IDS_CONSOLE_POLICY_FILE_SITE_NONMASTER, {finalUrlText()});
    return;
  }
  const int32_t protocol = protocolKind();
  int32_t meta = kMetaPolicyUnset;
  // Values here are case-sensitive, unlike those of the response header.
  if (std::strcmp(value, "all") == 0) {
    meta = kMetaPolicyAll;
  } else if (std::strcmp(value, "by-content-type") == 0) {
    if (protocol != 1 && protocol != 2)
      return log(kPolicyLogError, IDS_CONSOLE_META_POLICY_BAD_BY_TYPE, {finalUrlText()});
    meta = kMetaPolicyByContentType;
  } else if (std::strcmp(value, "by-ftp-filename") == 0) {
    if (protocol != 3) return log(kPolicyLogError, IDS_CONSOLE_META_POLICY_BAD_BY_FTP, {finalUrlText()});
    meta = kMetaPolicyByFtpFilename;
  } else if (std::strcmp(value, "master-only") == 0) {
    meta = kMetaPolicyMasterOnly;
  } else if (std::strcmp(value, "none") == 0) {
    meta = kMetaPolicyNone;
  } else if (std::strcmp(value, "none-this-response") == 0) {
    return log(kPolicyLogError, IDS_CONSOLE_META_POLICY_BAD_THIS_RESPONSE, {finalUrlText()});
  } else {
    return log(kPolicyLogError, IDS_CONSOLE_META_POLICY_FILE_UNKNOWN, {finalUrlText(), value});
  }
  if (!m_pDomain) return;
  SecurityDomain::MetaPolicyRecord& record = m_pDomain->metaPolicy(m_bSocket ? 1 : 0);
  // Site-control only fills an unset record. If a header set "master-only" and the file says
  // "all", "master-only" stays and the clash is logged; records from other sources stay without a
  // message.
  if (record.source == kMetaSourceUnset) {
    record = {meta, kMetaSourceSiteControl};
  } else if (record.source == kMetaSourceHeader && record.value != meta) {
    log(kPolicyLogError, IDS_CONSOLE_META_POLICY_FILE_PREV,
        {value, finalUrlText(), metaPolicyName(record.value)});
  }
}

void PolicyFile::applyMetaPolicyHeader(const char* value, bool* noneThisResponse) {
  const std::string_view text = value ? value : "";
  int32_t found = kMetaPolicyUnset;
  bool unknown = false, ftp = false, conflict = false;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == ' ' || text[i] == '\t' || text[i] == ',') {
      ++i;
      continue;
    }
    // A token runs to the next comma, and blanks are skipped only ahead of it, so "all none" is
    // one unknown token. It is never empty, so the loop always advances.
    const size_t end = std::min(text.find(',', i), text.size());
    const std::string_view token = text.substr(i, end - i);
    i = end;
    int32_t meta = kMetaPolicyUnset;
    if (equalsNoCase(token, "none-this-response")) {
      if (noneThisResponse) *noneThisResponse = true;
    } else if (equalsNoCase(token, "all")) {
      meta = kMetaPolicyAll;
    } else if (equalsNoCase(token, "by-content-type")) {
      meta = kMetaPolicyByContentType;
    } else if (equalsNoCase(token, "master-only")) {
      meta = kMetaPolicyMasterOnly;
    } else if (equalsNoCase(token, "none")) {
      meta = kMetaPolicyNone;
    } else if (equalsNoCase(token, "by-ftp-filename")) {
      ftp = true;
    } else {
      unknown = true;
    }
    // Tokens that carry no usable policy take no part in the conflict test: "none-this-response,
    // all" sets the flag and still finds "all".
    if (meta == kMetaPolicyUnset) continue;
    if (found != kMetaPolicyUnset && found != meta) conflict = true;
    // Among conflicting tokens the highest enum value wins: "all, master-only" logs a conflict and
    // yields 4, master-only. This depends on the numbering of MetaPolicy.
    found = std::max(found, meta);
  }
  if (unknown)
    log(kPolicyLogError, IDS_CONSOLE_META_POLICY_HDR_UNKNOWN, {finalUrlText(), value ? value : ""});
  if (ftp) log(kPolicyLogError, IDS_CONSOLE_META_POLICY_HDR_FTP, {finalUrlText()});
  if (conflict) log(kPolicyLogError, IDS_CONSOLE_META_POLICY_HDR_CONFLICT, {finalUrlText()});
  if (found == kMetaPolicyUnset || !m_pDomain) return;
  SecurityDomain::MetaPolicyRecord& record = m_pDomain->metaPolicy(0);
  // An equal value is stored again so that the header becomes its source, which later calls treat
  // differently.
  if (record.source == kMetaSourceUnset || record.value == found) {
    record = {found, kMetaSourceHeader};
    return;
  }
  // Read before the record, held by reference, is overwritten; afterwards the message would name
  // the new value.
  const char* previous = metaPolicyName(record.value);
  // A value from an earlier header gives way only to a higher one, so "none" (5) survives a later
  // "all" (1). A value from any other source is replaced either way, and the message is logged in
  // both cases.
  if (!(record.source == kMetaSourceHeader && found < record.value)) record = {found, kMetaSourceHeader};
  log(kPolicyLogError, IDS_CONSOLE_META_POLICY_HDR_PREV, {value ? value : "", finalUrlText(), previous});
}

}  // namespace player
