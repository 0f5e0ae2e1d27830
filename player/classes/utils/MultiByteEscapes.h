// The byte escapes of escapeMultiByte and unescapeMultiByte over UTF-8
// text: ASCII letters and digits pass, every other byte is "%" and two
// upper-case hexadecimal digits; decoding takes either case and drops a
// malformed escape ("%" and the bad digit, or "%" and both digits when the
// second is bad) without reading past the text.
#pragma once

#include <string>
#include <string_view>

namespace velmora {

std::string escapeMultiByteText(std::string_view utf8);
std::string unescapeMultiByteText(std::string_view text);

}  // namespace velmora
