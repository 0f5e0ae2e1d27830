// The builder that keeps a movie fixture to a few lines:
//
//   Movie m(10, stage, 24.0);
//   auto s = m.defineShape(shape);
//   m.frame().place(1, s).name("a");
//   m.showFrame();
//   auto bytes = m.cws();
//
// A Timeline is a list of tags and placements in order, for the main
// timeline or a sprite; a Placement is a handle whose setters fill in the
// placement's fields until the timeline is encoded.
//
// Invariant: character ids are handed out from 1 upwards and never twice;
// an id given explicitly is taken as is and the next free id moves past it.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "tools/moviewriter/TagEncoders.h"

namespace moviewriter {

class Timeline;

class Placement {
 public:
  Placement& name(std::string_view name);
  Placement& matrix(const Matrix& matrix);
  Placement& at(int32_t x, int32_t y) { return matrix(Matrix::translate(x, y)); }
  Placement& colorTransform(const ColorTransform& cx);
  Placement& ratio(uint16_t ratio);
  Placement& clipDepth(uint16_t depth);
  Placement& clipActions(ClipActions actions);
  // Written as PlaceObject3 with these.
  Placement& className(std::string_view name);
  Placement& blendMode(uint8_t mode);
  Placement& bitmapCache(uint8_t on);
  Placement& visible(uint8_t on);
  Placement& filterList(std::vector<uint8_t> encoded);
  Placement& filters(std::span<const Filter> filters) { return filterList(encodeFilterList(filters)); }
  // The character must be a bitmap.
  Placement& image();
  Placement& backgroundColor(Rgba color);
  // PlaceObject3 even without its own fields.
  Placement& third();

  PlaceObjectRecord& record();

 private:
  friend class Timeline;
  Placement(Timeline* timeline, size_t index) : m_timeline(timeline), m_index(index) {}
  Timeline* m_timeline;
  size_t m_index;
};

class Timeline {
 public:
  // PlaceObject2 of a new character at a free depth.
  Placement place(uint16_t depth, uint16_t characterId);
  // The move flag with a new character: replaces what stands at the depth.
  Placement replace(uint16_t depth, uint16_t characterId);
  // The move flag alone: changes what stands at the depth.
  Placement modify(uint16_t depth);
  void remove(uint16_t depth);  // RemoveObject2
  void add(Tag tag);
  void showFrame();

  uint16_t frameCount() const { return m_frames; }
  // Every tag in order, without a closing End.
  std::vector<uint8_t> encode() const;
  size_t tagCount() const { return m_items.size(); }

 private:
  friend class Placement;
  struct PlaceItem {
    PlaceObjectRecord record;
    bool third = false;
  };
  Placement addPlace(uint16_t depth, bool move, std::optional<uint16_t> characterId);

  std::vector<std::variant<Tag, PlaceItem>> m_items;
  uint16_t m_frames = 0;
};

class Movie {
 public:
  Movie(uint8_t version, const Rect& stage, double frameRate);

  Timeline& frame() { return m_main; }
  void showFrame() { m_main.showFrame(); }
  void add(Tag tag) { m_main.add(std::move(tag)); }

  // Each definition goes into the main timeline at its current end and returns its id.
  uint16_t defineShape(const ShapeDef& shape, int version = 1, std::optional<uint16_t> id = {});
  uint16_t defineMorphShape(const MorphShapeDef& morph, int version = 1, std::optional<uint16_t> id = {});
  uint16_t defineBitsLossless(uint16_t width, uint16_t height, std::span<const uint8_t> argb, bool withAlpha,
                              std::optional<uint16_t> id = {});
  uint16_t defineBitsJpeg2(std::span<const uint8_t> jpeg, std::optional<uint16_t> id = {});
  uint16_t defineBitsJpeg3(std::span<const uint8_t> jpeg, std::span<const uint8_t> alpha,
                           std::optional<uint16_t> id = {});
  uint16_t defineButton2(std::span<const ButtonRecord> records, std::optional<uint16_t> id = {});
  // The sprite's frames are its ShowFrames; End is added here.
  uint16_t defineSprite(const Timeline& sprite, std::optional<uint16_t> id = {});
  // The shape that shows a bitmap at (x, y) twips, one pixel to the 20 twips, and its definition.
  static ShapeDef bitmapShape(uint16_t bitmapId, uint16_t width, uint16_t height, int32_t x, int32_t y);
  uint16_t defineBitmapShape(uint16_t bitmapId, uint16_t width, uint16_t height, int32_t x, int32_t y,
                             std::optional<uint16_t> id = {});

  // The next id that a definition without an explicit id receives, taken now.
  uint16_t takeId(std::optional<uint16_t> id = {});

  // Broken forms for readers' tests: header fields that lie, a cut-off end.
  void declareFileLength(uint32_t length) { m_declaredLength = length; }
  void declareFrameCount(uint16_t count) { m_declaredFrames = count; }
  void cutTail(size_t bytes) { m_cut = bytes; }
  void omitEnd() { m_omitEnd = true; }

  // The stored movie: "FWS" uncompressed, "CWS" with everything after the
  // first eight bytes zlib-compressed; the header length is the uncompressed size.
  std::vector<uint8_t> fws() const;
  std::vector<uint8_t> cws() const;

 private:
  std::vector<uint8_t> build(bool compressed) const;

  uint8_t m_version;
  Rect m_stage;
  uint16_t m_frameRate;
  Timeline m_main;
  uint16_t m_nextId = 1;
  std::optional<uint32_t> m_declaredLength;
  std::optional<uint16_t> m_declaredFrames;
  size_t m_cut = 0;
  bool m_omitEnd = false;
};

}  // namespace moviewriter
