// The style sheet's readers of content text: the CSS rules of parseCSS,
// a font-family list and a "#RRGGBB" colour. They work on UTF-8 bytes and
// know nothing of script objects: the StyleSheet natives turn their
// results into style objects and Strings.
//
// Invariant: every reader stops at the end of its text in every state (in
// a comment, a quoted name, a selector, a name or a value) and never reads
// past it; a syntax error makes the whole rule text answer nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// One rule: its selectors' keys (A to Z lower-cased) and its declarations
// as (key, value) pairs in text order. Each selector gets its own style
// object holding every declaration of the rule.
struct CssRule {
  std::vector<std::string> selectors;
  std::vector<std::pair<std::string, std::string>> declarations;
};

// At most this many selectors share one rule; one more fails the text.
inline constexpr int32_t kCssMaxSelectors = 16;

// The rules of the text in order (a later rule with a selector of an
// earlier one replaces its style); nothing on a syntax error. Declaration
// keys keep what lies between the name and the colon, and each "-" that is
// followed by a character is dropped and that character upper-cased when
// it is a to z ("font-family" gives "fontFamily"); values run to ";", "}",
// LF or CR, trailing blanks included.
std::optional<std::vector<CssRule>> readCssRules(std::string_view text);

// The comma-separated font names, "sans-serif", "serif" and "mono" (in any
// ASCII case) written as "_sans", "_serif" and "_typewriter", joined by ","
// with no blank; nothing when no name is left.
std::optional<std::string> readCssFontFamily(std::string_view text);

// "#" and up to six hexadecimal digits, then only white space; any other
// text is 0. Short forms are not expanded ("#fff" is 0xFFF).
uint32_t readCssColor(std::string_view text);

}  // namespace velmora
