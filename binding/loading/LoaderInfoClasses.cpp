// The loader-information natives (see LoaderInfoClasses.h).
#include "binding/loading/LoaderInfoClasses.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/EventDispatcher.h"
#include "library/player/playerAbc/events/TextEvents.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/DisplayObjectClasses.h"
#include "binding/loading/ApplicationDomainClasses.h"
#include "binding/loading/LoaderClasses.h"
#include "binding/loading/LoadingSecurity.h"
#include "binding/system/SandboxBridge.h"
#include "player/movie/ScriptPlayer.h"
#include "player/util/TextHelpers.h"
#include "vm/core/runtime/DomainEnv.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace p = abc::player;

namespace {

constexpr uint32_t kActionScript3Attribute = 8;

// The URL cut to its server root ("scheme://host/"), or empty without one.
std::string serverRoot(const std::string& url) {
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  const size_t path = url.find('/', scheme + 3);
  return path == std::string::npos ? url + "/" : url.substr(0, path + 1);
}

}  // namespace

LoaderInfoObject::LoaderInfoObject(VTable* ivtable, ScriptObject* prototype)
    : EventDispatcherObject(ivtable, prototype) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  PlayerAvmCore::of(core())->checkNativeConstruction(top, traits());
  ScriptObject* none = nullptr;
  gc::writeBarrierRC(&m_sharedEvents,
                     top->constructWithSignature<"o">(top->getClassById(p::cls::EventDispatcher), none));
}

LoaderInfoObject::~LoaderInfoObject() {
  if (m_movieHandle) m_movieHandle->release();
  m_movieHandle = nullptr;
  m_loader = nullptr;
  if (gc()->sweeping()) return;
  gc::writeBarrierRC(&m_loaderObject, nullptr);
  gc::writeBarrierRC(&m_contentObject, nullptr);
  gc::writeBarrierRC(&m_applicationDomain, nullptr);
  gc::writeBarrierRC(&m_contentType, nullptr);
  gc::writeBarrierRC(&m_sharedEvents, nullptr);
  gc::writeBarrierRC(&m_uncaughtErrorEvents, nullptr);
  gc::writeBarrierRC(&m_parentSandboxBridge, nullptr);
  gc::writeBarrierRC(&m_childSandboxBridge, nullptr);
}

LoadingSecurity& LoaderInfoObject::security() {
  return LoadingSecurity::of(PlayerAvmCore::of(core()), m_ownSecurity);
}

player::SecurityContext* LoaderInfoObject::runningContext() {
  PlayerCodeContext* running = static_cast<PlayerToplevel*>(toplevel())->currentCodeContext();
  return running ? running->securityContext : nullptr;
}

String* LoaderInfoObject::utf8(const std::string& text) { return core()->newStringFromUtf8WithLength(text); }

void LoaderInfoObject::throwError(int32_t id) { toplevel()->throwErrorOfClass(ErrorClass::kError, id); }

// ---- what the loader uses ----

void LoaderInfoObject::setMovieHandle(player::ScriptPlayerHandle* handle) {
  if (handle) handle->addRef();
  if (m_movieHandle) m_movieHandle->release();
  m_movieHandle = handle;
}

void LoaderInfoObject::setApplicationDomain(ApplicationDomainObject* domain) {
  gc::writeBarrierRC(&m_applicationDomain, domain);
}

void LoaderInfoObject::attach(player::ScriptPlayerHandle* handle, LoaderLink* loader,
                              ScriptObject* contentObject, ApplicationDomainObject* domain, bool ready) {
  setMovieHandle(handle);
  m_loader = loader;
  gc::writeBarrierRC(&m_loaderObject, loader ? loader->loaderObject() : nullptr);
  gc::writeBarrierRC(&m_contentObject, contentObject);
  m_ready = ready;
  setApplicationDomain(domain);
  gc::writeBarrierRC(&m_uncaughtErrorEvents, nullptr);
  gc::writeBarrierRC(&m_parentSandboxBridge, nullptr);
  gc::writeBarrierRC(&m_childSandboxBridge, nullptr);
  m_parentBridgeSetter = m_childBridgeSetter = nullptr;
  if (ready) fillDescription();
}

