// Movies played through the application shell on the virtual clock: the
// controller launches the runtime, enters on the next pass, and the frame
// timer's ticks play a writer-made movie to its first frame with a player
// made by the globals' constructPlayer (a listed ZVPlayer); the frame timer
// and the message budget by frame rate (24 frames a second: 41 ms and
// 126 ms; 1: 1000 ms and 3030 ms) and the virtual time between frames; an
// input file's tap reaching the tap movie's click listener, which shows
// frame 2's blue marker (red without it); the input file's refusals; its
// device records turning an auto-orienting application's headless run, and
// a press at a point of the turned stage holding the button there; its
// text records typed into the input field a tap focused.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "binding/net/ClassicPeerCalls.h"
#include "classic/calls/ClassicCalls.h"
#include "classic/paths/ClassicRequestTargets.h"
#include "classic/paths/TargetPaths.h"
#include "classic/values/ScriptObject.h"
#include "host/InputScript.h"
#include "host/assembly/HostClassicWindow.h"
#include "host/assembly/PlayerAssembly.h"
#include "host/assembly/ZVPlayer.h"
#include "host/display/TextEditController.h"
#include "host/runtime/ShellRun.h"
#include "host/shell/PropertyList.h"
#include "host/shell/ZVAppDescriptor.h"
#include "host/tests/ApplicationDocument.h"
#include "host/tests/MovingSquare.h"
#include "host/tests/ScriptHarness.h"
#include "host/tests/TapPlayMovie.h"
#include "host/tests/ViewPlayMovies.h"
#include "host/tests/tapplayfixturesAbc.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "player/runtime/ZVGlobals.h"
#include "render/raster/Canvas.h"
#include "textfields/RichEdit.h"
#include "tools/moviewriter/FontTags.h"
#include "vm/core/values/Atom.h"

namespace runtime::test {
namespace {

// The launch window's calls, in order.
class RecordingLaunchWindow final : public shell::LaunchWindow {
 public:
  void showLaunchImage() override { calls.push_back("show"); }
  void makeKeyAndVisible() override { calls.push_back("visible"); }
  void removeLaunchImage() override { calls.push_back("remove"); }
  std::vector<std::string> calls;
};

// One movie played through the shell: the loop, the runtime adapter and the
// controller, as the program composes them.
class ShellPlay {
 public:
  explicit ShellPlay(std::vector<uint8_t> bytes, const plumohost::InputScript* input = nullptr,
                     const velmora::AotAbcDescriptor* block = nullptr)
      : m_descriptor(shell::PlistValue::dictionary(), "/nonexistent"),
        m_application(Runtime::instance(), m_descriptor, std::nullopt,
                      plumohost::RootMovie{std::move(bytes), "the movie", ""}, m_shellLoop, {},
                      [this, input](host::HeadlessHostPlayer& player) {
                        m_player = &player;
                        player.setFrameObserver([this](render::Canvas& canvas) {
                          ++frames;
                          frameTimes.push_back(m_clock.nowMilliseconds());
                          last = &canvas;
                        });
                        if (input)
                          input->schedule(m_loop, *player.hostPlayer(), nullptr, nullptr,
                                          player.textEditController());
                      }),
        m_controller(m_shell, m_loop, m_application, {"/bin/plumo"}, &launchWindow) {
    m_shellLoop.frameTimer = &m_controller;
    m_shellLoop.wake = &m_controller;
    if (block)
      m_application.setBeforeLoad([block](host::HeadlessHostPlayer& p) { p.setStubDescriptor(block); });
    m_controller.applicationDidFinishLaunching("/nonexistent", "Main.swf");
  }
  ~ShellPlay() {
    m_controller.applicationWillTerminate();
    m_application.release();
    Runtime::tearDown();
  }

  // Runs passes until frames have been presented (at most passLimit).
  bool playFrames(int32_t wanted, int64_t passLimit = 2000) {
    const int64_t limit = m_loop.passes() + passLimit;
    m_controller.run([&] { return frames < wanted && m_loop.passes() < limit; });
    return frames >= wanted;
  }
  host::ZVPlayer* player() const { return m_player ? m_player->hostPlayer() : nullptr; }
  host::HeadlessHostPlayer* headless() const { return m_player; }
  shell::ZVAppController& controller() { return m_controller; }
  ShellRuntime& application() { return m_application; }

  RecordingLaunchWindow launchWindow;
  int32_t frames = 0;
  std::vector<int64_t> frameTimes;
  render::Canvas* last = nullptr;

