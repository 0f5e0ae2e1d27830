#include "platform/audio/SdlAudioOutput.h"

#include <dlfcn.h>

namespace platform::audio {

namespace {

void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// SDL's ALSA driver loads the ALSA library, whose own error lines (no
// card, no PCM) would reach standard error; its messages are dropped, and
// the failure reaches the caller as SDL's one error text. The library is
// loaded here first (the driver's later load is the same instance) and
// stays loaded; where it is missing there is nothing to quiet.
void quietAlsaMessages() {
  static const bool quieted = [] {
    void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!alsa) return false;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    return setHandler && setHandler(&ignoreAlsaMessage) == 0;
  }();
  static_cast<void>(quieted);
}

}  // namespace

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::open(const sdl::SdlLibrary& sdl, std::string* error) {
  quietAlsaMessages();
  if (!sdl.SDL_WasInit(SDL_INIT_AUDIO) && sdl.SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *error = sdl.SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<SdlAudioOutput> output(new SdlAudioOutput(sdl));
  SDL_AudioSpec want{};
  want.freq = kOutputRate;
  want.format = AUDIO_S16SYS;
  want.channels = kOutputChannels;
  want.samples = 2048;
  want.callback = &SdlAudioOutput::fill;
  want.userdata = output.get();
  SDL_AudioSpec have{};
  output->m_device = sdl.SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (output->m_device == 0) {
    *error = sdl.SDL_GetError();
    sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  output->m_pump = std::thread([o = output.get()] { o->pumpLoop(); });
  sdl.SDL_PauseAudioDevice(output->m_device, 0);
  return output;
}

SdlAudioOutput::~SdlAudioOutput() {
  if (m_device == 0) return;             // open failed: it cleaned up
  m_sdl.SDL_CloseAudioDevice(m_device);  // no callback runs after it returns
  {
    std::lock_guard hold(m_wakeLock);
    m_quit = true;
  }
  m_wake.notify_one();
  if (m_pump.joinable()) m_pump.join();
  m_sdl.SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// SDL's real-time thread: renders and wakes the pump, nothing more.
void SdlAudioOutput::fill(void* self, uint8_t* stream, int len) {
  auto* output = static_cast<SdlAudioOutput*>(self);
  output->render(reinterpret_cast<int16_t*>(stream), len / kBytesPerFrame);
  {
    std::lock_guard hold(output->m_wakeLock);
    output->m_pending = true;
  }
  output->m_wake.notify_one();
}

void SdlAudioOutput::pumpLoop() {
  std::unique_lock hold(m_wakeLock);
  while (!m_quit) {
    m_wake.wait(hold, [&] { return m_pending || m_quit; });
    m_pending = false;
    hold.unlock();
    deliverDone();
    hold.lock();
  }
}

}  // namespace platform::audio
