// The style sheets' readers of content text, for the script StyleSheet
// class and the classic StyleSheet natives alike: the CSS rules of
// parseCSS, a font-family list and a "#RRGGBB" colour (one colour rule
// each: the two layers read colours differently). They work on UTF-8
// bytes and know nothing of script objects: the callers turn their
// results into style objects and strings.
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

namespace text {

// How one layer reads. The script's sheets lower-case selector keys and
// take a selector that the text ends after; classic sheets keep the keys
// as written and fail on that, and from version 8 also skip comments
// before a declaration's name, where a "}" then ends the block. In a font
// list a quoted name followed by a stray word ends the list: the script's
// reader keeps that name, the classic one drops it.
struct CssDialect {
  bool classic = false;
  bool commentsBeforeNames = false;
};

// One rule: its selectors' keys (A to Z lower-cased for the script) and its declarations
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
std::optional<std::vector<CssRule>> readCssRules(std::string_view text, CssDialect dialect = {});

// The comma-separated font names, "sans-serif", "serif" and "mono" (in any
// ASCII case) written as "_sans", "_serif" and "_typewriter", joined by ","
// with no blank; nothing when no name is left.
std::optional<std::string> readCssFontFamily(std::string_view text, CssDialect dialect = {});

// "#" and up to six hexadecimal digits, then only white space; any other
// text is 0. Short forms are not expanded ("#fff" is 0xFFF).
uint32_t readCssColor(std::string_view text);

// The classic colour: "#" and exactly six hexadecimal digits, nothing
// before or after; nothing for any other text.
std::optional<uint32_t> readClassicCssColor(std::string_view text);

}  // namespace text
