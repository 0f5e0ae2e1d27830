// LoaderInfoObject, the native half of plumo.display.LoaderInfo: the
// description of one loaded movie or image (URL, sizes, versions, content
// type, security relations, byte counts) and the dispatcher on which the
// load's events go out. A Loader owns one for its life; its getters read
// the described movie through a counted movie handle, and the properties
// that describe the content are filled once, when the content is ready.
//
// Invariants: between markReady and the next reset the description is
// stable; the handle keeps only the handle record alive, so the first
// getter that finds the movie gone switches to the content-object fallback
// and forgets the loader; a bridge is handed as itself only to the code
// that set it, to everyone else as a copy made for their own top level.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "binding/events/EventDispatcherClasses.h"
#include "binding/loading/LoadingSecurity.h"
#include "library/player/playerAbc/display/Loaders.h"
#include "vm/abc/aot/convention/AotTypes.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace player {
class ScriptPlayer;
class SecurityContext;
struct ScriptPlayerHandle;
}  // namespace player

namespace velmora {

class ApplicationDomainObject;

// What a LoaderInfo asks of the loader that owns it.
class LoaderLink {
 public:
  // The Loader's own script object and its security context (the loader
  // side of the security pair).
  virtual ScriptObject* loaderObject() = 0;
  virtual player::SecurityContext* loaderContext() = 0;
  // The loaded content and its security context (the content side), or null.
  virtual ScriptObject* loadedContent() = 0;
  virtual player::SecurityContext* contentContext() = 0;
  // The content's width and height in pixels (what an image reports).
  virtual void contentSize(double* width, double* height) = 0;
  // The resolved URL of the current URL load, or null.
  virtual String* loadUrl() = 0;

 protected:
  ~LoaderLink() = default;
};

class LoaderInfoObject final : public EventDispatcherObject {
 public:
  static constexpr uint32_t kClassId = velmora::abc::player::cls::LoaderInfo;
  static constexpr const char* kMovieContentType = "application/x-brindle-plumo";

  // ArgumentError #2012 unless the player constructs it natively.
  LoaderInfoObject(VTable* ivtable, ScriptObject* prototype);
  ~LoaderInfoObject() override;

  // ---- what the loader uses ----
  // Stores the handle (one reference), the loader, the content object, the
  // domain and ready; clears the uncaught-error dispatcher and both bridges;
  // fills the description when ready.
  void attach(player::ScriptPlayerHandle* handle, LoaderLink* loader, ScriptObject* contentObject,
              ApplicationDomainObject* domain, bool ready);
  // Back to "not loaded": the description, the domain, the handle, the
  // content object and the child bridge go; the parent bridge, the
  // uncaught-error dispatcher, the shared dispatcher and the loader stay.
  void reset();
  void setMovieHandle(player::ScriptPlayerHandle* handle);
  void setApplicationDomain(ApplicationDomainObject* domain);
  // ready; with a handle, the description is filled and "init" goes out.
  void markReady();
  // "ioError" with the id and the loader's URL.
  void reportIOError(int32_t id);
  bool ready() const { return m_ready; }
  // The Loader that owns this LoaderInfo, or null (a root's).
  ScriptObject* owningLoader() const { return m_loader ? m_loaderObject : nullptr; }
  // The security context of the code that made the described content: its
  // loader's content side, or for a root's LoaderInfo the code it was made
  // under.
  player::SecurityContext* contentCreatorContext() const;
  // The described movie: the handle's while it lives, else none.
  player::ScriptPlayer* currentMovie();

  // ---- the natives ----
  uint32_t bytesLoaded();
  // 0 while the expected length is unknown (negative).
  uint32_t bytesTotal();
  String* contentType() { return m_contentType; }
  ScriptObject* sharedEvents() { return m_sharedEvents; }
  // Error #2099 before the content is ready.
  int32_t width();
  int32_t height();
  // #2099, then #2098 for an image.
  double frameRate();
  uint32_t swfVersion();
  uint32_t actionScriptVersion();
  AotBool sameDomain();
  AotBool parentAllowsChild();
  AotBool childAllowsParent();
  String* loaderURL();
  String* url();
  AotBool isURLInaccessible();
  // SecurityError #2119 across sandboxes.
  ScriptObject* applicationDomain();
  // Code of version 9 and below needs the content ready (#2099); access
  // refusals throw the access error of the check's result.
  ScriptObject* loader();
  ScriptObject* content();
  // The variables of the described movie's URL query, a new Object each
  // call; null without a movie.
  Atom getArgs();
  // A new ByteArray with a copy of the bytes the described movie received
  // (the made movie's for an image); null without a movie.
  ScriptObject* bytes();
  ScriptObject* getUncaughtErrorEvents() { return m_uncaughtErrorEvents; }
  void setUncaughtErrorEvents(ScriptObject* value);
  Atom parentSandboxBridge();
  // SecurityError #3206 without access; ArgumentError #2004 for a value
  // that is neither null nor an object.
  void setParentSandboxBridge(Atom value);
  Atom childSandboxBridge();
  void setChildSandboxBridge(Atom value);

 private:
  struct SecurityPair {
    player::SecurityContext* loaderSide = nullptr;
    player::SecurityContext* contentSide = nullptr;
  };
  SecurityPair securityPair();
  player::SecurityContext* runningContext();
  LoadingSecurity& security();
  void fillDescription();
  void requireReady();
  void requireMovie();
  bool urlInaccessible(player::SecurityContext* contentSide);
  // The security context of a display object, or null.
  player::SecurityContext* contextOf(ScriptObject* object);
  ScriptObject* checkedSide(player::SecurityContext* side, ScriptObject* result, const char* name);
  Atom bridge(ScriptObject* stored, player::SecurityContext* setter);
  void storeBridge(ScriptObject** slot, player::SecurityContext** setter, Atom value);
  [[noreturn]] void throwError(int32_t id);
  String* utf8(const std::string& text);

  PlayerLoadingSecurity m_ownSecurity;  // the player's answers, unless the operations give others
  player::ScriptPlayerHandle* m_movieHandle = nullptr;  // counted by hand
  LoaderLink* m_loader = nullptr;
  ScriptObject* m_loaderObject = nullptr;                  // counted: the loader's script object
  ScriptObject* m_contentObject = nullptr;                 // counted
  ApplicationDomainObject* m_applicationDomain = nullptr;  // counted
  double m_width = 0, m_height = 0;
  int32_t m_swfVersion = 0;
  int32_t m_actionScriptVersion = 0;
  double m_frameRate = 0;
  bool m_ready = false;
  bool m_isMovie = false;
  String* m_contentType = nullptr;                // counted
  ScriptObject* m_sharedEvents = nullptr;         // counted
  ScriptObject* m_uncaughtErrorEvents = nullptr;  // counted
  ScriptObject* m_parentSandboxBridge = nullptr;  // counted
  player::SecurityContext* m_parentBridgeSetter = nullptr;
  ScriptObject* m_childSandboxBridge = nullptr;  // counted
  player::SecurityContext* m_childBridgeSetter = nullptr;
};

class LoaderInfoClass final : public PlayerClassClosure {
 public:
  explicit LoaderInfoClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
  // Null unless a debugger runs; then ArgumentError #1508 for a value that
  // is no object, SecurityError #2119 for code outside the local trusted
  // sandbox; then the LoaderInfo of the movie the object's top level
  // belongs to (its loader's, else that of the root it plays on), or null.
  ScriptObject* getLoaderInfoByDefinition(Atom object);
};

}  // namespace velmora
