// A movie's frame table: while a movie is written (the sample movie, the
// application movie), a Stage keeps the display list of each timeline beside
// the tags it emits, and the table writes per frame what stands on the stage
// as JSON: objects in depth order with their paths in twips, fills, strokes,
// matrix, colour transform, blend mode and clip depth; morphs blended at
// their ratio; sprites with the objects of their current frame and their
// scaling grid; buttons with the objects of their up state. The same
// objects, runs and bitmaps are there in C++ for the headless play benchmark.
// frames_to_svg.py draws a frame of the table as SVG.
//
// Invariant: every change a Stage makes goes both into its Timeline and its
// display list, so the table describes exactly the frames of the movie. Paths
// are the shape's edges split at every style change; each run has one fill
// side (fill1, or fill0 when fill1 is unset), which the sample's shapes keep.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/moviewriter/Movie.h"

namespace moviewriter {

// What one depth shows.
struct Layer {
  uint16_t character = 0;
  moviewriter::Matrix matrix = {};
  std::optional<moviewriter::ColorTransform> colorTransform = {};
  uint16_t ratio = 0;
  uint16_t clipDepth = 0;
  uint8_t blendMode = 0;    // 0 and 1 normal, 3 multiply
  size_t placedAt = 0;      // the timeline's frame (from 0) that placed the character: a sprite's first frame
  bool writeMatrix = true;  // false: the placement leaves the matrix field out (the identity)
};

class FrameTable;

// A run of a shape's edges between two style changes: it starts at
// (startX, startY) and is drawn with one fill and one line (1-based, 0 none).
struct PathRun {
  int fill = 0, line = 0;
  int32_t startX = 0, startY = 0;
  std::vector<moviewriter::ShapeDef::Record> edges;
};

// The shape's runs that hold edges, in the order drawn.
std::vector<PathRun> pathRuns(const moviewriter::ShapeDef& shape);

// What a frame shows at one depth: a shape (a morph as blended at its
// ratio), or a sprite with the objects of its current frame.
struct FrameObject {
  uint16_t depth = 0;
  const Layer* layer = nullptr;  // in the Stage's frames
  enum Kind : uint8_t { kShape, kMorph, kSprite, kButton } kind = kShape;
  moviewriter::ShapeDef shape;  // shapes and morphs
  size_t spriteFrame = 0;       // sprites: the frame shown (from 0) and its objects; buttons their up state
  std::vector<FrameObject> objects;
  std::optional<moviewriter::Rect> grid;  // sprites with a scaling grid
};

// One timeline (the main one or a sprite's) written and modelled together.
class Stage {
 public:
  explicit Stage(moviewriter::Timeline& timeline) : m_timeline(timeline) {}

  // PlaceObject2, or PlaceObject3 when the layer has a blend mode; the
  // placement takes further fields (a name) that the table does not show.
  moviewriter::Placement place(uint16_t depth, const Layer& layer);
  // The move flag with the changed fields only: the matrix, and the ratio when given.
  void move(uint16_t depth, const moviewriter::Matrix& matrix, std::optional<uint16_t> ratio = {});
  void colorTransform(uint16_t depth, const moviewriter::ColorTransform& cx);
  // The move flag with a new character, and the matrix when given.
  moviewriter::Placement replace(uint16_t depth, uint16_t character,
                                 std::optional<moviewriter::Matrix> matrix = {});
  // RemoveObject2.
  void remove(uint16_t depth);
  void showFrame();

  const std::vector<std::map<uint16_t, Layer>>& frames() const { return m_frames; }

 private:
  moviewriter::Timeline& m_timeline;
  std::map<uint16_t, Layer> m_list;
  std::vector<std::map<uint16_t, Layer>> m_frames;
};

class FrameTable {
 public:
  void addShape(uint16_t id, const moviewriter::ShapeDef& shape);
  void addMorph(uint16_t id, const moviewriter::MorphShapeDef& morph);
  // A sprite's frames, shown from its first frame on the frame that places it and looping.
  // The stage must outlive the table's writing.
  void addSprite(uint16_t id, const Stage& sprite);
  // A sprite's scaling grid (twips of the sprite).
  void addScalingGrid(uint16_t id, const moviewriter::Rect& grid);
  // A button's up state: its records by depth.
  void addButton(uint16_t id, std::map<uint16_t, Layer> upState);
  // A lossless bitmap's pixels (written to JSON un-premultiplied as RGBA), or a JPEG's bytes
  // with its alpha plane (width x height bytes; none for an opaque JPEG).
  void addBitmap(uint16_t id, uint16_t width, uint16_t height, const std::vector<uint8_t>& premultipliedArgb);
  void addJpeg(uint16_t id, uint16_t width, uint16_t height, const std::vector<uint8_t>& jpeg,
               const std::vector<uint8_t>& alpha = {});

  // How the JSON carries lossless pixels: RGBA as hex, or a PNG (RGBA, in
  // base64) for a movie of many bitmaps; alpha planes go the same way as
  // hex or as a grey PNG.
  enum class PixelForm { kHex, kPng };
  // {"stage": ..., "background": ..., "frameRate": ..., "bitmaps": {...}, "characters": {...},
  // "frames": [...]}: a character as it shows when placed, a frame's objects in depth order.
  std::string json(const Stage& main, const moviewriter::Rect& stage, moviewriter::Rgba background,
                   double frameRate, PixelForm pixels = PixelForm::kHex) const;

  // The objects of a display list at the timeline's frame (from 0), in depth order.
  std::vector<FrameObject> objects(const std::map<uint16_t, Layer>& list, size_t frame) const;

  // A bitmap as defined: lossless pixels premultiplied as ARGB bytes, or a JPEG's bytes.
  struct Bitmap {
    uint16_t width = 0, height = 0;
    std::vector<uint8_t> premultipliedArgb = {};
    std::vector<uint8_t> jpeg = {}, alpha = {};
  };
  const std::map<uint16_t, Bitmap>& bitmaps() const { return m_bitmaps; }

 private:
  struct Character {
    std::optional<moviewriter::ShapeDef> shape;
    std::optional<moviewriter::MorphShapeDef> morph;
    const Stage* sprite = nullptr;
    std::optional<std::map<uint16_t, Layer>> button;
    std::optional<moviewriter::Rect> grid;
  };
  std::map<uint16_t, Character> m_characters;
  std::map<uint16_t, Bitmap> m_bitmaps;
};

}  // namespace moviewriter
