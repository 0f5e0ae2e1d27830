// The application block's selectable list in a played movie, through the
// script harness: a new list and its selection setters, the click table of
// multiple selection (Shift ranges from the anchor, Ctrl toggles, a plain
// click) and of single selection, a prevented item click, the selection
// kept across the provider's adds, removes and sorts (also after a forced
// collection, which must not silence the provider's weak listeners), the
// type-ahead search, the scroll position hooks' events, a null provider,
// the renderer styles and the base key handling, and a column of renderers
// in its pools: lookup, style pushes, invalidation and its drawing against
// rsvg-convert's. The list draws no renderers of its own, so the tests
// make cell renderers with their list data, register the list's renderer
// handlers on them and stack them in its pools, as a concrete list's
// drawing does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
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
namespace selectable_list_play {
namespace {

using namespace probes;

namespace app = velmora::abc::app;
using velmora::Atom;
using velmora::kFalseAtom;
using velmora::kNullObjectAtom;
using velmora::kTrueAtom;

constexpr const char* kList = "pz.controls.SelectableList";
constexpr const char* kRenderer = "pz.controls.listClasses.CellRenderer";

class SelectableListPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(movie.loaded());
    ASSERT_TRUE(movie.step(2));
    play([](ScriptAccess& s) { s.call(s.document(), "stop"); });
  }
  void play(const std::function<void(ScriptAccess&)>& use) { ASSERT_TRUE(movie.script(use)); }
  ScriptHarness movie{&appblock::descriptor(), listMovie()};
};

// An item {label}, and an Array of one for each text.
Atom itemOf(ScriptAccess& s, const char* label) {
  const Atom item = s.construct("Object");
  s.set(item, "label", s.string(label));
  return item;
}
Atom itemsOf(ScriptAccess& s, std::initializer_list<const char*> labels) {
  const Atom items = s.construct("Array");
  for (const char* label : labels) append(items, itemOf(s, label));
  return items;
}

// A new list kept on the document, bound to a provider of the items.
Atom newList(ScriptAccess& s, Atom items) {
  const Atom list = s.construct(kList);
  s.set(s.document(), "keptList", list);
  s.set(list, "dataProvider", s.construct("pz.data.DataProvider", {items}));
  return list;
}

std::vector<double> numbers(ScriptAccess& s, Atom array) {
  std::vector<double> out;
  for (int32_t i = 0; i < lengthOf(s, array); ++i) out.push_back(number(heardAt(array, uint32_t(i))));
  return out;
}
std::vector<double> indices(ScriptAccess& s, Atom list) { return numbers(s, s.get(list, "selectedIndices")); }
void select(ScriptAccess& s, Atom list, std::initializer_list<double> values) {
  const Atom array = s.construct("Array");
  for (double v : values) append(array, s.number(v));
  s.set(list, "selectedIndices", array);
}

// One renderer for each item of the list, its record's index the item's,
// with the list's click and double-click handlers, kept on the document.
std::vector<Atom> renderersOf(ScriptAccess& s, Atom list) {
  std::vector<Atom> renderers;
  const Atom kept = s.construct("Array");
  s.set(s.document(), "keptRenderers", kept);
  const Atom click = protectedMethod(s, list, kList, "handleCellRendererClick");
  const Atom rolls = protectedMethod(s, list, kList, "handleCellRendererMouseEvent");
  for (int32_t i = 0; i < velmora::atomToInt32(s.get(list, "length")); ++i) {
    const Atom r = s.construct(kRenderer);
    const Atom item = s.call(list, "getItemAt", {s.number(i)});
    s.set(r, "listData",
          s.construct("pz.controls.listClasses.ListData",
                      {s.get(item, "label"), kNullObjectAtom, list, s.number(i), s.number(i)}));
    s.set(r, "data", item);
    s.call(r, "addEventListener", {s.string("click"), click});
    s.call(r, "addEventListener", {s.string("rollOver"), rolls});
    s.call(r, "addEventListener", {s.string("rollOut"), rolls});
    append(kept, r);
    renderers.push_back(r);
  }
  return renderers;
}

