// The loader natives and the content movie of a load (see LoaderClasses.h).
#include "binding/loading/LoaderClasses.h"

#include <cstring>
#include <string>

#include "gc/barriers/WriteBarrier.h"
#include "gc/roots/GCWeakRef.h"
#include "library/player/playerAbc/display/BitmapData.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/display/Loaders.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/ProgressEvents.h"
#include "library/player/playerAbc/events/TextEvents.h"
#include "library/player/playerAbc/events/UncaughtErrorEvents.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/BitmapClasses.h"
#include "binding/display/BitmapDataClasses.h"
#include "binding/display/DisplaySeams.h"
#include "binding/display/MovieClipClasses.h"
#include "binding/loading/AVM1MovieClasses.h"
#include "binding/loading/ApplicationDomainClasses.h"
#include "binding/loading/LoaderContextValues.h"
#include "binding/net/PlayerRequestHost.h"
#include "binding/net/URLRequestClasses.h"
#include "binding/system/SecurityDomainClasses.h"
#include "player/core/PlayerRunControl.h"
#include "player/core/PlayerRequests.h"
#include "player/core/DisplayListPlacements.h"
#include "player/core/DisplayProperties.h"
#include "player/core/PlayerState.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/BitmapTags.h"
#include "player/movie/CharacterUse.h"
#include "player/movie/ClipEvents.h"
#include "player/movie/MovieServices.h"
#include "player/movie/ScriptPlayer.h"
#include "player/runtime/ASyncManager.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/SecurityContext.h"
#include "player/security/SecurityContextTable.h"
#include "player/security/SecurityUrl.h"
#include "render/bitmap/BitmapDataCore.h"
#include "textfields/RichEdit.h"
#include "vm/core/debug/Sampler.h"
#include "vm/core/errors/ErrorFormat.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/strings/String.h"

namespace velmora {

namespace p = abc::player;

namespace {

// The stream request kinds of a loader's URL load: without a security
// domain, and into the caller's security domain (the stream asks the
// security check before anything goes out).
constexpr int32_t kLoadRequestKind = 2;
constexpr int32_t kSecurityDomainRequestKind = 4;
// The made movie of an image defines its bitmap under this id.
constexpr uint16_t kMadeImageBitmapId = 1;

bool isImage(int32_t kind) {
  return kind == player::kContentJpeg || kind == player::kContentPng || kind == player::kContentGif;
}

}  // namespace

// The display side of a content movie's main timeline: its placements,
// moves and removals change the tree under the content's root node, once
// that is made and while it lives; the loaded movie's background colour is
// the stage's business, not its own.
class ContentTimelineSeam final : public player::MovieDisplaySeam {
 public:
  explicit ContentTimelineSeam(PlayerAvmCore& core) : m_core(core) {}
  // The weak reference to the root node; the movie's keeper holds it for
  // the collector, since this record lives outside the collected heap.
  void setRoot(gc::GCWeakRef* root) { m_root = root; }

  void placeObject(player::ScriptThread*, const player::PlaceObjectRecord& record) override {
    if (player::DisplayList* list = listOfRoot()) list->placeObject(root(), record);
  }
  void moveObject(player::ScriptThread*, const player::PlaceObjectRecord& record) override {
    if (player::DisplayList* list = listOfRoot()) list->moveObject(root(), record);
  }
  void removeObjectAtDepth(player::ScriptThread*, int32_t depth) override {
    if (player::DisplayList* list = listOfRoot()) list->removeObjectAtDepth(root(), depth);
  }
  void beginRebuild(player::ScriptThread*) override {
    if (player::DisplayList* list = listOfRoot()) list->pushBuildTarget(root());
  }
  void finishRebuild(player::ScriptThread*) override {
    if (player::DisplayList* list = listOfRoot()) list->finishRebuild();
  }
  // Placement names become the core's name values, as script's names do.
  uintptr_t nameAtom(const char* text) override {
    return m_core.displaySeams().nameAtom(m_core, m_core.newStringFromUtf8Z(text));
  }
  bool displayTreeUsesCharacter(player::ScriptThread*, const player::CharacterDefinition* record) override {
    return root() && player::displayTreeUsesCharacter(root(), record);
  }
  void setTabIndex(player::ScriptThread*, int32_t depth, int32_t index) override {
    player::setTabIndexAtDepth(root(), depth, index);
  }

 private:
  player::SObject* root() const { return m_root ? static_cast<player::SObject*>(m_root->get()) : nullptr; }
  player::DisplayList* listOfRoot() const {
    player::SObject* node = root();
    if (!node) return nullptr;
    player::DisplayList* own = node->getDisplayList();
    return own ? own : m_core.parts().state.displayList;
  }

