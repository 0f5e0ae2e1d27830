// PolicyFile: one cross-domain policy file of the player - the URL it was
// asked for and read from, the scope of URLs it speaks for, its load state
// and the grants it holds (data access and request headers, with port
// ranges for socket files). Beside it the free rules that policy files go
// by: scopes, the host's default file, xmlsocket URLs, content types and the
// names of meta-policies.
//
// Invariants: a file's grants are all or nothing - a text that fails to
// read leaves both grant lists empty, never a part of them. The file is a
// collector root over its own memory, so its domain stays alive while it
// lives; its destructor deletes the requests still waiting on it, each
// exactly once. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gc/roots/GCRoot.h"
#include "platform/sockets/PlatformSocketAddress.h"

namespace gc {
class GC;
}

namespace player {

struct PolicyFileManager;
class SecurityCallbackData;
class SecurityDomain;

// Meta-policy values; the domain keeps one for HTTP-type files and one for
// socket files, each with its source.
enum MetaPolicy : int32_t {
  kMetaPolicyUnset = 0,
  kMetaPolicyAll = 1,
  kMetaPolicyByContentType = 2,
  kMetaPolicyByFtpFilename = 3,
  kMetaPolicyMasterOnly = 4,
  kMetaPolicyNone = 5,
};
enum MetaPolicySource : int32_t {
  kMetaSourceUnset = 0,
  kMetaSourceNoHeaders = 1,  // the platform gave no response headers
  kMetaSourceDefault = 2,
  kMetaSourceContentType = 3,  // implied by the master file's content type
  kMetaSourceHeader = 4,       // an X-Permitted-Cross-Domain-Policies header
  kMetaSourceSiteControl = 5,  // the master file's site-control element
};
// "all" ... "none"; "" for any other value.
const char* metaPolicyName(int32_t value);

// Load states.
enum PolicyFileState : int32_t {
  kPolicyKnown = 0,      // not requested yet
  kPolicyLoading = 1,    // or loaded and waiting for the host's master file
  kPolicyFailed = 2,     // may be requested again 10 s after the failure
  kPolicyRefused = 3,    // invalid, wrong type, forbidden or redirected away
  kPolicyDuplicate = 4,  // another file already stands for it
  kPolicyLoaded = 5,     // socket file read; its requests are answered next pass
  kPolicyInForce = 6,
};

// Message levels and the identifiers of the policy-file log, numbered as
// the host's console string table numbers them.
enum PolicyLogLevel : int32_t { kPolicyLogOk = 0, kPolicyLogWarning = 2, kPolicyLogError = 3 };
enum PolicyMessage : int32_t {
  IDS_CONSOLE_NO_POLICY_FILE = 55,
  IDS_CONSOLE_BAD_POLICY_FILE = 56,
  IDS_CONSOLE_GOOD_POLICY_FILE = 60,
  IDS_CONSOLE_BAD_POLICY_FILE_TYPE = 61,
  IDS_CONSOLE_NO_POLICY_FILE_TYPE = 62,
  IDS_CONSOLE_POLICY_FILE_NO_HEADERS = 63,
  IDS_CONSOLE_POLICY_FILE_REDIRECT = 64,
  IDS_CONSOLE_POLICY_FILE_CROSS_DOMAIN = 65,
  IDS_CONSOLE_META_POLICY_HDR_UNKNOWN = 67,
  IDS_CONSOLE_META_POLICY_HDR_FTP = 68,
  IDS_CONSOLE_META_POLICY_HDR_CONFLICT = 69,
  IDS_CONSOLE_META_POLICY_HDR_PREV = 70,
  IDS_CONSOLE_POLICY_FILE_NONE_THIS_RSP = 71,
  IDS_CONSOLE_POLICY_FILE_SITE_NONMASTER = 72,
  IDS_CONSOLE_META_POLICY_BAD_BY_TYPE = 73,
  IDS_CONSOLE_META_POLICY_BAD_BY_FTP = 74,
  IDS_CONSOLE_META_POLICY_BAD_THIS_RESPONSE = 75,
  IDS_CONSOLE_META_POLICY_FILE_UNKNOWN = 76,
  IDS_CONSOLE_META_POLICY_FILE_PREV = 77,
  IDS_CONSOLE_META_POLICY_DEFAULT = 78,
  IDS_CONSOLE_SOCKET_SAME_HOST_HIGH_PORT = 79,
  IDS_CONSOLE_POLICY_FILE_SOCK_TIMEOUT = 80,
  IDS_CONSOLE_META_POLICY_IMPLICIT = 81,
  IDS_CONSOLE_META_POLICY_REJECT = 82,
  IDS_CONSOLE_POLICY_FILE_TOO_BIG = 83,
  IDS_CONSOLE_MASTER_SELF_INVALIDATED = 84,
  IDS_CONSOLE_POLICY_FILE_BAD_PORT_SPEC = 85,
  IDS_CONSOLE_POLICY_FILE_BAD_ALLOW = 86,
  IDS_CONSOLE_REQUEST_ALLOWED_BY_POLICY = 87,
  IDS_CONSOLE_REQUEST_DENIED_NO_POLICY = 88,
  IDS_CONSOLE_SOCKET_UNAVAILABLE = 89,
  IDS_CONSOLE_POLICY_BAD_SECURE_ATTR = 91,
  IDS_CONSOLE_POLICY_SOCK_SECURE_ATTR = 92,
  IDS_CONSOLE_POLICY_REASON_DATA = 93,
  IDS_CONSOLE_POLICY_REASON_HEADERS = 94,
};

// Grant kinds.
enum PolicyGrantKind : int32_t { kGrantAccess = 0, kGrantHeaders = 1 };

struct PolicyPortRange {
  bool m_bAll = false;
  int32_t m_low = 0;
  int32_t m_high = 0;
};

struct PolicyFileEntry {
  std::string m_domain;  // the pattern as written
  bool m_bAllowInsecure = false;
  std::vector<std::string> m_headers;    // header grants only
  std::vector<PolicyPortRange> m_ports;  // socket files only
};

class PolicyFile : public gc::GCRoot {
 public:
  // A URL file (socket false) or a socket file for the URL, in state 0;
  // its scope and master flag come from the URL. The root is the
  // collector's given, else the manager's player's.
  PolicyFile(PolicyFileManager* manager, SecurityDomain* domain, const char* url, bool socket,
             gc::GC* collector = nullptr);
  ~PolicyFile() override;

