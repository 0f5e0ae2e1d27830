// StreamSoundOutput: where one stream's audio is heard. Buffered audio
// plays through a sound channel in the process's mix, filled from the
// playback buffer; unbuffered audio that no timeline takes plays through
// the sound player of the environment's sound host. The stream's sound
// transform applies to both.
//
// Threads: the receive thread queues unbuffered audio under the stream's
// audio consumers' lock; everything else runs on the main thread. The
// channel's fill is the playback buffer's (StreamSoundOutput.cpp), on the
// sound thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/messages/TCMessage.h"
#include "media/mix/SampleAccessRecord.h"
#include "media/mix/StreamSoundPlayer.h"
#include "media/sound/SoundConversion.h"

namespace net {

class NetStream;

class StreamSoundOutput {
 public:
  // Without a sound host the unbuffered audio stays silent.
  StreamSoundOutput(NetStream& stream, media::StreamSoundHost* host);
  StreamSoundOutput(const StreamSoundOutput&) = delete;
  StreamSoundOutput& operator=(const StreamSoundOutput&) = delete;

  // The stream's five-number sound transform (volume and the four pans),
  // kept, and handed to the channel when there is one or it opens.
  void setSoundTransform(const int32_t values[5]);
  const media::SoundXform* soundTransform() const { return m_transform.get(); }

  // --- The channel of buffered audio ---
  // A channel filled from the playback buffer, added to the mix; a
  // refusing mix leaves the stream silent with its queued audio dropped.
  // Nothing when a channel exists.
  void openSoundChannel();
  // The per-tick pass of the channel.
  void manageSoundChannel();

  // --- The sound player of unbuffered audio ---
  // The player; null without a sound host.
  media::StreamSoundPlayer* player() const { return m_player.get(); }
  // A received message waits for the main thread's pass, unless nothing
  // would hear it (no player, no audio consumer). The caller holds the
  // audio consumers' lock.
  void queueUnbuffered(std::unique_ptr<TCMessage> message);
  // What the receive thread queued goes, in order, to the audio consumers
  // (each timeline's stream sound), or without any to the player.
  void playUnbufferedAudio();
  // The player's position in stream milliseconds, or kNoStreamTime while
  // it plays nothing.
  uint32_t playerPosition();
  // The milliseconds the player holds queued (0 without one).
  uint32_t playerQueuedMs();
  // What the player still holds goes (the stream left buffered play).
  void flushPlayer();
  // The stream closes: nothing queued plays, the player goes.
  void close();

 private:
  // The sample-access record the channel shares with the other channels of
  // the connection's URL (the player's table's), set to the stream's audio
  // sample access; a stream a peer carries, or one without a table, has a
  // record of its own. A stream without a server has none: no server
  // grants it anything, and its owner's access alone decides.
  std::shared_ptr<media::SampleAccessRecord> sampleAccessRecord() const;

  NetStream& m_stream;
  std::unique_ptr<media::SoundXform> m_transform;
  // Oldest first, under the audio consumers' lock.
  std::vector<std::unique_ptr<TCMessage>> m_unbufferedAudio;
  std::unique_ptr<media::StreamSoundPlayer> m_player;
};

}  // namespace net
