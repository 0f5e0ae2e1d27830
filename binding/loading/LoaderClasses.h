// LoaderObject, the native half of plumo.display.Loader: a container that
// loads one movie or image, from a URL request or from a byte array, and
// shows it as its only child. Each load makes a fresh content movie (a
// movie record of the player's movie reader, with the loader as its script,
// security and code services); the bytes reach it from the loader's URL
// stream or, for loadBytes, in one synchronous call. What the movie reader
// reports goes through the loader's LoadLifecycle, which sends the events
// on contentLoaderInfo.
//
// Invariants: every movie and stream notice carries the generation of its
// load, so a closed, replaced or unloaded load reports nothing; a content
// movie is freed only outside its own callbacks (it may be on the stack
// when a listener starts another load), and never while its content
// object lives (the content holds the movie's keeper, which counts the
// loader while its load is current); loaded movies run no byte code: a
// code block in loaded content ends the load with an "ioError" and
// nothing runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "binding/display/ContainerClasses.h"
#include "binding/loading/LoadLifecycle.h"
#include "binding/loading/LoaderInfoClasses.h"
#include "binding/loading/LoaderURLStream.h"
#include "library/player/playerAbc/display/Loaders.h"
#include "vm/abc/aot/convention/AotTypes.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace player {
class SObject;
}

namespace velmora {

class ApplicationDomainObject;
class LoadingSecurity;
class ContentMovieKeeper;
class LoaderContentMovie;

class LoaderObject final : public ContainerObject, public LoadSink, public LoaderLink {
 public:
  static constexpr uint32_t kClassId = velmora::abc::player::cls::Loader;
  // The error ids a loaded movie's code block ends its load with: refused
  // by the context (allowLoadBytesCodeExecution false), or without a
  // compiled counterpart.
  static constexpr int32_t kCodeRefusedError = 3015;
  static constexpr int32_t kNoCompiledCodeError = 1107;

  LoaderObject(VTable* ivtable, ScriptObject* prototype);
  ~LoaderObject() override;

  // ---- the natives ----
  void load(ScriptObject* request, AotBool checkPolicyFile, ScriptObject* applicationDomain,
            ScriptObject* securityDomain, double deblockingFilter);
  void loadBytes(ScriptObject* bytes, AotBool checkPolicyFile, ScriptObject* applicationDomain,
                 ScriptObject* securityDomain, double deblockingFilter, AotBool allowCodeExecution);
  // IOError #2029 when no stream is open.
  void close();
  void unload(AotBool stopContent, AotBool requestCollection);
  ScriptObject* content();
  ScriptObject* contentLoaderInfo() { return m_contentLoaderInfo; }
  // 0 below movie version 10 and for anything but a JPEGLoaderContext.
  double jpegDeblockingFilter(Atom context);
  ScriptObject* getUncaughtErrorEvents() { return m_uncaughtErrorEvents; }
  void setUncaughtErrorEvents(ScriptObject* value);

  // ---- what the content movie reports (LoaderContentMovie) ----
  void movieProgress(uint32_t generation, int32_t length);
  // The first frame is ready: the content is made and shown, "init".
  void movieFirstFrame(uint32_t generation);
  void movieFinished(uint32_t generation, bool success, int32_t error);
  void movieAttachmentRefused(uint32_t generation, const char* url);
  // A code block of the content: never run; the load ends.
  void movieCodeBlock(uint32_t generation);
  int32_t effectiveMovieVersion();
  // The player's sound buffer time in seconds, which the content's stream
  // sound buffers for.
  double soundBufferTime();
  // The movie version of the running code (the player's when unknown).
  int32_t runningMovieVersion();
  bool playerQuitting();

  // ---- the stream's notices (LoaderStreamClient, by the loader's marker) ----
  void streamOpened();
  void streamExpectedLength(uint32_t total);
  void streamData(std::span<const uint8_t> bytes);
  void streamFinished(int32_t movieVersion);
  void streamFailed(int32_t errorId);
  void streamRefused(int32_t httpStatus, int32_t errorId, const std::string& requesterUrl,
                     const std::string& targetUrl);
  std::string effectiveUrl(player::SecurityContext* context);
  void forgetStream(int32_t httpStatus);

