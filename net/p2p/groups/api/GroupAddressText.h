// The text form of a 256-bit group address: 64 lower-case hexadecimal
// digits, most significant byte first, as the player shows neighbours and
// coverage ranges, and the reading of such a text back.
//
// Invariant: groupAddressText and parseGroupAddress round-trip every value.
#pragma once

#include <string>

#include "net/p2p/transport/util/UINT256.h"

namespace RTMFP {

inline constexpr uint32_t kGroupAddressTextLength = 64;

std::string groupAddressText(const RTMFPUtil::UINT256& address);

// Hexadecimal digits of either case, two a byte, high digit first, filling
// the 32 bytes from the most significant end; reading stops after 32
// bytes. Fewer digits leave the low bytes zero (an odd last digit fills
// the high half of its byte). False for a null text or a character that
// is not a digit before the 32nd byte.
bool parseGroupAddress(const char* text, RTMFPUtil::UINT256* address);

}  // namespace RTMFP
