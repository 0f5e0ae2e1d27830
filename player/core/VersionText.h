// The player's version as content reads it: the classic "$version" text,
// the capabilities' "version" and the server string's V value. Content
// compares the platform code and the major version, so the major version
// stays 10; the other three numbers are the project's own. Everything that
// prints the version uses this one constant.
#pragma once

namespace player {

// The platform code, a space and four numbers joined by commas.
inline constexpr const char kPlayerVersionText[] = "LNX 10,4,0,105";

}  // namespace player
