// The native text editor over a recorded field: no editor for a read-only
// or styled field, the editor shown with the keyboard and the stage view
// shifted above it, the length limit on typed and pasted text in UTF-16
// units, an input method's composition landing in the field, Return
// handing key 13 to the player and dropping the focus, a rotation while
// editing writing the text back and binding again, the synthetic keyboard
// on the run loop, and the field's own typing taken into the editor.
#include "host/display/TextEditController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/shell/RunLoop.h"

namespace host::test {
namespace {

struct RecordedField final : EditFieldAccess {
  Field focusedField() override { return field; }
  ViewRect globalRect(const player::SRECT& b) override {
    return {float(b.xmin), float(b.ymin), float(b.xmax - b.xmin), float(b.ymax - b.ymin)};
  }
  bool setTextAndDispatchEvents(std::string_view utf8, TextRange, bool) override {
    writes.emplace_back(utf8);
    field.text = std::string(utf8);
    return true;
  }
  void setFieldSelection(TextRange selection) override { field.selection = selection; }
  void setEditorShown(bool on) override { shown = on; }
  void returnKey() override { ++returns; }
  Field field;
  std::vector<std::string> writes;
  bool shown = false;
  int32_t returns = 0;
};

class TextEditControllerTest : public ::testing::Test {
 protected:
  TextEditControllerTest() : loop(clock), stageView(loop), controller(field, stageView) {
    controller.setStageBounds({0, 0, 320, 460}, false);
    field.field.found = true;
    field.field.rect = {20, 250, 200, 24};
  }
  void focus(const std::string& text, int32_t maxChars = 0) {
    controller.onFocusEditText(false);
    field.field.text = text;
    field.field.maxChars = maxChars;
    controller.onFocusEditText(true);
  }
  void runFor(double seconds) {
    bool reached = false;
    loop.scheduleOnce(seconds, [&] { reached = true; });
    while (!reached) loop.runPass();
  }
  shell::VirtualRunLoopClock clock;
  shell::RunLoop loop;
  RecordedField field;
  ZVStageViewController stageView;
  TextEditController controller;
};

TEST_F(TextEditControllerTest, ReadOnlyOrStyledFieldsGetNoEditor) {
  field.field.styledOrReadOnly = true;
  focus("fixed");
  EXPECT_FALSE(controller.editor().bound);
  EXPECT_FALSE(controller.isKeyboardActive());
  controller.keyboardDidShow();
  EXPECT_TRUE(controller.editor().hidden);
  EXPECT_FALSE(field.shown);
}

TEST_F(TextEditControllerTest, TheKeyboardShowsTheEditorAndShiftsTheStage) {
  focus("hello");
  EXPECT_TRUE(controller.isKeyboardActive());
  EXPECT_TRUE(controller.editor().hidden) << "hidden until the keyboard is there";
  EXPECT_EQ(controller.editor().frame.frame.x, 22);
  controller.keyboardDidShow();
  EXPECT_FALSE(controller.editor().hidden);
  EXPECT_TRUE(field.shown);
  // The editor's rectangle (251, 23 high) centred in the 244 points above the keyboard.
  EXPECT_FLOAT_EQ(stageView.transform().ty, -(251 - (244 - 23) / 2.0f));
  controller.keyboardWillHide();
  EXPECT_FALSE(field.shown);
  controller.keyboardDidHide();
  runFor(0.3);
  EXPECT_FLOAT_EQ(stageView.transform().ty, 0) << "back to no shift";
}

TEST_F(TextEditControllerTest, TheLengthLimitInUtf16Units) {
  focus("abcdefgh", 10);
  controller.selectRange({7, 1});
  controller.textInput("xyz");  // 8 + 3 - 1 = 10
  EXPECT_EQ(field.field.text, "abcdefgxyz");
  controller.textInput("1234");
  EXPECT_EQ(field.writes.size(), 1u) << "a paste over the limit is refused whole";
  focus("abcdefgh", 10);
  controller.textInput("\xF0\x9F\x98\x80");  // two units: 10
  EXPECT_EQ(controller.editor().units, 10u);
  controller.textInput("!");
  EXPECT_EQ(controller.editor().units, 10u);
  controller.moveCaret(-1);
  EXPECT_EQ(controller.editor().selection.location, 8u) << "the caret steps over the pair";
  controller.moveCaret(1);
  EXPECT_EQ(controller.editor().selection.location, 10u);
  controller.backspace();
  EXPECT_EQ(field.field.text, "abcdefgh") << "the pair goes with one backspace";
  controller.textInput("\xC3(");
  EXPECT_EQ(field.field.text, "abcdefgh\xEF\xBF\xBD(") << "invalid bytes are replaced";
}

TEST_F(TextEditControllerTest, ACompositionLandsInTheField) {
  focus("");
  controller.textEditing("\xE3\x81\xAB");
  EXPECT_TRUE(field.writes.empty()) << "a composition is not the field's yet";
  controller.textInput("\xE6\x97\xA5\xE6\x9C\xAC");
  EXPECT_EQ(field.field.text, "\xE6\x97\xA5\xE6\x9C\xAC");
  EXPECT_TRUE(controller.editor().composition.empty());
}

TEST_F(TextEditControllerTest, ReturnGivesThePlayerTheKeyAndDropsTheFocus) {
  focus("done");
  controller.keyboardDidShow();
  controller.returnKey();
  EXPECT_EQ(field.writes, std::vector<std::string>{"done"}) << "written back first";
  EXPECT_EQ(field.returns, 1);
  EXPECT_FALSE(controller.isKeyboardActive());
  EXPECT_FALSE(field.shown);
  controller.textInput("late");
  EXPECT_EQ(field.writes.size(), 1u) << "nothing is edited once unbound";
  field.writes.clear();

  field.field.multiline = true;
  focus("one");
  controller.selectRange({3, 0});
  controller.returnKey();
  EXPECT_EQ(field.field.text, "one\n") << "a multi-line editor takes Return as a line";
  EXPECT_EQ(field.writes, std::vector<std::string>{"one\n"});
  EXPECT_EQ(field.returns, 1);
}

TEST_F(TextEditControllerTest, RotatingWhileEditingRebinds) {
  focus("turn");
  controller.keyboardDidShow();
  controller.interfaceWillRotate();
  EXPECT_EQ(field.writes, std::vector<std::string>{"turn"});
  EXPECT_FALSE(controller.editor().bound);
  EXPECT_FALSE(field.shown);
  field.field.rect = {40, 100, 300, 24};
  controller.setStageBounds({0, 0, 480, 300}, true);
  controller.interfaceDidRotate();
  EXPECT_TRUE(controller.editor().bound);
  EXPECT_EQ(controller.editor().frame.frame.x, 42) << "placed for the new geometry";
  EXPECT_EQ(controller.keyboardHeight(), kKeyboardHeightLandscape);
  controller.interfaceDidRotate();
  EXPECT_EQ(field.writes.size(), 1u);
}

TEST_F(TextEditControllerTest, TheSyntheticKeyboardComesAndGoesOnTheNextPass) {
  controller.setKeyboardTimers(&loop);
  focus("hello");
  EXPECT_TRUE(controller.editor().hidden);
  runFor(0.01);
  EXPECT_FALSE(controller.editor().hidden) << "shown on the pass after binding";
  EXPECT_TRUE(field.shown);
  runFor(0.3);
  EXPECT_LT(stageView.transform().ty, 0) << "the stage shifted above it";
  // Another field bound at once keeps the keyboard up.
  focus("other");
  runFor(0.01);
  EXPECT_FALSE(controller.editor().hidden);
  controller.onFocusEditText(false);
  EXPECT_FALSE(field.shown);
  runFor(0.6);
  EXPECT_FLOAT_EQ(stageView.transform().ty, 0) << "gone on the next pass, the shift with it";
  EXPECT_TRUE(controller.editor().hidden);
}

TEST_F(TextEditControllerTest, TheFieldsOwnTypingIsTakenIntoTheEditor) {
  focus("abc");
  field.field.text = "abcx";
  field.field.selection = {4, 0};
  controller.fieldTextChanged();
  EXPECT_EQ(controller.editor().units, 4u);
  controller.textInput("y");
  EXPECT_EQ(field.field.text, "abcxy") << "the player's own key is kept";
  controller.onFocusEditText(false);
  field.field.text = "elsewhere";
  controller.fieldTextChanged();
  EXPECT_EQ(controller.editor().text, "abcxy") << "an unbound editor follows nothing";
}

// What the editor's view shows: the composition in place of the
// selection (its bytes marked), secure text and its composition as one
// bullet a character, a character above U+FFFF one bullet for its two
// units; without a composition the selected text stays, its bytes marked;
// the insertion point after a composition or at an empty selection only.
TEST(ShownEditorTextTest, TheCompositionTakesTheSelectionsPlace) {
  struct Case {
    const char* text;
    TextRange selection;
    const char* composition;
    bool secure;
    const char* shown;
    size_t begin, end;
    size_t selectionBegin, selectionEnd, caret;
  };
  constexpr size_t kNone = ShownEditorText::kNoCaret;
  static const Case kCases[] = {
      {"abcd", {1, 2}, "XY", false, "aXYd", 1, 3, 1, 1, 3},
      {"abcd", {4, 0}, "", false, "abcd", 4, 4, 4, 4, 4},
      {"ab", {9, 0}, "z", false, "abz", 2, 3, 2, 2, 3},
      {"a\U0001F600b", {3, 0}, "\u306B", false, "a\U0001F600\u306Bb", 5, 8, 5, 5, 8},
      {"p\xF0\x9F\x98\x80w", {1, 2}, "q", true, "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2", 3, 6, 3, 3, 6},
      // No composition: the selected text stays, marked, with no insertion point.
      {"abcd", {1, 2}, "", false, "abcd", 1, 1, 1, 3, kNone},
      {"abcd", {2, 0}, "", false, "abcd", 2, 2, 2, 2, 2},
      {"a\U0001F600b", {1, 2}, "", true, "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2", 3, 3, 3, 6, kNone},
  };
  for (const Case& c : kCases) {
    HostTextEditor editor;
    editor.text = c.text;
    editor.units = editorTextOf(c.text).units;
    editor.selection = c.selection;
    editor.composition = c.composition;
    editor.secure = c.secure;
    const ShownEditorText shown = shownEditorText(editor);
    EXPECT_EQ(shown.utf8, c.shown) << c.text;
    EXPECT_EQ(shown.compositionBegin, c.begin) << c.text;
    EXPECT_EQ(shown.compositionEnd, c.end) << c.text;
    EXPECT_EQ(shown.selectionBegin, c.selectionBegin) << c.text;
    EXPECT_EQ(shown.selectionEnd, c.selectionEnd) << c.text;
    EXPECT_EQ(shown.caret, c.caret) << c.text;
  }
}

}  // namespace
}  // namespace host::test
