// Assembling the application movie; see AppMovie.h. The tables below are the
// movie's description: symbol classes, skin bounds and grids, the month names
// and positions, the day-button grid and the month titles. Everything else
// (ids, depths, ratios) is derived from them.
#include "app/movie/generator/AppMovie.h"

#include <algorithm>
#include <array>
#include <deque>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>

#include "app/Months.h"
#include "app/movie/generator/Art.h"
#include "app/movie/generator/PictureDigest.h"
#include "base/Check.h"
#include "tools/moviewriter/FrameTable.h"
#include "tools/moviewriter/Movie.h"

namespace moviegen {

using moviewriter::ButtonRecord;
using moviewriter::FillStyle;
using moviewriter::FrameTable;
using moviewriter::Layer;
using moviewriter::Matrix;
using moviewriter::Movie;
using moviewriter::Rect;
using moviewriter::ShapeDef;
using moviewriter::Stage;
using moviewriter::Tag;
using moviewriter::Timeline;

namespace {

int32_t twips(double pixels) { return int32_t(std::lround(pixels * 20)); }

// The symbol-class table in tag order; character 0 is the main timeline.
struct SymbolEntry {
  uint16_t id;
  std::string_view className;
};
constexpr SymbolEntry kSymbols[48] = {
    {94, "pz.containers.UILoader"},
    {88, "pz.controls.Button"},
    {87, "Button_upSkin"},
    {85, "Button_selectedUpSkin"},
    {83, "Button_selectedOverSkin"},
    {81, "Button_selectedDownSkin"},
    {79, "Button_selectedDisabledSkin"},
    {77, "Button_overSkin"},
    {75, "Button_emphasizedSkin"},
    {73, "Button_downSkin"},
    {71, "Button_disabledSkin"},
    {69, "pz.controls.RadioButton"},
    {68, "RadioButton_selectedDisabledIcon"},
    {67, "RadioButton_selectedDownIcon"},
    {66, "RadioButton_selectedOverIcon"},
    {64, "RadioButton_selectedUpIcon"},
    {60, "RadioButton_disabledIcon"},
    {58, "RadioButton_downIcon"},
    {56, "RadioButton_overIcon"},
    {54, "RadioButton_upIcon"},
    {52, "pz.controls.TileList"},
    {51, "TileList_skin"},
    {49, "pz.controls.listClasses.CellRenderer"},
    {48, "CellRenderer_selectedUpSkin"},
    {46, "CellRenderer_selectedOverSkin"},
    {44, "CellRenderer_selectedDownSkin"},
    {42, "CellRenderer_selectedDisabledSkin"},
    {40, "CellRenderer_overSkin"},
    {38, "CellRenderer_downSkin"},
    {36, "CellRenderer_disabledSkin"},
    {34, "CellRenderer_upSkin"},
    {32, "pz.controls.ScrollBar"},
    {31, "ScrollBar_thumbIcon"},
    {29, "ScrollArrowUp_disabledSkin"},
    {28, "ScrollArrowDown_disabledSkin"},
    {26, "ScrollArrowDown_upSkin"},
    {25, "ScrollThumb_upSkin"},
    {23, "ScrollArrowUp_upSkin"},
    {21, "ScrollArrowUp_overSkin"},
    {19, "ScrollThumb_overSkin"},
    {17, "ScrollArrowDown_overSkin"},
    {15, "ScrollThumb_downSkin"},
    {13, "ScrollArrowDown_downSkin"},
    {11, "ScrollArrowUp_downSkin"},
    {7, "focusRectSkin"},
    {5, "ScrollTrack_skin"},
    {3, "pz.core.ComponentShim"},
    {0, "Tidewell_plm.MainTimeline"},
};

// Skin symbols: bounds and scaling grid in twips (x min, x max, y min, y max); no grid where all zero.
struct SkinEntry {
  uint16_t id;
  Rect bounds, grid;
};
constexpr SkinEntry kSkins[40] = {
    {87, {0, 1640, 0, 440}, {140, 1500, 100, 320}},
    {77, {0, 1640, 0, 440}, {100, 1520, 100, 320}},
    {73, {0, 1640, 0, 440}, {80, 1520, 100, 320}},
    {71, {1, 1641, 0, 440}, {120, 1480, 100, 320}},
    {85, {1, 1280, 0, 440}, {120, 1184, 100, 320}},
    {83, {1, 1280, 0, 440}, {100, 1171, 100, 320}},
    {81, {1, 1280, 0, 440}, {100, 1177, 100, 340}},
    {79, {1, 1280, 0, 440}, {140, 1155, 100, 320}},
    {75, {1, 1641, 0, 440}, {98, 1538, 98, 341}},
    {54, {0, 280, 0, 280}, {}},
    {56, {0, 280, 0, 280}, {}},
    {58, {0, 280, 0, 280}, {}},
    {60, {0, 280, 0, 280}, {}},
    {64, {0, 280, 0, 280}, {}},
    {66, {0, 280, 0, 280}, {}},
    {67, {0, 280, 0, 280}, {}},
    {68, {0, 280, 0, 280}, {}},
    {23, {0, 300, 0, 280}, {}},
    {21, {0, 300, 0, 280}, {}},
    {11, {0, 300, 0, 280}, {}},
    {29, {0, 300, 0, 280}, {}},
    {26, {0, 300, 0, 280}, {}},
    {17, {0, 300, 0, 280}, {}},
    {13, {0, 300, 0, 280}, {}},
    {28, {0, 300, 0, 280}, {}},
    {25, {20, 320, 0, 1040}, {21, 160, 100, 960}},
    {19, {20, 320, 0, 1040}, {21, 160, 100, 960}},
    {15, {20, 320, 0, 1040}, {21, 161, 100, 960}},
    {5, {0, 300, 0, 2960}, {}},
    {31, {0, 100, 0, 140}, {}},
    {7, {1, 1641, 0, 440}, {98, 1539, 99, 339}},
    {34, {0, 3040, 0, 441}, {20, 3020, 20, 420}},
    {40, {0, 3040, 0, 441}, {20, 3020, 20, 420}},
    {38, {0, 3040, 0, 441}, {20, 3019, 20, 420}},
    {36, {0, 3040, 0, 441}, {20, 3019, 20, 420}},
    {48, {0, 3040, 0, 441}, {20, 3020, 20, 420}},
    {46, {0, 3040, 0, 441}, {20, 3020, 20, 420}},
    {44, {0, 3040, 0, 441}, {20, 3020, 20, 420}},
    {42, {0, 3040, 0, 440}, {23, 3020, 20, 420}},
    {51, {0, 5440, 0, 3820}, {80, 5359, 140, 3739}},
};

// The selected button skins are drawn from two shared parts (a face and a highlight) in place of a shape.
constexpr uint16_t kSelectedButtonSkins[] = {79, 81, 83, 85};

constexpr uint16_t kShim = 3, kUiLoader = 94, kButtonClip = 88;
// The menu's captions' button comes after the loader, which ends the menu's ids.
constexpr uint16_t kCaptionButton = kUiLoader + 1;

// How a day list shows its month's title.
enum class Title {
  ButtonShape,    // the month button's normal shape, placed (and squeezed) by the table
  OwnPicture,     // a picture of its own in a shape of its own, across the title box
  ButtonPicture,  // the button's normal picture in a shape of its own, across the title box
};

// The month's quirks are data: where its pictures sit, its button's records, its detail clip's back button.
// Its names and day count are the month table's (app/Months.h), row for row.
struct MonthEntry {
  double x, y;                // month button on the month list
  double normalX, normalY;    // top left of the button's normal picture; the button's records move it
  double pressedX, pressedY;  // around the origin to where the pressed picture lies
  bool upAndOverInOneRecord;
  Title title;
  double titleX, titleY;  // title placement, or for a shape of its own the title box's left and right
  int32_t titleScaleY;    // 16.16; 0: placed unscaled at (0, 0)
  double backToX;         // the detail clip's back button
};
constexpr double kCx = -52.05, kCy = -37.05;  // where month pictures lie around their buttons' origins
constexpr MonthEntry kMonthArt[12] = {
    {265.95, 40, -52.5, -37.65, -52.5, -37.65, true, Title::OwnPicture, 94.95, 221.95, 0, 711.05},
    {154.55, 40, kCx, kCy, kCx, kCy, false, Title::ButtonShape, 158, 20.4, 41890, 711.05},
    {48.55, 40, kCx, kCy, kCx, kCy, false, Title::ButtonPicture, 105.95, 210.95, 0, 711.05},
    {266.5, 126.4, kCx, kCy, kCx, kCy, false, Title::ButtonShape, 157, 24.4, 54909, 711.5},
    {164.55, 121.4, kCx, kCy, kCx, kCy, false, Title::ButtonShape, 158, 20.4, 45432, 711.05},
    {50.55, 118.4, kCx, kCy, kCx, kCy, false, Title::ButtonShape, 169, 23.4, 40119, 711.05},
    {265.5, 211.4, 101.5, -15.65, kCx, kCy, false, Title::ButtonShape, 0, 0, 0, 711.05},
    {155.55, 212.4, kCx, kCy, kCx, kCy, false, Title::ButtonShape, 155.55, 23.4, 43661, 711.05},
    {45.55, 213.4, kCx, kCy, kCx, kCy, false, Title::ButtonShape, 158, 23.4, 47204, 711.05},
    {266.5, 307.4, kCx, kCy, kCx, kCy, false, Title::ButtonShape, 158, 23.4, 58451, 711.05},
    {154.55, 305.4, kCx, kCy, kCx, kCy, false, Title::ButtonShape, 157.55, 20.4, 37816, 711.05},
    {44.55, 305.4, kCx, kCy, kCx, kCy, false, Title::ButtonShape, 157.55, 23.4, 45432, 711.05},
};
constexpr double kTitleHeight = 40.7;  // a title shape of its own spans y 0 to 40.7

// Day pages: 262 x 205 at (-140, -34) from the clip's origin, except where a row says otherwise.
struct PageEntry {
  int month, firstDay, lastDay;
  uint16_t width, height;
  double x;
};
constexpr PageEntry kPageExceptions[] = {{1, 3, 9, 207, 230, -86}, {1, 14, 14, 262, 205, -141}};
constexpr PageEntry kPage = {0, 0, 0, 262, 205, -140};
constexpr double kPageY = -34;

// The day lists' grid of hairlines behind the day buttons, in pixels: its columns and rows, each line
// spanning the grid from the first to the last of the others.
constexpr double kGridColumns[] = {2.95, 65, 127, 190, 254, 318};
constexpr double kGridRows[] = {46, 108, 170, 236, 300, 360, 420, 478};
constexpr moviewriter::Rgba kGridColour = {0x33, 0x99, 0xFF, 0xFF};

// Where day buttons' pictures lie around their origins.
constexpr double kDayPicture[2] = {-28.05, -30.05};

// Day button K (1-based) of every month.
constexpr double kDayPositions[31][2] = {
    {32, 76.05},  {95, 76.05},  {157, 77.05},  {223, 77.05},     {288.95, 78.05},
    {32, 139.05}, {94, 139.05}, {157, 141.05}, {220.95, 141.05}, {283.95, 142.05},
    {31, 201.05}, {93, 203.05}, {155, 204.05}, {221.95, 206.05}, {283.95, 207.05},
    {31, 267.05}, {93, 269.05}, {155, 271.05}, {218.95, 271.05}, {282.95, 272.05},
    {31, 329.05}, {93, 331.05}, {156, 332.05}, {219.95, 333.05}, {282.95, 333.05},
    {31, 387.05}, {94, 389.05}, {159, 391.05}, {222.95, 392.05}, {287.95, 393.05},
    {31, 448.05},
};

class Assembler {
 public:
  Assembler(const Art& art, std::span<const uint8_t> stub, std::vector<int> monthLengths)
      : m_art(art), m_stub(stub.begin(), stub.end()), m_lengths(std::move(monthLengths)) {}

