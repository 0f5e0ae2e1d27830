// MovieDrawHost: the builders of drawing that read movie data. A placed
// shape or morph shape gets its edges and fills from its character's
// records through ShapeParser, static text from its glyph shapes; corrupt
// data asks the player to quit and drawing goes on.
//
// Invariant: the host keeps no per-object state; every build appends to the
// object's own edge and colour lists, which the object frees.
#pragma once

#include "player/display/DrawState.h"

namespace player {

class MoviePlayerSeam;
class ScriptPlayer;

class MovieDrawHost : public DrawHost {
 public:
  // player (none: nothing to ask) receives the quit requests.
  explicit MovieDrawHost(MoviePlayerSeam* player) : m_player(player) {}

  bool quitRequested() override;
  void buildShapeEdges(SObject* object, const DrawState& state, Scale9Layout* layout, bool hitOnly,
                       bool outline) override;
  void buildMorphEdges(SObject* object, const DrawState& state, Scale9Layout* layout, bool hitOnly,
                       bool outline) override;
  void buildStaticTextEdges(SObject* object, const DrawState& state, bool hitOnly) override;
  // A placed library bitmap: its character's core, decoded on demand. Video
  // frames stay inert (videoFrameSource keeps its default) until there is a
  // video decoder.
  bool bitmapObjectSource(SObject* object, BitmapDrawSource* out) override;

 private:
  void requestQuit();

  MoviePlayerSeam* m_player;
};

}  // namespace player
