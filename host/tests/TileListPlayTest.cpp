// The application block's tile list in a played movie, through the script
// harness: a new list's properties, the count table of both directions,
// the cells drawn in view (plus one row) with the clip's offset and each
// renderer's tile record, a horizontal list shorter than its view, the
// count setters' sizes, scrollToIndex, a scroll of a few pixels that keeps
// every renderer on its item, the movers' tables of both directions and the
// Shift ranges of the key handling; a 3 x 3 grid drawn with cell renderers
// and then with image cells showing coloured tiles; and the image cell's
// layout, its source kept for a recycled cell and its load error. The
// lists' renderers are cell renderers (the "cellRenderer" style) unless a
// test says otherwise, so their records and data are read back directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/AppBlock.h"
#include "app/appAbc.h"
#include "app/movie/embedded/EmbeddedMovie.h"
#include "base/tests/ExternalTool.h"
#include "host/tests/ComponentProbes.h"
#include "host/tests/ScriptHarness.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
// The file's own names, apart from those of the play tests built beside it.
namespace tile_list_play {
namespace {

using namespace probes;

namespace app = velmora::abc::app;
using velmora::Atom;
using velmora::kFalseAtom;
using velmora::kNullObjectAtom;
using velmora::kTrueAtom;

constexpr const char* kTiles = "pz.controls.TileList";
constexpr const char* kCell = "pz.controls.listClasses.ImageCell";

class TileListPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(movie.loaded());
    ASSERT_TRUE(movie.step(2));
    play([](ScriptAccess& s) { s.call(s.document(), "stop"); });
  }
  void play(const std::function<void(ScriptAccess&)>& use) { ASSERT_TRUE(movie.script(use)); }
  ScriptHarness movie{&appblock::descriptor(), listMovie()};
};

// A tile list of the size, direction and item count, cells 50 x 50,
// padding 0, cell renderers, kept on the document.
Atom newTiles(ScriptAccess& s, double width, double height, const char* direction, int32_t count,
              double padding = 0) {
  const Atom tiles = s.construct(kTiles);
  s.set(s.document(), "keptTiles", tiles);
  s.call(tiles, "setStyle", {s.string("cellRenderer"), s.classNamed("pz.controls.listClasses.CellRenderer")});
  s.call(tiles, "setStyle", {s.string("contentPadding"), s.number(padding)});
  s.call(tiles, "setSize", {s.number(width), s.number(height)});
  s.set(tiles, "direction", s.string(direction));
  const Atom items = s.construct("Array");
  for (int32_t i = 0; i < count; ++i) {
    const Atom item = s.construct("Object");
    s.set(item, "label", s.string(std::to_string(i).c_str()));
    append(items, item);
  }
  s.set(tiles, "dataProvider", s.construct("pz.data.DataProvider", {items}));
  return tiles;
}

// The items' labels of the renderers on display, in drawing order.
std::vector<std::string> drawn(ScriptAccess& s, Atom tiles) {
  std::vector<std::string> labels;
  const Atom active = slotOf(tiles, app::slot::SelectableList_activeCellRenderers);
  for (int32_t i = 0; i < lengthOf(s, active); ++i)
    labels.push_back(s.text(s.get(s.get(heardAt(active, uint32_t(i)), "data"), "label")));
  return labels;
}
std::vector<std::string> labels(int32_t first, int32_t last) {
  std::vector<std::string> out;
  for (int32_t i = first; i <= last; ++i) out.push_back(std::to_string(i));
  return out;
}

