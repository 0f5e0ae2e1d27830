// A movie's display lists and their JSON frame table; see FrameTable.h.
#include "tools/moviewriter/FrameTable.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

#include "base/Check.h"

namespace moviewriter {

// The tag gets only the fields that differ from zero or unset, while the display list takes the
// whole layer, replacing whatever stood at that depth. The returned Placement is still open, so a
// caller can add fields that the table does not model.
Placement Stage::place(uint16_t depth, const Layer& layer) {
  Placement p = m_timeline.place(depth, layer.character);
  if (layer.writeMatrix) p.matrix(layer.matrix);
  if (layer.colorTransform) p.colorTransform(*layer.colorTransform);
  if (layer.ratio) p.ratio(layer.ratio);
  if (layer.clipDepth) p.clipDepth(layer.clipDepth);
  if (layer.blendMode) p.blendMode(layer.blendMode);
  Layer& placed = m_list[depth] = layer;
  // The count of frames already shown is the 0-based number of the frame now being built: after
  // two showFrame calls a placement gets 2. This overwrites whatever placedAt the caller's layer
  // held, and objects() counts a sprite's frames from it.
  placed.placedAt = m_frames.size();
  return p;
}

// The depth must already be occupied, since at() throws on a depth missing from the list. placedAt
// stays as it was, so a moved sprite keeps playing instead of starting again.
void Stage::move(uint16_t depth, const Matrix& matrix, std::optional<uint16_t> ratio) {
  Placement p = m_timeline.modify(depth);
  p.matrix(matrix);
  Layer& layer = m_list.at(depth);
  layer.matrix = matrix;
  // A ratio of 0 given here is written to the tag, unlike in place(), where 0 means that the field
  // is left out. A morph can thus be moved back to its start.
  if (ratio) {
    p.ratio(*ratio);
    layer.ratio = *ratio;
  }
}

void Stage::colorTransform(uint16_t depth, const ColorTransform& cx) {
  m_timeline.modify(depth).colorTransform(cx);
  m_list.at(depth).colorTransform = cx;
}

// Ratio, colour transform, clip depth and blend mode carry over from the old layer, as does the
// matrix when none is given. placedAt is renewed, so a sprite put in here starts at its first
// frame.
Placement Stage::replace(uint16_t depth, uint16_t character, std::optional<Matrix> matrix) {
  Placement p = m_timeline.replace(depth, character);
  Layer& layer = m_list.at(depth);
  layer.character = character;
  layer.placedAt = m_frames.size();
  if (matrix) {
    p.matrix(*matrix);
    layer.matrix = *matrix;
  }
  return p;
}

void Stage::remove(uint16_t depth) {
  m_timeline.remove(depth);
  m_list.erase(depth);
}

// The list is copied, so later changes leave the stored frame as it was, and it is not cleared, so
// objects stay on the stage until removed. Changes made after the last call reach no frame.
void Stage::showFrame() {
  m_timeline.showFrame();
  m_frames.push_back(m_list);
}

// These setters fill separate fields of one entry, created on first use, so a scaling grid may be
// added before or after its sprite. Shapes and morphs are copied, while a sprite is kept by
// address and read when the objects are built.
void FrameTable::addShape(uint16_t id, const ShapeDef& shape) { m_characters[id].shape = shape; }
void FrameTable::addMorph(uint16_t id, const MorphShapeDef& morph) { m_characters[id].morph = morph; }
void FrameTable::addSprite(uint16_t id, const Stage& sprite) { m_characters[id].sprite = &sprite; }
void FrameTable::addScalingGrid(uint16_t id, const Rect& grid) { m_characters[id].grid = grid; }
void FrameTable::addButton(uint16_t id, std::map<uint16_t, Layer> upState) {
  m_characters[id].button = std::move(upState);
}

namespace {

// One call adds at most 255 characters, because snprintf cuts off what does not fit the buffer.
// Text of unbounded length, such as hex or base64 data, is therefore appended to the string
// directly.
void append(std::string& out, const char* format, auto... values) {
  char buffer[256];
  snprintf(buffer, sizeof buffer, format, values...);
  out += buffer;
}

std::string hex(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

std::string base64(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // The group count rounds up, as a partial group still takes four characters: 4 bytes give (4 +
  // 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // Three bytes form a 24-bit number that is cut into four 6-bit digits. Bytes past the end
    // count as zero, and their digits become '='. The single byte 0x4D gives n = 0x4D0000, digits
    // 19 and 16, so "TQ==".
    const uint32_t n = uint32_t(bytes[i]) << 16 | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0) |
                       (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    out += kDigits[n >> 18];
    out += kDigits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
  }
  return out;
}

// A PNG of 8-bit rows, `channels` bytes a pixel (1 grey, 4 RGBA), no filter.
std::vector<uint8_t> pngOf(uint16_t width, uint16_t height, int channels,
                           const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> raw;
  // The pixels must hold at least width * channels * height bytes, as the rows are copied without
  // a check.
  const size_t row = size_t(width) * channels;
  raw.reserve((row + 1) * height);
  for (size_t y = 0; y < height; ++y) {
    // PNG wants a filter type byte before each row, and 0 means unfiltered. This is why the
    // reserve above counts row + 1 bytes.
    raw.push_back(0);
    raw.insert(raw.end(), pixels.begin() + long(y * row), pixels.begin() + long((y + 1) * row));
  }
  // compressBound gives the worst-case size for the buffer. compress2 then overwrites packedSize
  // with the length really used, and the resize drops the unused tail, which would otherwise end
  // up in the IDAT chunk.
  uLongf packedSize = compressBound(uLong(raw.size()));
  std::vector<uint8_t> packed(packedSize);
  PLUMO_CHECK(compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), 9) == Z_OK);
  packed.resize(packedSize);
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // A chunk is a big-endian length, a four-letter kind, the data and a CRC. The length counts the
  // data alone, while the CRC covers kind and data, so start is taken after the length has been
  // written.
  auto chunk = [&](const char* kind, const std::vector<uint8_t>& data) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(data.size() >> shift));
    const size_t start = out.size();
    out.insert(out.end(), kind, kind + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0, out.data() + start, uInt(out.size() - start));
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(crc >> shift));
  };
  // Width and height as 32-bit big-endian words, 8 bits a sample, RGBA (6) or grey (0).
  const std::vector<uint8_t> ihdr = {0,
                                     0,
                                     uint8_t(width >> 8),
                                     uint8_t(width),
                                     0,
                                     0,
                                     uint8_t(height >> 8),
                                     uint8_t(height),
                                     8,
                                     uint8_t(channels == 4 ? 6 : 0),
                                     0,
                                     0,
                                     0};
  // The format fixes this order: IHDR comes first and the empty IEND closes the file.
  chunk("IHDR", ihdr);
  chunk("IDAT", packed);
  chunk("IEND", {});
  return out;
}

