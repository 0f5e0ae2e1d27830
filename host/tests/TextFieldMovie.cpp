// textfieldmovie: writes the classic text-field movie that the hostile-movie
// test mutates beside the sample. Usage: textfieldmovie OUT.swf
//
// Five frames of version 7 on a 240 x 180 stage: a DefineFont2 of five
// glyphs with layout and kerning, and DefineEditText fields over it: an HTML
// field in the embedded font bound to the root's variable "greeting" (its
// paragraphs, font changes, styles, a link, list items, a text format with
// tab stops, breaks and entities), a device-font HTML field that sizes
// itself, a password field with a character limit and a layout block, a
// read-only field bound to "_root.count", and a sprite holding a field bound
// to its own variable. The fields move and change scale every frame.
#include <cstdio>
#include <string>
#include <vector>

#include "host/tests/MovieFileMain.h"
#include "tools/moviewriter/FontTags.h"
#include "tools/moviewriter/Movie.h"

namespace {

using namespace moviewriter;

constexpr int32_t kTwips = 20;
constexpr uint16_t kReadOnly = 0x0008, kPassword = 0x0010, kMultiline = 0x0020, kWordWrap = 0x0040,
                   kHtml = 0x0200, kBorder = 0x0800, kAutoSize = 0x4000;

// Five glyphs in the 1024 units of DefineFont2: a, b, c, d and the space.
FontDef fieldFont() {
  FontDef font;
  font.name = "Fieldcells";
  font.layout = true;
  font.ascent = 800;
  font.descent = 200;
  font.leading = 40;
  const char codes[] = {'a', 'b', 'c', 'd'};
  for (int32_t i = 0; i < 4; ++i) {
    GlyphDef glyph;
    const int32_t inset = 60 * i;
    glyph.outline.fill0(1).moveTo(80 + inset, -700).lineTo(700, -700).lineTo(700, 0).lineTo(80 + inset, 0);
    glyph.outline.lineTo(80 + inset, -700);
    glyph.code = uint16_t(codes[i]);
    glyph.advance = int16_t(760 + 40 * i);
    glyph.bounds = {0, 760, -700, 0};
    font.glyphs.push_back(glyph);
  }
  GlyphDef space;
  space.code = ' ';
  space.advance = 300;
  font.glyphs.push_back(space);
  font.kerning = {{'a', 'b', -60}, {'c', 'd', 40}};
  return font;
}

const char kRichText[] =
    "<p align=\"center\"><font face=\"Fieldcells\" size=\"14\" color=\"#336699\">abc dab</font></p>"
    "<p><b>bad</b> <i>cab</i> <u>dcba</u> <a href=\"http://plumo.test/a?b=1&amp;c=2\">abba</a></p>"
    "<li>a b c</li><li>dd cc</li>"
    "<textformat indent=\"10\" leading=\"4\" tabstops=\"20,60,100\" blockindent=\"6\">a\tb\tc</textformat>"
    "<p align=\"right\">a&nbsp;b&amp;c&lt;d&gt;<br>abcd abcd abcd abcd abcd abcd abcd abcd</p>"
    "<font size=\"+4\">dcba</font><font size=\"-2\" letterspacing=\"2\" kerning=\"1\">abab</font>";

std::vector<uint8_t> textFieldMovie() {
  Movie movie(7, {0, 240 * kTwips, 0, 180 * kTwips}, 12.0);
  movie.add(setBackgroundColor({255, 255, 255, 255}));
  const uint16_t fontId = movie.takeId();
  movie.add(defineFont2(fontId, fieldFont(), 2));

  EditTextDef rich;
  rich.bounds = {0, 150 * kTwips, 0, 90 * kTwips};
  rich.useOutlines = true;
  rich.fontId = fontId;
  rich.height = 14 * kTwips;
  rich.variableName = "greeting";
  rich.text = kRichText;
  rich.flags = kMultiline | kWordWrap | kHtml | kBorder;
  rich.color = Rgba{20, 20, 20, 255};
  rich.layout = EditTextLayout{0, 40, 40, 20, 10};
  const uint16_t richField = movie.takeId();
  movie.add(defineEditText(richField, rich));

  EditTextDef device;
  device.bounds = {0, 80 * kTwips, 0, 20 * kTwips};
  device.height = 12 * kTwips;
  device.text = "<b>device</b> <font color=\"#ff0000\">text</font> that sizes itself";
  device.flags = kHtml | kAutoSize | kWordWrap | kMultiline;
  device.color = Rgba{0, 0, 120, 255};
  const uint16_t deviceField = movie.takeId();
  movie.add(defineEditText(deviceField, device));

  EditTextDef secret;
  secret.bounds = {0, 70 * kTwips, 0, 18 * kTwips};
  secret.fontId = fontId;
  secret.useOutlines = true;
  secret.height = 12 * kTwips;
  secret.text = "abcdabcd";
  secret.flags = kPassword | kBorder;
  secret.maxChars = 6;
  secret.layout = EditTextLayout{2, 20, 20, 0, 0};
  const uint16_t secretField = movie.takeId();
  movie.add(defineEditText(secretField, secret));

  EditTextDef counter;
  counter.bounds = {0, 60 * kTwips, 0, 18 * kTwips};
  counter.fontId = fontId;
  counter.height = 10 * kTwips;
  counter.variableName = "_root.count";
  counter.text = "dcba";
  counter.flags = kReadOnly;
  const uint16_t counterField = movie.takeId();
  movie.add(defineEditText(counterField, counter));

  EditTextDef inner;
  inner.bounds = {0, 60 * kTwips, 0, 30 * kTwips};
  inner.fontId = fontId;
  inner.useOutlines = true;
  inner.height = 10 * kTwips;
  inner.variableName = "note";
  inner.text = "<p>ab <b>cd</b></p><p>dc ba</p>";
  inner.flags = kHtml | kMultiline | kWordWrap;
  const uint16_t innerField = movie.takeId();
  movie.add(defineEditText(innerField, inner));
  Timeline box;
  box.place(1, innerField).at(0, 0);
  box.showFrame();
  box.modify(1).at(4 * kTwips, 2 * kTwips);
  box.showFrame();
  const uint16_t sprite = movie.defineSprite(box);

  Timeline& main = movie.frame();
  main.place(1, richField).at(5 * kTwips, 5 * kTwips);
  main.place(2, deviceField).at(160 * kTwips, 5 * kTwips);
  main.place(3, secretField).at(160 * kTwips, 60 * kTwips);
  main.place(4, counterField).at(160 * kTwips, 90 * kTwips);
  main.place(5, sprite).at(20 * kTwips, 110 * kTwips).name("box");
  main.showFrame();
  for (int32_t frame = 1; frame < 5; ++frame) {
    main.modify(1).matrix(Matrix::scale(0x10000 + frame * 0x1000, 0x10000, 5 * kTwips, 5 * kTwips));
    main.modify(2).at((160 - frame * 4) * kTwips, 5 * kTwips);
    main.modify(5).at((20 + frame * 6) * kTwips, 110 * kTwips);
    main.showFrame();
  }
  return movie.fws();
}

}  // namespace

int main(int argc, char** argv) {
  return player::test::writeMovieMain(argc, argv, "textfieldmovie", textFieldMovie());
}
