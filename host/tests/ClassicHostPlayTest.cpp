// The classic host-query (ids 1999, 2198, 2401), key (800) and
// redraw-region (1021) natives in the assembled player, on the clip stage
// of ClassicClipFixture.h played headless: each case runs a native the way
// a movie's script calls it, under the security context the case enters,
// and reads the answer or the player state that results (or, for the
// stage's host commands, what a recording window host was handed).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "classic/calls/ClassicCalls.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/ClassicWindowHost.h"
#include "host/assembly/ClassicTextHost.h"
#include "host/display/TextEditController.h"
#include "host/tests/BoxSprite.h"
#include "tools/moviewriter/FontTags.h"
#include "host/tests/ClassicClipFixture.h"
#include "player/security/SecurityScopes.h"
#include "player/testsupport/TestSecurityContexts.h"

namespace player::test {
namespace {

class ClassicHostPlay : public ClassicClipPlay {
 protected:
  classic::ClassicWindowHost& windowHost() { return *m_calls->natives()->host().windowHost(); }
  // The native at the index under the context (null: the player's own).
  std::string callAs(SecurityContext* context, int32_t index, std::vector<ScriptAtom> args = {}) {
    SecurityContextScope scope(m_player, context);
    return call(index, ScriptAtom{}, std::move(args));
  }
  std::string callPrivileged(int32_t index) {
    PlayerUIScope ui(m_player);
    return call(index, ScriptAtom{});
  }
};

// The window-view test needs a calling timeline; the privileged queries
// answer ordinary content nothing, and the player-UI context the hosting
// page (none here) and the empty cache's total.
TEST_F(ClassicHostPlay, HostQueriesAnswerPrivilegedCodeOnly) {
  start(8);
  run([&] {
    TestSecurityContexts contexts(*m_player);
    SecurityContext* remote = contexts.remote(1);
    m_handler = classic::windowViewNative;
    m_withoutTimeline = true;
    EXPECT_EQ(call(0, ScriptAtom{}), "undefined") << "no timeline";
    m_withoutTimeline = false;

    m_handler = classic::hostPageAbsentNative;
    EXPECT_EQ(callAs(remote, 101), "undefined");
    EXPECT_EQ(callPrivileged(101), "true") << "this host reports no hosting page";
    EXPECT_EQ(callPrivileged(100), "undefined") << "an unlisted index";

    m_handler = classic::crossDomainCacheNative;
    EXPECT_EQ(callAs(remote, 207), "undefined");
    EXPECT_EQ(callPrivileged(207), "0") << "the empty cache";
    EXPECT_EQ(callPrivileged(206), "undefined");
  });
}

struct KeyCase {
  const char* name;
  int32_t keyValue;
  int32_t scanValue;
  bool special;
  const char* charCode;
  const char* keyCode;
};

// lastCharCode maps the special keys to their characters (Enter 13, Tab
// 9, one without a character 0); lastKeyCode is the cached code, or the
// key value before one is derived.
TEST_F(ClassicHostPlay, KeyAnswersCharacterAndCode) {
  static constexpr KeyCase kCases[] = {
      {"Enter", 13, 13, true, "13", "13"},
      {"Tab", 18, 9, true, "9", "9"},
      {"special without a character", 7, 45, true, "0", "45"},
      {"letter", 97, 65, false, "97", "65"},
      {"code not derived yet", 98, -1, false, "98", "98"},
  };
  start(8);
  run([&] {
    m_handler = classic::keyNatives;
    for (const KeyCase& c : kCases) {
      PlumoKey key;
      key.keyValue = c.keyValue;
      key.scanValue = c.scanValue;
      key.isSpecial = c.special;
      m_player->keys().recordKey(key);
      EXPECT_EQ(call(0, ScriptAtom{}), c.charCode) << c.name;
      EXPECT_EQ(call(1, ScriptAtom{}), c.keyCode) << c.name;
      EXPECT_EQ(call(2, ScriptAtom{}, {number(c.scanValue)}), "false") << c.name << ": no key state here";
      EXPECT_EQ(call(4, ScriptAtom{}), "true") << c.name;
    }
  });
}

// Code that may not reach the content that got the key learns nothing of
// it; the content itself and code of a key without a context see it.
TEST_F(ClassicHostPlay, KeyIsHiddenFromInaccessibleCode) {
  start(8);
  run([&] {
    TestSecurityContexts contexts(*m_player);
    SecurityContext* owner = contexts.remote(1);
    SecurityContext* stranger = contexts.remote(2);
    m_handler = classic::keyNatives;
    PlumoKey key;
    key.keyValue = 13;
    key.scanValue = 13;
    key.isSpecial = true;
    key.m_securityContext = owner;
    m_player->keys().recordKey(key);
    std::vector<std::string> seen;
    for (int32_t index = 0; index <= 4; ++index) seen.push_back(callAs(stranger, index, {number(13)}));
    EXPECT_EQ(seen, (std::vector<std::string>{"0", "0", "false", "false", "false"}));
    EXPECT_EQ(callAs(owner, 0), "13");
    EXPECT_EQ(callAs(owner, 4), "true");
    m_player->keys().recordKey(PlumoKey{});
  });
}

// The outlines follow script only while the platform's switch is on: red
// by default, the low 24 bits of the second argument otherwise, off again
// with false.
TEST_F(ClassicHostPlay, RedrawRegionsFollowTheSwitch) {
  start(8);
  run([&] {
    m_handler = classic::redrawRegionNative;
    DisplayList* list = m_player->displayList();
    ASSERT_NE(list, nullptr);
    list->m_redrawRegionColor = 0;
    call(1, ScriptAtom{}, {number(1)});
    EXPECT_FALSE(m_player->renderSettings().showsRedrawRegions()) << "the switch is off";
    EXPECT_EQ(list->m_redrawRegionColor, 0u);

    windowHost().setRedrawRegionSwitch(true);
    call(1, ScriptAtom{});
    EXPECT_FALSE(m_player->renderSettings().showsRedrawRegions()) << "no argument";
    call(1, ScriptAtom{}, {number(1)});
    EXPECT_TRUE(m_player->renderSettings().showsRedrawRegions());
    EXPECT_EQ(list->m_redrawRegionColor, 0xFFFF0000u);
    call(1, ScriptAtom{}, {number(1), number(double(0x120000FF))});
    EXPECT_EQ(list->m_redrawRegionColor, 0xFF0000FFu) << "blue, the high byte dropped";
    call(1, ScriptAtom{}, {number(0), number(0x00FF00)});
    EXPECT_FALSE(m_player->renderSettings().showsRedrawRegions());
    EXPECT_EQ(list->m_redrawRegionColor, 0xFF00FF00u) << "the colour is set while turning off too";
    call(0, ScriptAtom{}, {number(1)});
    EXPECT_FALSE(m_player->renderSettings().showsRedrawRegions()) << "an unlisted index";
    windowHost().setRedrawRegionSwitch(false);
  });
}

// Scale-mode texts other than the three named ones select "showAll"; the
// alignment reads back in the order L, T, R, B whatever the letters'
// order or case; writes without an argument change nothing.
TEST_F(ClassicHostPlay, StageScaleModeAndAlignReadBack) {
  start(8);
  run([&] {
    m_handler = classic::classicStageNative;
    DisplayList* list = m_player->displayList();
    ASSERT_NE(list, nullptr);
    // The headless window shows the movie's 240 by 180 pixels.
    EXPECT_EQ(call(5, ScriptAtom{}), "240");
    EXPECT_EQ(call(7, ScriptAtom{}), "180");
    EXPECT_EQ(call(1, ScriptAtom{}), "showAll");
    call(2, ScriptAtom{}, {text("NOSCALE")});
    EXPECT_EQ(list->m_scaleModeAndAlign & 0xF, 3u);
    EXPECT_EQ(call(1, ScriptAtom{}), "noScale");
    call(2, ScriptAtom{});
    EXPECT_EQ(call(1, ScriptAtom{}), "noScale") << "no argument";
    call(2, ScriptAtom{}, {text("fit")});
    EXPECT_EQ(call(1, ScriptAtom{}), "showAll");
    call(2, ScriptAtom{}, {text("exactfit")});
    EXPECT_EQ(call(1, ScriptAtom{}), "exactFit");

    static constexpr std::pair<const char*, const char*> kAligns[] = {
        {"br", "RB"}, {"tl", "LT"}, {"BxLLz", "LB"}, {"", ""}};
    for (const auto& [written, read] : kAligns) {
      call(4, ScriptAtom{}, {text(written)});
      EXPECT_EQ(call(3, ScriptAtom{}), read) << written;
    }
    EXPECT_EQ(list->m_scaleModeAndAlign & 0xF, 2u) << "the scale mode is kept";
    EXPECT_EQ(call(0, ScriptAtom{}), "undefined") << "an unlisted index";
  });
}

// The source rectangle reads null until set, back in pixels once set, and
// null again once cleared; the context-menu flag reads back what was
// written.
TEST_F(ClassicHostPlay, StageSourceRectAndContextMenu) {
  start(8);
  run([&] {
    m_handler = classic::classicStageNative;
    EXPECT_EQ(call(100, ScriptAtom{}), "null");
    call(101, ScriptAtom{}, {object(numbers({{"x", 0}, {"y", 0}, {"width", 320}, {"height", 240}}))});
    ScriptAtom rect = callValue(100, ScriptAtom{});
    ScriptObject* read = classic::objectOfAtom(rect);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(numberOf(read, "xMin"), 0);
    EXPECT_EQ(numberOf(read, "xMax"), 320);
    EXPECT_EQ(numberOf(read, "yMin"), 0);
    EXPECT_EQ(numberOf(read, "yMax"), 240);
    ScriptAtom::setUndefined(rect);
    call(101, ScriptAtom{}, {object(numbers({{"x", 10}, {"y", 0}, {"width", -20}, {"height", 5}}))});
    EXPECT_EQ(call(100, ScriptAtom{}), "null") << "an inverted rectangle clears";
    call(101, ScriptAtom{}, {object(numbers({{"x", 1}, {"y", 2}, {"width", 3}, {"height", 4}}))});
    call(101, ScriptAtom{}, {null()});
    EXPECT_EQ(call(100, ScriptAtom{}), "null") << "null clears";

    EXPECT_EQ(call(9, ScriptAtom{}), "true");
    call(10, ScriptAtom{}, {number(0)});
    EXPECT_EQ(call(9, ScriptAtom{}), "false");
    EXPECT_EQ(m_player->displayList()->m_showDefaultContextMenu, 0);
    call(10, ScriptAtom{});
    EXPECT_EQ(call(9, ScriptAtom{}), "false") << "no argument";
  });
}

// The player's code-page switch reaches the classic natives: escape of a
// string of old rules ("\xA9 1", the copyright sign in Mac Roman and in
// Windows Latin-1 alike) writes its byte, and with the switch on, from
// version 6, its UTF-8 form.
TEST_F(ClassicHostPlay, ThePlayersCodePageSwitchReachesTheNatives) {
  start(8);
  run([&] {
    m_handler = classic::textConversionNatives;
    const auto escaped = [&] {
      ScriptAtom old;
      ScriptAtom::initStringFromText(old, m_calls->services(), "\xA9 1", 5);
      return call(0, ScriptAtom{}, {old});
    };
    EXPECT_EQ(escaped(), "%A9%201");
    m_player->scriptRun().setUseCodePage(true);
    EXPECT_EQ(escaped(), "%C2%A9%201");
    m_player->scriptRun().setUseCodePage(false);
  });
}

// The display state reads "normal" until the player allows full screen
// and script asks for it by name, in any case; other texts change nothing.
TEST_F(ClassicHostPlay, TheDisplayStateGoesFullScreenOnlyWhenAllowed) {
  start(8);
  run([&] {
    m_handler = classic::classicStageNative;
    EXPECT_EQ(call(11, ScriptAtom{}), "normal");
    call(12, ScriptAtom{}, {text("fullScreen")});
    EXPECT_EQ(call(11, ScriptAtom{}), "normal") << "not allowed";
    m_player->stage().setAllowFullScreen(true);
    call(12, ScriptAtom{}, {text("full")});
    EXPECT_EQ(call(11, ScriptAtom{}), "normal") << "no state of that name";
    call(12, ScriptAtom{}, {text("FULLSCREEN")});
    EXPECT_EQ(call(11, ScriptAtom{}), "fullScreen");
    call(12, ScriptAtom{});
    EXPECT_EQ(call(11, ScriptAtom{}), "fullScreen") << "no argument";
    call(12, ScriptAtom{}, {text("Normal")});
    EXPECT_EQ(call(11, ScriptAtom{}), "normal");
  });
}

// The player's own window host (the assembled HostClassicWindow) with the
// host commands that reach it recorded.
class RecordingWindow final : public classic::ClassicWindowHost {
 public:
  explicit RecordingWindow(classic::ClassicWindowHost& player) : m_player(player) {}
  void hostCommand(const char* command, const char* argument) override {
    commands.push_back(std::string(command) + " " + (argument ? argument : ""));
    m_player.hostCommand(command, argument);
  }
  std::vector<std::string> commands;

