// The classic replacements of a clip's display object over a DisplayList:
// the removal that leaves an empty sprite (character 65532) in
// the clip's place, and the placement of a movie loaded into a clip
// (character 65533) at the clip's depth. Both build the new placement from
// the old object: matrix, colour transform, ratio, name, clip depth, blend
// mode and, from version 9, cache-as-bitmap and a copy of the filters.
//
// Invariant: the stand-in characters are private to the node placed from
// them (the node frees them); one that was not placed is destroyed here.
#pragma once

#include <cstdint>

#include "player/display/DisplayList.h"

namespace player {

class ScriptPlayer;

// Removes the object at its depth. With leaveEmptySprite an empty sprite takes
// its place from the old placement (the new node, or null); without it the
// object only leaves its list, found through its own timeline when
// passObject says so.
SObject* removeClipObject(DisplayList& list, SObject* object, bool leaveEmptySprite, bool passObject);

// The movie takes the place of the clip's object: a loaded-movie root node
// at the old depth, played by the movie. Null (nothing removed) when the
// object is in no list or the node could not be placed.
SObject* placeMovieInClip(DisplayList& list, SObject* object, ScriptPlayer* movie);

}  // namespace player