  PlayerAvmCore& m_core;
  gc::GCWeakRef* m_root = nullptr;
};

// The content movie of one load with the services it calls: the loader is
// its script, security and code side; everything reaches the loader with
// the load's generation, so a movie whose load was replaced reports
// nothing. Its main timeline places into the content's root node.
class LoaderContentMovie final : public player::MoviePlayerSeam,
                                 public player::MovieScriptSeam,
                                 public player::MovieSecuritySeam,
                                 public player::MovieCodeSeam {
 public:
  LoaderContentMovie(LoaderObject& loader, uint32_t generation)
      : display(*PlayerAvmCore::of(loader.core())), m_loader(&loader), m_generation(generation) {
    player::MovieSeams seams;
    seams.player = this;
    seams.script = this;
    seams.security = this;
    seams.code = this;
    seams.display = &display;
    movie = std::make_unique<player::ScriptPlayer>(seams);
    movie->hasLoader = true;
  }
  // The content's node, when one was made, is gone or unreachable by now
  // (the movie goes with the last of its keeper's holders) and is not touched.
  ~LoaderContentMovie() override { movie.reset(); }
  void forgetLoader() { m_loader = nullptr; }
  LoaderObject* loader() const { return m_loader; }
  uint32_t generation() const { return m_generation; }

  // ---- MoviePlayerSeam ----
  int32_t& debuggerMode() override { return m_debuggerMode; }
  bool isQuitting() const override { return m_loader && m_loader->playerQuitting(); }
  int32_t effectiveMovieVersion() const override { return m_loader ? m_loader->effectiveMovieVersion() : 10; }
  double soundBufferTime() const override {
    return m_loader ? m_loader->soundBufferTime() : MoviePlayerSeam::soundBufferTime();
  }

  // ---- MovieScriptSeam ----
  void sendClipEvent(player::ScriptThread*, int32_t event) override {
    if (event != player::kClipEventLoad || !m_loader) return;
    // Inside an intake step the frame waits for the step's end.
    if (inIntake) firstFramePending = true;
    else m_loader->movieFirstFrame(m_generation);
  }
  void loadFinished(player::ScriptPlayer*, bool success, int32_t error) override {
    if (m_loader) m_loader->movieFinished(m_generation, success, error);
  }
  void reportProgress(player::ScriptPlayer*, int32_t length) override {
    if (m_loader) m_loader->movieProgress(m_generation, length);
  }
  void attachmentRefused(player::ScriptPlayer*, const char* url) override {
    if (m_loader) m_loader->movieAttachmentRefused(m_generation, url);
  }

  // ---- MovieCodeSeam: no loaded block runs ----
  void handOverBlock(player::ScriptPlayer*, const uint8_t*, bool) override {
    codeRefused = true;
    if (m_loader) m_loader->movieCodeBlock(m_generation);
  }

  ContentTimelineSeam display;  // declared before the movie, which names it
  std::unique_ptr<player::ScriptPlayer> movie;
  player::CharacterDefinition* rootCharacter = nullptr;  // the movie's dictionary owns it
  bool firstFrameSeen = false;
  bool inIntake = false;
  bool firstFramePending = false;
  bool ended = false;  // the load ended early (code refused): later notices do nothing
  bool codeRefused = false;

 private:
  LoaderObject* m_loader;
  uint32_t m_generation;
  int32_t m_debuggerMode = 0;
};

// The collected owner of one load's content movie. The loader holds it for
// the current load and, once retired, while its callbacks may be on the
// stack; the content object holds it for its whole life, since the
// content's node plays the movie's timeline and shows its root character.
// While its load is current it counts the loader as well: the movie calls
// the loader back, and script holding only the content keeps both alive.
class ContentMovieKeeper final : public gc::RCObject {
 public:
  ContentMovieKeeper(LoaderObject* loader, uint32_t generation)
      : m_movie(std::make_unique<LoaderContentMovie>(*loader, generation)) {
    startCounting();
    gc::writeBarrierRC(&m_loader, loader);
  }
  // Run by the last holder's release (or the sweep): nothing the movie
  // names is touched, only its own records freed.
  ~ContentMovieKeeper() override {
    m_movie.reset();
    gc::releaseRCPointer(&m_loader);
    gc::releaseRCPointer(&m_nextRetired);
  }

  LoaderContentMovie& movie() { return *m_movie; }
  bool hasMovie() const { return m_movie != nullptr; }
  // The load is over for the loader: the movie reports to nobody and the
  // loader is no longer kept.
  void retire() {
    if (m_movie) m_movie->forgetLoader();
    gc::writeBarrierRC(&m_loader, nullptr);
  }
  // A retired movie that no content holds goes at once.
  void freeUnlessHeld() {
    if (!heldByContent) m_movie.reset();
  }
  ContentMovieKeeper* nextRetired() const { return m_nextRetired; }
  void setNextRetired(ContentMovieKeeper* next) { gc::writeBarrierRC(&m_nextRetired, next); }
  // The movie's main timeline places under the node from now on.
  void setContentRoot(player::SObject* root) {
    gc::writeBarrier(&m_contentRoot, gc::GC::getWeakRef(root));
    if (m_movie) m_movie->display.setRoot(m_contentRoot);
  }

  bool heldByContent = false;

 private:
  std::unique_ptr<LoaderContentMovie> m_movie;
  LoaderObject* m_loader = nullptr;             // counted while current
  ContentMovieKeeper* m_nextRetired = nullptr;  // counted: the loader's chain of retired movies
  gc::GCWeakRef* m_contentRoot = nullptr;       // the movie's root node, weakly
};

// What the loader's URL stream reports to: the loader, while it lives.
class LoaderObject::StreamClient final : public LoaderStreamClient {
 public:
  explicit StreamClient(LoaderObject* loader) : m_loader(loader) {}
  void streamOpened() override { m_loader->streamOpened(); }
  void streamExpectedLength(uint32_t total, uint32_t) override { m_loader->streamExpectedLength(total); }
  void streamData(std::span<const uint8_t> bytes) override { m_loader->streamData(bytes); }
  void streamFinished(int32_t movieVersion) override { m_loader->streamFinished(movieVersion); }
  void streamFailed(int32_t errorId) override { m_loader->streamFailed(errorId); }
  void streamRefused(int32_t httpStatus, int32_t errorId, const std::string& requesterUrl,
                     const std::string& targetUrl) override {
    m_loader->streamRefused(httpStatus, errorId, requesterUrl, targetUrl);
  }
  std::string effectiveUrl(player::SecurityContext* context) override {
    return m_loader->effectiveUrl(context);
  }
  void forgetStream(int32_t httpStatus) override { m_loader->forgetStream(httpStatus); }

