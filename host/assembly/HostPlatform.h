// The globals' platform of the assembled player.
#pragma once

#include <functional>

#include "player/runtime/ZVGlobals.h"
#include "textfields/Marigel.h"

namespace host {

// The globals' platform: ready at once, no files, no oem.cfg. The file
// managers answer null until issue 205 gives the assembly the files service
// over the application container. The platform player is the assembly's
// (its maker, given before the first createPlayer); the wake-up for worker
// messages is the driver's loop's (none: nothing wakes, the ticks drain).
class HostPlatform : public player::ZVGlobalsPlatform,
                     public platform::FileManagerFactory,
                     public player::ASyncHost {
 public:
  using PlayerMaker = std::function<CorePlayer*(player::ZVGlobals&, gc::GC*)>;

  HostPlatform(player::PlayerClock& clock, player::ASyncHost* wake) : m_clock(clock), m_wake(wake) {}
  void setPlayerMaker(PlayerMaker maker) { m_makePlayer = std::move(maker); }
  void platformSetUp(player::ZVGlobals& globals) override { globals.platformReady = true; }
  void platformTearDown(player::ZVGlobals&) override {}
  player::CoreFileManager* createTemporaryFileManager() override { return nullptr; }  // issue 205
  CorePlayer* constructPlayer(player::ZVGlobals& globals, gc::GC* collector, bool) override {
    return m_makePlayer ? m_makePlayer(globals, collector) : nullptr;
  }
  player::CoreFileManager* createFileManager() override { return nullptr; }  // issue 205
  void destroyFileManager(player::CoreFileManager*) override {}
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
  PlayerMaker m_makePlayer;
  GlyphHost m_glyphHost{m_clock};
};

}  // namespace host
