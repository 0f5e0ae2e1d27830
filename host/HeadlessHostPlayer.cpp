// The headless host player: the platform side of the player (globals, heap,
// collector, the services the player calls for its movie and its display
// list), the virtual clock and the loop that answers the frame clock's tick
// requests.
#include "host/HeadlessHostPlayer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <memory>
#include <optional>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapEntry.h"
#include "gc/containers/List.h"
#include "gc/roots/GCRoot.h"
#include "classic/paths/TargetPaths.h"
#include "host/HeadlessClassic.h"
#include "host/HeadlessScripts.h"
#include "host/HeadlessTextFields.h"
#include "host/ScriptDisplayAnswers.h"
#include "host/display/HeadlessView.h"
#include "host/shell/HostCommands.h"
#include "host/shell/PlatformScreenManager.h"
#include "host/shell/UrlLauncher.h"
#include "host/shell/ZVAppDescriptor.h"
#include "net/p2p/transport/util/PlayerSha256.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/display/ContainerClasses.h"
#include "binding/display/DisplayObjectClasses.h"
#include "binding/events/EventDispatcherClasses.h"
#include "binding/events/ScriptEventRoad.h"
#include "binding/text/TextEditorSeams.h"
#include "player/core/ClipPlacements.h"
#include "player/core/CorePlayer.h"
#include "player/core/DisplayListPlacements.h"
#include "player/core/LevelMovies.h"
#include "player/display/ActionList.h"
#include "player/display/DisplayList.h"
#include "player/display/ListTargetHost.h"
#include "player/display/SObject.h"
#include "player/movie/IntervalTiming.h"
#include "player/movie/MovieDrawHost.h"
#include "player/movie/MovieServices.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "player/runtime/ZVGlobals.h"
#include "render/raster/REdge.h"
#include "textfields/CSMSettings.h"
#include "textfields/Marigel.h"
#include "textfields/RichEdit.h"
#include "textfields/Utf16Text.h"
#include "vm/core/strings/StringCopies.h"

namespace host {

namespace {

// Starts the virtual time away from 0, which the player reads as "never rendered".
constexpr double kVirtualStart = 1000.0;

// The virtual clock: moves only when the host steps it, by whole frame
// intervals; any thread may read it.
class VirtualClock : public player::PlayerClock {
 public:
  int32_t milliseconds() override { return static_cast<int32_t>(std::ceil(m_now.load())); }
  uint64_t microseconds() override { return static_cast<uint64_t>(std::llround(m_now.load() * 1000.0)); }
  void advance(double ms) { m_now = m_now.load() + ms; }

 private:
  std::atomic<double> m_now{kVirtualStart};
};

// The globals' platform: ready at once, no files, no oem.cfg.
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

// What the movie asks of its player and display list. The movie is made
// before the player makes its list, so the placements go to the list's seam
// once it is there; the background colour is kept for a list made later.
class MovieSide : public player::MoviePlayerSeam, public player::MovieDisplaySeam {
 public:
  explicit MovieSide(player::PlayerClock& clock) : m_clock(clock) {}
  bool isQuitting() const override { return quit; }
  void setQuitRequest() override { quit = true; }
  player::ScriptPlayer* rootMovie() const override { return root; }
  bool rootStarted() const override { return started; }
  int32_t& debuggerMode() override { return m_debuggerMode; }
  uint32_t milliseconds() const override { return static_cast<uint32_t>(m_clock.milliseconds()); }
  void rootFirstFrameReady(player::ScriptPlayer*) override { started = true; }
  // The root's header comes while the movie is pushed, before the player:
  // its version is kept, and load lowers the player's API version by it.
  void rootHeaderVersion(int32_t version) override { rootVersion = version; }
  // A movie's security context is settled. The root's notice comes while
  // the movie is pushed, before the player (and its heap) exist: it is
  // kept, and load hands it over once the player is made. Later notices
  // (movies loaded into levels) go to the player at once. No security seam
  // runs for the movies here, so a notice names no context of its own.
  void securityContextSettled(player::ScriptPlayer* movie, player::SecurityContext* context) override {
    if (corePlayer) {
      corePlayer->movieSecurityContextSettled(movie, context);
      return;
    }
    settledMovie = movie;
  }
  void setBackgroundColor(player::ScriptThread* timeline, uint32_t rgb) override {
    background = rgb & 0xffffff;
    if (listSeam) listSeam->setBackgroundColor(timeline, background);
  }
  void placeObject(player::ScriptThread* timeline, const player::PlaceObjectRecord& record) override {
    if (listSeam) listSeam->placeObject(timeline, record);
  }
  void moveObject(player::ScriptThread* timeline, const player::PlaceObjectRecord& record) override {
    if (listSeam) listSeam->moveObject(timeline, record);
  }
  void removeObjectAtDepth(player::ScriptThread* timeline, int32_t depth) override {
    if (listSeam) listSeam->removeObjectAtDepth(timeline, depth);
  }
  void beginRebuild(player::ScriptThread* timeline) override {
    if (listSeam) listSeam->beginRebuild(timeline);
  }
  void finishRebuild(player::ScriptThread* timeline) override {
    if (listSeam) listSeam->finishRebuild(timeline);
  }
  uintptr_t nameAtom(const char* text) override { return listSeam ? listSeam->nameAtom(text) : 2; }
  bool displayTreeUsesCharacter(player::ScriptThread* timeline,
                                const player::CharacterDefinition* record) override {
    return listSeam && listSeam->displayTreeUsesCharacter(timeline, record);
  }

  player::ScriptPlayer* root = nullptr;
  CorePlayer* corePlayer = nullptr;                   // while the player lives
  player::ScriptPlayer* settledMovie = nullptr;       // a notice that came before the player
  int32_t rootVersion = 0;                            // the root header's, once read
  std::unique_ptr<player::DisplayListSeam> listSeam;  // over the shown list, once made
  bool quit = false;
  bool started = false;
  uint32_t background = 0xffffff;

 private:
  player::PlayerClock& m_clock;
  int32_t m_debuggerMode = 0;
};

// The timelines of the placed sprites: each plays its sprite's own tags
// under the sprite's node. The root timeline plays first each frame, then
// the sprites that were there before it. Classic work (button actions) is
// queued on the main list, which nothing runs: there is no interpreter.
// Once the player's script core exists, the nodes a timeline places and
// the stage root (the root timeline's node, which its document class binds
// to) wait for their script objects in the core's construction queue,
// which the frame's queued-scripts pass empties.
class SpriteTimelines : public player::ListTargetHost {
 public:
  SpriteTimelines(const player::MovieSeams& seams, HeadlessNeighbours* neighbours)
      : m_seams(seams), m_neighbours(neighbours ? neighbours : &m_noNeighbours) {}
  ~SpriteTimelines() override {
    for (auto& [timeline, node] : m_nodes) timeline->destroy();
  }

  // A text object's anti-aliasing settings, from its character's CSM record.
  player::DisplayPart* makeCSMSettings(player::SObject* object) override {
    return text::makeCSMSettings(object);
  }