// A morph value at `ratio` (0 to 65535) as the player blends style values: start plus the
// rounded share of the difference.
int32_t blend(int32_t start, int32_t end, uint16_t ratio) {
  // The product needs 64 bits, as a 16-bit ratio times a large difference overflows 32. Bit 15 is
  // the half that the shift drops, so it rounds up: from 0 to 3 at 32768 the product is 98304, the
  // shift gives 1 and the bit makes it 2. As 65535 stands for the end but the shift divides by
  // 65536, large differences stop just short: 0 to 65536 ends at 65535.
  const int64_t product = int64_t(ratio) * (end - start);
  return int32_t(start + (product >> 16) + ((product & 0x8000) ? 1 : 0));
}

Rgba blend(Rgba a, Rgba b, uint16_t r) {
  return {uint8_t(blend(a.r, b.r, r)), uint8_t(blend(a.g, b.g, r)), uint8_t(blend(a.b, b.b, r)),
          uint8_t(blend(a.a, b.a, r))};
}

Matrix blend(const Matrix& a, const Matrix& b, uint16_t r) {
  Matrix m;
  // A part that either side has is kept in the result. The numbers are blended as stored even
  // where a side lacks the flag, so that side has to hold the identity there, 65536 for a scale,
  // to blend from it.
  m.hasScale = a.hasScale || b.hasScale;
  m.hasRotate = a.hasRotate || b.hasRotate;
  m.scaleX = blend(a.scaleX, b.scaleX, r);
  m.scaleY = blend(a.scaleY, b.scaleY, r);
  m.rotateSkew0 = blend(a.rotateSkew0, b.rotateSkew0, r);
  m.rotateSkew1 = blend(a.rotateSkew1, b.rotateSkew1, r);
  m.translateX = blend(a.translateX, b.translateX, r);
  m.translateY = blend(a.translateY, b.translateY, r);
  return m;
}