 private:
  LoaderObject* m_loader;
};

// Counts a movie or stream callback on the stack, so content movies are
// freed only once none is.
class CallbackScope {
 public:
  explicit CallbackScope(int32_t& depth) : m_depth(depth) { ++m_depth; }
  ~CallbackScope() { --m_depth; }
  CallbackScope(const CallbackScope&) = delete;
  CallbackScope& operator=(const CallbackScope&) = delete;

 private:
  int32_t& m_depth;
};

// ---- construction ----

LoaderObject::LoaderObject(VTable* ivtable, ScriptObject* prototype) : ContainerObject(ivtable, prototype) {
  PlayerToplevel* top = playerToplevel();
  if (!coreObject()) {
    if (player::SObject* node = playerCore()->createSObject(this, nullptr, nullptr, top))
      bindCoreObject(node);
  }
  auto* info = static_cast<LoaderInfoObject*>(
      PlayerAvmCore::of(core())->constructNative(top, top->getClassById(p::cls::LoaderInfo)));
  gc::writeBarrierRC(&m_contentLoaderInfo, info);
  info->attach(nullptr, this, nullptr, nullptr, false);
  m_streamClient = std::make_shared<StreamClient>(this);
  recordCreationStackTrace();
}

LoaderObject::~LoaderObject() {
  // The stream's marker dies with the client: nothing reaches us any more.
  m_streamClient.reset();
  // Collected, the current movie's keeper (which counts us) is unreachable
  // too and goes in the same sweep; the retired ones forgot us already.
  // Otherwise the keepers are let go of here, the current one retired.
  if (!gc()->sweeping() && !gc()->destroying()) {
    if (m_movie) m_movie->retire();
    gc::writeBarrierRC(&m_movie, nullptr);
    gc::writeBarrierRC(&m_retired, nullptr);
    if (m_stream) m_stream->close();
    gc::writeBarrierRC(&m_content, nullptr);
    gc::writeBarrierRC(&m_uncaughtErrorEvents, nullptr);
    gc::writeBarrierRC(&m_applicationDomain, nullptr);
    gc::writeBarrierRC(&m_securityDomain, nullptr);
    gc::writeBarrierRC(&m_contentLoaderInfo, nullptr);
    gc::writeBarrierRC(&m_url, nullptr);
  }
  m_stream = nullptr;
  m_movie = nullptr;
  m_retired = nullptr;
}

ScriptObject* LoaderClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<LoaderObject>(ivtable, ivtable, prototype);
}

// ---- shared steps ----

PlayerToplevel* LoaderObject::playerToplevel() const { return static_cast<PlayerToplevel*>(toplevel()); }

String* LoaderObject::utf8(const std::string& text) { return core()->newStringFromUtf8WithLength(text); }

void LoaderObject::throwOfClass(uint32_t classId, int32_t id, const char* argument) {
  throwErrorWithArgs(core(), playerToplevel()->getClassById(classId), id,
                     argument ? core()->newStringFromLatin1(argument) : nullptr);
}

player::SecurityContext* LoaderObject::callerContext() {
  player::SecurityContext* caller = playerToplevel()->currentSecurityContext();
  if (!caller) playerToplevel()->throwErrorOfClass(ErrorClass::kSecurityError, kNoSecurityContextError);
  return caller;
}

player::SecurityContext* LoaderObject::urlContentContext(LoadingSecurity& security,
                                                         player::SecurityContext* caller,
                                                         const std::string& url) {
  // The content's own context comes with its URL; until the player's
  // table gives one it is the URL's context, never the caller's.
  player::SecurityContextTable& table = PlayerAvmCore::of(core())->parts().securityContexts;
  player::SecurityContext* own = table.getContextForUrl(url.c_str(), 0);
  if (!m_securityDomain || !security.ofAnotherSecurityDomain(caller, own)) return own;
  // Content of another origin taken into the caller's security domain
  // works in a context of the caller's exact domain (an ordinary one when
  // the URLs have no host to name the import by).
  player::SecurityContext* imported = table.makeImportContext(caller, url.c_str(), false, nullptr);
  return imported ? imported : own;
}

ApplicationDomainObject* LoaderObject::foreignContentDomain(LoadingSecurity& security,
                                                            player::SecurityContext* caller) {
  if (m_securityDomain || !m_contentContext || !security.ofAnotherSecurityDomain(caller, m_contentContext))
    return nullptr;
  const void* contentDomain = security.scriptSecurityDomain(m_contentContext);
  // The content's definitions must not mix with the loader's: it goes into
  // the domain its own security domain uses, a new object each load.
  auto* domainClass =
      static_cast<ApplicationDomainClass*>(playerToplevel()->getClassById(p::cls::ApplicationDomain));
  ApplicationDomainObject* made = domainClass->newDomainObject();
  const LoadingSecurity::ContentDomain known = security.contentDomain(m_contentContext);
  if (known.env) {
    made->bind(known.env, known.toplevel, m_contentContext, contentDomain);
    return made;
  }
  // The security domain's first: a domain without parent in a top level
  // of its own under the content's context, which the domain remembers.
  // The top level's movie is the loader's (the running code's): a content
  // movie goes with its load, the remembered top level stays.
  PlayerCodeContext* running = playerToplevel()->currentCodeContext();
  made->bindWithOwnToplevel(running ? running->movie : nullptr, m_contentContext, contentDomain);
  security.rememberContentDomain(m_contentContext, {made->domainEnv(), made->domainToplevel()});
  return made;
}

player::ScriptPlayer* LoaderObject::contentMovie() const {
  return m_movie && m_movie->hasMovie() ? m_movie->movie().movie.get() : nullptr;
}