void click(ScriptAccess& s, Atom renderer, bool shift = false, bool ctrl = false) {
  const Atom e = s.construct("plumo.events.MouseEvent", {s.string("click")});
  s.set(e, "shiftKey", shift ? kTrueAtom : kFalseAtom);
  s.set(e, "ctrlKey", ctrl ? kTrueAtom : kFalseAtom);
  s.call(renderer, "dispatchEvent", {e});
}

TEST_F(SelectableListPlay, ANewListIsEmptyAndItsSettersKeepTheCallersIndexes) {
  play([](ScriptAccess& s) {
    const Atom list = s.construct(kList);
    EXPECT_EQ(number(s.get(list, "selectedIndex")), -1);
    EXPECT_EQ(s.get(list, "selectedItem"), kNullObjectAtom);
    EXPECT_EQ(lengthOf(s, s.get(list, "selectedItems")), 0);
    EXPECT_EQ(indices(s, list), std::vector<double>{});
    EXPECT_EQ(number(s.get(list, "length")), 0);
    EXPECT_EQ(className(s.get(list, "dataProvider")), "DataProvider");
    EXPECT_EQ(s.text(s.get(list, "verticalScrollPolicy")), "auto");

    select(s, list, {3, 1, 2});
    EXPECT_EQ(number(s.get(list, "selectedIndex")), 2) << "the last entry, multiple selection off";
    EXPECT_TRUE(flagged(s, list, "selected"));
    s.set(list, "allowMultipleSelection", kTrueAtom);
    select(s, list, {4, 1, 7});
    s.set(list, "allowMultipleSelection", kFalseAtom);
    EXPECT_EQ(indices(s, list), std::vector<double>{7});

    // The getter hands out a copy.
    append(s.get(list, "selectedIndices"), s.number(9));
    EXPECT_EQ(indices(s, list), std::vector<double>{7});

    s.set(list, "selectable", kFalseAtom);
    EXPECT_EQ(indices(s, list), std::vector<double>{}) << "cleared before it takes effect";
    select(s, list, {2});
    s.set(list, "selectedIndex", s.number(2));
    EXPECT_EQ(indices(s, list), std::vector<double>{});
    s.set(list, "selectable", kTrueAtom);
    select(s, list, {2});
    s.call(list, "clearSelection");
    EXPECT_EQ(indices(s, list), std::vector<double>{});
  });
}

// Each row clicks one renderer of an eight-item list with multiple
// selection, from the selection the row before left.
TEST_F(SelectableListPlay, ShiftExtendsFromTheAnchorAndCtrlToggles) {
  const struct {
    const char* name;
    int32_t clicked;
    bool shift, ctrl;
    std::vector<double> selection;
  } rows[] = {
      {"shift-click 5 from [2]", 5, true, false, {2, 3, 4, 5}},
      {"shift-click 0 keeps the anchor", 0, true, false, {2, 1, 0}},
      {"ctrl-click 1 removes it", 1, false, true, {2, 0}},
      {"ctrl-click 4 adds it", 4, false, true, {2, 0, 4}},
      {"shift and ctrl build a range", 3, true, true, {2, 3}},
      {"a plain click 6", 6, false, false, {6}},
  };
  play([&](ScriptAccess& s) {
    const Atom list = newList(s, itemsOf(s, {"a", "b", "c", "d", "e", "f", "g", "h"}));
    s.set(list, "allowMultipleSelection", kTrueAtom);
    const std::vector<Atom> r = renderersOf(s, list);
    const Atom items = hear(s, list, "itemClick", "heardClicks");
    const Atom changes = hear(s, list, "change", "heardChanges");
    select(s, list, {2});
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name);
      click(s, r[size_t(row.clicked)], row.shift, row.ctrl);
      EXPECT_EQ(indices(s, list), row.selection);
      EXPECT_EQ(number(slotOf(list, app::slot::SelectableList_caretIndex)), row.clicked);
    }
    EXPECT_EQ(lengthOf(s, items), 6);
    EXPECT_EQ(lengthOf(s, changes), 6);
    const Atom first = heardAt(items, 0);
    EXPECT_EQ(number(s.get(first, "index")), 5);
    EXPECT_EQ(number(s.get(first, "rowIndex")), 5);
    EXPECT_EQ(s.get(first, "item"), s.call(list, "getItemAt", {s.number(5)}));
    EXPECT_EQ(s.get(first, "cancelable"), kTrueAtom);
    EXPECT_EQ(s.get(first, "bubbles"), kFalseAtom);
    EXPECT_EQ(number(slotOf(list, app::slot::SelectableList_lastCaretIndex)), 6);
    EXPECT_EQ(s.get(r[6], "selected"), kFalseAtom) << "the redraw sets a plain click's flags";
    EXPECT_EQ(s.get(r[4], "selected"), kTrueAtom) << "a ctrl-click sets its renderer's flag";

    // An empty selection: a Shift-click selects only the clicked item.
    s.call(list, "clearSelection");
    click(s, r[3], true);
    EXPECT_EQ(indices(s, list), std::vector<double>{3});
  });
}

