// Small pure rules of the player that several parts share: the classic
// number-to-word conversion, the window-name, URL and command prefixes, the
// lenient Boolean text of settings and the navigation prefix lists by
// sandbox kind. Nothing here holds state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "player/util/ScriptNumberFormat.h"

namespace player {

// NaN and the infinities give 0; otherwise the magnitude floored, the sign
// put back and the value reduced modulo 2^32 (negative results raised by
// 2^32), taken as 32 bits.
uint32_t scriptNumberToInt32(double value);

// The classic text of a number in 16-bit characters, the same text that
// formatScriptNumber writes (15 significant digits, the shortest form);
// returns its length, the text ends in a 0 unit.
size_t numberToClassicText(double value, char16_t (&out)[kScriptNumberTextSize]);

// The empty name, "_self", "_parent" and "_top", in any case.
bool isSameWindowName(const char* name);
// "http://", "https://", "ftp://" or "rtmp://" at the start, in any case.
bool isNetworkUrl(const char* url);
// "Print:" or "PrintAsBitmap:" at the start, in any case.
bool isPrintCommand(const char* command);
// A leading decimal number (trailing text allowed) is true when not 0;
// otherwise "true" and "yes" in any case.
bool parseBooleanText(const char* text);

// The prefixes that a sandbox kind (0 to 5) may navigate to, from the first
// or the second table; an empty span for a kind without a list. "*" stands
// for every URL.
std::span<const char* const> navigationPrefixes(int32_t sandboxKind, bool secondTable);
// True when the list of the kind holds "*" or a prefix of the resolved URL
// (in any case); false for a kind without a list.
bool urlMatchesNavigationPrefixes(const char* resolvedUrl, int32_t sandboxKind, bool secondTable);

}  // namespace player
