// A window's keyboard focus on hand-built lists: the tab order (rows first,
// tab indexes once one is set, wrapping or reporting the end, Shift-Tab
// from no focus, tabChildren and buttons' children), a cancelled
// keyFocusChange, the arrow-key choice, the notifications of a change and
// a handler that takes the new focus away, the text field's focus, the key
// activation, the window's deactivation and the "render" registrations by
// version.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "player/display/TabOrder.h"
#include "player/display/tests/TargetHost.h"
#include "player/testsupport/ScriptEventJournal.h"

namespace player::test {
namespace {

using Lines = std::vector<std::string>;

struct EditorStandIn : gc::GCTracedObject {};

// Classic values of the host's variables.
constexpr uintptr_t kFalseValue = 6, kTrueValue = 7;

std::string labelOf(SObject* object) {
  const std::string label = ScriptEventJournal::labelOf(object);
  return label.empty() ? "-" : label;
}
std::string labelOf(gc::RCObject* script) {
  return script ? static_cast<ScriptStandIn*>(script)->label : std::string("-");
}

// Classic buttons have bounds from their character; fields from the map.
// Objects of the marked movie run ActionScript 3. Every focus call becomes
// a journal line.
class FocusHost : public TargetHost {
 public:
  int32_t effectiveMovieVersion() const override { return version; }
  bool movieRunsActionScript3(ScriptPlayer* movie) override { return movie && movie == as3Movie; }
  void classicButtonBounds(SObject* button, const MATRIX& m, bool, SRECT* out) override {
    matrixTransformRect(m, button->character()->bounds, out);
  }
  void editorAutoSizeBounds(RichEdit* editor, SRECT* out) override { *out = fieldBounds[editor]; }
  uintptr_t lookupTimelineVariable(ScriptThread* timeline, const char* name) override {
    auto found = variables.find({timeline, name});
    return found == variables.end() ? kNoName : found->second;
  }
  uintptr_t lookupObjectFlag(SObject* object, const char* name) override {
    auto found = objectFlags.find({object, name});
    return found == objectFlags.end() ? kNoName : found->second;
  }
  bool scriptButtonMode(gc::RCObject* object) override { return buttonMode.count(object) != 0; }
  bool atomToBoolean(uintptr_t value) override { return value == kTrueValue; }
  bool dispatchFocusEvent(gc::RCObject* target, const char* type, bool, bool, gc::RCObject* related, int32_t,
                          bool, uintptr_t) override {
    journal.push_back(std::string(type) + " " + labelOf(target) + " >" + labelOf(related));
    return preventedType == type;
  }
  bool hasClassicFocusObject(SObject* object) override { return classic.count(object) != 0; }
  void callClassicFocusHandler(SObject* object, const char* handler, SObject* argument) override {
    journal.push_back(std::string(handler) + " " + labelOf(object) + " >" + labelOf(argument));
    if (onHandler) onHandler();
  }
  void broadcastSelectionFocus(DisplayList*, SObject* oldFocus, SObject* newFocus) override {
    journal.push_back("Selection " + labelOf(oldFocus) + " >" + labelOf(newFocus));
  }
  bool hasView(DisplayList*) override { return true; }
  void showTextInput(DisplayList*, const SRECT* field, const SRECT*) override {
    journal.push_back(field ? "showTextInput at field" : "showTextInput");
  }
  void hideTextInput(DisplayList*) override { journal.push_back("hideTextInput"); }
  void editorSelectAll(RichEdit*, bool) override { journal.push_back("selectAll"); }
  void editorShowFocus(RichEdit*, bool focused) override {
    journal.push_back(focused ? "caret" : "no caret");
  }
  void activateWindow(DisplayList*, bool active) override {
    journal.push_back(active ? "activate" : "deactivate");
  }
  SPOINT mousePosition() override { return mouse; }
  void dispatchClick(gc::RCObject* target, SPOINT at) override {
    journal.push_back("click " + labelOf(target) + " @" + std::to_string(at.x) + "," + std::to_string(at.y));
  }