void LoaderInfoObject::reset() {
  m_width = m_height = 0;
  m_swfVersion = m_actionScriptVersion = 0;
  m_frameRate = 0;
  m_ready = false;
  m_isMovie = false;
  gc::writeBarrierRC(&m_contentType, nullptr);
  setApplicationDomain(nullptr);
  setMovieHandle(nullptr);
  gc::writeBarrierRC(&m_contentObject, nullptr);
  gc::writeBarrierRC(&m_childSandboxBridge, nullptr);
  m_childBridgeSetter = nullptr;
}

void LoaderInfoObject::markReady() {
  m_ready = true;
  if (!m_movieHandle) return;
  fillDescription();
  dispatchNativeEvent<"Sbb">(p::cls::Event, core()->internLatin1("init"), false, false);
}

void LoaderInfoObject::reportIOError(int32_t id) {
  String* text = m_loader ? m_loader->loadUrl() : nullptr;
  dispatchNativeEvent<"SbbSi">(p::cls::IOErrorEvent, core()->internLatin1("ioError"), false, false, text, id);
}

player::ScriptPlayer* LoaderInfoObject::currentMovie() {
  if (m_movieHandle && m_movieHandle->movie) return m_movieHandle->movie;
  if (m_movieHandle) {
    m_movieHandle->release();
    m_movieHandle = nullptr;
    if (m_loader) {
      gc::writeBarrierRC(&m_contentObject, m_loader->loadedContent());
      m_loader = nullptr;
      gc::writeBarrierRC(&m_loaderObject, nullptr);
    }
  }
  return nullptr;
}

void LoaderInfoObject::fillDescription() {
  player::ScriptPlayer* movie = currentMovie();
  if (!movie) return;
  const char* type = nullptr;
  switch (movie->contentKind) {
    case player::kContentMovie:
      type = kMovieContentType;
      break;
    case player::kContentJpeg:
      type = "image/jpeg";
      break;
    case player::kContentPng:
      type = "image/png";
      break;
    case player::kContentGif:
      type = "image/gif";
      break;
    default:
      return;
  }
  if (movie->contentKind == player::kContentMovie) {
    m_isMovie = true;
    m_swfVersion = movie->version ? movie->version : movie->movieVersion();
    m_actionScriptVersion = (movie->fileAttributes & kActionScript3Attribute) ? 3 : 2;
    // Integer division of twips, as the stage's size is taken.
    m_width = double(movie->frameRect.xmax / 20);
    m_height = double(movie->frameRect.ymax / 20);
    m_frameRate = movie->frameRate;
  } else {
    // An image without a loader changes nothing.
    if (!m_loader) return;
    ScriptObject* content = m_loader->loadedContent();
    gc::writeBarrierRC(&m_contentObject, content);
    if (content) m_loader->contentSize(&m_width, &m_height);
    m_isMovie = false;
  }
  gc::writeBarrierRC(&m_contentType, core()->internLatin1(type));
}

// ---- descriptive natives ----

uint32_t LoaderInfoObject::bytesLoaded() {
  player::ScriptPlayer* movie = currentMovie();
  if (!movie) return 0;
  return uint32_t(std::clamp<int64_t>(movie->loadedByteCount(), 0, UINT32_MAX));
}

uint32_t LoaderInfoObject::bytesTotal() {
  player::ScriptPlayer* movie = currentMovie();
  return movie && movie->expectedLength > 0 ? uint32_t(movie->expectedLength) : 0;
}

void LoaderInfoObject::requireReady() {
  if (!m_ready) throwError(kLoadingObjectSufficientlyLoadedError);
}

void LoaderInfoObject::requireMovie() {
  requireReady();
  if (!m_isMovie) throwError(kLoadingObjectSwfFileError);
}

int32_t LoaderInfoObject::width() {
  requireReady();
  return int32_t(m_width);
}

int32_t LoaderInfoObject::height() {
  requireReady();
  return int32_t(m_height);
}

double LoaderInfoObject::frameRate() {
  requireMovie();
  return m_frameRate;
}

