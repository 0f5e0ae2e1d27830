// ClassicDisplay: the parts of the player whose display lists the classic
// display natives (movie clips, buttons, drawing, bitmap data, selection,
// stage, video, transforms) and the classic text natives work on, handed
// to them in place of the player: its state (the main display list and the
// root movie), the movies' service (a timeline's display object), the
// display properties (versions, coordinates), the display lists' service
// (a list's stage view and layout), the stage settings, the pointer, the
// frame clock, the instance naming of display nodes, the globals and the
// collector.
//
// Invariant: the record only refers to the parts; the host that makes it
// keeps the player, and so every part, alive while the record is handed out.
#pragma once

#include "player/core/PlayerState.h"
#include "player/core/PlayerDisplayLists.h"

namespace player {
class PlayerMovies;
}  // namespace player

namespace gc {
class GC;
}

namespace player {
class DisplayProperties;
class FrameClock;
class InstanceNaming;
class PointerInput;
class StageSettings;
class ZVGlobals;
}  // namespace player

namespace classic {

struct ClassicDisplay {
  const player::PlayerState& state;
  player::PlayerMovies& movies;
  player::DisplayProperties& properties;
  player::PlayerDisplayLists& displays;
  player::StageSettings& stage;
  player::PointerInput& pointer;
  player::FrameClock& clock;
  player::InstanceNaming& naming;
  player::ZVGlobals* globals;
  gc::GC* collector;

  // The main display list and the root movie (null before there is one).
  player::DisplayList* displayList() const { return state.displayList; }
  player::ScriptPlayer* rootMovie() const { return state.rootMovie; }
  // The list's stage view (null: none), and its stage laid out again after
  // one of its settings changed (the layout's reason 2, as the player asks).
  player::StageView* stageView(player::DisplayList* list) const { return displays.stageView(list); }
  void layoutStage(player::DisplayList* list) const {
    displays.updateStageLayout(list, player::PlayerDisplayLists::kLayoutSettingChanged);
  }
};

}  // namespace classic
