// ClassicSoundHost: the player as the classic Sound natives (id 500,
// SoundNatives.cpp) reach it: the global sound transform, the root and
// target timelines with their security contexts, the process's sound mix
// (starting and stopping a timeline's sounds), the movies of the private
// levels that loaded sound files live in, and the checks and start of a
// sound load. The base is a player without sound: a neutral global
// transform that is stored but plays nothing, no timelines, no private
// movies, every URL refused.
//
// Invariant: called on the player's thread inside a core entry; every
// timeline, movie and context it answers is live for the rest of the call.
#pragma once

#include <cstdint>
#include <memory>

#include "media/sound/SoundConversion.h"

namespace player {
class ScriptPlayer;
class ScriptThread;
class SecurityContext;
}  // namespace player

namespace classic {

class ScriptObject;

class ClassicSoundHost {
 public:
  ClassicSoundHost() : m_cell(std::make_shared<ClassicSoundHost*>(this)) {}
  virtual ~ClassicSoundHost() { *m_cell = nullptr; }
  ClassicSoundHost(const ClassicSoundHost&) = delete;
  ClassicSoundHost& operator=(const ClassicSoundHost&) = delete;
  // The cell the Sound records keep: this host, null once it is gone.
  const std::shared_ptr<ClassicSoundHost*>& cell() const { return m_cell; }

  // The player's own transform, which every sound without a target hears.
  virtual media::SoundXform globalTransform() { return m_global; }
  virtual void setGlobalTransform(const media::SoundXform& transform) { m_global = transform; }

  // The root movie's timeline (null: none), and the timeline a target path
  // names from the calling timeline, only when the running code may reach
  // it (null otherwise).
  virtual player::ScriptThread* rootTimeline() { return nullptr; }
  virtual player::ScriptThread* findTargetTimeline(const char* /*path*/, player::ScriptThread* /*from*/) {
    return nullptr;
  }
  // The running code's context, the root movie's, and that of a timeline's
  // classic object (null: none); whether the first may reach the second.
  virtual player::SecurityContext* currentContext() { return nullptr; }
  virtual player::SecurityContext* rootContext() { return nullptr; }
  virtual player::SecurityContext* timelineContext(player::ScriptThread* /*timeline*/) { return nullptr; }
  virtual bool mayAccess(player::SecurityContext* /*from*/, player::SecurityContext* /*to*/) { return true; }

  // The sound mix. Every sound of the mix; the sounds of a timeline's movie
  // (all of them, or those of the exported name, compared without case);
  // an event sound of the timeline's movie for the sound object.
  virtual void stopAllSounds() {}
  virtual void stopTimelineSounds(player::ScriptThread* /*timeline*/, const char* /*exportName*/) {}
  virtual void startEventSound(player::ScriptThread* /*timeline*/, ScriptObject* /*sound*/, int32_t /*id*/,
                               double /*seconds*/, int32_t /*loops*/) {}
  // Whether a playing sound belongs to content the context may not reach.
  virtual bool hasInaccessibleSounds(player::SecurityContext* /*context*/) { return false; }

  // The movie of a private level (null: none), and its release: its
  // timeline stops, with its streaming sound, and its content goes (a
  // level without a movie: nothing).
  virtual player::ScriptPlayer* privateMovie(int32_t /*level*/) { return nullptr; }
  virtual void releasePrivateMovie(int32_t /*level*/) {}
  // The next number of the player's private-movie counter.
  virtual int32_t takePrivateLevel() { return m_nextPrivateLevel++; }
  // The protocol class of a sound URL for the running code (1: allowed).
  virtual int32_t classifySoundUrl(const char* /*url*/) { return 0; }
  // Starts loading the URL into the private level for the sound object
  // with the request flags, once the policy decision allows it when asked
  // for one; false when no load started.
  virtual bool startSoundLoad(const char* /*url*/, ScriptObject* /*sound*/, int32_t /*level*/,
                              uint32_t /*requestFlags*/, bool /*policyCheck*/) {
    return false;
  }

 private:
  std::shared_ptr<ClassicSoundHost*> m_cell;
  media::SoundXform m_global;
  int32_t m_nextPrivateLevel = 0;
};

}  // namespace classic