  // The movie with the padding given, and its frame table when asked.
  GeneratedMovie build(size_t padding, bool withFrames);

 private:
  // Where an opaque picture lies: the background it covers (by role) and its top left corner in stage
  // pixels, on a day list with the hairlines of the day grid over the background.
  struct Ground {
    std::string_view background;
    int32_t x, y;  // twips
    bool dayGrid;
  };

  // Definitions. A bitmap without a ground has alpha; with one it is opaque, drawn over what it covers.
  uint16_t bitmap(Art::Kind kind, uint16_t w, uint16_t h, int month, int day, bool pressed,
                  std::optional<Ground> ground, std::string_view role);
  Picture groundOf(const Ground& ground, uint16_t w, uint16_t h) const;
  uint16_t background(Art::Background kind, uint16_t w, uint16_t h, std::string_view role);
  uint16_t bitmapShape(uint16_t bitmap, uint16_t w, uint16_t h, double x, double y, std::string_view role);
  uint16_t button(uint16_t normalShape, uint16_t pressedShape, bool mergedUpOver, const Matrix& normalMatrix,
                  std::string_view role);
  void note(uint16_t id, std::string_view kind, std::string_view role);
  // A bitmap's line also gives its size and its pixels' digest.
  void noteBitmap(uint16_t id, std::string_view kind, std::string_view role, uint16_t w, uint16_t h,
                  const std::string& digest);