  // Text fields: each edit-text node gets its engine on the host's device
  // fonts; the engine sizes the node's bounds and answers the focus and
  // hit-test questions about itself.
  text::RichEdit* makeTextEditor(player::SObject* object) override { return m_fields.makeEditor(object); }
  bool editorResize(text::RichEdit* editor, bool height, int32_t twips) override {
    return editor->resize(height, twips);
  }
  void editorAutoSizeBounds(text::RichEdit* editor, player::SRECT* out) override {
    *out = editor->applyAutoSize();
  }
  uint32_t editorFlags(text::RichEdit* editor) override { return editor->flags; }
  bool editorReadOnly(text::RichEdit* editor) override { return editor->flags & text::kEditReadOnly; }
  bool editorHasStyleSheet(text::RichEdit* editor) override { return editor->hasStyleSheet(); }
  bool editorSelectable(text::RichEdit* editor) override { return editor->isSelectable(); }
  bool editorHasInlineImages(text::RichEdit* editor) override { return editor->images != nullptr; }
  void editorSelectAll(text::RichEdit* editor, bool) override {
    editor->setSelection(0, editor->textLength, text::kSelectNoScroll);
  }
  void editorFreeRenderData(text::RichEdit* editor) override { editor->releaseDrawingCaches(); }
  void editorNodeDeleted(text::RichEdit* editor) override { editor->forgetDisplayObject(); }
  // Hit tests ask for links at device pixels; a change lets the field
  // report a moved scroll; the focus asks for the caret on the stage.
  bool editorLinkAtPoint(text::RichEdit* editor, player::SPOINT pixels) override {
    editor->updateDeviceMatrix();
    return !editor->findLinkAtPoint(pixels.x, pixels.y, nullptr, true).empty();
  }
  bool editorCheckScroll(text::RichEdit* editor) override { return editor->checkScroll(); }
  void editorCaretBounds(player::SObject* field, player::SRECT* out) override {
    player::rectSetEmpty(out);
    if (text::RichEdit* editor = field ? field->props().textEditor : nullptr) editor->caretStageBounds(out);
  }
  HeadlessTextFields& textFields() { return m_fields; }

  // The main list lives on the collector, rooted here until the collector's
  // list goes (dropMainList).
  void makeMainList(gc::GC* collector) {
    m_mainList = new (collector) player::ActionList();
    m_mainListRoot = std::make_unique<gc::GCRoot>(collector, &m_mainList, sizeof m_mainList);
  }
  void dropMainList() {
    m_mainListRoot.reset();
    m_mainList = nullptr;
    m_contextRoot.reset();
    m_context = nullptr;
  }
  // The one security context of the movie the host plays, from the
  // player's table (the movie's URL, or a local one while it has none):
  // every timeline's classic work is queued under it. Rooted here, as the
  // table's list does not keep it. The context names its movie, so what
  // asks for a context's movie (the uncaught-error flow, finding the
  // movie's root and its LoaderInfo) finds the played one.
  void makeMovieContext(CorePlayer& player, player::ScriptPlayer* movie) {
    const char* url = movie && movie->url.m_url.c_str() ? movie->url.m_url.c_str() : "file:///";
    player::SecurityContextTable::ContextRequest request;
    request.version = movie && movie->version ? movie->version : 10;
    request.isAS3 = movie && movie->isActionScript3;
    request.movie = movie;
    m_context = player.securityContexts().getContext(url, request);
    m_contextRoot = std::make_unique<gc::GCRoot>(player.collector(), &m_context, sizeof m_context);
  }
  player::ActionList* mainActionList() override { return m_mainList; }
  player::SecurityContext* timelineSecurityContext(player::ScriptThread*) override { return m_context; }
  player::SecurityContext* movieContext() const { return m_context; }

  // A node placed in a movie that runs script gets its script object in
  // the next pass, unless script made it (it has its object already).
  bool constructsChildren(player::SObject*) override { return scriptCore() != nullptr; }
  void createScriptObjectFor(player::SObject* object) override {
    velmora::PlayerAvmCore* core = scriptCore();
    if (!core || object->getScriptObject() || object->hasFlag(player::kConstructing)) return;
    core->enqueueConstruction(object);
  }

  // The movie's FileAttributes decide its language.
  bool movieRunsActionScript3(player::ScriptPlayer* movie) override {
    return movie && movie->isActionScript3;
  }
  bool timelineRunsActionScript3(player::ScriptThread* timeline) override {
    return timeline && timeline->movie() && timeline->movie()->isActionScript3;
  }
  int32_t findLabelFrame(player::ScriptThread* timeline, const char* label) override {
    return timeline->findLabelFrame(label, 0, true);
  }
  void gotoFrameAndStop(player::ScriptThread* timeline, int32_t frame) override {
    timeline->gotoFrameAndStop(frame);
  }
  void dispatchClipEvent(player::ScriptThread* timeline, uint32_t event, bool) override {
    timeline->dispatchClipEvent(event);
  }
  std::span<const uint8_t> buttonSoundData(const player::CharacterDefinition* button) override {
    return tagSpan(button, &player::CharacterTagData::buttonSound);
  }
  std::span<const uint8_t> buttonCxformData(const player::CharacterDefinition* button) override {
    return tagSpan(button, &player::CharacterTagData::buttonCxform);
  }
  uintptr_t lookupTimelineVariable(player::ScriptThread* timeline, const char* name) override {
    return m_neighbours->timelineVariable(timeline, name);
  }
  bool atomToBoolean(uintptr_t value) override { return m_neighbours->valueIsTrue(value); }
  // The script objects the player class binding made answer for
  // themselves; any other object (a neighbour's) as the neighbours say.
  bool scriptButtonMode(gc::RCObject* object) override {
    return host::scriptButtonMode(object).value_or(m_neighbours->scriptButtonMode(object));
  }
  uint32_t scriptMouseFlags(gc::RCObject* object) override {
    return host::scriptMouseFlags(object).value_or(player::kScriptMouseEnabled |
                                                   player::kScriptMouseChildren);
  }
  bool scriptIsSimpleButton(gc::RCObject* object) override { return host::scriptIsSimpleButton(object); }
  player::SObject* scriptHitArea(gc::RCObject* object) override { return host::scriptHitArea(object); }
  player::SObject* scriptHitTestState(gc::RCObject* object) override {
    return host::scriptHitTestState(object);
  }
  // A script button shows its SimpleButton's state objects.
  int32_t buttonStateObjects(player::SObject* button, bool localMode, player::SObject** out) override {
    return scriptButtonStateNodes(button, localMode, out);
  }
  player::SObject* buttonStateObject(player::SObject* button) override {
    return scriptButtonShownState(button);
  }
  void restartContainer(player::SObject* container) override {
    velmora::ContainerObject::restartNode(container);
  }
  void timelineChildUnlinking(player::SObject* object) override {
    velmora::DisplayObject::clearTimelineName(object);
  }
  player::CoreSoundMix* soundMix() override { return m_neighbours->soundMix(); }
  // The version of the one movie played.
  int32_t effectiveMovieVersion() const override { return rootMovie ? rootMovie->version : 10; }
  // The player decides whether the passes outline what they redrew.
  bool showsRedrawRegions() const override { return corePlayer && corePlayer->showsRedrawRegions(); }

