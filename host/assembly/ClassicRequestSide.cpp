// The assembled player's classic request side (see ClassicRequestSide.h).
#include "host/assembly/ClassicRequestSide.h"

#include <cctype>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "binding/net/PlayerNetConnections.h"
#include "host/assembly/ClassicTextHost.h"
#include "host/assembly/HostClassicDrawAccess.h"
#include "host/assembly/HostClassicLoads.h"
#include "host/assembly/HostClassicWindow.h"
#include "host/assembly/HostClassicSounds.h"
#include "host/assembly/HostSound.h"
#include "host/assembly/HostLocalConnections.h"
#include "host/assembly/HostSharedObjects.h"
#include "classic/calls/ClassicCalls.h"
#include "classic/calls/ScriptConversions.h"
#include "classic/intervals/ClassicIntervals.h"
#include "classic/natives/ClassicGeometryClasses.h"
#include "classic/natives/ClassicNatives.h"
#include "classic/natives/ClassicSoundRecord.h"
#include "classic/natives/ConnectionNatives.h"
#include "classic/natives/NetGroupNatives.h"
#include "classic/natives/PlayerClassicSide.h"
#include "classic/natives/StreamNatives.h"
#include "classic/natives/XMLScriptSocket.h"
#include "classic/paths/ClassicRequestTargets.h"
#include "classic/paths/CorePlayerPathHost.h"
#include "classic/paths/TargetPaths.h"
#include "classic/values/ClassicPlayerNames.h"
#include "classic/values/ClipEventNames.h"
#include "classic/values/ScriptObject.h"
#include "gc/alloc/SystemMemory.h"
#include "media/mix/CoreSoundMix.h"
#include "media/video/VideoDecompressorFactory.h"
#include "net/media/stream/PeerStreamGroupHooks.h"
#include "net/media/stream/StreamDownload.h"
#include "net/media/stream/UrlRecordTable.h"
#include "net/media/transport/TransportOptionReader.h"
#include "platform/threads/PlatformCriticalSection.h"
#include "binding/net/ClassicPeerCalls.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerVersionText.h"
#include "player/security/SecurityCallbackData.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityUrl.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "player/runtime/ZVGlobals.h"
#include "textfields/ClassicStyleSheet.h"
#include "textfields/ClassicTextField.h"
#include "textfields/ClassicTextFormat.h"
#include "textfields/ClassicTextRenderer.h"
#include "textfields/Marigel.h"
#include "textfields/RichEdit.h"
#include "vm/core/values/AtomConversions.h"

namespace host {

// The player's display objects as the paths see them, their names turned
// from the host's atoms into classic names of the same text.
class ClassicRequestSide::PathHost final : public classic::CorePlayerPathHost {
 public:
  PathHost(CorePlayer& player, classic::ClassicPlayerNames& names, NameTextOf nameText)
      : CorePlayerPathHost(player.scriptRun(), player.displayProperties(), player.clock()),
        m_names(names),
        m_nameText(std::move(nameText)) {}

  uintptr_t nameOf(player::SObject* object) override {
    const std::string* text = object && m_nameText ? m_nameText(object->name()) : nullptr;
    if (!text) return classic::kAtomUndefined;
    // Instance names follow the newer rules: old-rules text meets them
    // only when it is ASCII, as the name table arranges.
    return m_names.makeNameAtomForVersion(text->c_str(), 10);
  }

  // The field reads its bound variable again and shows it (with no value,
  // its initial text).
  void refreshEditText(player::SObject* object) override {
    text::RichEdit* field = object ? object->props().textEditor : nullptr;
    if (!field) return;
    field->binding().setVariableNeedsRead(true);
    field->updateFromVariable();
  }