  void componentSection();
  void menuFrame();
  void monthListFrame();
  void dayListFrame(int month);
  void aboutFrame();

  // Shapes and sprites, defined and entered in the frame table.
  uint16_t shape(const ShapeDef& shape, int version = 1, std::optional<uint16_t> id = {});
  // A sprite's timeline and the stage that writes into it, kept for the table.
  struct SpriteTimeline {
    Timeline timeline;
    Stage stage{timeline};
  };
  SpriteTimeline& spriteTimeline() { return m_sprites.emplace_back(); }
  uint16_t sprite(SpriteTimeline& sprite, std::optional<uint16_t> id = {});

  // Placements of the main timeline.
  moviewriter::Placement place(uint16_t depth, uint16_t id, const Matrix& m);
  void named(moviewriter::Placement p, std::string_view name) { p.name(name).ratio(uint16_t(m_frame - 1)); }
  void removeDepths(std::vector<uint16_t> depths);

  const Art& m_art;
  std::vector<uint8_t> m_stub;
  std::vector<int> m_lengths;
  // By role: the art is drawn, compressed and digested once.
  struct DrawnBitmap {
    Tag tag;
    std::string digest;
    std::vector<uint8_t> argb;  // premultiplied, opaque pictures at alpha 255
  };
  struct DrawnJpeg {
    JpegPicture picture;        // unpadded
    std::vector<uint8_t> argb;  // as decoded
    uint16_t width = 0, height = 0;
    std::string digest;
  };
  std::map<std::string, DrawnBitmap> m_bitmapCache;
  std::map<std::string, DrawnJpeg> m_jpegCache;
  size_t m_padding = 0;

