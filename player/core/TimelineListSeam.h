// The movies' display seam of a player with one shown list: a timeline's
// tags place, move and remove under the node the timeline drives (its
// sprite's, a level's or the root movie's: SpriteTimelines::nodeOf), the
// stage's root for a timeline that drives none.
//
// Invariant: the movie is made before the player makes its list, so until
// the list is attached the tags place nothing and only the background
// colour and the device-font mark are kept, for the list made later; the
// list outlives its attachment.
#pragma once

#include <cstdint>
#include <optional>

#include "player/core/DisplayListPlacements.h"
#include "player/core/SpriteTimelines.h"

namespace player {

class TimelineListSeam final : public MovieDisplaySeam {
 public:
  // The list shown: its root movie's node, the roles that name its
  // placements and the timelines that place into it.
  // A device-font mark that the movie's definitions set before is handed
  // to the list.
  void attach(DisplayList& list, SObject* stageRoot, DisplayRoles& host, SpriteTimelines& timelines) {
    m_seam.emplace(list, stageRoot, host, timelines);
    if (m_deviceFontMark) m_seam->setDeviceFontMark(nullptr);
  }
  void detach() { m_seam.reset(); }
  // The movie's background colour, 0xRRGGBB: the first tag's (white until
  // a tag sets one), and the priority to give it to the list made later
  // (the tags' once a tag set it, none before).
  uint32_t background() const { return m_background; }
  int32_t backgroundPriority() const {
    return m_backgroundSet ? DisplayListSeam::kTagBackgroundPriority : -1;
  }

  void setBackgroundColor(ScriptThread* timeline, uint32_t rgb) override {
    if (!m_backgroundSet) m_background = rgb & 0xffffff;
    m_backgroundSet = true;
    if (m_seam) m_seam->setBackgroundColor(timeline, rgb & 0xffffff);
  }
  void setTabIndex(ScriptThread* timeline, int32_t depth, int32_t index) override {
    if (m_seam) m_seam->setTabIndex(timeline, depth, index);
  }
  void setDeviceFontMark(ScriptThread* timeline) override {
    m_deviceFontMark = true;
    if (m_seam) m_seam->setDeviceFontMark(timeline);
  }
  void placeObject(ScriptThread* timeline, const PlaceObjectRecord& record) override {
    if (m_seam) m_seam->placeObject(timeline, record);
  }
  void moveObject(ScriptThread* timeline, const PlaceObjectRecord& record) override {
    if (m_seam) m_seam->moveObject(timeline, record);
  }
  void removeObjectAtDepth(ScriptThread* timeline, int32_t depth) override {
    if (m_seam) m_seam->removeObjectAtDepth(timeline, depth);
  }
  void beginRebuild(ScriptThread* timeline) override {
    if (m_seam) m_seam->beginRebuild(timeline);
  }
  void finishRebuild(ScriptThread* timeline) override {
    if (m_seam) m_seam->finishRebuild(timeline);
  }
  uintptr_t nameAtom(const char* text) override { return m_seam ? m_seam->nameAtom(text) : 2; }
  bool displayTreeUsesCharacter(ScriptThread* timeline, const CharacterDefinition* record) override {
    return m_seam && m_seam->displayTreeUsesCharacter(timeline, record);
  }

 private:
  // The list's seam: a timeline places under its own node.
  class ListSeam final : public DisplayListSeam {
   public:
    ListSeam(DisplayList& list, SObject* stageRoot, DisplayRoles& host, SpriteTimelines& timelines)
        : DisplayListSeam(list, stageRoot, host), m_timelines(timelines) {}

   protected:
    SObject* parentOf(ScriptThread* timeline) override {
      SObject* node = m_timelines.nodeOf(timeline);
      return node ? node : DisplayListSeam::parentOf(timeline);
    }

   private:
    SpriteTimelines& m_timelines;
  };

  std::optional<ListSeam> m_seam;
  uint32_t m_background = 0xffffff;
  bool m_backgroundSet = false;
  bool m_deviceFontMark = false;
};

}  // namespace player