TEST_F(SelectableListPlay, ASingleSelectionChangesOnceAndAPreventedClickNotAtAll) {
  play([](ScriptAccess& s) {
    const Atom list = newList(s, itemsOf(s, {"a", "b", "c"}));
    const std::vector<Atom> r = renderersOf(s, list);
    const Atom items = hear(s, list, "itemClick", "heardClicks");
    const Atom changes = hear(s, list, "change", "heardChanges");
    click(s, r[1], true, true);
    EXPECT_EQ(indices(s, list), std::vector<double>{1}) << "modifiers mean nothing";
    EXPECT_EQ(s.get(r[1], "selected"), kTrueAtom);
    click(s, r[1]);
    EXPECT_EQ(lengthOf(s, items), 2);
    EXPECT_EQ(lengthOf(s, changes), 1) << "the selected item clicked again";

    s.call(list, "addEventListener", {s.string("itemClick"), newPreventingListener(s)});
    click(s, r[2]);
    EXPECT_EQ(lengthOf(s, items), 3);
    EXPECT_EQ(lengthOf(s, changes), 1);
    EXPECT_EQ(indices(s, list), std::vector<double>{1}) << "a prevented click selects nothing";

    s.set(list, "enabled", kFalseAtom);
    EXPECT_EQ(s.get(slotOf(list, app::slot::SelectableList_list), "mouseChildren"), kFalseAtom);
    click(s, r[0]);
    EXPECT_EQ(lengthOf(s, items), 3) << "a disabled list hears no click";

    // The rolls are reported whatever the list's state.
    const Atom overs = hear(s, list, "itemRollOver", "heardOvers");
    const Atom outs = hear(s, list, "itemRollOut", "heardOuts");
    s.call(r[2], "dispatchEvent", {s.construct("plumo.events.MouseEvent", {s.string("rollOver")})});
    s.call(r[2], "dispatchEvent", {s.construct("plumo.events.MouseEvent", {s.string("rollOut")})});
    ASSERT_EQ(lengthOf(s, overs), 1);
    ASSERT_EQ(lengthOf(s, outs), 1);
    EXPECT_EQ(number(s.get(heardAt(overs, 0), "index")), 2);
    EXPECT_EQ(s.get(heardAt(outs, 0), "cancelable"), kFalseAtom);
  });
}

