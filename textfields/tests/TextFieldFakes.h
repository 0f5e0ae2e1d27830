// The text-field tests' stand-ins: the platform subclasses as a recording
// fake (ZVECharFormat, ZVEDevice: every platform call written to a log, the
// portable operations wired as the host device wires them), the owning
// field (FakeOwner: its edge and fill lists, matrix and movies) and a movie
// of writer-made font tags handed to the font handlers.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "player/display/CharacterDefinition.h"
#include "player/movie/FontDefinitions.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/TextDefinitions.h"
#include "player/movie/tests/MovieFakes.h"
#include "textfields/ECharFormat.h"
#include "textfields/EDevice.h"
#include "textfields/EmbeddedText.h"
#include "textfields/Marigel.h"
#include "tools/moviewriter/FontTags.h"
#include "tools/moviewriter/Movie.h"

namespace text::test {

// A glyph renderer host without a lock whose clock stays at 0.
struct LockFreeHost final : Marigel::Host {
  void lock() override {}
  void unlock() override {}
  uint32_t clockMilliseconds() override { return 0; }
};

class ZVEDevice;

class ZVECharFormat final : public ECharFormat {
 public:
  void applyToDevice(EDevice* device, int32_t movieVersion) override;
};

// The log is a list of lines whose first word names the call and whose numbers follow in a fixed
// layout. Tests search it by that text, so a changed wording changes what they find.
class ZVEDevice final : public EDevice {
 public:
  void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, player::SRGB colour) override {
    note("line " + box(x1, y1, x2, y2) + " " + hex(colour));
  }
  void beginPlatformDraw(const EDrawContext*) override { note("begin"); }
  void endDraw() override {
    if (leaveDraw()) clearDrawState();
  }
  // Each character is 7 units wide whatever its code or format, so line breaks can be worked out
  // by hand: 10 characters measure 70. The last parameter is not written to.
  int32_t measureTextPlatform(const EChar*, int32_t count, int32_t version, int32_t*) override {
    note("measure " + std::to_string(count) + " v" + std::to_string(version));
    return 7 * count;
  }
  // The log line holds just the position, count, colour and version; the characters themselves go
  // to drawnTexts, which gains one entry for each call, an empty one when count is 0.
  void drawTextPlatform(int32_t x, int32_t y, const EChar* chars, int32_t count, player::SRGB colour,
                        int32_t version) override {
    std::u16string& drawn = drawnTexts.emplace_back();
    for (int32_t i = 0; i < count; ++i) drawn.push_back(chars[i].code);
    note("text " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(count) + " " +
         hex(colour) + " v" + std::to_string(version));
  }
  void fillRectPlatform(int32_t x1, int32_t y1, int32_t x2, int32_t y2, player::SRGB colour) override {
    note("fill " + box(x1, y1, x2, y2) + " " + hex(colour));
  }
  void platformFontMetrics(int32_t* ascent, int32_t* descent, int32_t* third) override {
    note("metrics");
    *ascent = 11, *descent = 3, *third = 7;
  }
  // From here on the portable functions work on this device and its selected format, so their
  // answers follow whichever format was applied last.
  void computeFontMetrics(int32_t version) override { computeFormatMetrics(&selected, this, version); }
  const player::CharacterDefinition* findFont(int32_t* codeTable) override {
    return findEmbeddedFont(this, &selected, codeTable);
  }
  std::unique_ptr<uint16_t[]> glyphIndexes(const EChar* chars, int32_t count) override {
    return glyphIndexesFor(this, &selected, chars, count);
  }
  const player::HashTable* kerningTable() override { return kerningTableOf(this, &selected); }
  bool kerningEnabled() override { return selected.flags & kFormatKerning; }
  int32_t letterSpacing() override { return selected.letterSpacing; }
  int32_t fontHeight() override { return selected.height; }

  void note(const std::string& line) { log.push_back(line); }
  static std::string box(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return std::to_string(x1) + "," + std::to_string(y1) + "-" + std::to_string(x2) + "," +
           std::to_string(y2);
  }
  // Eight digits with leading zeros, so a word of 0x00112233 reads 00112233; the buffer of 16
  // leaves room for them and the terminator.
  static std::string hex(player::SRGB colour) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", colour.word());
    return text;
  }

  ZVECharFormat selected;
  // Counts the calls of applyToDevice, also those that find an equal format already selected.
  int32_t selections = 0;
  std::vector<std::string> log;
  std::vector<std::u16string> drawnTexts;  // each drawn run's characters
};

inline void ZVECharFormat::applyToDevice(EDevice* device, int32_t) {
  auto* zv = static_cast<ZVEDevice*>(device);
  ++zv->selections;
  // An equal format that is already selected is not copied again. When the format is the device's
  // own selected one the call goes on past this line, so that formatSelected is set.
  if (zv->formatSelected && &zv->selected != this && zv->selected.equals(*this)) return;
  zv->selected.assign(*this);
  zv->formatSelected = 1;
}

