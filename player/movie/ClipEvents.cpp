// The clip-event tables (see the header).
#include "player/movie/ClipEvents.h"

#include <bit>

#include "player/display/CharacterDefinition.h"
#include "player/display/SObject.h"

namespace player {

// Zero and combined bits fail the single-bit test: 1 << 17 gives 17, while 1 << 22 and 0x3 give
// -1.
int32_t clipEventIndex(uint32_t bit) {
  if (!std::has_single_bit(bit) || bit >= (1u << kClipEventBitCount)) return -1;
  return std::countr_zero(bit);
}

bool clipEventEnabled(uint32_t objectEvents, uint32_t events) {
  // By-word bits take precedence: load combined with press is enabled when the object's word has
  // load. The two masks together cover all 22 event bits, so the line below yields true only when
  // none of those bits is set, as for 0.
  if (events & kClipEventsByWord) return (objectEvents & events & kClipEventsByWord) != 0;
  return (events & kClipEventsNeverEnabled) == 0;
}

int32_t bitsPerPixel(int32_t format) {
  static constexpr int32_t kBits[] = {1, 2, 4, 8, 16, 16, 24, 32, 32, 32, 32};
  // The range check comes before the lookup: format 6 gives 24, format 11 gives 0.
  return format >= 0 && format < static_cast<int32_t>(std::size(kBits)) ? kBits[format] : 0;
}

const char* blendModeName(int32_t mode) {
  static constexpr const char* kNames[] = {"opaque",  "normal", "layer",      "multiply", "screen",
                                           "lighten", "darken", "difference", "add",      "subtract",
                                           "invert",  "alpha",  "erase",      "overlay",  "hardlight"};
  return mode >= 0 && mode < static_cast<int32_t>(std::size(kNames)) ? kNames[mode] : nullptr;
}

SObject* findButtonInSubtree(SObject* object) {
  // An object is tested before its children, so an outer button wins over one nested in it.
  if (!object || (object->character() && object->character()->kind == kButtonCharacter)) return object;
  for (SObject* child = object->firstChild(); child; child = child->nextSibling())
    if (SObject* found = findButtonInSubtree(child)) return found;
  return nullptr;
}

}  // namespace player