// Each row starts from [1, 4] in a fresh six-item list, runs one provider
// operation and gives the selection after it; a forced collection comes
// first, so the provider's weak listeners must still reach the list.
TEST_F(SelectableListPlay, TheSelectionFollowsItsItemsAcrossChanges) {
  const struct {
    const char* name;
    std::function<void(ScriptAccess&, Atom provider)> change;
    std::vector<double> selection;
  } rows[] = {
      {"add one at 2",
       [](ScriptAccess& s, Atom p) {
         s.call(p, "addItemAt", {s.construct("Object"), s.number(2)});
       },
       {1, 5}},
      {"add three at 0",
       [](ScriptAccess& s, Atom p) {
         s.call(p, "addItemsAt", {itemsOf(s, {"x", "y", "z"}), s.number(0)});
       },
       {4, 7}},
      {"add at the end",
       [](ScriptAccess& s, Atom p) { s.call(p, "addItem", {s.construct("Object")}); },
       {1, 4}},
      {"remove at 4", [](ScriptAccess& s, Atom p) { s.call(p, "removeItemAt", {s.number(4)}); }, {1}},
      {"remove at 0", [](ScriptAccess& s, Atom p) { s.call(p, "removeItemAt", {s.number(0)}); }, {0, 3}},
      {"remove at 2", [](ScriptAccess& s, Atom p) { s.call(p, "removeItemAt", {s.number(2)}); }, {1, 3}},
      {"a merge that adds nothing",
       [](ScriptAccess& s, Atom p) { s.call(p, "merge", {s.call(p, "toArray")}); },
       {1, 4}},
      {"replace at 1",
       [](ScriptAccess& s, Atom p) {
         s.call(p, "replaceItemAt", {s.construct("Object"), s.number(1)});
       },
       {1, 4}},
      {"sort by label, descending",
       [](ScriptAccess& s, Atom p) {
         s.call(p, "sortOn", {s.string("label"), s.number(2)});
       },
       {4, 1}},
      {"remove all", [](ScriptAccess& s, Atom p) { s.call(p, "removeAll"); }, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    play([&](ScriptAccess& s) {
      const Atom list = newList(s, itemsOf(s, {"a", "b", "c", "d", "e", "f"}));
      s.set(list, "allowMultipleSelection", kTrueAtom);
      select(s, list, {1, 4});
      s.call(s.classNamed("plumo.system.System"), "gc");
    });
    play([&](ScriptAccess& s) {
      const Atom list = s.get(s.document(), "keptList");
      row.change(s, s.get(list, "dataProvider"));
      EXPECT_EQ(indices(s, list), row.selection);
      EXPECT_TRUE(flagged(s, list, "data"));
    });
  }
  play([](ScriptAccess& s) {
    // The list's own sort keeps the items selected; isItemSelected sees an
    // item twice in the provider at either index.
    const Atom list = newList(s, itemsOf(s, {"d", "a", "c", "b"}));
    s.set(list, "allowMultipleSelection", kTrueAtom);
    select(s, list, {0, 3});
    s.call(list, "sortItemsOn", {s.string("label")});
    EXPECT_EQ(indices(s, list), (std::vector<double>{3, 1}));
    const Atom twice = s.call(list, "getItemAt", {s.number(0)});
    s.call(list, "addItem", {twice});
    select(s, list, {4});
    EXPECT_EQ(s.call(list, "isItemSelected", {twice}), kTrueAtom);
    s.call(list, "removeAll");
    EXPECT_EQ(number(s.get(list, "length")), 0);
    EXPECT_EQ(indices(s, list), std::vector<double>{});
  });
}

// A stale index is kept and raises the provider's error when read.
TEST_F(SelectableListPlay, ANullProviderFailsAfterTheOldListenersAreGone) {
  play([](ScriptAccess& s) {
    const Atom list = newList(s, itemsOf(s, {"a", "b", "c"}));
    const Atom old = s.get(list, "dataProvider");
    select(s, list, {1});
    const ScriptAccess::Thrown refused = s.thrown([&] { s.set(list, "dataProvider", kNullObjectAtom); });
    EXPECT_EQ(refused.id, 1009);
    EXPECT_EQ(s.get(list, "dataProvider"), kNullObjectAtom);
    EXPECT_EQ(indices(s, list), std::vector<double>{1}) << "the selection is left";
    s.call(old, "addItemAt", {s.construct("Object"), s.number(0)});
    EXPECT_EQ(indices(s, list), std::vector<double>{1}) << "the old provider is not heard";
    EXPECT_EQ(s.thrown([&] { s.get(list, "length"); }).id, 1009);
    EXPECT_EQ(s.thrown([&] { s.get(list, "selectedItem"); }).id, 1009);
    EXPECT_EQ(s.thrown([&] { s.call(list, "addItem", {s.construct("Object")}); }).id, 1009);

    const Atom bound = newList(s, itemsOf(s, {"a"}));
    select(s, bound, {5});
    const ScriptAccess::Thrown stale = s.thrown([&] { s.get(bound, "selectedItem"); });
    EXPECT_EQ(stale.errorClass, "RangeError");
    EXPECT_EQ(stale.id, 0);
  });
}

TEST_F(SelectableListPlay, TypeAheadSearchesAfterTheStartAndWraps) {
  const struct {
    const char* letter;
    int32_t start;
    int32_t found;
  } rows[] = {
      {"b", 0, 1}, {"B", 1, 3}, {"b", 3, 1}, {"a", 0, -1}, {"c", -1, 2}, {"ba", -1, -1},
  };
  play([&](ScriptAccess& s) {
    const Atom list = newList(s, itemsOf(s, {"apple", "Banana", "cherry", "berry"}));
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(row.letter) + " from " + std::to_string(row.start));
      EXPECT_EQ(number(s.call(list, "getNextIndexAtLetter", {s.string(row.letter), s.number(row.start)})),
                row.found);
    }
    // The default start never reaches the last item.
    EXPECT_EQ(number(s.call(list, "getNextIndexAtLetter", {s.string("z")})), -1);
    s.call(list, "addItem", {itemOf(s, "zebra")});
    EXPECT_EQ(number(s.call(list, "getNextIndexAtLetter", {s.string("z")})), -1);
    // An item without a label is skipped, a null one stops the search.
    const Atom mixed = newList(s, itemsOf(s, {"a"}));
    s.call(mixed, "addItem", {s.construct("Object")});
    s.call(mixed, "addItem", {itemOf(s, "q")});
    s.call(mixed, "addItem", {itemOf(s, "r")});
    EXPECT_EQ(number(s.call(mixed, "getNextIndexAtLetter", {s.string("q"), s.number(0)})), 2);
    s.call(mixed, "replaceItemAt", {kNullObjectAtom, s.number(1)});
    EXPECT_EQ(number(s.call(mixed, "getNextIndexAtLetter", {s.string("q"), s.number(0)})), -1);
  });
}

