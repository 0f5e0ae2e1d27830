// The player assembly: one running player made from its parts, the parts
// the host's drivers share. From a movie's bytes it makes the heap and the
// collector (marking incrementally), the globals with their platform, the
// movie and its seams, the services the player calls for its movies and
// display list, the display roles wired to the floors that answer them,
// the script core with its relay, the interval service, the classic
// request side and the platform player; a driver gives it the clock, the
// run loop's timers, the system window, the device screen, the sink of the
// rendered frames and the launcher of desktop URLs, and runs the loop: the
// headless driver on a virtual clock (host/HeadlessHostPlayer.h), a
// windowed one on the window's.
//
// Invariant: one assembly lives at a time (it owns the process's collected
// heap); what the driver gives outlives it; the teardown takes the parts
// down in the order the collector needs (player, list, globals, collector,
// heap; the text services go after the collector, before the heap).
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/display/ZVStandaloneViewController.h"
#include "player/display/PlayerNeighbours.h"
#include "services/files/ZVFileManager.h"

namespace host {
class TextEditController;
}
namespace gc {
class GC;
class GCClock;
class RCObject;
}  // namespace gc
class CorePlayer;
namespace coreplayer {
struct DeviceScreenProfile;
class View;
class WindowPlatform;
}  // namespace coreplayer
namespace net {
class LocalConnectionSegments;
}
namespace player {
class ASyncHost;
class SoundStarter;
class DisplayList;
class DrawHost;
class PlayerClock;
class PlayerScriptEvents;
class ScriptThread;
class SecurityContext;
class SObject;
}  // namespace player
namespace shell {
class AlertHost;
class ApplicationTeardown;
class FrameTimerHost;
class PlistValue;
class RunLoop;
class RunLoopTimers;
class SystemWindow;
class UrlLauncher;
class ZVWindowPlatform;
}  // namespace shell
namespace velmora {
struct AotAbcDescriptor;
}
namespace cts {
class CoreServicesSlot;
}
namespace platform::audio {
class AudioOutput;
}
namespace media {
class CoreSoundMix;
}