LoaderObject* LoaderObject::ofContentMovie(player::ScriptPlayer* movie) {
  if (!movie || !movie->hasLoader) return nullptr;
  auto* made = dynamic_cast<LoaderContentMovie*>(movie->seams().script);
  return made ? made->loader() : nullptr;
}

player::ScriptPlayer* LoaderObject::keptContentMovie(const DisplayObject* object) {
  auto* keeper = object ? dynamic_cast<ContentMovieKeeper*>(object->keptAlive()) : nullptr;
  return keeper && keeper->hasMovie() ? keeper->movie().movie.get() : nullptr;
}

LoaderContentMovie* LoaderObject::currentMovie(uint32_t generation) {
  if (!m_movie || !m_movie->hasMovie()) return nullptr;
  LoaderContentMovie& movie = m_movie->movie();
  if (movie.generation() != generation || movie.ended) return nullptr;
  return generation == m_lifecycle.generation() ? &movie : nullptr;
}

template <class Step>
void LoaderObject::intake(uint32_t generation, Step&& step) {
  LoaderContentMovie* movie = currentMovie(generation);
  if (!movie) return;
  movie->inIntake = true;
  step(*movie->movie);
  // A replaced movie stays allocated while callbacks run (retired, not freed).
  movie->inIntake = false;
  if (!movie->firstFramePending || currentMovie(generation) != movie) return;
  movie->firstFramePending = false;
  movieFirstFrame(generation);
}

void LoaderObject::retireMovie() {
  ContentMovieKeeper* keeper = m_movie;
  if (!keeper) return;
  keeper->retire();
  keeper->setNextRetired(m_retired);
  gc::writeBarrierRC(&m_retired, keeper);
  gc::writeBarrierRC(&m_movie, nullptr);
  freeRetiredMovies();
}

void LoaderObject::freeRetiredMovies() {
  if (m_callbackDepth != 0) return;
  // Movies no content holds go now; the others go with their content.
  while (ContentMovieKeeper* keeper = m_retired) {
    keeper->freeUnlessHeld();
    gc::writeBarrierRC(&m_retired, keeper->nextRetired());
    keeper->setNextRetired(nullptr);
  }
}

void LoaderObject::setApplicationDomain(ApplicationDomainObject* domain) {
  gc::writeBarrierRC(&m_applicationDomain, domain);
  m_contentLoaderInfo->setApplicationDomain(domain);
}

void LoaderObject::beginLoad(bool withStream, ApplicationDomainObject* domain, const std::string& url) {
  // The old content and stream go (one "unload" when content showed).
  const uint32_t generation = m_lifecycle.begin(withStream);
  retireMovie();
  setApplicationDomain(domain);
  // A domain made by script is bound to the content it first receives.
  if (domain && !domain->securityContext()) domain->setSecurityContext(m_contentContext);
  gc::writeBarrierRC(&m_movie, new (gc()) ContentMovieKeeper(this, generation));
  player::ScriptPlayer& movie = *m_movie->movie().movie;
  movie.url.resolve(url.c_str(), nullptr, false);
  movie.urls[0] = movie.url;
  movie.urls[1] = movie.url;
  movie.loaderDeblocking = m_deblockingFilter;
  movie.loadingMovieVersion = runningMovieVersion();
  ScriptObject* uncaught = m_contentLoaderInfo->getUncaughtErrorEvents();
  m_contentLoaderInfo->attach(movie.getHandle(), this, nullptr, domain, false);
  m_contentLoaderInfo->setUncaughtErrorEvents(uncaught);
}

// ---- the natives ----

void LoaderObject::load(ScriptObject* requestObject, AotBool checkPolicyFile, ScriptObject* applicationDomain,
                        ScriptObject* securityDomain, double deblockingFilter) {
  PlayerToplevel* top = playerToplevel();
  if (!requestObject) top->checkNullArgument(kNullObjectAtom, "request");
  auto* request = static_cast<URLRequestObject*>(requestObject);
  if (request->digestBytes()) throwOfClass(p::cls::IOError, kDigestPropertySupportedLoadError);
  m_contentLoaderInfo->reset();
  m_lifecycle.unload(false, false);
  m_lifecycle.close();
  retireMovie();

  player::SecurityContext* caller = callerContext();
  const net::UrlResolution resolved = request->resolveUrl();
  const std::string url = resolved.m_url.c_str() ? resolved.m_url.c_str() : "";
  PlayerAvmCore* player = PlayerAvmCore::of(core());
  PlayerRequestHost fallback(player->parts());
  PlayerRequestHost& host = PlayerRequestHost::of(player, fallback);
  const int32_t code = host.classifyUrl(caller, url, ::player::kRequestMovie, request->checkPostBody() != 0);
  PlayerLoadingSecurity own;
  LoadingSecurity& security = LoadingSecurity::of(player, own);
  if (code != ::player::kUrlAllowed) {
    top->throwSecurityRefusal(code, core()->newStringFromLatin1("Loader.load"), utf8(security.url(caller)),
                              utf8(url));
  }

  m_loadBytesMode = false;
  m_allowCodeExecution = true;
  gc::writeBarrierRC(&m_securityDomain, nullptr);
  setApplicationDomain(nullptr);
  auto* domain = static_cast<ApplicationDomainObject*>(applicationDomain);
  if (domain && domain->securityDomain() != security.defaultSecurityDomain(caller))
    top->throwErrorOfClass(ErrorClass::kSecurityError, kProvidedParameterLoaderContextApplicationDomainError);
  int32_t requestKind = kLoadRequestKind;
  if (securityDomain) {
    if (security.sandboxKind(caller) != LoadingSecurity::kSandboxRemote) {
      top->throwErrorOfClass(ErrorClass::kSecurityError, kSecuritySandboxViolationLocalError,
                             utf8(security.url(caller)), utf8(url));
    }
    // Only the caller's own domain may take the content in.
    if (static_cast<SecurityDomainObject*>(securityDomain)->domain() !=
        security.defaultSecurityDomain(caller))
      top->throwErrorOfClass(ErrorClass::kSecurityError, kProvidedParameterLoaderContextSecurityDomainError);
    gc::writeBarrierRC(&m_securityDomain, securityDomain);
    requestKind = kSecurityDomainRequestKind;
  }

  DataStreamRoad road = host.dataStreamRoad(*player);
  if (!road.manager || !road.host || !road.transfer)
    throwPlayerClassError(top, DataIOBase::kIOErrorClass, kURLStreamObjectDoesStreamError);
  m_deblockingFilter = deblockingFilter;
  m_loaderContext = caller;
  m_contentContext = urlContentContext(security, caller, url);
  if (ApplicationDomainObject* own = foreignContentDomain(security, caller)) domain = own;
  beginLoad(true, domain, url);
  gc::writeBarrierRC(&m_url, utf8(url));

  auto* stream = new LoaderURLStream(gc(), *road.manager, road.player, *road.host, std::move(road.transfer),
                                     m_streamClient);
  m_stream = stream;
  stream->setRequesterContext(caller);
  try {
    stream->load(request, requestKind, caller);
  } catch (...) {
    // Never opened: closed (the queue's reap takes it), the loader idle.
    m_lifecycle.close();
    m_lifecycle.unload(false, false);
    throw;
  }
  const int32_t id = stream->targetId();
  if (!checkPolicyFile) {
    host.queueStream(id);
    return;
  }
  // The stream waits for the policy check and is queued whatever its
  // verdict: the stream's own pre-check and the movie's rules decide later.
  PlayerRequestHost* named = &host == &fallback ? nullptr : &host;
  ::player::PlayerRequests* requests = &player->parts().requests;
  host.checkRequest(caller, url, false, false, [named, requests, id](bool) {
    if (named) named->queueStream(id);
    else requests->urlStreamQueue().append(id);
  });
}