 private:
  shell::VirtualRunLoopClock m_clock;
  shell::RunLoop m_loop{m_clock};
  host::ShellLoop m_shellLoop{&m_loop, &m_clock, nullptr, nullptr, 1};
  shell::ZVAppDescriptor m_descriptor;
  host::HeadlessHostPlayer* m_player = nullptr;
  ShellRuntime m_application;
  shell::ZVApplication m_shell;
  shell::ZVAppController m_controller;
};

std::vector<uint8_t> squareAt(double framesPerSecond) {
  moviewriter::Movie made(10, {0, 2000, 0, 2000}, framesPerSecond);
  const uint16_t id = player::test::defineSquare(made, {255, 0, 0, 255});
  made.frame().place(1, id).at(0, 0);
  made.showFrame();
  made.frame().modify(1).at(800, 0);
  made.showFrame();
  made.frame().modify(1).at(1200, 0);
  made.showFrame();
  return made.fws();
}

TEST(ShellPlayTest, AMoviePlaysToItsFirstFrameWithAPlayerTheGlobalsMade) {
  ShellPlay play(player::test::movingSquareMovie());
  EXPECT_EQ(play.player(), nullptr);  // nothing before the next pass
  ASSERT_TRUE(play.playFrames(1));
  host::ZVPlayer* made = play.player();
  ASSERT_NE(made, nullptr);
  player::ZVGlobals* globals = made->player().globals();
  ASSERT_NE(globals, nullptr);
  const std::vector<player::ListedPlayer*>& listed = globals->players();
  EXPECT_NE(std::find(listed.begin(), listed.end(), static_cast<player::ListedPlayer*>(&made->player())),
            listed.end());
  EXPECT_EQ(made->renderingEngine(), host::ZVPlayer::kSoftwareEngine);
  ASSERT_NE(play.last, nullptr);
  EXPECT_EQ(play.last->width(), 100);
}

// The launch image shows from the launch until the root view is first
// shown over the loaded stage, then goes, once.
TEST(ShellPlayTest, TheLoadedStageTakesTheLaunchImageAwayOnce) {
  ShellPlay play(player::test::movingSquareMovie());
  EXPECT_EQ(play.launchWindow.calls, (std::vector<std::string>{"show", "visible"}));
  ASSERT_TRUE(play.playFrames(3));
  ASSERT_NE(play.player(), nullptr);
  EXPECT_EQ(play.launchWindow.calls, (std::vector<std::string>{"show", "visible", "remove"}));
}

// The queue takes touch points only in the touch-point input mode and
// gestures only in the gesture mode; the phone's capabilities; the host
// commands' answers.
TEST(ShellPlayTest, ThePlatformPlayersQueueCommandsAndCapabilities) {
  ShellPlay play(player::test::movingSquareMovie());
  ASSERT_TRUE(play.playFrames(1));
  host::ZVPlayer& made = *play.player();
  player::TouchEventInfo touch;
  player::GestureInfo gesture;
  made.postTouchEvent(touch);
  made.postGestureEvent(gesture);
  EXPECT_EQ(made.queuedInputEvents(), 1u);  // the player starts taking gestures
  made.player().stage().setInputMode(0);
  made.postTouchEvent(touch);
  made.postGestureEvent(gesture);
  EXPECT_EQ(made.queuedInputEvents(), 1u);  // the input mode is none
  made.player().stage().setInputMode(1);
  made.postTouchEvent(touch);
  made.postGestureEvent(gesture);
  EXPECT_EQ(made.queuedInputEvents(), 2u);
  made.player().stage().setInputMode(2);
  made.postGestureEvent(gesture);
  made.postMouseEvent(host::MouseInputKind::kMouseMove, 10, 10);
  EXPECT_EQ(made.queuedInputEvents(), 4u);
  made.player().stage().setInputMode(0);
  ASSERT_TRUE(play.playFrames(2));
  EXPECT_EQ(made.queuedInputEvents(), 0u);

  const player::DeviceCapabilities device = made.deviceCapabilities();
  EXPECT_EQ(device.manufacturer, "Vantric iPhone OS");  // a version-10 movie
  EXPECT_EQ(device.screenWidth, 320);
  EXPECT_EQ(device.screenHeight, 480);
  const struct {
    const char* command;
    bool handled;
  } rows[] = {{"fscommand:EXEC", false},
              {"FSCommand:showmenu", true},
              {"FSCommand:allowscale", true},
              {"FSCommand:anything", true},
              {"notacommand", false}};
  for (const auto& row : rows) {
    made.handleFSCommand(row.command, nullptr);
    EXPECT_EQ(made.lastCommandHandled(), row.handled) << row.command;
  }
}

// The show-menu host command reaches the platform player with its
// argument, from the classic stage's host command as from the core (the
// stage's setter): "false" clears the display list's context-menu flag and
// "true" sets it again, each answered as handled.
TEST(ShellPlayTest, TheShowMenuCommandSetsTheContextMenuFlagFromItsArgument) {
  ShellPlay play(player::test::movingSquareMovie());
  ASSERT_TRUE(play.playFrames(1));
  host::ZVPlayer& made = *play.player();
  ASSERT_NE(made.player().displayList(), nullptr);
  host::HostClassicWindow window(made.player());
  const struct {
    const char* argument;
    uint8_t flag;
  } rows[] = {{"false", 0}, {"true", 1}, {"0", 0}, {"1", 1}};
  for (const auto& row : rows) {
    window.hostCommand("FSCommand:showmenu", row.argument);
    EXPECT_EQ(made.player().displayList()->m_showDefaultContextMenu, row.flag) << row.argument;
    EXPECT_TRUE(made.lastCommandHandled()) << row.argument;
  }
  made.handleFSCommand("FSCommand:SHOWMENU", "false");
  EXPECT_EQ(made.player().displayList()->m_showDefaultContextMenu, 0);
}

// The allow-scale host command picks the stage's scale mode: refused, the
// movie plays at its own size; allowed, the whole movie is shown.
TEST(ShellPlayTest, TheAllowScaleCommandPicksTheStageScaleMode) {
  ShellPlay play(player::test::movingSquareMovie());
  ASSERT_TRUE(play.playFrames(1));
  host::ZVPlayer& made = *play.player();
  player::DisplayList* list = made.player().displayList();
  ASSERT_NE(list, nullptr);
  const struct {
    const char* argument;
    uint32_t mode;
  } rows[] = {{"false", player::kNoScale}, {"TRUE", player::kShowAll}, {"0", player::kNoScale}};
  for (const auto& row : rows) {
    made.handleFSCommand("FSCommand:AllowScale", row.argument);
    EXPECT_EQ(list->m_scaleModeAndAlign & player::kScaleModeMask, row.mode) << row.argument;
    EXPECT_TRUE(made.lastCommandHandled()) << row.argument;
  }
}

TEST(ShellPlayTest, TheFrameTimerAndTheBudgetFollowTheRootMoviesRate) {
  const struct {
    double framesPerSecond;
    uint32_t timer;
    int32_t budget;
  } rows[] = {{24, 41, 126}, {1, 1000, 3030}};
  for (const auto& row : rows) {
    ShellPlay play(squareAt(row.framesPerSecond));
    ASSERT_TRUE(play.playFrames(3)) << row.framesPerSecond;
    EXPECT_EQ(play.controller().playerTimerInterval(), row.timer) << row.framesPerSecond;
    EXPECT_EQ(play.controller().lastServiceBudget(), row.budget) << row.framesPerSecond;
    // The virtual clock moves by the timer: at one frame a second the
    // frames come a second apart.
    if (row.framesPerSecond == 1) {
      EXPECT_EQ(play.frameTimes[2] - play.frameTimes[1], 1000);
    }
  }
}

// The marker's colour after 20 frames of the tap movie with the input.
uint32_t tapMarkerAfter(const plumohost::InputScript* input, size_t* queuedAfter) {
  namespace tap = player::test::tapplay;
  ShellPlay play(tap::tapMovie(), input, &velmora::abc::tapplayfixtures::kDescriptor);
  EXPECT_TRUE(play.playFrames(20));
  if (!play.last) return 0;
  *queuedAfter = play.player()->queuedInputEvents();
  const auto* pixels = reinterpret_cast<const uint32_t*>(play.last->getBits());
  const int32_t stride = play.last->getRowBytes() / 4;
  return pixels[(tap::kMarkerY + tap::kMarkerH / 2) * stride + tap::kMarkerX + tap::kMarkerW / 2] & 0xFFFFFF;
}

TEST(ShellPlayTest, AnInputFilesTapReachesTheClickListener) {
  namespace tap = player::test::tapplay;
  plumohost::InputScript input;
  std::string error;
  const int32_t x = tap::kButtonX + tap::kButtonW / 2, y = tap::kButtonY + tap::kButtonH / 2;
  ASSERT_TRUE(plumohost::InputScript::parse(
      "# a tap on the button\n400 tap " + std::to_string(x) + " " + std::to_string(y) + "\n", &input, &error))
      << error;
  size_t queued = 1;
  EXPECT_EQ(tapMarkerAfter(&input, &queued), tap::kBlue);
  EXPECT_EQ(queued, 0u);
  // Without the tap the marker stays red.
  EXPECT_EQ(tapMarkerAfter(nullptr, &queued), tap::kRed);
}

TEST(InputScriptTest, BadLinesAreRefusedWithTheirNumber) {
  const struct {
    const char* text;
    size_t records;  // 0 with ok false: refused
    bool ok;
  } rows[] = {
      {"0 down 1 2\n10 up 1 2\n20 move 3 4\n30 tap 5 6\n40 key 65 97\n50 touch begin 1 7 8\n", 6, true},
      {"# only a comment\n\n   \n", 0, true},
      {"10 tap 1", 0, false},
      {"-1 tap 1 2", 0, false},
      {"86400001 tap 1 2", 0, false},
      {"10 tap 1 40000", 0, false},
      {"10 tap 1 2 3", 0, false},
      {"10 swipe 1 2", 0, false},
      {"10 key 70000", 0, false},
      {"10 touch sideways 1 2 3", 0, false},
      {"10 text", 0, false},
      {"10 text ", 0, false},
      {"10 text \xC3", 0, false},
      {"10 text \xE0\x80\xAF", 0, false},
      {"1e3 tap 1 2", 0, false},
      {"0x10 tap 1 2", 0, false},
  };
  for (const auto& row : rows) {
    plumohost::InputScript script;
    std::string error;
    EXPECT_EQ(plumohost::InputScript::parse(row.text, &script, &error), row.ok) << row.text;
    if (row.ok) EXPECT_EQ(script.records.size(), row.records) << row.text;
    else EXPECT_NE(error.find("input line "), std::string::npos) << row.text;
  }
  plumohost::InputScript script;
  std::string error;
  EXPECT_FALSE(plumohost::InputScript::parse(std::string(2000, ' ') + "1 tap 1 2", &script, &error));
}

TEST(InputScriptTest, DeviceRecordsTakeOneOrientationOfTheDevice) {
  const struct {
    const char* text;
    bool ok;
    int32_t orientation;
  } rows[] = {
      {"0 device 0", true, 0},     {"10 device 3", true, 3},   {"20 device 6", true, 6},
      {"10 device 7", false, 0},   {"10 device -1", false, 0}, {"10 device", false, 0},
      {"10 device 1 2", false, 0},
  };
  for (const auto& row : rows) {
    plumohost::InputScript script;
    std::string error;
    ASSERT_EQ(plumohost::InputScript::parse(row.text, &script, &error), row.ok) << row.text;
    if (!row.ok) continue;
    ASSERT_EQ(script.records.size(), 1u);
    EXPECT_EQ(script.records[0].kind, plumohost::InputRecord::kDevice) << row.text;
    EXPECT_EQ(script.records[0].deviceOrientation, row.orientation) << row.text;
  }
}

// A text record keeps the rest of its line whole after the one space that
// ends its second word: inner and leading spaces, '#' and non-Latin text.
TEST(InputScriptTest, TextRecordsKeepTheRestOfTheirLine) {
  const struct {
    const char* line;
    const char* text;
  } rows[] = {
      {"10 text Salaam", "Salaam"},
      {"10  text  two  spaces # kept\r", " two  spaces # kept"},
      {"10\ttext\t\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 dunya", "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 dunya"},
  };
  for (const auto& row : rows) {
    plumohost::InputScript script;
    std::string error;
    ASSERT_TRUE(plumohost::InputScript::parse(row.line, &script, &error)) << row.line << ": " << error;
    ASSERT_EQ(script.records.size(), 1u);
    EXPECT_EQ(script.records[0].kind, plumohost::InputRecord::kText);
    EXPECT_EQ(script.records[0].text, row.text) << row.line;
  }
}

// The movie's frames (one unless asked) with the field of the definition
// at 5, 5 pixels.
std::vector<uint8_t> oneFieldMovie(moviewriter::Movie& m, const moviewriter::EditTextDef& def,
                                   int32_t frames = 1) {
  const uint16_t field = m.takeId();
  m.add(moviewriter::defineEditText(field, def));
  m.frame().place(1, field).at(100, 100);
  for (int32_t frame = 0; frame < frames; ++frame) m.showFrame();
  return m.fws();
}

// A version-8 stage of that many frames with one input field, its text
// "ab" bound to the root's variable "v".
std::vector<uint8_t> boundFieldMovie(int32_t frames) {
  moviewriter::Movie m(8, moviewriter::Rect{0, 1920, 0, 1280}, 12.0);
  moviewriter::EditTextDef def;
  def.bounds = {0, 1200, 0, 400};
  def.text = "ab";
  def.variableName = "v";
  return oneFieldMovie(m, def, frames);
}

// A classic input field: the input file's tap focuses it, which binds the
// native editor, and its text record types at the caret (the end), into
// the field and its bound variable; a text record before any field is
// bound types nothing.
TEST(ShellPlayTest, AnInputFilesTextIsTypedIntoTheFieldATapFocused) {
  plumohost::InputScript input;
  std::string error;
  ASSERT_TRUE(plumohost::InputScript::parse(
      "100 text early\n300 tap 20 15\n600 text c \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85\n", &input, &error))
      << error;
  ShellPlay play(boundFieldMovie(1), &input);
  ASSERT_TRUE(play.playFrames(14));
  ASSERT_NE(play.headless(), nullptr);
  play.headless()->usePlayer([](CorePlayer& player) {
    player::SObject* node = host::rootMovieNode(*player.displayList())->firstChild();
    ASSERT_NE(node, nullptr);
    text::RichEdit* editor = node->props().textEditor;
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(player.displayList()->textFocus(), node) << "the tap focused the field";
    EXPECT_EQ(editor->getTextBytes(0, 100), "abc \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85");
    player::PlumoString bound;
    ASSERT_TRUE(editor->host()->readVariableText(editor, editor->binding().path().c_str(), &bound));
    EXPECT_STREQ(bound.c_str(), "abc \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85") << "the bound variable follows";
  });
}

// The input file's text typed into a bound field calls the function named
// after the variable with "_changed" appended on the field's timeline: the
// root's "v_changed" is its nextFrame native, which moves the playing root
// on and stops it there.
TEST(ShellPlayTest, AnInputFilesTextCallsTheBoundVariablesChangedFunction) {
  plumohost::InputScript input;
  std::string error;
  ASSERT_TRUE(plumohost::InputScript::parse("300 tap 20 15\n600 text c\n", &input, &error)) << error;
  ShellPlay play(boundFieldMovie(40), &input);
  ASSERT_TRUE(play.playFrames(2));
  ASSERT_NE(play.headless(), nullptr);
  play.headless()->usePlayer([](CorePlayer& player) {
    auto* targets = dynamic_cast<classic::ClassicRequestTargets*>(&player.requests().requestTargets());
    velmora::ClassicPeerCalls* side = velmora::classicPeerCallsOf(player.requests());
    ASSERT_NE(targets, nullptr);
    ASSERT_NE(side, nullptr);
    player::ScriptPlayer* root = player.rootPlayer();
    if (!root->scriptObject()) targets->paths().calls().constructTimelineObject(root);
    auto* object = dynamic_cast<classic::ScriptObject*>(root->scriptObject());
    ASSERT_NE(object, nullptr);
    classic::ScriptAtom handler;
    classic::ScriptAtom::setObject(handler, side->nativeFunction(900, 14), side->services());
    object->setVariableNamed("v_changed", handler, 0);
    classic::ScriptAtom::setUndefined(handler);
  });
  ASSERT_TRUE(play.playFrames(14));
  int32_t typed = -1;
  play.headless()->usePlayer([&](CorePlayer& player) { typed = player.rootPlayer()->currentFrame; });
  ASSERT_TRUE(play.playFrames(18));
  play.headless()->usePlayer([&](CorePlayer& player) {
    EXPECT_EQ(player.rootPlayer()->currentFrame, typed) << "v_changed stopped the root";
    EXPECT_GT(typed, 4) << "the root played until the text came";
  });
}

// The ink of a canvas's pixels inside a rectangle: the darkness (255
// less the lightest channel) summed, and the box of the pixels with any.
struct Ink {
  int64_t sum = 0;
  int32_t left = INT32_MAX, right = -1, top = INT32_MAX, bottom = -1;
};
// The editor's insertion point, a column of the opaque text colour taller
// than any glyph's stem (at least tall pixels in one run); -1 when none.
int32_t caretColumnIn(const render::Canvas& canvas, uint32_t colour, int32_t x0, int32_t y0, int32_t x1,
                      int32_t y1, int32_t tall) {
  const auto* pixels = reinterpret_cast<const uint32_t*>(const_cast<render::Canvas&>(canvas).getBits());
  const int32_t stride = canvas.getRowBytes() / 4;
  for (int32_t x = x0; x < x1; ++x) {
    int32_t run = 0;
    for (int32_t y = y0; y < y1 && run < tall; ++y) run = pixels[y * stride + x] == colour ? run + 1 : 0;
    if (run >= tall) return x;
  }
  return -1;
}

// Skipping the column given (-1: none), as the caret's.
Ink inkIn(const render::Canvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
          int32_t skipColumn = -1) {
  Ink ink;
  const auto* pixels = reinterpret_cast<const uint32_t*>(const_cast<render::Canvas&>(canvas).getBits());
  const int32_t stride = canvas.getRowBytes() / 4;
  for (int32_t y = y0; y < y1; ++y) {
    for (int32_t x = x0; x < x1; ++x) {
      if (x == skipColumn) continue;
      const uint32_t p = pixels[y * stride + x];
      const uint32_t lightest = std::max({(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF});
      if (lightest == 255) continue;
      ink.sum += 255 - lightest;
      ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
      ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
    }
  }
  return ink;
}

// Typed text shows while the native editor is over the field: the field
// is marked as under the editor (it draws no text of its own) and the
// editor's view draws the text and the input method's composition in the
// field's font where the field's own text goes, a multi-line field's
// words wrapped as the field wraps them. After Return the field draws the
// same text itself: the same ink, in the same place.
TEST(ShellPlayTest, TextTypedIntoTheEditorShowsInTheField) {
  struct Case {
    const char* name;
    uint16_t flags;  // 0x20 multi-line, 0x40 word wrap
    int32_t width, height;
    const char* text;
    const char* typed;
    const char* typedText;  // at the caret: the end of a single-line field, the start of this multi-line one
  };
  static const Case kCases[] = {
      {"single line", 0, 2000, 500, "ab", "WMW", "abWMW"},
      {"wrapped", 0x60, 1400, 1100, "two three", "one ", "one two three"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    namespace mw = moviewriter;
    mw::Movie m(8, mw::Rect{0, 2400, 0, 1400}, 12.0);
    mw::FontDef arial;  // a device font: a name and no glyphs
    arial.name = "Arial";
    const uint16_t font = m.takeId();
    m.add(mw::defineFont2(font, arial, 2));
    mw::EditTextDef def;
    def.bounds = {0, c.width, 0, c.height};
    def.text = c.text;
    def.flags = c.flags;
    def.fontId = font;
    def.height = 320;
    def.color = mw::Rgba{0x20, 0x40, 0xA0, 255};
    plumohost::InputScript input;
    std::string error;
    ASSERT_TRUE(plumohost::InputScript::parse("300 tap 20 15\n600 text " + std::string(c.typed) + "\n",
                                              &input, &error))
        << error;
    ShellPlay play(oneFieldMovie(m, def), &input);
    ASSERT_TRUE(play.playFrames(14));
    ASSERT_NE(play.last, nullptr);
    host::TextEditController* editor = play.headless()->textEditController();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->editor().bound);
    ASSERT_FALSE(editor->editor().hidden) << "the keyboard is up: the editor is shown";
    text::RichEdit* engine = nullptr;
    play.headless()->usePlayer([&](CorePlayer& player) {
      engine = host::rootMovieNode(*player.displayList())->firstChild()->props().textEditor;
    });
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->getTextBytes(0, 100), c.typedText);
    EXPECT_TRUE(engine->flags() & text::kEditDrawingSuppressed) << "the field draws no text under the editor";
    // The editor's caret stands in the line, the field's full line height
    // (taller than its letters); the text's ink is measured without it.
    const uint32_t textColour = 0xFF2040A0u;
    const int32_t caret = caretColumnIn(*play.last, textColour, 0, 0, 120, 70, 17);
    EXPECT_GE(caret, 0) << "the insertion point shows";
    const Ink editing = inkIn(*play.last, 0, 0, 120, 70, caret);

    // A composition shows after the text, underlined.
    editor->textEditing("xx");
    ASSERT_TRUE(play.playFrames(play.frames + 2));
    const Ink composing =
        inkIn(*play.last, 0, 0, 120, 70, caretColumnIn(*play.last, textColour, 0, 0, 120, 70, 17));
    EXPECT_GT(composing.sum, editing.sum) << "the composition's letters follow the text";
    EXPECT_GT(composing.bottom, editing.bottom) << "and its underline lies below the baseline";
    editor->textEditing("");
    // Return ends a single-line editor; a multi-line one ends as the focus goes.
    if (c.flags & 0x20) {
      play.headless()->usePlayer([](CorePlayer& player) {
        player.displayList()->setFocus(nullptr, player::DisplayList::kFocusByScript, true);
      });
    } else {
      editor->returnKey();
    }
    ASSERT_TRUE(play.playFrames(play.frames + 2));
    EXPECT_FALSE(engine->flags() & text::kEditDrawingSuppressed) << "the editor went: the field draws again";
    const Ink own = inkIn(*play.last, 0, 0, 120, 70);
    ASSERT_GT(own.sum, 0);
    EXPECT_NEAR(double(editing.sum), double(own.sum), 0.15 * double(own.sum))
        << "the same text, the same font";
    EXPECT_NEAR(editing.left, own.left, 1);
    EXPECT_NEAR(editing.right, own.right, 1);
    EXPECT_NEAR(editing.top, own.top, 1);
    EXPECT_NEAR(editing.bottom, own.bottom, 1);
  }
}

// The width and height of a PNG file, from its header.
std::pair<int32_t, int32_t> pngSize(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  unsigned char header[24] = {};
  file.read(reinterpret_cast<char*>(header), sizeof header);
  auto word = [&](int at) {
    return int32_t(header[at]) << 24 | int32_t(header[at + 1]) << 16 | int32_t(header[at + 2]) << 8 |
           int32_t(header[at + 3]);
  };
  return {word(16), word(20)};
}

// A headless run of the movie whose descriptor auto-orients, with the
// input file's records, in a folder of the test's own (made afresh): the
// written frames in order.
std::vector<std::filesystem::path> autoOrientingRun(const std::filesystem::path& folder,
                                                    const std::vector<uint8_t>& bytes,
                                                    const std::string& records, int32_t frameCount) {
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder / "frames");
  std::ofstream(folder / "movie.swf", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  plumohost::InputScript input;
  std::string error;
  EXPECT_TRUE(plumohost::InputScript::parse(records, &input, &error)) << error;
  plumohost::HeadlessOptions options;
  options.frames = frameCount;
  options.movie = (folder / "movie.swf").string();
  options.outDirectory = (folder / "frames").string();
  shell::PlistValue info = shell::PlistValue::dictionary();
  info.set("ZVAutoOrients", shell::PlistValue::boolean(true));
  const shell::ZVAppDescriptor descriptor(info, folder.string());
  EXPECT_EQ(
      runHeadlessOnShell(options, &input, {"/bin/plumo"}, descriptor, std::nullopt, folder.string(), &error),
      0)
      << error;
  Runtime::tearDown();
  std::vector<std::filesystem::path> frames;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "frames"))
    frames.push_back(entry.path());
  std::sort(frames.begin(), frames.end());
  return frames;
}