TEST_F(TileListPlay, ANewListHasItsDefaults) {
  play([](ScriptAccess& s) {
    const Atom tiles = s.construct(kTiles);
    EXPECT_EQ(number(s.get(tiles, "rowHeight")), 50);
    EXPECT_EQ(number(s.get(tiles, "columnWidth")), 50);
    EXPECT_EQ(s.text(s.get(tiles, "direction")), "horizontal");
    EXPECT_EQ(s.text(s.get(tiles, "scrollPolicy")), "auto");
    EXPECT_EQ(s.text(s.get(tiles, "labelField")), "label");
    EXPECT_EQ(s.text(s.get(tiles, "iconField")), "icon");
    EXPECT_EQ(s.text(s.get(tiles, "sourceField")), "source");
    s.set(tiles, "horizontalScrollPolicy", s.string("on"));
    EXPECT_TRUE(velmora::atomIsNull(s.get(tiles, "horizontalScrollPolicy")));
    EXPECT_TRUE(velmora::atomIsNull(s.get(tiles, "verticalScrollPolicy")));
    const Atom styles = s.call(s.classNamed(kTiles), "getStyleDefinition");
    EXPECT_EQ(s.text(s.get(styles, "skin")), "TileList_skin");
    EXPECT_EQ(s.get(styles, "cellRenderer"), s.classNamed("pz.controls.listClasses.ImageCell"));
    EXPECT_EQ(number(s.get(styles, "contentPadding")), 0) << "from the scroll pane";
    // A label function wins over the field; a missing label is "".
    const Atom item = s.construct("Object");
    EXPECT_EQ(s.text(s.call(tiles, "itemToLabel", {item})), "");
    s.set(item, "label", s.number(12));
    EXPECT_EQ(s.text(s.call(tiles, "itemToLabel", {item})), "12");
  });
}

// 200 x 100, 10 items, "auto": the counts and the content of each direction.
TEST_F(TileListPlay, TheCountsFitTheSizeAndLeaveRoomForTheBar) {
  const struct {
    const char* direction;
    double rows, columns, contentWidth, contentHeight;
  } rows[] = {
      {"horizontal", 1, 4, 500, 50},
      {"vertical", 2, 3, 150, 200},
  };
  play([&](ScriptAccess& s) {
    for (const auto& row : rows) {
      SCOPED_TRACE(row.direction);
      const Atom tiles = newTiles(s, 200, 100, row.direction, 10);
      EXPECT_EQ(number(s.get(tiles, "rowCount")), row.rows);
      EXPECT_EQ(number(s.get(tiles, "columnCount")), row.columns);
      s.call(tiles, "drawNow");
      EXPECT_EQ(number(slotOf(tiles, app::slot::BaseScrollPane_contentWidth)), row.contentWidth);
      EXPECT_EQ(number(slotOf(tiles, app::slot::BaseScrollPane_contentHeight)), row.contentHeight);
    }
    // A zero cell size gives no counts to draw from, and draws nothing.
    const Atom flat = newTiles(s, 200, 100, "vertical", 10);
    s.set(flat, "rowHeight", s.number(0));
    EXPECT_EQ(number(s.get(flat, "rowCount")), 0);
    s.call(flat, "drawNow");
    EXPECT_EQ(drawn(s, flat), std::vector<std::string>{});
  });
}

TEST_F(TileListPlay, TheViewDrawsItsCellsAndOneRowMore) {
  play([](ScriptAccess& s) {
    const Atom tiles = newTiles(s, 200, 100, "vertical", 10);
    s.call(tiles, "drawNow");
    EXPECT_EQ(drawn(s, tiles), labels(0, 8));
    const Atom active = slotOf(tiles, app::slot::SelectableList_activeCellRenderers);
    const Atom fifth = heardAt(active, 4);
    EXPECT_EQ(number(s.get(fifth, "x")), 50);
    EXPECT_EQ(number(s.get(fifth, "y")), 50);
    EXPECT_EQ(number(s.get(fifth, "width")), 50);

    s.set(tiles, "verticalScrollPosition", s.number(75));
    s.call(tiles, "drawNow");
    EXPECT_EQ(drawn(s, tiles), labels(3, 9));
    const Atom holder = slotOf(tiles, app::slot::SelectableList_listHolder);
    EXPECT_EQ(number(s.get(s.get(holder, "scrollRect"), "y")), 25);
    const Atom first =
        s.get(heardAt(slotOf(tiles, app::slot::SelectableList_activeCellRenderers), 0), "listData");
    EXPECT_EQ(className(first), "TileListData");
    EXPECT_EQ(number(s.get(first, "index")), 3);
    EXPECT_EQ(number(s.get(first, "row")), 1);
    EXPECT_EQ(number(s.get(first, "column")), 0);
    EXPECT_EQ(s.text(s.get(first, "label")), "3");

    // Five items in a horizontal view of two rows of four: one row and
    // the fifth item alone; the content does not scroll.
    const Atom few = newTiles(s, 200, 100, "horizontal", 5);
    s.call(few, "drawNow");
    EXPECT_EQ(number(s.get(few, "rowCount")), 2);
    EXPECT_EQ(drawn(s, few), labels(0, 4));
    const Atom last = heardAt(slotOf(few, app::slot::SelectableList_activeCellRenderers), 4);
    EXPECT_EQ(number(s.get(last, "x")), 0);
    EXPECT_EQ(number(s.get(last, "y")), 50);
    EXPECT_EQ(number(slotOf(few, app::slot::BaseScrollPane_contentWidth)), 150);
    EXPECT_EQ(number(s.get(few, "maxHorizontalScrollPosition")), 0);
  });
}

