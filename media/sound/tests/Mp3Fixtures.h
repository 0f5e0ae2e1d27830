// What the MP3 decoders' tests share: files that ffmpeg's libmp3lame
// encodes, frames of silence made by hand, the guard that lets libmad decode
// a sound's last frame, and a decode loop that feeds as the front end does.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "media/sound/Mp3StreamDecoder.h"
#include "media/sound/tests/SoundScratch.h"

namespace media::test {

// A tone of two partials on the left, another on the right, 1.2 s long.
inline void encodeMp3(const Scratch& scratch, const std::string& name, int32_t rate, int32_t channels,
                      const char* bitRate) {
  scratch.run(
      "ffmpeg -v error -f lavfi -i "
      "'aevalsrc=0.5*sin(2*PI*440*t)|0.4*sin(2*PI*697*t)+0.1*sin(2*PI*3100*t):d=1.2' -ar " +
      std::to_string(rate) + " -ac " + std::to_string(channels) + " -c:a libmp3lame -b:a " + bitRate +
      " -write_xing 0 -id3v2_version 0 " + name);
}

// The bytes after a sound's last frame that let libmad decode it: the start
// of a further header, cut short.
inline const Bytes kGuard = {0xFF, 0xFB, 0x90, 0x00, 0, 0, 0, 0};

struct Decoded {
  std::vector<int16_t> samples;
  int32_t sampleRate = 0, channels = 0, lastStatus = -1;
};

// Decodes `data` as the front end does: decode until more input is needed,
// then feed the next piece (`pieces` gives their sizes in turn, 0 = all).
inline Decoded decodeInPieces(Mp3StreamDecoder& decoder, const Bytes& data,
                              const std::vector<size_t>& pieces) {
  Decoded result;
  std::vector<uint8_t> pcm(10240);
  size_t at = 0, piece = 0;
  for (int32_t guard = 0; guard < 1000000; ++guard) {
    int32_t bytes = 0, rate = 0, channels = 0;
    const int32_t status = decoder.decode(pcm.data(), int32_t(pcm.size()), &bytes, &rate, &channels);
    result.lastStatus = status;
    if (rate) result.sampleRate = rate;
    if (channels) result.channels = channels;
    if (status == Mp3StreamDecoder::kDecoded) {
      const size_t start = result.samples.size();
      result.samples.resize(start + size_t(bytes) / 2);
      std::memcpy(result.samples.data() + start, pcm.data(), size_t(bytes));
      continue;
    }
    if (status != Mp3StreamDecoder::kNeedInput || at >= data.size()) break;
    size_t length = pieces.empty() ? data.size() - at : pieces[piece++ % pieces.size()];
    length = std::min(length, data.size() - at);
    if (decoder.feed(int32_t(length), data.data() + at) != int32_t(length)) break;
    at += length;
  }
  return result;
}

inline Decoded decodeWhole(const Bytes& data) {
  Mp3StreamDecoder decoder;
  decoder.reset();
  return decodeInPieces(decoder, data, {});
}

inline Bytes withGuard(Bytes data) {
  data.insert(data.end(), kGuard.begin(), kGuard.end());
  return data;
}

// MPEG-1 layer III frames of silence: 128 kbit/s at 44.1 kHz, 417 bytes, no
// main data (a side information of zeros decodes to zero samples).
inline Bytes silentFrame(uint8_t mode) {
  Bytes frame(417, 0);
  frame[0] = 0xFF;
  frame[1] = 0xFB;
  frame[2] = 0x90;
  frame[3] = mode;
  return frame;
}

inline Bytes frames(int32_t count, uint8_t mode = 0x00) {
  Bytes out;
  for (int32_t i = 0; i < count; ++i) {
    const Bytes frame = silentFrame(mode);
    out.insert(out.end(), frame.begin(), frame.end());
  }
  return out;
}

}  // namespace media::test
