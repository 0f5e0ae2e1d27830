// The clipboard (id 1066) and input-method (id 13) natives over a window
// host that records what reaches the platform: trusted writes, refusals
// logged as message 101, and the input method's answers and calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classic/natives/ClassicWindowHost.h"
#include "classic/tests/ClassicNativesFixture.h"

namespace classic::test {
namespace {

struct RecordingInputMethod : ClassicInputMethod {
  bool enabled() override { return record("enabled"); }
  bool setEnabled(bool on) override { return record(on ? "setEnabled true" : "setEnabled false"); }
  std::string conversionMode() override {
    record("conversionMode");
    return "ALPHANUMERIC_HALF";
  }
  bool setConversionMode(const char* mode) override {
    return record(std::string("setConversionMode ") + mode);
  }
  bool setCompositionString(const char* text) override {
    return record(std::string("setCompositionString ") + text);
  }
  bool doConversion() override { return record("doConversion"); }
  bool hasFocusedTextField() override { return focused; }
  bool record(const std::string& call) {
    calls.push_back(call);
    return true;
  }
  std::vector<std::string> calls;
  bool focused = true;
};

struct RecordingWindow : ClassicWindowHost {
  bool clipboardWriteGranted() override { return granted; }
  player::SecurityContext* movieContext(player::ScriptThread*) override { return caller; }
  void setClipboardText(const char* text, int32_t) override { written.push_back(text); }
  void logSecurityMessage(int32_t kind, int32_t messageId) override { logged.push_back({kind, messageId}); }
  ClassicInputMethod* inputMethod() override { return ime; }
  bool focusedFieldSelection(int32_t* start, int32_t* end) override {
    if (!focused) return false;
    *start = selection.first;
    *end = selection.second;
    return true;
  }
  void setFocusedFieldSelection(int32_t begin, int32_t end) override { selected.push_back({begin, end}); }
  bool focused = false;
  std::pair<int32_t, int32_t> selection{0, 0};
  std::vector<std::pair<int32_t, int32_t>> selected;
  bool granted = false;
  player::SecurityContext* caller = nullptr;
  ClassicInputMethod* ime = nullptr;
  std::vector<std::string> written;
  std::vector<std::pair<int32_t, int32_t>> logged;
};

class ClipboardNativesTest : public NativesTest {
 protected:
  void SetUp() override {
    NativesTest::SetUp();
    host.window = &window;
  }
  void TearDown() override {
    host.window = nullptr;
    NativesTest::TearDown();
  }
  std::string answer(ClassicNativeHandler handler, int32_t index, std::vector<ScriptAtom> args = {}) {
    const ScriptAtom& result = direct(handler, index, ScriptAtom(), std::move(args));
    if (result.kind() == kAtomFalse) return result.booleanValue() ? "true" : "false";
    if (result.m_data == kAtomUndefined) return "undefined";
    return text(result);
  }
  RecordingWindow window;
};

// Application content writes without any grant; remote content needs one
// and is otherwise refused with message 101 of class 3; a call with two
// arguments does nothing at all.
TEST_F(ClipboardNativesTest, ClipboardWritesOnlyForTrustedCallers) {
  window.caller = contexts->application();
  EXPECT_EQ(answer(classicClipboardNative, 0, {string("app")}), "undefined");
  window.caller = contexts->remote(2);
  answer(classicClipboardNative, 0, {string("remote")});
  answer(classicClipboardNative, 0, {string("two"), string("args")});
  answer(classicClipboardNative, 1, {string("other index")});
  window.granted = true;
  answer(classicClipboardNative, 0, {number(42)});
  window.caller = nullptr;
  answer(classicClipboardNative, 0, {string("no timeline, granted")});
  EXPECT_EQ(window.written, (std::vector<std::string>{"app", "42", "no timeline, granted"}));
  EXPECT_EQ(window.logged, (std::vector<std::pair<int32_t, int32_t>>{{3, 101}}));
}

// Without a view every answer is false and the mode "UNKNOWN"; with one,
// only a boolean enables, only strings set the mode or the composition
// (which also needs a focused text field), and the view's answers come
// back.
TEST_F(ClipboardNativesTest, InputMethodAsksTheViewOnlyWithFittingArguments) {
  const std::vector<std::string> withoutView = {answer(classicImeNative, 0),
                                                answer(classicImeNative, 1, {ScriptAtom{kAtomTrue}}),
                                                answer(classicImeNative, 2),
                                                answer(classicImeNative, 3, {string("KOREAN")}),
                                                answer(classicImeNative, 4, {string("x")}),
                                                answer(classicImeNative, 5)};
  EXPECT_EQ(withoutView, (std::vector<std::string>{"false", "false", "UNKNOWN", "false", "false", "false"}));

  RecordingInputMethod ime;
  window.ime = &ime;
  EXPECT_EQ(answer(classicImeNative, 1, {number(1)}), "false") << "a number is no boolean";
  EXPECT_EQ(answer(classicImeNative, 1), "false");
  EXPECT_EQ(answer(classicImeNative, 3, {number(3)}), "false");
  EXPECT_EQ(answer(classicImeNative, 4, {number(7)}), "false");
  EXPECT_TRUE(ime.calls.empty()) << "nothing reached the view";

  EXPECT_EQ(answer(classicImeNative, 0), "true");
  EXPECT_EQ(answer(classicImeNative, 1, {ScriptAtom{kAtomFalse}}), "true");
  EXPECT_EQ(answer(classicImeNative, 2), "ALPHANUMERIC_HALF");
  EXPECT_EQ(answer(classicImeNative, 3, {string("KOREAN")}), "true");
  EXPECT_EQ(answer(classicImeNative, 4, {string("abc")}), "true");
  ime.focused = false;
  EXPECT_EQ(answer(classicImeNative, 4, {string("unfocused")}), "false");
  EXPECT_EQ(answer(classicImeNative, 5), "true");
  EXPECT_EQ(answer(classicImeNative, 6), "undefined");
  EXPECT_EQ(ime.calls, (std::vector<std::string>{"enabled", "setEnabled false", "conversionMode",
                                                 "setConversionMode KOREAN", "setCompositionString abc",
                                                 "doConversion"}));
}

// The focused field's selection reads -1 without a field, and begin, end
// and caret of a selection made from right to left; setSelection needs two
// arguments and a focused field, and converts them to integers.
TEST_F(ClipboardNativesTest, SelectionOfTheFocusedField) {
  auto readAll = [&] {
    return std::vector<std::string>{answer(selectionNatives, 0), answer(selectionNatives, 1),
                                    answer(selectionNatives, 2)};
  };
  EXPECT_EQ(readAll(), (std::vector<std::string>{"-1", "-1", "-1"}));
  answer(selectionNatives, 5, {number(1), number(2)});
  window.focused = true;
  window.selection = {8, 3};
  EXPECT_EQ(readAll(), (std::vector<std::string>{"3", "8", "3"}));
  answer(selectionNatives, 5, {number(4)});
  answer(selectionNatives, 5, {number(2.9), string("6")});
  EXPECT_EQ(window.selected, (std::vector<std::pair<int32_t, int32_t>>{{2, 6}}));
}

}  // namespace
}  // namespace classic::test
