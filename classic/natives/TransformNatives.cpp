// The classic Transform natives (see the header): index 0 binds the new
// object to its clip, 101 to 109 are the getters and setters of the
// matrix, the colour transform, their concatenated forms and the pixel
// bounds. A successful set invalidates the node and, from movie version 9,
// takes the node out of its timeline's control.
#include "classic/natives/TransformNatives.h"

#include "classic/natives/ClassicDisplay.h"
#include "classic/natives/ClassicGeometry.h"
#include "classic/natives/ColorTransformNatives.h"
#include "classic/values/ScriptObject.h"
#include "player/core/PlayerMovies.h"
#include "player/display/SObject.h"

namespace classic {

namespace {

// Indexes without a case in transformNatives, such as 104 and 108, do nothing and leave the result
// alone.
enum TransformMethod : int32_t {
  kConstructTransform = 0,
  kGetMatrix = 101,
  kSetMatrix = 102,
  kGetConcatenatedMatrix = 103,
  kGetColorTransform = 105,
  kSetColorTransform = 106,
  kGetConcatenatedColorTransform = 107,
  kGetPixelBounds = 109,
};

// Compared with the movie version of the node being changed, not with that of the calling code.
constexpr int32_t kTimelineControlVersion = 9;

void constructTransform(ClassicNativeCall* call, ScriptObject* self) {
  // All three must hold: exactly one argument, a clip handle, and a call made by construction.
  const bool bindsClip = call->argc == 1 && call->argv[0].kind() == kAtomHandle && call->isConstructing;
  if (!bindsClip) {
    // The receiver slot is overwritten here, not the result, so a refused construction leaves no
    // object in it.
    ScriptAtom::setUndefined(call->thisValue);
    return;
  }
  player::ScriptThread* timeline = ScriptAtom::toScriptThread(call->argv[0]);
  ScriptObject* clip = timeline ? timelineScriptObject(call->player->services(), timeline) : nullptr;
  if (!clip) {
    // Without a script object for the clip there is nothing to bind; boundClipNode takes null data
    // as no clip.
    self->setNativeData(nullptr);
    return;
  }
  // The clip's handle is stored instead of the clip itself, so that boundClipNode can ask it later
  // whether the clip still exists.
  self->replaceNativeData(kTransformObjectKind, clip->strongHandle(), ignoreNativeRelease);
}

// The bound clip's display node; null when the object is no Transform or
// its clip is gone.
player::SObject* boundClipNode(ClassicNatives& natives, ScriptObject* self) {
  // Walks from handle to clip to timeline to node, and any link may be missing. The walk is
  // repeated for each use and its result is not kept in the object, so a removed clip is noticed.
  if (self->kind() != kTransformObjectKind) return nullptr;
  auto* handle = static_cast<ScriptObjectStrongHandle*>(self->nativeData());
  ScriptObject* clip = handle ? handle->getObject() : nullptr;
  player::ScriptThread* timeline = clip ? clip->getScriptThread() : nullptr;
  return timeline ? timelineDisplayNode(natives, timeline) : nullptr;
}

player::SObject* transformNode(ClassicNativeCall* call, ScriptObject* self) {
  return boundClipNode(*call->player, self);
}

void setTransformMatrix(ClassicNativeCall* call, ScriptObject* self) {
  if (call->argc < 1) return;
  player::MATRIX m;
  // A value that is no readable matrix ends the call before the node is touched, so no partial
  // matrix is ever set.
  if (!call->player->calls().readMatrix(call->argv[0], &m)) return;
  // Reading the matrix may run script that removed the clip.
  player::SObject* node = transformNode(call, self);
  if (!node) return;
  node->setMatrix(m);
  markTransformSet(node);
}

void setTransformColor(ClassicNativeCall* call, ScriptObject* self) {
  if (call->argc < 1) return;
  ColorTransformDoubles values;
  // Starting from identity means that a component the read does not fill leaves the colour as it
  // is.
  colorTransformDoublesSetIdentity(&values);
  if (!readColorTransformObject(*call->player, call->argv[0], &values)) return;
  // Looked up only after the read, for the same reason as in setTransformMatrix.
  player::SObject* node = transformNode(call, self);
  if (!node) return;
  player::ColorTransform xform;
  player::colorTransformSetIdentity(&xform);
  node->setColorTransform(*colorTransformFromDoubles(&xform, values));
  markTransformSet(node);
}

}  // namespace

void markTransformSet(player::SObject* node) {
  node->invalidate(player::kChanged);
  // The flag is only ever added here: a node of movie version 8 is just redrawn, one of version 9
  // also gets the flag.
  if (node->movieVersion() >= kTimelineControlVersion) node->setFlags(player::kNotTimelineControlled);
}

player::SObject* transformClipNode(ClassicNatives& natives, const ScriptAtom& value) {
  ScriptObject* self = value.kind() == kAtomObject ? natives.calls().toObject(value) : nullptr;
  return self ? boundClipNode(natives, self) : nullptr;
}

// Takes a null timeline, so callers can pass the outcome of toScriptThread unchecked.
player::SObject* timelineDisplayNode(ClassicNatives& natives, player::ScriptThread* timeline) {
  const ClassicDisplay* display = natives.host().display();
  return display && timeline ? display->movies.timelineObject(timeline) : nullptr;
}

void transformNatives(ClassicNativeCall* call) {
  if (call->thisValue.kind() != kAtomObject) return;
  ScriptObject* self = call->player->calls().toObject(call->thisValue);
  if (!self) return;
  // The setters may run script while they read their argument; this keeps the Transform referenced
  // until they have looked up the node again.
  HeldAtom held;
  ScriptAtom::setObject(held.atom, self, call->player->services());
  // Must precede the node lookup, since an object under construction is not bound yet.
  if (call->methodIndex == kConstructTransform) return constructTransform(call, self);
  // The getters use this node directly. The setters get the object instead and find the node anew,
  // because this pointer may be stale once their argument was read.
  player::SObject* node = transformNode(call, self);
  if (!node) return;
  switch (call->methodIndex) {
    case kGetMatrix:
      return makeMatrixObject(call, node->matrix());
    case kSetMatrix:
      return setTransformMatrix(call, self);
    case kGetConcatenatedMatrix: {
      player::MATRIX m;
      node->concatenatedPixelMatrix(&m, false);
      return makeMatrixObject(call, m);
    }
    case kGetColorTransform:
      return makeColorTransformObject(call, node->props().colorTransform);
    case kSetColorTransform:
      return setTransformColor(call, self);
    case kGetConcatenatedColorTransform: {
      player::ColorTransform xform;
      node->concatenatedColorTransform(&xform);
      return makeColorTransformObject(call, xform);
    }
    case kGetPixelBounds: {
      player::SRECT r;
      node->computePixelBounds(&r);
      // The rectangle takes a size, not far edges: xmin -20 and xmax 80 give x -20 and width 100.
      return makeRectangleObject(call, r.xmin, r.ymin, r.xmax - r.xmin, r.ymax - r.ymin);
    }
    default:
      return;
  }
}

}  // namespace classic