FillStyle blend(const FillStyle& a, const FillStyle& b, uint16_t r) {
  // What cannot be blended comes from the start style: the kind, the bitmap id, the spread and the
  // interpolation.
  FillStyle f = a;
  f.color = blend(a.color, b.color, r);
  f.bitmapMatrix = blend(a.bitmapMatrix, b.bitmapMatrix, r);
  f.gradientMatrix = blend(a.gradientMatrix, b.gradientMatrix, r);
  f.gradient.focalPoint = int16_t(blend(a.gradient.focalPoint, b.gradient.focalPoint, r));
  // Stops pair by index, so the end gradient needs at least as many as the start.
  for (size_t i = 0; i < f.gradient.stops.size(); ++i) {
    const GradientStop &s = a.gradient.stops[i], &e = b.gradient.stops[i];
    f.gradient.stops[i] = {uint8_t(blend(s.ratio, e.ratio, r)), blend(s.color, e.color, r)};
  }
  return f;
}

// The morph drawn at `ratio`: its blended styles and its start path with every point blended
// with the matching end point (edges pair in order, as do moves).
ShapeDef blendMorph(const MorphShapeDef& morph, uint16_t r) {
  ShapeDef shape;
  // Styles pair by index and are added in the start's order, so the style indexes in the start's
  // records stay valid for the blended shape. The end must have at least as many fills and lines.
  for (size_t i = 0; i < morph.start.fills().size(); ++i)
    shape.addFill(blend(morph.start.fills()[i], morph.end.fills()[i], r));
  for (size_t i = 0; i < morph.start.lines().size(); ++i) {
    // Caps, joins and miter limit are the start's. Width, colour and fill are blended, and a start
    // line with a fill needs an end line with one.
    LineStyle l = morph.start.lines()[i];
    const LineStyle& e = morph.end.lines()[i];
    l.width = uint16_t(blend(l.width, e.width, r));
    l.color = blend(l.color, e.color, r);
    if (l.fill) l.fill = blend(*l.fill, *e.fill, r);
    shape.addLine(l);
  }
  // Records that only change styles are dropped here, so a style change present on one side alone
  // does not shift the pairing of points.
  std::vector<ShapeDef::Record> ends;
  for (const ShapeDef::Record& rec : morph.end.records())
    if (rec.edge || rec.move) ends.push_back(rec);
  size_t next = 0;
  for (const ShapeDef::Record& s : morph.start.records()) {
    // Styles are set before the point is added, so they apply from this record's edge on. A record
    // without edge or move ends here and uses up no end point.
    if (s.fill0) shape.fill0(*s.fill0);
    if (s.fill1) shape.fill1(*s.fill1);
    if (s.line) shape.line(*s.line);
    if (!s.edge && !s.move) continue;
    // Moves and edges share one sequence. at() throws when the end path has fewer points than the
    // start, while surplus end points are ignored.
    const ShapeDef::Record& e = ends.at(next++);
    const int32_t x = blend(s.x, e.x, r), y = blend(s.y, e.y, r);
    if (!s.edge) {
      // The start record alone decides between move, curve and line, and its partner's coordinates
      // are read as stored.
      shape.moveTo(x, y);
    } else if (s.curve) {
      shape.curveTo(blend(s.controlX, e.controlX, r), blend(s.controlY, e.controlY, r), x, y);
    } else {
      shape.lineTo(x, y);
    }
  }
  return shape;
}

