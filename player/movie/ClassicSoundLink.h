// ClassicSoundLink: what a mix channel that a classic Sound object started
// keeps of that object: the play position the mixing pass writes (44,100 Hz
// frames from the sound's start), never the object itself, so the pass
// never reaches the heap. ClassicSoundLinks is the classic layer's side,
// which the host hands to the movie's sound (a link for each event sound a
// Sound starts) and to the player's sound (the copies of the positions and
// the object a finished channel reports its completion to); it keeps each
// object by a weak handle beside the link.
//
// Invariant: the pass only stores and adds to the atomic position and sets
// the moved flag; every ClassicSoundLinks operation runs on the main thread
// inside a core entry.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "media/mix/SoundMixRoles.h"

namespace player {

// The classic layer's Sound object; the movie reader only passes it on.
class ScriptSoundObject;

class ClassicSoundLink final : public media::ClassicSoundHandle {
 public:
  explicit ClassicSoundLink(int32_t position) : m_position(position) {}
  // pass
  void setSoundPosition(int32_t position) override {
    m_position.store(position, std::memory_order_relaxed);
    m_moved.store(true, std::memory_order_release);
  }
  void advanceSoundPosition(int32_t frames) override {
    m_position.fetch_add(frames, std::memory_order_relaxed);
    m_moved.store(true, std::memory_order_release);
  }
  // Main thread: the position when the pass moved it since the last take.
  bool takeMove(int32_t* position) {
    if (!m_moved.exchange(false, std::memory_order_acquire)) return false;
    *position = m_position.load(std::memory_order_relaxed);
    return true;
  }

 private:
  std::atomic<int32_t> m_position;
  std::atomic<bool> m_moved{false};
};

class ClassicSoundLinks {
 public:
  // A link for an event sound the Sound object (an identity) starts, from
  // the object's present position; null: none.
  virtual std::shared_ptr<ClassicSoundLink> linkSound(ScriptSoundObject* sound) = 0;
  // The positions the pass moved reach their objects' sound words; the
  // links no channel holds any more are let go after their last copy.
  virtual void copySoundPositions() = 0;
  // The classic object word of the link's Sound after its last position
  // was copied; 0 once the object was collected or for a link not made here.
  virtual uintptr_t soundObject(ClassicSoundLink& link) = 0;

 protected:
  ~ClassicSoundLinks() = default;
};

}  // namespace player
