// The justification policy as the analysis sees it: the punctuation class
// of a character and the justification classes of a run of characters. The
// element-format and justifier-objects work (issue 227) fills the slots with
// the space and East Asian policies; until then a justifier has none, and an
// empty slot means punctuation class 3 (none) and justification class 0.
#pragma once

#include <cstdint>

namespace cts {

struct RunBuffer;

struct Justifier {
  // 0 opening, 1 middle, 2 closing, 3 none, for a character set upright or
  // sideways.
  uint32_t (*punctuationClass)(const Justifier* justifier, uint32_t codePoint, bool sideways) = nullptr;
  // Writes the justification class of every entry of begin..end-1, a run of
  // kind-0 entries.
  void (*classify)(const Justifier* justifier, RunBuffer& buffer, int64_t begin, int64_t end) = nullptr;
};

}  // namespace cts
