// MixPlayerSound: the player's sound operations on the process's sound mix
// (the player core's `PlayerSoundMix`). It starts the player's pending
// channels, resumes them after a pause, stops the player's or one movie's
// sounds, and tells the frame clock where each timeline's streaming sound
// stands, so that a timeline with a stream follows its sound.
//
// Invariant: the frame clock's records of stream timelines are made here
// when a timeline's stream channel starts and listed in the player's stream
// list; a record leaves that list before it is freed (unless the player
// was forgotten first), and a timeline always removes its record before it
// goes (its stream stops first). While no mix
// is attached every answer is that of a player without sound output.
// A finished channel's classic Sound is the one its link names, and the
// positions the mix wrote reach the Sounds before any completion is raised.
#pragma once

#include <memory>
#include <vector>

#include "media/mix/CoreSoundMix.h"
#include "player/core/PlayerSoundMix.h"
#include "player/movie/MixMovieSound.h"

namespace player {

class ScriptThread;

class MixPlayerSound final : public PlayerSoundMix {
 public:
  // player: the mix's identity of this player's channels.
  explicit MixPlayerSound(const media::SoundMixPlayer& player) : m_player(player) {}

  void attach(media::CoreSoundMix& mix, MixMovieSound& movieSound);
  // Also gives up the finished channels not yet raised (inside the heap
  // their script objects live on).
  void detach();
  // The player's lists whose stream list holds the records: they are
  // listed in it now. Null forgets the lists without touching them (they
  // go with their player); the records are kept.
  void setSoundLists(PlayerSoundLists* lists);

  // A timeline's stream channel started or stopped.
  void addStreamTimeline(ScriptThread* timeline);
  void removeStreamTimeline(ScriptThread* timeline);
  // The frame clock's record of a timeline, or null.
  ListedScriptThread* streamRecord(const ScriptThread* timeline) const;

  bool exists() override { return m_mix != nullptr; }
  bool outputOpen() override { return m_mix && m_mix->isOutputRunning(); }
  // The player's channels waiting for their sound's format start.
  void serviceChannels() override;
  StreamSoundState streamState(ListedScriptThread* record) override;
  StreamPosition streamPosition(ListedScriptThread* record) override;
  void resumeChannels() override { resume(); }
  // The output opens again for the player's channels after a pause.
  void resume();
  void stopPlayerSounds() override;
  void stopMovieSounds(ScriptPlayer* movie) override;

  // A channel the mix reaped finished, with the mix's reference, which is
  // the list's until the completion has been raised (main thread).
  void queueFinished(media::CSoundChannel* channel);
  void passFinishedChannels(PlayerSoundLists& lists) override;
  uintptr_t classicSoundObject(FinishedSound* sound) override;
  gc::RCObject* scriptChannelObject(FinishedSound* sound) override;
  // The classic side's links of the Sounds that start event sounds (none:
  // no channel reports to a classic Sound).
  void setClassicLinks(ClassicSoundLinks* links) { m_classicLinks = links; }
  void releaseScriptChannelObject(FinishedSound* sound) override;
  void releaseChannel(FinishedSound* sound) override;

  MixPlayerSound(const MixPlayerSound&) = delete;
  MixPlayerSound& operator=(const MixPlayerSound&) = delete;
  ~MixPlayerSound() override;

 private:
  // A finished channel as the player's list holds it.
  struct FinishedChannel : FinishedSound {
    media::CSoundChannel* channel = nullptr;
    bool passed = false;  // on the player's list
  };
  static media::CSoundChannel* channelOf(FinishedSound* sound) {
    return static_cast<FinishedChannel*>(sound)->channel;
  }

  struct StreamRecord : ListedScriptThread {
    ScriptThread* timeline = nullptr;
  };
  ScriptThread* timelineOf(const ListedScriptThread* record) const;
  // The mix channel of the timeline's stream, or null (under the lock).
  media::CSoundChannel* streamChannel(const ScriptThread& timeline) const;

  const media::SoundMixPlayer& m_player;
  media::CoreSoundMix* m_mix = nullptr;
  MixMovieSound* m_movieSound = nullptr;
  PlayerSoundLists* m_soundLists = nullptr;
  ClassicSoundLinks* m_classicLinks = nullptr;
  std::vector<std::unique_ptr<StreamRecord>> m_records;
  std::vector<std::unique_ptr<FinishedChannel>> m_finished;
};

}  // namespace player
