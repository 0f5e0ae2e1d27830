// Unicode normalisation of UTF-8 text through ICU, for the names the file
// manager hands back: the platform's file systems may store a name in
// decomposed form, and the player compares names in composed form (NFC).
#pragma once

#include <string>
#include <string_view>

namespace platform::icu {

// The canonical composition (NFC) of the text into out; false, with out
// unchanged, when the text is not well-formed UTF-8.
bool normalizeToNfc(std::string_view utf8, std::string& out);

}  // namespace platform::icu
