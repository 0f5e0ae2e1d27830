// The connection URL rules: which protocol a connection URL names, and the
// completion of relative connection URLs against the movie's own URL.
//
// Invariant: completion only ever adds a scheme's "//", a host, a port or a
// directory in front of what the script gave; a media URL that names
// neither a slash nor a port before its application path is refused, never
// guessed.
#pragma once

#include <cstdint>
#include <string>

#include "player/url/UrlResolution.h"

namespace net {

// The transport's protocol kind of a connection URL: the first of "rtmp:",
// "rtmfp:", "rtmpt:", "rtmps:" (any letter case) that starts the text,
// else remoting over HTTP.
int32_t connectionProtocolKind(const std::string& url);

// Completes url in place against base (the movie's URL): a single-slash
// media URL takes the movie's host ("localhost" from a file), a port-only
// form the host in front of the port, a bare relative name the movie's
// directory over "http:". False when it cannot be completed.
bool resolveConnectionUrl(UrlResolution& url, const UrlResolution& base);

}  // namespace net
