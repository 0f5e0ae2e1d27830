// The headless host player: the headless driver of the player assembly
// (host/assembly/PlayerAssembly.h), which loads one movie from its bytes;
// the driver plays it tick by tick on a virtual clock (or, with realtime, on
// the player's frame-clock thread), drives its window (the unseen system
// window the window platform shows, its run loop and the stage view over
// it) and keeps each frame rendered into pixels in memory; it takes mouse,
// touch and gesture records at stage points and key records as a view
// hands them on.
// The plumo program writes those frames as PNGs; the tests' headless player
// wraps it.
//
// Invariant: one host player lives at a time (it owns the process's
// collected heap); frames are counted in the order the player renders them,
// and the same movie always gives the same pixels.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/assembly/PlayerAssembly.h"
#include "player/core/MouseEventKind.h"

class CorePlayer;
namespace coreplayer {
class WindowPlatform;
}
namespace player {
class DisplayList;
class DrawHost;
class PlayerScriptEvents;
struct GestureInfo;
struct TouchEventInfo;
}  // namespace player
namespace render {
class Canvas;
}
namespace shell {
class ApplicationTeardown;
class FrameTimerHost;
class HeadlessAlertHost;
class PlistValue;
class RunLoop;
class ZVWindowPlatform;
}  // namespace shell
namespace player {
class ASyncHost;
class PlayerClock;
}  // namespace player
namespace velmora {
struct AotAbcDescriptor;
}

namespace host {

// The application shell's loop a host player runs on (host/shell): its
// clock is the player's, its timers are the window platform's and the
// network timer's, the controller owns the frame timer and wakes the loop
// for worker messages. Each outlives the host player.
struct ShellLoop {
  shell::RunLoop* loop = nullptr;
  player::PlayerClock* clock = nullptr;
  shell::FrameTimerHost* frameTimer = nullptr;
  player::ASyncHost* wake = nullptr;
  int32_t renderingEngineType = 1;          // 2: OpenGL ES when its context can be made
  const shell::PlistValue* info = nullptr;  // the application's Info dictionary (none: no keys)
  // The loop's clock is virtual (a headless run): the player's file
  // workers are waited for at its ticks.
  bool clockIsVirtual = false;
};

class HeadlessHostPlayer {
 public:
  // realtime: the frame-clock thread asks for the ticks; draw builds the
  // display list's objects (none: the builders that read the movie's
  // shapes, morphs and static text); neighbours answer for the script
  // engines and the sound output (none: the defaults); teardown is the
  // application's run-once teardown, which outlives the player (none: the
  // player's own, which quits).
  explicit HeadlessHostPlayer(bool realtime = false, player::DrawHost* draw = nullptr,
                              PlayerNeighbours* neighbours = nullptr,
                              shell::ApplicationTeardown* teardown = nullptr);
  // On the shell's loop: the frame timer starts when the movie loads, and
  // the loop's passes play the ticks (tick and playFrame are not used).
  HeadlessHostPlayer(const ShellLoop& shell, player::DrawHost* draw, shell::ApplicationTeardown* teardown);
  ~HeadlessHostPlayer();
  HeadlessHostPlayer(const HeadlessHostPlayer&) = delete;
  HeadlessHostPlayer& operator=(const HeadlessHostPlayer&) = delete;

  // The anti-alias factor the display list draws at: 1, 2 or 4 (the default,
  // high quality). Set before load.
  void setAntialiasFactor(int32_t factor);
  // The rendering engine: 1 software (the default), 2 OpenGL ES, which
  // falls back to 1 where its context cannot be made. Set before load.
  void setRenderingEngine(int32_t type);
  // Loads the movie (copied) and starts its player; false with the reason
  // in *error when the movie is refused, as the text that follows the
  // movie's name.
  bool load(std::span<const uint8_t> bytes, std::string* error);
  // Makes the player's script core and the root movie's top level now,
  // as the movie's first byte-code block would (false before load).
  bool makeScriptWorld();
  // The header's frame count, or the ShowFrame tags when the header says 0.
  int32_t frameCount() const;
  // The header's milliseconds a frame.
  double frameInterval() const;
  int32_t width() const;
  int32_t height() const;

