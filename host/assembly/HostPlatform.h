// The globals' platform of the assembled player.
#pragma once

#include "player/runtime/ZVGlobals.h"
#include "textfields/Marigel.h"

namespace host {

// The globals' platform: ready at once, no files, no oem.cfg. The file
// managers and the player constructor answer null until issue 205 gives the
// assembly the files service over the application container.
class HostPlatform : public player::ZVGlobalsPlatform,
                     public platform::FileManagerFactory,
                     public player::ASyncHost {
 public:
  explicit HostPlatform(player::PlayerClock& clock) : m_clock(clock) {}
  void platformSetUp(player::ZVGlobals& globals) override { globals.platformReady = true; }
  void platformTearDown(player::ZVGlobals&) override {}
  player::CoreFileManager* createTemporaryFileManager() override { return nullptr; }
  CorePlayer* constructPlayer(player::ZVGlobals&, gc::GC*, bool) override { return nullptr; }
  player::CoreFileManager* createFileManager() override { return nullptr; }
  void destroyFileManager(player::CoreFileManager*) override {}
  void wakeMainThreadForMessages(player::NetworkASync*) override {}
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
  GlyphHost m_glyphHost{m_clock};
};

}  // namespace host
