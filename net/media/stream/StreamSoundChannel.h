// StreamSoundChannel: the mix channel that plays a stream's audio. It does
// not hold audio of its own: whenever the mix has played its block it
// pulls the next one from the stream's playback buffer (the buffer's
// fillSoundChannel), which points the channel's sound record (the buffer's
// format record) at the next due message's bytes and sets the block's
// frames, or asks for a block of silence.
//
// Ownership: made by the stream's audio set-up with one reference, the
// buffer's; the mix holds another while the channel is listed. Its decoder
// is usually one of the buffer's cached decoders, which the buffer takes
// back (detaches) before it lets the channel go; any other decoder is the
// channel's own.
#pragma once

#include <cstdint>

#include "media/mix/CSoundChannel.h"

namespace net {

class StreamPlaybackBuffer;

class StreamSoundChannel final : public media::CSoundChannel, public media::SoundStreamFill {
 public:
  StreamSoundChannel(media::SoundMixPlayer* player, const void* securityContext,
                     StreamPlaybackBuffer& buffer);

  // pass: the buffer's fill.
  bool fillChannel(media::CSoundChannel* channel) override;

  StreamPlaybackBuffer& buffer() const { return m_buffer; }

  // A sample count the buffer's counters are aligned to on a format change
  // (0: none; a restart after starvation clears it).
  int32_t alignment = 0;
  // The stream's data ended with this channel's last frame.
  bool finalFrame = false;

 private:
  ~StreamSoundChannel() override = default;
  StreamPlaybackBuffer& m_buffer;
};

}  // namespace net