  // Plays one tick (renders the frame when it is due); false when the
  // realtime clock asked for none within a second.
  bool tick();
  // Ticks until the next frame is rendered, at most tickLimit times; false
  // when the player quit, the realtime clock asked for no tick, or no frame
  // came within the limit.
  bool playFrame(int64_t tickLimit = 100);
  // Frames rendered so far, and the ticks played (by tick).
  int32_t renderedFrames() const;
  int64_t ticks() const;
  // The player quit on corrupt data, on an fscommand or through the
  // application's exit.
  bool quit() const;
  // The last rendered frame (premultiplied 32-bit pixels); valid until the
  // next tick.
  render::Canvas* frame() const;
  // Whether a frame presented since the last call redrew any rectangle;
  // when none did, the canvas holds the pixels it held then.
  bool takeFrameRedrawn();
  // Called with each frame as it is presented (none: nothing).
  void setFrameObserver(std::function<void(render::Canvas&)> observer);
  // Also given each frame with the rectangles it redrew (none: nothing);
  // it outlives the player's frames.
  void setFrameSink(FrameSink* sink);
  // The script side of pointer input the player is made with (none: the
  // player's script core, whose display objects hear the mouse as
  // MouseEvents). Set before load; it outlives the player.
  void setScriptEvents(player::PlayerScriptEvents* events);
  // The compiled blocks whose stubs a movie's byte-code tags may carry
  // (none: every stub is refused, the error reported, and the movie plays
  // on without script). setStubDescriptor makes the list that one block;
  // addStubDescriptor appends one, whose classes may extend those of the
  // blocks before it (a test block over the application's). Set before
  // load; they outlive the player.
  void setStubDescriptor(const velmora::AotAbcDescriptor* descriptor);
  void addStubDescriptor(const velmora::AotAbcDescriptor* descriptor);
  // The sound output the process's mix plays through, pumped after each
  // tick. On the virtual (or realtime) clock it is a null sink from the
  // start; on the shell's loop there is none until one is given. Set
  // before load.
  void setSoundOutput(std::unique_ptr<platform::audio::AudioOutput> output);
  // A sink on the player's clock: the null sink, or (a path given) one that
  // writes what it plays to a WAV file; false when the file cannot be made.
  bool playSoundInto(const std::string& wavPath);
  media::CoreSoundMix* soundMix() const;
  // Where the player's trace goes, script errors' reports among it (none:
  // nowhere). Set before load; it stays open while the player lives.
  void setTraceLog(FILE* log);
  // The clock the collector's time slices and pace read, which outlives the
  // player (none: the monotonic clock). Set before load.
  void setHeapClock(gc::GCClock* clock);
  // The application's error alerts shown so far (each also written on the
  // standard error stream).
  const shell::HeadlessAlertHost& alerts() const;
  // The URL the movie is played from, which decides its security context
  // and so its sandbox (none: a local file URL). Set before load.
  void setMovieUrl(const std::string& url);
  // Whether the bytes load is given stay unchanged at their address for the
  // whole run, so that the movie may read them in place (default: no).
  void setContentResident(bool resident);
  // The namespace of the application descriptor when the movie plays as an
  // application (none: it is not one). It names the runtime version the
  // application was written for, which sets the API version the movie's
  // code runs under before the movie's header lowers it. Set before load.
  void setApplicationNamespace(const std::string& namespaceURI);
  // The user's "PPIsAccelerometerMuted" default, before load.
  void setAccelerometerMutedByUser(bool muted);
  // The application's container, its "app:/" and "app-storage:/" folders
  // and its embedded movie (none: a scratch container of the player's own
  // and no application URLs). Set before load.
  void setApplicationFiles(const ApplicationFiles& files);
  // The highest version the root movie may have (none: the movie reader's
  // own limit). Set before load.
  void setMaxRootVersion(int32_t version);
  // The application runtime that the script core asks for permissions,
  // the application's records and its URLs (none: grant, record and map
  // nothing); it outlives the player. May be set at any time.
  void setRuntimeCallout(RuntimeCallout* runtime);
  // The application natives' window platform (its windows and exit).
  shell::ZVWindowPlatform& windows();
  // The window platform the application natives ask (none: the shell's).
  // Set before load; it outlives the player.
  void setWindowPlatform(coreplayer::WindowPlatform* windows);
  // Pointer input at a stage point (twips) through the player's view, as
  // its input drain delivers it: the clip events, the classic listeners,
  // button tracking and focus, then the player's events: a move (always
  // delivered, even to the same point), a press or a release; other kinds
  // do nothing. True when something changed.
  bool mouseInput(player::MouseEventKind kind, int32_t x, int32_t y);
  // The same through the view of a further window open (its index in
  // windowFrames' order), to that window's stage; false without one.
  bool windowMouseInput(size_t window, player::MouseEventKind kind, int32_t x, int32_t y);
  // Asks the platform window that shows a further window open (its index)
  // to close, as its system window's close does; false without one.
  bool closeWindow(size_t window);
  // Where further windows are shown (none: nowhere); set before load, it
  // outlives the player.
  void setWindowSinks(WindowFrameSinks* sinks);
  // A key through the view: a press is its key down and key-press step
  // (focus navigation among them), a release its key up. The key becomes
  // the player's last key record (under the movie's security context),
  // then "keyDown" or "keyUp" goes to the object with the keyboard focus,
  // or to the stage while none has it; an update that a listener asked
  // for (updateAfterEvent) is rendered once, at once. True when something
  // changed.
  bool keyInput(const KeyRecord& key);
  bool touchInput(const player::TouchEventInfo& touch);
  bool gestureInput(const player::GestureInfo& gesture);
  // Moves the virtual clock without a tick (nothing in realtime).
  void advanceTime(double milliseconds);
  // The root view's screen and the descriptor's orientation settings (a
  // zero screen: the movie's own stage size with no status bar). Set
  // before load.
  void setRootViewSettings(const ZVStandaloneViewController::Settings& settings);
  // The application controller the root view tells, when it is first
  // shown, that the stage has loaded (it takes the launch image away). Set
  // before load.
  void setApplicationDelegate(shell::ZVAppController* delegate);
  // The root view controller once loaded (null before): device turns go
  // to it, and it turns the stage in two halves on the loop's timers.
  ZVStandaloneViewController* rootViewController() const;
  // The native text editor once loaded (null before): the window's text
  // events go to it while it is bound.
  TextEditController* textEditController() const;
  // The platform player once loaded (null before).
  ZVPlayer* hostPlayer() const;
  // The assembly's text services slot once loaded (null before).
  cts::CoreServicesSlot* textServices() const;
  // The stage view that shows the player's stage and queues the touches
  // of the window on the player (null before load).
  ZVStageView* stageView() const;
  // Runs use on the player inside its heap entry (nothing before load).
  void usePlayer(const std::function<void(CorePlayer&)>& use);

  // Runs use on the shown display list inside the player's heap entry
  // (nothing before load); whatever the list presents meanwhile is no
  // frame: the last frame, its canvas and the count stay as they were.
  void inspectStage(const std::function<void(player::DisplayList&)>& use);
  // The instance names the player holds.
  size_t instanceNameCount() const;
  // The last frame of each further window open, oldest first (null before
  // its first frame).
  std::vector<render::Canvas*> windowFrames() const;

  struct Parts;

 private:
  // Runs fn(host player, shown list) inside the heap entry; false before load.
  template <class Fn>
  bool withInput(Fn&& fn);

  std::unique_ptr<Parts> m_parts;
};

}  // namespace host