  player::ScriptThread* makeTimeline(player::SObject* object,
                                     const player::PlaceObjectRecord& record) override {
    const player::CharacterDefinition* sprite = record.character;
    if (!sprite || sprite->kind != player::kSpriteCharacter || !sprite->movie) return nullptr;
    auto* timeline = new player::ScriptThread(sprite->movie, m_seams);
    const int32_t length = sprite->data ? std::max(0, sprite->dataLength) : 0;
    timeline->attach({sprite->data, size_t(length)}, 0, length);
    timeline->availableLength = length;
    timeline->frameCount = sprite->kindData.sprite.frameCount;
    timeline->depth = record.depth;
    m_nodes[timeline] = object;
    m_order.push_back(timeline);
    return timeline;
  }
  // The characters a classic button's hit-test records name.
  player::CharacterDefinition* movieCharacter(player::ScriptPlayer* movie, uint16_t id) override {
    return movie ? movie->findCharacter(id) : nullptr;
  }
  // A movie loaded into a clip plays its own timeline under its node, which
  // owns it from now on as a sprite's node owns the sprite's timeline.
  void adoptTimeline(player::ScriptThread* timeline, player::SObject* object) {
    timeline->depth = object->depth();
    m_nodes[timeline] = object;
    m_order.push_back(timeline);
  }
  void enterFirstFrame(player::ScriptThread* timeline) override {
    if (timeline->currentFrame < 0) timeline->seekFrame(0, true);
  }
  void releaseTimeline(player::SObject* object, player::ScriptThread* timeline) override {
    auto found = m_nodes.find(timeline);
    if (found == m_nodes.end() || found->second != object) return;
    m_nodes.erase(found);
    std::erase(m_order, timeline);
    timeline->destroy();
  }
  // Instance names are the host's own atoms: the address of the interned
  // text, so two placements of one name share an atom.
  uintptr_t nameAtom(const char* text) override {
    return reinterpret_cast<uintptr_t>(&m_names.try_emplace(text).first->first);
  }
  static const std::string* nameText(uintptr_t atom) {
    return atom == player::kNoName ? nullptr : reinterpret_cast<const std::string*>(atom);
  }
  // The player's pointer state follows the tree.
  void forgetObject(player::SObject* object) override {
    if (corePlayer) corePlayer->forgetObject(object);
  }
  void saveRollChain(player::SObject* removed) override {
    if (corePlayer) corePlayer->saveRollChain(removed);
  }
  // The keyboard focus reads the player's pause and pointer; the headless
  // view is always there.
  bool paused() const override { return corePlayer && corePlayer->paused(); }
  player::SPOINT mousePosition() override {
    return corePlayer ? corePlayer->lastMousePosition() : player::SPOINT{0, 0};
  }
  bool hasView(player::DisplayList*) override { return true; }
  // The slash path of a timeline: the names from the root down ("?" for an
  // unnamed node), "/" for the root timeline.
  bool targetPath(player::ScriptThread* timeline, char separator, std::string* out) const {
    std::vector<const std::string*> names;
    for (player::SObject* node = nodeOf(timeline); node && node->kind() != player::kStageCharacter;
         node = node->parent()) {
      names.push_back(nameText(node->name()));
    }
    *out = names.empty() ? std::string(1, separator) : std::string();
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
      *out += separator;
      *out += *name ? **name : std::string("?");
    }
    return true;
  }

  CorePlayer* corePlayer = nullptr;                  // while the player and the list live
  velmora::PlayerScriptCoreHost* scripts = nullptr;  // while the player lives
  player::SObject* stageRoot = nullptr;              // while the list lives
  const player::ScriptPlayer* rootMovie = nullptr;

  // The node a timeline places under: its sprite's, or none for the root.
  player::SObject* nodeOf(player::ScriptThread* timeline) const {
    auto found = m_nodes.find(timeline);
    return found == m_nodes.end() ? nullptr : found->second;
  }
  // Plays the root frame, then one frame of each sprite placed before it.
  // Once the movie runs script, the stage root waits for its script object,
  // and each timeline that entered another frame offers its node's frame
  // script to the pass.
  void playFrame(player::ScriptPlayer& root) {
    std::vector<player::ScriptThread*> before = m_order;
    const int32_t rootFrame = root.currentFrame;
    root.doFrame(1, false);
    velmora::PlayerAvmCore* core = scriptCore();
    if (core && !m_rootQueued && stageRoot && core->movieToplevel(&root)) {
      m_rootQueued = true;
      if (!stageRoot->getScriptObject()) core->enqueueConstruction(stageRoot);
    }
    if (core && root.currentFrame != rootFrame) offerFrameScript(*core, stageRoot);
    for (player::ScriptThread* timeline : before) {
      if (m_nodes.find(timeline) == m_nodes.end()) continue;
      const int32_t frame = timeline->currentFrame;
      timeline->doFrame(1, false);
      // The frame's tags may have removed the timeline's node.
      auto played = m_nodes.find(timeline);
      if (core && played != m_nodes.end() && timeline->currentFrame != frame)
        offerFrameScript(*core, played->second);
    }
  }

 private:
  // The data a small tag (DefineButtonSound, DefineButtonCxform) noted for the button.
  static std::span<const uint8_t> tagSpan(const player::CharacterDefinition* button,
                                          player::CharacterTagData::Span player::CharacterTagData::*field) {
    if (!button || !button->movie) return {};
    const player::CharacterTagData* data = button->movie->findTagData(button->id);
    if (!data || !(data->*field).data) return {};
    return {(data->*field).data, size_t(std::max(0, (data->*field).length))};
  }

  // The pass runs the node's frame script if its object registered one
  // for the frame it stands on.
  static void offerFrameScript(velmora::PlayerAvmCore& core, player::SObject* node) {
    if (node && node->getScriptObject()) core.enqueueFrameScripts(node);
  }
  // The player's script core while it lives and is not torn down.
  velmora::PlayerAvmCore* scriptCore() const {
    velmora::PlayerAvmCore* core = scripts ? scripts->existingCore() : nullptr;
    return core && !core->tornDown() ? core : nullptr;
  }

  const player::MovieSeams& m_seams;
  bool m_rootQueued = false;
  HeadlessNeighbours m_noNeighbours;
  HeadlessNeighbours* m_neighbours;
  player::SecurityContext* m_context = nullptr;
  std::unique_ptr<gc::GCRoot> m_contextRoot;
  player::ActionList* m_mainList = nullptr;
  std::unique_ptr<gc::GCRoot> m_mainListRoot;
  std::unordered_map<player::ScriptThread*, player::SObject*> m_nodes;
  std::vector<player::ScriptThread*> m_order;
  std::map<std::string, int> m_names;  // node-stable: the atoms are the keys' addresses
  HeadlessTextFields m_fields{&raster, &bitmaps};
};

// The list's seam: a sprite's timeline places under its own node.
class TimelineListSeam : public player::DisplayListSeam {
 public:
  TimelineListSeam(player::DisplayList& list, player::SObject* stageRoot, SpriteTimelines& sprites)
      : DisplayListSeam(list, stageRoot, sprites), m_sprites(sprites) {}

 protected:
  player::SObject* parentOf(player::ScriptThread* timeline) override {
    player::SObject* node = m_sprites.nodeOf(timeline);
    return node ? node : DisplayListSeam::parentOf(timeline);
  }

