// The player assembly. See PlayerAssembly.h.
#include "host/assembly/PlayerAssembly.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "binding/events/ScriptEventRoad.h"
#include "binding/net/PlayerNetConnections.h"
#include "classic/intervals/ClassicIntervalService.h"
#include "host/assembly/RtmfpConfiguration.h"
#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapEntry.h"
#include "host/assembly/ClassicRequestSide.h"
#include "host/assembly/MovieScripts.h"
#include "host/assembly/HostPlatform.h"
#include "host/assembly/ZVPlayer.h"
#include "host/assembly/HostServices.h"
#include "host/assembly/HostSound.h"
#include "host/assembly/HostCoreOperations.h"
#include "host/display/OpenGLESDisplayContext.h"
#include "host/shell/PlatformScreenManager.h"
#include "host/shell/PropertyList.h"
#include "host/shell/ZVAppDescriptor.h"
#include "host/shell/ZVUtilities.h"
#include "media/video/VideoDecompressorFactory.h"
#include "net/media/local/LocalConnectionSegments.h"
#include "net/media/transport/HttpConnectProxy.h"
#include "net/sockets/NetworkDigests.h"
#include "player/core/MovieSide.h"
#include "player/core/PlayerRequests.h"
#include "player/core/ScriptCoreSlot.h"
#include "player/movie/ScriptPlayer.h"
#include "platform/audio/AudioOutput.h"
#include "player/runtime/ZVGlobals.h"

namespace host {

namespace {

// The ShowFrame tags of the root timeline, read over the whole movie; the
// reading position is put back.
int32_t countShowFrames(player::ScriptPlayer& movie) {
  constexpr int32_t kShowFrame = 1;
  const int32_t saved = movie.position();
  movie.setPosition(movie.firstTagPosition);
  int32_t frames = 0;
  for (;;) {
    const int32_t code = movie.readTagHeader(movie.bytesReceived);
    if (code <= 0) break;  // the End, an incomplete or a bad tag
    if (code == kShowFrame) ++frames;
    movie.setPosition(movie.tagEnd());
  }
  movie.setPosition(saved);
  return frames;
}

// Why a movie shorter than its header says was refused: the bytes it
// holds against those its header gives, and the tag they stop in (its
// code and where it begins), or the header they stop in.
std::string cutShortReason(const player::ScriptPlayer& movie) {
  const int64_t end = movie.bytesReceived;
  std::string why = " is cut short: it holds " + std::to_string(end) + " of the " +
                    std::to_string(movie.declaredLength) + " bytes its header gives";
  const uint8_t* bytes = movie.buffer();
  if (!movie.headerParsed || !bytes) return why + ", and stops in its header";
  int64_t at = movie.firstTagPosition;
  for (;;) {
    if (at + 2 > end) return why + ", and stops in the header of the tag at byte " + std::to_string(at);
    const uint32_t word = uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8;
    int64_t body = at + 2, length = word & 0x3F;
    if (length == 0x3F) {
      if (at + 6 > end) return why + ", and stops in the header of the tag at byte " + std::to_string(at);
      length = int64_t(bytes[at + 2]) | int64_t(bytes[at + 3]) << 8 | int64_t(bytes[at + 4]) << 16 |
               int64_t(bytes[at + 5]) << 24;
      body = at + 6;
    }
    if (body + length > end)
      return why + ", and stops in the tag of code " + std::to_string(word >> 6) + " at byte " +
             std::to_string(at) + " (" + std::to_string(length) + " bytes long)";
    at = body + length;
  }
}

// Why the reader refused the root movie, as the text after its name: what
// its first eight bytes or the length they give say is wrong, a corrupt
// compressed body in zlib's words, a cut, or else its plain refusal.
std::string refusalReason(const player::ScriptPlayer& movie, std::span<const uint8_t> file) {
  if (movie.headerByteCount < 8)
    return ": holds only " + std::to_string(movie.headerByteCount) +
           " bytes, fewer than the 8 of a movie's signature, version and length";
  const uint8_t* head = movie.headerBytes;
  if (!player::isMovieSignature(head, 8)) return " is not a SWF movie";
  const uint32_t length =
      uint32_t(head[4]) | uint32_t(head[5]) << 8 | uint32_t(head[6]) << 16 | uint32_t(head[7]) << 24;
  const std::string gives = ": the header gives a length of " + std::to_string(length) + " bytes";
  // The header's own size needs its ninth byte: the file's, or the
  // inflated one of a compressed movie.
  const uint8_t* ninth = nullptr;
  if (head[0] == 'F' && file.size() > 8) ninth = &file[8];
  if (head[0] == 'C' && movie.bytesReceived > 8 && movie.buffer()) ninth = movie.buffer() + 8;
  const int64_t headerSize = ninth ? player::movieHeaderSize(*ninth) : 8;
  if (length < headerSize && movie.loadState != player::kLoadInflateFailed)
    return gives + ", below the header's own size" +
           (ninth ? " of " + std::to_string(headerSize) + " bytes" : std::string());
  if (length > uint32_t(INT32_MAX)) return gives + ", more than a movie may hold";
  if (movie.loadState == player::kLoadInflateFailed) {
    if (movie.inflateError)
      return std::string(": compressed data is corrupt (zlib: ") + movie.inflateError + ")";
    return ": compressed data is corrupt (it inflates to more than the " + std::to_string(length) +
           " bytes its header gives)";
  }
  if (movie.declaredLength > movie.bytesReceived) return cutShortReason(movie);
  return " was refused";
}

// The API version the root movie's code runs under: the one the player
// starts with (an application's from its descriptor), lowered by the root
// header's version to 661 for 9 and below and to 668 from 10, when higher.
int32_t rootApiVersion(int32_t setting, int32_t rootVersion) {
  if (rootVersion <= 0) return setting;
  return std::min(setting, rootVersion <= 9 ? 661 : 668);
}

// What the player's security domains ask of the host by name: an
// application's domain names the folder of its shared objects by the
// application object's second name string, the application's own folder.
class ApplicationSecurityNames final : public player::SecurityHost {
 public:
  std::string storageName;  // empty: application content stores no shared objects
  // The player's requests while it lives: their flags say whether it
  // carries out a user's action (an input event, a menu selection, a
  // request made during one).
  const player::PlayerRequests* requests = nullptr;

