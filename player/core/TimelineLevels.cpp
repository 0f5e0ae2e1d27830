// The levels and loads over the player's timelines. See TimelineLevels.h.
#include "player/core/TimelineLevels.h"

#include "player/core/ClipPlacements.h"
#include "player/core/SpriteTimelines.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"

namespace player {

SObject* TimelineLevels::timelineObject(ScriptThread* timeline) { return timelines->nodeOf(timeline); }

void TimelineLevels::destroyMovie(ScriptPlayer* level) {
  // The level is passed on while it is still whole, since the base call after this may end its
  // life.
  timelines->removeLevelNode(level);
  LevelMovies::destroyMovie(level);
}

void TimelineLevels::resetContent(ScriptPlayer* level) {
  timelines->removeLevelNode(level);
  // Other levels lose just their node; the root movie also has the timelines' movie root dropped.
  if (level == rootMovie) timelines->dropMovieRoot();
  LevelMovies::resetContent(level);
}

void TimelineLevels::setMovieScriptContext(ScriptPlayer* movie, SecurityContext* context) {
  if (movie == rootMovie && side) side->setRootRequester(context);
}

void TimelineLevels::unloadAllLevels(ScriptPlayer* root) {
  // The walk starts after the root movie, so the root keeps its node here. It follows the levels'
  // own links, so it must finish before the base call unloads them.
  for (ScriptPlayer* level = nextLevel(rootMovie); level; level = nextLevel(level))
    timelines->removeLevelNode(level);
  LevelMovies::unloadAllLevels(root);
  if (side) side->started = false;
}

void TimelineLevels::removeAllChildren(DisplayList* list) {
  SObject* root = timelines->movieRoot();
  if (!list || list != m_list.get() || !root) return;
  while (SObject* child = root->firstChild()) {
    // A refused removal leaves the same first child in place, so without the break the loop would
    // never end.
    if (!m_list->removeObjectAtDepth(root, child->depth())) break;
  }
}

void TimelineLevels::resetListState(DisplayList* list) {
  if (list && list == m_list.get()) list->resetContentState();
}

void TimelineLevels::removeClip(ScriptThread*, SObject* object, bool leaveEmptySprite, bool passObject) {
  if (m_list) removeClipObject(*m_list, object, leaveEmptySprite, passObject);
}

bool TimelineLevels::placeLoadedMovie(ScriptThread*, SObject* object, ScriptPlayer* loaded) {
  // Null, with no list or no placement made, skips the adoption and answers false.
  SObject* placed = m_list ? placeMovieInClip(*m_list, object, loaded) : nullptr;
  if (placed) timelines->adoptTimeline(loaded, placed);
  return placed != nullptr;
}

}  // namespace player