 private:
  classic::ClassicPlayerNames& m_names;
  NameTextOf m_nameText;
};

// What the calls, the natives and the paths ask of the global objects and
// of the variable paths. The calls come first and take these at their
// construction; the global objects and the paths are made over the calls,
// so they are handed in once they exist and taken out before they go.
// Without them nothing is found, as without the seams. A name with a path
// ("plumo.geom.Rectangle") resolves along the timeline's scopes, which end
// with the running code's global object.
class ClassicRequestSide::ClassSeams final : public classic::ClassicVariableLookup,
                                             public classic::ClassicGlobals,
                                             public classic::ClassicStageBinding {
 public:
  explicit ClassSeams(CorePlayer& player) : m_player(player) {}
  void setGlobals(classic::ClassicGlobals* globals) { m_globals = globals; }
  void setPaths(classic::TargetPaths* paths) { m_paths = paths; }
  void setMovieContext(ClassicRequestSide::MovieContext context) { m_movieContext = std::move(context); }
  // The window being laid out (null: none): every context of the player
  // belongs to it, the player's one window.
  void setWindow(const classic::StageWindow* window) { m_window = window; }
  classic::ClassicCallSeams seams() {
    classic::ClassicCallSeams seams;
    seams.lookup = this;
    seams.globals = this;
    seams.stage = this;
    return seams;
  }

  // --- ClassicVariableLookup: the plain lookup of the base, and paths ---
  // Without a running code's context (no classic code runs here) the path
  // is resolved in the context of the timeline's classic object, else of
  // the movie's, so its scopes end with that context's global object.
  bool resolveVariableTarget(const classic::ScriptAtom& name, player::ScriptThread* timeline,
                             classic::ScriptAtom& value, classic::ScriptAtom& thisValue) override {
    if (!m_paths) return false;
    // The running context comes back on every way out, an abort's too.
    struct Restore {
      player::SecurityContext* running;
      CorePlayer& core;
      ~Restore() { core.setCurrentContext(running); }
    } restore{m_player.currentContext(), m_player};
    if (!restore.running) m_player.setCurrentContext(contextOf(m_paths->calls().services(), timeline));
    return m_paths->resolveVariableTarget(timeline, name, value, thisValue, 0);
  }

  // --- ClassicGlobals ---
  classic::ScriptObject* globalObject() override { return m_globals ? m_globals->globalObject() : nullptr; }
  classic::ScriptObject* registeredClass(player::SecurityContext* context, const char* exportName) override {
    return m_globals ? m_globals->registeredClass(context, exportName) : nullptr;
  }
  void contextGlobals(std::vector<classic::ContextGlobal>& out) override {
    if (m_globals) m_globals->contextGlobals(out);
    for (classic::ContextGlobal& entry : out) entry.window = m_window;
  }

  // --- ClassicStageBinding: the script core's stage ---
  bool hasVirtualMachine() override { return m_player.scriptCore().exists(); }
  void stageResized(classic::StageWindow&) override { m_player.scriptCore().dispatchStageResize(); }

 private:
  player::SecurityContext* contextOf(classic::ClassicPlayerServices& services,
                                     player::ScriptThread* timeline) {
    classic::ScriptObject* object = timeline ? classic::timelineScriptObject(services, timeline) : nullptr;
    if (object && object->hasSecurityContext()) return object->securityContext();
    player::SecurityContext* movie = m_movieContext ? m_movieContext() : nullptr;
    return movie ? movie : m_player.rootSecurityContext();
  }

  CorePlayer& m_player;
  ClassicRequestSide::MovieContext m_movieContext;
  classic::ClassicGlobals* m_globals = nullptr;
  classic::TargetPaths* m_paths = nullptr;
  const classic::StageWindow* m_window = nullptr;
};

// The request targets, which serve the bridge objects as the player's
// classic side too: their peers are made on the classic global object
// (none without the media side's globals).
class ClassicRequestSide::Targets final : public classic::ClassicRequestTargets,
                                          public velmora::ClassicCallsPeerSide {
 public:
  Targets(CorePlayer& player, classic::TargetPaths& paths, classic::ClassicCalls& calls,
          classic::ClassicGlobals* globals)
      : ClassicRequestTargets(player, player.movies(), paths), ClassicCallsPeerSide(calls, globals) {}

  // A Sound's load goes to the private level its record took; the Sound
  // itself, by identity, is the loaded movie's script sound.
  player::SoundLoadTarget soundLoadTarget(uintptr_t object) override {
    classic::ScriptAtom atom;
    atom.m_data = object;
    classic::ScriptObject* sound = object ? classic::objectOfAtom(atom) : nullptr;
    const classic::ClassicSoundRecord* record = classic::soundRecordOf(sound);
    if (!record || record->level < 0) return {};
    return {record->level, reinterpret_cast<player::ScriptSoundObject*>(sound)};
  }
};

namespace {

// The classic names over the assembled player, whose clip-event names are
// the host's own atoms rather than classic names: a handler name is found
// among them by its text (ignoring case, as classic names compare), never
// by reading a host atom as a classic one.
class ClassicSideNames final : public classic::ClassicPlayerNames {
 public:
  ClassicSideNames(CorePlayer& player, ClassicRequestSide::NameTextOf nameText)
      : ClassicPlayerNames(player.collector()), m_player(player), m_nameText(std::move(nameText)) {
    attachPlayer(&player.parts());
  }

  int32_t eventIndexOfName(const classic::ScriptAtom& name) override {
    if (!m_nameText || (name.kind() != classic::kAtomName && name.kind() != classic::kAtomString)) return -1;
    char* copy = classic::ScriptAtom::toUtf8Copy(name);
    const std::string wanted = copy ? copy : "";
    gc::freeIfNotNull(copy);
    if (wanted.empty()) return -1;
    for (int32_t i = 0; i < int32_t(classic::kClipEventNameCount); ++i) {
      const std::string* text = m_nameText(m_player.clipEventName(i));
      if (!text || !sameIgnoringCase(*text, wanted)) continue;
      return i <= 16 || i == 18 ? i : -1;
    }
    return -1;
  }

  // A timeline's display properties ("_x", "_alpha", ...) that the classic
  // store writes go to the target paths, which set them on the timeline's
  // node.
  classic::ClassicDisplayProperties* displayProperties() override { return &m_displayProperties; }
  void setPaths(classic::TargetPaths* paths) { m_displayProperties.paths = paths; }