void LoaderObject::loadBytes(ScriptObject* bytesObject, AotBool checkPolicyFile,
                             ScriptObject* applicationDomain, ScriptObject* securityDomain,
                             double deblockingFilter, AotBool allowCodeExecution) {
  PlayerToplevel* top = playerToplevel();
  m_contentLoaderInfo->reset();
  if (!bytesObject) top->checkNullArgument(kNullObjectAtom, "bytes");
  m_lifecycle.unload(false, false);
  retireMovie();
  auto* bytes = static_cast<ByteArrayObject*>(bytesObject);
  const uint32_t length = bytes->file().length();
  if (length == 0)
    top->throwErrorOfClass(ErrorClass::kArgumentError, kByteArrayParameterLoaderLoadBytesError);

  player::SecurityContext* caller = callerContext();
  m_loadBytesMode = true;
  m_allowCodeExecution = allowCodeExecution != 0;
  m_deblockingFilter = deblockingFilter;
  if (securityDomain)
    throwOfClass(p::cls::IllegalOperationError, kParameterNullError, "LoaderContext.securityDomain");
  if (checkPolicyFile)
    throwOfClass(p::cls::IllegalOperationError, kParameterFalseError, "LoaderContext.checkPolicyFile");
  auto* domain = static_cast<ApplicationDomainObject*>(applicationDomain);
  if (!domain) top->throwErrorOfClass(ErrorClass::kArgumentError, kNullArgument);
  PlayerLoadingSecurity own;
  LoadingSecurity& security = LoadingSecurity::of(PlayerAvmCore::of(core()), own);
  if (domain->securityContext() &&
      security.defaultSecurityDomain(domain->securityContext()) != security.defaultSecurityDomain(caller)) {
    top->throwErrorOfClass(ErrorClass::kSecurityError, kProvidedParameterLoaderContextApplicationDomainError);
  }

  m_loaderContext = caller;
  // Content from bytes works in a context derived from the loader's.
  m_contentContext = caller;
  const std::string url = security.url(caller);
  gc::writeBarrierRC(&m_url, utf8(url));
  beginLoad(false, domain, url);

  // The bytes go in at once, copied: a listener may change the array.
  const std::vector<uint8_t> copy(bytes->file().data(), bytes->file().data() + length);
  const uint32_t generation = m_lifecycle.generation();
  {
    CallbackScope scope(m_callbackDepth);
    player::ScriptPlayer* movie = contentMovie();
    movie->setExpectedLength(int32_t(length));
    m_lifecycle.setBytesTotal(generation, length);
    intake(generation, [&](player::ScriptPlayer& m) { m.deliverContent(copy.data(), int32_t(length)); });
    intake(generation, [](player::ScriptPlayer& m) { m.contentDone(); });
    if (currentMovie(generation)) movie->streamDone(true, runningMovieVersion());
  }
  freeRetiredMovies();
}

void LoaderObject::close() {
  if (!m_lifecycle.close())
    throwPlayerClassError(toplevel(), DataIOBase::kIOErrorClass, kURLStreamObjectDoesStreamError);
}

void LoaderObject::unload(AotBool stopContent, AotBool requestCollection) {
  m_contentLoaderInfo->reset();
  m_lifecycle.unload(stopContent != 0, requestCollection != 0);
  setApplicationDomain(nullptr);
  // The stream of a load in progress stays open, reporting to nobody.
  if (!m_stream) retireMovie();
}