  bool userActionInProgress() override { return requests && requests->userActionInProgress(); }
  // The application runtime's URL hooks, when one is given.
  RuntimeCallout* runtime = nullptr;
  std::optional<std::string> resolveUrlFirst(const char* url, const char* base) override {
    return runtime ? runtime->resolveUrlFirst(url, base) : std::nullopt;
  }
  std::optional<std::string> rewriteNavigationUrl(const char* url) override {
    return runtime ? runtime->rewriteNavigationUrl(url) : std::nullopt;
  }

  std::optional<std::string> applicationName(int index) override {
    if (index != 1 || storageName.empty()) return std::nullopt;
    return storageName;
  }
};

// The "[GPU-BLEND]" lines into the player's diagnostic log, while its GPU
// category is on.
class PlayerGpuLog final : public GpuDiagnosticLog {
 public:
  CorePlayer* player = nullptr;
  const player::ZVGlobals* globals = nullptr;

  void writeGpuLine(const char* line) override {
    if (player) player->logDiagnosticMessage("%s", line);
  }
  bool gpuLinesWanted() const override {
    return globals && globals->diagnosticCategoryEnabled(player::kGpuStats);
  }
};

}  // namespace

// Declared in the order they are made; the destructor takes them down in
// the order the collector needs (player, the classic request side, list,
// globals, collector, the classic names, heap).
struct PlayerAssembly::Parts {
  explicit Parts(const AssemblyDriver& d) : driver(d) {
    if (!driver.localAreas) {
      ownAreas = std::make_unique<net::LocalConnectionSegments>();
      driver.localAreas = ownAreas.get();
    }
  }
  // The local-connection areas when the driver gives none: outlives the
  // classic side, whose managers attach to them.
  std::unique_ptr<net::LocalConnectionSegments> ownAreas;
  AssemblyDriver driver;
  AssemblyOptions options;
  velmora::ScriptEventRoad coreEvents;  // the script side of input unless a caller gives one
  // The window platform of the application natives: the device screen,
  // the driver's system window and timers, and the one teardown, which
  // quits the player.
  bool exited = false;
  shell::ApplicationTeardown teardown{[this](int32_t) { exited = true; }};
  shell::ZVWindowPlatform windows{*driver.window, *driver.timers,
                                  driver.teardown ? *driver.teardown : teardown, *driver.screen};
  net::PlayerSha256 digests;
  // The system's HTTP proxy (read once at the globals' set-up) and the
  // CONNECT procedure over it: made before the connections, whose
  // transports look them up on their own threads until the last has
  // ended. The player's proxy-use flag is set: whether a connection may
  // go through the proxy is the script's "proxyType".
  net::SystemProxySettings proxySettings;
  net::HttpConnectProxy connectProxy{proxySettings, true};
  ApplicationSecurityNames securityNames;  // outlives the player's security contexts
  std::unique_ptr<player::MovieSide> side;
  MovieScripts scripts;  // the movie's code seam: outlives the movie
  HostCoreOperations coreOperations;
  classic::ClassicIntervalService intervals;  // outlives the player, which releases it
  // The tick's service of the NetConnections and of the file references'
  // dialogs and transfers.
  velmora::PlayerNetConnections connections;
  player::ScriptCoreSlot scriptCore;
  HostSound sound;                    // the movie's sound seam: outlives the movie
  player::TimelineListSeam listSeam;  // the movie's display seam: outlives the movie
  player::MovieSeams movieSeams;
  std::unique_ptr<player::ScriptPlayer> movie;
  // The decoders of the movie's embedded video (the draw host makes one a video object).
  const media::VideoDecompressorFactory videoFactory{media::VideoDecompressorFactory::builtInMakers()};
  std::unique_ptr<player::MovieDrawHost> movieDraw;  // outlives the list it draws
  std::unique_ptr<HostServices> services;
  gc::GCHeap* heap = nullptr;
  gc::GC* collector = nullptr;
  // The layout core's services: made on the heap, gone before it. When
  // made, their missing-glyph font gets its player font record over the
  // movie's font engine, so text no font maps draws its outline.
  struct FallbackRecord final : cts::CoreServicesListener {
    void servicesMade(cts::CoreServices& made) override {
      if (engine) text::attachFallbackFontRecord(&made, *engine);
    }
    text::CffFontEngine* engine = nullptr;
  } fallbackRecord;
  std::unique_ptr<cts::CoreServicesSlot> textServices;
  std::optional<services::ScratchContainer> scratch;  // outlives the platform's managers
  std::unique_ptr<HostPlatform> platform;
  std::unique_ptr<player::ZVGlobals> globals;
  ZVPlayer* host = nullptr;
  // The hardware engine's property list when the driver gives none (no
  // keys: texture-upload tracking stays off) and its log.
  shell::PlistValue glInfo;
  PlayerGpuLog gpuLog;
  std::unique_ptr<ClassicRequestSide> classic;  // the player's classic request side
  int32_t frames = 0;
  bool frameClockRuns = false;  // the driver had the frame clock started
  bool released = false;        // the player was let go (after a memory abort, or at the teardown)
};

PlayerAssembly::PlayerAssembly(const AssemblyDriver& driver) : m_parts(std::make_unique<Parts>(driver)) {
  m_parts->connections.setNetworkPaths(&m_parts->connectProxy, &m_parts->proxySettings);
  m_parts->connections.setRtmfpSettings(rtmfpSettingsOf(driver.info));
}

PlayerAssembly::~PlayerAssembly() {
  Parts& p = *m_parts;
  releasePlayer();
  if (p.services) gc::heapEnter([&] { p.services->destroyDisplayList(); });
  p.sound.detach();  // the globals delete the mix
  p.globals.reset();
  if (p.heap) {
    // The collector's destruction finalizes every classic object left, and
    // their destructors call the classic names: those go after it.
    const bool heapGone = p.collector && p.collector->heapGone();
    delete p.collector;
    p.classic.reset();
    releaseTextServices(heapGone);
    gc::heapDestroy();
  }
  p.classic.reset();
}

void PlayerAssembly::releaseTextServices(bool heapGone) {
  Parts& p = *m_parts;
  if (!p.textServices) return;
  p.services->display.fieldDevices().setTextServices(nullptr);
  p.coreOperations.text.shareCoreServices(nullptr);
  // Services made on a heap that is gone went with it: nothing of theirs
  // may be touched, so the slot is left as it is.
  if (heapGone && p.textServices->services()) {
    (void)p.textServices.release();
    return;
  }
  if (cts::CoreServices* made = p.textServices->services()) {
    cts::CoreLockScope lock(p.textServices->lock());
    text::detachFallbackFontRecord(made);
  }
  p.textServices.reset();
}

void PlayerAssembly::setRenderingEngineType(int32_t type) { m_parts->driver.renderingEngineType = type; }

void PlayerAssembly::releasePlayer() {
  Parts& p = *m_parts;
  if (!p.host) return;
  p.released = true;
  // The GPU display context goes while the player's GL context is there.
  if (p.services && p.host->glContext()) p.services->setHardwareEngine(nullptr, nullptr, nullptr);
  if (p.collector && p.collector->heapGone()) {
    // The player's memory went with the heap: it is forgotten, not destroyed.
    forgetPlayer();
    p.host = nullptr;
    return;
  }
  // An aborted player is destroyed inside the heap it exhausted, which
  // refuses any other entry; its destroy comes back here through the hook.
  if (p.host->player().runControl().isMemoryAborted()) {
    p.host->player().runControl().destroyAfterMemoryAbort();
    return;
  }
  ZVPlayer* host = std::exchange(p.host, nullptr);
  host->setDestroyHook(nullptr);
  host->stopClock();
  forgetPlayer();
  gc::heapEnter([&] {
    p.services->display.textFields().setVariables(nullptr);
    p.services->classicSide = nullptr;
    p.services->classicNames.detach();
    if (p.classic) p.classic->detach();
    // The globals delete their mix when their last player goes.
    p.services->display.setSoundStarter(nullptr);
    p.sound.detach();
    host->destroy();
    p.intervals.setClassicIntervals(nullptr);
    p.coreOperations.text.release();
    if (p.classic) p.classic->release();
    // After a memory abort the heap goes once this entry is left: what the
    // assembly keeps on it goes in the teardown's order. The collector
    // finalizes what is left while its pages are there, and the text
    // services go after it: the text objects it finalizes free their layout
    // records through them.
    if (p.heap->status.load() == gc::MemoryStatus::Abort) {
      p.services->destroyDisplayList();
      p.services->collector = nullptr;
      delete std::exchange(p.collector, nullptr);
      releaseTextServices(false);
    }
  });
  p.scriptCore.target = nullptr;
  p.coreEvents.input = nullptr;
  p.scripts.detach();
}

void PlayerAssembly::forgetPlayer() {
  Parts& p = *m_parts;
  p.securityNames.requests = nullptr;
  p.connections.attach(nullptr);
  p.services->playerGone();
  p.services->display.setCorePlayer(nullptr);
  p.services->display.setScripts(nullptr);
  p.coreOperations.display.flags = nullptr;
  p.coreOperations.stageNode = nullptr;
  p.coreOperations.sockets = nullptr;
  p.side->corePlayer = nullptr;
  p.sound.playerSound().setSoundLists(nullptr);
}

AssemblyOptions& PlayerAssembly::options() { return m_parts->options; }

void PlayerAssembly::serviceSound() {
  Parts& p = *m_parts;
  p.sound.service();
  if (p.sound.mix() && p.options.soundOutput) p.options.soundOutput->pump();
}

media::CoreSoundMix* PlayerAssembly::soundMix() const { return m_parts->sound.mix(); }

bool PlayerAssembly::load(std::span<const uint8_t> bytes, std::string* error) {
  Parts& p = *m_parts;
  if (p.movie) {
    *error = ": a movie is already loaded";
    return false;
  }
  p.side = std::make_unique<player::MovieSide>(*p.driver.clock);
  p.side->maxRootVersion = p.options.maxRootVersion;
  p.movieSeams.player = p.side.get();
  p.movieSeams.display = &p.listSeam;
  p.movieSeams.code = p.scripts.codeSeam();
  p.movieSeams.sound = &p.sound;
  p.movieSeams.security = p.side.get();
  p.coreOperations.sound = &p.sound;
  p.coreOperations.albumFolder = p.options.files.albumFolder;
  p.side->streamSound = &p.sound.playerSound();
  p.movie = std::make_unique<player::ScriptPlayer>(p.movieSeams);
  player::ScriptPlayer& movie = *p.movie;
  if (!p.options.movieUrl.empty()) movie.url.resolve(p.options.movieUrl.c_str(), nullptr, false);
  p.side->root = &movie;
  // The whole file is there at once: the first frame is looked at now.
  // The movie copies what it keeps, so the caller's bytes are not held,
  // unless they are resident.
  if (p.options.contentResident) movie.pushResidentData(bytes);
  else movie.pushData(bytes.data(), static_cast<int32_t>(bytes.size()));
  if (!p.side->quit && movie.wholeFilePresent()) movie.checkFirstFrame();
  int32_t width = 0, height = 0;
  if (p.side->quit || !p.side->started || !movie.stageSizePixels(&width, &height) ||
      movie.frameInterval <= 0) {
    *error = refusalReason(movie, bytes);
    return false;
  }
  if (!player::isStageSizeAllowed(width, height)) {
    *error = " has a stage of " + std::to_string(width) + " x " + std::to_string(height) +
             " pixels; a stage has 1 to " + std::to_string(player::kStageSideLimit - 1) +
             " pixels a side and at most " + std::to_string(player::kStagePixelLimit) + " in all";
    return false;
  }
  movie.setPosition(movie.firstTagPosition);
  // Some writers leave the header's frame count 0: the ShowFrame tags count then.
  p.frames = movie.frameCount > 0 ? movie.frameCount : countShowFrames(movie);

  p.services = std::make_unique<HostServices>(p.movieSeams, p.options.neighbours, *p.driver.screen);
  HostServices& services = *p.services;
  services.rootMovie = &movie;
  services.side = p.side.get();
  services.listSeam = &p.listSeam;
  services.width = width;
  services.height = height;
  services.quality = p.options.quality;
  services.frames = p.driver.frames;
  services.timers = p.driver.timers;
  services.rootViewSettings = p.options.rootView;
  services.applicationDelegate = p.options.applicationDelegate;
  services.windowSinks = p.options.windowSinks;

  gc::HeapConfig config;
  gc::heapConfigDefaults(config);
  config.clock = p.options.heapClock;
  p.heap = gc::heapCreate(config);
  if (!p.heap) {
    *error = ": no heap";
    return false;
  }
  // The collector marks incrementally, as every player's does: the display
  // list's nodes are collected once nothing reaches them.
  p.collector = new gc::GC(p.heap, gc::kGCModeIncremental);
  services.collector = p.collector;
  services.heap = p.heap;
  // The text fields' device fonts are the layout core's platform fonts.
  p.textServices = std::make_unique<cts::CoreServicesSlot>(p.heap, services.display.fieldDevices().fonts());
  p.fallbackRecord.engine = &p.scripts.fontEngine();
  p.textServices->setListener(&p.fallbackRecord);
  services.display.fieldDevices().setTextServices(p.textServices.get());
  // The text blocks compose their lines in the same slot.
  p.coreOperations.text.shareCoreServices(p.textServices.get());
  // The font natives list the same device fonts and reach the same slot.
  p.coreOperations.fonts = &services.display.fieldDevices();
  if (!p.options.files.container) p.scratch.emplace();
  p.platform = std::make_unique<HostPlatform>(
      *p.driver.clock, p.driver.wake,
      p.options.files.container ? *p.options.files.container : p.scratch->container(), p.proxySettings);
  p.globals = std::make_unique<player::ZVGlobals>(*p.platform, *p.platform, *p.platform);
  if (p.options.soundOutput) {
    p.platform->setSoundOutput(p.options.soundOutput);
    p.sound.setStreamOutput(p.driver.clock, p.options.soundOutput);
    if (media::CoreSoundMix* mix = p.globals->getSoundMix()) {
      p.sound.attach(*mix);
      services.display.setSoundStarter(p.sound.starter());
    }
  }
  if (p.options.traceLog) {
    p.globals->traceOutput = true;
    p.globals->traceLog = p.options.traceLog;
  }
  // Static text of anti-aliasing mode 1 draws through the process glyph renderer.
  auto* glyphs = static_cast<text::Marigel*>(p.globals->getMarigel(movie.movieVersion()));
  services.display.raster().glyphs = glyphs;
  p.movieDraw =
      std::make_unique<velmora::FieldDrawHost>(p.side.get(), glyphs, &services.display.textFields(),
                                               [](render::Canvas* canvas) -> player::IGPUCompositing* {
                                                 return OpenGLESCanvas::compositingCanvas(canvas);
                                               });
  p.movieDraw->setVideoFactory(&p.videoFactory);
  services.display.setDrawHost(p.options.draw ? p.options.draw : p.movieDraw.get());
  player::PlayerSeams seams;
  seams.clock = p.driver.clock;
  seams.movies = &services;
  seams.timelineFrames = &services.display.timelines();
  seams.render = &services.display.playerRender();
  seams.displayLists = &services;
  seams.classicNames = &services.classicNames;
  seams.scriptEvents = p.options.scriptEvents ? p.options.scriptEvents : &p.coreEvents;
  seams.scriptCore = &p.scriptCore;
  seams.intervals = &p.intervals;
  seams.mediaConnections = &p.connections;
  seams.digests = &p.digests;
  seams.soundMix = &p.sound.playerSound();
  seams.windows = p.options.windows ? p.options.windows : &p.windows;
  ZVPlayer::Platform platform;
  platform.screen = &p.windows.screen();
  platform.urls = p.driver.urls;
  platform.files = p.platform.get();
  platform.clockIsVirtual = p.driver.clockIsVirtual;
  platform.applicationRoads.applicationFolder = p.options.files.applicationFolder;
  platform.applicationRoads.storageFolder = p.options.files.storageFolder;
  platform.applicationRoads.embeddedMovie = p.options.files.embeddedMovie;
  platform.frameTimer = p.driver.frameTimer;
  platform.loop = p.driver.loop;
  platform.renderingEngineType = p.driver.renderingEngineType;
  platform.afterTick = [this] { serviceSound(); };
  if (p.driver.alerts && p.driver.timers)
    platform.errorAlert = shell::errorAlertOf(*p.driver.alerts, *p.driver.timers);
  // The platform player comes from the globals' constructPlayer, which
  // makes it inside a heap entry of its own.
  ZVPlayer* made = nullptr;
  p.platform->setPlayerMaker([&](player::ZVGlobals& globals, gc::GC* collector) -> player::ListedPlayer* {
    made = new ZVPlayer(&globals, collector, seams, p.coreOperations, platform);
    return &made->player();
  });
  // The first player sets the globals up, their sensor side with them.
  p.platform->setAccelerometerMutedByUser(p.options.accelerometerMutedByUser);
  p.host = p.globals->createPlayer(p.collector, false) ? made : nullptr;
  p.platform->setPlayerMaker(nullptr);
  if (!p.host) {
    *error = ": no player";
    return false;
  }
  CorePlayer& core = p.host->player();
  if (shell::GLESContext* gl = p.host->glContext()) {
    p.gpuLog.player = &core;
    p.gpuLog.globals = p.globals.get();
    services.setHardwareEngine(gl, p.driver.info ? p.driver.info : &p.glInfo, &p.gpuLog);
  }
  p.coreOperations.sockets = p.host->socketHost();
  p.securityNames.storageName = p.options.files.storageName;
  p.securityNames.requests = &core.requests();
  core.securityContexts().setHost(&p.securityNames);
  gc::heapEnter([&] {
    // An application's descriptor also gives the compatibility level that
    // URL streams compare with (the namespace's version, not lowered by the
    // movie); other content keeps the player's, which is above every code.
    if (p.options.applicationNamespace)
      core.requests().setCompatibilityLevel(shell::apiVersionOfNamespace(*p.options.applicationNamespace));
    core.displayProperties().setApiVersionSetting(rootApiVersion(
        p.options.applicationNamespace ? shell::apiVersionOfNamespace(*p.options.applicationNamespace)
                                       : core.displayProperties().apiVersionSetting(),
        p.side->rootVersion));
    // A root movie of version 8 leaves what its counts free while marking
    // runs to mark and sweep.
    if (p.side->rootVersion == 8) p.collector->setZctHeldWhileMarking(true);
    gc::GCScope scope(p.collector);
    p.classic = std::make_unique<ClassicRequestSide>(core, &AssemblyRoles::nameText, &p.connections,
                                                     p.host->socketHost(), p.driver.localAreas);
    p.classic->setStreamParts({p.sound.mix(), &p.sound, p.platform.get(), &p.sound});
    p.classic->setMovieContext([&queues = services.display.queues()] { return queues.movieContext(); });
    p.coreOperations.text.shareNames(&p.classic->names());
    p.services->classicSide = p.classic.get();
    p.services->classicNames.attach(p.classic->frameParts());
    p.intervals.setClassicIntervals(&p.classic->intervals());
    p.services->display.textFields().setVariables(p.classic.get());
    p.classic->setTextFields(&p.services->display.textFields(), &p.services->display.fieldDevices());
    p.host->player().startRoot();
  });
  // A root loaded into level 0 starts at its first frame: the frame clock
  // that the reset stopped runs again at the new root's rate, and the
  // stage is laid out anew for its frame.
  p.side->placeRoot = [&timelines = services.display.timelines()] {
    if (!timelines.movieRoot()) timelines.placeRootMovie();
  };
  p.side->restartRoot = [&p, &timelines = services.display.timelines()] {
    timelines.renewMovieRoot();
    p.host->player().startRoot();
    if (p.frameClockRuns) p.host->player().startPlayback();
    p.host->player().displays().updateStageLayout(p.host->player().displayList(),
                                                  player::PlayerDisplayLists::kLayoutSettingChanged);
  };
  // The movie's code reaches the script core from the first frame on.
  p.scriptCore.target = &p.host->scripts();
  p.coreEvents.input = &p.host->viewInput();
  p.host->scripts().setStubDescriptor(nullptr);
  for (const velmora::AotAbcDescriptor* block : p.options.stubDescriptors)
    p.host->scripts().addStubDescriptor(block);
  services.display.setScripts(&p.host->scripts());
  p.coreOperations.display.flags = &services.display.classicFlags();
  p.coreOperations.stageNode = services.display.stageNode();
  RootMovieSite& site = p.scripts.site();
  site.rootMovie = &movie;
  site.context = services.display.queues().movieContext();
  site.timelines = &services.display.timelines();
  p.scripts.attach(p.host->scripts());
  // One lock for the layout core and the DefineFont4 outlines, which read
  // the same font objects.
  services.display.setFontEngineLock(&p.textServices->lock());
  // The root's settled security context, kept from the push, is the one
  // the host plays it under: the player gives it to the stage.
  p.side->corePlayer = &core;
  p.sound.playerSound().setSoundLists(&core.soundLists());
  p.side->giveScriptLimits(core);
  if (player::ScriptPlayer* settled = std::exchange(p.side->settledMovie, nullptr))
    gc::heapEnter([&] { core.movieSecurityContextSettled(settled, site.context); });
  // The drained input goes to the shown list under the movie's context;
  // the network timer runs from the load on.
  p.host->viewInput().setListensForAll(p.options.scriptEvents != nullptr);
  p.host->setInputTarget(services.list(), services.display.queues().movieContext(),
                         services.view(services.list()));
  // A root loaded into level 0 plays under a context of its own URL: the
  // timelines' work, the classic side, the movie's code and the input all
  // take it from then on.
  p.side->takeRootContext = [host = p.host, services = &services,
                             site = &site](player::SecurityContext* chosen) -> player::SecurityContext* {
    player::WorkQueueRole& queues = services->display.queues();
    if (!queues.takeMovieContext(host->player().collector(), chosen)) return nullptr;
    site->context = queues.movieContext();
    host->setInputTarget(services->list(), site->context, services->view(services->list()));
    return site->context;
  };
  // A player destroyed after a memory abort is let go like one at the
  // teardown, so nothing keeps a pointer to it.
  // The stage has loaded: the root view lays it out, and its turns reach
  // the player's scripts.
  services.stageViewDidLoad(p.host, p.host);
  p.host->setTextEditor(services.stageSurface(), services.textEditController());
  p.host->setDestroyHook([this] { releasePlayer(); });
  p.connections.attach(&core.fileDialogs());
  p.host->startNetworkTimer();
  return true;
}

player::SObject* rootMovieNode(player::DisplayList& list) {
  player::SObject* stage = list.root();
  player::SObject* child = stage ? stage->firstChild() : nullptr;
  while (child && child->depth() != 0) child = child->nextSibling();
  return child;
}

bool PlayerAssembly::makeScriptWorld() {
  Parts& p = *m_parts;
  if (!p.host) return false;
  gc::heapEnter([&] {
    gc::GCScope scope(p.collector);
    p.host->scripts().core().toplevelForMovie(p.scripts.site());
  });
  return true;
}

bool PlayerAssembly::startFrameClock() {
  Parts& p = *m_parts;
  ZVPlayer* host = player();
  if (!host) return false;
  p.frameClockRuns = true;
  bool started = false;
  gc::heapEnter([&] { started = host->player().clock().start(); });
  return started;
}

int32_t PlayerAssembly::frameCount() const { return m_parts->frames; }
int32_t PlayerAssembly::width() const { return m_parts->services ? m_parts->services->width : 0; }
int32_t PlayerAssembly::height() const { return m_parts->services ? m_parts->services->height : 0; }
double PlayerAssembly::frameInterval() const { return m_parts->movie ? m_parts->movie->frameInterval : 0; }
ZVPlayer* PlayerAssembly::player() const {
  const Parts& p = *m_parts;
  return p.collector && p.collector->heapGone() ? nullptr : p.host;
}
player::DisplayList* PlayerAssembly::list() const {
  return m_parts->services ? m_parts->services->list() : nullptr;
}
ZVStageView* PlayerAssembly::stageView() const {
  return m_parts->services ? m_parts->services->stageSurface() : nullptr;
}
ZVStandaloneViewController* PlayerAssembly::rootViewController() const {
  return m_parts->services ? m_parts->services->rootViewController() : nullptr;
}
TextEditController* PlayerAssembly::textEditController() const {
  return m_parts->services ? m_parts->services->textEditController() : nullptr;
}
gc::GC* PlayerAssembly::collector() const { return m_parts->collector; }
cts::CoreServicesSlot* PlayerAssembly::textServices() const { return m_parts->textServices.get(); }

player::SecurityContext* PlayerAssembly::movieContext() const {
  return m_parts->services ? m_parts->services->display.queues().movieContext() : nullptr;
}

bool PlayerAssembly::quit() const {
  const Parts& p = *m_parts;
  return (p.side && p.side->quit) || (p.host && p.host->quitCommand()) || p.released ||
         (p.collector && p.collector->heapGone()) || p.exited ||
         (p.driver.teardown && p.driver.teardown->done());
}

shell::ZVWindowPlatform& PlayerAssembly::windows() { return m_parts->windows; }

void PlayerAssembly::setRuntimeCallout(RuntimeCallout* runtime) {
  m_parts->coreOperations.runtime = runtime;
  m_parts->securityNames.runtime = runtime;
}

size_t PlayerAssembly::instanceNameCount() const {
  return m_parts->services ? m_parts->services->instanceNameCount() : 0;
}

std::vector<render::Canvas*> PlayerAssembly::windowFrames() const {
  std::vector<render::Canvas*> frames;
  if (!m_parts->services) return frames;
  for (const auto& window : m_parts->services->windowLists()) frames.push_back(window->lastFrame());
  return frames;
}

coreplayer::View* PlayerAssembly::windowView(size_t window) const {
  if (!m_parts->services || window >= m_parts->services->windowLists().size()) return nullptr;
  return m_parts->services->windowLists()[window]->view();
}

void PlayerAssembly::inspectList(const std::function<void(player::DisplayList&)>& use) {
  Parts& p = *m_parts;
  if (!p.services) return;
  gc::heapEnter([&] { p.services->inspectList(use); });
}

}  // namespace host
