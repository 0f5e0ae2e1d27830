// The process's one SDL audio device (44,100 Hz, stereo, AUDIO_S16SYS,
// 2,048-frame periods) under every audio queue: SDL's real-time callback
// only renders (copies from the queues' buffers); the done callbacks run on
// a pump thread of the output's own, woken after each period.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/audio/AudioOutput.h"
#include "platform/sdl/SdlLibrary.h"

namespace platform::audio {

class SdlAudioOutput final : public AudioOutput {
 public:
  // Opens the default device through sdl, which outlives the output; null
  // with SDL's message in *error when there is none (the caller falls back
  // to a null sink).
  static std::unique_ptr<SdlAudioOutput> open(const sdl::SdlLibrary& sdl, std::string* error);
  ~SdlAudioOutput() override;

 private:
  explicit SdlAudioOutput(const sdl::SdlLibrary& sdl) : m_sdl(sdl) {}
  static void fill(void* self, uint8_t* stream, int len);
  void pumpLoop();

  const sdl::SdlLibrary& m_sdl;
  uint32_t m_device = 0;
  std::mutex m_wakeLock;
  std::condition_variable m_wake;
  bool m_pending = false;
  bool m_quit = false;
  std::thread m_pump;
};

}  // namespace platform::audio