 private:
  classic::ClassicWindowHost& m_player;
};

// Natives over the player's classic calls whose host shows the stage of the
// assembled player through the recording window host; they stand in for
// the player's own natives while they live.
class RecordingNatives {
 public:
  RecordingNatives(classic::ClassicCalls& calls, CorePlayer& player, classic::ClassicWindowHost& window)
      : m_calls(calls),
        m_own(calls.natives()),
        m_host(player, window),
        m_natives(calls, m_own->seams(), m_host) {}
  ~RecordingNatives() { m_calls.setNatives(m_own); }
  RecordingNatives(const RecordingNatives&) = delete;
  RecordingNatives& operator=(const RecordingNatives&) = delete;

 private:
  struct Host final : classic::ClassicNativeHost {
    Host(CorePlayer& p, classic::ClassicWindowHost& w)
        : player(p), parts(host::classicDisplayOf(p)), window(w) {}
    const classic::ClassicDisplay* display() override { return &parts; }
    classic::ClassicWindowHost* windowHost() override { return &window; }
    CorePlayer& player;
    const classic::ClassicDisplay parts;
    classic::ClassicWindowHost& window;
  };
  classic::ClassicCalls& m_calls;
  classic::ClassicNatives* m_own;
  Host m_host;
  classic::ClassicNatives m_natives;
};

// Writing the context-menu flag sends "FSCommand:showmenu" to the host only
// when the flag changes: false twice sends "false" once, and the host's
// answer leaves the display list's flag as written.
TEST_F(ClassicHostPlay, TheContextMenuFlagSendsOneHostCommandPerChange) {
  start(8);
  run([&] {
    m_handler = classic::classicStageNative;
    RecordingWindow window(windowHost());
    RecordingNatives natives(*m_calls, *m_player, window);
    const struct {
      bool written;
      std::vector<std::string> sent;
    } rows[] = {
        {true, {}},
        {false, {"FSCommand:showmenu false"}},
        {false, {"FSCommand:showmenu false"}},
        {true, {"FSCommand:showmenu false", "FSCommand:showmenu true"}},
        {true, {"FSCommand:showmenu false", "FSCommand:showmenu true"}},
    };
    for (const auto& row : rows) {
      call(10, ScriptAtom{}, {ScriptAtom{row.written ? classic::kAtomTrue : classic::kAtomFalse}});
      EXPECT_EQ(window.commands, row.sent) << row.written;
      EXPECT_EQ(m_player->displayList()->m_showDefaultContextMenu, row.written ? 1 : 0);
      EXPECT_EQ(call(9, ScriptAtom{}), row.written ? "true" : "false");
    }
  });
}

// Without a focused field the selection reads -1; setFocus(null) removes
// the focus and answers true, two arguments answer false and change
// nothing, and without a calling timeline nothing is answered.
TEST_F(ClassicHostPlay, SelectionFocusOfTheStage) {
  start(8);
  run([&] {
    m_handler = classic::selectionNatives;
    EXPECT_EQ(call(0, ScriptAtom{}), "-1");
    EXPECT_EQ(call(2, ScriptAtom{}), "-1");
    DisplayList* list = m_player->displayList();
    SObject* box = named("a");
    ASSERT_NE(box, nullptr);
    list->setFocus(box, DisplayList::kFocusByScript, true);
    ASSERT_EQ(list->focusObject(), box);
    EXPECT_EQ(call(4, ScriptAtom{}, {null(), null()}), "false");
    EXPECT_EQ(list->focusObject(), box);
    m_withoutTimeline = true;
    EXPECT_EQ(call(4, ScriptAtom{}, {null()}), "undefined");
    m_withoutTimeline = false;
    EXPECT_EQ(list->focusObject(), box);
    EXPECT_EQ(call(4, ScriptAtom{}, {null()}), "true");
    EXPECT_EQ(list->focusObject(), nullptr);
  });
}

// The focus stage of the version: the box clip "a" at depth 1, the button
// "plain" at 2, the clip "form" at 3 holding an unnamed field bound to its
// variable "name", and the clip "holder" at 4 holding a button.
std::vector<uint8_t> focusMovie(int32_t version) {
  moviewriter::Movie m(uint8_t(version), moviewriter::Rect{0, 240 * kTwips, 0, 180 * kTwips}, 12.0);
  const uint16_t box = defineBoxSprite(m);
  moviewriter::ShapeDef square;
  square.rectangle({0, 300, 0, 300}, square.addFill(moviewriter::FillStyle::solid({0x20, 0x90, 0x20, 0xFF})));
  moviewriter::ButtonRecord up;
  up.states = moviewriter::ButtonRecord::Up | moviewriter::ButtonRecord::HitTest;
  up.characterId = m.defineShape(square);
  const moviewriter::ButtonRecord records[] = {up};
  const uint16_t button = m.defineButton2(records);
  moviewriter::EditTextDef field;
  field.bounds = {0, 100 * kTwips, 0, 20 * kTwips};
  field.variableName = "name";
  const uint16_t fieldId = m.takeId();
  m.add(moviewriter::defineEditText(fieldId, field));
  moviewriter::Timeline form;
  form.place(1, fieldId);
  form.showFrame();
  moviewriter::Timeline holder;
  holder.place(1, button);
  holder.showFrame();
  m.frame().place(1, box).name("a");
  m.frame().place(2, button).at(50 * kTwips, 0).name("plain");
  m.frame().place(3, m.defineSprite(form)).at(0, 100 * kTwips).name("form");
  m.frame().place(4, m.defineSprite(holder)).at(100 * kTwips, 100 * kTwips).name("holder");
  m.showFrame();
  m.showFrame();
  return m.fws();
}

// From version 6 a plain clip takes the focus only when its "focusEnabled"
// is true, a button always, a bound variable's name its field; the focused
// object's target path is its clip's, or the field's variable's. What names
// nothing answers false and keeps the focus.
TEST_F(ClassicHostPlay, SetFocusByTargetPathAndFocusTargetPath) {
  start(8, focusMovie);
  run([&] {
    m_handler = classic::selectionNatives;
    DisplayList* list = m_player->displayList();
    EXPECT_EQ(call(3, ScriptAtom{}), "null");
    EXPECT_EQ(call(4, ScriptAtom{}, {text("a")}), "false");
    EXPECT_EQ(list->focusObject(), nullptr);
    SObject* box = named("a");
    ASSERT_TRUE(box && box->timeline());
    m_calls->constructTimelineObject(box->timeline());
    ScriptObject* boxObject = classic::timelineScriptObject(services(), box->timeline());
    ASSERT_NE(boxObject, nullptr);
    boxObject->setVariableNamed("focusEnabled", ScriptAtom{classic::kAtomTrue}, 0);
    EXPECT_EQ(call(4, ScriptAtom{}, {text("a")}), "true");
    EXPECT_EQ(list->focusObject(), box);
    EXPECT_EQ(call(3, ScriptAtom{}), "_level0.a");

    EXPECT_EQ(call(4, ScriptAtom{}, {text("plain")}), "true");
    EXPECT_EQ(list->focusObject(), childAt(2));
    EXPECT_EQ(call(4, ScriptAtom{}, {text("nowhere")}), "false");
    EXPECT_EQ(list->focusObject(), childAt(2));

    SObject* field = childAt(1, childAt(3));
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(field->kind(), kEditTextCharacter);
    for (const char* name : {"form.name", "form:name"}) {
      list->setFocus(nullptr, DisplayList::kFocusByScript, true);
      EXPECT_EQ(call(4, ScriptAtom{}, {text(name)}), "true") << name;
      EXPECT_EQ(list->focusObject(), field) << name;
    }
    EXPECT_EQ(call(3, ScriptAtom{}), "_level0.form.name");
    EXPECT_EQ(call(4, ScriptAtom{}, {text("form.other")}), "false");
    EXPECT_EQ(list->focusObject(), field);

    // Without a focused object, the clip the focus rectangle's node lies
    // in; an empty rectangle names none.
    list->setFocus(nullptr, DisplayList::kFocusByScript, true);
    SObject* held = childAt(1, childAt(4));
    list->setFocusRectOwner(held, SRECT{0, 300, 0, 300});
    EXPECT_EQ(call(3, ScriptAtom{}), "_level0.holder");
    list->setFocusRectOwner(held, SRECT{kEmptyCoord, kEmptyCoord, kEmptyCoord, kEmptyCoord});
    EXPECT_EQ(call(3, ScriptAtom{}), "null");
    list->setFocusRectOwner(nullptr, SRECT{kEmptyCoord, kEmptyCoord, kEmptyCoord, kEmptyCoord});
  });
}

// Before version 6 a clip passes the focus to the first button in it; a
// clip without one takes none.
TEST_F(ClassicHostPlay, Version5FocusesTheFirstButtonInAClip) {
  start(5, focusMovie);
  run([&] {
    m_handler = classic::selectionNatives;
    DisplayList* list = m_player->displayList();
    EXPECT_EQ(call(4, ScriptAtom{}, {text("holder")}), "true");
    EXPECT_EQ(list->focusObject(), childAt(1, childAt(4)));
    EXPECT_EQ(call(4, ScriptAtom{}, {text("a")}), "false");
    EXPECT_EQ(list->focusObject(), childAt(1, childAt(4)));
  });
}

// A focus change by script while the native text input edits marks the
// focus-state word; at other times the word stays as it was.
TEST_F(ClassicHostPlay, ScriptFocusMarksTheFocusStateWhileEditing) {
  start(8, focusMovie);
  run([&] {
    m_handler = classic::selectionNatives;
    windowHost().setFocusState(0);
    EXPECT_EQ(call(4, ScriptAtom{}, {text("plain")}), "true");
    EXPECT_EQ(windowHost().focusState(), 0);
    windowHost().setFocusState(1);
    EXPECT_EQ(call(4, ScriptAtom{}, {null()}), "true");
    EXPECT_EQ(windowHost().focusState(), 3);
    windowHost().setFocusState(1);
    EXPECT_EQ(call(4, ScriptAtom{}, {text("nowhere")}), "false");
    EXPECT_EQ(windowHost().focusState(), 1);
  });
}

// The input method is the native editor's, whose text input the window
// gives: off with no field bound; with the bound field on until script
// turns it off (and the window's text input with it); the composition set
// by script is the editor's; there are no conversion modes and no
// conversion on request.
TEST_F(ClassicHostPlay, TheInputMethodIsTheEditorsTextInput) {
  start(8, focusMovie);
  host::TextEditController* editor = played->textEditController();
  ASSERT_NE(editor, nullptr);
  run([&] {
    m_handler = classic::classicImeNative;
    const ScriptAtom yes{classic::kAtomTrue}, no{classic::kAtomFalse};
    EXPECT_EQ(call(0, ScriptAtom{}), "false") << "no field bound";
    EXPECT_EQ(call(4, ScriptAtom{}, {text("x")}), "false") << "no focused field";
    SObject* field = childAt(1, childAt(3));
    ASSERT_NE(field, nullptr);
    m_player->displayList()->setFocus(field, DisplayList::kFocusByScript, true);
    ASSERT_TRUE(editor->editor().bound);
    EXPECT_EQ(call(0, ScriptAtom{}), "true");
    EXPECT_EQ(call(1, ScriptAtom{}, {no}), "true");
    EXPECT_EQ(call(0, ScriptAtom{}), "false");
    EXPECT_FALSE(editor->editor().takesTextInput()) << "the window's text input goes off";
    EXPECT_EQ(call(1, ScriptAtom{}, {yes}), "true");
    EXPECT_EQ(call(0, ScriptAtom{}), "true");
    EXPECT_TRUE(editor->editor().takesTextInput());
    EXPECT_EQ(call(2, ScriptAtom{}), "UNKNOWN");
    EXPECT_EQ(call(3, ScriptAtom{}, {text("KOREAN")}), "false");
    EXPECT_EQ(call(4, ScriptAtom{}, {text("\xE3\x81\xAB")}), "true");
    EXPECT_EQ(editor->editor().composition, "\xE3\x81\xAB");
    EXPECT_EQ(call(5, ScriptAtom{}), "false");
    m_player->displayList()->setFocus(nullptr, DisplayList::kFocusByScript, true);
    EXPECT_EQ(call(0, ScriptAtom{}), "false") << "the editor let the field go";
  });
}

}  // namespace
}  // namespace player::test