// A headless run of a 100 x 60 stage whose descriptor auto-orients: the
// input file's device turn to landscape (3) at 200 ms turns the interface
// in its two halves, so the frames written go from the stage's size to the
// square of the first half (80 x 80) and then to the turned 60 x 100; face
// up (5) after it turns nothing.
TEST(ShellPlayTest, AnInputFilesDeviceTurnTurnsAnAutoOrientingRun) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("plumo-device-" + std::to_string(::getpid()));
  moviewriter::Movie made(10, {0, 2000, 0, 1200}, 24);
  made.frame().place(1, player::test::defineSquare(made, {255, 0, 0, 255})).at(0, 0);
  made.showFrame();
  const std::vector<std::filesystem::path> frames =
      autoOrientingRun(folder, made.fws(), "200 device 3\n1500 device 5\n", 48);
  ASSERT_EQ(frames.size(), 48u);
  std::vector<std::pair<int32_t, int32_t>> sizes;
  for (const auto& frame : frames) {
    const auto size = pngSize(frame);
    if (sizes.empty() || sizes.back() != size) sizes.push_back(size);
  }
  EXPECT_EQ(sizes, (std::vector<std::pair<int32_t, int32_t>>{{100, 60}, {80, 80}, {60, 100}}));
  std::filesystem::remove_all(folder);
}

