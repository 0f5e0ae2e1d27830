// The classic stage natives (id 666): the scale mode and alignment of the
// stage's window word, the stage size, the context-menu flag (told to the
// host as "FSCommand:showmenu"), the display state and the full-screen
// source rectangle and size, on the display list that shows the player's
// movies and its host view.
//
// Invariant: a write changes the window word, and recomputes the layout,
// only when the value differs; nothing happens without a window, and the
// display state needs the window's view.
#include <strings.h>

#include <cmath>
#include <string>

#include "classic/natives/ClassicDisplay.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/ClassicWindowHost.h"
#include "classic/natives/NativeConversions.h"
#include "classic/values/ScriptObject.h"
#include "player/core/StageSettings.h"
#include "player/core/StageView.h"
#include "player/display/DisplayList.h"
#include "player/runtime/ZVGlobals.h"

namespace classic {

namespace {

constexpr const char* kStageScaleModes[] = {"showAll", "noBorder", "exactFit", "noScale"};
// The letters in the order the read spells them.
constexpr struct {
  char letter;
  int32_t bit;
} kStageAlignLetters[] = {{'L', player::kAlignLeft},
                          {'T', player::kAlignTop},
                          {'R', player::kAlignRight},
                          {'B', player::kAlignBottom}};
constexpr uint32_t kStageAlignMask = 0xF0;
constexpr player::SRECT kNoSourceRect{player::kEmptyCoord, player::kEmptyCoord, player::kEmptyCoord,
                                      player::kEmptyCoord};

struct StageCall {
  ClassicNativeCall* call;
  const ClassicDisplay& display;
  player::DisplayList& window;
  player::StageView* view;