uint32_t LoaderInfoObject::swfVersion() {
  requireMovie();
  return uint32_t(m_swfVersion);
}

uint32_t LoaderInfoObject::actionScriptVersion() {
  requireMovie();
  return uint32_t(m_actionScriptVersion);
}

// ---- security relations ----

LoaderInfoObject::SecurityPair LoaderInfoObject::securityPair() {
  currentMovie();  // a dead movie switches to the fallback first
  if (m_loader) return {m_loader->loaderContext(), m_loader->contentContext()};
  player::SecurityContext* running = runningContext();
  return {running, running};
}

AotBool LoaderInfoObject::sameDomain() {
  requireReady();
  const SecurityPair pair = securityPair();
  if (!pair.loaderSide || !pair.contentSide) return false;
  LoadingSecurity& s = security();
  return s.defaultSecurityDomain(pair.loaderSide) == s.defaultSecurityDomain(pair.contentSide);
}

AotBool LoaderInfoObject::parentAllowsChild() {
  requireReady();
  const SecurityPair pair = securityPair();
  LoadingSecurity& s = security();
  if (!pair.loaderSide || !pair.contentSide || !s.mayScript(pair.contentSide, pair.loaderSide)) return false;
  return s.createdForContent(pair.contentSide) || s.isDynamic(pair.contentSide);
}

AotBool LoaderInfoObject::childAllowsParent() {
  requireReady();
  const SecurityPair pair = securityPair();
  LoadingSecurity& s = security();
  if (!pair.loaderSide || !pair.contentSide) return false;
  if (pair.loaderSide != pair.contentSide &&
      s.checkAccess(pair.loaderSide, pair.contentSide) != LoadingSecurity::kAccessAllowed) {
    return false;
  }
  return s.createdForContent(pair.contentSide) || s.isDynamic(pair.contentSide);
}

String* LoaderInfoObject::loaderURL() {
  const SecurityPair pair = securityPair();
  return pair.loaderSide ? utf8(security().url(pair.loaderSide)) : nullptr;
}

bool LoaderInfoObject::urlInaccessible(player::SecurityContext* contentSide) {
  player::ScriptPlayer* movie = currentMovie();
  player::SecurityContext* running = runningContext();
  if (!movie || !running || !contentSide) return true;
  if (running == contentSide) return false;
  if (security().checkAccess(running, contentSide) == LoadingSecurity::kAccessAllowed) return false;
  // A movie that stayed at the URL it was asked for shows that URL.
  const char* asked = movie->urls[0].m_url.c_str();
  const bool redirected = asked && *asked && std::strcmp(asked, movie->url.m_url.c_str()) != 0;
  return redirected;
}

AotBool LoaderInfoObject::isURLInaccessible() { return urlInaccessible(securityPair().contentSide); }

String* LoaderInfoObject::url() {
  player::SecurityContext* contentSide = securityPair().contentSide;
  if (!contentSide) return nullptr;
  const std::string full = security().url(contentSide);
  return utf8(urlInaccessible(contentSide) ? serverRoot(full) : full);
}

ScriptObject* LoaderInfoObject::applicationDomain() {
  if (!m_applicationDomain) return nullptr;
  player::SecurityContext* running = runningContext();
  player::SecurityContext* owner = m_applicationDomain->securityContext();
  if (!running || !owner) return nullptr;
  LoadingSecurity& s = security();
  if (s.mayScript(running, owner)) return m_applicationDomain;
  toplevel()->throwErrorOfClass(ErrorClass::kSecurityError, kSecuritySandboxViolationCallerAccessError,
                                utf8(s.url(running)), utf8(s.url(owner)));
}

player::SecurityContext* LoaderInfoObject::contextOf(ScriptObject* object) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!object || !top->isInstanceOfClassId(object->asAtom(), p::cls::DisplayObject)) return nullptr;
  return static_cast<DisplayObject*>(object)->securityContext();
}

