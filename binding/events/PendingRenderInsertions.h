// The script side's observer of a display list's insertions: when the list
// links a subtree (a script's addChild, a timeline, a button's state, the
// list itself), the "render" contexts that the subtree's dispatchers kept
// while they were on no list are registered with that list
// (EventDispatcherObject::registerPendingRenderListeners). The player's
// script core host sets it on every list it works with.
//
// Invariant: it holds nothing; a node without a script object is passed
// over and its children are still visited.
#pragma once

#include "player/display/SubtreeInsertion.h"

namespace velmora {

class PendingRenderInsertions final : public player::SubtreeInsertionObserver {
 public:
  void subtreeInserted(player::DisplayList* list, player::SObject* node) override;
};

}  // namespace velmora
