// The player's side of a view's input: the audiences of the pointer that
// the player owns (its clip events, the pointer's dispatch and drag on the
// list the input goes to) and its pause as a gate. A platform player
// derives from it and answers the audiences only it has (the quit command,
// the key and text-field engines, focus navigation, orientation, the
// mouse state it keeps).
//
// Invariant: the input list is the player's display list the view shows,
// or null before the list exists; the player outlives this input.
#pragma once

#include <cstdint>

#include "player/core/CorePlayer.h"
#include "player/core/View.h"

namespace player {

class PlayerViewInput : public coreplayer::ViewInput {
 public:
  explicit PlayerViewInput(CorePlayer& player) : m_player(player) {}

  // The list the drained input goes to.
  void setInputList(DisplayList* list) { m_inputList = list; }
  DisplayList* inputList() const { return m_inputList; }

  // An aborted player is destroyed here; nothing of it is touched after.
  bool coreAborted() override {
    if (!m_player.isMemoryAborted()) return false;
    m_player.destroyAfterMemoryAbort();
    return true;
  }
  bool inputPaused() override { return m_player.paused(); }
  int32_t movieVersion() override { return m_player.movies().movieVersion(m_player.rootPlayer()); }
  bool runClipEvents(uint32_t events, int32_t) override {
    m_player.broadcastClipEvent(events, false);
    return false;
  }
  // A button's press or release is the user's action while it is
  // dispatched (what needs one, a file dialog, may open); moves and
  // rollovers are not.
  bool dispatchMouse(int32_t kind, SPOINT point, int32_t clickCount) override {
    const SavedFlag userEvent = m_player.requests().userEventScope(kind == 3 || kind == 4 || kind >= 6);
    return m_player.pointer().dispatchMouseEvent(m_inputList, kind, point.x, point.y, clickCount, nullptr);
  }
  bool dispatchTouch(const TouchEventInfo& touch) override {
    return m_player.pointer().dispatchTouchEvent(m_inputList, touch, nullptr);
  }
  bool dispatchGesture(const GestureInfo& gesture) override {
    return m_player.pointer().dispatchGestureEvent(m_inputList, gesture, nullptr);
  }
  bool hasDragTarget() override { return m_player.pointer().dragTarget() != nullptr; }
  void updateDrag(SPOINT point) override { m_player.pointer().dragTo(point); }
  void updateTouchDrag(int32_t touchId, SPOINT stagePoint) override {
    m_player.pointer().touchDragTo(touchId, stagePoint);
  }

 private:
  CorePlayer& m_player;
  DisplayList* m_inputList = nullptr;
};

}  // namespace player
