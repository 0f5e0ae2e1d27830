// A movie tag as the writer holds it: its code and body bytes, plus how its
// header is to be written. The header is short (code and length in 16 bits)
// for bodies under 63 bytes and long (a 0x3F marker and a 32-bit length)
// from 63 on, or whenever the tag asks for the long form.
//
// Invariant: `declaredLength`, when set, replaces the true length in the long
// header; it exists only to write broken movies (a top-bit length, a lie).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/moviewriter/BitWriter.h"

namespace moviewriter {

enum class TagCode : uint16_t {
  End = 0,
  ShowFrame = 1,
  DefineShape = 2,
  FreeCharacter = 3,
  PlaceObject = 4,
  RemoveObject = 5,
  DefineButton = 7,
  SetBackgroundColor = 9,
  DefineButtonSound = 17,
  DefineBitsLossless = 20,
  DefineBitsJPEG2 = 21,
  DefineShape2 = 22,
  DefineButtonCxform = 23,
  PlaceObject2 = 26,
  RemoveObject2 = 28,
  DefineShape3 = 32,
  DefineButton2 = 34,
  DefineBitsJPEG3 = 35,
  DefineBitsLossless2 = 36,
  DefineSprite = 39,
  FrameLabel = 43,
  DefineMorphShape = 46,
  ExportAssets = 56,
  ScriptLimits = 65,
  FileAttributes = 69,
  PlaceObject3 = 70,
  ImportAssets2 = 71,
  SymbolClass = 76,
  Metadata = 77,
  DefineScalingGrid = 78,
  DoABC2 = 82,
  DefineShape4 = 83,
  DefineMorphShape2 = 84,
  DefineSceneAndFrameLabelData = 86,
};

struct Tag {
  uint16_t code = 0;
  std::vector<uint8_t> body;
  bool forceLong = false;
  std::optional<uint32_t> declaredLength;

  Tag() = default;
  Tag(TagCode c, std::vector<uint8_t> b) : code(uint16_t(c)), body(std::move(b)) {}
  // A tag of any code, known to this writer or not.
  Tag(uint16_t c, std::vector<uint8_t> b) : code(c), body(std::move(b)) {}
};

// Short header below 63 bytes unless forced long; a declared length forces the long form.
void writeTagHeader(BitWriter& out, uint16_t code, uint32_t length, bool forceLong);
void writeTag(BitWriter& out, const Tag& tag);
// The header and body as one byte string.
std::vector<uint8_t> encodeTag(const Tag& tag);

}  // namespace moviewriter