ScriptObject* LoaderObject::content() {
  if (!m_content || !m_contentContext) return nullptr;
  PlayerCodeContext* running = playerToplevel()->currentCodeContext();
  player::SecurityContext* caller = running ? running->securityContext : nullptr;
  if (!caller) return nullptr;
  if (caller == m_contentContext) return m_content;
  PlayerLoadingSecurity own;
  LoadingSecurity& security = LoadingSecurity::of(PlayerAvmCore::of(core()), own);
  const int32_t code = security.checkAccess(caller, m_contentContext);
  if (code == LoadingSecurity::kAccessAllowed) return m_content;
  playerToplevel()->throwSecurityRefusal(code, core()->newStringFromLatin1("Loader.content"),
                                         utf8(security.url(caller)), utf8(security.url(m_contentContext)));
  return nullptr;
}

double LoaderObject::jpegDeblockingFilter(Atom context) {
  return jpegLoaderContextDeblockingFilter(playerToplevel(), context);
}

void LoaderObject::setUncaughtErrorEvents(ScriptObject* value) {
  gc::writeBarrierRC(&m_uncaughtErrorEvents, value);
}

// ---- the content movie's reports ----

int32_t LoaderObject::effectiveMovieVersion() { return playerCore()->effectiveMovieVersion(); }

double LoaderObject::soundBufferTime() { return playerCore()->parts().displayProperties.soundBufferTime(); }

int32_t LoaderObject::runningMovieVersion() {
  PlayerCodeContext* running = playerToplevel()->currentCodeContext();
  const int32_t version = running ? playerCore()->parts().movies.movieVersion(running->movie) : 0;
  // Movies the player does not list (none known) count at its own version.
  return version > 0 ? version : effectiveMovieVersion();
}

bool LoaderObject::playerQuitting() { return playerCore()->parts().state.shuttingDown; }

void LoaderObject::movieProgress(uint32_t generation, int32_t length) {
  if (!currentMovie(generation) || length <= 0) return;
  CallbackScope scope(m_callbackDepth);
  m_lifecycle.addBytesLoaded(generation, uint32_t(length));
}

void LoaderObject::movieFirstFrame(uint32_t generation) {
  LoaderContentMovie* movie = currentMovie(generation);
  if (!movie || movie->firstFrameSeen) return;
  movie->firstFrameSeen = true;
  CallbackScope scope(m_callbackDepth);
  // The first frame's definitions (and any code block, which ends the
  // load). A movie's root is made first: the frame's placements go under it.
  player::ScriptPlayer& record = *movie->movie;
  const bool isMovie = record.contentKind == player::kContentMovie;
  ScriptObject* made = isMovie ? makeContent(*movie) : nullptr;
  if (isMovie && !made) return;
  record.setPosition(record.firstTagPosition);
  record.seekFrame(0, true);
  if (!currentMovie(generation)) return;
  if (!isMovie) made = makeContent(*movie);
  if (!made) {
    // An image that decodes to nothing (cut short or damaged) shows
    // nothing and ends its load as bytes of no known type do.
    if (!isMovie && currentMovie(generation)) {
      movie->ended = true;
      m_lifecycle.onIOError(generation, kLoadedFileUnknownTypeError);
    }
    return;
  }
  gc::writeBarrierRC(&m_content, made);
  auto* shown = static_cast<DisplayObject*>(made);
  // The content keeps the movie its node plays and shows.
  shown->keepAlive(m_movie);
  m_movie->heldByContent = true;
  if (!m_keepOutOfChildList && coreObject() && shown->coreObject()) {
    player::DisplayList* list = coreObject()->getDisplayList();
    if (!list) list = playerCore()->parts().state.displayList;
    if (list) list->insertChildAt(coreObject(), shown->coreObject(), 0, true);
  }
  if (currentMovie(generation)) m_lifecycle.onInit(generation);
}

ScriptObject* LoaderObject::makeContent(LoaderContentMovie& movie) {
  PlayerToplevel* top = playerToplevel();
  player::ScriptPlayer& record = *movie.movie;
  if (isImage(record.contentKind)) {
    player::CharacterDefinition* bitmap = record.findCharacter(kMadeImageBitmapId);
    auto* dataClass = static_cast<BitmapDataClass*>(top->getClassById(p::cls::BitmapData));
    render::SBitmapCore* pixels = player::bitmapCoreOf(bitmap);
    if (!pixels || !dataClass->rasterPlayer()) return nullptr;
    // Decoded now: the content's size and pixels are known from its init on.
    player::decodeBitmapCharacter(*pixels, record, false);
    if (!pixels->bits && !pixels->external) return nullptr;
    auto* data =
        static_cast<BitmapDataObject*>(top->constructWithSignature(dataClass, int32_t(1), int32_t(1)));
    render::BitmapDataCore* shared =
        render::BitmapDataCore::initForLibraryBitmap(dataClass->rasterPlayer(), pixels);
    data->wrapCore(shared);
    render::BitmapDataCore::release(shared, nullptr);  // the BitmapData holds it now
    // The pixels are the made movie's: script may keep the BitmapData
    // after the Bitmap showing it is gone.
    data->keepAlive(m_movie);
    // new Bitmap(), then its native half given the pixels, as the Bitmap
    // constructor hands them on.
    Atom receiver[1] = {kNullObjectAtom};
    auto* shown =
        static_cast<BitmapObject*>(atomPtr(top->getClassById(p::cls::Bitmap)->construct(0, receiver)));
    shown->ctor(data, core()->internLatin1("auto"), 0);
    shown->setSecurityContext(m_contentContext);
    return shown;
  }
  if (record.contentKind != player::kContentMovie) return nullptr;
  // The root of loaded content: a character of its own kind, placed on no
  // parent (the node gets a private copy), whose node the content movie's
  // timeline drives, shown through a MovieClip (an AVM1Movie for a classic
  // movie).
  player::CharacterDefinition* root = record.findCharacter(player::kLoadedMovieRootId);
  if (!root) {
    root = record.createCharacter(player::kLoadedMovieRootId);
    if (!root) return nullptr;
    root->kind = player::kLoadedMovieRoot;
    root->bounds = root->edgeBounds = record.frameRect;
  }
  movie.rootCharacter = root;
  player::SObject* node = playerCore()->createSObject(nullptr, root, nullptr, top);
  if (!node) return nullptr;
  node->setTimeline(&record);
  m_movie->setContentRoot(node);
  // A classic movie is shown through an AVM1Movie, which its node holds
  // weakly.
  if (!record.isActionScript3) {
    return makeClassicMovieObject(top, node, m_contentContext);
  }
  ClassClosure* clipClass = top->getClassById(p::cls::MovieClip);
  VTable* ivtable = clipClass->instanceVTable();
  playerCore()->setNodeAwaitingScriptObject(node);
  auto* clip = ScriptObject::createSized<MovieClipObject>(ivtable, ivtable, clipClass->prototypePtr());
  clip->setSecurityContext(m_contentContext);
  return clip;
}

