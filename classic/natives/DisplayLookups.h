// DisplayLookups: what the classic display natives (movie clips, buttons,
// drawing, bitmap data, filters) share to find and make display objects:
// the display node or bitmap pixels a value names, the source arguments of
// the bitmap-data operations, a clip's bounds as script sees them, a new
// child clip (empty, or an exported symbol) and a point converted between
// a clip's and the stage's coordinates.
//
// Invariants: clips named by text are looked up from the calling timeline
// with the running code's access check, so a clip the code may not reach
// looks missing; every failure is silent (null, a status code or an
// unchanged result). Script depth d is display depth d + 16384, and depth
// sums are made in 64 bits so no depth overflows.
#pragma once

#include <cstdint>

#include "classic/natives/ClassicNatives.h"
#include "render/geometry/Geometry.h"

namespace player {
struct PlaceObjectRecord;
class SObject;
class ScriptThread;
}  // namespace player

namespace render {
class BitmapDataCore;
}

namespace classic {

class TargetPaths;

// Display depth = script depth + kScriptDepthOffset; script may use display
// depths up to kMaxScriptDisplayDepth.
inline constexpr int64_t kScriptDepthOffset = 16384;
inline constexpr int64_t kMaxScriptDisplayDepth = 2130706428;

// The player's display parts and the target paths the display natives
// work on (the host's); null without them, and those natives do nothing.
const ClassicDisplay* displayOf(const ClassicNativeCall* call);
TargetPaths* targetPathsOf(const ClassicNativeCall* call);

// The timeline the path text names from the calling timeline, when the
// running code may access it; null otherwise (and for null text).
player::ScriptThread* findTargetTimeline(ClassicNativeCall* call, const char* path);
// The same for the text of a value (a clip's text is its target path).
player::ScriptThread* findTimelineOfValue(ClassicNativeCall* call, const ScriptAtom& value);
// The display node a timeline plays on; null without one.
player::SObject* displayNodeOf(const ClassicNativeCall* call, player::ScriptThread* timeline);
// The classic object of a timeline, made on first use; null without one.
ScriptObject* timelineObjectOf(ClassicNativeCall* call, player::ScriptThread* timeline);

// A clip reference's node, or the node of the clip a string names; null
// for every other value.
player::SObject* displayNodeOfValue(ClassicNativeCall* call, const ScriptAtom& value);
// The pixels of a BitmapData object (kind 27, also through a text-field-
// bound variable) or of a node that shows a bitmap (character kind 12);
// null otherwise. With reload a bitmap derived from a library bitmap is
// brought up to date first (one sharing library pixels takes its own copy).
// The one lookup of the bitmap-data, drawing, filter and movie-clip natives.
render::BitmapDataCore* bitmapSourceOfValue(ClassicNativeCall* call, const ScriptAtom& value, bool reload);

// The bounds of the node's content and children before its own transform
// (its own space), in twips, under the display's version rules.
void ownSpaceBounds(const ClassicDisplay& display, player::SObject* node, bool edgeBounds,
                    player::SRECT* out);
// The result becomes an object with "xMin", "xMax", "yMin", "yMax" (pixels):
// the receiver's bounds in its own space, or in the space of the clip of
// argument 0. edgeBounds is handed to the node's bounds computation.
void clipBoundsInSpace(ClassicNativeCall* call, bool edgeBounds);

// Mode of placeChildClip.
enum ChildClipMode : int32_t {
  kEmptyChildClip = 0,     // arguments: instance name, depth
  kExportedChildClip = 1,  // arguments: symbol, instance name, depth, init object
};
// Places a new child clip of parent (replacing the child at that depth)
// and, unless the running code is of version 5 or less, makes the result
// its handle; the new node, or null.
player::SObject* placeChildClip(ClassicNativeCall* call, int32_t mode, player::ScriptThread* parent);
// Places the record (character, depth, flags, matrix filled) as a new child
// of parentNode named name (replacing the child at that depth), applies the
// initial properties of the object of *initial (null: none) and makes the
// result its handle as placeChildClip does; the new node, or null.
player::SObject* placeScriptClip(ClassicNativeCall* call, player::SObject* parentNode,
                                 player::PlaceObjectRecord& record, const ScriptAtom& name,
                                 const ScriptAtom* initial);
// Converts the "x" and "y" (numbers) of the point object of argument 0 in
// place: the receiver clip's coordinates to the stage's, or with toLocal the
// reverse; setters and watch points are not run.
void convertClipPoint(ClassicNativeCall* call, bool toLocal);

}  // namespace classic