namespace host {

class FrameSink;
class WindowFrameSinks;
class ZVPlayer;
class ZVStageView;
class RuntimeCallout;

// What the layers that the assembly does not run would answer for the
// movie it plays (the player's neighbours).
using PlayerNeighbours = player::PlayerNeighbours;

// A key record: pressed or released, its key code, the character it
// types (0 for none) and its location on the keyboard.
struct KeyRecord {
  bool down = true;
  uint32_t keyCode = 0;
  uint32_t charCode = 0;
  uint32_t keyLocation = 0;
};

// What a driver gives the assembly; each outlives it.
struct AssemblyDriver {
  player::PlayerClock* clock = nullptr;
  shell::RunLoopTimers* timers = nullptr;
  shell::SystemWindow* window = nullptr;
  const coreplayer::DeviceScreenProfile* screen = nullptr;
  FrameSink* frames = nullptr;
  shell::UrlLauncher* urls = nullptr;  // where desktop URLs (browser, mail) go
  // The application's run-once teardown, which the application's exit and
  // the host's termination share (none: the assembly's own, which quits).
  shell::ApplicationTeardown* teardown = nullptr;
  // Where the application's error alerts show, on the timers (none: no
  // alert is shown).
  shell::AlertHost* alerts = nullptr;
  // The application controller's frame timer (none: the frame clock's
  // thread asks for ticks, or the driver ticks by itself).
  shell::FrameTimerHost* frameTimer = nullptr;
  // The run loop of the platform player's network timer (none: no timer).
  shell::RunLoop* loop = nullptr;
  // Where worker messages wake the main thread (none: the ticks drain).
  player::ASyncHost* wake = nullptr;
  // The rendering engine asked for: 1 software, 2 OpenGL ES (which falls
  // back to 1 when its context cannot be made).
  int32_t renderingEngineType = 1;
  // The application's Info dictionary, whose keys the hardware engine
  // reads (none: no keys).
  const shell::PlistValue* info = nullptr;
  // The process's local-connection areas, which every player of the
  // process shares (none: the assembly's own, so its player meets only
  // itself). It outlives the assembly.
  net::LocalConnectionSegments* localAreas = nullptr;
  // The clock moves only when the driver steps it (a headless run): work
  // the player hands to its own workers (file loads and saves) is waited
  // for at its steps, so it ends at the same virtual time on any machine.
  bool clockIsVirtual = false;
};

// The application's files as the runtime gives them.
struct ApplicationFiles {
  // The container whose folders every file manager of the player answers
  // (none: a scratch container of the player's own, gone with it).
  std::optional<services::FileContainer> container;
  // The folders "app:/" and "app-storage:/" name, absolute native paths
  // (empty: such URLs fail), and the embedded movie "app:/initialContent"
  // loads (empty: the application folder's file of that name).
  std::string applicationFolder;
  std::string storageFolder;
  std::span<const uint8_t> embeddedMovie;
  // The application's own folder name (its id, with "." and the publisher
  // id when there is one), which its content's shared objects are kept
  // under (empty: application content keeps none).
  std::string storageName;
  // The folder CameraRoll saves pictures into (empty: the user's pictures
  // folder, $XDG_PICTURES_DIR or $HOME/Pictures).
  std::string albumFolder;
};

// What the caller chooses before load.
struct AssemblyOptions {
  ApplicationFiles files;
  // Builds the display list's objects (none: the builders that read the
  // movie's shapes, morphs and static text).
  player::DrawHost* draw = nullptr;
  PlayerNeighbours* neighbours = nullptr;  // none: the defaults
  // The script side of pointer input (none: the player's script core's).
  player::PlayerScriptEvents* scriptEvents = nullptr;
  // The window platform the application natives ask (none: the shell's,
  // over the driver's window, timers and screen).
  coreplayer::WindowPlatform* windows = nullptr;
  // The compiled blocks a movie's stubs may carry, each stub naming one by
  // digest (none: every stub refused).
  std::vector<const velmora::AotAbcDescriptor*> stubDescriptors;
  FILE* traceLog = nullptr;  // the player's trace (none: nowhere)
  std::string movieUrl;      // none: a local file URL
  // The clock the collector's time slices and pace read, which outlives the
  // assembly (none: the monotonic clock).
  gc::GCClock* heapClock = nullptr;
  // The bytes load is given stay unchanged at their address for the whole
  // run (the program's embedded movie): the movie may read them in place.
  bool contentResident = false;
  // The application descriptor's namespace (none: no application).
  std::optional<std::string> applicationNamespace;
  int32_t quality = 2;  // the stage's quality: anti-aliased at factor 1 << quality
  // The highest version the root movie may have (none: the reader's own).
  std::optional<int32_t> maxRootVersion;
  // The sound output the process's mix plays through, which outlives the
  // assembly (none: no sound output, every sound refused).
  platform::audio::AudioOutput* soundOutput = nullptr;
  // The user's "PPIsAccelerometerMuted" default, which mutes the
  // accelerometer before anything else is asked.
  bool accelerometerMutedByUser = false;
  // The root view's screen and the descriptor's orientation settings (a
  // zero screen: the movie's own stage size with no status bar).
  ZVStandaloneViewController::Settings rootView{false, false, 0, 0, 0};
  // The application controller the root view tells that the stage loaded,
  // which outlives the assembly (none: no one is told).
  shell::ZVAppController* applicationDelegate = nullptr;
  // Where the driver shows the further windows scripts open, which
  // outlives the assembly (none: their frames stay with their lists).
  WindowFrameSinks* windowSinks = nullptr;
};

// The tree the assembly builds: the display list's root is the stage's
// node, which the Stage object is bound to, and the stage's child at depth
// 0 is the root movie's node, which the root timeline drives and the
// document's object is made for. This answers that node (null while the
// list has none).
player::SObject* rootMovieNode(player::DisplayList& list);

class PlayerAssembly {
 public:
  explicit PlayerAssembly(const AssemblyDriver& driver);
  ~PlayerAssembly();
  PlayerAssembly(const PlayerAssembly&) = delete;
  PlayerAssembly& operator=(const PlayerAssembly&) = delete;

