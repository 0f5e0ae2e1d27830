// The globals' platform of the assembled player.
#pragma once

#include <functional>

#include "host/shell/PlatformConfiguration.h"
#include "media/mix/PlatformSoundMix.h"
#include "platform/sockets/SystemProxySettings.h"
#include "player/core/PlayerClock.h"
#include "player/runtime/ZVGlobals.h"
#include "services/files/ZVFileManager.h"
#include "textfields/Marigel.h"

namespace host {

// The globals' platform. Its set-up starts the proxy monitor, makes the
// host's virtual globals (no sensors), takes the timer base (the first
// start only moves it), reads "oem.cfg" from the application directory and
// records that directory, then marks the globals ready; its teardown
// deletes the virtual globals, so a start and teardown leave nothing
// behind. Every file manager it makes, the globals', the workers' and the
// short-lived ones, is services/files' over the application's container.
// The platform player is the assembly's (its maker, given before the first
// createPlayer); the wake-up for worker
// messages is the driver's loop's (none: nothing wakes, the ticks drain).
class HostPlatform : public player::ZVGlobalsPlatform,
                     public platform::FileManagerFactory,
                     public player::ASyncHost {
 public:
  using PlayerMaker = std::function<player::ListedPlayer*(player::ZVGlobals&, gc::GC*)>;

  // The proxy settings outlive every transport that looks one up; the
  // platform's set-up reads them once.
  HostPlatform(player::PlayerClock& clock, player::ASyncHost* wake, services::FileContainer container,
               net::SystemProxySettings& proxies)
      : m_clock(clock), m_wake(wake), m_files(std::move(container)), m_proxies(proxies) {}
  void setPlayerMaker(PlayerMaker maker) { m_makePlayer = std::move(maker); }
  // The output the process's mix plays through (none: no mix is made).
  void setSoundOutput(platform::audio::AudioOutput* output) { m_soundOutput = output; }
  // The user's "PPIsAccelerometerMuted" default, which the next start
  // hands to the virtual globals.
  void setAccelerometerMutedByUser(bool muted) { m_accelerometerMutedByUser = muted; }
  // The globals between start and teardown, else null.
  player::ZVGlobals* globals() const { return m_globals; }
  void platformSetUp(player::ZVGlobals& globals) override;
  void platformTearDown(player::ZVGlobals& globals) override;
  player::CoreFileManager* createTemporaryFileManager() override { return m_files.createFileManager(); }
  player::ListedPlayer* constructPlayer(player::ZVGlobals& globals, gc::GC* collector, bool) override {
    return m_makePlayer ? m_makePlayer(globals, collector) : nullptr;
  }
  player::CoreFileManager* createFileManager() override { return m_files.createFileManager(); }
  void destroyFileManager(player::CoreFileManager* manager) override { m_files.destroyFileManager(manager); }
  void wakeMainThreadForMessages(player::NetworkASync* target) override {
    if (m_wake) m_wake->wakeMainThreadForMessages(target);
  }
  int32_t timerMilliseconds() override { return m_clock.milliseconds(); }
  // The process glyph renderer: its cache work under the globals' lock, its
  // ages by the player's clock.
  marigel::Marigel* makeMarigel(player::ZVGlobals& globals, int32_t movieVersion) override {
    m_glyphHost.globals = &globals;
    return new text::Marigel(&m_glyphHost, movieVersion);
  }
  // The mix under the globals' lock, its clock the player's.
  media::CoreSoundMix* makeSoundMix(player::ZVGlobals& globals) override {
    if (!m_soundOutput) return nullptr;
    return new media::PlatformSoundMix(globals.lock(), *m_soundOutput,
                                       [&clock = m_clock] { return int64_t(clock.milliseconds()); });
  }

 private:
  struct GlyphHost final : text::Marigel::Host {
    explicit GlyphHost(player::PlayerClock& c) : clock(c) {}
    void lock() override { platform::enterCriticalSection(globals->lock()); }
    void unlock() override { platform::leaveCriticalSection(globals->lock()); }
    uint32_t clockMilliseconds() override { return uint32_t(clock.milliseconds()); }
    player::PlayerClock& clock;
    player::ZVGlobals* globals = nullptr;
  };
  player::PlayerClock& m_clock;
  player::ASyncHost* m_wake;
  platform::audio::AudioOutput* m_soundOutput = nullptr;
  PlayerMaker m_makePlayer;
  services::ZVFileManagerFactory m_files;
  GlyphHost m_glyphHost{m_clock};
  net::SystemProxySettings& m_proxies;
  player::ZVGlobals* m_globals = nullptr;
  bool m_accelerometerMutedByUser = false;
};

}  // namespace host