ScriptObject* LoaderInfoObject::checkedSide(player::SecurityContext* side, ScriptObject* result,
                                            const char* name) {
  player::SecurityContext* running = runningContext();
  LoadingSecurity& s = security();
  if (running && s.movieVersion(running) <= 9) requireReady();
  if (!running || !side) return nullptr;
  if (running == side) return result;
  const int32_t code = s.checkAccess(running, side);
  if (code == LoadingSecurity::kAccessAllowed) return result;
  static_cast<PlayerToplevel*>(toplevel())
      ->throwSecurityRefusal(code, core()->internLatin1(name), utf8(s.url(running)), utf8(s.url(side)));
  return nullptr;
}

ScriptObject* LoaderInfoObject::loader() {
  const SecurityPair pair = securityPair();
  return checkedSide(pair.loaderSide, m_loader ? m_loaderObject : nullptr, "LoaderInfo.loader");
}

player::SecurityContext* LoaderInfoObject::contentCreatorContext() const {
  return m_loader ? m_loader->contentContext() : creationSecurityContext();
}

ScriptObject* LoaderInfoObject::content() {
  const SecurityPair pair = securityPair();
  // Without a loader: the described movie's root object.
  ScriptObject* result = m_loader ? m_loader->loadedContent() : m_contentObject;
  return checkedSide(pair.contentSide, result, "LoaderInfo.content");
}

