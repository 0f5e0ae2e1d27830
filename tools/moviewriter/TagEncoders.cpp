// The tag encoders; see TagEncoders.h.
#include "tools/moviewriter/TagEncoders.h"

#include <zlib.h>

#include "base/Check.h"

namespace moviewriter {

namespace {

Tag symbolListTag(TagCode code, BitWriter& out, std::span<const Symbol> symbols,
                  std::optional<uint16_t> declaredCount) {
  PLUMO_CHECK(symbols.size() <= 0xFFFF);
  out.u16(declaredCount.value_or(uint16_t(symbols.size())));
  for (const Symbol& s : symbols) {
    out.u16(s.id);
    out.string(s.name);
  }
  return Tag(code, out.take());
}

// The event words of a CLIPACTIONS block: 16 bits up to version 5, 32 from 6.
void writeEventWord(BitWriter& out, uint32_t events, uint8_t version) {
  if (version <= 5) {
    PLUMO_CHECK(events <= 0xFFFF);
    out.u16(uint16_t(events));
  } else {
    out.u32(events);
  }
}

// PlaceObject2 and PlaceObject3 share their first flag byte and field order;
// PlaceObject3 adds a second flag byte, the class name and the trailing
// fields; clip actions take the rest of either tag.
Tag placeObjectTag(const PlaceObjectRecord& p, bool third) {
  PLUMO_CHECK(third || (!p.className && !p.filterList && !p.blendMode && !p.bitmapCache && !p.visible &&
                        !p.backgroundColor && !p.image));
  BitWriter out;
  out.ub(p.clipActions.has_value(), 1);
  out.ub(p.clipDepth.has_value(), 1);
  out.ub(p.name.has_value(), 1);
  out.ub(p.ratio.has_value(), 1);
  out.ub(p.colorTransform.has_value(), 1);
  out.ub(p.matrix.has_value(), 1);
  out.ub(p.characterId.has_value(), 1);
  out.ub(p.move, 1);
  if (third) {
    out.ub(0, 1);
    out.ub(p.backgroundColor.has_value(), 1);
    out.ub(p.visible.has_value(), 1);
    out.ub(p.image, 1);
    out.ub(p.className.has_value(), 1);
    out.ub(p.bitmapCache.has_value(), 1);
    out.ub(p.blendMode.has_value(), 1);
    out.ub(p.filterList.has_value(), 1);
  }
  out.u16(p.depth);
  if (third && p.className) out.string(*p.className);
  if (p.characterId) out.u16(*p.characterId);
  if (p.matrix) writeMatrix(out, *p.matrix);
  if (p.colorTransform) writeColorTransform(out, *p.colorTransform, true);
  if (p.ratio) out.u16(*p.ratio);
  if (p.name) out.string(*p.name);
  if (p.clipDepth) out.u16(*p.clipDepth);
  if (third) {
    if (p.filterList) out.bytes(*p.filterList);
    if (p.blendMode) out.u8(*p.blendMode);
    if (p.bitmapCache) out.u8(*p.bitmapCache);
    if (p.visible) out.u8(*p.visible);
    if (p.backgroundColor) writeRgba(out, *p.backgroundColor);
  }
  if (p.clipActions) writeClipActions(out, *p.clipActions);
  return Tag(third ? TagCode::PlaceObject3 : TagCode::PlaceObject2, out.take());
}

// A button record: the flags byte (two reserved bits, blend mode, filter
// list, the four state bits; 0 ends the records), the character, depth and
// matrix, and for DefineButton2 the colour transform with alpha, the filter
// list and the blend mode.
void writeButtonRecord(BitWriter& out, const ButtonRecord& r, bool second) {
  PLUMO_CHECK(second || (!r.filters && !r.blendMode));
  out.ub(0, 2);
  out.ub(r.blendMode.has_value(), 1);
  out.ub(r.filters.has_value(), 1);
  out.ub(uint32_t(r.states) & 0xF, 4);
  out.u16(r.characterId);
  out.u16(r.depth);
  writeMatrix(out, r.matrix);
  if (!second) return;
  writeColorTransform(out, r.colorTransform, true);
  if (r.filters) writeFilterList(out, *r.filters);
  if (r.blendMode) out.u8(*r.blendMode);
}

}  // namespace

void writeClipActions(BitWriter& out, const ClipActions& clip) {
  out.u16(0);  // reserved
  uint32_t all = 0;
  for (const ClipActionRecord& r : clip.records) all |= r.events;
  writeEventWord(out, clip.declaredAllEvents.value_or(all), clip.version);
  for (const ClipActionRecord& r : clip.records) {
    writeEventWord(out, r.events, clip.version);
    const size_t length = r.actions.size() + (r.keyCode ? 1 : 0);
    PLUMO_CHECK(length <= 0xFFFFFFFFu);
    out.u32(r.declaredLength.value_or(uint32_t(length)));
    if (r.keyCode) out.u8(*r.keyCode);
    out.bytes(r.actions);
  }
  writeEventWord(out, 0, clip.version);
}

std::vector<uint8_t> zlibCompress(std::span<const uint8_t> data) {
  uLongf size = compressBound(uLong(data.size()));
  std::vector<uint8_t> out(size);
  const int rc = compress2(out.data(), &size, data.data(), uLong(data.size()), Z_BEST_COMPRESSION);
  PLUMO_CHECK(rc == Z_OK);
  out.resize(size);
  return out;
}

Tag endTag() { return Tag(TagCode::End, {}); }
Tag showFrame() { return Tag(TagCode::ShowFrame, {}); }

Tag fileAttributes(uint8_t flags) { return Tag(TagCode::FileAttributes, {flags, 0, 0, 0}); }

Tag metadata(std::string_view xml) {
  BitWriter out;
  out.string(xml);
  return Tag(TagCode::Metadata, out.take());
}

Tag setBackgroundColor(Rgba color) {
  BitWriter out;
  writeRgb(out, color);
  return Tag(TagCode::SetBackgroundColor, out.take());
}

Tag defineSceneAndFrameLabelData(std::span<const SceneEntry> scenes, std::span<const SceneEntry> labels) {
  BitWriter out;
  for (auto list : {scenes, labels}) {
    out.encodedU32(uint32_t(list.size()));
    for (const SceneEntry& e : list) {
      out.encodedU32(e.frame);
      out.string(e.name);
    }
  }
  return Tag(TagCode::DefineSceneAndFrameLabelData, out.take());
}

Tag frameLabel(std::string_view name, bool namedAnchor) {
  BitWriter out;
  out.string(name);
  if (namedAnchor) out.u8(1);
  return Tag(TagCode::FrameLabel, out.take());
}

Tag doAbc2(uint32_t flags, std::string_view name, std::span<const uint8_t> abc) {
  BitWriter out;
  out.u32(flags);
  out.string(name);
  out.bytes(abc);
  return Tag(TagCode::DoABC2, out.take());
}

Tag symbolClass(std::span<const Symbol> symbols, std::optional<uint16_t> declaredCount) {
  BitWriter out;
  return symbolListTag(TagCode::SymbolClass, out, symbols, declaredCount);
}

Tag exportAssets(std::span<const Symbol> symbols, std::optional<uint16_t> declaredCount) {
  BitWriter out;
  return symbolListTag(TagCode::ExportAssets, out, symbols, declaredCount);
}

Tag importAssets2(std::string_view url, std::span<const Symbol> symbols,
                  std::optional<uint16_t> declaredCount) {
  BitWriter out;
  out.string(url);
  out.u8(1);  // reserved: always 1
  out.u8(0);  // reserved: always 0
  return symbolListTag(TagCode::ImportAssets2, out, symbols, declaredCount);
}

Tag scriptLimits(uint16_t maxRecursionDepth, uint16_t timeoutSeconds) {
  BitWriter out;
  out.u16(maxRecursionDepth);
  out.u16(timeoutSeconds);
  return Tag(TagCode::ScriptLimits, out.take());
}

Tag defineShape(uint16_t id, const ShapeDef& shape, int version) {
  static constexpr TagCode kCodes[] = {TagCode::DefineShape, TagCode::DefineShape2, TagCode::DefineShape3,
                                       TagCode::DefineShape4};
  PLUMO_CHECK(version >= 1 && version <= 4);
  BitWriter out;
  out.u16(id);
  writeRect(out, shape.bounds());
  if (version == 4) {
    writeRect(out, shape.edgeBounds());
    out.ub(0, 5);
    out.ub(shape.usesFillWindingRule, 1);
    out.ub(shape.usesNonScalingStrokes, 1);
    out.ub(shape.usesScalingStrokes, 1);
  }
  shape.write(out, version);
  return Tag(kCodes[version - 1], out.take());
}

Tag defineMorphShape(uint16_t id, const MorphShapeDef& morph, int version) {
  PLUMO_CHECK(version == 1 || version == 2);
  BitWriter out;
  out.u16(id);
  writeRect(out, morph.start.bounds());
  writeRect(out, morph.end.bounds());
  if (version == 2) {
    writeRect(out, morph.start.edgeBounds());
    writeRect(out, morph.end.edgeBounds());
    out.ub(0, 6);
    out.ub(morph.usesNonScalingStrokes, 1);
    out.ub(morph.usesScalingStrokes, 1);
  }
  morph.write(out, version);
  return Tag(version == 1 ? TagCode::DefineMorphShape : TagCode::DefineMorphShape2, out.take());
}

Tag defineBitsLossless(uint16_t id, uint16_t width, uint16_t height, std::span<const uint8_t> argb,
                       bool withAlpha) {
  PLUMO_CHECK(argb.size() == size_t(width) * height * 4);
  BitWriter out;
  out.u16(id);
  out.u8(5);  // 32-bit pixels
  out.u16(width);
  out.u16(height);
  if (withAlpha) {
    out.bytes(zlibCompress(argb));
  } else {
    std::vector<uint8_t> pixels(argb.begin(), argb.end());
    for (size_t i = 0; i < pixels.size(); i += 4) pixels[i] = 0;
    out.bytes(zlibCompress(pixels));
  }
  Tag tag(withAlpha ? TagCode::DefineBitsLossless2 : TagCode::DefineBitsLossless, out.take());
  tag.forceLong = true;
  return tag;
}

Tag defineBitsJpeg2(uint16_t id, std::span<const uint8_t> jpeg) {
  BitWriter out;
  out.u16(id);
  out.bytes(jpeg);
  Tag tag(TagCode::DefineBitsJPEG2, out.take());
  tag.forceLong = true;
  return tag;
}

Tag defineBitsJpeg3(uint16_t id, std::span<const uint8_t> jpeg, std::span<const uint8_t> alpha) {
  BitWriter out;
  out.u16(id);
  out.u32(uint32_t(jpeg.size()));
  out.bytes(jpeg);
  out.bytes(zlibCompress(alpha));
  Tag tag(TagCode::DefineBitsJPEG3, out.take());
  tag.forceLong = true;
  return tag;
}

Tag defineButton(uint16_t id, std::span<const ButtonRecord> records, std::span<const uint8_t> actions) {
  BitWriter out;
  out.u16(id);
  for (const ButtonRecord& r : records) writeButtonRecord(out, r, false);
  out.u8(0);  // end of the records
  out.bytes(actions);
  return Tag(TagCode::DefineButton, out.take());
}

Tag defineButton2(uint16_t id, std::span<const ButtonRecord> records, bool trackAsMenu,
                  std::span<const ButtonCondAction> actions) {
  BitWriter records2;
  for (const ButtonRecord& r : records) writeButtonRecord(records2, r, true);
  records2.u8(0);  // end of the records
  const std::vector<uint8_t>& recordBytes = records2.data();
  BitWriter out;
  out.u16(id);
  out.u8(trackAsMenu ? 1 : 0);
  // The offset from this word to the first condition record; 0: none.
  PLUMO_CHECK(actions.empty() || recordBytes.size() + 2 <= 0xFFFF);
  out.u16(actions.empty() ? 0 : uint16_t(recordBytes.size() + 2));
  out.bytes(recordBytes);
  for (size_t i = 0; i < actions.size(); ++i) {
    // Each record's size counts its own size word; the last one says 0.
    const size_t size = 4 + actions[i].actions.size();
    PLUMO_CHECK(size <= 0xFFFF);
    out.u16(i + 1 < actions.size() ? uint16_t(size) : 0);
    out.u16(actions[i].conditions);
    out.bytes(actions[i].actions);
  }
  return Tag(TagCode::DefineButton2, out.take());
}

Tag defineButtonCxform(uint16_t id, const ColorTransform& cx) {
  BitWriter out;
  out.u16(id);
  writeColorTransform(out, cx, false);
  return Tag(TagCode::DefineButtonCxform, out.take());
}

Tag defineButtonSound(uint16_t id, const std::array<ButtonSound, 4>& sounds) {
  BitWriter out;
  out.u16(id);
  for (const ButtonSound& s : sounds) {
    out.u16(s.soundId);
    if (s.soundId) writeSoundInfo(out, s.info);
  }
  return Tag(TagCode::DefineButtonSound, out.take());
}

Tag defineSprite(uint16_t id, uint16_t frameCount, std::span<const uint8_t> controlTags) {
  BitWriter out;
  out.u16(id);
  out.u16(frameCount);
  out.bytes(controlTags);
  return Tag(TagCode::DefineSprite, out.take());
}

Tag defineScalingGrid(uint16_t id, const Rect& splitter) {
  BitWriter out;
  out.u16(id);
  writeRect(out, splitter);
  return Tag(TagCode::DefineScalingGrid, out.take());
}

Tag placeObject(uint16_t id, uint16_t depth, const Matrix& matrix, const std::optional<ColorTransform>& cx) {
  BitWriter out;
  out.u16(id);
  out.u16(depth);
  writeMatrix(out, matrix);
  if (cx) writeColorTransform(out, *cx, false);
  return Tag(TagCode::PlaceObject, out.take());
}

Tag placeObject2(const PlaceObjectRecord& place) { return placeObjectTag(place, false); }
Tag placeObject3(const PlaceObjectRecord& place) { return placeObjectTag(place, true); }

Tag removeObject(uint16_t id, uint16_t depth) {
  BitWriter out;
  out.u16(id);
  out.u16(depth);
  return Tag(TagCode::RemoveObject, out.take());
}

Tag removeObject2(uint16_t depth) {
  BitWriter out;
  out.u16(depth);
  return Tag(TagCode::RemoveObject2, out.take());
}

Tag freeCharacter(uint16_t id) {
  BitWriter out;
  out.u16(id);
  return Tag(TagCode::FreeCharacter, out.take());
}

}  // namespace moviewriter