  // Reads a loaded text (NUL-terminated) into the grant lists; false, with
  // both lists empty, when the text is no valid policy file.
  bool parse(const char* text);
  // Validates the attribute values of one allow element (any may be null)
  // and appends the grant; false when refused.
  bool addGrant(int32_t kind, const char* domain, const char* secure, const char* headers,
                const char* toPorts);
  // The permitted-cross-domain-policies value of site-control.
  void applySiteControl(const char* value);
  // The value of a meta-policy response header; *noneThisResponse is set
  // by "none-this-response".
  void applyMetaPolicyHeader(const char* value, bool* noneThisResponse);
  // Whether a grant of the kind lets the requester (host text, or "*" for
  // local-with-network content) in: with its header names (kind 1) and
  // the port (0 for URL requests).
  bool grants(int32_t kind, std::string_view requester, bool requesterInsecure,
              const std::vector<std::string>& headers, int32_t port) const;
  // Whether this file speaks for the URL.
  bool covers(const char* url) const;
  // 1 http, 2 https, 3 ftp, 0 any other scheme, 4 every socket file.
  int32_t protocolKind() const;

  // The final URL once known (else the asked URL), for messages.
  const char* finalUrlText() const { return (m_finalUrl.empty() ? m_url : m_finalUrl).c_str(); }
  // Recomputes scope and master flag from the final URL (or the URL); the
  // domain points at the file while it is its host's master.
  void recomputeScope();
  bool hasGrants() const { return !m_access.empty() || !m_headerGrants.empty(); }

  // The content-type rule: acceptable types, and the two that imply
  // "by-content-type".
  static bool acceptableContentType(std::string_view type);
  static bool crossDomainContentType(std::string_view type);
  // The early test of a socket answer's beginning (NUL-terminated): 1 it
  // opens a cross-domain-policy element, -1 it cannot be a policy file, 0
  // not enough bytes to tell.
  static int32_t prefixVerdict(const char* text);

  PolicyFileManager* m_pManager;
  SecurityDomain* m_pDomain;
  std::string m_scope;
  std::string m_url;
  std::string m_finalUrl;
  std::string m_contentType;
  bool m_bMaster = false;
  bool m_bExplicit = false;
  bool m_bSocket = false;
  std::string m_host;
  net::PlatformSocketAddress m_address;
  int32_t m_port = 0;
  // The socket fetch while loading (owned by the fetcher).
  void* m_pSocket = nullptr;
  int32_t m_failReason = 0;
  bool m_bTimeoutEnabled = false;
  int32_t m_connectStartTime = 0;
  bool m_bTimedOut = false;
  int32_t m_state = kPolicyKnown;
  int32_t m_failTime = 0;
  SecurityCallbackData* m_pFirstWaiting = nullptr;
  SecurityCallbackData* m_pLastWaiting = nullptr;
  std::vector<PolicyFile*> m_dependents;  // files of the host that wait for this master
  std::vector<PolicyFileEntry> m_access;
  std::vector<PolicyFileEntry> m_headerGrants;
  PolicyFile* m_pNext = nullptr;

 private:
  void log(int32_t level, int32_t id, std::initializer_list<const char*> arguments) const;
  bool parsePorts(const char* text, std::vector<PolicyPortRange>& out) const;
};

// The scope of a policy file URL (new text).
std::string policyScopeOf(const char* url);
// Mode 0: the host's master URL of an HTTP-type URL; 1: the master socket
// URL (port 843) of an xmlsocket URL; 2: the URL itself; 3: the http master
// URL of an xmlsocket URL's host; other modes "".
std::string defaultPolicyUrl(const char* url, int32_t mode);
// "xmlsocket://" host ':' port, with a valid host and a port of 1..65535.
bool parseXmlSocketUrl(const char* text, std::string* host, int32_t* port);
// The loose host-name test and the dotted IPv4 test of grant domains.
bool isPolicyHostName(std::string_view text);
bool isDottedIPv4(std::string_view text);

}  // namespace player
