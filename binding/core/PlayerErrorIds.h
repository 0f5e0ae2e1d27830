// The ids of the player's errors by name, expanded from PlayerErrorList.h,
// and the ids in list order, whose positions index the message texts.
#pragma once

#include <cstdint>
#include <iterator>

#include "vm/core/errors/ErrorMessages.h"

namespace velmora {

enum PlayerErrorId : int32_t {
#define PLAYER_ERROR(name, id, text) name = id,
#include "binding/core/PlayerErrorList.h"
#undef PLAYER_ERROR
};

inline constexpr PlayerErrorId kPlayerErrorIds[] = {
#define PLAYER_ERROR(name, id, text) name,
#include "binding/core/PlayerErrorList.h"
#undef PLAYER_ERROR
};

inline constexpr uint32_t kPlayerErrorCount = std::size(kPlayerErrorIds);
static_assert(errorIdsAscend(kPlayerErrorIds, kPlayerErrorCount),
              "PlayerErrorList.h must list its ids in ascending order");

}  // namespace velmora
