// The URL rules of the security layer: whether content may use a URL at all
// (classifyUrlProtocol), whether a URL runs script (isScriptingUrl), whether
// a movie may script the page around the player (checkSandboxAccess), and
// the reduction of URLs to the domain text that same-domain comparisons use.
//
// Invariants: nothing here raises; refusals are codes or false. Texts come
// from content: the scheme tests read the scheme after percent-decoding
// until stable and without white space or controls, so an escaped or split
// scheme is judged as the scheme it spells; the in-place reduction only
// ever shortens its text. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "player/security/PlayerSecurity.h"
#include "player/url/UrlResolution.h"

namespace player {

class PlayerSecurity;
class SecurityContext;
class SecurityContextTable;

// Results of classifyUrlProtocol; 1 is the only one that lets the request go on.
enum UrlClassification : int32_t {
  kUrlNotUsable = 0,
  kUrlAllowed = 1,
  kUrlLocalResourceRefused = 5,
  kUrlLocalWithFileRefused = 6,
  kUrlBadScheme = 7,
  kUrlNetworkingOff = 8,
  kUrlPortBlocked = 9,
  kUrlScriptingRefused = 10,
  kUrlNeedsUserAction = 11,
};

// Request kinds of classifyUrlProtocol.
enum UrlRequestKind : int32_t {
  kRequestData = 1,        // URL streams, sounds, media connections, variables
  kRequestMovie = 2,       // loaders, imported libraries, loadMovie
  kRequestNavigation = 5,  // a host window: the only kind that may run script
};

// Reasons of the debugger's load notice.
inline constexpr int32_t kLoadReasonScripting = 95;
inline constexpr int32_t kLoadReasonLocalFile = 50;
inline constexpr int32_t kLoadReasonLocalFileNetwork = 51;

// Allow-script-access modes of the outbound matrix.
enum ScriptAccessMode : int32_t {
  kScriptAccessSameDomain = 0,
  kScriptAccessAlways = 1,
  kScriptAccessNever = 2
};

bool beginsWithIgnoringCase(const char* text, const char* prefix);
// One pass of percent decoding; a "%" without two hexadecimal digits stays.
std::string decodePercentEscapes(const char* text);

// The scheme text as content means it: percent escapes decoded until the
// text is stable, white space and control characters dropped.
std::string decodedSchemeText(const char* url);

bool isScriptingUrl(const char* url);
// Does the text begin with the name of a mounted volume? The phone has
// none: always false.
bool isVolumeName(const char* text);

int32_t classifyUrlProtocol(SecurityContextTable& table, const char* url, SecurityContext* requester,
                            PlayerSecurity* player, int32_t requestKind, bool needsUserAction);
inline int32_t classifyUrlProtocol(SecurityContextTable& table, const char* url, SecurityContext* requester,
                                   CorePlayer* player, int32_t requestKind, bool needsUserAction) {
  return classifyUrlProtocol(table, url, requester, securityOf(player), requestKind, needsUserAction);
}

// May the movie script its host page? Relaxed: the matrix is not read.
bool checkSandboxAccess(PlayerSecurity* player, SecurityContext* movie, bool relaxed);
inline bool checkSandboxAccess(CorePlayer* player, SecurityContext* movie, bool relaxed) {
  return checkSandboxAccess(securityOf(player), movie, relaxed);
}
// The player's allow-script-access setting as a matrix mode.
int32_t scriptAccessMode(const PlayerSecurity* player);
inline int32_t scriptAccessMode(const CorePlayer* player) { return scriptAccessMode(securityOf(player)); }

// Reduces a URL in place to its domain text: the host of a network URL
// (or of a host-bearing path), without port, path or user information;
// not exact, a name of three labels or more loses its first label.
void reduceUrlToDomain(char* url, bool exact);
std::string reducedDomain(const char* url, bool exact);
bool sameDomain(const char* a, const char* b, bool exact);
// False unless the URL is a network URL (or a host-bearing path); else
// sameDomain with the domain's URL.
bool hostMatches(const char* url, const char* domainUrl, bool exact);
// Does the text begin (ignoring case) with one of the network prefixes?
bool hasNetworkPrefix(const char* url);

// Every escape decoded, one trailing "/" dropped, default ports folded.
void normalizeUrl(PlumoString& out, const char* url);
bool urlsDiffer(const char* a, const char* b);
bool isPrivateIPv4Address(const char* text);
// The scheme with its ":" when it has only letters, "+" and "-"; else "http:".
std::string urlSchemeOf(const char* url);

}  // namespace player