 private:
  SpriteTimelines& m_sprites;
};

// The root timeline in the player's play-order list.
struct RootTimeline : player::ListedScriptThread {};

// The headless run loop's timers: each tick is one pass of the loop, which
// runs (outside any core entry) the actions whose delay has passed on the
// player's clock, in the order they were scheduled.
class TickTimers final : public shell::RunLoopTimers {
 public:
  explicit TickTimers(player::PlayerClock*& clock) : m_clock(clock) {}
  void scheduleOnce(double seconds, std::function<void()> action) override {
    m_pending.push_back({m_clock->milliseconds() + int64_t(std::ceil(seconds * 1000)), std::move(action)});
  }
  void runDue() {
    const int64_t now = m_clock->milliseconds();
    std::vector<std::function<void()>> due;
    std::erase_if(m_pending, [&](Pending& pending) {
      if (pending.dueMs > now) return false;
      due.push_back(std::move(pending.action));
      return true;
    });
    for (std::function<void()>& action : due) action();
  }

 private:
  struct Pending {
    int64_t dueMs;
    std::function<void()> action;
  };
  player::PlayerClock*& m_clock;
  std::vector<Pending> m_pending;
};

// The device screen the headless host reports (the phone's, 320 by 480
// points) and a full-screen stage would fill.
constexpr coreplayer::DeviceScreenProfile kHeadlessScreen{};

// The window nobody sees: key from the moment it is shown, with no screen
// saver to switch.
class HeadlessSystemWindow final : public shell::SystemWindow {
 public:
  void makeKeyAndVisible() override { m_key = true; }
  bool isKeyWindow() override { return m_key; }
  void setScreenSaverEnabled(bool) override {}

 private:
  bool m_key = false;
};

class HostPlayer;

// The movies and the display list as the player calls them. The list draws
// through the display host into the headless display context, whose
// presentations are the rendered frames. Levels and loads are real movies
// (LevelMovies); a clip's removal and a movie loaded into a clip replace
// the clip's node on the list.
class HostServices : public player::LevelMovies,
                     public player::PlayerDisplayLists,
                     public player::PlayerClassicNames,
                     public FrameSink,
                     public RenderEventSource {
 public:
  HostServices(const player::MovieSeams& seams, HeadlessNeighbours* neighbours)
      : LevelMovies(seams), display(seams, neighbours) {}
  ~HostServices() override { destroyDisplayList(); }
  player::ScriptPlayer* createRootMovie(CorePlayer&) override { return movie; }
  double frameInterval(const player::ScriptPlayer* m) override { return m ? m->frameInterval : 0.0; }
  double frameRate(const player::ScriptPlayer* m) override { return m ? m->frameRate : 0.0; }
  // A script's new rate (Stage.frameRate): the virtual clock's step follows it.
  void setFrameRate(player::ScriptPlayer* m, double rate, double intervalMs) override {
    if (!m) return;
    m->frameRate = rate;
    m->frameInterval = intervalMs;
  }
  int32_t movieVersion(const player::ScriptPlayer* m) override { return m ? m->version : 0; }
  bool isVersion8OrLater(const player::ScriptPlayer* m) override { return movieVersion(m) >= 8; }
  void doFrame(player::ListedScriptThread*) override { display.playFrame(*movie); }
  int32_t currentFrame(player::ListedScriptThread*) override { return movie->currentFrame; }
  player::SObject* timelineObject(player::ScriptThread* timeline) override {
    return display.nodeOf(timeline);
  }
  bool targetPath(player::ScriptThread* timeline, char separator, std::string* out) override {
    return display.targetPath(timeline, separator, out);
  }
  // Names are the display host's atoms: a timeline's instance names and
  // the names script reads and gives are one set.
  player::NameAtom makeNameAtomForVersion(const char* text, int32_t) override {
    return display.nameAtom(text);
  }
  player::NameAtom stringNameAtom(const velmora::String* name, bool) override {
    if (!name) return player::kNoName;
    const velmora::Utf8StringCopy utf8(const_cast<velmora::String*>(name));
    return display.nameAtom(utf8.c_str());
  }
  const char16_t* nameText(player::NameAtom atom) override {
    const std::string* text = SpriteTimelines::nameText(atom);
    if (!text) return nullptr;
    auto [units, made] = m_nameUnits.try_emplace(text);
    if (made) units->second = text::utf16FromUtf8(text->data(), int32_t(text->size()));
    return units->second.units ? units->second.units.get() : u"";
  }

  // The variables stored since the last frame reach the fields bound to
  // them.
  void flushBoundTextFields() override {
    if (classicSide) classicSide->paths().flushBoundTextFields();
  }

  void removeClip(player::ScriptThread*, player::SObject* object, bool placeholder,
                  bool passObject) override {
    if (m_list) player::removeClipObject(*m_list, object, placeholder, passObject);
  }
  bool placeLoadedMovie(player::ScriptThread*, player::SObject* object,
                        player::ScriptPlayer* loaded) override {
    player::SObject* placed = m_list ? player::placeMovieInClip(*m_list, object, loaded) : nullptr;
    if (placed) display.adoptTimeline(loaded, placed);
    return placed != nullptr;
  }

  player::DisplayList* createDisplayList(CorePlayer&) override;
  // The headless view: present, never skipped.
  coreplayer::View* view(player::DisplayList*) override {
    return reinterpret_cast<coreplayer::View*>(m_view.get());
  }
  void updateScreen(player::DisplayList*) override { m_view->updateScreen(); }
  // The next redraw paints the whole stage again.
  void invalidateStage(player::DisplayList* list) override { list->invalidateStage(); }
  player::StageView* stageView(player::DisplayList*) override { return m_view.get(); }
  // The frame loop's re-check of a still mouse: the classic buttons' states
  // are the view's; the player sends the over and out events.
  void dispatchMouseEvent(int32_t kind, player::SPOINT at) override {
    if (m_player && m_list) m_player->dispatchMouseEvent(m_list.get(), kind, at.x, at.y, 0, nullptr);
  }
  player::DisplayList* list() const { return m_list.get(); }
  void presentFrame(render::Canvas& canvas, const player::SRECT*, int32_t) override;
  // The stage's render event before each redraw: the requests that the
  // stage's invalidate recorded are taken (a request made by a render
  // listener waits for the next redraw), then "render" goes to the
  // listeners on the stage that those contexts may reach.
  void dispatchRenderEvent(player::DisplayList& list) override;
  // Runs use on the list; what it presents meanwhile is no frame.
  void inspectList(const std::function<void(player::DisplayList&)>& use);
  // The list's nodes live on the collector: the list goes before it.
  void destroyDisplayList();

  player::ScriptPlayer* movie = nullptr;
  MovieSide* side = nullptr;
  gc::GC* collector = nullptr;
  gc::GCHeap* heap = nullptr;
  player::GradRampHashTable ramps;         // outlives the list's fills
  SpriteTimelines display;                 // its draw host builds the objects' edges
  HeadlessClassic* classicSide = nullptr;  // the player's classic side, while it lives
  int32_t width = 0, height = 0;
  int32_t quality = 2;  // the stage's quality level: anti-aliased at factor 1 << quality
  int32_t rendered = 0;
  render::Canvas* lastFrame = nullptr;

 private:
  player::CharacterDefinition m_stage{};
  CorePlayer* m_player = nullptr;
  std::unique_ptr<player::DisplayList> m_list;
  std::unique_ptr<HeadlessDisplayContext> m_context;
  std::unique_ptr<View> m_view;
  bool m_inspecting = false;
  std::map<const std::string*, text::Utf16Text> m_nameUnits;  // the names' 16-bit texts, made on first read
};

player::DisplayList* HostServices::createDisplayList(CorePlayer& player) {
  m_player = &player;
  display.corePlayer = &player;
  collector->setOwner(&display);
  display.rootMovie = movie;
  display.textFields().setRootMovie(movie);
  display.textFields().setPlayer(&player);
  display.textFields().setQuitRequest([this] { side->setQuitRequest(); });
  display.raster.ramps = &ramps;
  display.raster.edges = &heap->fixedAllocs.allocs[gc::fixedSizeClass(sizeof(render::REdge))];
  display.makeDefaultProps(collector);
  m_list = std::make_unique<player::DisplayList>(&display.raster);
  m_list->setPlayer(&display, collector);
  m_stage.kind = player::kStageCharacter;
  player::SObject* stageRoot = m_list->createRootObject(&m_stage);
  stageRoot->setMatrix({0x10000, 0, 0, 0x10000, 0, 0, player::kFixedForm});
  // The root timeline's placements stand under the stage root: the objects
  // there belong to it (their classic work targets it).
  stageRoot->setTimeline(movie);
  display.stageRoot = stageRoot;
  display.makeMainList(collector);
  display.makeMovieContext(player, movie);
  m_list->computeStageMatrix({0, width * 20, 0, height * 20}, {0, width, 0, height}, quality,
                             player::kShowAll);
  m_list->setBackgroundColor(0xff000000u | side->background, -1);
  m_context = std::make_unique<HeadlessDisplayContext>(width, height, this);
  m_view =
      std::make_unique<View>(m_list.get(), m_context.get(), kHeadlessScreen.width, kHeadlessScreen.height);
  m_view->setRenderEventSource(this);
  side->listSeam = std::make_unique<TimelineListSeam>(*m_list, stageRoot, display);
  return m_list.get();
}

// Frees the edges and colours of every object of the tree: the colours point
// into the list's raster context, which goes with the list, while the objects
// themselves are finalized later by the collector.
void freeTreeEdges(player::SObject* object) {
  for (; object; object = object->nextSibling()) {
    object->freeEdges();
    if (object->kind() == player::kEditTextCharacter) object->freeRenderData();
    freeTreeEdges(object->firstChild());
  }
}

void HostServices::destroyDisplayList() {
  if (!m_list) return;
  display.corePlayer = nullptr;
  display.scripts = nullptr;
  display.stageRoot = nullptr;
  display.textFields().setPlayer(nullptr);
  m_player = nullptr;
  side->listSeam.reset();
  m_view.reset();
  freeTreeEdges(m_list->root());
  m_list.reset();
  m_context.reset();
  display.dropMainList();
  display.dropDefaultProps();
}

void HostServices::presentFrame(render::Canvas& canvas, const player::SRECT*, int32_t) {
  if (m_inspecting) return;
  lastFrame = &canvas;
  ++rendered;
}

void HostServices::dispatchRenderEvent(player::DisplayList& list) {
  const uint32_t count = list.renderRequestCount();
  if (count == 0) return;
  // The contexts stay reachable through this list while listeners run.
  gc::PointerList<player::SecurityContext*> held(collector);
  std::vector<player::SecurityContext*> requests;
  for (uint32_t i = 0; i < count; ++i) {
    held.add(list.renderRequest(i));
    requests.push_back(list.renderRequest(i));
  }
  list.clearRenderRequests();
  velmora::PlayerAvmCore* core = display.scripts ? display.scripts->existingCore() : nullptr;
  if (core && !core->tornDown()) core->broadcastRender(&list, requests);
}

void HostServices::inspectList(const std::function<void(player::DisplayList&)>& use) {
  if (!m_list) return;
  // Cleared however use ends: an out-of-memory abort unwinds through it.
  struct Inspecting {
    bool& flag;
    explicit Inspecting(bool& f) : flag(f) { flag = true; }
    ~Inspecting() { flag = false; }
  } inspecting(m_inspecting);
  use(*m_list);
}

// The player core's operations with the text classes' classic services
// and the display seams whose text-editor queries ask the fields' engines.
// They also carry the Stage's security context, the root movie's: here the
// Stage object stands on no node (the stage root carries the document),
// so the context the player gives the stage goes to the core's Stage
// object itself, at once when it exists, else when it is made.
class HostCoreOperations final : public velmora::PlayerCoreOperations {
 public:
  velmora::TextScriptSeams* textSeams(velmora::PlayerAvmCore&) override { return &text; }
  velmora::DisplayScriptSeams& displaySeams(velmora::PlayerAvmCore&) override { return display; }
  void attachStage(velmora::PlayerAvmCore& core, velmora::ScriptObject* stage) override {
    PlayerCoreOperations::attachStage(core, stage);
    giveStage(stage);
  }
  // The context is rooted on the player's collector from the first one
  // given until release.
  void setStageContext(player::SecurityContext* context, velmora::PlayerAvmCore* core) {
    if (!m_stageContextRoot)
      m_stageContextRoot = std::make_unique<gc::GCRoot>(collector, &m_stageContext, sizeof m_stageContext);
    m_stageContext = context;
    if (core && !core->tornDown()) giveStage(core->stage());
  }
  void releaseStageContext() {
    m_stageContextRoot.reset();
    m_stageContext = nullptr;
  }