namespace {

// A query component with "+" as space and %XX escapes decoded; a broken
// escape stays as written.
std::string decodeQueryPart(std::string_view part) {
  std::string out;
  for (size_t i = 0; i < part.size(); ++i) {
    const char c = part[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < part.size() && player::hexDigitValue(part[i + 1]) >= 0 &&
               player::hexDigitValue(part[i + 2]) >= 0) {
      out += char(player::hexDigitValue(part[i + 1]) * 16 + player::hexDigitValue(part[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

Atom LoaderInfoObject::getArgs() {
  player::ScriptPlayer* movie = currentMovie();
  if (!movie) return kNullObjectAtom;
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  ScriptObject* args = top->constructWithSignature(top->objectClass());
  const char* text = movie->url.m_url.c_str();
  const std::string_view url = text ? text : "";
  const size_t query = url.find('?');
  if (query == std::string_view::npos) return args->asAtom();
  std::string_view rest = url.substr(query + 1);
  rest = rest.substr(0, rest.find('#'));
  while (!rest.empty()) {
    const size_t end = rest.find('&');
    const std::string_view pair = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    const size_t equals = pair.find('=');
    if (pair.empty()) continue;
    const std::string name = decodeQueryPart(pair.substr(0, equals));
    const std::string value =
        equals == std::string_view::npos ? "" : decodeQueryPart(pair.substr(equals + 1));
    args->setAtomProperty(core()->internString(utf8(name))->asAtom(), utf8(value)->asAtom());
  }
  return args->asAtom();
}

ScriptObject* LoaderInfoObject::bytes() {
  player::ScriptPlayer* movie = currentMovie();
  if (!movie) return nullptr;
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  auto* array =
      static_cast<ByteArrayObject*>(top->constructWithSignature(top->getClassById(p::cls::ByteArray)));
  // A copy: the movie may go while the array lives.
  if (movie->buffer() && movie->bytesReceived > 0) {
    array->file().write(movie->buffer(), uint32_t(movie->bytesReceived));
    array->file().position = 0;
  }
  return array;
}

void LoaderInfoObject::setUncaughtErrorEvents(ScriptObject* value) {
  gc::writeBarrierRC(&m_uncaughtErrorEvents, value);
}

// ---- sandbox bridges ----

void LoaderInfoObject::storeBridge(ScriptObject** slot, player::SecurityContext** setter, Atom value) {
  if (atomIsNull(value)) {
    gc::writeBarrierRC(slot, nullptr);
  } else if (atomIsObject(value)) {
    gc::writeBarrierRC(slot, static_cast<ScriptObject*>(atomPtr(value)));
  } else {
    toplevel()->throwErrorOfClass(ErrorClass::kArgumentError, kParametersInvalidError);
  }
  *setter = runningContext();
}

void LoaderInfoObject::setParentSandboxBridge(Atom value) {
  player::SecurityContext* running = runningContext();
  player::SecurityContext* loaderSide = m_loader ? m_loader->loaderContext() : nullptr;
  LoadingSecurity& s = security();
  if (!loaderSide || !s.mayScript(running, loaderSide)) {
    toplevel()->throwErrorOfClass(ErrorClass::kSecurityError, kCallerSetLoaderInfoPropertyError,
                                  utf8(s.url(running)), core()->internLatin1("parentSandboxBridge"));
  }
  storeBridge(&m_parentSandboxBridge, &m_parentBridgeSetter, value);
}

void LoaderInfoObject::setChildSandboxBridge(Atom value) {
  player::SecurityContext* running = runningContext();
  LoadingSecurity& s = security();
  player::SecurityContext* contentSide = m_contentObject ? contextOf(m_contentObject) : nullptr;
  if (!contentSide && m_loader) contentSide = m_loader->contentContext();
  if (!contentSide || !s.mayScript(running, contentSide)) {
    toplevel()->throwErrorOfClass(ErrorClass::kSecurityError, kCallerSetLoaderInfoPropertyError,
                                  utf8(s.url(running)), core()->internLatin1("childSandboxBridge"));
  }
  storeBridge(&m_childSandboxBridge, &m_childBridgeSetter, value);
}

Atom LoaderInfoObject::bridge(ScriptObject* stored, player::SecurityContext* setter) {
  if (!stored) return kNullObjectAtom;
  PlayerCodeContext* running = static_cast<PlayerToplevel*>(toplevel())->currentCodeContext();
  if (!running || running->securityContext == setter) return stored->asAtom();
  // Other code reaches the bridge only through a new proxy of its own top
  // level, which carries its reads and calls across as copies.
  Toplevel* receiving = running->domainEnv ? running->domainEnv->findToplevel() : nullptr;
  if (!receiving || receiving == stored->toplevel()) return stored->asAtom();
  return makeDoorObject(receiving, stored)->asAtom();
}

Atom LoaderInfoObject::parentSandboxBridge() { return bridge(m_parentSandboxBridge, m_parentBridgeSetter); }

Atom LoaderInfoObject::childSandboxBridge() { return bridge(m_childSandboxBridge, m_childBridgeSetter); }

// ---- LoaderInfoClass ----

ScriptObject* LoaderInfoClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<LoaderInfoObject>(ivtable, ivtable, prototype);
}

ScriptObject* LoaderInfoClass::getLoaderInfoByDefinition(Atom object) {
  if (!core()->debugger()) return nullptr;
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  if (!atomIsObject(object) || atomIsNull(object))
    top->throwErrorOfClass(ErrorClass::kArgumentError, kInvalidArgumentValue, core()->internLatin1("object"));
  auto* owner = static_cast<PlayerToplevel*>(static_cast<ScriptObject*>(atomPtr(object))->toplevel());
  PlayerLoadingSecurity own;
  LoadingSecurity& security = LoadingSecurity::of(PlayerAvmCore::of(core()), own);
  player::SecurityContext* caller = top->currentSecurityContext();
  if (!caller || security.sandboxKind(caller) != LoadingSecurity::kSandboxLocalTrusted) {
    player::SecurityContext* ownerContext = owner->currentSecurityContext();
    top->throwErrorOfClass(ErrorClass::kSecurityError, kSecuritySandboxViolationCallerAccessError,
                           core()->newStringFromUtf8WithLength(security.url(caller)),
                           core()->newStringFromUtf8WithLength(security.url(ownerContext)));
  }
  // The movie the object's top level belongs to: its loader's
  // contentLoaderInfo, else the LoaderInfo of the root it plays on.
  player::ScriptPlayer* movie = owner->ownerMovie();
  if (!movie) return nullptr;
  if (LoaderObject* loader = LoaderObject::ofContentMovie(movie)) return loader->contentLoaderInfo();
  PlayerAvmCore* player = PlayerAvmCore::of(core());
  DisplayObject* root = DisplayObject::rootOfMovie(*player, movie);
  return root ? root->rootLoaderInfo(player->movieDomainEnv(movie)) : nullptr;
}

}  // namespace velmora