  // ---- LoadSink ----
  void dispatchOpen() override;
  void dispatchProgress(uint32_t loaded, uint32_t total) override;
  void markReady() override;
  void dispatchHttpStatus(int32_t status) override;
  void dispatchComplete() override;
  void dispatchIOError(int32_t id) override;
  void dispatchSecurityError(int32_t id, const std::string& first, const std::string& second) override;
  void dispatchUnload() override;
  bool hasContent() override { return m_content != nullptr; }
  void removeContent(bool stopContent, bool requestCollection) override;
  int32_t streamStatus() override;
  void releaseStream() override;

  // ---- LoaderLink ----
  ScriptObject* loaderObject() override { return this; }
  player::SecurityContext* loaderContext() override { return m_loaderContext; }
  ScriptObject* loadedContent() override { return m_content; }
  player::SecurityContext* contentContext() override { return m_contentContext; }
  void contentSize(double* width, double* height) override;
  String* loadUrl() override { return m_url; }

  const LoadLifecycle& lifecycle() const { return m_lifecycle; }
  LoaderURLStream* stream() const { return m_stream; }
  // The movie of the current load, or null.
  player::ScriptPlayer* contentMovie() const;
  // The loader whose current load made the movie, or null (a movie no
  // loader made, or one its loader let go of).
  static LoaderObject* ofContentMovie(player::ScriptPlayer* movie);
  // The movie of a load whose content (or whose content's pixels) the
  // object keeps, or null.
  static player::ScriptPlayer* keptContentMovie(const DisplayObject* object);

 private:
  class StreamClient;
  // The steps both loads share after their checks: the domain, a fresh
  // content movie for the URL, the lifecycle's new generation.
  void beginLoad(bool withStream, ApplicationDomainObject* domain, const std::string& url);
  void setApplicationDomain(ApplicationDomainObject* domain);
  // A loader that is an inline image of a text field: once its content is
  // ready the field lays the image out again at the content's size.
  void relayoutTextImage();
  // The current load's content movie when the generation is current.
  LoaderContentMovie* currentMovie(uint32_t generation);
  // One intake step of the current movie (its bytes, its end); a first
  // frame that became ready inside it is handled right after it, so its
  // "init" follows the step's "progress" and its tags run outside the intake.
  template <class Step>
  void intake(uint32_t generation, Step&& step);
  void retireMovie();
  void freeRetiredMovies();
  // The content object of an image (a Bitmap over the made movie's
  // bitmap) or of a movie (a MovieClip over the root node).
  ScriptObject* makeContent(LoaderContentMovie& movie);
  PlayerToplevel* playerToplevel() const;
  player::SecurityContext* callerContext();
  // The context a URL load's content works in: the URL's own, or, for a
  // load into the caller's security domain of content from another
  // domain, one in the caller's exact domain.
  player::SecurityContext* urlContentContext(LoadingSecurity& security, player::SecurityContext* caller,
                                             const std::string& url);
  // The domain a URL load without a security domain puts content of another
  // security domain into, in place of the one passed; null for content of
  // the caller's security domain (the passed domain serves).
  ApplicationDomainObject* foreignContentDomain(LoadingSecurity& security, player::SecurityContext* caller);
  [[noreturn]] void throwOfClass(uint32_t classId, int32_t id, const char* argument = nullptr);
  String* utf8(const std::string& text);

  LoadLifecycle m_lifecycle{*this};
  ScriptObject* m_content = nullptr;                       // counted
  ScriptObject* m_uncaughtErrorEvents = nullptr;           // counted
  ApplicationDomainObject* m_applicationDomain = nullptr;  // counted
  ScriptObject* m_securityDomain = nullptr;                // counted
  LoaderInfoObject* m_contentLoaderInfo = nullptr;         // counted
  String* m_url = nullptr;                                 // counted
  LoaderURLStream* m_stream = nullptr;                     // the queue owns it; forgets us on close
  std::shared_ptr<StreamClient> m_streamClient;
  ContentMovieKeeper* m_movie = nullptr;    // counted: the current load's movie
  ContentMovieKeeper* m_retired = nullptr;  // counted: a chain, freed outside callbacks
  int32_t m_callbackDepth = 0;              // movie and stream callbacks on the stack
  int32_t m_keptStatus = -1;                // the status the stream had when it let go
  int32_t m_refusalStatus = -1;             // the status of a refusal being reported
  player::SecurityContext* m_loaderContext = nullptr;
  player::SecurityContext* m_contentContext = nullptr;
  double m_deblockingFilter = 0;
  bool m_loadBytesMode = false;
  bool m_allowCodeExecution = false;
  bool m_keepOutOfChildList = false;
};

class LoaderClass final : public PlayerClassClosure {
 public:
  explicit LoaderClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

}  // namespace velmora