TEST_F(SelectableListPlay, ScrollHooksReportOnlyAChange) {
  play([](ScriptAccess& s) {
    const Atom list = newList(s, itemsOf(s, {"a"}));
    const Atom heard = hear(s, list, "scroll", "heardScrolls");
    for (int32_t i = 0; i < 2; ++i)
      callProtected(s, list, kList, "setVerticalScrollPosition", {s.number(5), kTrueAtom});
    callProtected(s, list, kList, "setVerticalScrollPosition", {s.number(8), kFalseAtom});
    callProtected(s, list, kList, "setVerticalScrollPosition", {s.number(10), kTrueAtom});
    callProtected(s, list, kList, "setHorizontalScrollPosition", {s.number(3), kTrueAtom});
    ASSERT_EQ(lengthOf(s, heard), 3);
    EXPECT_TRUE(std::isnan(number(s.get(heardAt(heard, 0), "delta")))) << "a new list's position is NaN";
    EXPECT_EQ(number(s.get(heardAt(heard, 0), "position")), 5);
    EXPECT_EQ(s.text(s.get(heardAt(heard, 0), "direction")), "vertical");
    EXPECT_EQ(number(s.get(heardAt(heard, 1), "delta")), 2) << "from the silent 8";
    EXPECT_EQ(s.text(s.get(heardAt(heard, 2), "direction")), "horizontal");
  });
}

