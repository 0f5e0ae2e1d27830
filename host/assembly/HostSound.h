// HostSound: the assembled player's side of the process's sound mix. It is
// the movie's sound seam from the movie's making on and hands the seam's
// calls to the mix's movie sound once the globals have made the mix (the
// movie is made before the globals); it is the mix's player of those
// channels, the button sounds' starter on the same mix, and the sound
// classes' way to the mix (their sound seams). The channels the mix
// finishes wait in the player's sound for the tick that raises their
// completions.
//
// Invariant: attached between the globals' making of the mix and their
// teardown (`detach` comes first), so no call reaches a deleted mix; while
// detached every call answers as a player without sound output.
#pragma once

#include <functional>
#include <optional>
#include <span>

#include "binding/media/SoundSeams.h"
#include "media/mix/SoundMixRoles.h"
#include "media/mix/StreamSoundPlayer.h"
#include "platform/audio/AudioOutput.h"
#include "player/core/MixPlayerSound.h"
#include "player/display/SoundStarter.h"
#include "player/movie/MixMovieSound.h"
#include "player/movie/MovieServices.h"
#include "player/core/PlayerClock.h"

namespace host {

class HostSound final : public player::MovieSoundSeam,
                        public media::SoundMixPlayer,
                        public media::StreamSoundHost,
                        public velmora::SoundSeams {
 public:
  // The clock and the output of network stream audio's speakers (none: a
  // timeline fed stream audio plays none).
  void setStreamOutput(player::PlayerClock* clock, platform::audio::AudioOutput* output) {
    m_clock = clock;
    m_output = output;
  }
  void attach(media::CoreSoundMix& mix);
  void detach();
  media::CoreSoundMix* mix() const { return m_mix; }
  // The button sounds' starter (null while detached).
  player::SoundStarter* starter() { return m_starter ? &*m_starter : nullptr; }
  // The main thread's turn after a tick: finished channels leave the mix.
  void service();
  // The player's sound operations and the stream timelines its frame clock
  // follows (no sound while detached).
  player::MixPlayerSound& playerSound() { return m_playerSound; }

  void lock() override;
  void unlock() override;
  bool addChannel(player::CSoundChannel* channel, int32_t movieVersion) override;
  void stopChannel(player::CSoundChannel* channel) override;

  // A finished channel waits, with the mix's reference, for the player's
  // tick to raise its completion.
  void queueFinishedSound(media::CSoundChannel* channel) override;

  media::CoreSoundMix* soundMix() override { return m_mix; }
  media::SoundMixPlayer* mixPlayer() override { return this; }
  // The player's global transform: set under the mix's sound lock, read by
  // the mixing pass under it.
  media::SoundXform globalTransform() override { return m_globalTransform; }
  void setGlobalTransform(const media::SoundXform& transform) override;
  media::SoundXform globalSoundTransform() const override { return m_globalTransform; }

  // The ID3 bytes of a classic sound load go to the reader the classic
  // side sets (none: dropped), until it clears it.
  using Id3Reader = std::function<void(player::ScriptSoundObject*, std::span<const uint8_t>, int32_t)>;
  void setId3Reader(Id3Reader reader) { m_id3Reader = std::move(reader); }
  void offerId3(player::ScriptSoundObject* sound, std::span<const uint8_t> bytes, int32_t phase) override {
    if (m_id3Reader && sound) m_id3Reader(sound, bytes, phase);
  }
  // The end of a classic sound load goes to the classic side's handler
  // (none: dropped), until it clears it.
  using LoadEnd = std::function<void(player::ScriptSoundObject*, bool)>;
  void setSoundLoadEnd(LoadEnd end) { m_loadEnd = std::move(end); }
  void soundLoadFinished(player::ScriptSoundObject* sound, bool success) override {
    if (m_loadEnd && sound) m_loadEnd(sound, success);
  }

  // The classic side's links of the Sound objects that start event sounds,
  // which the movie's channels carry and the player's completions read
  // (none: classic Sounds hear nothing of their channels).
  void setClassicLinks(player::ClassicSoundLinks* links);

  player::StreamAudioPlayer* createStreamAudioPlayer(player::StreamAudioSource* source) override;
  uint32_t nowMilliseconds() const override;
  std::unique_ptr<media::PlatformSpeakerBase> makeSpeaker(media::StreamSoundPlayer& owner) override;

 private:
  media::CoreSoundMix* m_mix = nullptr;
  media::SoundXform m_globalTransform;
  player::PlayerClock* m_clock = nullptr;
  platform::audio::AudioOutput* m_output = nullptr;
  std::optional<player::MixMovieSound> m_movieSound;
  std::optional<player::MixSoundStarter> m_starter;
  player::MixPlayerSound m_playerSound{*this};
  player::ClassicSoundLinks* m_classicLinks = nullptr;
  Id3Reader m_id3Reader;
  LoadEnd m_loadEnd;
};

}  // namespace host