void writeColor(std::string& out, Rgba c) { append(out, "[%d,%d,%d,%d]", c.r, c.g, c.b, c.a); }

// [a, b, c, d, tx, ty]: x' = a x + c y + tx, y' = b x + d y + ty, translation in twips.
void writeMatrix(std::string& out, const Matrix& m) {
  // Scale and rotation are 16.16 fixed point, so 98304 is written as 1.5. A part whose flag is
  // unset is written as the identity, whatever its fields hold.
  append(out, "[%.9g,%.9g,%.9g,%.9g,%d,%d]", m.hasScale ? m.scaleX / 65536.0 : 1.0,
         m.hasRotate ? m.rotateSkew0 / 65536.0 : 0.0, m.hasRotate ? m.rotateSkew1 / 65536.0 : 0.0,
         m.hasScale ? m.scaleY / 65536.0 : 1.0, m.translateX, m.translateY);
}

void writeFill(std::string& out, const FillStyle& f) {
  if (f.kind == FillStyle::Solid) {
    out += "{\"type\":\"solid\",\"color\":";
    writeColor(out, f.color);
    out += "}";
    return;
  }
  if (f.isBitmap()) {
    // The two low bits of a bitmap fill's kind are its options: bit 0 set means clipped rather
    // than repeating, bit 1 set means not smoothed. Low bits 01 thus give clipped and smoothed.
    append(out, "{\"type\":\"bitmap\",\"bitmap\":%d,\"clipped\":%s,\"smoothed\":%s,\"matrix\":", f.bitmapId,
           (f.kind & 1) ? "true" : "false", (f.kind & 2) ? "false" : "true");
    writeMatrix(out, f.bitmapMatrix);
    out += "}";
    return;
  }
  // Four names for a two-bit value keep the masked index inside the table, and the value 3 is
  // treated as repeat.
  static constexpr const char* kSpreads[] = {"pad", "reflect", "repeat", "repeat"};
  // A focal gradient is also called radial and differs by its focal value, an 8.8 fixed-point
  // number: 128 is written as 0.5. The other gradients get 0.
  const char* type = f.kind == FillStyle::LinearGradient ? "linear" : "radial";
  append(out, "{\"type\":\"%s\",\"spread\":\"%s\",\"interpolation\":\"%s\",\"focal\":%.9g,\"matrix\":", type,
         kSpreads[f.gradient.spread & 3], f.gradient.interpolation ? "linearRGB" : "sRGB",
         f.kind == FillStyle::FocalRadialGradient ? f.gradient.focalPoint / 256.0 : 0.0);
  writeMatrix(out, f.gradientMatrix);
  out += ",\"stops\":[";
  for (size_t i = 0; i < f.gradient.stops.size(); ++i) {
    append(out, "%s[%d,", i ? "," : "", f.gradient.stops[i].ratio);
    writeColor(out, f.gradient.stops[i].color);
    out += "]";
  }
  out += "]}";
}

void writeLine(std::string& out, const LineStyle& l) {
  // As with the spreads, the fourth name covers the value 3 of a two-bit field. The miter limit is
  // 8.8 fixed point and read for miter joins alone; other joins get a constant 3.
  static constexpr const char* kCaps[] = {"round", "none", "square", "round"};
  static constexpr const char* kJoins[] = {"round", "bevel", "miter", "round"};
  append(out,
         "{\"width\":%d,\"startCap\":\"%s\",\"endCap\":\"%s\",\"join\":\"%s\",\"miterLimit\":%.9g,\"color\":",
         l.width, kCaps[l.startCap & 3], kCaps[l.endCap & 3], kJoins[l.join & 3],
         l.join == LineStyle::MiterJoin ? l.miterLimit / 256.0 : 3.0);
  writeColor(out, l.color);
  if (l.fill) {
    out += ",\"fill\":";
    writeFill(out, *l.fill);
  }
  out += "}";
}

