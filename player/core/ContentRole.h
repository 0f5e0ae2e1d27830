// ContentRole: the content role of a player: the layout core's lock, taken
// while a DefineFont4 glyph outline loads (none given: outlines load
// unlocked; a thread that already holds it, laying out, loads under its
// hold), the render data of text lines and the anti-aliasing settings of
// text objects (as the text layers given make them), the data the small
// button tags noted, the mix button sounds start on (the neighbours' when
// they give one, else the process mix's) and the objects' draw host.
#pragma once

#include <algorithm>
#include <span>

#include "player/display/ContentHost.h"
#include "player/display/PlayerNeighbours.h"
#include "player/movie/ScriptPlayer.h"
#include "text/engine/services/CoreLock.h"

namespace player {

class ContentRole final : public ContentHost {
 public:
  // What a text layer does to a node: frees a text line's render data,
  // makes a text object's settings from its character's CSM record.
  using LineRelease = void (*)(SObject* line);
  using SettingsMaker = DisplayPart* (*)(SObject* object);

  explicit ContentRole(PlayerNeighbours& neighbours) : m_neighbours(neighbours) {}
  ContentRole(const ContentRole&) = delete;
  ContentRole& operator=(const ContentRole&) = delete;

  void setFontEngineLock(cts::CoreLock* lock) { m_fontEngineLock = lock; }
  void lockFontEngine() override {
    if (m_fontEngineLock && !m_fontEngineLock->heldByCurrentThread())
      cts::coreLock(*m_fontEngineLock, m_fontEngineLocked, false);
  }
  void unlockFontEngine() override {
    if (m_fontEngineLock) cts::coreUnlock(*m_fontEngineLock, m_fontEngineLocked);
  }
  void textLineFreeRenderData(SObject* line) override {
    if (releaseLine) releaseLine(line);
  }
  DisplayPart* makeCSMSettings(SObject* object) override {
    return makeSettings ? makeSettings(object) : nullptr;
  }
  std::span<const uint8_t> buttonSoundData(const CharacterDefinition* button) override {
    return tagSpan(button, &CharacterTagData::buttonSound);
  }
  std::span<const uint8_t> buttonCxformData(const CharacterDefinition* button) override {
    return tagSpan(button, &CharacterTagData::buttonCxform);
  }
  SoundStarter* soundMix() override {
    SoundStarter* neighbours = m_neighbours.soundMix();
    return neighbours ? neighbours : soundStarter;
  }
  DrawHost* drawHost() override { return draw; }

  LineRelease releaseLine = nullptr;     // none: lines keep nothing to free
  SettingsMaker makeSettings = nullptr;  // none: no settings
  SoundStarter* soundStarter = nullptr;  // the process mix's starter
  DrawHost* draw = nullptr;              // none: the inert one

 private:
  // The data a small tag (DefineButtonSound, DefineButtonCxform) noted for the button.
  static std::span<const uint8_t> tagSpan(const CharacterDefinition* button,
                                          CharacterTagData::Span CharacterTagData::*field) {
    if (!button || !button->movie) return {};
    const CharacterTagData* data = button->movie->findTagData(button->id);
    if (!data || !(data->*field).data) return {};
    return {(data->*field).data, size_t(std::max(0, (data->*field).length))};
  }

  PlayerNeighbours& m_neighbours;
  cts::CoreLock* m_fontEngineLock = nullptr;
  bool m_fontEngineLocked = false;
};

}  // namespace player
