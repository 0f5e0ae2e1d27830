// The player's version as content reads it: the classic "$version" text,
// the capabilities' "version" and the server string's V value. Everything
// that prints the version uses this one constant.
#pragma once

namespace player {

// The platform word, a space and four numbers joined by commas.
inline constexpr const char kPlayerVersionText[] = "IOS 10,1,50,459";

}  // namespace player
