// DisplayListSeam: a timeline's display seam over a DisplayList, so the
// placement, move and removal tags of a movie change the tree under the
// timeline's parent node and SetBackgroundColor reaches the list. It tells
// FreeCharacter which records the list still holds.
//
// Invariant: the list and the parent node outlive the seam; a timeline's
// parent is the stage root unless a derived seam answers another.
#pragma once

#include <cstdint>

#include "player/display/DisplayRoles.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/CharacterUse.h"
#include "player/movie/MovieServices.h"

namespace player {

// SetTabIndex: the first child of the parent at the depth, in the order of
// its child list, gets the tab index; none there: nothing happens.
inline void setTabIndexAtDepth(SObject* parent, int32_t depth, int32_t index) {
  for (SObject* child = parent ? parent->firstChild() : nullptr; child; child = child->nextSibling()) {
    if (child->depth() != depth) continue;
    child->setTabIndex(index);
    return;
  }
}

class DisplayListSeam : public MovieDisplaySeam {
 public:
  // The priority a movie's SetBackgroundColor tag sets the colour with.
  static constexpr int32_t kTagBackgroundPriority = 1;

  // The host names the placements (its name atoms).
  DisplayListSeam(DisplayList& list, SObject* stageRoot, DisplayRoles& host)
      : m_list(list), m_stageRoot(stageRoot), m_host(host) {}

  void placeObject(ScriptThread* timeline, const PlaceObjectRecord& record) override {
    m_list.placeObject(parentOf(timeline), record);
  }
  void moveObject(ScriptThread* timeline, const PlaceObjectRecord& record) override {
    m_list.moveObject(parentOf(timeline), record);
  }
  void removeObjectAtDepth(ScriptThread* timeline, int32_t depth) override {
    m_list.removeObjectAtDepth(parentOf(timeline), depth);
  }
  // The tag's 0xRRGGBB becomes the list's opaque colour word at the tags'
  // priority, so the first SetBackgroundColor shown wins and later ones
  // (another frame's, a replayed frame's) leave the colour alone.
  void setBackgroundColor(ScriptThread*, uint32_t rgb) override {
    m_list.setBackgroundColor(0xFF000000u | rgb, kTagBackgroundPriority);
  }
  void setTabIndex(ScriptThread* timeline, int32_t depth, int32_t index) override {
    setTabIndexAtDepth(parentOf(timeline), depth, index);
  }
  // A text field defined without outlines: the list's device-font mark.
  void setDeviceFontMark(ScriptThread*) override { m_list.m_deviceTextFlags[0] = 1; }
  // The focused text field is remembered across the replay.
  void beginRebuild(ScriptThread* timeline) override {
    DisplayList::saveTextFocus(&m_list.m_savedTextFocus, &m_host);
    m_list.pushBuildTarget(parentOf(timeline));
  }
  void finishRebuild(ScriptThread*) override {
    m_list.finishRebuild();
    DisplayList::clearTextFocus(&m_list.m_savedTextFocus);
  }
  uintptr_t nameAtom(const char* text) override { return m_host.treeRole().nameAtom(text); }
  // The whole tree from the list's root draws the record, or a button
  // tracker keeps it to know the tracked button's next node.
  bool displayTreeUsesCharacter(ScriptThread*, const CharacterDefinition* record) override {
    if (!m_list.root()) return false;
    for (bool secondary : {false, true}) {
      if (m_list.tracker(secondary).character == record) return true;
    }
    return player::displayTreeUsesCharacter(m_list.root(), record);
  }

 protected:
  // The node the timeline's placements go under.
  virtual SObject* parentOf(ScriptThread*) { return m_stageRoot; }

 private:
  DisplayList& m_list;
  SObject* m_stageRoot;
  DisplayRoles& m_host;
};

}  // namespace player
