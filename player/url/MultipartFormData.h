// The check that runs before a POST request goes out: may its body be a
// multipart form-data upload that carries a file? Everything is decided by
// regular expressions over the Content-Type value and the body bytes
// (player/util's PatternText), each scan bounded by that layer's match
// and depth limits.
//
// Invariant: the answer is 0 only when the body certainly carries no file
// (not multipart, empty, or well formed with plain form fields only); every
// malformed structure and every regular-expression error answers 1. Bodies
// may hold any bytes, NUL included: lengths are always given.
#pragma once

#include <cstdint>

#include "player/util/PatternText.h"

namespace net {

// 0: no file in the body; 1: a possible file upload.
int32_t parseMultipartFormData(const char* contentType, const uint8_t* body, int32_t bodyLength);

// The boundary parameter of a Content-Type value into *boundary: 1 found, 0
// no acceptable parameter, negative on an error.
int32_t extractMultipartBoundary(const char* contentType, platform::fpcre_string* boundary);
// 1 when every line break of the text is CR LF, 0 otherwise, negative on an error.
int32_t hasOnlyCrlfLineBreaks(const char* text, int32_t length);
// The delimiters of a body with the boundary (escaped for patterns, and as
// it is): 1 valid, 0 invalid, negative on an error.
int32_t checkMultipartDelimiters(const char* body, int32_t length, const char* escapedBoundary,
                                 const platform::fpcre_string& boundary);
// The headers of one part: 1 acceptable, 0 not, negative on an error.
int32_t checkMultipartPartHeaders(const char* part, int32_t length);

}  // namespace net