 private:
  struct DisplayProperties final : classic::ClassicDisplayProperties {
    explicit DisplayProperties(CorePlayer& p) : player(p) {}
    int32_t displayPropertyIndex(const classic::ScriptAtom& name) override {
      if (name.kind() != classic::kAtomName && name.kind() != classic::kAtomString) return -1;
      char* text = classic::ScriptAtom::toUtf8Copy(name);
      const int32_t index = text ? player.specialPropertyIndex(text) : -1;
      gc::freeIfNotNull(text);
      return index;
    }
    void setDisplayPropertyValue(player::ScriptThread* thread, int32_t index,
                                 const classic::ScriptAtom& value) override {
      if (paths) paths->setDisplayPropertyValue(thread, index, value);
    }
    CorePlayer& player;
    classic::TargetPaths* paths = nullptr;  // once made
  };

  static bool sameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
        return false;
    return true;
  }

  CorePlayer& m_player;
  ClassicRequestSide::NameTextOf m_nameText;
  DisplayProperties m_displayProperties{m_player};
};

}  // namespace

// The classic natives' view of the assembled player: the TextRenderer
// native runs on the text layer's renderer under the globals' lock. No file
// references: no classic code runs here to make a classic FileReference.
class ClassicRequestSide::NativeHost final : public classic::ClassicNativeHost {
 public:
  NativeHost(CorePlayer& player, classic::ClassicIntervals& intervals,
             classic::ClassicPlayerServices& services)
      : m_player(player),
        m_display(classicDisplayOf(player)),
        m_intervals(intervals),
        m_text(player),
        m_window(player),
        m_drawAccess(services) {}

  // No class scripts run here: the geometry and bitmap-data classes the
  // natives make their objects of are the natives' own, and so are the
  // SharedObject class's site-wide operations the script class calls.
  void defineHostGlobals(classic::ClassicNatives& natives, classic::ScriptObject* global) override {
    classic::defineGeometryClasses(natives, global);
    classic::defineSharedObjectSiteOperations(natives, global);
  }
  player::DrawAccessPolicy* drawAccessPolicy() override { return &m_drawAccess; }

  classic::ClassicIntervals* intervals() override { return &m_intervals; }
  classic::ClassicMediaConnections* mediaConnections() override { return m_media; }
  void setMediaConnections(classic::ClassicMediaConnections* media) { m_media = media; }
  classic::ClassicMediaStreams* mediaStreams() override { return m_streams; }
  void setMediaStreams(classic::ClassicMediaStreams* streams) { m_streams = streams; }
  player::ExternalCallbacks* externalCallbacks() override { return &m_player.externalCallbacks(); }
  classic::ClassicSharedObjects* sharedObjects() override { return m_sharedObjects; }
  classic::SharedArrayOwners* sharedArrayOwners() override { return m_arrayOwners; }
  void setSharedObjects(HostSharedObjects* shared) {
    m_sharedObjects = shared;
    m_arrayOwners = shared;
  }
  classic::ClassicLocalConnections* localConnections() override { return m_localConnections; }
  void setLocalConnections(classic::ClassicLocalConnections* local) { m_localConnections = local; }
  classic::ClassicSoundHost* sounds() override { return m_sounds; }
  void setSounds(classic::ClassicSoundHost* sounds) { m_sounds = sounds; }
  classic::ClassicLoadHost* loads() override { return m_loads; }
  void setLoads(classic::ClassicLoadHost* loads) { m_loads = loads; }
  classic::ClassicWindowHost* windowHost() override { return &m_window; }
  bool useCodePage() override { return m_player.scriptRun().useCodePage(); }
  classic::ClassicXMLSockets* xmlSockets() override { return m_xmlSockets; }
  void setXMLSockets(classic::ClassicXMLSockets* sockets) { m_xmlSockets = sockets; }
  // The movie-clip and button natives work on the player's display list
  // while the side's paths live.
  const classic::ClassicDisplay* display() override { return m_paths ? &m_display : nullptr; }
  classic::TargetPaths* targetPaths() override { return m_paths; }
  void setPaths(classic::TargetPaths* paths) { m_paths = paths; }

  // The NetGroup native on the player's media connections, with the
  // default group policy.
  void netGroupCall(classic::ClassicNativeCall& call) override {
    if (m_media) classic::runNetGroupNative(call, *m_media, nullptr);
  }
  void textFieldCall(classic::ClassicNativeCall& call) override {
    text::classicTextFieldNative(call, m_text);
  }
  void styleSheetCall(classic::ClassicNativeCall& call) override {
    text::classicStyleSheetNative(call, m_text);
  }
  void setTextFields(velmora::PlayerTextFields* fields, HostFieldDevices* devices) {
    m_text.setTextFields(fields, devices);
  }
  void setTextEditor(TextEditController* editor) { m_window.setTextEditor(editor); }
  void textFormatCall(classic::ClassicNativeCall& call) override {
    text::classicTextFormatNative(call, m_text);
  }

