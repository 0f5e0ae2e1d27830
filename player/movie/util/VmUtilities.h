// The virtual machine's number and text utilities that the player's helpers
// build on, gathered in one place: moving one of them to a lower library is a
// change of its include and its using line here.
#pragma once

#include "vm/builtins/MathUtils.h"
#include "vm/builtins/NumberFormatting.h"
#include "vm/builtins/RandomState.h"
#include "vm/core/AtomConversions.h"
#include "vm/core/StringCopies.h"

namespace player {

using velmora::DTOSTR_SHORTEST;
using velmora::doubleInfinitySign;
using velmora::doubleToInt32;
using velmora::doubleToString;
using velmora::isNaNDouble;
using velmora::NumberText;
using velmora::RandomState;
using velmora::Utf8StringCopy;

}  // namespace player
