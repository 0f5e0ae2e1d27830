// The application block's list renderer classes in a played movie, through
// the script harness: the cell renderer's layout table (icon and label
// against the padding, the integer halving of the vertical centring, a
// String padding, an empty label), its skin of each state, the toggle that
// a click never flips, its list data's label and icon style, its default
// style table, and the list data records' argument order. The device font
// is pinned by the buttons' fontconfig file (button_fonts.conf), so the
// label's text height is the same on every machine; the expected field
// heights are read from it, the widths and positions are exact.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/AppBlock.h"
#include "app/appAbc.h"
#include "binding/core/PlayerToplevel.h"
#include "host/tests/ComponentProbes.h"
#include "host/tests/ScriptHarness.h"
#include "tools/moviewriter/Movie.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/values/AtomConversions.h"

namespace player::test {
// The file's own names, apart from those of the play tests built beside it.
namespace cell_renderer_play {
namespace {

using namespace probes;

namespace mw = moviewriter;
namespace app = velmora::abc::app;
using velmora::Atom;
using velmora::kFalseAtom;
using velmora::kNullObjectAtom;
using velmora::kTrueAtom;

// The renderer's skins, each a one-frame sprite of a rectangle of its own
// size, so a skin is known by its class; the icon used is 16 x 16.
const char* const kSkinClasses[] = {"CellRenderer_upSkin",           "CellRenderer_overSkin",
                                    "CellRenderer_downSkin",         "CellRenderer_disabledSkin",
                                    "CellRenderer_selectedUpSkin",   "CellRenderer_selectedOverSkin",
                                    "CellRenderer_selectedDownSkin", "CellRenderer_selectedDisabledSkin"};
constexpr const char* kIconClass = "RadioButton_upIcon";

std::vector<uint8_t> rendererMovie() {
  mw::Movie m(10, {0, 320 * 20, 0, 200 * 20}, 24.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  m.add(mw::setBackgroundColor({255, 255, 255, 255}));
  const auto sprite = [&](int32_t w, int32_t h) {
    mw::ShapeDef box;
    box.rectangle({0, w * 20, 0, h * 20}, box.addFill(mw::FillStyle::solid({0, 0, 200, 255})));
    const uint16_t shape = m.defineShape(box, 3);
    mw::Timeline frames;
    frames.place(1, shape);
    frames.showFrame();
    return m.defineSprite(frames);
  };
  std::vector<mw::Symbol> symbols;
  int32_t size = 10;
  for (const char* skin : kSkinClasses) symbols.push_back({sprite(size, size), skin}), ++size;
  symbols.push_back({sprite(16, 16), kIconClass});
  symbols.push_back({0, "pz.core.ComponentShim"});
  m.add(mw::doAbc2(1, "", app::kStub));
  m.add(mw::symbolClass(symbols));
  for (int32_t i = 0; i < 4; ++i) m.showFrame();
  return m.fws();
}

// x, y, width and height of a display object.
std::vector<double> boxOf(ScriptAccess& s, Atom o) {
  return {number(s.get(o, "x")), number(s.get(o, "y")), number(s.get(o, "width")),
          number(s.get(o, "height"))};
}

constexpr const char* kRenderer = "pz.controls.listClasses.CellRenderer";

class CellRendererPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(movie.loaded());
    ASSERT_TRUE(movie.step(2));
    play([](ScriptAccess& s) { s.call(s.document(), "stop"); });
  }
  void play(const std::function<void(ScriptAccess&)>& use) { ASSERT_TRUE(movie.script(use)); }
  ScriptHarness movie{&appblock::descriptor(), rendererMovie()};
};

// A list data record of the label and icon (null: none).
Atom listData(ScriptAccess& s, const char* label, Atom icon) {
  return s.construct("pz.controls.listClasses.ListData",
                     {s.string(label), icon, kNullObjectAtom, s.number(0), s.number(0)});
}

// Each row lays out a new renderer of the size with the label, the icon
// class or none and a textPadding style (undefined: the default 5), and
// gives the field's x, width and visibility and the icon's x and y; the
// field's y is the integer half of the height left beside its text height
// plus 4, and the background always takes the renderer's size.
TEST_F(CellRendererPlay, TheLayoutPlacesIconAndLabelAgainstThePadding) {
  const struct {
    const char* name;
    double width, height;
    const char* label;
    bool icon;
    const char* padding;  // nullptr: the default
    double fieldX, fieldWidth;
    bool fieldShown;
    double iconX, iconY;
  } rows[] = {
      {"no icon", 100, 20, "Row", false, nullptr, 5, 90, true, 0, 0},
      {"a 16-wide icon", 100, 20, "Row", true, nullptr, 26, 69, true, 5, 2},
      {"narrower than two paddings", 8, 20, "Row", false, nullptr, 5, 0, true, 0, 0},
      {"a padding given as the String 8", 100, 20, "Row", false, "8", 8, 84, true, 0, 0},
      {"the icon 7.9 lower than the cell centres at 3", 100, 23.9, "Row", true, nullptr, 26, 69, true, 5, 3},
      {"the icon 3 higher than the cell centres at -2", 100, 13, "Row", true, nullptr, 26, 69, true, 5, -2},
      {"an empty label hides the field where it was", 60, 20, "", false, nullptr, 5, 90, false, 0, 0},
  };
  play([&](ScriptAccess& s) {
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name);
      const Atom r = s.construct(kRenderer);
      // A first layout at 100 x 20 with a label, so a hidden field shows
      // where it stays.
      s.call(r, "setSize", {s.number(100), s.number(20)});
      s.set(r, "label", s.string("Row"));
      s.call(r, "drawNow");
      const std::vector<double> before = boxOf(s, s.get(r, "textField"));
      if (row.padding) s.call(r, "setStyle", {s.string("textPadding"), s.string(row.padding)});
      s.set(r, "listData", listData(s, row.label, row.icon ? s.string(kIconClass) : kNullObjectAtom));
      s.call(r, "setSize", {s.number(row.width), s.number(row.height)});
      s.call(r, "drawNow");
      const Atom field = s.get(r, "textField");
      EXPECT_EQ(s.get(field, "visible"), row.fieldShown ? kTrueAtom : kFalseAtom);
      if (row.fieldShown) {
        EXPECT_EQ(number(s.get(field, "x")), row.fieldX);
        EXPECT_EQ(number(s.get(field, "width")), row.fieldWidth);
        const double fieldHeight = number(s.get(field, "height"));
        EXPECT_EQ(fieldHeight, number(s.get(field, "textHeight")) + 4);
        EXPECT_EQ(number(s.get(field, "y")), double(velmora::doubleToInt32(row.height - fieldHeight) >> 1));
      } else {
        EXPECT_EQ(boxOf(s, field), before) << "a hidden field stays where it was";
      }
      const Atom icon = slotOf(r, app::slot::LabelButton_icon);
      EXPECT_EQ(className(icon), row.icon ? kIconClass : "null");
      if (row.icon) {
        EXPECT_EQ(number(s.get(icon, "x")), row.iconX);
        EXPECT_EQ(number(s.get(icon, "y")), row.iconY);
      }
      const Atom background = slotOf(r, app::slot::BaseButton_background);
      EXPECT_EQ(number(s.get(background, "width")), row.width);
      EXPECT_EQ(number(s.get(background, "height")), row.height);
    }
    // The String padding lays out as the number.
    const Atom r = s.construct(kRenderer);
    s.call(r, "setStyle", {s.string("textPadding"), s.number(8)});
    s.call(r, "setSize", {s.number(100), s.number(20)});
    s.call(r, "drawNow");
    EXPECT_EQ(number(s.get(s.get(r, "textField"), "width")), 84);
  });
}