  void textRendererCall(classic::ClassicNativeCall& call) override {
    player::ScriptPlayer* root = m_player.rootPlayer();
    player::ZVGlobals* globals = m_player.globals();
    if (!root || !globals) return;
    classic::ClassicCalls& calls = call.player->calls();
    std::vector<text::ClassicTextRendererArg> args;
    args.reserve(size_t(call.argc));
    for (int32_t i = 0; i < call.argc; ++i) args.push_back(rendererArg(calls, call.arg(i)));
    text::ClassicTextRendererResult result;
    {
      platform::CriticalSectionScope hold(globals->lock());
      auto* marigel =
          static_cast<text::Marigel*>(globals->getMarigel(m_player.displayProperties().rootMovieVersion()));
      if (!marigel) return;
      player::ScriptPlayer* target = call.timeline ? call.timeline->movie() : nullptr;
      result = text::classicTextRendererCall(*marigel, *root, target, call.methodIndex, args);
    }
    classic::ClassicPlayerServices& services = calls.services();
    if (result.text)
      classic::ScriptAtom::initStringFromText(call.result, services, result.text->c_str(),
                                              services.codeVersion());
    else if (result.number) classic::ScriptAtom::setNumber(call.result, *result.number, services);
    // Every display list's root for a new display mode, the root movie's
    // for a table or level: this player shows one list, the main one.
    if (result.invalidateAllRoots || result.invalidateRoot) {
      player::DisplayList* list = m_player.displayList();
      if (player::SObject* shown = list ? list->root() : nullptr) shown->invalidate(1);
    }
  }

 private:
  // A classic argument as the renderer reads it: its kind, its text and
  // number by the classic conversions, and an object's elements below its
  // "length" with their three numbers where they have them.
  static text::ClassicTextRendererArg rendererArg(classic::ClassicCalls& calls,
                                                  const classic::ScriptAtom& value) {
    text::ClassicTextRendererArg arg;
    if (classic::isStringKind(value)) arg.kind = text::ClassicTextRendererArg::kString;
    else if (value.kind() == classic::kAtomInteger || value.kind() == classic::kAtomNumber)
      arg.kind = text::ClassicTextRendererArg::kNumber;
    else if (value.kind() == classic::kAtomObject) arg.kind = text::ClassicTextRendererArg::kObject;
    char* converted = calls.atomToNewText(value);
    arg.text = converted ? converted : "";
    gc::freeIfNotNull(converted);
    arg.number = calls.atomToNumber(value);
    classic::ScriptObject* list =
        arg.kind == text::ClassicTextRendererArg::kObject ? classic::objectOfAtom(value) : nullptr;
    if (!list) return arg;
    const int32_t length = list->getLength();
    // Only object elements make rows, so only they are kept: what the
    // table holds is bounded by the object's real elements, whatever its
    // "length" says.
    for (int32_t i = 0; i < length; ++i) {
      classic::HeldAtom element;
      list->getElement(i, element.atom);
      classic::ScriptObject* item =
          element.atom.kind() == classic::kAtomObject ? classic::objectOfAtom(element.atom) : nullptr;
      if (!item) continue;
      text::ClassicCSMElement& out = arg.elements.emplace_back();
      constexpr const char* kNames[3] = {"fontSize", "insideCutoff", "outsideCutoff"};
      std::optional<float>* fields[3] = {&out.fontSize, &out.insideCutoff, &out.outsideCutoff};
      for (int f = 0; f < 3; ++f) {
        classic::HeldAtom field;
        if (calls.getVariableNamed(item, kNames[f], field.atom, 0, nullptr))
          *fields[f] = float(calls.atomToNumber(field.atom));
      }
    }
    return arg;
  }

  CorePlayer& m_player;
  const classic::ClassicDisplay m_display;
  classic::ClassicIntervals& m_intervals;
  classic::ClassicMediaConnections* m_media = nullptr;
  classic::ClassicMediaStreams* m_streams = nullptr;
  classic::ClassicSharedObjects* m_sharedObjects = nullptr;
  classic::SharedArrayOwners* m_arrayOwners = nullptr;
  classic::ClassicXMLSockets* m_xmlSockets = nullptr;
  classic::TargetPaths* m_paths = nullptr;
  classic::ClassicSoundHost* m_sounds = nullptr;
  classic::ClassicLoadHost* m_loads = nullptr;
  classic::ClassicLocalConnections* m_localConnections = nullptr;
  ClassicTextHost m_text;
  HostClassicWindow m_window;
  HostClassicDrawAccess m_drawAccess;
};

// The transport options as a connection's classic object holds them: a
// text, a number (ToInt32, and whether it is neither 0 nor NaN, as the
// script's own truth test) or a boolean; anything else counts as missing.
class ClassicTransportOptionSource final : public net::TransportOptionSource {
 public:
  ClassicTransportOptionSource(classic::ClassicCalls& calls, classic::ScriptObject* object)
      : m_calls(calls), m_object(object) {}

