// MouseEventKind: what one mouse input of a display list is, as the view
// and the frame loop hand it to the pointer input. The values are the
// numbers the input paths have always carried, so a stored or compared
// kind keeps its meaning; a value outside them is no input.
#pragma once

#include <cstdint>

namespace player {

enum class MouseEventKind : int32_t {
  kMove = 1,
  kRecheck = 2,  // after frames: objects that moved under a still pointer
  kPress = 3,
  kRelease = 4,
  kLeave = 5,  // the mouse left the display list: nothing is under it
  kRightPress = 6,
  kRightRelease = 7,
  kMiddlePress = 8,
  kMiddleRelease = 9,
};

}  // namespace player