  HeadlessTextSeams text;
  velmora::TextEditorSeams display;
  gc::GC* collector = nullptr;

 private:
  void giveStage(velmora::ScriptObject* stage) {
    auto* object = dynamic_cast<velmora::DisplayObject*>(stage);
    if (object && m_stageContextRoot) object->setSecurityContext(m_stageContext);
  }

  player::SecurityContext* m_stageContext = nullptr;
  std::unique_ptr<gc::GCRoot> m_stageContextRoot;
};

// The player's script core as the player is made with it: the script core
// host needs the player it serves, so it is made after the player and
// reached through this relay, which answers as no core until then.
class ScriptCoreRelay final : public player::PlayerScriptCore {
 public:
  bool exists() override { return target && target->exists(); }
  bool shuttingDown() override { return target && target->shuttingDown(); }
  bool hasSampler() override { return target && target->hasSampler(); }
  void enterSampleFrame(const char* label) override {
    if (target) target->enterSampleFrame(label);
  }
  void leaveSampleFrame() override {
    if (target) target->leaveSampleFrame();
  }
  void dispatchEnterFrame(player::DisplayList* list) override {
    if (target) target->dispatchEnterFrame(list);
  }
  void executeQueuedScripts() override {
    if (target) target->executeQueuedScripts();
  }
  void serviceBackgroundJobs() override {
    if (target) target->serviceBackgroundJobs();
  }
  // The stage's context goes to the Stage object through the operations
  // (the list's root here is the document's node, not the Stage's).
  void giveStageSecurityContext(player::DisplayList* list, player::SecurityContext* context) override {
    if (target && operations && list) operations->setStageContext(context, target->existingCore());
  }
  void forgetNode(player::SObject* node) override {
    if (target) target->forgetNode(node);
  }
  void suspend() override {
    if (target) target->suspend();
  }
  void resume() override {
    if (target) target->resume();
  }
  void destroy() override {
    if (target) target->destroy();
  }
  velmora::PlayerScriptCoreHost* target = nullptr;
  HostCoreOperations* operations = nullptr;
};

// The platform player of the host. Its script core host, made with it, is
// its own member: the player shuts down (the core torn down with it) before
// the member goes.
class HostPlayer : public CorePlayer {
 public:
  // screen: the device screen of the window platform among the seams.
  HostPlayer(player::ZVGlobals* globals, gc::GC* collector, const Seams& seams,
             velmora::PlayerCoreOperations& operations, const coreplayer::DeviceScreenProfile& screen)
      : CorePlayer(globals, collector, seams), m_scripts(*this, operations), m_screen(screen) {}
  ~HostPlayer() override {
    stopClock();
    shutdown();
  }
  velmora::PlayerScriptCoreHost& scripts() { return m_scripts; }

