// The movie-clip natives (id 900): one handler for every method of a
// classic movie clip. The receiver is resolved to its timeline once; the
// methods that name clips by path (swapDepths, the point conversions, the
// hit tests and the bounds) look the receiver up again by its text, which
// applies the running code's access check. The cached-surface properties
// (401-406) make the node's Surface on demand, never for a receiver that is
// no clip. Every failure leaves the result as the interpreter set it.
//
// Invariant: a method that can run script or remove display objects holds
// no display node across that step; it finds the clip again afterwards.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "classic/natives/ClassicDisplay.h"
#include "classic/natives/ClassicGeometry.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/DisplayLookups.h"
#include "classic/natives/DisplayNodeProperties.h"
#include "classic/natives/NativeConversions.h"
#include "classic/natives/StreamNatives.h"
#include "classic/natives/StreamTimelineAudio.h"
#include "classic/natives/TransformNatives.h"
#include "classic/paths/TargetPaths.h"
#include "classic/values/ScriptObject.h"
#include "player/display/DrawState.h"
#include "player/core/DisplayProperties.h"
#include "player/core/FrameClock.h"
#include "player/core/PointerInput.h"
#include "player/core/FrameClock.h"
#include "player/display/DisplayList.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/SObject.h"
#include "player/display/ScriptBitmapPart.h"
#include "player/display/Surface.h"
#include "render/bitmap/BitmapDataCore.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"

namespace classic {

namespace {

// The root-lock flag of a display node.
constexpr uint32_t kRootLockFlag = player::kStartFlag80;

// What a method of this class works on: the receiver's timeline (or none)
// and its display node (or none).
struct ClipCall {
  ClassicNativeCall* call;
  const ClassicDisplay* display;
  player::ScriptThread* clip;
  player::SObject* node;