// An auto-orienting run turned to landscape by its input file, then a press
// at a point of the turned stage (its pixels, as the frames show it): the
// button under that point is held, so the frames after the press show it
// blue there, and the frames before it red. The window's road maps its own
// point of the turned stage to the same point (host/sdl's tests).
TEST(ShellPlayTest, AnInputFilesPressOnATurnedStageHoldsTheButtonThere) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("plumo-turned-" + std::to_string(::getpid()));
  const std::string press =
      "1500 down " + std::to_string(host::test::kPressX) + " " + std::to_string(host::test::kPressY) + "\n";
  const std::vector<std::filesystem::path> frames =
      autoOrientingRun(folder, host::test::turnedButtonMovie(), "200 device 3\n" + press, 48);
  ASSERT_EQ(frames.size(), 48u);
  // Frame 30 (at 1.25 s) is turned and not yet pressed; the last is pressed.
  EXPECT_EQ(pngSize(frames[30]), (std::pair<int32_t, int32_t>{480, 320}));
  const auto pixel = [&](const std::filesystem::path& frame) {
    return host::test::pixelHex(PLUMO_MAGICK_CONVERT, frame.string(), host::test::kPressX,
                                host::test::kPressY);
  };
  EXPECT_EQ(pixel(frames[30]), "FF0000");
  EXPECT_EQ(pixel(frames.back()), "0000FF") << folder;
  if (!HasFailure()) std::filesystem::remove_all(folder);
}