void LoaderObject::movieFinished(uint32_t generation, bool success, int32_t error) {
  if (!currentMovie(generation)) return;
  CallbackScope scope(m_callbackDepth);
  if (success && error == 0) {
    m_lifecycle.onComplete(generation);
    return;
  }
  m_lifecycle.onIOError(generation, error);
}

void LoaderObject::movieAttachmentRefused(uint32_t generation, const char* url) {
  if (!currentMovie(generation)) return;
  CallbackScope scope(m_callbackDepth);
  m_lifecycle.onAttachmentRefused(generation, url ? url : "");
}

void LoaderObject::movieCodeBlock(uint32_t generation) {
  LoaderContentMovie* movie = currentMovie(generation);
  if (!movie) return;
  movie->ended = true;
  CallbackScope scope(m_callbackDepth);
  // Nothing of the content shows: its code would have been part of it.
  m_lifecycle.onIOError(generation, m_allowCodeExecution ? kNoCompiledCodeError : kCodeRefusedError);
}

// ---- the stream's notices ----

void LoaderObject::streamOpened() {
  const uint32_t generation = m_lifecycle.generation();
  if (!currentMovie(generation)) return;
  CallbackScope scope(m_callbackDepth);
  m_movie->movie().movie->opened = 1;
  m_lifecycle.onOpen(generation);
}

void LoaderObject::streamExpectedLength(uint32_t total) {
  const uint32_t generation = m_lifecycle.generation();
  if (!currentMovie(generation)) return;
  CallbackScope scope(m_callbackDepth);
  m_movie->movie().movie->setExpectedLength(int32_t(total));
  m_lifecycle.setBytesTotal(generation, total);
}

void LoaderObject::streamData(std::span<const uint8_t> bytes) {
  const uint32_t generation = m_lifecycle.generation();
  LoaderContentMovie* movie = currentMovie(generation);
  if (!movie || bytes.empty()) return;
  {
    CallbackScope scope(m_callbackDepth);
    intake(generation,
           [&](player::ScriptPlayer& m) { m.deliverContent(bytes.data(), int32_t(bytes.size())); });
  }
  freeRetiredMovies();
}

void LoaderObject::streamFinished(int32_t movieVersion) {
  const uint32_t generation = m_lifecycle.generation();
  LoaderContentMovie* movie = currentMovie(generation);
  if (!movie) return;
  {
    CallbackScope scope(m_callbackDepth);
    player::ScriptPlayer& record = *movie->movie;
    intake(generation, [](player::ScriptPlayer& m) { m.contentDone(); });
    if (currentMovie(generation)) record.streamDone(true, movieVersion);
  }
  freeRetiredMovies();
}

void LoaderObject::streamFailed(int32_t errorId) {
  const uint32_t generation = m_lifecycle.generation();
  if (!currentMovie(generation)) return;
  CallbackScope scope(m_callbackDepth);
  m_lifecycle.onIOError(generation, errorId);
}

void LoaderObject::streamRefused(int32_t httpStatus, int32_t errorId, const std::string& requesterUrl,
                                 const std::string& targetUrl) {
  const uint32_t generation = m_lifecycle.generation();
  if (!currentMovie(generation)) return;
  CallbackScope scope(m_callbackDepth);
  // The lifecycle sends "httpStatus" with the refusal's status first.
  m_refusalStatus = httpStatus;
  // The refusals that mark a load's later failure as reported.
  if (errorId == kSecuritySandboxViolationLoadError || errorId == kSecuritySandboxViolationSendError) {
    m_lifecycle.onLoadRefused(generation, requesterUrl, targetUrl,
                              errorId == kSecuritySandboxViolationSendError);
  } else {
    m_lifecycle.onSecurityError(generation, errorId, requesterUrl, targetUrl);
  }
  m_refusalStatus = -1;
}

std::string LoaderObject::effectiveUrl(player::SecurityContext* context) {
  PlayerLoadingSecurity own;
  return LoadingSecurity::of(PlayerAvmCore::of(core()), own).url(context);
}

void LoaderObject::forgetStream(int32_t httpStatus) {
  m_stream = nullptr;
  m_keptStatus = httpStatus;
}

// ---- LoadSink ----

void LoaderObject::dispatchOpen() {
  PseudoFrame frame(core(), "[openEvent]");
  m_contentLoaderInfo->dispatchSimpleEvent(p::cls::Event, core()->internLatin1("open"), false, false);
}

void LoaderObject::dispatchProgress(uint32_t loaded, uint32_t total) {
  PseudoFrame frame(core(), "[progressEvent]");
  m_contentLoaderInfo->dispatchNativeEvent<"Sbbnn">(p::cls::ProgressEvent, core()->internLatin1("progress"),
                                                    false, false, double(loaded), double(total));
}