  // The frame clock's tick request: posted to the host loop, then waited for.
  void requestTick() override {
    std::unique_lock<std::mutex> lock(m_mutex);
    const uint64_t asked = ++m_asked;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_done >= asked || m_stopping; });
  }
  bool startPlatformTimer(int32_t, int32_t) override { return false; }
  void stopPlatformTimer() override {}
  // Headless: the URLs that would open a browser window or a mail message
  // are logged, never opened.
  void navigateToUrl(const player::URLRequest& request) override {
    if (shell::isDesktopUrl(request.url)) m_urlLauncher.openUrl(request.url);
  }
  void setPlatformCursor(int32_t) override {}
  void setContentSize(int32_t, int32_t) override {}
  // No display to ask: the screen size is the device screen's, the one
  // the window platform reports; the languages come from the environment
  // through the core.
  player::DeviceCapabilities deviceCapabilities() override {
    player::DeviceCapabilities device;
    device.screenWidth = m_screen.width;
    device.screenHeight = m_screen.height;
    return device;
  }
  // Only quit has an effect here; every other command (exec included)
  // is answered by doing nothing: no process starts.
  void handleFSCommand(const char* command) override {
    if (shell::parseHostCommand(command, nullptr).command == shell::HostCommand::kQuit) quitCommand = true;
  }

  // The view's side of pointer input. The classic side runs first: the
  // clip events, then the classic buttons' tracking (the view's button
  // trackers) and the mouse drag; then the player's events.
  bool mouseInput(player::DisplayList* list, int32_t kind, player::SPOINT at) {
    m_mouseDisplayList = list;
    m_lastMousePos = at;
    m_mouseState = 1;
    if (kind == 3) m_mouseButtonDown = true;
    if (kind == 4) m_mouseButtonDown = false;
    constexpr uint32_t kMouseMove = 0x8, kMouseDown = 0x10, kMouseUp = 0x20;
    broadcastClipEvent(kind == 1 ? kMouseMove : kind == 3 ? kMouseDown : kMouseUp, false);
    trackClassicButtons(list, kind, at);
    if (kind == 1) dragTo(at);
    return dispatchMouseEvent(list, kind, at.x, at.y, kind == 1 ? 0 : -1, nullptr);
  }
  // The view's side of a key: the last key record, then the key event to
  // the focused object's script object, or the stage's while nothing has
  // the focus; the update a listener asked for is drawn on the list the
  // key went to, since the stage has no node of its own here.
  bool keyInput(player::DisplayList* list, const HeadlessKey& key, player::SecurityContext* context) {
    PlumoKey record;
    record.keyValue = int32_t(key.keyCode);
    record.isDown = key.down;
    record.keyLocation = key.keyLocation;
    record.m_securityContext = context;
    recordKey(record);
    velmora::PlayerAvmCore* core = m_scripts.existingCore();
    if (!core) return false;
    player::SObject* focus = list->focusObject();
    gc::RCObject* target = focus && focus->getScriptObject() ? focus->getScriptObject() : core->stage();
    auto* dispatcher = dynamic_cast<velmora::EventDispatcherObject*>(target);
    if (!dispatcher) return false;
    bool dispatched = false;
    dispatcher->dispatchKeyboardEvent(core->internLatin1(key.down ? "keyDown" : "keyUp"), true, false,
                                      key.charCode, key.keyCode, key.keyLocation, &dispatched);
    renderAfterEventIfRequested(list);
    return dispatched;
  }
  // A touch point's move drags what it drags, then the touch events go out.
  bool touchInput(player::DisplayList* list, const player::TouchEventInfo& touch) {
    if (!(touch.phase & (player::kTouchBegin | player::kTouchEnd)))
      touchDragTo(touch.touchPointId, player::touchStagePoint(touch));
    return dispatchTouchEvent(list, touch, nullptr);
  }
  bool gestureInput(player::DisplayList* list, const player::GestureInfo& gesture) {
    return dispatchGestureEvent(list, gesture, nullptr);
  }
  bool pointerButtonDown() const { return m_mouseButtonDown; }

  void startRoot(RootTimeline* timeline) {
    m_rootStarted = true;
    m_timelines.add(timeline);
  }
  // Runs the next tick the clock thread asks for; false when none came
  // within a second (the clock is stuck).
  bool answerTickRequest() {
    {
      std::unique_lock<std::mutex> lock(m_mutex);
      if (!m_changed.wait_for(lock, std::chrono::seconds(1), [&] { return m_asked > m_done; })) return false;
    }
    playTick(true);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_done = m_asked;
    m_changed.notify_all();
    return true;
  }
  void stopClock() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stopping = true;
      m_changed.notify_all();
    }
    endClockThread();
  }

  bool quitCommand = false;

 private:
  // The call point of the classic buttons' states under the pointer, which
  // the display list's button trackers keep.
  void trackClassicButtons(player::DisplayList*, int32_t, player::SPOINT) {}

  std::mutex m_mutex;
  std::condition_variable m_changed;
  uint64_t m_asked = 0;
  uint64_t m_done = 0;
  bool m_stopping = false;
  shell::HeadlessUrlLauncher m_urlLauncher;
  velmora::PlayerScriptCoreHost m_scripts;
  const coreplayer::DeviceScreenProfile& m_screen;
};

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

// The player's interval service: one interval manager on the player's
// clock (the virtual one unless realtime), in which the script Timer
// schedules; the player's tick runs the due intervals. No classic
// interpreter runs here, so no classic interval is made.
class HostIntervals final : public player::PlayerIntervals, public player::IntervalPlayer {
 public:
  ~HostIntervals() override { m_manager.clearAll(); }
  void create(CorePlayer& player) override { m_player = &player; }
  void release() override {
    m_manager.clearAll();
    m_player = nullptr;
  }
  void clearAll() override { m_manager.clearAll(); }
  void doShortIntervals() override { m_manager.doShortIntervals(); }
  void doIntervals() override { m_manager.doIntervals(); }
  double nextWakeup() override { return m_manager.nextWakeup(); }
  void removeOwner(player::ScriptPlayer* movie) override { m_manager.removeOwner(movie); }
  player::IntervalMgr* intervalManager() override { return &m_manager; }
  player::IntervalPlayer* intervalPlayer() override { return this; }

