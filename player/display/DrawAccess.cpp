// The anti-alias factor of an object and the access walk of BitmapData.draw.
// See DrawAccess.h.
#include "player/display/DrawAccess.h"

#include <algorithm>
#include <vector>

#include "player/display/DisplayRoles.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"

namespace player {

namespace {

// Answers two questions for a bitmap draw: which anti-alias factor applies to an object, and
// whether the caller may read its subtree. The check walks the subtree and puts each visited
// object through one decision, which questions the policy in stages. No state is kept between
// calls, so a refusal's details leave only through the error record.
constexpr int32_t kDefaultAntialiasFactor = 2;
constexpr int32_t kAllowed = 1;
constexpr int32_t kUndecided = 0;

// The decision for one object: 0 when it may be read, else the refusal
// code with error filled.
int32_t objectRefusal(DrawAccessPolicy& policy, SecurityContext* caller, SObject* object,
                      DrawAccessError* error) {
  DrawAccessPolicy::Content content = policy.contentOf(object, caller);
  int32_t code = content.refusal;
  std::string url = std::move(content.url);
  if (code == 0 && content.context) {
    // A domain decision of 1 passes the object without asking checkAccess; 0 goes on to it unless
    // the content's context is the caller's own; -3, say, refuses at once with code -3.
    const int32_t decision = policy.domainDecision(caller, object);
    if (decision != kAllowed && decision != kUndecided) {
      code = decision;
      url = policy.contextUrl(content.context);
    } else if (decision == kUndecided && content.context != caller) {
      const int32_t answer = policy.checkAccess(caller, content.context);
      if (answer != kAllowed) {
        code = answer;
        url = policy.contextUrl(content.context);
      }
    }
  }
  if (code == 0) return 0;
  if (error) *error = {code, caller, url.empty() ? std::string("unknown URL") : std::move(url)};
  return code;
}

}  // namespace

int32_t displayListAntialiasFactor(DisplayList* list) {
  return list ? list->m_raster.m_antialiasFactor : kDefaultAntialiasFactor;
}

int32_t antialiasFactorOfObject(SObject* object) {
  if (!object) return kDefaultAntialiasFactor;
  DisplayList* list = object->getDisplayList();
  // An object in no list takes the main list's factor, or 2 if that is null too.
  if (!list && object->host()) list = object->host()->surfaceRole().mainDisplayList();
  return displayListAntialiasFactor(list);
}

int32_t checkDrawAccess(DrawAccessPolicy& policy, SecurityContext* caller, SObject* object,
                        DrawAccessError* error) {
  if (!object) return 0;
  int32_t examined = 0;
  const bool allowed = walkSubtreePreOrder(object, [&](SObject* next) {
    ++examined;
    return objectRefusal(policy, caller, next, error) == 0;
  });
  // The policy's own code is found only in error; a count is never negative, so -1 stays distinct.
  if (!allowed) return -1;
  return examined;
}

}  // namespace player