TEST_F(SelectableListPlay, RendererStylesAndDefaults) {
  play([](ScriptAccess& s) {
    const Atom list = newList(s, itemsOf(s, {"a"}));
    EXPECT_EQ(s.call(list, "getRendererStyle", {s.string("textPadding")}), kNullObjectAtom);
    s.call(list, "drawNow");
    s.call(list, "setRendererStyle", {s.string("textPadding"), s.number(7)});
    EXPECT_TRUE(flagged(s, list, "rendererStyles"));
    EXPECT_EQ(number(s.call(list, "getRendererStyle", {s.string("textPadding")})), 7);
    s.call(list, "drawNow");
    s.call(list, "setRendererStyle", {s.string("textPadding"), s.number(7)});
    EXPECT_FALSE(flagged(s, list, "rendererStyles")) << "the same value twice";
    s.call(list, "clearRendererStyle", {s.string("never")});
    EXPECT_TRUE(flagged(s, list, "rendererStyles"));
    const Atom updated = slotOf(list, app::slot::SelectableList_updatedRendererStyles);
    EXPECT_EQ(s.get(updated, "never"), kNullObjectAtom);
    EXPECT_EQ(number(s.get(updated, "textPadding")), 7);

    const Atom styles = s.call(s.classNamed(kList), "getStyleDefinition");
    EXPECT_EQ(s.text(s.get(styles, "skin")), "List_skin");
    EXPECT_EQ(s.get(styles, "cellRenderer"), s.classNamed(kRenderer));
    EXPECT_EQ(number(s.get(styles, "contentPadding")), 0);
    EXPECT_EQ(number(s.get(styles, "disabledAlpha")), 0.5);
    EXPECT_EQ(number(s.get(styles, "repeatDelay")), 500);
    EXPECT_EQ(s.call(list, "itemToCellRenderer", {kNullObjectAtom}), kNullObjectAtom);
  });
}

// The base key handling stops the keys it sends on and only those.
TEST_F(SelectableListPlay, ArrowKeysAreStoppedWhileTheListIsSelectable) {
  const struct {
    const char* name;
    bool selectable;
    int32_t keyCode;
    bool stopped;
  } rows[] = {
      {"down", true, 40, true},
      {"page up", true, 33, true},
      {"left", true, 37, true},
      {"a letter", true, 65, false},
      {"down, not selectable", false, 40, false},
  };
  play([&](ScriptAccess& s) {
    const Atom list = newList(s, itemsOf(s, {"a"}));
    const Atom parent = s.construct("plumo.display.Sprite");
    s.call(parent, "addChild", {list});
    const Atom heard = hear(s, parent, "keyDown", "heardKeys");
    int32_t passed = 0;
    for (const auto& row : rows) {
      SCOPED_TRACE(row.name);
      s.set(list, "selectable", row.selectable ? kTrueAtom : kFalseAtom);
      const Atom key = s.construct("plumo.events.KeyboardEvent", {s.string("keyDown"), kTrueAtom, kFalseAtom,
                                                                  s.number(0), s.number(row.keyCode)});
      s.call(list, "dispatchEvent", {key});
      if (!row.stopped) ++passed;
      EXPECT_EQ(lengthOf(s, heard), passed);
    }
  });
}

// A column of renderers stacked as a concrete list's drawing stacks them:
// one a row of the height for each item, on the list's content sprite, in
// the active pool and the rendered items, the list's change handler on
// each; each label is empty, so no field shows.
std::vector<Atom> stackColumn(ScriptAccess& s, Atom list, double width, double rowHeight) {
  std::vector<Atom> column;
  const Atom active = slotOf(list, app::slot::SelectableList_activeCellRenderers);
  const Atom rendered = slotOf(list, app::slot::SelectableList_renderedItems);
  const Atom content = slotOf(list, app::slot::SelectableList_list);
  const Atom change = protectedMethod(s, list, kList, "handleCellRendererChange");
  for (int32_t i = 0; i < velmora::atomToInt32(s.get(list, "length")); ++i) {
    const Atom r = s.construct(kRenderer);
    const Atom item = s.call(list, "getItemAt", {s.number(i)});
    s.set(r, "listData",
          s.construct("pz.controls.listClasses.ListData",
                      {s.string(""), kNullObjectAtom, list, s.number(i), s.number(i)}));
    s.set(r, "data", item);
    s.call(r, "setSize", {s.number(width), s.number(rowHeight)});
    s.set(r, "y", s.number(i * rowHeight));
    s.call(r, "addEventListener", {s.string("change"), change});
    s.call(content, "addChild", {r});
    append(active, r);
    object(rendered)->setAtomProperty(item, kTrueAtom);
    column.push_back(r);
  }
  return column;
}

