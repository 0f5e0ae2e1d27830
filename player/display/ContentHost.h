// ContentHost: what the content of display objects asks (text lines, drawing commands,
// buttons, 3D matrices): windows for timelines, the font engine's lock,
// pre-render registration, anti-aliasing settings, a button's sound and
// colour data, the sound mix and the drawing host.
// Every operation has an inert default (nothing happens, none, false), so a
// host overrides only what it answers.
#pragma once

#include "player/display/DisplayRoleTypes.h"

namespace player {

class ContentHost {
 public:
  virtual ~ContentHost() = default;

  // Attaches a timeline to the window of a display list (no new script object).
  virtual void attachTimelineToWindow(ScriptThread* /*timeline*/, DisplayList* /*list*/) {}

  // The font engine's lock, held while a glyph outline is loaded.
  virtual void lockFontEngine() {}
  virtual void unlockFontEngine() {}
  virtual void textLineFreeRenderData(SObject* /*line*/) {}

  // The old 3D matrix object of a node keeps a copy of the node's matrix.
  virtual void detachMatrix3D(gc::RCObject* /*matrix3D*/, SObject* /*object*/) {}

  // Adds the node to (or removes it from) the pre-render registry of its
  // display list, or of the player's main list when it is on none.
  virtual void registerPreRender(SObject* /*object*/, bool /*add*/) {}

  // The anti-aliasing settings of a text object's character.
  virtual DisplayPart* makeCSMSettings(SObject* /*object*/) { return nullptr; }

  // A classic button's DefineButtonSound and DefineButtonCxform data after
  // the button id (empty: the movie gave none).
  virtual std::span<const uint8_t> buttonSoundData(const CharacterDefinition* /*button*/) { return {}; }
  virtual std::span<const uint8_t> buttonCxformData(const CharacterDefinition* /*button*/) { return {}; }

  // What button sounds start through (channels of the sound mix); none: they
  // play nowhere.
  virtual SoundStarter* soundMix() { return nullptr; }

  // What drawing asks of the player (DrawState.h); none: inert.
  virtual DrawHost* drawHost() { return nullptr; }
};

}  // namespace player