// The skin style of each selected, enabled and mouse state, read from the
// class of the background child.
TEST_F(CellRendererPlay, EachStateDrawsItsCellSkin) {
  const struct {
    bool selected, enabled;
    const char* state;
    const char* skin;
  } rows[] = {
      {false, true, "up", "CellRenderer_upSkin"},
      {false, true, "over", "CellRenderer_overSkin"},
      {false, true, "down", "CellRenderer_downSkin"},
      {false, false, "over", "CellRenderer_disabledSkin"},
      {true, true, "up", "CellRenderer_selectedUpSkin"},
      {true, true, "over", "CellRenderer_selectedOverSkin"},
      {true, true, "down", "CellRenderer_selectedDownSkin"},
      {true, false, "down", "CellRenderer_selectedDisabledSkin"},
  };
  play([&](ScriptAccess& s) {
    const Atom r = s.construct(kRenderer);
    s.call(r, "setSize", {s.number(100), s.number(20)});
    for (const auto& row : rows) {
      SCOPED_TRACE(row.skin);
      s.set(r, "selected", row.selected ? kTrueAtom : kFalseAtom);
      s.set(r, "enabled", row.enabled ? kTrueAtom : kFalseAtom);
      s.call(r, "setMouseState", {s.string(row.state)});
      s.call(r, "drawNow");
      EXPECT_EQ(className(slotOf(r, app::slot::BaseButton_background)), row.skin);
      EXPECT_EQ(s.get(r, "selected"), row.selected ? kTrueAtom : kFalseAtom);
    }
  });
}

