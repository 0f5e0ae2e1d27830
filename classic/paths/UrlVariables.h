// URL-encoded variable text ("name=value&name2=value2", as loadVariables
// and the movie's start-up variables bring it) decoded into names and
// values: "+" is a space, "%" and two hexadecimal digits a byte, runs of
// escaped bytes code-page text when asked, raw UTF-8 copied whole.
//
// Invariant: the decoders work on the text's own bounds (a view, never the
// terminating NUL), so any bytes (a final "%", "%00", cut UTF-8, bodies of
// many megabytes) give bounded work and no read past the end; every
// position and length is 64-bit.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace player {
class ScriptThread;
}

namespace classic {

class ScriptObject;
class TargetPaths;

struct UrlDecodeOptions {
  int32_t movieVersion = 10;
  // Runs of escaped bytes are system code-page text, converted to UTF-8.
  bool codePage = false;
  // "+" stays "+", and escaped "+", "&", "%" and "=" stay escaped.
  bool keepReserved = false;
  // An escaped zero byte stays as its three characters "%00" (always from
  // movie version 9); otherwise it ends the text the token gives.
  bool keepZeroEscape = false;
  // A value runs to the next "&"; a name stops at "=" too.
  bool isValue = false;
};

// Decodes one name or value starting at `position` into `out` (UTF-8, or
// the text as it was for bytes that are no UTF-8), up to "=" (names only),
// "&" or the end, neither consumed. A "%" without two hexadecimal digits
// ends the token's text; the token still runs to its separator. Returns
// the position after the token.
size_t decodeUrlEncodedToken(std::string_view text, size_t position, std::string& out,
                             const UrlDecodeOptions& options);

// Whether the text asks for code-page decoding itself: "useCodepage", one
// more character and "true" (looked for only when onlyWhenEscaped is clear
// or the text holds a "%").
bool asksForCodePage(std::string_view text, bool onlyWhenEscaped);

// Splits the text at "&" into pairs and each pair at its first "=", decodes
// both and hands every pair with a non-empty name to `store`, in order.
// Code-page decoding when codePage is set or the text asks for it.
void decodeUrlVariablePairs(std::string_view text, bool codePage, int32_t movieVersion, bool onlyWhenEscaped,
                            const std::function<void(const std::string&, const std::string&)>& store);

// Every pair as a variable of the target (a timeline's variables go
// through the paths, so a bound text field follows), and, when a script
// target is given, as a string property of it too.
void decodeUrlVariables(TargetPaths& paths, ScriptObject* target, std::string_view text, bool codePage,
                        int32_t movieVersion, bool onlyWhenEscaped, ScriptObject* scriptTarget);

}  // namespace classic
