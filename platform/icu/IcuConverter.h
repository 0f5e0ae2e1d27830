// Charset conversions through ICU's converters: bytes in a named charset to
// UTF-16 and back. The callers pick the charset names; this file only opens
// a converter by name and runs it over the whole text.
//
// Invariant: a converter is opened and closed within one call, so the
// functions keep no state and may run on any thread. Encoding never fails
// for want of a mapping: a character the charset lacks (a lone surrogate
// included) becomes "?".
#pragma once

#include <string>
#include <string_view>

namespace platform::icu {

// Whether a converter of that name (or alias) exists.
bool charsetExists(const char* charset);
// Decodes the bytes; false when the charset does not open or the text is
// too long for ICU (2^31 - 1 bytes). Bytes without a mapping become the
// charset's substitution character (U+FFFD or U+001A).
bool decodeCharset(const char* charset, std::string_view bytes, std::u16string& out);
// Encodes the units; false when the charset does not open or the text is
// too long.
bool encodeCharset(const char* charset, std::u16string_view units, std::string& out);

}  // namespace platform::icu
