// The movie's sound tags on the process's sound mix: `MixMovieSound` is the
// movie seam's sound part over a `media::CoreSoundMix`, and
// `SoundFormatChannel` the mix channel of a movie sound (a sound character
// or a started channel's format), which the display list's starter uses as
// well. The lock is the mix's sound lock.
//
// Invariant: a movie channel handed to the mix is held by the mix channel
// made for it until that channel goes; stopping the movie channel stops its
// mix channel. The sound record the mix channel plays is its own copy of
// the format's fields, so a channel outlives nothing of the caller's but
// the samples (a movie's sounds are stopped before its bytes go). A channel
// a classic Sound started (its event sound, or its sound load's stream)
// carries that Sound's link and reports its completion.
#pragma once

#include <cstdint>

#include "media/mix/CoreSoundMix.h"
#include "media/mix/StreamSoundPlayer.h"
#include "player/movie/ClassicSoundLink.h"
#include "player/movie/MovieServices.h"
#include "player/movie/PlayerRecords.h"
#include "player/movie/SParser.h"

namespace player {

class CSoundChannel;

// A stream's audio message as a timeline is fed it.
struct StreamAudioMessage : media::StreamAudioMessage {};

// A mix channel over a movie sound's format, owning the sound record. It
// is its own timeline role, naming the movie that started it (an identity
// only, null for none), so stopping a movie's content finds it.
class SoundFormatChannel : public media::CSoundChannel, public media::SoundMixTimeline {
 public:
  SoundFormatChannel(media::SoundMixPlayer* player, const StreamFormat& format, const void* owner,
                     const void* movie = nullptr);
  // The SOUNDINFO record's points, loops, sync flags and envelope.
  void applySoundInfo(const SoundInfo& info);
  const void* movie() const override { return m_movie; }
  // The link of the classic Sound that started the channel (an event sound,
  // or a sound load's stream): the pass writes its position there, and the
  // channel's end is reported so that the Sound hears of it.
  void setClassicLink(std::shared_ptr<ClassicSoundLink> link);

 private:
  media::SoundData m_sound;
  const void* m_movie;
  std::shared_ptr<ClassicSoundLink> m_link;
};

class MixMovieSound final : public MovieSoundSeam {
 public:
  MixMovieSound(media::CoreSoundMix& mix, media::SoundMixPlayer& player) : m_mix(mix), m_player(player) {}
  void lock() override;
  void unlock() override;
  // Event sounds and timelines' streams: a stream's mix channel becomes the
  // movie channel's decoder control and pulls it as its fill.
  bool addChannel(CSoundChannel* channel, int32_t movieVersion) override;
  void stopChannel(CSoundChannel* channel) override;
  // The mix channel playing a movie channel, or null (call under the lock).
  media::CSoundChannel* mixChannelOf(const CSoundChannel* channel) const;
  // Network stream audio fed to a timeline plays through a stream sound
  // player on the host's speakers (none without a stream host).
  void setStreamHost(media::StreamSoundHost* host) { m_streamHost = host; }
  StreamAudioPlayer* createStreamAudioPlayer(StreamAudioSource* source) override;
  // The classic side's links of the Sound objects that start event sounds
  // (none: such a sound plays without one).
  void setClassicLinks(ClassicSoundLinks* links) { m_classicLinks = links; }

 private:
  media::CoreSoundMix& m_mix;
  media::SoundMixPlayer& m_player;
  media::StreamSoundHost* m_streamHost = nullptr;
  ClassicSoundLinks* m_classicLinks = nullptr;
};

}  // namespace player