// A scroll of a few pixels keeps every renderer on its item; an item
// marked invalid takes one from the pool and is given its data again.
TEST_F(TileListPlay, AScrollWithinACellKeepsTheRenderers) {
  play([](ScriptAccess& s) {
    const Atom tiles = newTiles(s, 200, 100, "vertical", 30);
    s.call(tiles, "drawNow");
    const Atom active = slotOf(tiles, app::slot::SelectableList_activeCellRenderers);
    std::vector<Atom> before;
    for (int32_t i = 0; i < lengthOf(s, active); ++i) before.push_back(heardAt(active, uint32_t(i)));
    s.set(tiles, "verticalScrollPosition", s.number(4));
    s.call(tiles, "drawNow");
    const Atom now = slotOf(tiles, app::slot::SelectableList_activeCellRenderers);
    ASSERT_EQ(lengthOf(s, now), int32_t(before.size()));
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(heardAt(now, uint32_t(i)), before[i]) << i;
    EXPECT_EQ(number(s.get(s.get(slotOf(tiles, app::slot::SelectableList_listHolder), "scrollRect"), "y")),
              4);
    EXPECT_EQ(lengthOf(s, slotOf(tiles, app::slot::SelectableList_availableCellRenderers)), 0);
    // A whole row further: the first row's renderers serve the new one.
    s.set(tiles, "verticalScrollPosition", s.number(54));
    s.call(tiles, "drawNow");
    EXPECT_EQ(drawn(s, tiles), labels(3, 11));
    EXPECT_EQ(lengthOf(s, slotOf(tiles, app::slot::SelectableList_availableCellRenderers)), 0);

    // A style that makes no renderer fails (2007) with the pools whole:
    // the list shows none, keeps none, and draws again once it is mended.
    s.call(tiles, "setStyle", {s.string("cellRenderer"), s.string("NoSuchRenderer")});
    EXPECT_EQ(s.thrown([&] { s.call(tiles, "drawNow"); }).id, 2007);
    EXPECT_EQ(lengthOf(s, slotOf(tiles, app::slot::SelectableList_activeCellRenderers)), 0);
    EXPECT_EQ(lengthOf(s, slotOf(tiles, app::slot::SelectableList_availableCellRenderers)), 0);
    EXPECT_EQ(number(s.get(slotOf(tiles, app::slot::SelectableList_list), "numChildren")), 0);
    s.call(tiles, "setStyle",
           {s.string("cellRenderer"), s.classNamed("pz.controls.listClasses.CellRenderer")});
    s.call(tiles, "drawNow");
    EXPECT_EQ(drawn(s, tiles), labels(3, 11));
  });
}

TEST_F(TileListPlay, CountSettersSizeTheListAndScrollToIndexReveals) {
  play([](ScriptAccess& s) {
    for (const auto& [count, height] : {std::pair{10, 160.0}, std::pair{13, 175.0}}) {
      const Atom tiles = newTiles(s, 200, 100, "horizontal", count, 5);
      s.set(tiles, "rowCount", s.number(0));
      EXPECT_EQ(number(s.get(tiles, "height")), 100) << "0 is ignored";
      s.set(tiles, "rowCount", s.number(3));
      EXPECT_EQ(number(s.get(tiles, "height")), height) << count;
    }
    // Three columns, rows of 50, a view 120 high.
    const Atom tiles = newTiles(s, 165, 120, "vertical", 30);
    s.call(tiles, "drawNow");
    EXPECT_EQ(number(slotOf(tiles, app::slot::BaseScrollPane_contentWidth)), 150);
    EXPECT_EQ(number(slotOf(tiles, app::slot::BaseScrollPane_availableHeight)), 120);
    const Atom heard = hear(s, tiles, "scroll", "heardScrolls");
    const struct {
      int32_t index;
      double position;
    } steps[] = {{10, 80}, {1, 0}, {4, 0}};
    for (const auto& step : steps) {
      SCOPED_TRACE(step.index);
      s.call(tiles, "scrollToIndex", {s.number(step.index)});
      EXPECT_EQ(number(s.get(tiles, "verticalScrollPosition")), step.position);
    }
    EXPECT_EQ(lengthOf(s, heard), 2) << "the tile list always reports a change";
  });
}