  net::TransportOptionValue property(const char* name) override {
    net::TransportOptionValue out;
    classic::HeldAtom value;
    if (!m_calls.getVariableNamed(m_object, name, value.atom, 0, nullptr)) return out;
    const classic::ScriptAtom& atom = value.atom;
    if (classic::isStringKind(atom)) {
      char* text = m_calls.atomToNewText(atom);
      out.kind = net::TransportOptionValue::kText;
      out.text = text ? text : "";
      gc::freeIfNotNull(text);
    } else if (atom.kind() == classic::kAtomInteger || atom.kind() == classic::kAtomNumber) {
      const double number = atom.numberValue();
      out.kind = net::TransportOptionValue::kNumber;
      out.integer = velmora::doubleToInt32(number);
      out.nonZero = number != 0 && !std::isnan(number);
    } else if (atom.kind() == classic::kAtomFalse) {
      out.kind = net::TransportOptionValue::kBoolean;
      out.nonZero = atom.booleanValue();
    }
    return out;
  }

 private:
  classic::ClassicCalls& m_calls;
  classic::ScriptObject* m_object;
};

// The NetConnection natives' view of the player: its connections, the
// classic AMF0 host, and what a connect is told: the URL of the object's
// context (else the root movie's), "$version", the host page's URL, the
// player's protocol check of a data request, the running movie as the
// connection's owner and the transport options the object holds.
//
// It is the NetStream natives' view too: a stream gets the process's sound
// mix, the player's sample-access records by URL, the host sound for the speakers of its unbuffered audio,
// the built-in video decoders, and for files on a serverless connection names resolved against the object's
// context (else the root movie's) and the player's URL classification of a data request in that context (the
// sandbox rules and scripting URLs refused); network URLs it downloads through the player's own URL streams.
class ClassicRequestSide::MediaHost final : public classic::ClassicMediaConnections,
                                            public classic::ClassicMediaStreams {
 public:
  MediaHost(CorePlayer& player, velmora::PlayerNetConnections& media, classic::ClassicAmfHost& amf,
            classic::ClassicCalls& calls)
      : m_player(player), m_media(media), m_amf(amf), m_calls(calls) {}

  void setStreamParts(const StreamParts& parts) { m_streamParts = parts; }

  net::StreamEnvironment streamEnvironment(classic::ScriptObject* object,
                                           player::ScriptThread* timeline) override {
    net::StreamEnvironment environment;
    environment.player = &m_player;
    environment.globals = m_player.globals();
    environment.settings = &m_player.settingsManager();
    environment.securityContext = object ? object->securityContext() : nullptr;
    player::ScriptPlayer* movie = timeline ? timeline->movie() : m_player.rootPlayer();
    if (movie) environment.movieVersion = movie->movieVersion();
    environment.videoDecoders = &m_videoDecoders;
    if (m_streamParts.mix) {
      environment.soundMix = m_streamParts.mix;
      environment.soundLock = &m_streamParts.mix->soundLock();
      environment.soundPlayer = m_streamParts.soundPlayer;
    }
    environment.soundHost = m_streamParts.sound;
    environment.groupHooks = &m_groupHooks;
    environment.urlRecords = &m_urlRecords;
    if (m_streamParts.files) {
      m_fileAccess.emplace_back(
          std::make_unique<FileAccess>(m_player, environment.securityContext, *m_streamParts.files));
      environment.fileAccess = m_fileAccess.back().get();
      environment.downloads = &m_downloads;
    }
    return environment;
  }

  net::ConnectionList& connections() override { return m_media.connections(); }
  classic::AmfValueHost& amfHost() override { return m_amf; }
  net::ConnectContext connectContext(classic::ScriptObject* object, player::ScriptThread* timeline) override {
    net::ConnectContext context;
    player::SecurityContext* requester = object ? object->securityContext() : nullptr;
    player::ScriptPlayer* movie = timeline ? timeline->movie() : nullptr;
    if (requester) {
      context.movieUrl = requester->url();
    } else if (const char* url =
                   m_player.rootPlayer() ? m_player.movies().url(m_player.rootPlayer()) : nullptr) {
      context.movieUrl.resolve(url, nullptr, false);
    }
    context.playerVersion = player::kPlayerVersionText;
    std::string page;
    if (m_player.getHostPageUrl(&page, nullptr, 0) == 0 && !page.empty()) context.pageUrl = page;
    CorePlayer& corePlayer = m_player;
    context.urlAccepted = [&corePlayer, requester](const std::string& url) {
      return requester &&
             player::classifyUrlProtocol(corePlayer.securityContexts(), url.c_str(), requester, &corePlayer,
                                         player::kRequestData, false) == player::kUrlAllowed;
    };
    context.owner = velmora::PlayerNetConnections::ownerOf(movie ? movie : m_player.rootPlayer());
    if (object) {
      ClassicTransportOptionSource options(m_calls, object);
      context.options = net::readTransportOptions(options);
    }
    return context;
  }

 private:
  // One requester's file roads.
  class FileAccess final : public net::StreamFileAccess {
   public:
    FileAccess(CorePlayer& player, player::SecurityContext* requester, platform::FileManagerFactory& files)
        : m_player(player), m_requester(requester), m_files(files) {}
    net::UrlResolution resolve(std::string_view name) override {
      net::UrlResolution base;
      if (m_requester) {
        base = m_requester->url();
      } else if (const char* url =
                     m_player.rootPlayer() ? m_player.movies().url(m_player.rootPlayer()) : nullptr) {
        base.resolve(url, nullptr, false);
      }
      net::UrlResolution url;
      url.resolve(std::string(name).c_str(), &base, true);
      return url;
    }
    bool mayPlay(const net::UrlResolution& url) override {
      return m_requester && !player::isScriptingUrl(url.m_url.textOrEmpty()) &&
             player::classifyUrlProtocol(m_player.securityContexts(), url.m_url.textOrEmpty(), m_requester,
                                         &m_player, player::kRequestData, false) == player::kUrlAllowed;
    }
    platform::FileManagerFactory& fileManagers() override { return m_files; }

   private:
    CorePlayer& m_player;
    player::SecurityContext* m_requester;
    platform::FileManagerFactory& m_files;
  };

  CorePlayer& m_player;
  velmora::PlayerNetConnections& m_media;
  classic::ClassicAmfHost& m_amf;
  classic::ClassicCalls& m_calls;
  StreamParts m_streamParts;
  media::VideoDecompressorFactory m_videoDecoders{media::VideoDecompressorFactory::builtInMakers()};
  // Network URLs on a serverless connection download through the player's
  // own URL streams.
  net::PlayerStreamDownloads m_downloads{m_player.parts()};
  // Each stream's file roads, kept while the side lives (a stream outlives
  // the call that made it).
  std::vector<std::unique_ptr<FileAccess>> m_fileAccess;
  net::PeerStreamGroupHooks m_groupHooks;
  // The player's sample-access records by URL, which its streams' sound
  // channels share.
  net::UrlRecordTable m_urlRecords;
};

