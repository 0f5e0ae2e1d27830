// The debug dump of a composed line: the line program walked twice, once
// for its elements (glyphs with their fonts, inline objects, nested runs as
// lines of their own) and once for its clusters, written as XML-like text.
//
// Invariant: every position is printed in the dumper's frame, the walker's
// (x, y) turned by the current rotation about the current origin, with y
// negated (up is positive); lengths print as exact decimals of 1/2048
// pixel with eleven fraction digits, so a dump is the same on every host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/engine/devicefonts/FontCache.h"
#include "text/engine/lines/LineProgram.h"

namespace cts {

// What the dump asks of the object the line belongs to.
class LineDumpOwner {
 public:
  // The name and style flags (bit 0 bold, bit 1 italic) of the player's
  // record of a font that is not a device font; false when it has none.
  virtual bool fontRecord(const ZVS_FCM_Font_* font, std::string& name, uint32_t& styleFlags) = 0;
  // The index of an inline object's display object in its parent's child
  // list; -1 without an object or a parent, or when asking fails.
  virtual int32_t graphicChildIndex(uint32_t object, uint32_t clientWord) = 0;

 protected:
  ~LineDumpOwner() = default;
};

struct LineDumper {
  LineDumpOwner* owner = nullptr;
  const FontCache* fontCache = nullptr;  // tells device fonts apart; may be null
  int32_t depth = 0;                     // two spaces a level before each tag
  uint32_t rotation = 0;
  int32_t originX = 0;  // layout units
  int32_t originY = 0;
  std::string out;
};

// Writes one line element for the program at origin (0, 0) and the
// rotation code, at the dumper's depth.
void dumpLine(LineDumper& dumper, LineDumpOwner* owner, const LineProgram* program, uint32_t rotation);

// A length of layout units as its exact decimal of pixels: "-1.50000000000".
std::string dumpLength(int32_t units);

}  // namespace cts