  ClassicPlayerServices& services() const { return call->player->services(); }
  ClassicCalls& calls() const { return call->player->calls(); }
  const ScriptAtom& arg(int32_t i) const { return call->arg(i); }
  int32_t argc() const { return call->argc; }
};

// --- depths and hierarchy ---

void swapDepthWith(ClipCall& c) {
  if (c.argc() < 1) return;
  player::ScriptThread* clip = findTimelineOfValue(c.call, c.call->thisValue);
  player::SObject* node = displayNodeOf(c.call, clip);
  if (!node || !node->parent()) return;
  const ScriptAtom& with = c.arg(0);
  int64_t target = 0;
  if (with.kind() == kAtomInteger || with.kind() == kAtomNumber) {
    target = int64_t(nativeInteger(c.calls(), with)) + kScriptDepthOffset;
  } else {
    player::SObject* other = displayNodeOf(c.call, findTimelineOfValue(c.call, with));
    if (!other || other->parent() != node->parent()) return;
    target = other->depth();
  }
  if (uint32_t(node->depth()) > kMaxScriptDisplayDepth || target < 0 || target > kMaxScriptDisplayDepth)
    return;
  player::DisplayList* list = node->getDisplayList();
  if (list) list->swapDepths(node->parent(), node->depth(), node->parent(), int32_t(target));
}

void nextFreeDepth(ClipCall& c) {
  int64_t highest = -1;
  bool any = false;
  for (player::SObject* child = c.node->firstChild(); child; child = child->nextSibling()) {
    any = true;
    if (child->depth() <= kMaxScriptDisplayDepth)
      highest = std::max(highest, int64_t(child->depth()) - kScriptDepthOffset);
  }
  const int64_t next = any ? std::max<int64_t>(highest + 1, 0) : 0;
  ScriptAtom::setNumber(c.call->result, double(next), c.services());
}

void clipAtDepth(ClipCall& c) {
  if (c.argc() < 1 || isUndefined(c.arg(0))) return;
  const int64_t depth = int64_t(nativeInteger(c.calls(), c.arg(0))) + kScriptDepthOffset;
  if (depth > kMaxScriptDisplayDepth) return;
  for (player::SObject* child = c.node->firstChild(); child; child = child->nextSibling()) {
    if (child->depth() != depth) continue;
    player::ScriptThread* timeline = child->timeline();
    if (!timeline) return;
    ScriptObject* object = timelineObjectOf(c.call, timeline);
    if (!object || !c.services().objectReachable(object, 0)) return;
    ScriptAtom::initHandle(c.call->result, c.services(), timeline);
    return;
  }
}

void setMaskClip(ClipCall& c) {
  if (c.argc() < 1) return;
  if (!c.node) {
    ScriptAtom::setBoolean(c.call->result, false);
    return;
  }
  const ScriptAtom& mask = c.arg(0);
  if (isUndefined(mask) || mask.value() == kAtomNull) {
    player::SObject::setMask(c.node, nullptr);
    ScriptAtom::setBoolean(c.call->result, true);
    return;
  }
  // A relative path is read from the root.
  NativeText text(c.calls().atomToNewText(mask));
  TargetPaths* paths = targetPathsOf(c.call);
  player::ScriptThread* found =
      paths && text.text
          ? paths->findTargetObject(timelineObjectOf(c.call, c.display->rootMovie()), text.text, nullptr)
          : nullptr;
  player::SObject* maskNode = displayNodeOf(c.call, found);
  if (maskNode) player::SObject::setMask(c.node, maskNode);
  ScriptAtom::setBoolean(c.call->result, maskNode != nullptr);
}

void duplicateClip(ClipCall& c) {
  if (c.argc() < 1) return;
  HeldAtom name;
  if (c.arg(0).kind() == kAtomName) ScriptAtom::assign(name.atom, c.arg(0));
  else c.calls().atomToStringAtom(name.atom, c.arg(0));
  const int64_t depth = (c.argc() > 1 ? int64_t(nativeInteger(c.calls(), c.arg(1))) : 0) + kScriptDepthOffset;
  if (!isStringKind(name.atom) || !c.node || !c.node->parent() || !c.node->character()) return;
  // The root timeline of a movie has no copy; negative depths read as
  // unsigned are beyond the limit.
  if (static_cast<player::ScriptThread*>(c.clip->movie()) == c.clip) return;
  if (uint32_t(depth) > kMaxScriptDisplayDepth) return;
  player::PlaceObjectRecord record;
  record.character = c.node->character();
  record.depth = int32_t(depth);
  record.matrix = c.node->matrix();
  record.colorTransform = c.node->props().colorTransform;
  record.blendMode = c.node->props().blendMode;
  record.flags = player::kPlaceHasCharacter | player::kPlaceHasName | player::kPlaceHasMatrix |
                 player::kPlaceHasColorTransform | player::kPlaceByScript;
  if (c.node->props().clipDepth != 0) {
    record.clipDepth = uint16_t(c.node->props().clipDepth);
    record.flags |= player::kPlaceHasClipDepth;
  }
  placeScriptClip(c.call, c.node->parent(), record, name.atom, c.argc() > 2 ? &c.call->argv[2] : nullptr);
}

// The pixel-snapping names, compared exactly, by mode.
struct SnappingName {
  const char* name;
  uint8_t mode;
};
constexpr SnappingName kSnappingNames[] = {
    {"auto", player::ScriptBitmapPart::kSnapAuto},
    {"always", player::ScriptBitmapPart::kSnapAlways},
    {"never", player::ScriptBitmapPart::kSnapNever},
};

void attachBitmapData(ClipCall& c) {
  ScriptAtom::setUndefined(c.call->result);
  if (!c.call->timeline || c.argc() < 2) return;
  render::BitmapDataCore* pixels = bitmapSourceOfValue(c.call, c.arg(0), false);
  if (!pixels || !pixels->hasContent()) return;
  const int64_t depth = int64_t(nativeInteger(c.calls(), c.arg(1))) + kScriptDepthOffset;
  if (depth < 0) return;
  uint8_t snapping = player::ScriptBitmapPart::kSnapAuto;
  if (c.argc() > 2) {
    NativeText text(c.calls().atomToNewText(c.arg(2)));
    for (const SnappingName& n : kSnappingNames)
      if (text.text && std::strcmp(text.text, n.name) == 0) {
        snapping = n.mode;
        break;
      }
  }
  const bool smoothing = c.argc() > 3 && c.calls().atomToBoolean(c.arg(3));

  // A private character for this one node, which owns it.
  player::CharacterDefinition* character = player::CharacterDefinition::create();
  character->init(c.call->timeline->movie(), player::kScriptBitmapObjectId, player::kBitmapObjectCharacter,
                  255);
  character->flags = player::CharacterDefinition::kPrivate;
  character->bounds = character->edgeBounds = {0, pixels->width() * 20, 0, pixels->height() * 20};
  auto* part = new player::ScriptBitmapPart();
  character->kindData.bitmapSource = part;
  part->bind(pixels);
  part->pixelSnapping = snapping;
  part->smoothing = smoothing;

  player::PlaceObjectRecord record;
  player::matrixSetIdentity(&record.matrix, &c.display->properties);
  record.character = character;
  record.depth = int32_t(depth);
  record.flags = player::kPlaceHasCharacter | player::kPlaceHasName | player::kPlaceByScript;
  player::DisplayList* list = c.node->getDisplayList();
  player::SObject* placed = nullptr;
  if (list) {
    list->removeObjectAtDepth(c.node, record.depth);
    placed = list->placeObject(c.node, record);
  }
  if (!placed) {
    player::CharacterDefinition::destroy(character, nullptr);
    return;
  }
  part->setNode(placed);
  c.node->host()->playerRole().markSurfacesInUse();
}

void removeClip(ClipCall& c) {
  const int64_t limit = c.display->properties.effectiveMovieVersion() > 8 ? 2130706416 : 1064960;
  const int64_t depth = c.node->depth();
  player::SObject* parent = c.node->parent();
  player::DisplayList* list = c.node->getDisplayList();
  if (depth < kScriptDepthOffset || depth >= limit || !parent || !list) return;
  // The clip and its node may be gone after this: nothing of them is read.
  list->removeObjectAtDepth(parent, int32_t(depth));
}

// --- hit tests ---

// The node's bounds on the stage, in twips.
player::SRECT stageBounds(ClipCall& c, player::SObject* node) {
  player::SRECT box;
  ownSpaceBounds(*c.display, node, false, &box);
  c.display->properties.localRectToGlobal(node, &box, false);
  return box;
}

void hitTest(ClipCall& c) {
  ScriptAtom::setBoolean(c.call->result, false);
  if (c.argc() >= 2) {
    player::SObject* node = displayNodeOf(c.call, findTimelineOfValue(c.call, c.call->thisValue));
    if (!node) return;
    const bool shape = c.argc() >= 3 && c.calls().atomToBoolean(c.arg(2));
    player::SPOINT point{truncateSaturated(nativeNumber(c.calls(), c.arg(0)) * 20.0),
                         truncateSaturated(nativeNumber(c.calls(), c.arg(1)) * 20.0)};
    player::SObject* root = displayNodeOf(c.call, c.display->rootMovie());
    if (!shape) {
      if (root) c.display->properties.localToGlobal(root, &point, false);
      const player::SRECT box = stageBounds(c, node);
      ScriptAtom::setBoolean(c.call->result,
                             !player::rectIsEmpty(box) && player::rectContainsPoint(box, point));
      return;
    }
    // The shape test reads the objects' current edges, in the device
    // sub-pixels of the player's list.
    player::DisplayList* list = node->getDisplayList();
    if (!list) return;
    list->refreshRenderState();
    if (root) c.display->properties.localToGlobal(root, &point, true);
    list->m_raster.scaleToSubpixels(&point);
    player::DrawState state;
    if (!node->parentDrawState(&state, &point)) return;
    player::SObject* hit = nullptr;
    node->hitTestPoint(&hit, state, nullptr, point, point, false, false, nullptr);
    ScriptAtom::setBoolean(c.call->result, hit != nullptr);
    return;
  }
  if (c.argc() != 1) return;
  player::SObject* a = displayNodeOf(c.call, findTimelineOfValue(c.call, c.call->thisValue));
  player::SObject* b = displayNodeOf(c.call, findTimelineOfValue(c.call, c.arg(0)));
  if (!a || !b) return;
  const player::SRECT theirs = stageBounds(c, b);
  const player::SRECT ours = stageBounds(c, a);
  ScriptAtom::setBoolean(c.call->result, !player::rectIsEmpty(theirs) && player::rectsOverlap(theirs, ours));
}

// --- timeline control and load state ---

// The frame from 0 of a text that reads as a number counting from 1.
bool readsAsFrameNumber(const std::string& text, int32_t& frame) {
  char* end = nullptr;
  const double number = text.empty() ? NAN : std::strtod(text.c_str(), &end);
  if (!end || *end != 0 || !std::isfinite(number)) return false;
  frame = truncateSaturated(number) - 1;
  return true;
}

void gotoFrame(ClipCall& c, bool play) {
  if (c.argc() < 1) return;
  player::ScriptThread* clip = c.clip;
  NativeText text(c.calls().atomToNewText(c.arg(0)));
  if (!text.text) return;
  // A number is a frame of the clip. Any other text splits like a variable
  // reference: a target path before the last ':' (or '.') names another
  // timeline from the clip, and the rest is a frame number or label.
  const std::string whole(text.text);
  player::ScriptThread* target = clip;
  int32_t frame = -1;
  if (!readsAsFrameNumber(whole, frame)) {
    std::string frameText = whole;
    TargetPaths* paths = targetPathsOf(c.call);
    const int32_t separator = paths ? paths->variableSeparator(whole.c_str()) : -1;
    if (separator >= 0) {
      frameText = whole.substr(size_t(separator) + 1);
      const std::string path = whole.substr(0, size_t(separator));
      ClassicNativeCall from = *c.call;
      from.timeline = clip;
      target = path.empty() ? clip : findTargetTimeline(&from, path.c_str());
    }
    if (!target) return;
    if (!readsAsFrameNumber(frameText, frame)) frame = target->findLabelFrame(frameText.c_str(), 0, false);
  }
  if (frame < 0) return;
  target->gotoFrameAndStop(frame);
  if (play) target->play(true);
}

bool holdsImage(player::ScriptPlayer* movie) {
  return movie && (movie->contentKind == player::kContentJpeg || movie->contentKind == player::kContentPng ||
                   movie->contentKind == player::kContentGif);
}

void bytesTotal(ClipCall& c) {
  player::ScriptPlayer* movie = c.clip->movie();
  double total = 0;
  if (holdsImage(movie)) total = movie->expectedLength;
  else if (movie && static_cast<player::ScriptThread*>(movie) == c.clip) total = movie->expectedLength;
  else if (c.node && c.node->character()) total = double(uint32_t(c.node->character()->dataLength));
  ScriptAtom::setNumber(c.call->result, total, c.services());
}

void bytesLoaded(ClipCall& c) {
  player::ScriptPlayer* movie = c.clip->movie();
  double loaded = double(c.clip->availableLength);
  if (holdsImage(movie)) loaded = double(uint32_t(movie->bytesReceived));
  else if (movie && static_cast<player::ScriptThread*>(movie) == c.clip) loaded = movie->bytesReceived;
  ScriptAtom::setNumber(c.call->result, loaded, c.services());
}

void swfVersion(ClipCall& c) {
  player::ScriptPlayer* movie = c.clip ? c.clip->movie() : nullptr;
  int32_t version = -1;
  // A movie handed to the player whole, not through a stream, has no
  // content kind; its header's version says it is a movie.
  const bool isMovie = movie && (movie->contentKind == player::kContentMovie ||
                                 (movie->contentKind == player::kContentNone && movie->version > 0));
  if (isMovie) version = movie->version ? movie->version : movie->movieVersion();
  ScriptAtom::setNumber(c.call->result, version, c.services());
}

// --- stream audio ---

// attachStreamAudio: a classic stream object's audio becomes the clip's
// source; any value that is no object (a clip reference among them) lets
// the source go. A change away from a source tells the clip's stream audio
// player with an empty audio message; attaching the source the clip has,
// or an object that is no stream, does nothing.
void attachStreamAudio(ClipCall& c) {
  if (c.argc() < 1) return;
  StreamAudioLists& lists = c.call->player->streamAudioLists();
  StreamTimelineAudio* current = lists.find(c.clip->streamAudioSource);
  const uint32_t now = uint32_t(c.display->clock.timeSource().milliseconds());
  if (c.arg(0).kind() == kAtomObject) {
    ScriptObject* object = c.calls().toObject(c.arg(0));
    StreamTimelineAudio* wanted = classicStreamTimelineAudio(object);
    if (!wanted || wanted == current) return;
    if (current) current->detach(c.clip);
    wanted->attach(c.clip);
    if (current) feedEmptyStreamAudio(c.clip, now);
    return;
  }
  if (!current) return;
  current->detach(c.clip);
  feedEmptyStreamAudio(c.clip, now);
}

// --- dragging ---

void startDrag(ClipCall& c) {
  const bool lockCenter = c.argc() > 0 && c.calls().atomToBoolean(c.arg(0));
  const bool constrained = c.argc() > 1 && !isUndefined(c.arg(1));
  int32_t bounds[4] = {};
  if (constrained)
    for (int32_t i = 0; i < 4; ++i) bounds[i] = c.argc() > i + 1 ? nativeInteger(c.calls(), c.arg(i + 1)) : 0;
  c.display->pointer.startDrag(c.clip, lockCenter, constrained, bounds[0], bounds[1], bounds[2], bounds[3]);
}

// --- root lock ---

void setRootLocked(ClipCall& c) {
  if (c.argc() < 1) return;
  if (c.calls().atomToBoolean(c.arg(0))) c.node->setFlags(kRootLockFlag);
  else c.node->clearFlags(kRootLockFlag);
  // Paths of the clip and of every timeline below it start from another
  // root now: they are made again on their next use.
  player::SObject* top = c.node;
  for (player::SObject* at = top; at;) {
    if (player::ScriptThread* timeline = at->timeline()) {
      timeline->classicDotPath.clear();
      timeline->classicSlashPath.clear();
    }
    if (at->firstChild()) {
      at = at->firstChild();
      continue;
    }
    while (at != top && !at->nextSibling()) at = at->parent();
    at = at == top ? nullptr : at->nextSibling();
  }
}

// --- transform ---

// A new Transform of the clip: the class under its path, constructed with
// the clip as its one argument (undefined when no class is there).
void readTransform(ClipCall& c) {
  ScriptAtom::setUndefined(c.call->result);
  HeldAtom clip;
  ScriptAtom::initHandle(clip.atom, c.services(), c.clip);
  constructClassAtPathWithValues(*c.call->player, c.call->timeline, "plumo.geom.Transform", &clip.atom, 1,
                                 c.call->result);
}

// The matrix and colour transform of the Transform's clip, copied once:
// later changes of that clip do not follow.
void writeTransform(ClipCall& c) {
  if (c.argc() < 1) return;
  player::SObject* from = transformClipNode(*c.call->player, c.arg(0));
  if (!from) return;
  const player::MATRIX matrix = from->matrix();
  const player::ColorTransform color = from->props().colorTransform;
  c.node->setMatrix(matrix);
  c.node->setColorTransform(color);
  markTransformSet(c.node);
}

// --- cached-surface properties ---

void surfaceProperty(ClipCall& c) {
  coreplayer::Surface* surface = c.node->ensureOwnSurface();
  player::SurfaceState& state = surface->m_state;
  ClassicPlayerServices& services = c.services();
  switch (c.call->methodIndex) {
    case 401:
      readCacheAsBitmap(c.call, c.node);
      return;
    case 402:
      writeCacheAsBitmap(c.call, c.node);
      return;
    case 403:
      if (state.flags & player::SURFACE_OPAQUE_BACKGROUND)
        ScriptAtom::setNumber(c.call->result, state.opaqueColor & 0xFFFFFF, services);
      else ScriptAtom::setUndefined(c.call->result);
      return;
    case 404: {
      const uintptr_t kind = c.arg(0).kind();
      if (c.argc() > 0 && (kind == kAtomInteger || kind == kAtomNumber)) {
        const uint32_t rgb = uint32_t(nativeInteger(c.calls(), c.arg(0))) & 0xFFFFFF;
        c.node->setOpaqueBackground(&rgb);
      } else {
        c.node->setOpaqueBackground(nullptr);
      }
      return;
    }
    case 405:
      ScriptAtom::setUndefined(c.call->result);
      if (state.flags & player::SURFACE_SCROLL_RECT)
        makeRectangleObject(c.call, state.scrollX / 20, state.scrollY / 20, state.scrollWidth / 20,
                            state.scrollHeight / 20);
      return;
    case 406: {
      player::SRECT rect;
      if (c.argc() < 1 || c.arg(0).kind() != kAtomObject) {
        c.node->setScrollRect(nullptr);
        return;
      }
      if (!c.calls().readRect(c.arg(0), &rect)) {
        // A rectangle without all four numbers turns the rectangle on with
        // the values stored before, unredrawn; the render pass must still
        // look at surfaces to honour it.
        state.flags |= player::SURFACE_SCROLL_RECT;
        c.node->host()->playerRole().markSurfacesInUse();
        return;
      }
      const double pixels[4] = {double(rect.xmin), double(rect.ymin), double(rect.xmax - rect.xmin),
                                double(rect.ymax - rect.ymin)};
      c.node->setScrollRect(pixels);
      return;
    }
  }
}

// The requirement of a method: the clip, its display node, or nothing of
// its own (the method finds what it needs).
enum Needs : uint8_t { kNeedsNothing, kNeedsClip, kNeedsNode };

struct MethodRow {
  int32_t index;
  Needs needs;
  void (*run)(ClipCall&);
};

// The methods by index.
const MethodRow kMethods[] = {
    {0, kNeedsNothing, [](ClipCall& c) { placeChildClip(c.call, kExportedChildClip, c.clip); }},
    {1, kNeedsNothing, swapDepthWith},
    {2, kNeedsNothing, [](ClipCall& c) { convertClipPoint(c.call, false); }},
    {3, kNeedsNothing, [](ClipCall& c) { convertClipPoint(c.call, true); }},
    {4, kNeedsNothing, hitTest},
    {5, kNeedsNothing, [](ClipCall& c) { clipBoundsInSpace(c.call, false); }},
    {6, kNeedsClip, bytesTotal},
    {7, kNeedsClip, bytesLoaded},
    {8, kNeedsClip, attachStreamAudio},
    {10, kNeedsNode, [](ClipCall& c) { readScriptDepth(c.call, c.node); }},
    {11, kNeedsClip, setMaskClip},
    {12, kNeedsClip, [](ClipCall& c) { c.clip->play(true); }},
    {13, kNeedsClip, [](ClipCall& c) { c.clip->stopPlaying(); }},
    {14, kNeedsClip, [](ClipCall& c) { c.clip->gotoFrameAndStop(c.clip->currentFrame + 1); }},
    {15, kNeedsClip, [](ClipCall& c) { c.clip->gotoFrameAndStop(std::max(c.clip->currentFrame - 1, 0)); }},
    {16, kNeedsClip, [](ClipCall& c) { gotoFrame(c, true); }},
    {17, kNeedsClip, [](ClipCall& c) { gotoFrame(c, false); }},
    {18, kNeedsClip, duplicateClip},
    {19, kNeedsNode, removeClip},
    {20, kNeedsClip, startDrag},
    {21, kNeedsNothing, [](ClipCall& c) { c.display->pointer.stopDrag(); }},
    {22, kNeedsNode, nextFreeDepth},
    {23, kNeedsNode, clipAtDepth},
    {24, kNeedsNothing, swfVersion},
    {25, kNeedsNode, attachBitmapData},
    {26, kNeedsNothing, [](ClipCall& c) { clipBoundsInSpace(c.call, true); }},
    {200, kNeedsNode, [](ClipCall& c) { readTabIndex(c.call, c.node); }},
    {201, kNeedsNode, [](ClipCall& c) { writeTabIndex(c.call, c.node); }},
    {300, kNeedsNode,
     [](ClipCall& c) { ScriptAtom::setBoolean(c.call->result, c.node->hasFlag(kRootLockFlag)); }},
    {301, kNeedsNode, setRootLocked},
    {401, kNeedsNode, surfaceProperty},
    {402, kNeedsNode, surfaceProperty},
    {403, kNeedsNode, surfaceProperty},
    {404, kNeedsNode, surfaceProperty},
    {405, kNeedsNode, surfaceProperty},
    {406, kNeedsNode, surfaceProperty},
    {417, kNeedsNode, [](ClipCall& c) { readFilters(c.call, c.node, c.clip); }},
    {418, kNeedsNode, [](ClipCall& c) { writeFilters(c.call, c.node); }},
    {419, kNeedsNode, readTransform},
    {420, kNeedsNode, writeTransform},
    {500, kNeedsNode, [](ClipCall& c) { readBlendMode(c.call, c.node); }},
    {501, kNeedsNode, [](ClipCall& c) { writeBlendMode(c.call, c.node); }},
    {503, kNeedsNode,
     [](ClipCall& c) {
       if (c.argc() > 0) c.node->setChildShapeFlag(c.calls().atomToBoolean(c.arg(0)));
     }},
};

}  // namespace

void movieClipNatives(ClassicNativeCall* call) {
  const ClassicDisplay* display = displayOf(call);
  if (!display) return;
  const MethodRow* row = nullptr;
  for (const MethodRow& r : kMethods)
    if (r.index == call->methodIndex) row = &r;
  if (!row) return;
  ClipCall c{call, display, ScriptAtom::toScriptThread(call->thisValue), nullptr};
  c.node = displayNodeOf(call, c.clip);
  if (row->needs == kNeedsClip && !c.clip) return;
  if (row->needs == kNeedsNode && !c.node) return;
  row->run(c);
}

}  // namespace classic