// A bound field as the paths' table keeps it: a variable's new value is
// shown as the field's text (read as HTML where the field is).
class ClassicRequestSide::BoundField final : public classic::BoundTextField {
 public:
  BoundField(text::RichEdit& field, std::string path) : m_field(field), m_path(std::move(path)) {}
  const std::string& path() const { return m_path; }

  bool onDisplayList() override {
    player::SObject* node = m_field.displayObject();
    return node && node->getDisplayList();
  }
  void setText(const char* text) override { m_field.setText(text ? text : "", true); }
  void invalidate() override {
    if (player::SObject* node = m_field.displayObject()) node->invalidate(1);
  }
  void setChanged(bool changed) override { m_field.binding().setVariableNeedsRead(changed); }
  void setScroll(int32_t line) override { m_field.setScrollV(line + 1); }
  player::SObject* displayObject() override { return m_field.displayObject(); }

 private:
  text::RichEdit& m_field;
  std::string m_path;
};

// The XML sockets' view of the assembled player: the globals' message
// queue and socket host list, the object's security context for the
// default host, the URL check and the socket policy decision.
class ClassicRequestSide::SocketSide final : public classic::ClassicSocketHost {
 public:
  SocketSide(CorePlayer& player, net::SocketHost* sockets) : m_player(player), m_sockets(sockets) {}

  player::ASyncManager* socketQueue() override {
    return m_player.globals() ? m_player.globals()->messageQueue() : nullptr;
  }
  net::SocketHost* socketHost() override { return m_sockets; }
  player::ListedPlayer* socketPlayer() override { return &m_player; }
  const std::vector<std::string>& allowedSocketHosts() override {
    static const std::vector<std::string> kNone;
    return m_player.globals() ? m_player.globals()->socketHosts : kNone;
  }
  std::string contextDomain(classic::ScriptObject* object) override {
    player::SecurityContext* context = object->securityContext();
    return player::reducedDomain(context ? context->urlText() : "", true);
  }
  bool urlAllowed(classic::ScriptObject* object, const std::string& url) override {
    return player::classifyUrlProtocol(m_player.securityContexts(), url.c_str(), object->securityContext(),
                                       &m_player, player::kRequestData, false) == player::kUrlAllowed;
  }
  void askSocketSecurity(classic::ScriptObject* object, const std::string& host, int port, bool retry,
                         Answer answer) override {
    player::SecurityContext* context = object->securityContext();
    const std::string hostAndPort = host + ":" + std::to_string(port);
    const std::string socketUrl = "xmlsocket://" + hostAndPort;
    const int32_t mode = (context && context->usesExactDomain()) || port < 1024
                             ? player::SecurityCallbackData::kDomainExact
                             : player::SecurityCallbackData::kDomainLoose;
    auto completion = [answer = std::move(answer)](player::SecurityCallbackData* record, bool allowed) {
      answer(classic::SocketVerdict{allowed, record->socketAddress(), record->addressState(), {}});
    };
    auto* record = new player::SecurityCallbackData(
        &m_player, context, completion, context ? context->urlText() : "", socketUrl.c_str(),
        context ? context->effectiveUrlText() : "", hostAndPort.c_str(), mode, false, false);
    record->setAddressState(retry ? player::SecurityCallbackData::kAddressRetry
                                  : player::SecurityCallbackData::kAddressNone);
    record->setPort(port);
    player::checkUrlStreamSecurity(m_player.securityContexts(), record);
  }
  bool isResetting() override { return m_player.resetting(); }
  void debuggerCheckpoint() override { m_player.profilerService().debuggerCheckpoint(1); }
  bool tearDownAfterMemoryAbort() override {
    if (!m_player.runControl().isMemoryAborted()) return false;
    m_player.runControl().destroyAfterMemoryAbort();
    return true;
  }

