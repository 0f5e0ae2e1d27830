// The movie builder; see Movie.h.
#include "tools/moviewriter/Movie.h"

#include <algorithm>

#include "base/Check.h"

namespace moviewriter {

// Looks the item up by index on each call, because the timeline's vector may reallocate as it
// grows and a stored reference would dangle. The get cannot hit a plain tag: handles come only
// from addPlace, which passes the index of the PlaceItem it has just appended, and items are not
// removed or reordered. The returned reference itself holds only until the next item is added.
PlaceObjectRecord& Placement::record() {
  return std::get<Timeline::PlaceItem>(m_timeline->m_items[m_index]).record;
}

Placement& Placement::name(std::string_view name) {
  record().name = std::string(name);
  return *this;
}
Placement& Placement::matrix(const Matrix& matrix) {
  record().matrix = matrix;
  return *this;
}
Placement& Placement::colorTransform(const ColorTransform& cx) {
  record().colorTransform = cx;
  return *this;
}
Placement& Placement::ratio(uint16_t ratio) {
  record().ratio = ratio;
  return *this;
}
Placement& Placement::clipDepth(uint16_t depth) {
  record().clipDepth = depth;
  return *this;
}
Placement& Placement::clipActions(ClipActions actions) {
  record().clipActions = std::move(actions);
  return *this;
}
// This setter and the ones below it end in third(), so calling one switches the tag to
// PlaceObject3 whatever value is passed, even 0. Nothing switches it back.
Placement& Placement::className(std::string_view name) {
  record().className = std::string(name);
  return third();
}
Placement& Placement::blendMode(uint8_t mode) {
  record().blendMode = mode;
  return third();
}
Placement& Placement::bitmapCache(uint8_t on) {
  record().bitmapCache = on;
  return third();
}
Placement& Placement::visible(uint8_t on) {
  record().visible = on;
  return third();
}
Placement& Placement::filterList(std::vector<uint8_t> encoded) {
  record().filterList = std::move(encoded);
  return third();
}
Placement& Placement::image() {
  record().image = true;
  return third();
}
Placement& Placement::backgroundColor(Rgba color) {
  record().backgroundColor = color;
  return third();
}
Placement& Placement::third() {
  // The flag sits beside the record, not in it, and encode() reads it to choose the tag form.
  std::get<Timeline::PlaceItem>(m_timeline->m_items[m_index]).third = true;
  return *this;
}

// Shared by place, replace and modify, which differ only in the move flag and in whether a
// character id is present. The handle keeps a pointer to this timeline, so the timeline must stay
// in place for as long as the handle is used.
Placement Timeline::addPlace(uint16_t depth, bool move, std::optional<uint16_t> characterId) {
  PlaceItem item;
  item.record.depth = depth;
  item.record.move = move;
  item.record.characterId = characterId;
  m_items.emplace_back(std::move(item));
  return Placement(this, m_items.size() - 1);
}

Placement Timeline::place(uint16_t depth, uint16_t characterId) {
  return addPlace(depth, false, characterId);
}
Placement Timeline::replace(uint16_t depth, uint16_t characterId) {
  return addPlace(depth, true, characterId);
}
Placement Timeline::modify(uint16_t depth) { return addPlace(depth, true, {}); }

void Timeline::remove(uint16_t depth) { add(removeObject2(depth)); }

void Timeline::add(Tag tag) { m_items.emplace_back(std::move(tag)); }

void Timeline::showFrame() {
  // The qualifier is needed: inside the class the plain name would find this method and recurse
  // instead of building the tag.
  add(moviewriter::showFrame());
  ++m_frames;
}

// Placements become tags only here, so setters called on a handle after an earlier encode() still
// count in the next one.
std::vector<uint8_t> Timeline::encode() const {
  BitWriter out;
  for (const auto& item : m_items) {
    if (const Tag* tag = std::get_if<Tag>(&item)) {
      writeTag(out, *tag);
      continue;
    }
    const PlaceItem& p = std::get<PlaceItem>(item);
    writeTag(out, p.third ? placeObject3(p.record) : placeObject2(p.record));
  }
  return out.take();
}

Movie::Movie(uint8_t version, const Rect& stage, double frameRate)
    : m_version(version), m_stage(stage), m_frameRate(fixed8(frameRate)) {}

// Works for automatic and explicit ids alike. With the next id at 1, an explicit 10 returns 10 and
// moves the next id to 11; an explicit 3 after that returns 3 and leaves it at 11.
uint16_t Movie::takeId(std::optional<uint16_t> id) {
  const uint16_t taken = id.value_or(m_nextId);
  // Refusing 0xFFFF also keeps taken + 1 below from wrapping round to 0.
  PLUMO_CHECK(taken != 0 && taken != 0xFFFF);
  m_nextId = std::max<uint16_t>(m_nextId, uint16_t(taken + 1));
  return taken;
}

uint16_t Movie::defineShape(const ShapeDef& shape, int version, std::optional<uint16_t> id) {
  const uint16_t taken = takeId(id);
  add(moviewriter::defineShape(taken, shape, version));
  return taken;
}

uint16_t Movie::defineMorphShape(const MorphShapeDef& morph, int version, std::optional<uint16_t> id) {
  const uint16_t taken = takeId(id);
  add(moviewriter::defineMorphShape(taken, morph, version));
  return taken;
}

uint16_t Movie::defineBitsLossless(uint16_t width, uint16_t height, std::span<const uint8_t> argb,
                                   bool withAlpha, std::optional<uint16_t> id) {
  const uint16_t taken = takeId(id);
  add(moviewriter::defineBitsLossless(taken, width, height, argb, withAlpha));
  return taken;
}

uint16_t Movie::defineBitsJpeg2(std::span<const uint8_t> jpeg, std::optional<uint16_t> id) {
  const uint16_t taken = takeId(id);
  add(moviewriter::defineBitsJpeg2(taken, jpeg));
  return taken;
}

uint16_t Movie::defineBitsJpeg3(std::span<const uint8_t> jpeg, std::span<const uint8_t> alpha,
                                std::optional<uint16_t> id) {
  const uint16_t taken = takeId(id);
  add(moviewriter::defineBitsJpeg3(taken, jpeg, alpha));
  return taken;
}

uint16_t Movie::defineButton2(std::span<const ButtonRecord> records, std::optional<uint16_t> id) {
  const uint16_t taken = takeId(id);
  add(moviewriter::defineButton2(taken, records));
  return taken;
}

uint16_t Movie::defineSprite(const Timeline& sprite, std::optional<uint16_t> id) {
  const uint16_t taken = takeId(id);
  // The sprite is encoded at this moment, so later changes to its timeline or its placements do
  // not reach the movie.
  std::vector<uint8_t> tags = sprite.encode();
  const std::vector<uint8_t> end = encodeTag(endTag());
  // Timeline::encode leaves the End tag out, and a sprite's tag list needs its own, apart from the
  // one that closes the movie.
  tags.insert(tags.end(), end.begin(), end.end());
  add(moviewriter::defineSprite(taken, sprite.frameCount(), tags));
  return taken;
}

ShapeDef Movie::bitmapShape(uint16_t bitmapId, uint16_t width, uint16_t height, int32_t x, int32_t y) {
  ShapeDef shape;
  const int fill = shape.addFill(FillStyle::bitmap(bitmapId, x, y));
  // Rect takes both x values before the y values. A 10 x 5 bitmap at (0, 0) gives {0, 200, 0, 100}
  // twips.
  shape.rectangle({x, x + width * 20, y, y + height * 20}, fill);
  return shape;
}

uint16_t Movie::defineBitmapShape(uint16_t bitmapId, uint16_t width, uint16_t height, int32_t x, int32_t y,
                                  std::optional<uint16_t> id) {
  // Version 1 is enough, since the shape has one bitmap fill and no lines, so no colour with alpha
  // is ever written.
  return defineShape(bitmapShape(bitmapId, width, height, x, y), 1, id);
}

std::vector<uint8_t> Movie::build(bool compressed) const {
  BitWriter body;
  writeRect(body, m_stage);
  body.u16(m_frameRate);
  body.u16(m_declaredFrames.value_or(m_main.frameCount()));
  body.bytes(m_main.encode());
  if (!m_omitEnd) writeTag(body, endTag());
  std::vector<uint8_t> rest = body.take();
  // A cut-off movie still declares the whole length, as a download that stopped would.
  const uint32_t length = m_declaredLength.value_or(uint32_t(8 + rest.size()));
  // Guards the unsigned subtraction below, which would wrap to a huge size if the cut were longer
  // than the body.
  PLUMO_CHECK(m_cut <= rest.size());
  // The cut comes after the length is taken and before compression. A body of 100 bytes cut by 10
  // declares 108 but holds 98, and in the CWS form the zlib stream is complete while the data
  // inside it stops early.
  rest.resize(rest.size() - m_cut);

  BitWriter out;
  const char* signature = compressed ? "CWS" : "FWS";
  for (int i = 0; i < 3; ++i) out.u8(uint8_t(signature[i]));
  out.u8(m_version);
  out.u32(length);
  out.bytes(compressed ? zlibCompress(rest) : rest);
  return out.take();
}

std::vector<uint8_t> Movie::fws() const { return build(false); }
std::vector<uint8_t> Movie::cws() const { return build(true); }

}  // namespace moviewriter