// A key-down of the code (Shift held or not) on the list.
void key(ScriptAccess& s, Atom tiles, int32_t code, bool shift = false) {
  const Atom e = s.construct("plumo.events.KeyboardEvent",
                             {s.string("keyDown"), kTrueAtom, kFalseAtom, s.number(0), s.number(code)});
  s.set(e, "shiftKey", shift ? kTrueAtom : kFalseAtom);
  s.call(tiles, "dispatchEvent", {e});
}
std::vector<double> selection(ScriptAccess& s, Atom tiles) {
  std::vector<double> out;
  const Atom indices = s.get(tiles, "selectedIndices");
  for (int32_t i = 0; i < lengthOf(s, indices); ++i) out.push_back(number(heardAt(indices, uint32_t(i))));
  return out;
}

// Ten items: horizontal with two rows of three in view (T = 5), and
// vertical with three columns over four rows (R = 4, T = 3, N = 4). Each
// row starts from one selected index, presses a key and gives the
// selection and whether "change" was sent.
TEST_F(TileListPlay, TheMoversStepThroughTheGrid) {
  enum { kPageUp = 33, kPageDown, kEnd, kHome, kLeft, kUp, kRight, kDown };
  const struct {
    const char* direction;
    int32_t from, code, to;
    bool change;
  } rows[] = {
      {"horizontal", 3, kRight, 4, true},    {"horizontal", 9, kRight, 9, true},
      {"horizontal", 0, kLeft, 0, true},     {"horizontal", 8, kPageUp, 5, true},
      {"horizontal", 9, kPageUp, 6, true},   {"horizontal", 1, kPageUp, 0, true},
      {"horizontal", 6, kPageDown, 9, true}, {"horizontal", 1, kPageDown, 4, true},
      {"horizontal", 5, kHome, 0, true},     {"horizontal", 5, kEnd, 9, true},
      {"vertical", 4, kDown, 7, true},       {"vertical", 8, kDown, 8, false},
      {"vertical", 1, kUp, 1, false},        {"vertical", 0, kPageDown, 9, true},
      {"vertical", 1, kPageDown, 7, true},   {"vertical", 8, kPageUp, 2, true},
      {"vertical", 9, kPageUp, 0, true},     {"vertical", 5, kLeft, 4, true},
      {"vertical", 5, kRight, 6, true},      {"vertical", 5, kEnd, 9, true},
  };
  play([&](ScriptAccess& s) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.direction) + " from " + std::to_string(row.from) + " key " +
                   std::to_string(row.code));
      const bool across = std::string(row.direction) == "horizontal";
      const Atom tiles = newTiles(s, across ? 150 : 165, 100, row.direction, 10);
      if (across) s.set(tiles, "scrollPolicy", s.string("off"));
      s.call(tiles, "drawNow");
      ASSERT_EQ(number(s.get(tiles, "rowCount")), 2);
      ASSERT_EQ(number(s.get(tiles, "columnCount")), 3);
      s.set(tiles, "selectedIndex", s.number(row.from));
      const Atom changes = hear(s, tiles, "change", "heardChanges");
      key(s, tiles, row.code);
      EXPECT_EQ(selection(s, tiles), std::vector<double>{double(row.to)});
      EXPECT_EQ(lengthOf(s, changes), row.change ? 1 : 0);
    }
  });
}