 private:
  CorePlayer& m_player;
  net::SocketHost* m_sockets;
};

ClassicRequestSide::ClassicRequestSide(CorePlayer& player, NameTextOf nameText,
                                       velmora::PlayerNetConnections* media, net::SocketHost* sockets,
                                       net::LocalConnectionSegments* localAreas)
    : m_player(player), m_media(media) {
  m_names = std::make_unique<ClassicSideNames>(player, nameText);
  m_classSeams = std::make_unique<ClassSeams>(player);
  m_calls = std::make_unique<classic::ClassicCalls>(*m_names, m_classSeams->seams());
  m_intervals = std::make_unique<classic::ClassicIntervals>(*m_calls);
  m_nativeHost = std::make_unique<NativeHost>(player, *m_intervals, m_calls->services());
  m_natives = std::make_unique<classic::ClassicNatives>(*m_calls, m_classSeams->seams(), *m_nativeHost);
  if (m_media) {
    auto& globals = m_natives->makeGlobals();
    m_classSeams->setGlobals(&globals);
    m_amf = std::make_unique<classic::ClassicAmfHost>(*m_calls, globals, globals);
    m_poster = std::make_unique<velmora::RequestQueuePoster>(player.requests(), m_calls->services());
    m_mediaHost = std::make_unique<MediaHost>(player, *m_media, *m_amf, *m_calls);
    m_nativeHost->setMediaConnections(m_mediaHost.get());
    m_nativeHost->setMediaStreams(m_mediaHost.get());
    m_media->setPoster(m_poster.get());
    m_sharedObjects = std::make_unique<HostSharedObjects>(player, *m_names, *m_calls, *m_natives, *m_amf);
    m_nativeHost->setSharedObjects(m_sharedObjects.get());
    if (localAreas) {
      m_localConnections = std::make_unique<HostLocalConnections>(player, *localAreas, *m_amf);
      m_nativeHost->setLocalConnections(m_localConnections.get());
      m_media->setLocalConnections(&m_localConnections->managers());
    }
  }
  m_socketSide = std::make_unique<SocketSide>(player, sockets);
  m_xmlSockets = std::make_unique<classic::ClassicXMLSockets>(*m_natives, *m_socketSide);
  m_nativeHost->setXMLSockets(m_xmlSockets.get());
  m_pathHost = std::make_unique<PathHost>(player, *m_names, std::move(nameText));
  m_paths = std::make_unique<classic::TargetPaths>(*m_calls, m_classSeams->seams(), *m_pathHost);
  m_classSeams->setPaths(m_paths.get());
  static_cast<ClassicSideNames&>(*m_names).setPaths(m_paths.get());
  m_nativeHost->setPaths(m_paths.get());
  m_sounds = std::make_unique<HostClassicSounds>(player, *m_paths);
  m_nativeHost->setSounds(m_sounds.get());
  m_loads = std::make_unique<HostClassicLoads>(player, *m_paths);
  m_nativeHost->setLoads(m_loads.get());
  m_targets = std::make_unique<Targets>(player, *m_paths, *m_calls, m_natives->globals());
  player.requests().setRequestTargets(m_targets.get());
}

void ClassicRequestSide::updateStageLayout(classic::StageWindow& window, int32_t kind) {
  if (!m_calls) return;
  // Cleared however the step ends: an out-of-memory abort unwinds through it.
  struct LaidOut {
    ClassSeams& seams;
    ~LaidOut() { seams.setWindow(nullptr); }
  } laidOut{*m_classSeams};
  m_classSeams->setWindow(&window);
  m_calls->updateStageLayout(window, kind);
}

void ClassicRequestSide::setStreamParts(const StreamParts& parts) {
  if (m_mediaHost) m_mediaHost->setStreamParts(parts);
  if (m_sounds) m_sounds->setSound(parts.sound);
  releaseId3Reader();
  m_hostSound = parts.sound;
  if (!m_hostSound) return;
  classic::ClassicNatives* natives = m_natives.get();
  m_hostSound->setId3Reader(
      [natives](player::ScriptSoundObject* sound, std::span<const uint8_t> bytes, int32_t phase) {
        // A classic sound load names its Sound object by identity.
        classic::updateSoundId3(*natives, reinterpret_cast<classic::ScriptObject*>(sound), bytes, phase);
      });
  m_hostSound->setSoundLoadEnd([natives](player::ScriptSoundObject* sound, bool success) {
    classic::announceSoundLoad(*natives, reinterpret_cast<classic::ScriptObject*>(sound), success);
  });
}

void ClassicRequestSide::releaseId3Reader() {
  if (m_hostSound) m_hostSound->setId3Reader(nullptr);
  if (m_hostSound) m_hostSound->setSoundLoadEnd(nullptr);
  m_hostSound = nullptr;
}

ClassicRequestSide::~ClassicRequestSide() {
  release();
  m_names.reset();
}

void ClassicRequestSide::releaseXMLSockets() {
  if (m_nativeHost) m_nativeHost->setXMLSockets(nullptr);
  m_xmlSockets.reset();
  m_socketSide.reset();
}