// {"fills": [...], "lines": [...], "paths": [{"fill": i, "line": j, "d": "M x y L x y Q cx cy x y"}]}:
// one path a run of edges between style changes; indexes 1-based, 0 for none.
void writeShape(std::string& out, const ShapeDef& shape) {
  out += "{\"fills\":[";
  for (size_t i = 0; i < shape.fills().size(); ++i) {
    if (i) out += ",";
    writeFill(out, shape.fills()[i]);
  }
  out += "],\"lines\":[";
  for (size_t i = 0; i < shape.lines().size(); ++i) {
    if (i) out += ",";
    writeLine(out, shape.lines()[i]);
  }
  out += "],\"paths\":[";
  bool first = true;
  // pathRuns leaves out runs without edges, so a path has at least one segment after its M.
  // Coordinates are absolute.
  for (const PathRun& run : pathRuns(shape)) {
    append(out, "%s{\"fill\":%d,\"line\":%d,\"d\":\"M%d %d", first ? "" : ",", run.fill, run.line, run.startX,
           run.startY);
    for (const ShapeDef::Record& r : run.edges) {
      if (r.curve) {
        append(out, " Q%d %d %d %d", r.controlX, r.controlY, r.x, r.y);
      } else {
        append(out, " L%d %d", r.x, r.y);
      }
    }
    out += "\"}";
    first = false;
  }
  out += "]}";
}

// {"width": w, "height": h, "rgba": hex} (lossless, un-premultiplied; "png": base64 in the PNG form) or
// {..., "jpeg": hex} with its alpha plane ("alpha": hex, or "alphaPng": base64).
void writeBitmap(std::string& out, const FrameTable::Bitmap& bitmap, FrameTable::PixelForm form) {
  const bool png = form == FrameTable::PixelForm::kPng;
  append(out, "{\"width\":%d,\"height\":%d,", bitmap.width, bitmap.height);
  // The presence of JPEG bytes decides the form. They are passed on undecoded, and the alpha plane
  // goes beside them because JPEG itself has no alpha.
  if (!bitmap.jpeg.empty()) {
    out += "\"jpeg\":\"" + hex(bitmap.jpeg) + "\"";
    if (!bitmap.alpha.empty())
      out += png ? ",\"alphaPng\":\"" + base64(pngOf(bitmap.width, bitmap.height, 1, bitmap.alpha)) + "\""
                 : ",\"alpha\":\"" + hex(bitmap.alpha) + "\"";
    out += "}";
    return;
  }
  const std::vector<uint8_t>& argb = bitmap.premultipliedArgb;
  std::vector<uint8_t> rgba;
  rgba.reserve(argb.size());
  // The input is A, R, G, B and the output R, G, B, A. A trailing partial pixel is skipped.
  for (size_t i = 0; i + 3 < argb.size(); i += 4) {
    const uint8_t a = argb[i];
    // Adding a / 2 rounds the division to nearest: alpha 128 with a stored 64 gives (16320 + 64) /
    // 128 = 128. The min caps a colour larger than its alpha, and alpha 0 gives black, which also
    // avoids dividing by zero.
    for (int c = 1; c <= 3; ++c)
      rgba.push_back(a ? uint8_t(std::min(255, (argb[i + c] * 255 + a / 2) / a)) : 0);
    rgba.push_back(a);
  }
  out += png ? "\"png\":\"" + base64(pngOf(bitmap.width, bitmap.height, 4, rgba)) + "\"}"
             : "\"rgba\":\"" + hex(rgba) + "\"}";
}

