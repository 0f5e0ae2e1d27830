// The rotation test over nested group elements (see the header).
#include "binding/text/GroupElementRotation.h"

#include <algorithm>
#include <array>

#include "library/player/playerAbc/text/engine/ContentElements.h"
#include "binding/core/PlayerToplevel.h"
#include "vm/builtins/VectorObject.h"

namespace velmora {

namespace {

namespace p = abc::player;

// The groups from the outermost (the one tested for) to the one being
// scanned: at most kMaxGroupNesting below the outermost.
struct GroupPath {
  std::array<ScriptObject*, kMaxGroupNesting + 1> groups{};
  int32_t depth = 0;

  bool holds(ScriptObject* group) const {
    return std::find(groups.begin(), groups.begin() + depth, group) != groups.begin() + depth;
  }
};

bool scanElements(PlayerToplevel* top, VectorBaseObject* elements, ContentElementReader& reader,
                  GroupPath& path) {
  if (!elements) return false;
  const uint32_t count = elements->getLength();
  for (uint32_t i = 0; i < count; ++i) {
    const Atom entry = elements->getUintProperty(i);
    // The empty atom 0 and null hold no element.
    if (!atomIsObject(entry)) continue;
    auto* element = static_cast<ScriptObject*>(atomPtr(entry));
    if (!top->isInstanceOfClassId(entry, p::cls::GroupElement)) {
      if (reader.textRotationCode(element) != 0) return true;
      continue;
    }
    if (path.depth > kMaxGroupNesting || path.holds(element)) return true;
    path.groups[path.depth++] = element;
    const bool rotated = scanElements(top, reader.groupElements(element), reader, path);
    --path.depth;
    if (rotated) return true;
  }
  return false;
}

}  // namespace

bool containsRotatedElement(ScriptObject* group, VectorBaseObject* elements, ContentElementReader& reader) {
  if (!group || !elements) return false;
  GroupPath path;
  path.groups[path.depth++] = group;
  return scanElements(static_cast<PlayerToplevel*>(group->toplevel()), elements, reader, path);
}

}  // namespace velmora