void ClassicRequestSide::releaseLocalConnections() {
  if (!m_localConnections) return;
  if (m_media) m_media->setLocalConnections(nullptr);
  if (m_nativeHost) m_nativeHost->setLocalConnections(nullptr);
  m_localConnections.reset();
}

void ClassicRequestSide::release() {
  releaseId3Reader();
  if (m_nativeHost) m_nativeHost->setSounds(nullptr);
  m_sounds.reset();
  if (m_nativeHost) m_nativeHost->setLoads(nullptr);
  m_loads.reset();
  releaseXMLSockets();
  releaseLocalConnections();
  if (m_names) static_cast<ClassicSideNames&>(*m_names).setPaths(nullptr);
  m_targets.reset();
  if (m_nativeHost) m_nativeHost->setPaths(nullptr);
  if (m_classSeams) m_classSeams->setPaths(nullptr);
  m_paths.reset();
  m_boundFields.clear();
  m_pathHost.reset();
  detachMedia();
  if (m_nativeHost) m_nativeHost->setSharedObjects(nullptr);
  m_sharedObjects.reset();
  m_poster.reset();
  if (m_nativeHost) m_nativeHost->setMediaConnections(nullptr);
  m_mediaHost.reset();
  m_amf.reset();
  if (m_classSeams) m_classSeams->setGlobals(nullptr);
  if (m_natives) m_natives->dropGlobals();
  m_natives.reset();
  m_nativeHost.reset();
  m_intervals.reset();
  m_calls.reset();
  m_classSeams.reset();
  if (!m_names) return;
  // Nothing runs any more: the stack lets its values go while the
  // collector is there, and no check reads the destroyed player.
  classic::ActionScriptStack& stack = m_names->stack();
  while (stack.size() > 0) stack.pop();
  m_names->attachPlayer(nullptr);
}

void ClassicRequestSide::setTextFields(velmora::PlayerTextFields* fields, HostFieldDevices* devices) {
  if (m_nativeHost) m_nativeHost->setTextFields(fields, devices);
}

void ClassicRequestSide::setTextEditor(TextEditController* editor) {
  if (m_nativeHost) m_nativeHost->setTextEditor(editor);
}

classic::ClassicFrameParts ClassicRequestSide::frameParts() const {
  return {m_paths.get(), m_calls.get(), m_xmlSockets.get(), m_targets.get(), m_names.get()};
}

bool ClassicRequestSide::callTimelineHandler(player::ScriptThread* timeline, const char* name) {
  return m_targets && m_targets->callTimelineHandler(timeline, name);
}

void ClassicRequestSide::detachMedia() {
  if (!m_media) return;
  m_media->setPoster(nullptr);
  m_media = nullptr;
}

void ClassicRequestSide::setMovieContext(MovieContext context) {
  if (m_classSeams) m_classSeams->setMovieContext(std::move(context));
}

void ClassicRequestSide::detach() {
  setMovieContext(nullptr);
  releaseId3Reader();
  if (m_sounds) m_sounds->setSound(nullptr);
  if (m_sharedObjects) m_sharedObjects->close();
  releaseXMLSockets();
  releaseLocalConnections();
  detachMedia();
  if (&m_player.requests().requestTargets() == m_targets.get())
    m_player.requests().setRequestTargets(nullptr);
}

// The variable's full path from the field's timeline (TargetPaths).
bool ClassicRequestSide::resolveVariablePath(player::ScriptThread* timeline, const char* name,
                                             player::PlumoString* path) {
  std::string full;
  if (!m_paths->variableFullPath(timeline, name, full)) return false;
  path->replaceText(full.c_str());
  return true;
}

void ClassicRequestSide::bindField(const char* path, text::RichEdit* field) {
  unbindField(field);
  auto record = std::make_unique<BoundField>(*field, path);
  m_paths->editTexts().bind(path, record.get());
  m_boundFields[field] = std::move(record);
}

void ClassicRequestSide::unbindField(text::RichEdit* field) {
  const auto found = m_boundFields.find(field);
  if (found == m_boundFields.end()) return;
  m_paths->editTexts().unbind(found->second->path().c_str(), found->second.get());
  m_boundFields.erase(found);
}

// The variable the full path names, seen from the root movie's timeline.
bool ClassicRequestSide::readVariableText(const char* path, player::PlumoString* out) {
  player::ScriptThread* root = m_player.rootPlayer();
  if (!root || !path) return false;
  classic::HeldAtom value;
  classic::HeldAtom owner;
  if (!m_paths->resolveVariableTarget(root, m_calls->nameAtom(path), value.atom, owner.atom, 0)) return false;
  if (value.atom.kind() == classic::kAtomUndefined) return false;
  char* text = m_calls->atomToNewText(value.atom);
  out->replaceText(text ? text : "");
  gc::freeIfNotNull(text);
  return true;
}

void ClassicRequestSide::writeVariableText(const char* path, const char* text) {
  player::ScriptThread* root = m_player.rootPlayer();
  if (root && path) m_paths->setVariableByPathText(root, path, text ? text : "");
}

}  // namespace host
