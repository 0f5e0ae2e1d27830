// HitHost: what hit testing and the buttons' behaviour ask of the classic side and
// the movies: a timeline's clip events and variables, a classic hit area,
// a movie's characters, and the classic values that collecting hits makes.
// Every operation has an inert default (nothing happens, none, false), so a
// host overrides only what it answers.
#pragma once

#include "player/display/DisplayRoleTypes.h"

namespace player {

class HitHost {
 public:
  virtual ~HitHost() = default;

  // The clip events the timeline's classic script object handles, with
  // those of the class the timeline reports for the clip.
  virtual uint32_t timelineClipEvents(ScriptThread* /*timeline*/) { return 0; }

  // A variable of the timeline's classic script object (undefined, 2, when
  // missing), and the display object a classic "hitArea" variable holds.
  virtual uintptr_t lookupTimelineVariable(ScriptThread* /*timeline*/, const char* /*name*/) {
    return kNoName;
  }
  // A flag script wrote on the display object itself ("tabEnabled",
  // "tabChildren" ...), kNoName when none was written; read before the
  // timeline's variable, which a node placed on its parent's timeline
  // shares with its parent, and which a node without a timeline (the
  // stage) lacks.
  virtual uintptr_t lookupObjectFlag(SObject* /*object*/, const char* /*name*/) { return kNoName; }
  virtual SObject* classicHitArea(ScriptThread* /*timeline*/) { return nullptr; }

  // A character of the movie's dictionary by id, or none; a field made
  // outside the tree gets its editor set up.
  virtual CharacterDefinition* movieCharacter(ScriptPlayer* /*movie*/, uint16_t /*id*/) { return nullptr; }
  virtual void setUpTextField(SObject* /*field*/) {}

  // Collecting hits: stores the script object in the script array under
  // the decimal text of the index.
  virtual void storeCollectedHit(uintptr_t /*array*/, int32_t /*index*/, gc::RCObject* /*object*/) {}

  // Classic values for script: a string made for the effective movie
  // version, a boolean, and a new array of a surface's filters (empty
  // without a surface).
  virtual uintptr_t classicString(const char* /*text*/) { return kNoName; }
  virtual uintptr_t classicBoolean(bool /*value*/) { return kNoName; }
  virtual uintptr_t newFilterArray(coreplayer::Surface* /*surface*/) { return kNoName; }
};

}  // namespace player