// The scene of the Tab cases, made by script on the application's
// document: two empty Sprites in button mode, "a" and "b", with one
// between them whose tabEnabled is written false, and (with a manager) the
// component set's focus manager over the stage. The input file's Tab keys
// (code 9) go to the player's queue, which the shell's frame timer drains:
// the player's own Tab step reaches the empty button-mode Sprites and
// passes the disabled one over, with the manager (which cancels the
// player's step and moves the focus itself) or without; the stage's focus
// after each Tab is read, "-" for none.
TEST(ShellPlayTest, AnInputFilesTabsMoveTheFocusThroughEmptyButtonModeSprites) {
  for (const bool managed : {false, true}) {
    SCOPED_TRACE(managed ? "with the focus manager" : "the player's own Tab step");
    // Three Tabs a quarter of a second apart, from 1 s on.
    plumohost::InputScript input;
    std::string error;
    ASSERT_TRUE(plumohost::InputScript::parse("1000 key 9\n1250 key 9\n1500 key 9\n", &input, &error))
        << error;
    ShellPlay play(host::test::applicationDocumentMovie(), &input);
    ASSERT_TRUE(play.playFrames(2));
    using velmora::Atom;
    auto script = [&](const std::function<void(player::test::ScriptAccess&)>& use) {
      bool ran = false;
      play.headless()->usePlayer([&](CorePlayer& core) { ran = player::test::runAsDocumentCode(core, use); });
      EXPECT_TRUE(ran);
    };
    script([&](player::test::ScriptAccess& s) {
      const Atom root = s.document();
      for (const char* name : {"a", "off", "b"}) {
        const Atom sprite = s.construct("plumo.display.Sprite");
        s.set(sprite, "name", s.string(name));
        s.set(sprite, "buttonMode", velmora::kTrueAtom);
        if (std::string(name) == "off") s.set(sprite, "tabEnabled", velmora::kFalseAtom);
        s.call(root, "addChild", {sprite});
      }
      if (managed) s.set(root, "focusManagerKept", s.construct("pz.managers.FocusManager", {root}));
    });
    auto focused = [&] {
      std::string name;
      script([&](player::test::ScriptAccess& s) {
        const Atom f = s.get(s.get(s.document(), "stage"), "focus");
        name = velmora::atomIsNull(f) ? "-" : s.text(s.get(f, "name"));
      });
      return name;
    };
    // The frames at 0.9 s, 1.15 s, 1.4 s and 1.65 s: before each Tab and
    // after the last.
    std::vector<std::string> seen;
    for (const int32_t frame : {22, 28, 34, 40}) {
      ASSERT_TRUE(play.playFrames(frame));
      seen.push_back(focused());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"-", "a", "b", "a"}));
  }
}

}  // namespace
}  // namespace runtime::test
