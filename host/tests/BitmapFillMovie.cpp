// bitmapfillmovie: writes the bitmap-fill movie that the hostile-movie test
// mutates beside the sample. Usage: bitmapfillmovie OUT.swf
//
// Four frames on a 200 x 150 stage: every bitmap tag the player decodes
// (lossless in the palette, 15-bit and 32-bit formats with and without
// alpha, JPEG with the movie's shared tables, JPEG alone and JPEG with an
// alpha plane) drawn as clipped, repeating and unsmoothed fills of shapes,
// a morph and a sprite, and a font with layout, kerning and alignment zones
// whose glyphs a static text draws. The placements move, scale and rotate
// every frame, and one is cached as a bitmap under a blur.
#include <cstdio>
#include <span>
#include <vector>

#include "host/tests/MovieFileMain.h"
#include "tools/moviewriter/FontTags.h"
#include "tools/moviewriter/JpegEncoder.h"
#include "tools/moviewriter/Movie.h"

namespace {

using namespace moviewriter;

constexpr int32_t kTwips = 20;

enum : uint16_t {
  kDefineBits = 6,
  kJpegTables = 8,
  kDefineText = 11,
  kDefineBitsLossless = 20,
  kDefineBitsLossless2 = 36,
};

std::vector<uint8_t> rgbRamp(int32_t width, int32_t height) {
  std::vector<uint8_t> rgb;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      rgb.insert(rgb.end(), {uint8_t(x * 255 / width), uint8_t(y * 255 / height), uint8_t((x ^ y) * 16)});
  return rgb;
}

// Premultiplied ARGB: opaque where x + y is even in 4 x 4 cells, else half transparent.
std::vector<uint8_t> argbCells(int32_t width, int32_t height, bool alpha) {
  std::vector<uint8_t> argb;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const bool solid = !alpha || (x / 4 + y / 4) % 2 == 0;
      const uint8_t a = solid ? 255 : 128;
      argb.insert(argb.end(), {a, uint8_t(a * x / width), uint8_t(a / 2), uint8_t(a * y / height)});
    }
  }
  return argb;
}

// DefineBitsLossless(2) in the palette format (3) or the 15-bit format (4),
// which the writer's own encoder does not write: rows padded to four bytes.
Tag losslessTag(uint16_t id, int32_t format, bool alpha, int32_t width, int32_t height) {
  std::vector<uint8_t> data;
  const int32_t colors = 6;
  if (format == 3) {
    for (int32_t i = 0; i < colors; ++i) {
      data.insert(data.end(), {uint8_t(40 * i), uint8_t(255 - 40 * i), uint8_t(120)});
      if (alpha) data.push_back(uint8_t(255 - 30 * i));
    }
  }
  const int32_t rowBytes = ((format == 3 ? width : width * 2) + 3) & ~3;
  for (int32_t y = 0; y < height; ++y) {
    std::vector<uint8_t> row(size_t(rowBytes), 0);
    for (int32_t x = 0; x < width; ++x) {
      if (format == 3) {
        row[size_t(x)] = uint8_t((x + y) % colors);
      } else {
        const uint16_t pixel = uint16_t((x & 31) << 10 | (y & 31) << 5 | ((x + y) & 31));
        row[size_t(x) * 2] = uint8_t(pixel >> 8);  // UB[16]: the high byte first
        row[size_t(x) * 2 + 1] = uint8_t(pixel);
      }
    }
    data.insert(data.end(), row.begin(), row.end());
  }
  BitWriter out;
  out.u16(id);
  out.u8(uint8_t(format));
  out.u16(uint16_t(width));
  out.u16(uint16_t(height));
  if (format == 3) out.u8(uint8_t(colors - 1));
  out.bytes(zlibCompress(data));
  return Tag(alpha ? kDefineBitsLossless2 : kDefineBitsLossless, out.take());
}

// A JPEG split into its tables (quantization and Huffman segments between
// SOI and EOI, for JPEGTables) and the image without them (for DefineBits).
void splitJpeg(const std::vector<uint8_t>& jpeg, std::vector<uint8_t>* tables, std::vector<uint8_t>* image) {
  *tables = {0xFF, 0xD8};
  *image = {0xFF, 0xD8};
  size_t at = 2;
  while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
    const uint8_t marker = jpeg[at + 1];
    if (marker == 0xDA) break;  // the scan and its data run to the end
    const size_t length = size_t(jpeg[at + 2]) << 8 | jpeg[at + 3];
    std::vector<uint8_t>& to = marker == 0xDB || marker == 0xC4 ? *tables : *image;
    to.insert(to.end(), jpeg.begin() + long(at), jpeg.begin() + long(at + 2 + length));
    at += 2 + length;
  }
  image->insert(image->end(), jpeg.begin() + long(at), jpeg.end());
  tables->insert(tables->end(), {0xFF, 0xD9});
}

