// The rotation test over a tree of text-engine content elements: whether a
// vector of elements, or any group element in it at any depth, holds an
// element whose text rotation is not "rotate0". The textRotation setter of
// a group and the check of a group's new element list refuse such trees
// with ArgumentError #2004.
//
// Invariants: a group's own rotation code is never examined, only its
// elements'; the test raises nothing and always ends: a group that holds
// itself at any depth, or more than kMaxGroupNesting groups nested below
// the one tested for, counts
// as rotated, so such a tree is refused.
#pragma once

#include <cstdint>

namespace velmora {

class ScriptObject;
class VectorBaseObject;

// What the test reads of content elements (the text engine's native
// objects answer it).
class ContentElementReader {
 public:
  // The group element's own element vector (its entries object atoms), or null.
  virtual VectorBaseObject* groupElements(ScriptObject* group) = 0;
  // An element's text-rotation code (0: "rotate0").
  virtual int32_t textRotationCode(ScriptObject* element) = 0;

 protected:
  ~ContentElementReader() = default;
};

inline constexpr int32_t kMaxGroupNesting = 64;

// The test for the group's sake (the group gives the top level of the type
// test, and holding itself is a cycle); a null vector answers false.
bool containsRotatedElement(ScriptObject* group, VectorBaseObject* elements, ContentElementReader& reader);

}  // namespace velmora