Atom styleOf(ScriptAccess& s, Atom renderer, const char* name) {
  return s.call(renderer, "getStyle", {s.string(name)});
}

TEST_F(SelectableListPlay, ThePoolsFindRenderersTakeStyleChangesAndEmpty) {
  play([](ScriptAccess& s) {
    const Atom list = newList(s, itemsOf(s, {"a", "b", "c", "d"}));
    const std::vector<Atom> column = stackColumn(s, list, 100, 20);
    // A pooled renderer off the display, and an object without setStyle.
    const Atom pooled = s.construct(kRenderer);
    const Atom plain = s.construct("Object");
    const Atom available = slotOf(list, app::slot::SelectableList_availableCellRenderers);
    append(available, pooled);
    append(available, plain);

    EXPECT_EQ(s.call(list, "itemToCellRenderer", {s.call(list, "getItemAt", {s.number(2)})}), column[2]);
    EXPECT_EQ(s.call(list, "itemToCellRenderer", {s.construct("Object")}), kNullObjectAtom);
    s.set(column[3], "data", s.string("7"));
    EXPECT_EQ(s.call(list, "itemToCellRenderer", {s.number(7)}), column[3]) << "loose equality";

    s.call(list, "setRendererStyle", {s.string("textPadding"), s.number(9)});
    s.call(list, "clearRendererStyle", {s.string("icon")});
    for (const Atom r : column) s.call(r, "setStyle", {s.string("icon"), s.string("RadioButton_upIcon")});
    callProtected(s, list, kList, "updateRendererStyles");
    for (const Atom r : {column[0], column[1], column[2], column[3], pooled}) {
      EXPECT_EQ(number(styleOf(s, r, "textPadding")), 9);
      EXPECT_EQ(styleOf(s, r, "icon"), kNullObjectAtom) << "a cleared style is pushed as null";
    }
    EXPECT_EQ(object(slotOf(list, app::slot::SelectableList_updatedRendererStyles))->nextNameIndex(0), 0);
    EXPECT_EQ(number(s.get(slotOf(column[0], app::slot::BaseButton_background), "width")), 100)
        << "each renderer is drawn at once";

    // Only the names changed since the last push reach the renderers.
    s.call(column[0], "setStyle", {s.string("textPadding"), s.number(2)});
    s.call(list, "setRendererStyle", {s.string("embedFonts"), kTrueAtom});
    callProtected(s, list, kList, "updateRendererStyles");
    EXPECT_EQ(number(styleOf(s, column[0], "textPadding")), 2);
    EXPECT_EQ(styleOf(s, column[1], "embedFonts"), kTrueAtom);
    EXPECT_EQ(styleOf(s, pooled, "embedFonts"), kTrueAtom);

    // A renderer's change invalidates its item through the provider; an
    // item without a renderer is not marked.
    const Atom invalid = slotOf(list, app::slot::SelectableList_invalidItems);
    s.call(column[1], "dispatchEvent", {s.construct("plumo.events.Event", {s.string("change")})});
    EXPECT_EQ(object(invalid)->getAtomProperty(s.call(list, "getItemAt", {s.number(1)})), kTrueAtom);
    const Atom unseen = s.construct("Object");
    s.call(list, "addItem", {unseen});
    s.call(list, "invalidateItem", {unseen});
    EXPECT_EQ(object(invalid)->getAtomProperty(unseen), velmora::kUndefinedAtom);
    EXPECT_EQ(s.thrown([&] { s.call(list, "invalidateItemAt", {s.number(9)}); }).errorClass, "RangeError");

    // invalidateList empties both pools and takes the column off the list.
    s.call(list, "invalidateList");
    EXPECT_EQ(lengthOf(s, slotOf(list, app::slot::SelectableList_activeCellRenderers)), 0);
    EXPECT_EQ(lengthOf(s, slotOf(list, app::slot::SelectableList_availableCellRenderers)), 0);
    for (const Atom r : column) EXPECT_EQ(s.get(r, "parent"), kNullObjectAtom);
    EXPECT_EQ(object(slotOf(list, app::slot::SelectableList_renderedItems))
                  ->getAtomProperty(s.call(list, "getItemAt", {s.number(0)})),
              kTrueAtom)
        << "the rendered items are left";
  });
}

