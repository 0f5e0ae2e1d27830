// The text coders of the global functions: escape and unescape (the %XX
// and %uXXXX forms of 16-bit units) and the four URI coders (UTF-8 bytes as
// %XX, with or without the reserved characters kept).
//
// Invariant: every coder reads only the view's units and appends to the
// output; the URI coders report malformed input by returning false, and the
// output then holds no usable result.
#pragma once

#include <string>

#include "base/TextView.h"

namespace base {

// Units outside * + - . / @ _ and the letters and digits become "%XX"
// (below 256) or "%uXXXX", with upper-case digits.
std::u16string escapeText(TextView text);
// The reverse: "%uXXXX" (five characters after "%" at least) and "%XX" give
// their unit; any other "%" stays as it is.
std::u16string unescapeText(TextView text);

// encodeURI (component false: the reserved characters # $ & + , / : ; = ?
// @ are kept) and encodeURIComponent. False for a lone surrogate.
[[nodiscard]] bool encodeUriText(TextView text, bool component, std::u16string& out);
// decodeURI (component false: an escaped reserved character stays escaped)
// and decodeURIComponent. False for a cut or malformed escape, a bad or
// over-long UTF-8 form and a value above U+10FFFF.
[[nodiscard]] bool decodeUriText(TextView text, bool component, std::u16string& out);

}  // namespace base