  ClassicPlayerServices& services() { return call->player->services(); }
  void setText(const char* text) {
    ScriptAtom::setUndefined(call->result);
    ScriptAtom::initStringFromText(call->result, services(), text, services().codeVersion());
  }
  void setNumber(double value) { ScriptAtom::setNumber(call->result, value, services()); }
  // Replaces the bits under the mask; the layout is recomputed when they change.
  void storeStageBits(uint32_t mask, uint32_t bits) {
    if ((window.m_scaleModeAndAlign & mask) == bits) return;
    window.m_scaleModeAndAlign = (window.m_scaleModeAndAlign & ~mask) | bits;
    display.layoutStage(&window);
  }
  bool fullScreen() { return view && view->isFullScreen(); }
};

uint32_t scaleModeOfText(const char* text) {
  for (uint32_t mode = 1; mode < std::size(kStageScaleModes); ++mode)
    if (text && strcasecmp(text, kStageScaleModes[mode]) == 0) return mode;
  return 0;
}

uint32_t alignBitsOfText(const char* text) {
  uint32_t bits = 0;
  for (const char* p = text ? text : ""; *p; ++p) {
    uint8_t byte = uint8_t(*p);
    if (byte > 0x60) byte -= 0x20;
    for (const auto& a : kStageAlignLetters)
      if (byte == uint8_t(a.letter)) bits |= uint32_t(a.bit);
  }
  return bits;
}

// The stage's size in pixels: the view's content area at the stage's scale.
int32_t stagePixels(StageCall& s, bool height) {
  if (!s.view || !(s.view->scaleFactor() > 0)) return 0;
  const double content = height ? s.view->contentHeight() : s.view->contentWidth();
  return int32_t(std::lround(content / double(s.view->scaleFactor())));
}

void readSourceRect(StageCall& s) {
  const player::SRECT& r = s.display.stage.fullScreenSourceRect();
  if (r.xmin == player::kEmptyCoord) {
    ScriptAtom::setNull(s.call->result);
    return;
  }
  ScriptObject* object = newScriptObject(s.services(), 0);
  ScriptAtom::setObject(s.call->result, object, s.services());
  const std::pair<const char*, int32_t> fields[] = {
      {"xMin", r.xmin}, {"xMax", r.xmax}, {"yMin", r.ymin}, {"yMax", r.ymax}};
  for (const auto& [name, value] : fields) object->setNumberNamed(name, value);
}

void writeSourceRect(StageCall& s) {
  if (s.fullScreen()) return;
  player::SRECT rect = kNoSourceRect;
  if (!s.call->player->calls().readRect(s.call->arg(0), &rect) || rect.xmin > rect.xmax ||
      rect.ymin > rect.ymax)
    rect = kNoSourceRect;
  const player::SRECT before = s.display.stage.fullScreenSourceRect();
  s.display.stage.setFullScreenSourceRect(rect);
  const bool changed = before.xmin != rect.xmin || before.xmax != rect.xmax || before.ymin != rect.ymin ||
                       before.ymax != rect.ymax;
  if (changed && s.fullScreen()) s.display.layoutStage(&s.window);
}

// Full screen for the running code: the player allows it, and the
// platform globals do not hold it back from the code's context.
bool fullScreenPermitted(StageCall& s) {
  if (!s.display.stage.allowFullScreen()) return false;
  player::ZVGlobals* globals = s.display.globals;
  return !globals || !globals->fullScreenFlagForNonApplicationContent(s.services().currentSecurityContext());
}

void writeDisplayState(StageCall& s) {
  ClassicCalls& calls = s.call->player->calls();
  NativeText text(calls.atomToNewText(s.call->arg(0)));
  if (!s.view || !text.text) return;
  if (strcasecmp(text.text, "fullScreen") == 0) {
    if (fullScreenPermitted(s)) s.view->setFullScreen(true, false);
  } else if (strcasecmp(text.text, "normal") == 0) {
    s.view->setFullScreen(false, false);
  }
}

void writeContextMenu(StageCall& s) {
  const uint8_t byte = s.call->player->calls().atomToBoolean(s.call->arg(0)) ? 1 : 0;
  if (s.window.m_showDefaultContextMenu == byte) return;
  s.window.m_showDefaultContextMenu = byte;
  if (ClassicWindowHost* host = s.call->player->host().windowHost())
    host->hostCommand("FSCommand:showmenu", byte ? "true" : "false");
}

}  // namespace

void classicStageNative(ClassicNativeCall* call) {
  const ClassicDisplay* display = call->player->host().display();
  player::DisplayList* window = display ? display->displayList() : nullptr;
  if (!window) return;
  StageCall s{call, *display, *window, display->stageView(window)};
  ClassicCalls& calls = call->player->calls();
  const bool hasArgument = call->argc > 0;
  switch (call->methodIndex) {
    case 1: {
      const uint32_t mode = window->m_scaleModeAndAlign & player::kScaleModeMask;
      s.setText(mode < std::size(kStageScaleModes) ? kStageScaleModes[mode] : "");
      return;
    }
    case 2: {
      if (!hasArgument) return;
      NativeText text(calls.atomToNewText(call->arg(0)));
      s.storeStageBits(player::kScaleModeMask, scaleModeOfText(text.text));
      return;
    }
    case 3: {
      std::string letters;
      for (const auto& a : kStageAlignLetters)
        if (window->m_scaleModeAndAlign & uint32_t(a.bit)) letters += a.letter;
      s.setText(letters.c_str());
      return;
    }
    case 4: {
      if (!hasArgument) return;
      NativeText text(calls.atomToNewText(call->arg(0)));
      s.storeStageBits(kStageAlignMask, alignBitsOfText(text.text));
      return;
    }
    case 5:
    case 7:
      s.setNumber(stagePixels(s, call->methodIndex == 7));
      return;
    case 9:
      ScriptAtom::setBoolean(call->result, window->m_showDefaultContextMenu);
      return;
    case 10:
      if (hasArgument) writeContextMenu(s);
      return;
    case 11:
      if (s.view) s.setText(s.view->isFullScreen() ? "fullScreen" : "normal");
      return;
    case 12:
      if (hasArgument) writeDisplayState(s);
      return;
    case 100:
      readSourceRect(s);
      return;
    case 101:
      if (hasArgument) writeSourceRect(s);
      return;
    case 102:
      s.setNumber(s.view ? s.view->screenHeight() : 0);
      return;
    case 104:
      s.setNumber(s.view ? s.view->screenWidth() : 0);
      return;
    case 106:
      // The main window of this host has no presentation chain.
      ScriptAtom::setBoolean(call->result, 0);
      return;
    default:
      return;
  }
}

}  // namespace classic
