// The tab order and the arrow-key choice of a window's keyboard focus: which
// objects take part (isTabEnabled, collectTabObjects), the order the Tab key
// visits them in (buildTabOrder: rows first, a third of the horizontal
// position as the tie-break, or the tab indexes once any object has one) and
// the rule that picks the nearer of two candidates in an arrow direction.
//
// Invariant: an order holds objects of the tree only for the step that
// built it; no script runs while it is built, and a step that dispatches an
// event reads what it chose again through a weak reference.
#pragma once

#include <cstdint>
#include <vector>

#include "gc/containers/List.h"
#include "render/geometry/Geometry.h"

namespace player {

class DisplayList;
class SObject;

// Only objects of movies at this level take part while the tab order is
// restricted.
inline constexpr int32_t kReservedTabLevel = 2130706429;
// The player class whose sprites take part in the tab order at once from
// version 10.
inline constexpr int32_t kTabEnabledSpriteClass = 415;

struct TabOrderEntry {
  SObject* object = nullptr;
  SRECT bounds{};  // stage coordinates
  int32_t key = 0;
};

// Whether the Tab key visits the object; *tabIndex (when given) gets its
// tab index, -1 when unset (and for the list's root and the class sprites).
bool isTabEnabled(SObject* object, int32_t* tabIndex);
// Appends the tab-enabled objects under the container, depth first, each
// before its children; once one has a tab index only those with one are
// kept. Answers the list's length.
int32_t collectTabObjects(SObject* container, bool* tabIndexesInUse, bool restricted,
                          gc::PointerList<SObject*>& list);
// The key of a position without tab index: 2 ymin + xmin / 3 (twips,
// truncated towards zero), computed in 64 bits and held in range.
int32_t tabPositionKey(const SRECT& bounds);
// The list's tab order sorted by key (equal keys keep the collection
// order); with tab indexes in use the keys become the positions 0, 1, 2...
// Empty when nothing takes part.
std::vector<TabOrderEntry> buildTabOrder(DisplayList& list);

// The length of the horizontal and vertical gaps between two rectangles
// (each 0 where the ranges overlap).
int32_t rectGapLength(const SRECT& a, const SRECT& b);
// a when its gap to the reference is smaller than b's, else b.
const SRECT& closerRect(const SRECT& reference, const SRECT& a, const SRECT& b);
// Of a candidate and the best so far in a direction (DisplayList::kUp...),
// the one that wins; on a tie the best so far stays.
SObject* betterDirectionalCandidate(const SRECT& reference, int32_t direction, SObject* candidate,
                                    const SRECT& candidateRect, SObject* best, const SRECT& bestRect);

}  // namespace player