  int32_t version = 9;
  ScriptPlayer* as3Movie = nullptr;
  std::map<RichEdit*, SRECT> fieldBounds;
  std::map<std::pair<ScriptThread*, std::string>, uintptr_t> variables;
  std::map<std::pair<SObject*, std::string>, uintptr_t> objectFlags;  // written on the node itself
  std::set<gc::RCObject*> buttonMode;
  std::set<SObject*> classic;
  std::string preventedType;
  std::function<void()> onHandler;
  SPOINT mouse{0, 0};
  Lines journal;
};

class FocusTest : public TargetListTest<FocusHost> {
 protected:
  void SetUp() override {
    TargetListTest::SetUp();
    stage.movie = host.as3Movie = as3Movie();
    name(list.root(), "stage");
  }
  ScriptPlayer* as3Movie() { return reinterpret_cast<ScriptPlayer*>(&as3MovieMarker); }
  SObject* name(SObject* object, const std::string& label) {
    object->setScriptObject(new (gc) ScriptStandIn(label, object));
    return object;
  }
  // A classic button of 10 by 10 pixels at a pixel position.
  SObject* button(const std::string& label, int32_t x, int32_t y, SObject* parent = nullptr) {
    return name(add(kButtonCharacter, {0, 200, 0, 200}, x, y, parent), label);
  }
  // An ActionScript 3 text field of 10 by 10 pixels at a pixel position.
  SObject* field(const std::string& label, int32_t x, int32_t y, SObject* parent = nullptr) {
    SObject* object = add(kEditTextCharacter, {0, 200, 0, 200}, x, y, parent);
    characters.back().movie = as3Movie();
    auto* editor = reinterpret_cast<RichEdit*>(new (gc) EditorStandIn());
    object->setTextEditor(editor);
    host.fieldBounds[editor] = {x * 20, x * 20 + 200, y * 20, y * 20 + 200};
    return name(object, label);
  }
  // The labels the Tab key visits in n steps.
  Lines tabs(int32_t n, bool backward = false) {
    Lines visited;
    for (int32_t i = 0; i < n; ++i) {
      list.tabFocus(backward, nullptr);
      visited.push_back(labelOf(list.tabFocus()));
    }
    return visited;
  }
  Lines take() { return std::exchange(host.journal, {}); }
  // Both objects are classic; the first holds the focus, the journal empty.
  void focusFirstOf(SObject* first, SObject* second) {
    host.classic = {first, second};
    list.setFocus(first, DisplayList::kFocusByScript, false);
    take();
  }

