// TimelineLevels: the levels and loads over real movies (LevelMovies)
// whose nodes are the player's timelines' (SpriteTimelines), with the
// operations on the one display list those timelines place into. A
// level's node leaves the stage before its movie changes or goes, and so
// does the root movie's node (with the document object made for it) when
// its content is reset; a clip's removal and a movie loaded into a
// clip replace the clip's node on the list. The list itself, its view and
// the stage's fit are its maker's (createDisplayList and the view calls).
//
// Invariant: the timelines are set before the list is made and outlive it;
// the list, once made, is owned here and goes before the timelines do.
#pragma once

#include <memory>

#include "player/core/LevelMovies.h"
#include "player/core/MovieSide.h"
#include "player/core/PlayerDisplayLists.h"
#include "player/display/DisplayList.h"

namespace player {

class SpriteTimelines;

class TimelineLevels : public LevelMovies, public PlayerDisplayLists {
 public:
  explicit TimelineLevels(const MovieSeams& seams) : LevelMovies(seams) {}

  // --- the movies ---
  SObject* timelineObject(ScriptThread* timeline) override;
  void destroyMovie(ScriptPlayer* level) override;
  void resetContent(ScriptPlayer* level) override;
  // The context the root's script object takes before a load into level
  // 0 brings its data: the content that must accept the new root.
  void setMovieScriptContext(ScriptPlayer* movie, SecurityContext* context) override;
  // Every level's node goes with its movie; the root movie stays the
  // player's root and waits for new content, whose first frame starts the
  // player's play again.
  void unloadAllLevels(ScriptPlayer* root) override;

  // --- the list ---
  // The player's reset: the old root content's nodes leave the stage.
  void removeAllChildren(DisplayList* list) override;
  // The player's reset: the list's state that the old content set goes
  // with it (the background colour's priority, the hit cache, the focus).
  void resetListState(DisplayList* list) override;
  void removeClip(ScriptThread*, SObject* object, bool leaveEmptySprite, bool passObject) override;
  bool placeLoadedMovie(ScriptThread*, SObject* object, ScriptPlayer* loaded) override;
  // The next redraw paints the whole stage again.
  void invalidateStage(DisplayList* list) override { list->invalidateStage(); }
  DisplayList* list() const { return m_list.get(); }

  SpriteTimelines* timelines = nullptr;  // the player's
  MovieSide* side = nullptr;             // the movies' side, which outlives the levels

 protected:
  std::unique_ptr<DisplayList> m_list;
};

}  // namespace player