void LoaderObject::markReady() {
  m_contentLoaderInfo->markReady();
  relayoutTextImage();
}

void LoaderObject::relayoutTextImage() {
  player::SObject* node = coreObject();
  player::SObject* field = node ? node->parent() : nullptr;
  text::RichEdit* editor = field ? field->props().textEditor : nullptr;
  if (!editor || !editor->images().first() || !node->firstChild() || !m_contentLoaderInfo->ready()) return;
  // The image takes the size the loaded content describes.
  editor->imageLoaded(node, m_contentLoaderInfo->width(), m_contentLoaderInfo->height());
}

void LoaderObject::dispatchHttpStatus(int32_t status) {
  m_contentLoaderInfo->dispatchNativeEvent<"Sbbi">(p::cls::HTTPStatusEvent,
                                                   core()->internLatin1("httpStatus"), false, false, status);
}

void LoaderObject::dispatchComplete() {
  m_contentLoaderInfo->dispatchSimpleEvent(p::cls::Event, core()->internLatin1("complete"), false, false);
}

void LoaderObject::dispatchIOError(int32_t id) { m_contentLoaderInfo->reportIOError(id); }

void LoaderObject::dispatchSecurityError(int32_t id, const std::string& first, const std::string& second) {
  String* text = formatErrorMessageWithArgs(core(), id, utf8(first), second.empty() ? nullptr : utf8(second));
  m_contentLoaderInfo->dispatchNativeEvent<"SbbSi">(
      p::cls::SecurityErrorEvent, core()->internLatin1("securityError"), false, false, text, id);
}

void LoaderObject::dispatchUnload() {
  m_contentLoaderInfo->dispatchSimpleEvent(p::cls::Event, core()->internLatin1("unload"), false, false);
}

namespace {

// What the stop walk reaches besides the nodes: the player, the stage
// whose listeners a movie's code registered (null when the loader is not
// on the stage) and the message queue of the asynchronous work (null: none).
struct StopWalk {
  PlayerAvmCore& core;
  EventDispatcherObject* stage;
  player::ASyncManager* queue;
};

// The movie's references from outside its display objects: its interval
// timers, activate and deactivate registrations and network connections,
// its sounds in the mix, the stage listeners its code registered and its
// pending asynchronous work (streams and sockets).
void stopMovie(const StopWalk& walk, player::ScriptPlayer* movie) {
  walk.core.parts().runControl.removeMovieReferences(movie);
  walk.core.parts().runControl.stopMovieSounds(movie);
  if (walk.stage) walk.stage->removeListenersOfMovie(movie);
  if (walk.queue) walk.queue->closeTargetsOfMovie(movie, true);
}

// The stop walk of unloadAndStop, depth first, each node before its
// children, carrying the last movie handled: the node's render data freed,
// its timeline and the timeline's streaming sound stopped; the first node
// of each branch that shows another movie (a loaded movie's root, or a
// timeline of a movie not yet handled) stops that movie.
void stopSubtree(const StopWalk& walk, player::SObject* node, player::ScriptPlayer* carried) {
  node->freeRenderData();
  player::ScriptThread* timeline = node->timeline();
  if (timeline) {
    timeline->stopPlaying();
    timeline->stopStreamSound();
  }
  const bool movieRoot = node->kind() == player::kLoadedMovieRoot;
  if (timeline && (movieRoot || !carried)) {
    player::ScriptPlayer* movie = timeline->movie();
    if (movie && movie != carried) {
      stopMovie(walk, movie);
      carried = movie;
    }
  }
  for (player::SObject* child = node->firstChild(); child; child = child->nextSibling())
    stopSubtree(walk, child, carried);
}

}  // namespace

void LoaderObject::removeContent(bool stopContent, bool requestCollection) {
  ScriptObject* content = m_content;
  if (!content) return;
  auto* shown = static_cast<DisplayObject*>(content);
  // Kept alive by the local reference while the slot lets go.
  gc::writeBarrierRC(&m_content, nullptr);
  dispatchUnload();
  player::SObject* node = shown->coreObject();
  if (stopContent && node) {
    PlayerAvmCore& core = *playerCore();
    player::ZVGlobals* globals = core.parts().globals;
    // The stage answers while the loader is on it.
    const StopWalk walk{core, dynamic_cast<EventDispatcherObject*>(stage()),
                        globals ? globals->messageQueue() : nullptr};
    stopSubtree(walk, node, nullptr);
  }
  if (stopContent && requestCollection) gc()->setCollectionPending(true);
  if (node && coreObject() && node->parent() == coreObject()) {
    player::DisplayList* list = coreObject()->getDisplayList();
    if (!list) list = playerCore()->parts().state.displayList;
    if (list) list->removeObject(node, true);
    // The child array is made current now: the next insertion appends to
    // it as it stands.
    if (coreObject()->childArray()) coreObject()->buildChildArray();
  }
}

int32_t LoaderObject::streamStatus() {
  if (m_refusalStatus != -1) return m_refusalStatus;
  if (!m_stream) return m_keptStatus;
  return m_stream->httpStatus() ? int32_t(m_stream->httpStatus()) : -1;
}

void LoaderObject::releaseStream() {
  LoaderURLStream* stream = m_stream;
  m_stream = nullptr;
  m_keptStatus = -1;
  if (stream) stream->close();
}

// ---- LoaderLink ----

void LoaderObject::contentSize(double* width, double* height) {
  *width = *height = 0;
  player::ScriptPlayer* movie = contentMovie();
  if (!movie) return;
  *width = double(movie->frameRect.xmax - movie->frameRect.xmin) / 20.0;
  *height = double(movie->frameRect.ymax - movie->frameRect.ymin) / 20.0;
}

}  // namespace velmora