  AssemblyOptions& options();
  // The rendering engine asked for (AssemblyDriver's); set before load.
  void setRenderingEngineType(int32_t type);
  // Loads the movie (copied) and makes its player; false with the reason
  // in *error when the movie is refused, as the text that follows the
  // movie's name (" is cut short: ...", ": compressed data is corrupt ...").
  bool load(std::span<const uint8_t> bytes, std::string* error);
  // Makes the player's script core and the root movie's top level (with
  // the stage) now, which the movie's first byte-code block makes
  // otherwise; that block then finds them made. For a driver whose movie
  // runs code from its first frame: the tests' players make them before
  // the play, so a collection stress can leave them out. False before load.
  bool makeScriptWorld();
  // Starts the player's frame clock, for a driver whose ticks it asks for
  // (realtime, or the shell's loop); a root loaded into level 0 later
  // starts it again once the reset stopped it. False before load.
  bool startFrameClock();

  // The header's frame count, or the ShowFrame tags when the header says 0.
  int32_t frameCount() const;
  int32_t width() const;
  int32_t height() const;
  // The root movie's frame interval now (milliseconds; scripts may change it).
  double frameInterval() const;
  // The player and its shown list once loaded (null before, and after a
  // memory abort let the player go).
  ZVPlayer* player() const;
  player::DisplayList* list() const;
  // The stage view that shows the list (null before load).
  ZVStageView* stageView() const;
  // The root view controller, which turns and lays out the stage (null
  // before load).
  ZVStandaloneViewController* rootViewController() const;
  // The native text editor over the player's focused field (null before
  // load and once the player was let go).
  TextEditController* textEditController() const;
  // The collector (null before load, and once an aborted player was let go).
  gc::GC* collector() const;
  // The layout core's services and lock, over the heap and the text
  // fields' device fonts: where the text engine's services are asked for
  // (null before load).
  cts::CoreServicesSlot* textServices() const;
  // The played movie's one security context (null before load).
  player::SecurityContext* movieContext() const;
  // The application natives' window platform: its windows, its exit.
  shell::ZVWindowPlatform& windows();
  // The application runtime the script core's operations ask (none: the
  // base's answers); it outlives the assembly. May be set at any time.
  void setRuntimeCallout(RuntimeCallout* runtime);
  // The player quit on corrupt data, on an fscommand or through the
  // application's exit, or was let go after a memory abort.
  bool quit() const;
  // The sound's turn after each tick: finished channels leave the mix and
  // an output without a device plays what its clock says is due.
  void serviceSound();
  // The process's sound mix (null without a sound output or before load).
  media::CoreSoundMix* soundMix() const;
  // Runs use on the list inside the heap entry; what it presents meanwhile
  // is no frame (nothing before load).
  void inspectList(const std::function<void(player::DisplayList&)>& use);
  // The instance names the player holds (0 before load): generated names
  // go with their nodes.
  size_t instanceNameCount() const;
  // The last frame of each further window a script opened and has not
  // closed, oldest first (a null frame before its first; none before load).
  std::vector<render::Canvas*> windowFrames() const;
  // The view of a further window open, in the same order (null: none).
  coreplayer::View* windowView(size_t window) const;

  struct Parts;

 private:
  // Detaches the player from every part and destroys it (nothing without
  // one): at the teardown, or when the core destroys it after a memory
  // abort. A player that aborted and waits for its destruction is
  // destroyed inside its heap as the core does it; one whose heap is gone
  // is only forgotten.
  void releasePlayer();
  // Clears every part's pointer to the player.
  void forgetPlayer();
  // The text services go before the heap; after a heap that is gone
  // (heapGone) they are left untouched.
  void releaseTextServices(bool heapGone);

  std::unique_ptr<Parts> m_parts;
};

}  // namespace host
