// One encoder per tag that the writer's movies use: each takes the tag's
// fields and returns the finished Tag. Bitmaps arrive as pixels and are
// compressed here; sprites arrive as their encoded control tags.
//
// Invariant: an encoder writes exactly the fields it is given; counts are
// the lengths of the lists unless a caller declares another count on purpose
// (a broken movie for a reader's tests).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/moviewriter/Filters.h"
#include "tools/moviewriter/Records.h"
#include "tools/moviewriter/Shape.h"
#include "tools/moviewriter/Tag.h"

namespace moviewriter {

// A character id and a name: SymbolClass, ExportAssets and ImportAssets2 entries.
struct Symbol {
  uint16_t id = 0;
  std::string name;
};

struct SceneEntry {
  uint32_t frame = 0;  // scene offset or frame number, from 0
  std::string name;
};

// One record of a CLIPACTIONS block: the event word, the action length
// (the key byte counted), the key code when given (the caller sets the
// key-press event bit to match, or not, for a broken record) and the actions.
struct ClipActionRecord {
  uint32_t events = 0;
  std::optional<uint8_t> keyCode;
  std::vector<uint8_t> actions;
  std::optional<uint32_t> declaredLength;  // replaces the true length: a broken record
};

// CLIPACTIONS: a reserved word, the union of the records' events, the
// records and an end word of 0. Event words are 16 bits for movies of
// version 5 and below, 32 bits from version 6.
struct ClipActions {
  uint8_t version = 6;
  std::vector<ClipActionRecord> records;
  std::optional<uint32_t> declaredAllEvents;  // replaces the union
};

void writeClipActions(BitWriter& out, const ClipActions& clip);

// The fields of PlaceObject2 and PlaceObject3; each optional field sets its flag.
struct PlaceObjectRecord {
  uint16_t depth = 0;
  bool move = false;
  std::optional<uint16_t> characterId;
  std::optional<Matrix> matrix;
  std::optional<ColorTransform> colorTransform;
  std::optional<uint16_t> ratio;
  std::optional<std::string> name;
  std::optional<uint16_t> clipDepth;
  // PlaceObject3 only.
  std::optional<std::string> className;
  std::optional<std::vector<uint8_t>> filterList;  // the encoded filter list
  std::optional<uint8_t> blendMode;
  std::optional<uint8_t> bitmapCache;
  std::optional<uint8_t> visible;
  std::optional<Rgba> backgroundColor;
  bool image = false;  // PlaceObject3: the character must be a bitmap
  // The rest of the tag, after every other field.
  std::optional<ClipActions> clipActions;
};

struct ButtonRecord {
  enum State : uint8_t { Up = 1, Over = 2, Down = 4, HitTest = 8 };
  uint8_t states = 0;
  uint16_t characterId = 0;
  uint16_t depth = 1;
  Matrix matrix;
  ColorTransform colorTransform;  // identity by default: written as the empty record
  // DefineButton2 only.
  std::optional<std::vector<Filter>> filters;
  std::optional<uint8_t> blendMode;
};

// A DefineButton2 condition record: the condition word (little-endian, one
// bit a transition, the key code in bits 9 to 15) and its actions.
struct ButtonCondAction {
  uint16_t conditions = 0;
  std::vector<uint8_t> actions;
};

// A DefineButtonSound slot: no sound (id 0), or a sound and its SOUNDINFO.
struct ButtonSound {
  uint16_t soundId = 0;
  SoundInfo info;
};

// FileAttributes' first byte.
enum FileAttributeFlags : uint8_t {
  UseNetwork = 0x01,
  ActionScript3 = 0x08,
  HasMetadata = 0x10,
  UseGpu = 0x20,
  UseDirectBlit = 0x40,
};

Tag endTag();
Tag showFrame();
Tag fileAttributes(uint8_t flags);
Tag metadata(std::string_view xml);
Tag setBackgroundColor(Rgba color);
Tag defineSceneAndFrameLabelData(std::span<const SceneEntry> scenes, std::span<const SceneEntry> labels);
Tag frameLabel(std::string_view name, bool namedAnchor = false);
Tag doAbc2(uint32_t flags, std::string_view name, std::span<const uint8_t> abc);
Tag symbolClass(std::span<const Symbol> symbols, std::optional<uint16_t> declaredCount = {});
Tag exportAssets(std::span<const Symbol> symbols, std::optional<uint16_t> declaredCount = {});
Tag importAssets2(std::string_view url, std::span<const Symbol> symbols,
                  std::optional<uint16_t> declaredCount = {});
Tag scriptLimits(uint16_t maxRecursionDepth, uint16_t timeoutSeconds);

// version 1 to 4: DefineShape, DefineShape2, DefineShape3, DefineShape4.
Tag defineShape(uint16_t id, const ShapeDef& shape, int version);
// version 1 or 2: DefineMorphShape, DefineMorphShape2.
Tag defineMorphShape(uint16_t id, const MorphShapeDef& morph, int version);
// 32-bit pixels (format 5), four bytes a pixel: A, R, G, B with the alpha
// premultiplied for DefineBitsLossless2; for DefineBitsLossless the first byte is the format's reserved
// byte and is written 0.
Tag defineBitsLossless(uint16_t id, uint16_t width, uint16_t height, std::span<const uint8_t> argb,
                       bool withAlpha);
Tag defineBitsJpeg2(uint16_t id, std::span<const uint8_t> jpeg);
// The alpha plane is width x height bytes, compressed here.
Tag defineBitsJpeg3(uint16_t id, std::span<const uint8_t> jpeg, std::span<const uint8_t> alpha);
// DefineButton: the records (no colour transforms), then one action block.
Tag defineButton(uint16_t id, std::span<const ButtonRecord> records, std::span<const uint8_t> actions);
Tag defineButton2(uint16_t id, std::span<const ButtonRecord> records, bool trackAsMenu = false,
                  std::span<const ButtonCondAction> actions = {});
Tag defineButtonCxform(uint16_t id, const ColorTransform& cx);
// The four slots: idle from over-up, over-up from idle, over-down from
// over-up, over-up from over-down.
Tag defineButtonSound(uint16_t id, const std::array<ButtonSound, 4>& sounds);
// The sprite's control tags, already encoded and ending with End.
Tag defineSprite(uint16_t id, uint16_t frameCount, std::span<const uint8_t> controlTags);
Tag defineScalingGrid(uint16_t id, const Rect& splitter);

Tag placeObject(uint16_t id, uint16_t depth, const Matrix& matrix,
                const std::optional<ColorTransform>& colorTransform = {});
Tag placeObject2(const PlaceObjectRecord& place);
Tag placeObject3(const PlaceObjectRecord& place);
Tag removeObject(uint16_t id, uint16_t depth);
Tag removeObject2(uint16_t depth);
Tag freeCharacter(uint16_t id);

// zlib at the best compression, as the lossless bitmaps and compressed movies store it.
std::vector<uint8_t> zlibCompress(std::span<const uint8_t> data);

}  // namespace moviewriter
