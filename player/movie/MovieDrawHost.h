// MovieDrawHost: the builders of drawing that read movie data. A placed
// shape or morph shape gets its edges and fills from its character's
// records through ShapeParser, static text from its glyph shapes; corrupt
// data asks the player to quit and drawing goes on.
//
// Invariant: the host keeps no per-object state; every build appends to the
// object's own edge and colour lists, which the object frees.
#pragma once

#include <memory>

#include "player/display/DrawState.h"

namespace player {
struct CharacterDefinition;
}
namespace media {
class VideoDecompressorFactory;
}

namespace marigel {

// The glyph renderer of one static-text object for one build: glyphs given
// to it are drawn by it instead of becoming edges.
class SMarigelRenderer {
 public:
  virtual ~SMarigelRenderer() = default;
  // The device scale of the text: glyphs whose height times it exceeds 5120 go back to shapes.
  virtual double scale() const = 0;
  virtual void beginText(bool hasBlendLayers, int32_t* paintOrder) = 0;
  // One glyph: its font, code from the font's code table, index, colour, height (twips) and pen position.
  virtual void addGlyph(const player::CharacterDefinition* font, uint16_t code, int32_t glyph,
                        render::RColor* colour, int32_t height, player::SPOINT position) = 0;
  virtual void finish() = 0;
};

// The tallest glyph the renderer draws, in device twips (its caches stay bounded).
inline constexpr double kLargestRenderedGlyph = 5120;

// The renderer draws only through matrices of positive scales without skew.
bool rendererMatrixUsable(const player::MATRIX& textToDevice);

// Finishes a renderer on every way out of a text build.
struct FinishOnExit {
  SMarigelRenderer* renderer;
  ~FinishOnExit() {
    if (renderer) renderer->finish();
  }
};

// The player's glyph renderer: the text anti-aliasing mode of an object
// (from its settings, made on first use, with the movie-wide override
// applied) and the per-object renderers.
class Marigel {
 public:
  virtual ~Marigel() = default;
  virtual int32_t antiAliasMode(player::SObject* object) = 0;
  virtual std::unique_ptr<SMarigelRenderer> createRenderer(player::SObject* object,
                                                           const player::MATRIX& textMatrix,
                                                           const player::DrawState& state) = 0;
  // Drops the cache entries unused for 30 s (once per frame play).
  virtual void evictStale() {}
};

}  // namespace marigel

namespace player {

class MoviePlayerSeam;
class ScriptPlayer;

class MovieDrawHost : public DrawHost {
 public:
  // player (none: nothing to ask) receives the quit requests; static text
  // draws through glyphRenderer where it may (none: always as shapes).
  explicit MovieDrawHost(MoviePlayerSeam* player, marigel::Marigel* glyphRenderer = nullptr)
      : m_player(player), m_glyphRenderer(glyphRenderer) {}

  bool quitRequested() override;
  void buildShapeEdges(SObject* object, const DrawState& state, Scale9Layout* layout, bool hitOnly,
                       bool outline) override;
  void buildMorphEdges(SObject* object, const DrawState& state, Scale9Layout* layout, bool hitOnly,
                       bool outline) override;
  void buildStaticTextEdges(SObject* object, const DrawState& state, bool hitOnly) override;
  // A placed library bitmap: its character's core, decoded on demand.
  bool bitmapObjectSource(SObject* object, BitmapDrawSource* out) override;
  // A placed video: its frame bitmap, decoded up to the frame it shows by
  // the decoder the video factory makes for its codec. Without a factory
  // video objects draw nothing.
  bool videoFrameSource(SObject* object, BitmapDrawSource* out) override;
  // The factory of embedded video decoders (it outlives the host).
  void setVideoFactory(const media::VideoDecompressorFactory* factory) { m_videoFactory = factory; }

 private:
  void requestQuit();
  // The per-object glyph renderer of a static-text object, or none when it draws as shapes.
  std::unique_ptr<marigel::SMarigelRenderer> glyphRendererFor(SObject* object, const MATRIX& textToDevice,
                                                              const DrawState& state, bool hitOnly);

  MoviePlayerSeam* m_player;
  marigel::Marigel* m_glyphRenderer;
  const media::VideoDecompressorFactory* m_videoFactory = nullptr;
};

}  // namespace player
