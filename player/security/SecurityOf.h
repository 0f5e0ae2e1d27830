// securityOf: CorePlayer is a PlayerSecurity. Code that names the player by
// its declaration alone passes it through this conversion (defined with the
// player); the security layer's CorePlayer overloads (SecurityScopes.h,
// SecurityUrl.h, SecurityCallbackData.h) pass through it, kept until their
// callers hold a PlayerSecurity.
#pragma once

class CorePlayer;

namespace player {

class PlayerSecurity;

PlayerSecurity* securityOf(CorePlayer* player);
const PlayerSecurity* securityOf(const CorePlayer* player);

}  // namespace player