void writeObjects(std::string& out, const std::vector<FrameObject>& objects) {
  // Indexed by FrameObject::Kind, so the names must keep the order of that enum.
  static constexpr const char* kKinds[] = {"shape", "morph", "sprite", "button"};
  out += "[";
  bool first = true;
  for (const FrameObject& object : objects) {
    const Layer& layer = *object.layer;
    append(out, "%s{\"depth\":%d,\"character\":%d,\"matrix\":", first ? "" : ",", object.depth,
           layer.character);
    first = false;
    writeMatrix(out, layer.matrix);
    // A missing transform, or a missing half of one, is written as the identity: 256 is a factor
    // of 1.0 and 0 adds nothing. A reader thus finds all eight numbers for each object.
    const ColorTransform cx = layer.colorTransform.value_or(ColorTransform{});
    append(out, ",\"colorTransform\":{\"mult\":[%d,%d,%d,%d],\"add\":[%d,%d,%d,%d]}",
           cx.hasMult ? cx.mult[0] : 256, cx.hasMult ? cx.mult[1] : 256, cx.hasMult ? cx.mult[2] : 256,
           cx.hasMult ? cx.mult[3] : 256, cx.hasAdd ? cx.add[0] : 0, cx.hasAdd ? cx.add[1] : 0,
           cx.hasAdd ? cx.add[2] : 0, cx.hasAdd ? cx.add[3] : 0);
    append(out, ",\"blendMode\":\"%s\",\"clipDepth\":%d,\"ratio\":%d,\"kind\":\"%s\",",
           layer.blendMode == 3 ? "multiply" : "normal", layer.clipDepth, layer.ratio, kKinds[object.kind]);
    // Containers nest: the function calls itself for their objects, while shapes and morphs end
    // the recursion with their paths.
    if (object.kind == FrameObject::kSprite || object.kind == FrameObject::kButton) {
      append(out, "\"frame\":%d,", int(object.spriteFrame));
      if (object.grid)
        append(out, "\"grid\":[%d,%d,%d,%d],", object.grid->xMin, object.grid->xMax, object.grid->yMin,
               object.grid->yMax);
      out += "\"objects\":";
      writeObjects(out, object.objects);
    } else {
      out += "\"shape\":";
      writeShape(out, object.shape);
    }
    out += "}";
  }
  out += "]";
}

}  // namespace

// Walks the records with the current styles and pen position and closes a run at each record that
// is not an edge. For a move to (0,0), an edge to (10,0), a line style change and an edge to
// (10,10), the second run starts at (10,0), given that the style record carries that point.
std::vector<PathRun> pathRuns(const ShapeDef& shape) {
  std::vector<PathRun> runs;
  PathRun run;
  bool started = false;  // the run has its start point
  int fill0 = 0, fill1 = 0, line = 0;
  int32_t penX = 0, penY = 0;
  // The run takes the styles in force while its edges were drawn, so this has to run before the
  // new ones are read. A run without edges is dropped, and the reset leaves a usable run after the
  // move.
  auto flush = [&] {
    if (!run.edges.empty()) {
      run.fill = fill1 ? fill1 : fill0;
      run.line = line;
      runs.push_back(std::move(run));
    }
    run = {};
    started = false;
  };
  for (const ShapeDef::Record& r : shape.records()) {
    if (r.edge) {
      // After a style change without a move, the run starts where the pen stands.
      if (!started) {
        run.startX = penX;
        run.startY = penY;
        started = true;
      }
      run.edges.push_back(r);
    } else {
      flush();
      // An absent style keeps the current one, while a present 0 switches it off.
      if (r.fill0) fill0 = *r.fill0;
      if (r.fill1) fill1 = *r.fill1;
      if (r.line) line = *r.line;
      if (r.move) {
        run.startX = r.x;
        run.startY = r.y;
        started = true;
      }
    }
    // The pen follows each record, style changes included, so their x and y count as the current
    // point.
    penX = r.x;
    penY = r.y;
  }
  // No record follows the last run, so it is closed here.
  flush();
  return runs;
}

void FrameTable::addBitmap(uint16_t id, uint16_t width, uint16_t height,
                           const std::vector<uint8_t>& premultipliedArgb) {
  // Adding an id again replaces the whole bitmap. Here the JPEG bytes stay empty, which is how
  // writeBitmap tells the two sorts apart.
  m_bitmaps[id] = {width, height, premultipliedArgb, {}};
}

void FrameTable::addJpeg(uint16_t id, uint16_t width, uint16_t height, const std::vector<uint8_t>& jpeg,
                         const std::vector<uint8_t>& alpha) {
  m_bitmaps[id] = {width, height, {}, jpeg, alpha};
}