  bool fastTimerLimit() const override { return false; }
  double rootFrameInterval() const override {
    return m_player ? m_player->movies().frameInterval(m_player->rootPlayer()) : 0;
  }
  int32_t milliseconds() const override { return m_player ? m_player->clock().milliseconds() : 0; }

 private:
  CorePlayer* m_player = nullptr;
  player::IntervalMgr m_manager{this};
};

// The API version the root movie's code runs under: the one the player
// starts with (an application's from its descriptor), lowered by the root
// header's version to 661 for 9 and below and to 668 from 10, when higher.
int32_t rootApiVersion(int32_t setting, int32_t rootVersion) {
  if (rootVersion <= 0) return setting;
  return std::min(setting, rootVersion <= 9 ? 661 : 668);
}

}  // namespace

// Declared in the order they are made; the destructor takes them down in
// the order the collector needs (player, the classic request side, list,
// globals, collector, the classic names, heap).
struct HeadlessHostPlayer::Parts {
  bool realtime = false;
  player::DrawHost* draw = nullptr;
  HeadlessNeighbours* neighbours = nullptr;
  player::PlayerScriptEvents* scriptEvents = nullptr;
  velmora::ScriptEventRoad coreEvents;  // the script side of input unless a caller gives one
  const velmora::AotAbcDescriptor* stubDescriptor = nullptr;
  FILE* traceLog = nullptr;
  std::string movieUrl;
  std::optional<std::string> applicationNamespace;
  int32_t quality = 2;
  VirtualClock virtualClock;
  player::PlayerClock realClock;
  player::PlayerClock* clock = nullptr;
  // The window platform of the application natives: the device screen,
  // the unseen system window, the ticks' timers and the one teardown,
  // which quits the player.
  HeadlessSystemWindow systemWindow;
  TickTimers timers{clock};
  bool exited = false;
  shell::ApplicationTeardown teardown{[this](int32_t) { exited = true; }};
  shell::ZVWindowPlatform windows{systemWindow, timers, teardown, kHeadlessScreen};
  RTMFPUtil::PlayerSha256 digests;
  std::unique_ptr<MovieSide> side;
  HeadlessScripts scripts;  // the movie's code seam: outlives the movie
  HostCoreOperations coreOperations;
  HostIntervals intervals;  // outlives the player, which releases it
  ScriptCoreRelay scriptCore;
  player::MovieSeams movieSeams;
  std::vector<uint8_t> bytes;
  std::unique_ptr<player::ScriptPlayer> movie;
  std::unique_ptr<player::MovieDrawHost> movieDraw;  // outlives the list it draws
  std::unique_ptr<HostServices> services;
  gc::GCHeap* heap = nullptr;
  gc::GC* collector = nullptr;
  std::unique_ptr<HostPlatform> platform;
  std::unique_ptr<player::ZVGlobals> globals;
  RootTimeline root;
  HostPlayer* host = nullptr;
  std::unique_ptr<HeadlessClassic> classic;  // the player's classic request side
  int32_t frames = 0;
  int64_t ticks = 0;
};

HeadlessHostPlayer::HeadlessHostPlayer(bool realtime, player::DrawHost* draw, HeadlessNeighbours* neighbours)
    : m_parts(std::make_unique<Parts>()) {
  m_parts->realtime = realtime;
  m_parts->draw = draw;
  m_parts->neighbours = neighbours;
  m_parts->clock = realtime ? &m_parts->realClock : static_cast<player::PlayerClock*>(&m_parts->virtualClock);
}

HeadlessHostPlayer::~HeadlessHostPlayer() {
  Parts& p = *m_parts;
  if (p.host) {
    p.host->stopClock();
    p.services->display.corePlayer = nullptr;
    p.services->display.scripts = nullptr;
    p.side->corePlayer = nullptr;
    gc::heapEnter([&] {
      p.services->display.textFields().setVariables(nullptr);
      p.services->classicSide = nullptr;
      if (p.classic) p.classic->detach();
      p.host->destroy();
      p.coreOperations.text.release();
      p.coreOperations.releaseStageContext();
      if (p.classic) p.classic->release();
    });
    p.scriptCore.target = nullptr;
    p.coreEvents.buttonDown = nullptr;
    p.scripts.detach();
  }
  if (p.services) gc::heapEnter([&] { p.services->destroyDisplayList(); });
  p.globals.reset();
  if (p.heap) {
    // The collector's destruction finalizes every classic object left, and
    // their destructors call the classic names: those go after it.
    delete p.collector;
    p.classic.reset();
    gc::heapDestroy();
  }
  p.classic.reset();
}

void HeadlessHostPlayer::setAntialiasFactor(int32_t factor) {
  m_parts->quality = factor >= 4 ? 2 : factor >= 2 ? 1 : 0;
}

