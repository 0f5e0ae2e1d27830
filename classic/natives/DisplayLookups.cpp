// The display lookups of the classic natives (see the header): values to
// display nodes and bitmap pixels, a clip's bounds for script, new child
// clips and point conversions.
#include "classic/natives/DisplayLookups.h"

#include "classic/natives/ClassicDisplay.h"
#include "classic/natives/ClassicGeometry.h"
#include "classic/natives/NativeConversions.h"
#include "classic/paths/TargetPaths.h"
#include "classic/values/ScriptObject.h"
#include "classic/values/ScriptProperty.h"
#include "player/core/PlayerMovies.h"
#include "player/core/DisplayProperties.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/DisplayRoles.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/ScriptBitmapPart.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "render/bitmap/BitmapDataCore.h"

namespace classic {

namespace {

// A double, so that dividing integer twips keeps the fraction: 30 twips give 1.5 pixels.
constexpr double kTwipsPerPixel = 20.0;

// The tags of the empty clip's sprite: one empty frame.
constexpr uint8_t kEmptyTimeline[] = {0, 0};

ClassicPlayerServices& servicesOf(ClassicNativeCall* call) { return call->player->services(); }

// The running action block is of version 5 or less: such code gets no
// result from the clip-making methods.
bool oldActionContext(ClassicNativeCall* call) {
  // Version 0 does not count as old, so such a call still gets its result.
  const int32_t version = servicesOf(call).runningContextVersion();
  return version != 0 && version <= 5;
}

// The empty clip's character of the movie, made once per movie.
player::CharacterDefinition* emptyClipCharacter(player::ScriptPlayer* movie) {
  if (!movie) return nullptr;
  // Looked up under the fixed id first, so all empty clips of one movie share a single definition
  // and only the first call fills it in.
  if (player::CharacterDefinition* found = movie->findCharacter(player::kScriptSpriteId)) return found;
  player::CharacterDefinition* made = movie->createCharacter(player::kScriptSpriteId);
  if (!made) return nullptr;
  made->kind = player::kSpriteCharacter;
  // Points at static storage, which outlives any movie, so the bytes need no owner.
  made->data = kEmptyTimeline;
  made->dataLength = 0;
  made->kindData.sprite.frameCount = 1;
  made->kindData.sprite.streamLength = 0;
  made->kindData.sprite.spriteFlags = 1;
  return made;
}

// The depth argument as an integer: an integer gives itself, anything else
// the modular 32-bit integer of its number.
int64_t displayDepthOf(ClassicNativeCall* call, const ScriptAtom& value) {
  // Widened to 64 bits before the offset is added, so an argument near the end of the 32-bit range
  // does not overflow the sum.
  return int64_t(nativeInteger(call->player->calls(), value)) + kScriptDepthOffset;
}

}  // namespace

const ClassicDisplay* displayOf(const ClassicNativeCall* call) { return call->player->host().display(); }

TargetPaths* targetPathsOf(const ClassicNativeCall* call) { return call->player->host().targetPaths(); }

ScriptObject* timelineObjectOf(ClassicNativeCall* call, player::ScriptThread* timeline) {
  return timeline ? timelineScriptObject(servicesOf(call), timeline) : nullptr;
}

// The path is resolved from the timeline of the running code, not from the call's receiver. Null
// when the host has no target paths or the text is null.
player::ScriptThread* findTargetTimeline(ClassicNativeCall* call, const char* path) {
  TargetPaths* paths = targetPathsOf(call);
  if (!paths || !path) return nullptr;
  return paths->findTargetObject(timelineObjectOf(call, call->timeline), path, nullptr);
}

// Every value goes through its text, a clip handle included, and that text is then looked up as a
// path.
player::ScriptThread* findTimelineOfValue(ClassicNativeCall* call, const ScriptAtom& value) {
  NativeText text(call->player->calls().atomToNewText(value));
  return findTargetTimeline(call, text.text);
}

player::SObject* displayNodeOf(const ClassicNativeCall* call, player::ScriptThread* timeline) {
  const ClassicDisplay* display = displayOf(call);
  return display && timeline ? display->movies.timelineObject(timeline) : nullptr;
}

// A handle gives its timeline directly and a string is looked up as a path. Other kinds give null
// without being converted to text, unlike in findTimelineOfValue.
player::SObject* displayNodeOfValue(ClassicNativeCall* call, const ScriptAtom& value) {
  if (value.kind() == kAtomHandle) return displayNodeOf(call, ScriptAtom::toScriptThread(value));
  if (isStringKind(value)) return displayNodeOf(call, findTimelineOfValue(call, value));
  return nullptr;
}

render::BitmapDataCore* bitmapSourceOfValue(ClassicNativeCall* call, const ScriptAtom& value, bool reload) {
  render::BitmapDataCore* found = nullptr;
  if (value.kind() == kAtomObject) {
    ScriptObject* object = call->player->calls().toObject(value);
    // Native data is untyped, so the kind must be checked before the cast.
    if (object && object->kind() == kBitmapDataObjectKind)
      found = static_cast<render::BitmapDataCore*>(object->nativeData());
  } else if (player::SObject* node = displayNodeOfValue(call, value)) {
    player::CharacterDefinition* character = node->character();
    if (character && character->kind == player::kBitmapObjectCharacter) {
      // A bitmap character's source may be another kind of bitmap; the cast then gives null and
      // the value counts as having no pixels.
      auto* part = dynamic_cast<player::ScriptBitmapPart*>(character->kindData.bitmapSource);
      found = part ? part->core() : nullptr;
    }
  }
  if (found && reload) found->reloadFromSource();
  return found;
}

// Measures the node with its matrix set to identity for the moment, so its own position, scale and
// rotation do not enter the bounds. The matrix is copied first and must be put back on every path
// out, or the node would stay displaced.
void ownSpaceBounds(const ClassicDisplay& display, player::SObject* node, bool edgeBounds,
                    player::SRECT* out) {
  const player::MATRIX saved = node->matrix();
  player::MATRIX identity;
  player::matrixSetIdentity(&identity, &display.properties);
  node->setMatrixPlain(identity);
  node->getBounds(out, false, edgeBounds);
  node->setMatrixPlain(saved);
}

void clipBoundsInSpace(ClassicNativeCall* call, bool edgeBounds) {
  const ClassicDisplay* display = displayOf(call);
  if (!display) return;
  player::ScriptThread* clip = findTimelineOfValue(call, call->thisValue);
  // Without an argument the clip is measured in its own space. An argument that names no clip
  // leaves the target null, and the method then returns without a result.
  player::ScriptThread* target = call->argc > 0 ? findTimelineOfValue(call, call->arg(0)) : clip;
  player::SObject* node = displayNodeOf(call, clip);
  player::SObject* targetNode = displayNodeOf(call, target);
  if (!node || !targetNode) return;

  player::SRECT bounds;
  ownSpaceBounds(*display, node, edgeBounds, &bounds);

  if (target != clip) {
    player::SRECT moved;
    player::rectSetEmpty(&moved);
    // All four corners are converted, through global space, because rotation can make any of them
    // the outermost. A 100 by 100 square turned 45 degrees relative to the target gives a box
    // about 141 wide and high.
    for (int corner = 0; corner < 4; ++corner) {
      player::SPOINT point;
      player::rectGetPoint(bounds, corner, &point);
      display->properties.localToGlobal(node, &point, false);
      display->properties.globalToLocal(targetNode, &point, false);
      player::rectIncludePoint(point, &moved);
    }
    bounds = moved;
  }
  ClassicPlayerServices& services = servicesOf(call);
  ScriptObject* object = newScriptObject(services, 0);
  // Stored in the result before the fields are filled, so the new object is already referenced
  // while the stores run.
  ScriptAtom::setObject(call->result, object, services);
  object->setNumberNamed("xMin", bounds.xmin / kTwipsPerPixel);
  object->setNumberNamed("xMax", bounds.xmax / kTwipsPerPixel);
  object->setNumberNamed("yMin", bounds.ymin / kTwipsPerPixel);
  object->setNumberNamed("yMax", bounds.ymax / kTwipsPerPixel);
}

// Completes the record with name and initial object, then places it. The caller must have set
// matrix, character, depth and flags. The node is the return value for native callers; the script
// result is set separately, and only for a node with its own timeline.
player::SObject* placeScriptClip(ClassicNativeCall* call, player::SObject* parentNode,
                                 player::PlaceObjectRecord& record, const ScriptAtom& name,
                                 const ScriptAtom* initial) {
  const ClassicDisplay* display = displayOf(call);
  player::DisplayList* list = parentNode ? parentNode->getDisplayList() : nullptr;
  if (!display || !list) return nullptr;
  ClassicCalls& calls = call->player->calls();
  ClassicPlayerServices& services = servicesOf(call);
  // Display nodes carry the player's own name atoms.
  NativeText nameText(calls.atomToNewText(name));
  record.name = display->naming.makeNameAtom(nameText.text ? nameText.text : "");
  // The initial properties are held across their stores, which may run
  // script.
  HeldAtom held;
  if (ScriptObject* object = initial ? calls.toObject(*initial) : nullptr)
    ScriptAtom::setObject(held.atom, object, services);
  ScriptObject* initObject = objectOfAtom(held.atom);
  record.initObject = initObject;
  // The depth is emptied first, so a new clip replaces whatever stood there.
  list->removeObjectAtDepth(parentNode, record.depth);
  player::SObject* placed = list->placeObject(parentNode, record);
  // Only a sprite has a timeline of its own; other nodes share their parent's.
  player::ScriptThread* timeline = placed ? placed->timeline() : nullptr;
  if (!timeline || displayNodeOf(call, timeline) != placed) return placed;
  HeldAtom clip;
  // The clip is kept as a handle rather than as a bare pointer, so that it can be resolved again
  // after script has run.
  ScriptAtom::initHandle(clip.atom, services, timeline);
  if (initObject) {
    applyInitProperties(timeline, timelineObjectOf(call, timeline), initObject);
    // The stores may have removed the clip: it is found again.
    timeline = ScriptAtom::toScriptThread(clip.atom);
    placed = displayNodeOf(call, timeline);
    // A clip removed by its own initial properties is reported as not placed, and the script
    // result stays untouched.
    if (!placed) return nullptr;
  }
  if (!oldActionContext(call)) ScriptAtom::assign(call->result, clip.atom);
  return placed;
}

// The arguments are name and depth for an empty clip, and symbol, name, depth and optional initial
// object for an exported one. So first is 0 or 1, and the depth is always the argument after the
// name.
player::SObject* placeChildClip(ClassicNativeCall* call, int32_t mode, player::ScriptThread* parent) {
  const ClassicDisplay* display = displayOf(call);
  if (!display || call->argc < (mode == kEmptyChildClip ? 2 : 3)) return nullptr;
  ClassicCalls& calls = call->player->calls();
  const int32_t first = mode == kEmptyChildClip ? 0 : 1;
  NativeText symbol(mode == kExportedChildClip ? calls.atomToNewText(call->arg(0)) : nullptr);
  HeldAtom name;
  if (isStringKind(call->arg(first))) ScriptAtom::assign(name.atom, call->arg(first));
  else calls.atomToStringAtom(name.atom, call->arg(first));
  const int64_t depth = displayDepthOf(call, call->arg(first + 1));
  if (mode == kExportedChildClip) {
    // Only newer code is refused a negative depth; the upper limit below holds for every version.
    if (depth < 0 && !oldActionContext(call)) return nullptr;
    if (!symbol.text || depth > kMaxScriptDisplayDepth) return nullptr;
  }
  // Checked after the conversion above, since a value may still not have become a string.
  if (!isStringKind(name.atom) || !parent) return nullptr;

  player::CharacterDefinition* character = nullptr;
  if (mode == kEmptyChildClip) {
    character = emptyClipCharacter(parent->movie());
  } else {
    character = parent->movie() ? parent->movie()->findExportedCharacter(symbol.text) : nullptr;
    // An import whose source never arrived has no character to show: the
    // attachment is refused rather than placed as corrupt movie data.
    if (character && display->properties.effectiveMovieVersion() > 5)
      for (int32_t steps = 0; character && character->kind == player::kUnresolvedImport && steps < 64;
           ++steps)
        character = reinterpret_cast<player::CharacterDefinition*>(const_cast<uint8_t*>(character->data));
    // An unresolved import's data leads to the next definition. The walk takes at most 64 steps,
    // so a chain that loops back still ends, and whatever is unresolved by then is refused. Up to
    // movie version 5 no chain is followed and the import is refused at once.
    if (character && character->kind == player::kUnresolvedImport) character = nullptr;
  }
  if (!character) return nullptr;

  player::PlaceObjectRecord record;
  player::matrixSetIdentity(&record.matrix, &display->properties);
  record.character = character;
  record.depth = int32_t(depth);
  record.flags = player::kPlaceHasCharacter | player::kPlaceHasName | player::kPlaceByScript;
  player::SObject* parentNode = displayNodeOf(call, parent);
  // A parent with a clip depth passes it on to the child; the flag marks the field as present in
  // the record.
  if (parentNode && parentNode->props().clipDepth != 0) {
    record.clipDepth = uint16_t(parentNode->props().clipDepth);
    record.flags |= player::kPlaceHasClipDepth;
  }
  const ScriptAtom* initial = mode == kExportedChildClip && call->argc > 3 ? &call->argv[3] : nullptr;
  return placeScriptClip(call, parentNode, record, name.atom, initial);
}

// Converts the point object in place and sets no result. A missing x or y, or one that is not
// already a number, leaves the point unchanged, since both are checked before either is written.
void convertClipPoint(ClassicNativeCall* call, bool toLocal) {
  const ClassicDisplay* display = displayOf(call);
  if (!display || call->argc != 1) return;
  player::ScriptThread* clip = findTimelineOfValue(call, call->thisValue);
  if (!clip) return;
  ScriptObject* point = call->player->calls().toObject(call->arg(0));
  if (!point) return;
  ScriptProperty* x = point->findVariableNamed("x");
  ScriptProperty* y = point->findVariableNamed("y");
  auto holdsNumber = [](ScriptProperty* p) {
    const uintptr_t kind = p ? p->valueAtom().kind() : kAtomUndefined;
    return kind == kAtomInteger || kind == kAtomNumber;
  };
  if (!holdsNumber(x) || !holdsNumber(y)) return;
  // Script pixels become whole twips, so finer fractions are lost: 1.26 becomes 25.2, then 25
  // twips, and would come back as 1.25 if the conversion moved nothing.
  player::SPOINT twips{truncateSaturated(x->valueAtom().numberValue() * kTwipsPerPixel),
                       truncateSaturated(y->valueAtom().numberValue() * kTwipsPerPixel)};
  player::SObject* node = displayNodeOf(call, clip);
  if (!node) return;
  if (toLocal) display->properties.globalToLocal(node, &twips, false);
  else display->properties.localToGlobal(node, &twips, false);
  ClassicPlayerServices& services = servicesOf(call);
  ScriptAtom::setNumberBarriered(x->valueAtom(), twips.x / kTwipsPerPixel, services);
  ScriptAtom::setNumberBarriered(y->valueAtom(), twips.y / kTwipsPerPixel, services);
}

}  // namespace classic