Tag rawTag(uint16_t code, uint16_t id, std::span<const uint8_t> bytes) {
  BitWriter out;
  out.u16(id);
  out.bytes(bytes);
  return Tag(code, out.take());
}

ShapeDef filledBox(int32_t w, int32_t h, const FillStyle& fill) {
  ShapeDef shape;
  shape.rectangle({0, w * kTwips, 0, h * kTwips}, shape.addFill(fill));
  return shape;
}

FillStyle scaledBitmap(uint16_t id, double scale, double angle, FillStyle::Kind kind) {
  FillStyle fill = FillStyle::bitmap(id, 0, 0, kind);
  fill.bitmapMatrix = Matrix::scale(int32_t(scale * 20 * 65536), int32_t(scale * 20 * 65536), 0, 0);
  if (angle != 0) {
    fill.bitmapMatrix.hasRotate = true;
    fill.bitmapMatrix.rotateSkew0 = int32_t(angle * 20 * 65536);
    fill.bitmapMatrix.rotateSkew1 = -fill.bitmapMatrix.rotateSkew0;
  }
  return fill;
}

// Three glyphs in the 20480 units of DefineFont3: a square, a triangle, a bar.
FontDef glyphFont() {
  FontDef font;
  font.name = "Cells";
  font.layout = true;
  font.ascent = 16000;
  font.descent = 4000;
  font.leading = 200;
  const int32_t shapes[3][4][2] = {
      {{2000, -14000}, {14000, -14000}, {14000, 0}, {2000, 0}},
      {{1000, 0}, {8000, -15000}, {15000, 0}, {1000, 0}},
      {{3000, -16000}, {6000, -16000}, {6000, 2000}, {3000, 2000}},
  };
  for (int32_t i = 0; i < 3; ++i) {
    GlyphDef glyph;
    glyph.outline.fill0(1).moveTo(shapes[i][0][0], shapes[i][0][1]);
    for (int32_t k = 1; k < 4; ++k) glyph.outline.lineTo(shapes[i][k][0], shapes[i][k][1]);
    glyph.outline.lineTo(shapes[i][0][0], shapes[i][0][1]);
    glyph.code = uint16_t('A' + i);
    glyph.advance = 17000;
    glyph.bounds = {0, 16000, -16000, 2000};
    font.glyphs.push_back(glyph);
  }
  font.kerning = {{'A', 'B', -800}, {'B', 'C', 400}};
  return font;
}

// DefineText with one record: the font at 40 pixels, red, the glyphs 0, 1, 2, 1.
Tag staticText(uint16_t id, uint16_t fontId) {
  BitWriter out;
  out.u16(id);
  writeRect(out, {0, 180 * kTwips, -40 * kTwips, 10 * kTwips});
  writeMatrix(out, Matrix());
  out.u8(2);   // GlyphBits
  out.u8(16);  // AdvanceBits
  out.u8(0x80 | 0x08 | 0x04 | 0x02 | 0x01);
  out.u16(fontId);
  writeRgb(out, {200, 30, 30, 255});
  out.u16(uint16_t(10 * kTwips));  // x
  out.u16(0);                      // y
  out.u16(uint16_t(40 * kTwips));  // height
  const uint32_t glyphs[] = {0, 1, 2, 1};
  out.u8(4);
  for (uint32_t glyph : glyphs) {
    out.ub(glyph, 2);
    out.sb(34 * kTwips, 16);
  }
  out.align();
  out.u8(0);
  return Tag(kDefineText, out.take());
}

std::vector<uint8_t> blurFilter() {
  BitWriter out;
  out.u8(1);  // one filter
  out.u8(1);  // blur
  out.u32(uint32_t(fixed16(4.0)));
  out.u32(uint32_t(fixed16(2.0)));
  out.u8(uint8_t(2 << 3));  // two passes
  return out.take();
}

