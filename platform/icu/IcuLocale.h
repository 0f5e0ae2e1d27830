// Locale identifiers through ICU: the canonical form of an identifier as the
// user or the system writes it ("en-us", "pt_BR.UTF-8", "de_DE@euro").
//
// Invariant: no state; the result is ICU's canonical identifier with "_"
// between the parts and any POSIX charset suffix dropped.
#pragma once

#include <string>

namespace platform::icu {

// False when ICU cannot canonicalise the text (null, or an overlong result).
bool canonicalizeLocale(const char* identifier, std::string& out);

}  // namespace platform::icu
