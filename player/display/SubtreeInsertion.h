// What a display list tells the layer above it when it links a node into
// one of its containers, whoever asked for the insertion (script, a
// timeline, a button showing a state, the list itself). The layer above
// sets the observer on each list it works with; a list without one tells
// nobody.
//
// Invariant: the observer is told after the node is linked and before the
// insertion's display events go out, so what it registers is in place
// when their listeners run.
#pragma once

namespace player {

class DisplayList;
class SObject;

class SubtreeInsertionObserver {
 public:
  // The node (with its whole subtree) now stands in the list's tree.
  virtual void subtreeInserted(DisplayList* list, SObject* node) = 0;

 protected:
  ~SubtreeInsertionObserver() = default;
};

}  // namespace player