// The owning field: identity device matrix (twips are device units), its
// own edge and fill lists, and the player's movies, drawn for the given
// rasterizer player.
struct FakeOwner final : EDeviceOwner {
  // The raster player is held by reference and used again in the destructor, so it must outlive
  // the owner.
  explicit FakeOwner(render::RasterPlayer& rasterPlayer) : raster(rasterPlayer) {
    player::matrixSetIdentity(&matrix, &raster);
  }
  // The owner frees both lists: edges go back through the raster player, fills are deleted one at
  // a time, with next read before its node goes. Fill nodes put on the list must therefore come
  // from new.
  ~FakeOwner() {
    render::freeEdgeList(&raster, edges);
    while (fills) {
      render::RColor* next = fills->next;
      delete fills;
      fills = next;
    }
  }
  int32_t movieVersion() const override { return version; }
  bool embedFonts() const override { return embed; }
  // The pointer leads into the optional itself and is valid just while transform holds its value;
  // no transform gives null.
  const player::ColorTransform* colorTransform() const override { return transform ? &*transform : nullptr; }
  bool isMask() const override { return mask; }
  render::REdge** edgeList() override { return &edges; }
  render::RColor** fillList() override { return &fills; }
  render::RasterContext* rasterContext() override { return context; }
  render::RasterPlayer* rasterPlayer() override { return &raster; }
  const player::MATRIX& deviceMatrix() const override { return matrix; }
  player::SRECT characterBounds() const override { return bounds; }
  int32_t deviceLetterSpacing(int32_t spacing) const override { return spacing * spacingScale; }
  EBorderStyle borderStyle() const override { return border; }
  player::ScriptThread* timeline() const override { return thread; }
  // A negative index becomes a huge size_t, so the one comparison turns away -1 as well as an
  // index past the end; both give null.
  player::ScriptPlayer* loadedMovie(int32_t index) const override {
    return size_t(index) < movies.size() ? movies[size_t(index)] : nullptr;
  }
  void requestQuit() override { ++quits; }

  int32_t count(render::RColor* list) const {
    int32_t n = 0;
    for (; list; list = list->next) ++n;
    return n;
  }

  render::RasterPlayer& raster;
  render::RasterContext* context = nullptr;
  int32_t version = 8;
  bool embed = true;
  std::optional<player::ColorTransform> transform;
  bool mask = false;
  render::REdge* edges = nullptr;
  render::RColor* fills = nullptr;
  player::MATRIX matrix;
  player::SRECT bounds{-100000, 100000, -100000, 100000};
  int32_t spacingScale = 1;
  EBorderStyle border{40, 0, 0x300};
  player::ScriptThread* thread = nullptr;
  std::vector<player::ScriptPlayer*> movies;
  int32_t quits = 0;
};

// A movie of writer-made tags, each DefineFont2/3 and DefineEditText handed
// to its handler.
struct FontMovie {
  FontMovie(uint8_t version, const std::vector<moviewriter::Tag>& tags) {
    moviewriter::Movie m(version, moviewriter::Rect{0, 2000, 0, 2000}, 12.0);
    for (const moviewriter::Tag& tag : tags) m.add(tag);
    bytes = m.fws();
    movie.pushData(bytes.data(), int32_t(bytes.size()));
    movie.setPosition(movie.firstTagPosition);
    for (;;) {
      const int32_t code = movie.readTagHeader(movie.bytesReceived);
      if (code <= 0) break;
      if (code == 48 || code == 75) player::defineFont2(movie);
      if (code == 37) player::defineEditText(movie);
      // Moves to the tag's end whatever a handler has read of the body, so the next header is read
      // from the right place.
      movie.setPosition(movie.tagEnd());
    }
  }
  player::CharacterDefinition* font(uint16_t id) { return movie.findCharacter(id); }

  // Members are built in the order declared, and movie takes its seams from fakes, so fakes must
  // stay first.
  player::test::FakeSeams fakes;
  player::ScriptPlayer movie{fakes.seams()};
  std::vector<uint8_t> bytes;
};

// A font "Probe" with layout (ascent 800, descent 200) whose glyphs are
// squares half an EM wide, one for each code.
inline moviewriter::FontDef squareFont(std::initializer_list<uint16_t> codes) {
  moviewriter::FontDef font;
  font.name = "Probe";
  font.layout = true;
  font.ascent = 800;
  font.descent = 200;
  for (uint16_t code : codes) {
    moviewriter::GlyphDef g;
    g.code = code;
    g.advance = 512;
    // The bounds give the x range before the y range and enclose the outline's corners exactly: 0
    // to 512 across, -1024 to 0 up and down.
    g.bounds = {0, 512, -1024, 0};
    g.outline.fill0(1).moveTo(0, -1024).lineTo(512, -1024).lineTo(512, 0).lineTo(0, 0).lineTo(0, -1024);
    font.glyphs.push_back(g);
  }
  return font;
}

// One entry for each UTF-16 unit, so a surrogate pair makes two; the two members after the code
// start at 0.
inline std::vector<EChar> charsOf(std::u16string_view text) {
  std::vector<EChar> out;
  for (char16_t c : text) out.push_back({c, 0, 0});
  return out;
}

}  // namespace text::test