bool HeadlessHostPlayer::load(std::span<const uint8_t> bytes, std::string* error) {
  Parts& p = *m_parts;
  if (p.movie) {
    *error = "a movie is already loaded";
    return false;
  }
  p.bytes.assign(bytes.begin(), bytes.end());
  p.side = std::make_unique<MovieSide>(*p.clock);
  p.movieSeams.player = p.side.get();
  p.movieSeams.display = p.side.get();
  p.movieSeams.code = p.scripts.codeSeam();
  p.movie = std::make_unique<player::ScriptPlayer>(p.movieSeams);
  player::ScriptPlayer& movie = *p.movie;
  if (!p.movieUrl.empty()) movie.url.resolve(p.movieUrl.c_str(), nullptr, false);
  p.side->root = &movie;
  // The whole file is there at once: the first frame is looked at now.
  movie.pushData(p.bytes.data(), static_cast<int32_t>(p.bytes.size()));
  if (!p.side->quit && movie.wholeFilePresent()) movie.checkFirstFrame();
  int32_t width = 0, height = 0;
  if (p.side->quit || !p.side->started || !movie.stageSizePixels(&width, &height) ||
      movie.frameInterval <= 0) {
    *error = "was refused";
    return false;
  }
  if (!player::isStageSizeAllowed(width, height)) {
    *error = "has a stage of " + std::to_string(width) + " x " + std::to_string(height) +
             " pixels; a stage has 1 to " + std::to_string(player::kStageSideLimit - 1) +
             " pixels a side and at most " + std::to_string(player::kStagePixelLimit) + " in all";
    return false;
  }
  movie.setPosition(movie.firstTagPosition);
  // Some writers leave the header's frame count 0: the ShowFrame tags count then.
  p.frames = movie.frameCount > 0 ? movie.frameCount : countShowFrames(movie);

  p.services = std::make_unique<HostServices>(p.movieSeams, p.neighbours);
  HostServices& services = *p.services;
  services.movie = &movie;
  services.side = p.side.get();
  services.width = width;
  services.height = height;
  services.quality = p.quality;

  gc::HeapConfig config;
  gc::heapConfigDefaults(config);
  p.heap = gc::heapCreate(config);
  if (!p.heap) {
    *error = "no heap";
    return false;
  }
  // The collector marks incrementally, as every player's does: the display
  // list's nodes are collected once nothing reaches them.
  p.collector = new gc::GC(p.heap, gc::kGCModeIncremental);
  services.collector = p.collector;
  services.heap = p.heap;
  p.platform = std::make_unique<HostPlatform>(*p.clock);
  p.globals = std::make_unique<player::ZVGlobals>(*p.platform, *p.platform, *p.platform);
  if (p.traceLog) {
    p.globals->traceOutput = true;
    p.globals->traceLog = p.traceLog;
  }
  // Static text of anti-aliasing mode 1 draws through the process glyph renderer.
  auto* glyphs = static_cast<text::Marigel*>(p.globals->getMarigel(movie.movieVersion()));
  services.display.raster.glyphs = glyphs;
  p.movieDraw = std::make_unique<FieldDrawHost>(p.side.get(), glyphs);
  services.display.draw = p.draw ? p.draw : p.movieDraw.get();
  player::PlayerSeams seams;
  seams.clock = p.clock;
  seams.movies = &services;
  seams.displayLists = &services;
  seams.classicNames = &services;
  seams.scriptEvents = p.scriptEvents ? p.scriptEvents : &p.coreEvents;
  seams.scriptCore = &p.scriptCore;
  seams.intervals = &p.intervals;
  seams.digests = &p.digests;
  seams.windows = &p.windows;
  gc::heapEnter([&] {
    p.host = new HostPlayer(p.globals.get(), p.collector, seams, p.coreOperations, p.windows.screen());
    // An application's descriptor also gives the compatibility level that
    // URL streams compare with (the namespace's version, not lowered by the
    // movie); other content keeps the player's, which is above every code.
    if (p.applicationNamespace)
      p.host->setCompatibilityLevel(shell::apiVersionOfNamespace(*p.applicationNamespace));
    p.host->setApiVersionSetting(rootApiVersion(p.applicationNamespace
                                                    ? shell::apiVersionOfNamespace(*p.applicationNamespace)
                                                    : p.host->apiVersionSetting(),
                                                p.side->rootVersion));
    gc::GCScope scope(p.collector);
    p.classic = std::make_unique<HeadlessClassic>(*p.host, &SpriteTimelines::nameText);
    p.coreOperations.text.shareNames(&p.classic->names());
    p.services->classicSide = p.classic.get();
    p.services->display.textFields().setVariables(p.classic.get());
    p.host->startRoot(&p.root);
  });
  if (!p.host) {
    *error = "no player";
    return false;
  }
  // The movie's code reaches the script core from the first frame on.
  p.scriptCore.target = &p.host->scripts();
  p.coreEvents.buttonDown = [host = p.host] { return host->pointerButtonDown(); };
  p.host->scripts().setStubDescriptor(p.stubDescriptor);
  services.display.scripts = &p.host->scripts();
  RootMovieSite& site = p.scripts.site();
  site.rootMovie = &movie;
  site.context = services.display.movieContext();
  site.root = services.display.stageRoot;
  p.scripts.attach(p.host->scripts());
  // The root's settled security context, kept from the push, is the one
  // the host plays it under: the player gives it to the stage.
  p.coreOperations.collector = p.collector;
  p.scriptCore.operations = &p.coreOperations;
  p.side->corePlayer = p.host;
  if (player::ScriptPlayer* settled = std::exchange(p.side->settledMovie, nullptr))
    gc::heapEnter([&] { p.host->movieSecurityContextSettled(settled, site.context); });
  if (p.realtime) p.host->startFrameClock();
  return true;
}

int32_t HeadlessHostPlayer::frameCount() const { return m_parts->frames; }
int32_t HeadlessHostPlayer::width() const { return m_parts->services ? m_parts->services->width : 0; }
int32_t HeadlessHostPlayer::height() const { return m_parts->services ? m_parts->services->height : 0; }

bool HeadlessHostPlayer::tick() {
  Parts& p = *m_parts;
  if (!p.host) return false;
  ++p.ticks;
  if (p.realtime) {
    p.timers.runDue();
    return p.host->answerTickRequest();
  }
  p.virtualClock.advance(p.movie->frameInterval);
  p.timers.runDue();
  p.host->playTick(true);
  return true;
}

bool HeadlessHostPlayer::playFrame(int64_t tickLimit) {
  const int32_t before = renderedFrames();
  for (int64_t i = 0; i < tickLimit && !quit(); ++i) {
    if (!tick()) return false;
    if (renderedFrames() > before) return true;
  }
  return false;
}

int32_t HeadlessHostPlayer::renderedFrames() const {
  return m_parts->services ? m_parts->services->rendered : 0;
}
int64_t HeadlessHostPlayer::ticks() const { return m_parts->ticks; }
bool HeadlessHostPlayer::quit() const {
  const Parts& p = *m_parts;
  return (p.side && p.side->quit) || (p.host && p.host->quitCommand) || p.exited;
}
render::Canvas* HeadlessHostPlayer::frame() const {
  return m_parts->services ? m_parts->services->lastFrame : nullptr;
}

void HeadlessHostPlayer::setScriptEvents(player::PlayerScriptEvents* events) {
  m_parts->scriptEvents = events;
}

void HeadlessHostPlayer::setStubDescriptor(const velmora::AotAbcDescriptor* descriptor) {
  m_parts->stubDescriptor = descriptor;
}

void HeadlessHostPlayer::setTraceLog(FILE* log) { m_parts->traceLog = log; }

void HeadlessHostPlayer::setMovieUrl(const std::string& url) { m_parts->movieUrl = url; }

void HeadlessHostPlayer::setApplicationNamespace(const std::string& namespaceURI) {
  m_parts->applicationNamespace = namespaceURI;
}

void HeadlessHostPlayer::advanceTime(double milliseconds) {
  if (!m_parts->realtime) m_parts->virtualClock.advance(milliseconds);
}

bool HeadlessHostPlayer::mouseInput(int32_t kind, int32_t x, int32_t y) {
  return withInput([&](HostPlayer& host, player::DisplayList* list) {
    return host.mouseInput(list, kind, {x, y});
  });
}

bool HeadlessHostPlayer::keyInput(const HeadlessKey& key) {
  player::SecurityContext* context = m_parts->services ? m_parts->services->display.movieContext() : nullptr;
  return withInput(
      [&](HostPlayer& host, player::DisplayList* list) { return host.keyInput(list, key, context); });
}

bool HeadlessHostPlayer::touchInput(const player::TouchEventInfo& touch) {
  return withInput([&](HostPlayer& host, player::DisplayList* list) { return host.touchInput(list, touch); });
}

bool HeadlessHostPlayer::gestureInput(const player::GestureInfo& gesture) {
  return withInput(
      [&](HostPlayer& host, player::DisplayList* list) { return host.gestureInput(list, gesture); });
}

void HeadlessHostPlayer::usePlayer(const std::function<void(CorePlayer&)>& use) {
  withInput([&](HostPlayer& host, player::DisplayList*) {
    use(host);
    return true;
  });
}

template <class Fn>
bool HeadlessHostPlayer::withInput(Fn&& fn) {
  Parts& p = *m_parts;
  if (!p.host || !p.services->list()) return false;
  bool result = false;
  gc::heapEnter([&] {
    gc::GCScope scope(p.collector);
    result = fn(*p.host, p.services->list());
  });
  return result;
}

void HeadlessHostPlayer::inspectStage(const std::function<void(player::DisplayList&)>& use) {
  Parts& p = *m_parts;
  if (!p.services) return;
  gc::heapEnter([&] { p.services->inspectList(use); });
}

}  // namespace host