TEST_F(TileListPlay, ShiftKeysGrowAndShrinkARangeFromTheAnchor) {
  play([](ScriptAccess& s) {
    const Atom tiles = newTiles(s, 150, 100, "horizontal", 10);
    s.set(tiles, "scrollPolicy", s.string("off"));
    s.set(tiles, "allowMultipleSelection", kTrueAtom);
    s.set(tiles, "selectedIndex", s.number(2));
    const std::vector<std::pair<int32_t, std::vector<double>>> steps = {
        {39, {2, 3}}, {39, {2, 3, 4}}, {37, {2, 3}}, {37, {2}}, {37, {2, 1}}};
    for (const auto& [code, expected] : steps) {
      key(s, tiles, code, true);
      EXPECT_EQ(selection(s, tiles), expected);
    }
    s.set(tiles, "selectedIndex", s.number(4));
    key(s, tiles, 35, true);
    EXPECT_EQ(selection(s, tiles), (std::vector<double>{4, 5, 6, 7, 8, 9}));
    key(s, tiles, 36, true);
    EXPECT_EQ(selection(s, tiles), (std::vector<double>{4, 3, 2, 1, 0}));
    // Without multiple selection Shift means nothing; a key that is no
    // navigation key finds the next label of its letter, without "change".
    s.set(tiles, "allowMultipleSelection", kFalseAtom);
    s.set(tiles, "selectedIndex", s.number(2));
    key(s, tiles, 39, true);
    EXPECT_EQ(selection(s, tiles), std::vector<double>{3});
    const Atom changes = hear(s, tiles, "change", "heardChanges");
    key(s, tiles, '7');
    EXPECT_EQ(selection(s, tiles), std::vector<double>{7});
    EXPECT_EQ(lengthOf(s, changes), 0);
    // A list that is not selectable ignores the keys but stops them.
    const Atom parent = s.construct("plumo.display.Sprite");
    s.call(parent, "addChild", {tiles});
    const Atom heard = hear(s, parent, "keyDown", "heardKeys");
    s.set(tiles, "selectable", kFalseAtom);
    key(s, tiles, 39);
    EXPECT_EQ(lengthOf(s, heard), 0);
  });
}