std::vector<uint8_t> bitmapFillMovie() {
  Movie movie(10, {0, 200 * kTwips, 0, 150 * kTwips}, 12.0);
  movie.add(fileAttributes(0));
  movie.add(setBackgroundColor({250, 248, 240, 255}));

  const std::vector<uint8_t> cells = argbCells(12, 10, true);
  const uint16_t lossless2 = movie.defineBitsLossless(12, 10, cells, true);
  const std::vector<uint8_t> opaqueCells = argbCells(9, 7, false);
  const uint16_t lossless = movie.defineBitsLossless(9, 7, opaqueCells, false);
  const uint16_t palette = movie.takeId();
  movie.add(losslessTag(palette, 3, false, 7, 5));
  const uint16_t palette2 = movie.takeId();
  movie.add(losslessTag(palette2, 3, true, 6, 6));
  const uint16_t rgb555 = movie.takeId();
  movie.add(losslessTag(rgb555, 4, false, 5, 4));

  const std::vector<uint8_t> jpeg = encodeJpeg(rgbRamp(24, 16), 24, 16, 85);
  const uint16_t photo = movie.defineBitsJpeg2(jpeg);
  std::vector<uint8_t> alpha(16 * 16);
  for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = uint8_t(i % 16 * 16);
  const uint16_t photoAlpha = movie.defineBitsJpeg3(encodeJpeg(rgbRamp(16, 16), 16, 16, 70), alpha);
  std::vector<uint8_t> tables, image;
  splitJpeg(encodeJpeg(rgbRamp(16, 8), 16, 8, 60), &tables, &image);
  movie.add(Tag(kJpegTables, tables));
  const uint16_t shared = movie.takeId();
  movie.add(rawTag(kDefineBits, shared, image));

  const uint16_t shapes[] = {
      movie.defineShape(filledBox(40, 30, scaledBitmap(lossless2, 2.0, 0, FillStyle::ClippedBitmap)), 3),
      movie.defineShape(filledBox(30, 30, scaledBitmap(lossless, 1.0, 0.5, FillStyle::RepeatingBitmap)), 1),
      movie.defineShape(
          filledBox(28, 20, scaledBitmap(palette, 3.0, 0, FillStyle::NonSmoothedRepeatingBitmap)), 2),
      movie.defineShape(
          filledBox(24, 24, scaledBitmap(palette2, 4.0, 0, FillStyle::NonSmoothedClippedBitmap)), 3),
      movie.defineShape(filledBox(20, 16, scaledBitmap(rgb555, 4.0, 0, FillStyle::RepeatingBitmap)), 1),
      movie.defineShape(filledBox(48, 32, scaledBitmap(photo, 2.0, 0, FillStyle::ClippedBitmap)), 4),
      movie.defineShape(filledBox(32, 32, scaledBitmap(photoAlpha, 2.0, -0.3, FillStyle::RepeatingBitmap)),
                        3),
      movie.defineShape(filledBox(32, 16, scaledBitmap(shared, 2.0, 0, FillStyle::ClippedBitmap)), 2),
  };

  MorphShapeDef morph;
  morph.start = filledBox(20, 20, scaledBitmap(lossless2, 1.0, 0, FillStyle::ClippedBitmap));
  morph.end = filledBox(40, 30, scaledBitmap(lossless2, 3.0, 0.4, FillStyle::ClippedBitmap));
  const uint16_t morphShape = movie.defineMorphShape(morph, 2);

  Timeline spin;
  spin.place(1, shapes[5]).at(0, 0);
  spin.showFrame();
  spin.modify(1).matrix(Matrix::scale(0x8000, 0x10000, 10 * kTwips, 0));
  spin.showFrame();
  const uint16_t sprite = movie.defineSprite(spin);

  const FontDef font = glyphFont();
  const uint16_t fontId = movie.takeId();
  movie.add(defineFont2(fontId, font, 3));
  std::vector<GlyphZones> zones(font.glyphs.size());
  for (GlyphZones& zone : zones) {
    zone.entries = {0x3C003800u, 0x3C003400u};
    zone.mask = 3;
  }
  movie.add(defineFontAlignZones(fontId, 1, zones));
  const uint16_t text = movie.takeId();
  movie.add(staticText(text, fontId));

  Timeline& main = movie.frame();
  for (uint16_t i = 0; i < 8; ++i)
    main.place(uint16_t(i + 1), shapes[i]).at((i % 4) * 50 * kTwips, (i / 4) * 45 * kTwips);
  main.place(9, morphShape).at(10 * kTwips, 95 * kTwips).ratio(0);
  main.place(10, sprite).at(120 * kTwips, 95 * kTwips);
  main.place(11, text).at(5 * kTwips, 140 * kTwips);
  main.place(12, shapes[0]).at(150 * kTwips, 100 * kTwips).bitmapCache(1).filterList(blurFilter());
  main.showFrame();
  for (int32_t frame = 1; frame < 4; ++frame) {
    main.modify(2).matrix(Matrix::scale(0x10000 + frame * 0x4000, 0x10000, 50 * kTwips, 0));
    main.modify(6).matrix(Matrix::scale(0x10000, 0x10000 - frame * 0x3000, 50 * kTwips, 45 * kTwips));
    main.modify(9).ratio(uint16_t(frame * 21845));
    main.modify(11).at((5 + frame * 8) * kTwips, 140 * kTwips);
    main.showFrame();
  }
  return movie.fws();
}

}  // namespace

int main(int argc, char** argv) {
  return player::test::writeMovieMain(argc, argv, "bitmapfillmovie", bitmapFillMovie());
}
