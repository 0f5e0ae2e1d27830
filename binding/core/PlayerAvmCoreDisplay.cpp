// The core's part in script-made display objects: the node a script-made
// display object gets (createSObject).
#include <cstring>

#include "binding/core/PlayerAvmCore.h"
#include "player/core/PlayerState.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptThread.h"
#include "vm/core/objects/ScriptObject.h"

namespace velmora {

namespace {

bool timelineKind(int32_t kind) {
  return kind == player::kSpriteCharacter || kind == player::kLoadedMovieRoot;
}

// The skip-once mark on the timelines of the node and of its descendants:
// their next frame step only clears it.
void skipNextStepBelow(player::SObject* node) {
  if (player::ScriptThread* timeline = node->timeline()) timeline->flags |= player::ScriptThread::kSkipOnce;
  for (player::SObject* child = node->firstChild(); child; child = child->nextSibling())
    skipNextStepBelow(child);
}

}  // namespace

player::SObject* PlayerAvmCore::createSObject(ScriptObject* displayObject,
                                              player::CharacterDefinition* character, player::SObject* parent,
                                              PlayerToplevel* toplevel) {
  if (!toplevel && !displayObject) return nullptr;
  if (!toplevel) toplevel = static_cast<PlayerToplevel*>(displayObject->toplevel());
  // A class linked to a sprite symbol (or whose base is) makes an instance
  // of that symbol, its timeline included.
  if (!character && displayObject) {
    player::CharacterDefinition* linked = toplevel->findInMovies(displayObject->traits(), -1);
    if (linked && linked->kind == player::kSpriteCharacter) character = linked;
  }
  if (!character) {
    player::ScriptPlayer* movie = toplevel->currentScriptPlayer();
    character = m_operations.scriptCharacter(*this, movie, player::kScriptSpriteId, player::kSpriteCharacter);
    if (!character) return nullptr;
  }
  player::PlaceObjectRecord record;
  player::matrixSetIdentity(&record.matrix, &m_parts.version);
  record.flags = player::kPlaceByScript;
  record.depth = player::kScriptDepth;
  record.character = character;
  record.scriptObject = displayObject;
  player::DisplayList* list = parent ? parent->getDisplayList() : m_parts.state.displayList;
  if (!list) return nullptr;
  player::CharacterDefinition* copy = nullptr;
  if (character->kind == player::kLoadedMovieRoot) {
    // A private copy: the node owns it, and it is bound to no class. The
    // kind has no parts of its own, so the copy shares nothing it frees.
    copy = player::CharacterDefinition::create();
    std::memcpy(static_cast<void*>(copy), character, sizeof *copy);
    copy->flags = uint8_t((copy->flags | player::CharacterDefinition::kPrivate) &
                          ~player::CharacterDefinition::kClassBound);
    copy->nextInBucket = nullptr;
    record.character = copy;
  }
  player::SObject* node = list->placeObject(parent, record);
  if (!node && copy) player::CharacterDefinition::destroy(copy, nullptr);
  if (!node || !timelineKind(node->kind())) return node;
  node->refreshScaleRotation();
  if (player::ScriptThread* timeline = node->timeline()) {
    timeline->seekFrame(0, true);
    player::ScriptPlayer* movie = toplevel->currentScriptPlayer();
    if (movie && m_parts.movies.movieVersion(movie) >= 10) skipNextStepBelow(node);
    else timeline->flags |= player::ScriptThread::kSkipOnce;
    if (displayObject && !m_operations.isMovieClipInstance(displayObject)) timeline->stopPlaying();
  }
  return node;
}

}  // namespace velmora
