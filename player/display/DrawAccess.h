// What BitmapData.draw checks and uses before it draws a display object:
// the anti-alias factor of the list that shows an object, and whether the
// caller may read every object of the subtree. The security decision is the
// player's and the security code's (DrawAccessPolicy); the walk is here, and
// it ends at the first refusal, before any pixel is drawn.
//
// Invariant: the walk visits the object, then each child from the first in
// depth order (pre-order), with an explicit stack, so a deep tree cannot
// exhaust the native stack.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "player/display/SObject.h"

namespace player {

class DisplayList;
class SecurityContext;
class SObject;

// The anti-alias factor of the list's raster context; 2 without a list.
int32_t displayListAntialiasFactor(DisplayList* list);
// The factor of the list that shows the object (its own, else the player's
// main list); 2 without an object.
int32_t antialiasFactorOfObject(SObject* object);

// The security side of the check, filled by the player and the security
// code (tests use a fake).
class DrawAccessPolicy {
 public:
  // Where an object's pixels come from. A video without a stream whose
  // record asks for it, or a stream that may not be read, is refused
  // (refusal: the decision code, url: the refused URL or "unknown URL");
  // otherwise context is the content's security context (script object,
  // else the movie of its timeline, else a stream's connection), or null
  // when the object passes without one.
  struct Content {
    SecurityContext* context = nullptr;
    int32_t refusal = 0;
    std::string url;
  };
  virtual Content contentOf(SObject* object, SecurityContext* caller) = 0;
  // The caller's domain policy about the object: 1 allows, 0 leaves the
  // decision open, any other value refuses with that code.
  virtual int32_t domainDecision(SecurityContext* caller, SObject* object) = 0;
  // SecurityContext::checkAccess: 1 allows, any other value refuses.
  virtual int32_t checkAccess(SecurityContext* caller, SecurityContext* content) = 0;
  virtual std::string contextUrl(SecurityContext* context) = 0;

 protected:
  ~DrawAccessPolicy() = default;
};

// A refusal: its code, the caller's context and the refused content's URL.
struct DrawAccessError {
  int32_t code = 0;
  SecurityContext* context = nullptr;
  std::string url;
};

// Visits the object, then each child from the first in depth order, down
// the whole subtree (an explicit stack: no recursion); a visit answering
// false ends the walk. False when the walk was ended.
template <class Visit>
bool walkSubtreePreOrder(SObject* object, Visit&& visit) {
  if (!object) return true;
  std::vector<SObject*> pending{object};
  while (!pending.empty()) {
    SObject* next = pending.back();
    pending.pop_back();
    if (!visit(next)) return false;
    // Children go on the stack last first, so the first child comes next.
    const size_t mark = pending.size();
    for (SObject* child = next->firstChild(); child; child = child->nextSibling()) pending.push_back(child);
    std::reverse(pending.begin() + ptrdiff_t(mark), pending.end());
  }
  return true;
}

// -1 when some object of the subtree may not be read by the caller (error
// filled), else the number of display objects examined.
int32_t checkDrawAccess(DrawAccessPolicy& policy, SecurityContext* caller, SObject* object,
                        DrawAccessError* error);

}  // namespace player