// The embedded movie with a list of 150 x 100 at (40, 100) and a column of
// four rows of 150 x 20, the second selected: each row's skin is the
// movie's cell skin sprite, a solid rectangle whose grid slices it to the
// row's size, so the expected drawing is that rectangle's shape scaled to
// the row. The player's frame against rsvg-convert's drawing of those
// shapes from the generator's frame table over the frame drawn with the
// list hidden (placed_characters.py, plumo_frames.py's tolerances).
TEST(SelectableListRender, AColumnDrawsTheCellSkinsOfItsRows) {
  const auto embedded = appmovie::embeddedMovie();
  ScriptHarness movie(&appblock::descriptor(), std::vector<uint8_t>(embedded.begin(), embedded.end()));
  ASSERT_TRUE(movie.step(1));
  ASSERT_TRUE(movie.script([](ScriptAccess& s) {
    s.call(s.document(), "stop");
    const Atom list = newList(s, itemsOf(s, {"a", "b", "c", "d"}));
    s.call(list, "setSize", {s.number(150), s.number(100)});
    s.call(list, "move", {s.number(40), s.number(100)});
    s.call(s.document(), "addChild", {list});
    s.call(list, "drawNow");
    const std::vector<Atom> column = stackColumn(s, list, 150, 20);
    s.set(column[1], "selected", kTrueAtom);
    for (const Atom r : column) {
      s.call(r, "setMouseState", {s.string("up")});
      s.call(r, "drawNow");
    }
    EXPECT_EQ(className(slotOf(column[1], app::slot::BaseButton_background)), "CellRenderer_selectedUpSkin");
    EXPECT_EQ(className(slotOf(column[0], app::slot::BaseButton_background)), "CellRenderer_upSkin");
    s.set(list, "visible", kFalseAtom);
  }));
  ASSERT_TRUE(movie.step(1));
  const std::string stem = base::test::scratchPath("selectable_list_column");
  std::string error;
  ASSERT_TRUE(writePng(movie.frame(), stem + "-under.png", &error)) << error;
  ASSERT_TRUE(
      movie.script([](ScriptAccess& s) { s.set(s.get(s.document(), "keptList"), "visible", kTrueAtom); }));
  ASSERT_TRUE(movie.step(1));
  ASSERT_TRUE(writePng(movie.frame(), stem + ".png", &error)) << error;
  // The skins' shapes: 33 (up) and 47 (selected up), 3040 x 441 twips.
  constexpr int32_t kUp = 33, kSelectedUp = 47;
  std::ostringstream command;
  command << PLUMO_DEBIAN_PYTHON << " " << PLUMO_PLACED_CHARACTERS << " " << PLUMO_APP_FRAMES << " "
          << PLUMO_FRAMES_TO_SVG << " " << PLUMO_RSVG_CONVERT << " " << stem << "-under.png " << stem
          << ".png " << stem << "-work";
  for (int32_t row = 0; row < 4; ++row)
    command << " " << (row == 1 ? kSelectedUp : kUp) << " " << 150.0 * 20 / 3040 << " 0 0 " << 20.0 * 20 / 441
            << " " << 40 * 20 << " " << (100 + 20 * row) * 20;
  EXPECT_EQ(std::system(command.str().c_str()), 0) << command.str();
}

}  // namespace
}  // namespace selectable_list_play
}  // namespace player::test
