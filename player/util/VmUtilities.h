// The virtual machine's number and text utilities that the player's helpers
// build on, gathered in one place: moving one of them to a lower library is a
// change of its include and its using line here.
#pragma once

#include "base/MathUtils.h"
#include "base/NumberFormatting.h"
#include "base/RandomState.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/strings/StringCopies.h"

namespace player {

using base::doubleInfinitySign;
using base::doubleToString;
using base::DTOSTR_SHORTEST;
using base::isNaNDouble;
using base::NumberText;
using base::RandomState;
using velmora::doubleToInt32;
using velmora::Utf8StringCopy;

}  // namespace player