// The embedded movie with a vertical tile list of 150 x 150 at (40, 100):
// nine cells of 50 x 50 with empty labels, the centre one selected, over
// the list's skin. Each skin is the movie's sprite of one solid rectangle
// whose grid slices it to the size it is given, so the expected drawing is
// that rectangle's shape scaled: TileList_skin's (50, 5440 x 3820 twips)
// to the list, the cell skins' (33 up, 47 selected up, 3040 x 441) to the
// cells. The player's frame against rsvg-convert's drawing of those shapes
// from the generator's frame table over the frame drawn with the list
// hidden (placed_characters.py, plumo_frames.py's tolerances). Then the
// same list with image cells, each showing its picture file and its band,
// against the same skins with those pictures and bands placed over them.
TEST(TileListRender, AGridDrawsItsCellsOverTheListSkin) {
  const auto embedded = appmovie::embeddedMovie();
  ScriptHarness movie(&appblock::descriptor(), std::vector<uint8_t>(embedded.begin(), embedded.end()));
  ASSERT_TRUE(movie.step(1));
  ASSERT_TRUE(movie.script([](ScriptAccess& s) {
    s.call(s.document(), "stop");
    const Atom tiles = newTiles(s, 150, 150, "vertical", 9);
    s.set(tiles, "labelField", s.string("none"));
    s.call(tiles, "move", {s.number(40), s.number(100)});
    s.set(tiles, "selectedIndex", s.number(4));
    s.call(s.document(), "addChild", {tiles});
    s.call(tiles, "drawNow");
    EXPECT_EQ(drawn(s, tiles), labels(0, 8));
    EXPECT_EQ(className(slotOf(tiles, app::slot::BaseScrollPane_background)), "TileList_skin");
    s.set(tiles, "visible", kFalseAtom);
  }));
  ASSERT_TRUE(movie.step(1));
  const std::string stem = base::test::scratchPath("tile_list_grid");
  std::string error;
  ASSERT_TRUE(writePng(movie.frame(), stem + "-under.png", &error)) << error;
  ASSERT_TRUE(
      movie.script([](ScriptAccess& s) { s.set(s.get(s.document(), "keptTiles"), "visible", kTrueAtom); }));
  ASSERT_TRUE(movie.step(1));
  ASSERT_TRUE(writePng(movie.frame(), stem + ".png", &error)) << error;
  // placed_characters.py on the frame NAME.png over the list's skin and
  // the cell skins, with what `over` adds to each cell after its skin.
  const auto matches = [&](const std::string& name, const std::function<void(std::ostream&, int32_t)>& over) {
    constexpr int32_t kListSkin = 50, kUp = 33, kSelectedUp = 47;
    std::ostringstream command;
    command << PLUMO_DEBIAN_PYTHON << " " << PLUMO_PLACED_CHARACTERS << " " << PLUMO_APP_FRAMES << " "
            << PLUMO_FRAMES_TO_SVG << " " << PLUMO_RSVG_CONVERT << " " << stem << "-under.png " << name
            << ".png " << name << "-work";
    command << " " << kListSkin << " " << 150.0 * 20 / 5440 << " 0 0 " << 150.0 * 20 / 3820 << " 800 2000";
    for (int32_t i = 0; i < 9; ++i) {
      command << " " << (i == 4 ? kSelectedUp : kUp) << " " << 50.0 * 20 / 3040 << " 0 0 " << 50.0 * 20 / 441
              << " " << (40 + 50 * (i % 3)) * 20 << " " << (100 + 50 * (i / 3)) * 20;
      over(command, i);
    }
    EXPECT_EQ(std::system(command.str().c_str()), 0) << command.str();
  };
  matches(stem, [](std::ostream&, int32_t) {});

  // The same grid of image cells, the list's default renderer: each shows
  // its coloured tile (24 x 24, python3-pil's) fitted to the 48 x 48 inside
  // the padding, under a white band at 0.7 for its label of one space
  // (no glyph drawn), all over the cell skins and the list's skin.
  ASSERT_TRUE(movie.script([](ScriptAccess& s) {
    const Atom tiles = s.get(s.document(), "keptTiles");
    s.call(tiles, "setStyle", {s.string("cellRenderer"), s.classNamed(kCell)});
    s.set(tiles, "labelField", s.string("label"));
    const Atom items = s.construct("Array");
    for (int32_t i = 0; i < 9; ++i) {
      const Atom item = s.construct("Object");
      s.set(item, "label", s.string(" "));
      const std::string url = "file://" + std::filesystem::absolute(PLUMO_LOADER_PICTURES).string() +
                              "/tile-" + std::to_string(i) + ".png";
      s.set(item, "source", s.string(url.c_str()));
      append(items, item);
    }
    s.set(tiles, "dataProvider", s.construct("pz.data.DataProvider", {items}));
    s.set(tiles, "selectedIndex", s.number(4));
    s.call(tiles, "drawNow");
  }));
  // Frames until every cell's picture has arrived, or 20 seconds.
  const auto loaded = [](ScriptAccess& s) {
    const Atom active =
        slotOf(s.get(s.document(), "keptTiles"), app::slot::SelectableList_activeCellRenderers);
    int32_t arrived = 0;
    for (int32_t i = 0; i < lengthOf(s, active); ++i)
      arrived += slotOf(slotOf(heardAt(active, uint32_t(i)), app::slot::ImageCell_loader),
                        app::slot::UILoader_contentInited) == kTrueAtom;
    return arrived;
  };
  int32_t arrived = 0;
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
       arrived < 9 && std::chrono::steady_clock::now() < deadline;) {
    ASSERT_TRUE(movie.step(1));
    ASSERT_TRUE(movie.script([&](ScriptAccess& s) { arrived = loaded(s); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(arrived, 9) << movie.trace();
  double band = 0;
  ASSERT_TRUE(movie.script([&](ScriptAccess& s) {
    const Atom tiles = s.get(s.document(), "keptTiles");
    s.call(tiles, "drawNow");
    EXPECT_EQ(drawn(s, tiles), std::vector<std::string>(9, " "));
    const Atom cell = heardAt(slotOf(tiles, app::slot::SelectableList_activeCellRenderers), 0);
    EXPECT_EQ(className(cell), "ImageCell");
    band = number(s.get(s.get(cell, "textField"), "textHeight")) + 5 + 10;
  }));
  ASSERT_TRUE(movie.step(1));
  ASSERT_TRUE(writePng(movie.frame(), stem + "-images.png", &error)) << error;
  matches(stem + "-images", [&](std::ostream& command, int32_t i) {
    const int32_t x = 41 + 50 * (i % 3), y = 101 + 50 * (i / 3);
    command << " picture=" << PLUMO_LOADER_PICTURES << "/tile-" << i << ".png 2 0 0 2 " << x * 20 << " "
            << y * 20;
    command << " band=0.7 48 0 0 " << band << " " << x * 20 << " " << (y + 48 - band) * 20;
  });
}

// A tile record of the label and source for the cell.
Atom tileData(ScriptAccess& s, const char* label, Atom source) {
  return s.construct("pz.controls.listClasses.TileListData",
                     {s.string(label), kNullObjectAtom, source, kNullObjectAtom, s.number(0), s.number(0)});
}

// 100 x 80 with the default padding 1 and text padding 5: the picture
// inside the padding, the field centred on the band near the bottom.
TEST_F(TileListPlay, TheImageCellLaysItsPictureBandAndLabelOut) {
  play([](ScriptAccess& s) {
    const Atom cell = s.construct(kCell);
    s.set(s.document(), "keptCell", cell);
    s.set(cell, "listData", tileData(s, "Tile", kNullObjectAtom));
    s.call(cell, "setSize", {s.number(100), s.number(80)});
    s.call(cell, "drawNow");
    const Atom loader = slotOf(cell, app::slot::ImageCell_loader);
    EXPECT_EQ(boxOf(s, loader), (std::vector<double>{1, 1, 98, 78}));
    const Atom field = s.get(cell, "textField");
    const double w = std::min(90.0, number(s.get(field, "textWidth")) + 5);
    const double h = number(s.get(field, "textHeight")) + 5;
    EXPECT_EQ(boxOf(s, field), (std::vector<double>{std::max(5.0, 50 - w / 2), 80 - h - 5, w, h}));
    const Atom band = slotOf(cell, app::slot::ImageCell_textOverlay);
    EXPECT_EQ(boxOf(s, band), (std::vector<double>{1, 80 - (h + 10) - 1, 98, h + 10}));
    EXPECT_NEAR(number(s.get(band, "alpha")), 0.7, 1.0 / 256);
    const int32_t children = velmora::atomToInt32(s.get(cell, "numChildren"));
    EXPECT_EQ(s.call(cell, "getChildAt", {s.number(children - 1)}), field) << "the label on top";
    EXPECT_EQ(s.call(cell, "getChildAt", {s.number(children - 2)}), band);
    const Atom background = slotOf(cell, app::slot::BaseButton_background);
    EXPECT_EQ(number(s.get(background, "width")), 100);
    EXPECT_EQ(number(s.get(background, "height")), 80);

    // An empty label takes the band and the field off; a padding given as
    // a String counts as 0.
    s.set(cell, "listData", tileData(s, "", kNullObjectAtom));
    s.call(cell, "setStyle", {s.string("imagePadding"), s.string("3")});
    s.call(cell, "drawNow");
    EXPECT_EQ(s.call(cell, "contains", {field}), kFalseAtom);
    EXPECT_EQ(s.call(cell, "contains", {band}), kFalseAtom);
    EXPECT_EQ(boxOf(s, loader), (std::vector<double>{0, 0, 100, 80}));

    const Atom styles = s.call(s.classNamed(kCell), "getStyleDefinition");
    EXPECT_NE(s.call(s.classNamed(kCell), "getStyleDefinition"), styles) << "a new table each call";
    EXPECT_EQ(number(s.get(styles, "imagePadding")), 1);
    EXPECT_EQ(number(s.get(styles, "textPadding")), 5);

    // A plain record sets the label, then fails reading its source.
    const Atom plain =
        s.construct("pz.controls.listClasses.ListData",
                    {s.string("Plain"), kNullObjectAtom, kNullObjectAtom, s.number(0), s.number(0)});
    EXPECT_EQ(s.thrown([&] { s.set(cell, "listData", plain); }).id, 1009);
    EXPECT_EQ(s.text(s.get(cell, "label")), "Plain");
  });
}

// A missing picture: one "ioError" from the cell; the same source again
// starts no second load.
TEST_F(TileListPlay, AnImageCellReportsItsLoadErrorOnce) {
  play([](ScriptAccess& s) {
    const Atom cell = s.construct(kCell);
    s.set(s.document(), "keptCell", cell);
    hear(s, cell, "ioError", "heardErrors");
    s.set(cell, "listData", tileData(s, "Tile", s.string("no-such-picture.png")));
    s.set(cell, "listData", tileData(s, "Again", s.string("no-such-picture.png")));
    EXPECT_EQ(s.text(s.get(cell, "source")), "no-such-picture.png");
  });
  ASSERT_TRUE(movie.step(8));
  play([](ScriptAccess& s) {
    const Atom heard = s.get(s.document(), "heardErrors");
    ASSERT_EQ(lengthOf(s, heard), 1);
    EXPECT_EQ(s.text(s.get(heardAt(heard, 0), "type")), "ioError");
    EXPECT_EQ(s.get(heardAt(heard, 0), "target"), s.get(s.document(), "keptCell"));
  });
}

}  // namespace
}  // namespace tile_list_play
}  // namespace player::test
