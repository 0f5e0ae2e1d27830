// The classic side of the request header builder: the custom headers of a
// classic array-like object (name, value, name, value, ...) handed to
// player/url's buildRequestHeaderText. The send-and-load natives call it
// without errors and filter; the URL request with both.
//
// Invariant: only string elements are header texts; a pair with any other
// element, and a trailing name without a value, is skipped.
#pragma once

#include "player/url/RequestHeaderText.h"

namespace classic {

class ScriptObject;

// New text (systemNew) as net::buildRequestHeaderText gives it; headers may
// be null. At most the first 65536 elements are read.
char* buildRequestHeaderText(const char* contentType, ScriptObject* headers, net::RequestHeaderErrors* errors,
                             net::CHTTPHeaderFilter* filter, bool* contentTypeSet);

}  // namespace classic