// A new renderer's state; a click leaves the selection and sends no
// change; data changes nothing; list data gives the label and the icon
// style, and a null record is kept and fails with 1009.
TEST_F(CellRendererPlay, TheRendererIsSelectedByItsListOnly) {
  play([](ScriptAccess& s) {
    const Atom r = s.construct(kRenderer);
    EXPECT_EQ(s.get(r, "toggle"), kTrueAtom);
    EXPECT_EQ(s.get(r, "selected"), kFalseAtom);
    EXPECT_EQ(s.get(r, "focusEnabled"), kFalseAtom);
    EXPECT_EQ(s.text(s.get(r, "label")), "Label");
    EXPECT_EQ(s.get(r, "data"), kNullObjectAtom);
    EXPECT_EQ(s.get(r, "listData"), kNullObjectAtom);

    const Heard changes = newHeard(s);
    s.set(s.document(), "changes", changes.list);
    s.call(r, "addEventListener", {s.string("change"), changes.push});
    s.call(r, "dispatchEvent", {s.construct("plumo.events.MouseEvent", {s.string("click")})});
    EXPECT_EQ(s.get(r, "selected"), kFalseAtom) << "a click flips nothing";
    EXPECT_EQ(number(s.get(changes.list, "length")), 0);

    s.set(r, "selected", kTrueAtom);
    s.call(r, "dispatchEvent", {s.construct("plumo.events.MouseEvent", {s.string("click")})});
    EXPECT_EQ(s.get(r, "selected"), kTrueAtom);

    s.call(r, "drawNow");
    const Atom item = s.construct("Object");
    s.set(r, "data", item);
    EXPECT_EQ(s.get(r, "data"), item);
    velmora::ScriptObject* flags = object(slotOf(r, app::slot::UIComponent_invalidHash));
    EXPECT_EQ(flags->nextNameIndex(0), 0) << "data invalidates nothing";

    const Atom record = listData(s, "Shown", s.string(kIconClass));
    s.set(r, "listData", record);
    EXPECT_EQ(s.get(r, "listData"), record);
    EXPECT_EQ(s.text(s.get(r, "label")), "Shown");
    EXPECT_EQ(s.text(s.call(r, "getStyle", {s.string("icon")})), kIconClass);

    const ScriptAccess::Thrown refused = s.thrown([&] { s.set(r, "listData", kNullObjectAtom); });
    EXPECT_EQ(refused.id, 1009);
    EXPECT_EQ(s.get(r, "listData"), kNullObjectAtom);
    EXPECT_EQ(s.text(s.get(r, "label")), "Shown");
    EXPECT_EQ(s.text(s.call(r, "getStyle", {s.string("icon")})), kIconClass);
  });
}

// The default styles: the same object every call, with the twelve keys.
TEST_F(CellRendererPlay, TheStyleDefinitionIsOneTableOfTwelveKeys) {
  play([](ScriptAccess& s) {
    const Atom cls = s.classNamed(kRenderer);
    const Atom styles = s.call(cls, "getStyleDefinition");
    EXPECT_EQ(s.call(cls, "getStyleDefinition"), styles);
    std::vector<std::string> keys;
    velmora::ScriptObject* table = object(styles);
    for (int32_t i = table->nextNameIndex(0); i > 0; i = table->nextNameIndex(i))
      keys.push_back(s.text(table->nextName(i)) + "=" + s.text(table->nextValue(i)));
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"disabledSkin=CellRenderer_disabledSkin",
                                              "disabledTextFormat=null", "downSkin=CellRenderer_downSkin",
                                              "embedFonts=null", "overSkin=CellRenderer_overSkin",
                                              "selectedDisabledSkin=CellRenderer_selectedDisabledSkin",
                                              "selectedDownSkin=CellRenderer_selectedDownSkin",
                                              "selectedOverSkin=CellRenderer_selectedOverSkin",
                                              "selectedUpSkin=CellRenderer_selectedUpSkin", "textFormat=null",
                                              "textPadding=5", "upSkin=CellRenderer_upSkin"}));
  });
}

// The records keep their arguments as given: a tile record's source comes
// third and its owner fourth, and a column left out is 0.
TEST_F(CellRendererPlay, ListDataRecordsKeepTheirArgumentsInOrder) {
  play([](ScriptAccess& s) {
    const Atom owner = s.construct(kRenderer);
    const Atom icon = s.construct("Object");
    const Atom plain = s.construct("pz.controls.listClasses.ListData",
                                   {s.string("L"), icon, owner, s.number(4), s.number(2), s.number(3)});
    EXPECT_EQ(s.text(s.get(plain, "label")), "L");
    EXPECT_EQ(s.get(plain, "icon"), icon);
    EXPECT_EQ(s.get(plain, "owner"), owner);
    EXPECT_EQ(number(s.get(plain, "index")), 4);
    EXPECT_EQ(number(s.get(plain, "row")), 2);
    EXPECT_EQ(number(s.get(plain, "column")), 3);
    const Atom source = s.string("picture.png");
    const Atom tile = s.construct("pz.controls.listClasses.TileListData",
                                  {s.string("T"), icon, source, owner, s.number(7), s.number(1)});
    EXPECT_EQ(s.get(tile, "source"), source);
    EXPECT_EQ(s.get(tile, "owner"), owner);
    EXPECT_EQ(number(s.get(tile, "index")), 7);
    EXPECT_EQ(number(s.get(tile, "row")), 1);
    EXPECT_EQ(number(s.get(tile, "column")), 0);
    // An index of -1 is kept as the uint it arrives as.
    const Atom wrapped = s.construct("pz.controls.listClasses.ListData",
                                     {s.string("W"), kNullObjectAtom, owner, s.number(-1), s.number(0)});
    EXPECT_EQ(number(s.get(wrapped, "index")), 4294967295.0);
  });
}

}  // namespace
}  // namespace cell_renderer_play
}  // namespace player::test
