// The target paths' view of a CorePlayer (see the header).
#include "classic/paths/CorePlayerPathHost.h"

#include "player/core/DisplayProperties.h"
#include "player/core/FrameClock.h"
#include "player/core/ScriptRunState.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"

namespace classic {

// Answers the target paths' questions about the display tree, the levels and the root movie from
// the run state, the display properties and the frame clock. It keeps nothing but references to
// these three, so an answer holds only for the moment it is given. The tree links take null and
// give null back, which lets a walk write timelineOf(parentOf(x)) and test once at the end.
player::SObject* CorePlayerPathHost::displayObjectOf(player::ScriptThread* timeline) {
  return timeline ? m_run.movies().timelineObject(timeline) : nullptr;
}
player::ScriptThread* CorePlayerPathHost::timelineOf(player::SObject* object) {
  return object ? object->timeline() : nullptr;
}
player::SObject* CorePlayerPathHost::parentOf(player::SObject* object) {
  return object ? object->parent() : nullptr;
}
player::SObject* CorePlayerPathHost::firstChildOf(player::SObject* object) {
  return object ? object->firstChild() : nullptr;
}
player::SObject* CorePlayerPathHost::nextSiblingOf(player::SObject* object) {
  return object ? object->nextSibling() : nullptr;
}
uintptr_t CorePlayerPathHost::nameOf(player::SObject* object) {
  return object ? object->name() : kAtomUndefined;
}
int32_t CorePlayerPathHost::characterKindOf(player::SObject* object) { return object ? object->kind() : -1; }
// Bit 7 of a display object's flags is its lock-root flag.
bool CorePlayerPathHost::lockRoot(player::SObject* object) {
  return object && object->hasFlag(player::kStartFlag80);
}

// The levels form a list that begins with the root movie, so a level is found by walking it. Null
// means that no movie has this level number.
player::SObject* CorePlayerPathHost::levelRoot(int32_t level) {
  player::PlayerMovies& movies = m_run.movies();
  for (player::ScriptPlayer* movie = m_run.state().rootMovie; movie; movie = movies.nextLevel(movie))
    if (movies.levelNumber(movie) == level) return movies.timelineObject(movie);
  return nullptr;
}

// 0 is also the answer for an object whose timeline belongs to no level, so it does not by itself
// show that the object is level 0's root.
int32_t CorePlayerPathHost::levelNumberOf(player::SObject* root) {
  player::ScriptThread* timeline = timelineOf(root);
  player::ScriptPlayer* movie = timeline ? m_run.movies().rootTimelineMovie(timeline) : nullptr;
  return movie ? m_run.movies().levelNumber(movie) : 0;
}

player::SObject* CorePlayerPathHost::stageRoot() {
  player::DisplayList* list = m_run.state().displayList;
  return list ? list->root() : nullptr;
}

player::SObject* CorePlayerPathHost::rootMovieObject() {
  player::ScriptPlayer* root = m_run.state().rootMovie;
  return root ? m_run.movies().timelineObject(root) : nullptr;
}

bool CorePlayerPathHost::levelAccessRestricted() { return m_run.levelAccessRestricted(nullptr); }

player::ScriptThread* CorePlayerPathHost::currentTimeline() {
  player::ScriptPlayer* movie = m_run.executingMovie();
  // Between scripts no movie is executing; the root movie then gives a path without a start object
  // a place to begin.
  return movie ? movie : m_run.state().rootMovie;
}

void CorePlayerPathHost::setDisplayProperty(player::ScriptThread* timeline, int32_t index, double value) {
  m_properties.setTimelineProperty(timeline, index, value);
}

void CorePlayerPathHost::setQuality(const char* name) { m_clock.setQualityByName(name); }

double CorePlayerPathHost::displayProperty(player::ScriptThread* timeline, int32_t index) {
  // The setter passes the timeline on, but the getter needs its display object, which is null for
  // a timeline that is not displayed. getMovieClipProperty tests for that before it asks.
  return m_properties.getDisplayProperty(displayObjectOf(timeline), index);
}

const char* CorePlayerPathHost::movieUrlOf(player::ScriptThread* timeline) {
  // The root movie is no level the movies' service made, but its timeline
  // is level 0's all the same.
  if (!timeline) return nullptr;
  player::ScriptPlayer* root = m_run.state().rootMovie;
  player::ScriptPlayer* movie = timeline == root ? root : m_run.movies().rootTimelineMovie(timeline);
  return movie ? m_run.movies().url(movie) : nullptr;
}

}  // namespace classic