// Resolves a display list into objects, going down into buttons and sprites. The map is sorted by
// depth, which gives the order of the result. The objects point at the list's layers, so the list
// must outlive them. A character id that was not added makes at() throw.
std::vector<FrameObject> FrameTable::objects(const std::map<uint16_t, Layer>& list, size_t frame) const {
  std::vector<FrameObject> out;
  for (const auto& [depth, layer] : list) {
    FrameObject& object = out.emplace_back();
    object.depth = depth;
    object.layer = &layer;
    const Character& c = m_characters.at(layer.character);
    object.grid = c.grid;
    if (c.button) {
      object.kind = FrameObject::kButton;
      // An up state has no timeline of its own, so it is resolved at frame 0.
      object.objects = objects(*c.button, 0);
    } else if (c.sprite) {
      const auto& frames = c.sprite->frames();
      object.kind = FrameObject::kSprite;
      // A sprite loops from the frame that placed it: with 3 frames, placed at 2 and seen at 6, it
      // shows (6 - 2) % 3 = 1. The sprite needs at least one shown frame, or the modulo divides by
      // zero.
      object.spriteFrame = (frame - layer.placedAt) % frames.size();
      // Nested sprites count in this sprite's own frames, so they start over when it loops.
      object.objects = objects(frames[object.spriteFrame], object.spriteFrame);
    } else {
      // What is neither button nor sprite must have a shape or a morph, and the morph wins when
      // both are set.
      object.kind = c.morph ? FrameObject::kMorph : FrameObject::kShape;
      object.shape = c.morph ? blendMorph(*c.morph, layer.ratio) : *c.shape;
    }
  }
  return out;
}

std::string FrameTable::json(const Stage& main, const Rect& stage, Rgba background, double frameRate,
                             PixelForm pixels) const {
  std::string out;
  append(out, "{\"stage\":[%d,%d,%d,%d],\"frameRate\":%.9g,\"background\":", stage.xMin, stage.xMax,
         stage.yMin, stage.yMax, frameRate);
  writeColor(out, background);
  out += ",\n\"bitmaps\":{";
  bool first = true;
  // Maps iterate by id, so the same movie gives the same text.
  for (const auto& [id, bitmap] : m_bitmaps) {
    append(out, "%s\n\"%d\":", first ? "" : ",", id);
    writeBitmap(out, bitmap, pixels);
    first = false;
  }
  // Every character as it shows when placed: its shape, or its first frame's objects.
  out += "},\n\"characters\":{";
  first = true;
  for (const auto& [id, c] : m_characters) {
    append(out, "%s\n\"%d\":", first ? "" : ",", id);
    first = false;
    if (c.shape || c.morph) {
      append(out, "{\"kind\":\"%s\",\"shape\":", c.morph ? "morph" : "shape");
      // A morph is listed at ratio 0, its start shape; the frames blend it at the ratio of its
      // layer.
      writeShape(out, c.morph ? blendMorph(*c.morph, 0) : *c.shape);
      out += "}";
      continue;
    }
    append(out, "{\"kind\":\"%s\",", c.button ? "button" : "sprite");
    if (c.grid)
      append(out, "\"grid\":[%d,%d,%d,%d],", c.grid->xMin, c.grid->xMax, c.grid->yMin, c.grid->yMax);
    out += "\"objects\":";
    // A character with a grid but no sprite is written as a sprite without objects, which needs an
    // empty list to refer to.
    static const std::map<uint16_t, Layer> kNone;
    writeObjects(out, c.button   ? objects(*c.button, 0)
                      : c.sprite ? objects(c.sprite->frames().at(0), 0)
                                 : objects(kNone, 0));
    out += "}";
  }
  out += "},\n\"frames\":[";
  for (size_t i = 0; i < main.frames().size(); ++i) {
    // The JSON numbers frames from 1, while objects() counts from 0 like placedAt.
    append(out, "%s\n{\"frame\":%d,\"objects\":", i ? "," : "", int(i + 1));
    writeObjects(out, objects(main.frames()[i], i));
    out += "}";
  }
  out += "]}\n";
  return out;
}

}  // namespace moviewriter
