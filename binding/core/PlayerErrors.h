// The player's error table and its placeholder filling. The index of {id,
// text index} pairs and the English texts are both expanded from
// PlayerErrorList.h and searched with the machine's bisection
// (findErrorIndex), so the player's table and the machine's read alike.
//
// Invariant: the index ascends strictly by id (checked at compile time in
// PlayerErrorIds.h); one language bank ("en", index 0).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "binding/core/PlayerErrorIds.h"
#include "vm/core/errors/ErrorMessages.h"

namespace velmora {

class String;

inline constexpr uint32_t kPlayerMessageLanguageCount = 1;

// The pairs, followed by a {0, 0} pair that the search never reads.
extern const ErrorIndexEntry kPlayerErrorIndex[kPlayerErrorCount + 1];
extern const char* const kPlayerErrorTexts[kPlayerMessageLanguageCount * kPlayerErrorCount];

// The six text arguments of a player error; a null one is absent.
using PlayerErrorArguments = std::array<String*, 6>;

// The message with its placeholders filled: "%1" to "%6" become their
// argument, or vanish with the digit when the argument is absent (null); a
// '%' before any other character vanishes with it; a '%' that ends the
// message stays.
std::string fillMessagePlaceholders(std::string_view message, const std::array<const char*, 6>& arguments);

}  // namespace velmora
