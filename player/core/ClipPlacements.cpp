// The stand-in placements of a clip's removal and of a movie loaded into a
// clip: a private character with the old character's bounds, placed at the
// old depth from the old object's placement after the old object went.
#include "player/core/ClipPlacements.h"

#include "player/display/CharacterDefinition.h"
#include "player/display/Surface.h"
#include "player/display/TreeHost.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"

namespace player {

namespace {

// A character private to the node that will show it, with the old
// character's two bounding rectangles.
CharacterDefinition* makeStandIn(const SObject& old, ScriptPlayer* movie, uint16_t id, int32_t kind) {
  CharacterDefinition* record = CharacterDefinition::create();
  if (!record) return nullptr;
  record->init(movie, id, kind, 0);
  record->flags |= CharacterDefinition::kPrivate;
  record->dataLength = 0;  // no tags: the sprite stands empty
  if (const CharacterDefinition* character = old.character()) {
    record->bounds = character->bounds;
    record->edgeBounds = character->edgeBounds;
  }
  return record;
}

// The old object's placement for the new character at the same depth.
PlaceObjectRecord placementOf(const SObject& old, CharacterDefinition* character, int32_t version) {
  PlaceObjectRecord record;
  record.flags =
      kPlaceHasCharacter | kPlaceHasMatrix | kPlaceHasColorTransform | kPlaceHasRatio | kPlaceHasBlendMode;
  record.character = character;
  record.depth = old.depth();
  record.matrix = old.matrix();
  record.colorTransform = old.props().colorTransform;
  record.ratio = old.props().ratio;
  record.blendMode = old.props().blendMode;
  if (old.name() != kNoName) {
    record.flags |= kPlaceHasName;
    record.name = old.name();
  }
  if (old.props().clipDepth) {
    record.flags |= kPlaceHasClipDepth;
    record.clipDepth = uint16_t(old.props().clipDepth);
  }
  if (version >= 9) {
    const coreplayer::Surface* surface = old.props().surface;
    record.flags |= kPlaceHasCacheAsBitmap;
    record.cacheAsBitmap = surface && (surface->m_state.flags & SURFACE_CACHE_AS_BITMAP) ? 1 : 0;
    // The list copies the filters again into the new node's surface; the
    // old surface goes with the old object.
    if (surface && surface->m_filters.count()) record.flags |= kPlaceHasFilterList;
  }
  return record;
}

// Takes the old object out, places the new character where it stood and
// gives the new node the old one's timeline parent. The character is
// destroyed when no node took it.
SObject* replaceObject(DisplayList& list, SObject* object, CharacterDefinition* character) {
  SObject* parent = object->parent();
  DisplayRoles* host = object->host();
  const int32_t version = host->playerRole().effectiveMovieVersion();
  PlaceObjectRecord record = placementOf(*object, character, version);
  render::SurfaceFilterList filters;
  if (record.flags & kPlaceHasFilterList) {
    filters.copyFrom(object->props().surface->m_filters);
    record.filters = &filters;
  }
  // The record names the new node by the old one's name atom: it is held
  // across the removal, where the old node would otherwise take it along.
  TreeHost& tree = host->treeRole();
  tree.holdName(record.name);
  list.removeObjectAtDepth(parent, record.depth);
  SObject* placed = list.placeObject(parent, record);
  tree.dropName(record.name);
  if (!placed) CharacterDefinition::destroy(character, host);
  return placed;
}

}  // namespace

SObject* removeClipObject(DisplayList& list, SObject* object, bool leaveEmptySprite, bool passObject) {
  if (!object || !object->parent()) return nullptr;
  if (!leaveEmptySprite) {
    list.removeObjectAtDepth(object->parent(), object->depth(), passObject ? object->timeline() : nullptr);
    return nullptr;
  }
  // The empty sprite belongs to the movie of the timeline the clip stands
  // in: the clip's own character may belong to a movie that goes with it
  // (a movie loaded into the clip).
  ScriptThread* placer = object->parent()->timeline();
  ScriptPlayer* movie = placer ? placer->movie() : nullptr;
  CharacterDefinition* standIn = makeStandIn(*object, movie, kTimelineSpriteId, kSpriteCharacter);
  if (!standIn) return nullptr;
  return replaceObject(list, object, standIn);
}

SObject* placeMovieInClip(DisplayList& list, SObject* object, ScriptPlayer* movie) {
  if (!object || !object->parent() || !movie) return nullptr;
  CharacterDefinition* standIn = makeStandIn(*object, movie, kLoadedMovieRootId, kLoadedMovieRoot);
  if (!standIn) return nullptr;
  SObject* placed = replaceObject(list, object, standIn);
  if (placed) placed->setTimeline(movie);
  return placed;
}

}  // namespace player
