// The player's version as content reads it: the classic "$version" text,
// the capabilities' "version" and the server string's V value. Content
// compares the platform word and the major version, so "IOS" and 10 stay;
// the other three numbers are this player's own. Everything that prints the
// version uses this one constant.
#pragma once

namespace player {

// The platform word, a space and four numbers joined by commas.
inline constexpr const char kPlayerVersionText[] = "IOS 10,0,1,0";

}  // namespace player
