// The byte escapes of escapeMultiByte and unescapeMultiByte over UTF-8
// text: ASCII letters and digits pass, every other byte is "%" and two
// upper-case hexadecimal digits; decoding takes either case and drops a
// malformed escape ("%" and the bad digit, or "%" and both digits when the
// second is bad) without reading past the text.
//
// With the player's use-code-page flag on, text is taken in the system code
// page: escaping first makes sure the text is UTF-8 (movies above version
// 5), and decoding converts each run of escaped bytes (movies below version
// 10) or the whole result (10 and above) from the code page to UTF-8. Zero
// bytes pass through those conversions unchanged, so nothing after one is
// lost.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velmora {

// Where decoding applies the system code page.
enum class MultiByteCodePage : uint8_t { kNone, kRuns, kWhole };

// The code-page modes of the calling movie: escaping's ensure-UTF-8 step,
// and decoding's mode.
bool multiByteEnsuresUtf8(bool useCodePage, int32_t movieVersion);
MultiByteCodePage multiByteCodePage(bool useCodePage, int32_t movieVersion);

std::string escapeMultiByteText(std::string_view utf8, bool ensureUtf8 = false);
std::string unescapeMultiByteText(std::string_view text,
                                  MultiByteCodePage codePage = MultiByteCodePage::kNone);

}  // namespace velmora