  Movie* m_movie = nullptr;
  std::string m_manifest;
  FrameTable m_table;
  std::deque<SpriteTimeline> m_sprites;
  std::optional<Stage> m_main;  // the main timeline's
  int m_frame = 1;
  // Shared characters.
  uint16_t m_backButton = 0, m_dayListBackground = 0, m_dayListBitmap = 0, m_pageBackground = 0,
           m_aboutCaption = 0;
  uint16_t m_monthNormalShape[12] = {}, m_monthNormalBitmap[12] = {};
  uint16_t m_dayButtons[31] = {};
  uint16_t m_grid = 0;
  uint16_t m_titleDepth = 0;  // where the previous day list's title stands, 0 before the first
};

void Assembler::note(uint16_t id, std::string_view kind, std::string_view role) {
  char line[160];
  std::snprintf(line, sizeof line, "%d %u %.*s %.*s\n", m_frame, id, int(kind.size()), kind.data(),
                int(role.size()), role.data());
  m_manifest += line;
}

void Assembler::noteBitmap(uint16_t id, std::string_view kind, std::string_view role, uint16_t w, uint16_t h,
                           const std::string& digest) {
  char line[240];
  std::snprintf(line, sizeof line, "%d %u %.*s %.*s %ux%u %s\n", m_frame, id, int(kind.size()), kind.data(),
                int(role.size()), role.data(), unsigned(w), unsigned(h), digest.c_str());
  m_manifest += line;
}

uint16_t Assembler::bitmap(Art::Kind kind, uint16_t w, uint16_t h, int month, int day, bool pressed,
                           std::optional<Ground> ground, std::string_view role) {
  const uint16_t id = m_movie->takeId();
  const bool alpha = !ground;
  auto [it, fresh] = m_bitmapCache.try_emplace(std::string(role));
  if (fresh) {
    const Picture under = ground ? groundOf(*ground, w, h) : Picture();
    Picture p = m_art.draw(kind, w, h, month, day, pressed, ground ? &under : nullptr);
    it->second.tag = moviewriter::defineBitsLossless(id, w, h, p.argb, alpha);
    // An opaque bitmap's reserved byte is no pixel value: its pixels count as alpha 255.
    if (!alpha)
      for (size_t i = 0; i < p.argb.size(); i += 4) p.argb[i] = 0xFF;
    it->second.digest = pictureDigest(p.argb);
    it->second.argb = std::move(p.argb);
  }
  PLUMO_CHECK((it->second.tag.body[0] | it->second.tag.body[1] << 8) == id);
  m_movie->add(it->second.tag);
  m_table.addBitmap(id, w, h, it->second.argb);
  noteBitmap(id, alpha ? "DefineBitsLossless2" : "DefineBitsLossless", role, w, h, it->second.digest);
  return id;
}

Picture Assembler::groundOf(const Ground& ground, uint16_t w, uint16_t h) const {
  const DrawnJpeg& under = m_jpegCache.at(std::string(ground.background));
  // Pixel i of a picture at x covers [x + i, x + i + 1): the screen's pixel whose centre lies there is
  // the i-th from ceil(x - 1/2), in twips (x - 10) / 20 rounded up.
  auto firstPixel = [](int32_t at) { return int(std::ceil((at - 10) / 20.0)); };
  const int left = firstPixel(ground.x), top = firstPixel(ground.y);
  Picture out{w, h, std::vector<uint8_t>(size_t(w) * h * 4)};
  // Off the background's edge (no picture lies there) its nearest pixel stands in.
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const int sx = std::clamp(left + i, 0, under.width - 1), sy = std::clamp(top + j, 0, under.height - 1);
      const auto from = under.argb.begin() + (size_t(sy) * under.width + sx) * 4;
      std::copy(from, from + 4, out.argb.begin() + (size_t(j) * w + i) * 4);
    }
  // Where a screen pixel falls in the picture, it takes the colour.
  auto set = [&](int sx, int sy, std::array<uint8_t, 4> argb) {
    const int i = sx - left, j = sy - top;
    if (i < 0 || j < 0 || i >= w || j >= h) return;
    std::copy(argb.begin(), argb.end(), out.argb.begin() + (size_t(j) * w + i) * 4);
  };
  if (ground.dayGrid) {
    // A hairline is drawn one pixel wide, on the row or column that its line rounds to.
    const std::array<uint8_t, 4> line = {0xFF, kGridColour.r, kGridColour.g, kGridColour.b};
    const int x0 = int(std::lround(kGridColumns[0])), x1 = int(std::lround(std::end(kGridColumns)[-1]));
    const int y0 = int(std::lround(kGridRows[0])), y1 = int(std::lround(std::end(kGridRows)[-1]));
    for (double column : kGridColumns)
      for (int y = y0; y <= y1; ++y) set(int(std::lround(column)), y, line);
    for (double row : kGridRows)
      for (int x = x0; x <= x1; ++x) set(x, int(std::lround(row)), line);
  }
  return out;
}

uint16_t Assembler::background(Art::Background kind, uint16_t w, uint16_t h, std::string_view role) {
  const uint16_t id = m_movie->takeId();
  auto [it, fresh] = m_jpegCache.try_emplace(std::string(role));
  if (fresh) {
    it->second.picture = m_art.background(kind, w, h);
    it->second.argb = jpegPixels(it->second.picture.jpeg);
    it->second.width = w;
    it->second.height = h;
    it->second.digest = pictureDigest(it->second.argb);
  }
  const JpegPicture& picture = it->second.picture;
  // The menu background carries the padding that brings the movie to its length.
  const std::vector<uint8_t> jpeg =
      kind == Art::Background::Menu ? padJpeg(picture.jpeg, m_padding) : picture.jpeg;
  m_movie->add(moviewriter::defineBitsJpeg3(id, jpeg, picture.alpha));
  m_table.addJpeg(id, w, h, picture.jpeg, picture.alpha);
  noteBitmap(id, "DefineBitsJPEG3", role, w, h, it->second.digest);
  return id;
}

uint16_t Assembler::bitmapShape(uint16_t bitmapId, uint16_t w, uint16_t h, double x, double y,
                                std::string_view role) {
  const uint16_t id = shape(Movie::bitmapShape(bitmapId, w, h, twips(x), twips(y)));
  note(id, "DefineShape", role);
  return id;
}

uint16_t Assembler::button(uint16_t normalShape, uint16_t pressedShape, bool mergedUpOver,
                           const Matrix& normalMatrix, std::string_view role) {
  std::vector<ButtonRecord> records;
  auto add = [&](uint8_t states, uint16_t shape) {
    ButtonRecord r;
    r.states = states;
    r.characterId = shape;
    if (shape == normalShape) r.matrix = normalMatrix;
    records.push_back(r);
  };
  if (mergedUpOver) {
    add(ButtonRecord::Up | ButtonRecord::Over, normalShape);
  } else {
    add(ButtonRecord::Up, normalShape);
    add(ButtonRecord::Over, normalShape);
  }
  add(ButtonRecord::Down, pressedShape);
  add(ButtonRecord::HitTest, normalShape);
  const uint16_t id = m_movie->defineButton2(records);
  std::map<uint16_t, Layer> up;
  for (const ButtonRecord& r : records)
    if (r.states & ButtonRecord::Up) up[r.depth] = Layer{.character = r.characterId, .matrix = r.matrix};
  m_table.addButton(id, std::move(up));
  note(id, "DefineButton2", role);
  return id;
}

uint16_t Assembler::shape(const ShapeDef& shape, int version, std::optional<uint16_t> id) {
  const uint16_t defined = m_movie->defineShape(shape, version, id);
  m_table.addShape(defined, shape);
  return defined;
}

uint16_t Assembler::sprite(SpriteTimeline& sprite, std::optional<uint16_t> id) {
  const uint16_t defined = m_movie->defineSprite(sprite.timeline, id);
  m_table.addSprite(defined, sprite.stage);
  return defined;
}

moviewriter::Placement Assembler::place(uint16_t depth, uint16_t id, const Matrix& m) {
  return m_main->place(depth, Layer{.character = id, .matrix = m});
}

void Assembler::removeDepths(std::vector<uint16_t> depths) {
  std::sort(depths.begin(), depths.end());
  for (uint16_t d : depths) m_main->remove(d);
}

// Ids 1 to 88 in ascending order, each definition preceded by the ones it uses.
void Assembler::componentSection() {
  std::set<uint16_t> fixed = {kShim, 32, 49, 52, 69, kButtonClip};
  for (const SkinEntry& s : kSkins) fixed.insert(s.id);
  std::vector<uint16_t> free;
  for (uint16_t id = 1; id <= kButtonClip; ++id)
    if (!fixed.contains(id)) free.push_back(id);
  std::set<uint16_t> taken;
  auto takeBelow = [&](uint16_t limit) -> uint16_t {
    for (auto it = free.rbegin(); it != free.rend(); ++it) {
      if (*it < limit && taken.insert(*it).second) return *it;
    }
    PLUMO_FATAL("no free character id below %u", limit);
  };
  auto isSelectedButtonSkin = [](uint16_t id) {
    return std::find(std::begin(kSelectedButtonSkins), std::end(kSelectedButtonSkins), id) !=
           std::end(kSelectedButtonSkins);
  };
  // Each skin's shape takes the highest free id below the skin; the avatar and the two parts the rest.
  std::vector<SkinEntry> skins(std::begin(kSkins), std::end(kSkins));
  std::sort(skins.begin(), skins.end(), [](const SkinEntry& a, const SkinEntry& b) { return a.id < b.id; });
  std::map<uint16_t, uint16_t> skinShape;
  for (const SkinEntry& s : skins)
    if (!isSelectedButtonSkin(s.id)) skinShape[s.id] = takeBelow(s.id);
  std::vector<uint16_t> rest;
  for (uint16_t id : free)
    if (!taken.contains(id)) rest.push_back(id);
  PLUMO_CHECK(rest.size() == 6);
  const uint16_t avatarShape = rest[0], avatar = rest[1], faceShape = rest[2], face = rest[3],
                 highlightShape = rest[4], highlight = rest[5];

  // Shape kinds of the component art in id order: one DefineShape, ten DefineShape2, the rest DefineShape3.
  std::vector<uint16_t> artShapes = {faceShape, highlightShape};
  for (const auto& entry : skinShape) artShapes.push_back(entry.second);
  std::sort(artShapes.begin(), artShapes.end());
  auto shapeVersion = [&](uint16_t id) {
    const size_t index = size_t(std::find(artShapes.begin(), artShapes.end(), id) - artShapes.begin());
    return index == 0 ? 1 : index <= 10 ? 2 : 3;
  };
  auto className = [](uint16_t id) {
    for (const SymbolEntry& s : kSymbols)
      if (s.id == id) return s.className;
    return std::string_view("part");
  };

  struct Definition {
    std::vector<uint16_t> uses;
    std::function<void()> emit;
  };
  std::map<uint16_t, Definition> definitions;
  auto solidRect = [&](uint16_t id, const Rect& r, moviewriter::Rgba colour, int version, std::string role) {
    definitions[id].emit = [=, this] {
      ShapeDef rect;
      rect.rectangle(r, rect.addFill(FillStyle::solid(colour)));
      shape(rect, version, id);
      note(id, version == 1 ? "DefineShape" : version == 2 ? "DefineShape2" : "DefineShape3", role);
    };
  };
  // A one-frame sprite of its parts at depths 1, 2, ...
  auto sprite = [&](uint16_t id, std::vector<uint16_t> parts, std::string_view role) {
    definitions[id] = {parts, [=, this] {
                         SpriteTimeline& t = spriteTimeline();
                         for (size_t i = 0; i < parts.size(); ++i)
                           t.stage.place(uint16_t(i + 1), Layer{.character = parts[i], .writeMatrix = false});
                         t.stage.showFrame();
                         this->sprite(t, id);
                         note(id, "DefineSprite", role);
                         for (const SkinEntry& s : kSkins)
                           if (s.id == id && s.grid != Rect{}) {
                             m_movie->add(moviewriter::defineScalingGrid(id, s.grid));
                             m_table.addScalingGrid(id, s.grid);
                           }
                       }};
  };

  solidRect(avatarShape, {0, 1600, 0, 440}, {255, 255, 255}, 1, "avatar");
  sprite(avatar, {avatarShape}, "avatar");
  solidRect(faceShape, {1, 1280, 0, 440}, {230, 233, 238}, shapeVersion(faceShape), "button-face");
  sprite(face, {faceShape}, "button-face");
  solidRect(highlightShape, {41, 1240, 40, 120}, {90, 160, 230}, shapeVersion(highlightShape),
            "button-highlight");
  sprite(highlight, {highlightShape}, "button-highlight");
  sprite(kShim, {}, className(kShim));
  for (const SkinEntry& s : kSkins) {
    if (isSelectedButtonSkin(s.id)) {
      sprite(s.id, {face, highlight}, className(s.id));
      continue;
    }
    const uint16_t shape = skinShape.at(s.id);
    solidRect(shape, s.bounds, {uint8_t(60 + s.id * 2), uint8_t(110 + s.id), 210}, shapeVersion(shape),
              std::string(className(s.id)));
    sprite(s.id, {shape}, className(s.id));
  }

  // Component clips: frame 1 the avatar (or a skin) scaled, frame 2 the shim and the symbols side by side.
  struct Component {
    uint16_t id, first;
    bool scaled;
    double scaleX, scaleY;
    std::vector<uint16_t> second;
  };
  const Component components[] = {
      {32, 5, true, 1, 100.0 / 148, {7, 5, 5, 5, 5, 29, 28, 26, 23, 21, 17, 13, 11, 25, 19, 15, 31, 31, 31}},
      {49, 34, false, 1, 1, {48, 46, 44, 42, 40, 38, 36, 34}},
      {52, avatar, true, 1.25, 4.5455, {32, 49, 7, 51}},
      {69, avatar, true, 1.25, 1, {68, 67, 66, 64, 60, 58, 56, 54, 7}},
      {kButtonClip, avatar, true, 1.25, 1, {87, 85, 83, 81, 79, 77, 75, 73, 71, 7}},
  };
  for (const Component& c : components) {
    std::vector<uint16_t> uses = c.second;
    uses.insert(uses.begin(), {c.first, kShim});
    definitions[c.id] = {
        uses, [=, this] {
          SpriteTimeline& t = spriteTimeline();
          Layer first{.character = c.first, .writeMatrix = c.scaled};
          if (c.scaled)
            first.matrix =
                Matrix::scale(moviewriter::fixed16(c.scaleX), moviewriter::fixed16(c.scaleY), 0, 0);
          t.stage.place(1, first);
          t.stage.showFrame();
          t.stage.remove(1);
          t.stage.place(2, Layer{.character = kShim, .matrix = Matrix::translate(200, 200)});
          for (size_t i = 0; i < c.second.size(); ++i)
            t.stage.place(uint16_t(i + 3),
                          Layer{.character = c.second[i], .matrix = Matrix::translate(int32_t(i) * 400, 0)});
          t.stage.showFrame();
          this->sprite(t, c.id);
          note(c.id, "DefineSprite", className(c.id));
        }};
  }

  std::set<uint16_t> done;
  std::function<void(uint16_t)> define = [&](uint16_t id) {
    if (!done.insert(id).second) return;
    const Definition& d = definitions.at(id);
    for (uint16_t used : d.uses) define(used);
    d.emit();
  };
  for (const auto& entry : definitions) define(entry.first);
}

std::string xmpPacket(std::span<const uint8_t> stub) {
  // Ids come from the application block's digest, so they change with the block and with nothing else.
  std::string digest;
  char hex[3];
  for (size_t i = 4; i < stub.size(); ++i) {
    std::snprintf(hex, sizeof hex, "%02x", stub[i]);
    digest += hex;
  }
  std::string xmp =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"plumo-movie-metadata\"?>\n"
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      " <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
      "   xmlns:plumo=\"urn:plumo:movie:1.0/\">\n"
      "  <plumo:CreatorTool>Plumo movie generator (app/movie/generator)</plumo:CreatorTool>\n"
      "  <plumo:CreateDate>2025-03-21T00:00:00Z</plumo:CreateDate>\n"
      "  <plumo:ModifyDate>2025-03-21T00:00:00Z</plumo:ModifyDate>\n"
      "  <plumo:DocumentID>plumo.did:" +
      digest +
      "</plumo:DocumentID>\n"
      "  <plumo:InstanceID>plumo.iid:" +
      digest.substr(0, 20) +
      "</plumo:InstanceID>\n"
      "  <dc:format>application/x-plumo-movie</dc:format>\n"
      "  <dc:title>Tidewell " +
      std::to_string(kYear) +
      "</dc:title>\n"
      " </rdf:Description>\n"
      "</rdf:RDF>\n";
  const std::string end = "<?xpacket end=\"r\"?>";
  constexpr size_t kPacketLength = 1284;
  PLUMO_CHECK(xmp.size() + end.size() <= kPacketLength);
  // The packet's padding: whitespace lines, as metadata packets leave room to grow.
  while (xmp.size() + end.size() < kPacketLength) {
    const size_t room = kPacketLength - end.size() - xmp.size();
    xmp += room > 100 ? std::string(99, ' ') + "\n" : std::string(room - 1, ' ') + "\n";
  }
  return xmp + end;
}

void Assembler::menuFrame() {
  // Frame 1 after the component section: label, menu pictures and placements, the loader, stub and classes.
  m_movie->add(moviewriter::frameLabel("main_form"));
  const uint16_t menuBitmap = background(Art::Background::Menu, 320, 480, "menu-background");
  const uint16_t menu = bitmapShape(menuBitmap, 320, 480, 0, 0, "menu-background");
  const uint16_t monthsCaption = bitmap(Art::Kind::Caption, 171, 56, 0, 1, false, {}, "caption-months");
  m_aboutCaption = bitmap(Art::Kind::Caption, 171, 56, 0, 2, false, {}, "caption-about");
  ShapeDef captions;
  for (auto [id, x, y] :
       {std::tuple{monthsCaption, 83.5, 257.35}, std::tuple{m_aboutCaption, 74.5, 352.35}}) {
    const int fill = captions.addFill(FillStyle::bitmap(id, twips(x), twips(y)));
    captions.rectangle({twips(x), twips(x + 171), twips(y), twips(y + 56)}, fill);
  }
  const uint16_t captionShape = shape(captions);
  note(captionShape, "DefineShape", "menu-captions");
  // The captions lie over the Buttons they name. A shape there would be what the pointer hits, with the
  // main timeline for its target, and a tap on the words would miss the Button: the captions show in a
  // button symbol of their own whose every state but the hit test is the shape, and which no pointer
  // therefore ever targets.
  ButtonRecord words;
  words.states = ButtonRecord::Up | ButtonRecord::Over | ButtonRecord::Down;
  words.characterId = captionShape;
  const uint16_t captionButton = m_movie->defineButton2({&words, 1}, kCaptionButton);
  m_table.addButton(captionButton, {{words.depth, Layer{.character = captionShape}}});
  note(captionButton, "DefineButton2", "menu-captions-button");

  place(1, menu, Matrix::translate(0, 0));
  const int32_t sx = 159900, sy = 186660;
  place(2, kButtonClip, Matrix::scale(sx, sy, twips(44), twips(253))).name("month_Lists");
  place(36, kButtonClip, Matrix::scale(sx, sy, twips(44), twips(348.25))).name("About_Us");
  place(71, captionButton, Matrix::translate(0, 0));

  SpriteTimeline& empty = spriteTimeline();
  empty.stage.showFrame();
  sprite(empty, kUiLoader);
  note(kUiLoader, "DefineSprite", "pz.containers.UILoader");
  m_movie->add(moviewriter::doAbc2(1, "", m_stub));
  std::vector<moviewriter::Symbol> symbols;
  for (const SymbolEntry& s : kSymbols) symbols.push_back({s.id, std::string(s.className)});
  m_movie->add(moviewriter::symbolClass(symbols));
  m_main->showFrame();
}

void Assembler::monthListFrame() {
  m_frame = 2;
  const uint16_t bgBitmap = background(Art::Background::MonthList, 320, 480, "month-list-background");
  const uint16_t bg = bitmapShape(bgBitmap, 320, 480, 0, 0, "month-list-background");
  const uint16_t backNormal = bitmap(Art::Kind::BackButton, 123, 85, 0, 0, false, {}, "back-normal");
  const uint16_t backPressed = bitmap(Art::Kind::BackButton, 123, 85, 0, 0, true, {}, "back-pressed");
  const uint16_t backNormalShape = bitmapShape(backNormal, 123, 85, -61.05, -42.55, "back-normal");
  const uint16_t backPressedShape = bitmapShape(backPressed, 123, 85, -61.05, -42.55, "back-pressed");
  m_backButton = button(backNormalShape, backPressedShape, false, Matrix(), "back-button");
  uint16_t monthButtons[12];
  for (int m = 1; m <= 12; ++m) {
    const std::string role = "month-" + std::to_string(m);
    // Month 1's pictures sit a little differently; month 7's normal picture lies where its title
    // shows it, and its button's records move it back around the origin.
    const MonthEntry& e = kMonthArt[m - 1];
    const uint16_t normal = bitmap(Art::Kind::MonthButton, 105, 74, m, 0, false, {}, role + "-normal");
    const Ground under{"month-list-background", twips(e.x) + twips(e.pressedX),
                       twips(e.y) + twips(e.pressedY), false};
    const uint16_t pressed = bitmap(Art::Kind::MonthButton, 105, 74, m, 0, true, under, role + "-pressed");
    m_monthNormalBitmap[m - 1] = normal;
    m_monthNormalShape[m - 1] = bitmapShape(normal, 105, 74, e.normalX, e.normalY, role + "-normal");
    const uint16_t pressedShape = bitmapShape(pressed, 105, 74, e.pressedX, e.pressedY, role + "-pressed");
    const Matrix back = Matrix::translate(twips(e.pressedX - e.normalX), twips(e.pressedY - e.normalY));
    monthButtons[m - 1] = button(m_monthNormalShape[m - 1], pressedShape, e.upAndOverInOneRecord, back, role);
  }
  removeDepths({2, 36, 71});
  m_main->replace(1, bg, Matrix::translate(0, 0));
  named(place(2, m_backButton, Matrix::translate(twips(250.5), twips(456.55))), "back_btn");
  for (int m = 1; m <= 12; ++m) {
    const MonthEntry& e = kMonthArt[m - 1];
    named(place(uint16_t(2 + 2 * m), monthButtons[m - 1], Matrix::translate(twips(e.x), twips(e.y))),
          tidewell::kMonths[m - 1].button);
  }
  m_main->showFrame();
}

void Assembler::dayListFrame(int month) {
  m_frame = month + 2;
  const int days = m_lengths[month - 1];
  const MonthEntry& e = kMonthArt[month - 1];
  const tidewell::Month& names = tidewell::kMonths[month - 1];
  const std::string monthRole = "month-" + std::to_string(month);
  uint16_t title = 0;
  if (month == 1) {
    m_dayListBitmap = background(Art::Background::DayList, 320, 480, "day-list-background");
    m_dayListBackground = bitmapShape(m_dayListBitmap, 320, 480, 0, 0, "day-list-background");
    // The grid of hairlines behind the day buttons: 0.1 pixel, scaling with the placement.
    ShapeDef grid;
    moviewriter::LineStyle hairline;
    hairline.width = 2;
    hairline.color = kGridColour;
    grid.line(grid.addLine(hairline));
    const int32_t left = twips(kGridColumns[0]), right = twips(std::end(kGridColumns)[-1]),
                  top = twips(kGridRows[0]), bottom = twips(std::end(kGridRows)[-1]);
    for (double x : kGridColumns) grid.moveTo(twips(x), top).lineTo(twips(x), bottom);
    for (double y : kGridRows) grid.moveTo(left, twips(y)).lineTo(right, twips(y));
    grid.usesScalingStrokes = true;
    m_grid = shape(grid, 4);
    note(m_grid, "DefineShape4", "day-grid");
    for (int k = 1; k <= 31; ++k) {
      const std::string role = "day-" + std::to_string(k);
      const uint16_t normal = bitmap(Art::Kind::DayButton, 57, 60, 0, k, false, {}, role + "-normal");
      // Every month shows day K's button at the same place over the same background and grid.
      const Ground under{"day-list-background", twips(kDayPositions[k - 1][0]) + twips(kDayPicture[0]),
                         twips(kDayPositions[k - 1][1]) + twips(kDayPicture[1]), true};
      const uint16_t pressed = bitmap(Art::Kind::DayButton, 57, 60, 0, k, true, under, role + "-pressed");
      const uint16_t normalShape =
          bitmapShape(normal, 57, 60, kDayPicture[0], kDayPicture[1], role + "-normal");
      const uint16_t pressedShape =
          bitmapShape(pressed, 57, 60, kDayPicture[0], kDayPicture[1], role + "-pressed");
      m_dayButtons[k - 1] = button(normalShape, pressedShape, false, Matrix(), role);
    }
  }
  // A title shape of its own stretches its picture across the title box; the others reuse the button's shape.
  if (e.title != Title::ButtonShape) {
    const uint16_t picture = e.title == Title::OwnPicture ? bitmap(Art::Kind::MonthTitle, 105, 74, month, 0,
                                                                   false, {}, monthRole + "-title-picture")
                                                          : m_monthNormalBitmap[month - 1];
    const double x0 = e.titleX, x1 = e.titleY, height = kTitleHeight;
    ShapeDef shape;
    FillStyle fill = FillStyle::bitmap(picture, twips(x0), 0);
    fill.bitmapMatrix.scaleX = moviewriter::fixed16((x1 - x0) * 20 / 105);
    fill.bitmapMatrix.scaleY = moviewriter::fixed16(height * 20 / 74);
    shape.rectangle({twips(x0), twips(x1), 0, twips(height)}, shape.addFill(fill));
    title = this->shape(shape);
    note(title, "DefineShape", monthRole + "-title");
  } else {
    title = m_monthNormalShape[month - 1];
  }
  if (month == 1) {
    const uint16_t pageBitmap = background(Art::Background::DayPage, 320, 480, "page-background");
    m_pageBackground = bitmapShape(pageBitmap, 320, 480, -160, -240, "page-background");
  }
  // The day pages and the month's detail clip: frame K shows day K.
  SpriteTimeline& clip = spriteTimeline();
  for (int k = 1; k <= days; ++k) {
    PageEntry pageAt = kPage;
    for (const PageEntry& q : kPageExceptions)
      if (q.month == month && k >= q.firstDay && k <= q.lastDay) pageAt = q;
    const uint16_t w = pageAt.width, h = pageAt.height;
    const std::string role = monthRole + "-page-" + std::to_string(k);
    const uint16_t page = bitmapShape(bitmap(Art::Kind::DayPage, w, h, month, k, false, {}, role), w, h,
                                      pageAt.x, kPageY, role);
    if (k == 1) {
      clip.stage.place(1, Layer{.character = m_pageBackground, .writeMatrix = false});
      clip.stage.place(2, Layer{.character = page, .writeMatrix = false});
    } else {
      clip.stage.replace(2, page);
    }
    clip.stage.showFrame();
  }
  const uint16_t detail = sprite(clip);
  note(detail, "DefineSprite", monthRole + "-detail");

  // Removals: frame 2's screen, or the previous day list's except what stays.
  const uint16_t titleDepth = uint16_t(2 * days + 3);
  if (month == 1) {
    std::vector<uint16_t> depths = {2};
    for (int m = 1; m <= 12; ++m) depths.push_back(uint16_t(2 + 2 * m));
    removeDepths(depths);
  } else {
    const int previous = m_lengths[month - 2];
    std::vector<uint16_t> depths;
    for (int k = 1; k <= previous; ++k) depths.push_back(uint16_t(2 * k + 1));
    for (int extra : {4, 6, 9}) depths.push_back(uint16_t(2 * previous + extra));
    if (m_titleDepth != titleDepth) depths.push_back(m_titleDepth);
    removeDepths(depths);
  }
  if (month == 1) {
    m_main->replace(1, m_dayListBackground, Matrix::translate(0, 0));
    place(2, m_grid, Matrix::translate(0, 0));
  }
  for (int k = 1; k <= days; ++k) {
    const std::string name = std::string(names.prefix) + "_btn" + std::to_string(k);
    named(place(uint16_t(2 * k + 1), m_dayButtons[k - 1],
                Matrix::translate(twips(kDayPositions[k - 1][0]), twips(kDayPositions[k - 1][1]))),
          name);
  }
  const Matrix titleMatrix = e.titleScaleY == 0
                                 ? Matrix::translate(0, 0)
                                 : Matrix::scale(0x10000, e.titleScaleY, twips(e.titleX), twips(e.titleY));
  if (m_titleDepth == titleDepth) {
    m_main->replace(titleDepth, title, titleMatrix);
  } else {
    place(titleDepth, title, titleMatrix);
  }
  m_titleDepth = titleDepth;
  named(place(uint16_t(2 * days + 4), m_backButton, Matrix::scale(48554, 48554, twips(271.5), twips(456.4))),
        "back" + std::to_string(month) + "btn");
  named(place(uint16_t(2 * days + 6), detail, Matrix::translate(twips(603.5), twips(239.5))),
        "days_details_" + std::string(names.shortName) + "_mov");
  named(place(uint16_t(2 * days + 9), m_backButton, Matrix::translate(twips(e.backToX), twips(456.55))),
        "back_to_" + std::string(names.shortName));
  m_main->showFrame();
}

void Assembler::aboutFrame() {
  m_frame = 15;
  const uint16_t text = background(Art::Background::AboutText, 252, 327, "about-text");
  // One shape of three pictures, each drawn over the ones before: the
  // caption, the page's title, comes last, over the text panel it
  // overlaps (y 41.5 to 73.9), so the title shows whole.
  ShapeDef about;
  const struct {
    uint16_t bitmap;
    double x, y, w, h;
  } parts[] = {{m_dayListBitmap, 0, 0, 320, 480},
               {text, 27.75, 41.5, 252, 327},
               {m_aboutCaption, 75.65, 17.9, 171, 56}};
  for (const auto& p : parts) {
    const int fill = about.addFill(FillStyle::bitmap(p.bitmap, twips(p.x), twips(p.y)));
    about.rectangle({twips(p.x), twips(p.x + p.w), twips(p.y), twips(p.y + p.h)}, fill);
  }
  const uint16_t aboutShape = shape(about);
  note(aboutShape, "DefineShape", "about");
  const int days = m_lengths[11];
  std::vector<uint16_t> depths = {1, 2, m_titleDepth};
  for (int k = 1; k <= days; ++k) depths.push_back(uint16_t(2 * k + 1));
  for (int extra : {4, 6, 9}) depths.push_back(uint16_t(2 * days + extra));
  removeDepths(depths);
  place(3, aboutShape, Matrix::translate(0, 0));
  named(place(4, m_backButton, Matrix::scale(48486, 47803, twips(271), twips(456))), "backtomenuD");
  m_main->showFrame();
}

GeneratedMovie Assembler::build(size_t padding, bool withFrames) {
  m_padding = padding;
  m_manifest.clear();
  m_frame = 1;
  m_titleDepth = 0;
  const Rect stage{0, 6400, 0, 9600};
  Movie movie(10, stage, 24.0);
  m_movie = &movie;
  m_table = FrameTable();
  m_main.reset();
  m_sprites.clear();
  m_main.emplace(movie.frame());
  movie.add(moviewriter::fileAttributes(moviewriter::ActionScript3 | moviewriter::HasMetadata));
  movie.add(moviewriter::metadata(xmpPacket(m_stub)));
  movie.add(moviewriter::setBackgroundColor({255, 255, 255}));
  const moviewriter::SceneEntry scene{0, "Scene 1"}, label{0, "main_form"};
  movie.add(moviewriter::defineSceneAndFrameLabelData({&scene, 1}, {&label, 1}));
  componentSection();
  menuFrame();
  monthListFrame();
  for (int m = 1; m <= 12; ++m) dayListFrame(m);
  aboutFrame();
  m_movie = nullptr;
  return {movie.fws(), m_manifest,
          withFrames ? m_table.json(*m_main, stage, {255, 255, 255, 255}, 24.0, FrameTable::PixelForm::kPng)
                     : std::string()};
}

}  // namespace

GeneratedMovie generateApplicationMovie(const Art& art, std::span<const uint8_t> stub) {
  PLUMO_CHECK(stub.size() == 24);
  const std::vector<int> lengths = Art::monthLengths(kYear);
  std::vector<int> expected;
  for (const tidewell::Month& m : tidewell::kMonths) expected.push_back(m.days);
  if (lengths != expected)
    PLUMO_FATAL("the calendar does not give the year %d its expected month lengths", kYear);
  Assembler assembler(art, stub, lengths);
  const GeneratedMovie plain = assembler.build(0, false);
  if (plain.movie.size() > kMovieLength)
    PLUMO_FATAL("the movie is %zu bytes, over its budget of %u", plain.movie.size(), unsigned(kMovieLength));
  GeneratedMovie padded = assembler.build(kMovieLength - plain.movie.size(), true);
  PLUMO_CHECK(padded.movie.size() == kMovieLength);
  return padded;
}

}  // namespace moviegen
