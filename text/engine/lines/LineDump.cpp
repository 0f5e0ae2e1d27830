// The line dump (see LineDump.h): attribute writers by kind of value, the
// frame turn, and the two visitors over walkLineProgram.
#include "text/engine/lines/LineDump.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "base/UnicodeUtils.h"
#include "text/engine/core/FixedPoint.h"

namespace cts {
namespace {

// The most bytes a font name takes in the dump.
constexpr int32_t kFontNameBytes = 99;

// A negative depth counts as zero; cast to size_t it would otherwise ask for an enormous run of
// spaces.
void indent(LineDumper& d) { d.out.append(size_t(2 * (d.depth > 0 ? d.depth : 0)), ' '); }

void attribute(LineDumper& d, std::string_view name, std::string_view value) {
  d.out += ' ';
  d.out += name;
  d.out += "='";
  d.out += value;
  d.out += '\'';
}
void integer(LineDumper& d, std::string_view name, int64_t value) {
  attribute(d, name, std::to_string(value));
}
void flag(LineDumper& d, std::string_view name, bool value) { attribute(d, name, value ? "y" : "n"); }
void length(LineDumper& d, std::string_view name, int32_t units) { attribute(d, name, dumpLength(units)); }
// Eight hex digits after the '#' keep leading zeros, so 0xFF prints as #000000FF. Nine characters
// and the terminator fit in the twelve bytes.
void colour(LineDumper& d, std::string_view name, uint32_t argb) {
  char text[12];
  std::snprintf(text, sizeof text, "#%08" PRIX32, argb);
  attribute(d, name, text);
}
// The codes 0 to 3 index the table, so code 1 prints 270 and code 3 prints 90. Any other code
// prints 0 rather than reading past the table.
void rotation(LineDumper& d, std::string_view name, uint32_t code) {
  constexpr std::string_view kDegrees[] = {"0", "270", "180", "90"};
  attribute(d, name, code < 4 ? kDegrees[code] : "0");
}

// The walker's (x, y) in the dumper's frame.
FramePoint turned(const LineDumper& d, int32_t x, int32_t y) {
  return turnIntoFrame(d.rotation, d.originX, d.originY, x, y);
}
void position(LineDumper& d, FramePoint p) {
  length(d, "x", p.x);
  length(d, "y", -p.y);
}

// The name of a device font's cache entry in UTF-8, cut at a whole code
// point within the byte limit.
std::string utf8Name(std::u16string_view units) {
  std::string name;
  for (int32_t i = 0; i < int32_t(units.size());) {
    // The loop has no increment of its own; the decoder moves i past the one or two units it
    // reads.
    const uint32_t codePoint = base::utf16NextCodePoint(units.data(), int32_t(units.size()), i);
    uint8_t bytes[6];
    const int32_t n = base::utf8Encode(int32_t(codePoint), bytes);
    // The test comes before the append, so a code point is kept whole or dropped whole: with 98
    // bytes held, a two-byte one would make 100 and the name ends at 98.
    if (int32_t(name.size()) + n > kFontNameBytes) break;
    name.append(reinterpret_cast<const char*>(bytes), size_t(n));
  }
  return name;
}

// A hit in the device font cache settles the font as not embedded. Otherwise the owner's record
// gives name and style, and without an owner or a record the fixed fallback name is printed with
// both style flags n.
void fontAttributes(LineDumper& d, ZVS_FCM_Font_* font) {
  FontName cached;
  if (d.fontCache && findCacheEntryForFont(d.fontCache, font, cached)) {
    attribute(d, "isEmbedded", "n");
    attribute(d, "fontName", utf8Name(cached.units()));
    flag(d, "isBold", cached.bold);
    flag(d, "isItalic", cached.italic);
    return;
  }
  std::string name;
  uint32_t style = 0;
  const bool recorded = d.owner && d.owner->fontRecord(font, name, style);
  attribute(d, "isEmbedded", "y");
  attribute(d, "fontName", recorded ? std::string_view(name).substr(0, kFontNameBytes) : "Builtin-Notdef");
  flag(d, "isBold", recorded && (style & 1));
  flag(d, "isItalic", recorded && (style & 2));
}

// The visitors keep the dumper beside the walker's record.
struct ElementVisitor {
  // The base must stay the first member: the walker hands back only a LineVisitor pointer, and the
  // callbacks cast it to the whole record to reach the dumper.
  LineVisitor base;
  LineDumper* dumper;
};
struct ClusterVisitor {
  LineVisitor base;
  LineDumper* dumper;
};
LineDumper& dumperOf(LineVisitor* v) { return *reinterpret_cast<ElementVisitor*>(v)->dumper; }

// Declared ahead because the recursion is mutual: dumpGroup calls writeLine, which installs
// dumpGroup as a callback.
void writeLine(LineDumper& d, const LineProgram* program);

// Like the other callbacks here it returns 0, since a nonzero answer would end the walk and cut
// the dump short.
int32_t dumpGlyph(LineVisitor* v, ZVS_FCM_Font_* font, uint32_t glyph, int32_t size, uint32_t argb, uint32_t,
                  int32_t x, int32_t y, uint32_t glyphRotation) {
  LineDumper& d = dumperOf(v);
  indent(d);
  d.out += "<glyph";
  fontAttributes(d, font);
  integer(d, "gid", glyph);
  length(d, "pointSize", size);
  position(d, turned(d, x, y));
  rotation(d, "rotation", addRotation(d.rotation, glyphRotation));
  colour(d, "color", argb);
  d.out += "/>\n";
  return 0;
}

int32_t dumpInlineObject(LineVisitor* v, uint32_t object, uint32_t, uint32_t clientWord, int32_t x, int32_t y,
                         uint32_t objectRotation) {
  LineDumper& d = dumperOf(v);
  indent(d);
  d.out += "<graphic";
  integer(d, "child", d.owner ? d.owner->graphicChildIndex(object, clientWord) : -1);
  position(d, turned(d, x, y));
  rotation(d, "rotation", addRotation(d.rotation, objectRotation));
  d.out += "/>\n";
  return 0;
}

int32_t dumpGroup(LineVisitor* v, const LineProgram* nested, int32_t x, int32_t y, uint32_t groupRotation) {
  LineDumper& d = dumperOf(v);
  // The group's place is worked out in the outer frame, before origin and rotation change. It then
  // becomes the origin of the nested line, whose own positions start again at zero.
  const FramePoint at = turned(d, x, y);
  indent(d);
  d.out += "<embeddedRun";
  position(d, at);
  d.out += ">\n";
  const int32_t depth = d.depth, originX = d.originX, originY = d.originY;
  const uint32_t outer = d.rotation;
  ++d.depth;
  d.originX = at.x;
  d.originY = at.y;
  d.rotation = addRotation(outer, groupRotation);
  // A null nested program still yields a line element, with zero ascent and descent and empty
  // lists.
  writeLine(d, nested);
  // The outer frame is put back before the closing tag, so that the tag lines up with its opening
  // one and later siblings are placed from the outer origin.
  d.depth = depth;
  d.rotation = outer;
  d.originX = originX;
  d.originY = originY;
  indent(d);
  d.out += "</embeddedRun>\n";
  return 0;
}

// Cluster edges are distances along the line and are printed as the walker reports them, without
// turning them into the frame.
int32_t dumpCluster(LineVisitor* v, int32_t xLeft, int32_t xCenter, int32_t xRight, uint32_t leftIndex,
                    uint32_t rightIndex, bool wordLeft, bool wordRight, uint32_t, uint32_t) {
  LineDumper& d = *reinterpret_cast<ClusterVisitor*>(v)->dumper;
  indent(d);
  d.out += "<cluster";
  length(d, "xLeft", xLeft);
  length(d, "xCenter", xCenter);
  length(d, "xRight", xRight);
  flag(d, "cursorOnLeft", leftIndex != 0);
  flag(d, "cursorOnRight", rightIndex != 0);
  flag(d, "wordBoundaryOnLeft", wordLeft);
  flag(d, "wordBoundaryOnRight", wordRight);
  d.out += "/>\n";
  return 0;
}

void writeLine(LineDumper& d, const LineProgram* program) {
  indent(d);
  d.out += "<line";
  length(d, "ascent", program ? program->ascent : 0);
  length(d, "descent", program ? -program->descent : 0);
  rotation(d, "rotation", d.rotation);
  d.out += ">\n";
  ++d.depth;
  indent(d);
  d.out += "<elements>\n";
  ++d.depth;
  // Each walk starts from fresh registers, and a null callback skips the report but not the
  // register updates, so both walks see the same positions.
  ElementVisitor elements{{dumpGlyph, dumpInlineObject, dumpGroup, nullptr}, &d};
  walkLineProgram(program, elements.base);
  --d.depth;
  indent(d);
  d.out += "</elements>\n";
  indent(d);
  d.out += "<clusters>\n";
  ++d.depth;
  ClusterVisitor clusters{{nullptr, nullptr, nullptr, dumpCluster}, &d};
  walkLineProgram(program, clusters.base);
  --d.depth;
  indent(d);
  d.out += "</clusters>\n";
  --d.depth;
  indent(d);
  d.out += "</line>\n";
}

}  // namespace

std::string dumpLength(int32_t units) {
  // Widened first, because the magnitude of the lowest int32_t does not fit in 32 bits.
  const int64_t magnitude = std::llabs(int64_t(units));
  // n / 2048 = n * 5^11 / 10^11: eleven digits say every fraction exactly.
  char text[40];
  // The sign is printed apart, since -1024 / 2048 is 0 and would lose it. For 3072 the whole part
  // is 1 and the remainder 1024 * 48828125 = 50000000000, giving 1.50000000000.
  std::snprintf(text, sizeof text, "%s%" PRId64 ".%011" PRId64, units < 0 ? "-" : "", magnitude / 2048,
                (magnitude % 2048) * 48828125);
  return text;
}

// Only owner, origin and rotation are set here. Depth, font cache and the text already in out are
// kept, so successive lines append to one dump.
void dumpLine(LineDumper& dumper, LineDumpOwner* owner, const LineProgram* program, uint32_t rotationCode) {
  dumper.owner = owner;
  dumper.originX = 0;
  dumper.originY = 0;
  dumper.rotation = rotationCode;
  writeLine(dumper, program);
}

}  // namespace cts
