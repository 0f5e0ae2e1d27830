// The runtime's holder of its one player: SWFPlayer, the abstract holder,
// and MacSWFPlayer, this platform's, which holds the host player (the
// headless driver of the player assembly) and through it the platform
// globals and the platform player. The globals and the player are made
// when the root content loads, since the assembly makes them from the root
// movie; until then both answers are null.
//
// Invariant: the holder outlives everything the player was given; its
// destruction takes the player, the globals and the heap down in the
// assembly's order.
#pragma once

#include <memory>

class CorePlayer;
namespace player {
class DrawHost;
class ZVGlobals;
}  // namespace player
namespace shell {
class ApplicationTeardown;
}
namespace host {
class HeadlessHostPlayer;
struct ShellLoop;
}  // namespace host

namespace runtime {

// How the movie player's host player runs.
struct MoviePlayerOptions {
  bool realtime = false;             // the frame clock's thread asks for the ticks
  player::DrawHost* draw = nullptr;  // none: the builders that read the movie
  // The application shell's loop the player runs on (none: the host
  // player's own ticks); it outlives the movie player.
  const host::ShellLoop* shell = nullptr;
};

class SWFPlayer {
 public:
  virtual ~SWFPlayer() = default;
  // The platform player (null before the root content loads and after
  // the shutdown).
  virtual CorePlayer* getPlayer() = 0;
  virtual player::ZVGlobals* getGlobals() = 0;
  // Shuts the platform player down with its globals and heap.
  virtual void shutdownPlayer() = 0;
};

class MacSWFPlayer final : public SWFPlayer {
 public:
  // exitHandler: the runtime's run-once teardown, which the application's
  // exit and the host's termination share; it outlives the movie player.
  MacSWFPlayer(bool debuggerMode, const MoviePlayerOptions& options, shell::ApplicationTeardown& exitHandler);
  ~MacSWFPlayer() override;

  CorePlayer* getPlayer() override;
  player::ZVGlobals* getGlobals() override;
  void shutdownPlayer() override;

  // The host player (null after the shutdown).
  host::HeadlessHostPlayer* hostPlayer() const { return m_hostPlayer.get(); }
  bool debuggerMode() const { return m_debuggerMode; }

 private:
  bool m_debuggerMode;
  std::unique_ptr<host::HeadlessHostPlayer> m_hostPlayer;
};

}  // namespace runtime
