// The rotation-in-chain rule of the text engine's content elements: an
// element's text rotation may change only while no group that holds it
// (through the group links, outwards) carries a rotation of its own. The
// rule is written once here; the content elements' textRotation setter and
// the group element's check of a new element vector both ask it.
//
// An element type fits when it answers textRotationCode() (0 "rotate0",
// 1 "rotate270", 2 "rotate180", 3 "rotate90") and groupElement(), its group
// link (null for an element in no group).
#pragma once

#include <cstdint>

#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "vm/core/strings/String.h"

namespace velmora {

enum TextRotationCode : int32_t {
  kRotate0 = 0,
  kRotate270 = 1,
  kRotate180 = 2,
  kRotate90 = 3,
};

// Whether the start element or any group reached from it through group
// links has a rotation other than "rotate0". Null answers false; the test
// never fails.
template <class Element>
bool hasRotationInChain(const Element* start) {
  for (const Element* element = start; element; element = element->groupElement()) {
    if (element->textRotationCode() != kRotate0) return true;
  }
  return false;
}

// The setter's checks before it looks at the new value: TypeError #2007
// naming "textRotation" for null, then ArgumentError #2004 when a group
// holding the element is rotated, whatever the value.
template <class Element>
void checkTextRotationChange(PlayerToplevel* toplevel, const Element* element, String* value) {
  toplevel->checkNullArgument(value ? value->asAtom() : kNullStringAtom, "textRotation");
  if (hasRotationInChain(element->groupElement())) toplevel->throwArgumentError(kParametersInvalidError);
}

}  // namespace velmora
