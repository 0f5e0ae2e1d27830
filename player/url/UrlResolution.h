// UrlResolution: the parsed form of one URL (protocol code, the legacy and
// the correct host and port, the path), and the URL text rules the player
// leans on: local paths to "file:" URLs, joining a relative URL to a base,
// the server root, default ports, ".." folding and the test for a path that
// climbs above its root. Everything is text processing on 8-bit text; no
// input or output happens here.
//
// Invariants: a record's texts are owned copies; the host "emptied" (no
// buffer) differs from a host parsed as empty text, and isAbsolute reads that
// difference. Security decisions compare comparisonHost(), never the legacy
// m_host, which keeps user information. Nothing here writes into a fixed
// buffer: URLs come from movies, scripts and redirects.
#pragma once

#include <cstdint>

#include "player/util/PlumoString.h"

namespace player {
class SecurityContext;
}

namespace net {

using player::PlumoString;

// Protocol codes of m_protocol.
enum UrlProtocol : int32_t {
  kProtocolHttp = 0,  // http:// and https://
  kProtocolFtp = 1,
  kProtocolFile = 2,          // also the code of a new record
  kProtocolRtmp = 3,          // rtmp, rtmpt, rtmps, rtmfp
  kProtocolNetworkShare = 4,  // a path of two slashes and a public IP address
  kProtocolApp = 5,           // app:/
  kProtocolAppStorage = 6,    // app-storage:/
};

class UrlResolution {
 public:
  UrlResolution() = default;
  UrlResolution(const UrlResolution& other) { assign(other); }
  UrlResolution& operator=(const UrlResolution& other) { return assign(other); }
  UrlResolution& assign(const UrlResolution& other);

  // Rebuilds the record from the text, joined to the base when there is one
  // and againstBase is set, and parses it.
  void resolve(const char* text, const UrlResolution* base, bool againstBase);
  // Rebuilds the record from canonicalizeUrl of the text (a local path
  // becomes a "file:" URL) and parses it.
  void resolvePath(const char* text, int utf8, bool keepQuerySeparators);
  // Fills every member from m_url.
  void parse();

  bool isAbsolute() const;
  // The host that location comparisons and security decisions use.
  const PlumoString& comparisonHost() const;
  // For http and https: the scheme and authority plus '/', resolved into out.
  bool serverRoot(UrlResolution& out) const;
  // The domain text ("local" for file URLs) into out; answers whether the
  // domain is to be compared exactly.
  bool domainName(PlumoString& out, player::SecurityContext* requester, bool exact) const;
  void convertToUtf8(bool markDone);
  void convertCodePageToUtf8(bool markDone);

  PlumoString m_url;
  PlumoString m_host;
  PlumoString m_correctHost;
  PlumoString m_path;
  int32_t m_port = 80;
  int32_t m_correctPort = 80;
  int32_t m_protocol = kProtocolFile;
  bool m_formatConversionDone = false;

 private:
  void reset();
  // The host and port parses of step 4: the correct one when `correct`,
  // then the legacy one, and the path after it.
  void parseNetworkLocation(const char* afterScheme, bool correct);
  void parseFilePath(const char* afterScheme);
  void checkNetworkShare();
  // The path of an "app:/" or "app-storage:/" URL; a path that could leave
  // its folder is refused (emptied).
  void setFolderPath(const char* path);
};

void canonicalizeUrl(const char* text, PlumoString& out, int utf8, bool keepQuerySeparators);
// New text from systemNew (free it with systemDelete); a null base is empty.
char* resolveRelativeUrl(const char* base, const char* rel, bool fold);
// Both answer the position after host and port; port -1 when none is given.
const char* parseHostPort(const char* text, PlumoString& host, int32_t& port);
const char* parseAuthority(const char* text, PlumoString& host, int32_t& port);
void stripDefaultPort(const char* text, PlumoString& out);
// New copy (from systemNew) without surrounding blanks and with each space
// as "%20"; null when the pointer or its text is null.
char* trimAndEscapeSpaces(const char* const* text);
bool normalizeLocalUrl(const char* url, PlumoString& out);
bool normalizeDotSegments(const char* url, PlumoString& out);
bool pathClimbsAboveRoot(const char* path, bool stopAtQuery);
void unescapeDotsAndSlashes(const char* text, PlumoString& out);

}  // namespace net