  int as3MovieMarker = 0;
};

TEST_F(FocusTest, TheTabOrderVisitsRowsFirst) {
  struct Case {
    int32_t version;
    bool backward;
    Lines visited;
  };
  // A row of three, then a button further left whose top lies a row lower.
  const Case cases[] = {
      {9, false, {"a", "b", "c", "d", "a"}},
      {8, false, {"a", "b", "c", "d", "a"}},
      {9, true, {"d", "c", "b", "a", "d"}},  // Shift-Tab with no focus picks the last
      {8, true, {"d", "c", "b", "a", "d"}},
  };
  button("b", 30, 10);
  button("d", 0, 25);
  button("a", 10, 10);
  button("c", 50, 10);
  for (const Case& c : cases) {
    host.version = c.version;
    list.setFocus(nullptr, DisplayList::kFocusByScript, false);
    EXPECT_EQ(tabs(5, c.backward), c.visited) << c.version << (c.backward ? " backward" : "");
  }
}

TEST_F(FocusTest, TabIndexesLeaveOnlyTheObjectsThatHaveOne) {
  button("a", 10, 10);
  button("b", 30, 10)->setTabIndex(5);
  button("c", 50, 10)->setTabIndex(2);
  EXPECT_EQ(tabs(3), (Lines{"c", "b", "c"}));
}

TEST_F(FocusTest, TheEndOfTheOrderWrapsOrIsReported) {
  button("a", 10, 10);
  SObject* b = button("b", 30, 10);
  list.setFocus(b, DisplayList::kFocusByScript, false);
  int32_t report = 7;
  list.tabFocus(false, &report);
  EXPECT_EQ(report, 1);
  EXPECT_EQ(list.tabFocus(), b);
  list.tabFocus(true, &report);
  EXPECT_EQ(report, 0);
  EXPECT_EQ(labelOf(list.tabFocus()), "a");
  list.tabFocus(true, &report);
  EXPECT_EQ(report, -1);
  EXPECT_EQ(labelOf(list.tabFocus()), "a");
  // Nothing to visit: the focus goes and the end is reported by direction.
  list.root()->firstChild()->clearFlags(kVisible);
  list.root()->firstChild()->nextSibling()->clearFlags(kVisible);
  list.tabFocus(true, &report);
  EXPECT_EQ(report, -1);
  EXPECT_EQ(list.tabFocus(), nullptr);
}

TEST_F(FocusTest, HiddenSpritesWithoutTabChildrenAndButtonsKeepTheirChildrenOut) {
  int timelines[2] = {};
  SObject* open = name(add(kSpriteCharacter, {0, 0, 0, 0}, 0, 0), "open");
  SObject* closed = name(add(kSpriteCharacter, {0, 0, 0, 0}, 0, 0), "closed");
  open->setTimeline(reinterpret_cast<ScriptThread*>(&timelines[0]));
  closed->setTimeline(reinterpret_cast<ScriptThread*>(&timelines[1]));
  host.variables[{closed->timeline(), "tabChildren"}] = kFalseValue;
  button("inOpen", 10, 10, open);
  button("inClosed", 30, 10, closed);
  SObject* outer = button("outer", 50, 10);
  button("inButton", 50, 30, outer);
  SObject* hidden = button("hidden", 70, 10);
  hidden->clearFlags(kVisible);
  gc::PointerList<SObject*> found(gc);
  bool inUse = false;
  ASSERT_EQ(collectTabObjects(list.root(), &inUse, false, found), 2);
  EXPECT_EQ(labelOf(found[0]), "inOpen");
  EXPECT_EQ(labelOf(found[1]), "outer");
  // A sprite is visited when its tabEnabled says so.
  host.variables[{open->timeline(), "tabEnabled"}] = kTrueValue;
  int32_t index = 0;
  EXPECT_TRUE(isTabEnabled(open, &index));
  EXPECT_EQ(index, -1);
  EXPECT_FALSE(isTabEnabled(closed, &index));
}

// Nodes without a timeline answer the flags written on them: a button's
// tabEnabled, a Sprite's tabChildren, and a Sprite in button mode takes
// part in the tab order (and Tab reaches it) without any.
TEST_F(FocusTest, NodesWithoutATimelineAnswerTheirOwnFlags) {
  SObject* off = button("off", 10, 10);
  SObject* closed = name(add(kSpriteCharacter, {0, 0, 0, 0}, 0, 0), "closed");
  button("inClosed", 30, 10, closed);
  SObject* empty = name(add(kSpriteCharacter, {0, 0, 0, 0}, 50, 10), "empty");
  for (SObject* o : {off, closed, empty}) ASSERT_EQ(o->timeline(), nullptr);
  host.objectFlags[{off, "tabEnabled"}] = kFalseValue;
  host.objectFlags[{closed, "tabChildren"}] = kFalseValue;
  host.buttonMode.insert(empty->getScriptObject());
  EXPECT_FALSE(isTabEnabled(off, nullptr));
  EXPECT_TRUE(empty->actsAsButton());
  gc::PointerList<SObject*> found(gc);
  bool inUse = false;
  ASSERT_EQ(collectTabObjects(list.root(), &inUse, false, found), 1);
  EXPECT_EQ(labelOf(found[0]), "empty");
  EXPECT_EQ(tabs(2), (Lines{"empty", "empty"}));
}

TEST_F(FocusTest, ACancelledKeyFocusChangeKeepsTheFocus) {
  SObject* a = field("a", 10, 10);
  field("b", 30, 10);
  list.setFocus(a, DisplayList::kFocusByScript, false);
  take();
  host.preventedType = "keyFocusChange";
  list.tabFocus(false, nullptr);
  EXPECT_EQ(take(), (Lines{"keyFocusChange a >b"}));
  EXPECT_EQ(list.tabFocus(), a);
  EXPECT_EQ(list.focusObject(), a);
  EXPECT_EQ(list.textFocus(), a);
  list.moveFocusInDirection(DisplayList::kRight);
  EXPECT_EQ(list.focusObject(), a);
}

TEST_F(FocusTest, ArrowKeysChooseTheNearestCandidate) {
  SObject* r = button("r", 20, 0);
  button("below", 20, 40);  // shares the reference's columns
  button("aside", 40, 20);  // nearer, but beside them
  list.setFocus(r, DisplayList::kFocusByScript, false);
  list.moveFocusInDirection(DisplayList::kDown);
  EXPECT_EQ(labelOf(list.tabFocus()), "below");
  EXPECT_EQ(labelOf(list.directionCandidate(DisplayList::kRight)), "aside");
  EXPECT_EQ(list.directionCandidate(DisplayList::kUp), nullptr);
  // The view finds a tab object again by its bounds.
  SObject* found = nullptr;
  SRECT bounds;
  EXPECT_TRUE(list.findTabObjectByBounds(list.directionCandidateRect(DisplayList::kRight), &found, &bounds));
  EXPECT_EQ(labelOf(found), "aside");
  EXPECT_FALSE(list.findTabObjectByBounds({1, 2, 3, 4}, &found, &bounds));
  // Nothing lies above the top row: the focus stays.
  list.setFocus(r, DisplayList::kFocusByScript, false);
  list.moveFocusInDirection(DisplayList::kUp);
  EXPECT_EQ(list.tabFocus(), r);
  EXPECT_EQ(list.focusObject(), r);
}

TEST_F(FocusTest, WithoutFocusTheSearchStartsAtTheStageOrigin) {
  button("near", 5, 20);
  button("onTheLine", 30, 0);  // spans y = 0
  list.moveFocusInDirection(DisplayList::kRight);
  EXPECT_EQ(labelOf(list.tabFocus()), "onTheLine");
  list.setFocus(nullptr, DisplayList::kFocusByScript, false);
  list.root()->firstChild()->nextSibling()->clearFlags(kVisible);
  list.moveFocusInDirection(DisplayList::kRight);
  EXPECT_EQ(labelOf(list.tabFocus()), "near");
}

TEST_F(FocusTest, BetterCandidateRules) {
  SObject* c = list.root();  // any two distinct objects stand for the rivals
  SObject* b = button("b", 0, 0);
  const SRECT ref{100, 200, 100, 200};
  struct Case {
    int32_t direction;
    SRECT candidate, best;
    bool candidateWins;
  };
  const Case cases[] = {
      {DisplayList::kDown, {120, 180, 400, 450}, {210, 260, 210, 260}, true},    // x overlap wins
      {DisplayList::kDown, {300, 350, 150, 260}, {210, 260, 230, 260}, true},    // top not below the bottom
      {DisplayList::kDown, {210, 260, 250, 260}, {210, 260, 230, 260}, false},   // farther
      {DisplayList::kRight, {250, 260, 300, 310}, {250, 260, 300, 310}, false},  // a tie keeps the best
      {DisplayList::kLeft, {0, 50, 150, 160}, {90, 95, 400, 500}, true},         // y overlap wins
  };
  for (const Case& t : cases) {
    EXPECT_EQ(betterDirectionalCandidate(ref, t.direction, c, t.candidate, b, t.best) == c, t.candidateWins)
        << t.direction << " " << t.candidate.xmin;
  }
  EXPECT_EQ(betterDirectionalCandidate(ref, 0, nullptr, ref, b, ref), b);
  EXPECT_EQ(betterDirectionalCandidate(ref, 0, c, ref, nullptr, ref), c);
  EXPECT_EQ(rectGapLength({0, 10, 0, 10}, {13, 20, 14, 20}), 5);
  EXPECT_EQ(tabPositionKey({-10, 0, -10, 0}), -23);
}

TEST_F(FocusTest, AFocusChangeNotifiesOnceInOrder) {
  SObject* a = field("a", 10, 10);
  SObject* b = field("b", 30, 10);
  focusFirstOf(a, b);
  list.setFocus(b, DisplayList::kFocusByScript, false, 0);
  EXPECT_EQ(take(), (Lines{"no caret", "hideTextInput", "onKillFocus a >b", "onSetFocus b >a",
                           "Selection a >b", "focusOut a >b", "focusIn b >a", "caret",
                           "showTextInput at field", "selectAll", "showTextInput"}));
  // The same focus again sends nothing.
  list.focusChanged(b);
  EXPECT_EQ(take(), Lines{});
}

TEST_F(FocusTest, AHandlerThatRemovesTheNewFocusLeavesNone) {
  SObject* a = button("a", 10, 10);
  SObject* b = button("b", 30, 10);
  focusFirstOf(a, b);
  host.onHandler = [&] {
    host.onHandler = nullptr;
    list.removeObject(b, false);
  };
  list.focusChanged(b);
  EXPECT_EQ(list.focusObject(), nullptr);
  EXPECT_EQ(take(), (Lines{"onKillFocus a >b", "Selection a >-", "focusOut a >-"}));
}

TEST_F(FocusTest, TheMouseFocusOfAFieldSelectsItsText) {
  SObject* a = field("a", 10, 10);
  list.setButtonFocus(a, false, 1, false);
  EXPECT_EQ(take(), (Lines{"mouseFocusChange stage >a", "Selection - >a", "focusIn a >-", "caret",
                           "showTextInput at field", "selectAll", "showTextInput"}));
  EXPECT_EQ(list.textFocus(), a);
  // A cancelled mouse focus change leaves the focus where it was.
  SObject* b = field("b", 30, 10);
  host.preventedType = "mouseFocusChange";
  list.setButtonFocus(b, false, 1, false);
  EXPECT_EQ(list.textFocus(), a);
}

// Enter or Space on the tab focus: a button, or a sprite in button mode,
// is pressed, released and clicked at the mouse; anything else is not.
TEST_F(FocusTest, KeyActivationClicksOnlyAButtonLikeFocus) {
  SObject* a = button("a", 10, 10);
  SObject* s = name(add(kSpriteCharacter, {0, 200, 0, 200}, 50, 10), "s");
  host.buttonMode.insert(s->getScriptObject());
  SObject* f = field("f", 30, 10);
  SObject* plain = name(add(kSpriteCharacter, {0, 200, 0, 200}, 70, 10), "plain");
  host.mouse = {123, 456};
  const struct {
    SObject* focus;
    bool acted;
    Lines clicks;
  } cases[] = {{a, true, {"click a @123,456"}},
               {s, true, {"click s @123,456"}},
               {f, false, {}},
               {plain, false, {}},
               {nullptr, false, {}}};
  for (const auto& c : cases) {
    list.setFocus(c.focus, DisplayList::kFocusByScript, false);
    take();
    host.setFocusChangeState(7);
    EXPECT_EQ(list.activateFocus(), c.acted) << labelOf(c.focus);
    Lines clicks;
    for (const std::string& line : take())
      if (line.rfind("click", 0) == 0) clicks.push_back(line);
    EXPECT_EQ(clicks, c.clicks) << labelOf(c.focus);
    EXPECT_EQ(host.focusChangeState(), -1) << labelOf(c.focus);
  }
}

TEST_F(FocusTest, DeactivationSavesTheTabFocus) {
  SObject* a = button("a", 10, 10);
  list.setFocus(a, DisplayList::kFocusByScript, false);
  take();
  list.setActive(false);
  EXPECT_EQ(list.savedTabFocus(), a);
  EXPECT_EQ(list.savedTabFocusRect().xmin, list.tabFocusRect().xmin);
  list.setActive(true);
  EXPECT_EQ(take(), (Lines{"deactivate", "activate"}));
}

TEST_F(FocusTest, HidingOrRemovingReleasesTheFocus) {
  SObject* clip = name(add(kSpriteCharacter, {0, 0, 0, 0}, 0, 0), "clip");
  SObject* a = field("a", 10, 10, clip);
  list.setButtonFocus(a, false, DisplayList::kFocusByScript, false);
  ASSERT_EQ(list.textFocus(), a);
  list.releaseFocus(clip);
  EXPECT_EQ(list.textFocus(), nullptr);
  EXPECT_EQ(list.focusObject(), nullptr);
  EXPECT_EQ(list.tabFocus(), nullptr);
}

TEST_F(FocusTest, RenderListenersCountTheirAdditionsFromVersion10) {
  SObject* a = button("a", 0, 0);
  int contexts[2] = {};
  auto* first = reinterpret_cast<SecurityContext*>(&contexts[0]);
  auto* second = reinterpret_cast<SecurityContext*>(&contexts[1]);
  for (int32_t version : {9, 10}) {
    host.version = version;
    list.addRenderListener(a, first);
    list.addRenderListener(a, first);
    list.addRenderListener(a, second);
    EXPECT_EQ(list.renderListenerCount(), 2u);
    EXPECT_EQ(list.removeRenderListener(a, first), 0);
    EXPECT_EQ(list.renderListenerCount(), version == 10 ? 2u : 1u) << version;
    if (version == 10) {
      EXPECT_EQ(list.removeRenderListener(a, first), 0);
    }
    EXPECT_EQ(list.removeRenderListener(a, first), -1);
    EXPECT_EQ(list.removeRenderListener(a, second), 0);
    EXPECT_EQ(list.renderListenerCount(), 0u);
  }
  // A collected object's registration goes with the next snapshot.
  SObject* b = button("b", 0, 0);
  list.addRenderListener(a, first);
  list.addRenderListener(b, first);
  list.removeObject(b, false);
  delete b;
  gc::PointerList<StageListenerRecord*> out(gc);
  list.snapshotRenderListeners(out);
  ASSERT_EQ(out.length(), 1u);
  EXPECT_EQ(out[0]->displayObject(), a);
  EXPECT_EQ(list.renderListenerCount(), 1u);
}

}  // namespace
}  // namespace player::test
