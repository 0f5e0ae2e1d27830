// The break-opportunity tests of the text-field engine: between two
// adjacent UTF-16 units by the CJK sets of opening and closing punctuation
// and the digit prefixes and postfixes (Western units break only at spaces
// and hyphens), and between two codes of the system's double-byte code page
// by that page's own sets.
#pragma once

#include <cstdint>

namespace text {

// Below U+0500, U+0530-U+05FF and U+1E00-U+22FF: broken only at spaces and hyphens.
bool isWesternUnit(char16_t unit);
bool canBreakUnicode(char16_t prev, char16_t next);
// Codes of the code page: single bytes below 0x100, double-byte codes high
// byte first. The code-page sets apply only to a Shift-JIS font on a
// double-byte system code page.
bool canBreakCodePage(uint16_t prev, uint16_t next, bool fontIsShiftJis, bool systemIsDoubleByte);
// The dispatchers: code-page text unless unicode; two Western units break
// at a space or hyphen on either side (canBreakBeforeSpace: a hyphen only
// before the break).
bool canBreakBetween(uint16_t prev, uint16_t next, bool unicode, bool fontIsShiftJis,
                     bool systemIsDoubleByte);
bool canBreakBeforeSpace(uint16_t prev, uint16_t next, bool unicode, bool fontIsShiftJis,
                         bool systemIsDoubleByte);
// The system code page is a double-byte East Asian one (its lead bytes).
bool systemCodePageIsDoubleByte();

}  // namespace text
