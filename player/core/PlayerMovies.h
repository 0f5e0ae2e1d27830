// PlayerMovies: the seam over the loaded movies and the timelines that play
// them, with the records it answers (a movie's bytes, a load's progress).
//
// Invariant: called on the player's main thread, inside the player's heap
// entry and collector scope (PlayerSeams.h); the base class is the null
// service.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "player/display/TimelineLists.h"
#include "player/url/MovieClipLoader.h"
#include "player/url/UrlResolution.h"

class CorePlayer;

namespace coreplayer {
class Window;
}  // namespace coreplayer

namespace player {

class ScriptPlayer;
struct ScriptPlayerHandle;
class SecurityContext;
class SObject;
class ScriptThread;
class ScriptSoundObject;
class PlayerRequests;
enum class LoaderKind;

// A block of action bytes and where it came from.
struct ActionBlock {
  uintptr_t address = 0;  // first byte of the block
  bool belongsToNoMovie = false;
  const void* owner = nullptr;  // the object that holds the block
};

// The byte range that a movie's loaded data covers.
struct MovieBytes {
  uintptr_t start = 0;
  uintptr_t length = 0;
};

// How far a timeline's load has come, in bytes.
struct LoadProgress {
  int64_t loaded = 0;
  int64_t total = 0;
};

// Loaded movies and the timelines that play them.
class PlayerMovies {
 public:
  virtual ~PlayerMovies() = default;
  // The root movie (level 0) with its stage character; null: none.
  virtual ScriptPlayer* createRootMovie(CorePlayer&) { return nullptr; }
  // Milliseconds per frame of a movie.
  virtual double frameInterval(const ScriptPlayer*) { return 0.0; }
  virtual int32_t movieVersion(const ScriptPlayer*) { return 0; }
  virtual bool isVersion8OrLater(const ScriptPlayer*) { return false; }
  // The movie's URL, or null.
  virtual const char* url(const ScriptPlayer*) { return nullptr; }
  virtual MovieBytes bytes(const ScriptPlayer*) { return {}; }
  virtual ScriptPlayer* nextLevel(const ScriptPlayer*) { return nullptr; }
  // The level number of a movie of the level list, and the security context
  // of its classic script object (null: none).
  virtual int32_t levelNumber(const ScriptPlayer*) { return 0; }
  virtual SecurityContext* movieScriptContext(const ScriptPlayer*) { return nullptr; }
  // The loaded movie asks for a security domain of its own.
  virtual bool asksOwnSecurityDomain(const ScriptPlayer*) { return false; }
  // The movie whose code the object belongs to, or null.
  virtual ScriptPlayer* movieOfOwner(const void*) { return nullptr; }
  // A handle with one more reference (null for a null movie), the handle's
  // movie (null once the movie is gone) and the release of one reference.
  virtual ScriptPlayerHandle* acquireHandle(ScriptPlayer*) { return nullptr; }
  virtual ScriptPlayer* handleMovie(ScriptPlayerHandle*) { return nullptr; }
  virtual void releaseHandle(ScriptPlayerHandle*) {}
  // Destroys every level movie and pending level movie of the player (one
  // still loading is only reset) after the root movie's; the player makes
  // the fresh root after.
  virtual void unloadAllLevels(ScriptPlayer* /*root*/) {}
  // The root movie's stage size in pixels (0 while its header is unknown),
  // its frame rate and whether it runs ActionScript 3.
  virtual int32_t stageWidth(const ScriptPlayer*) { return 0; }
  virtual int32_t stageHeight(const ScriptPlayer*) { return 0; }
  virtual double frameRate(const ScriptPlayer*) { return 0.0; }
  // Replaces the movie's frame rate and its frame interval in milliseconds.
  virtual void setFrameRate(ScriptPlayer*, double /*rate*/, double /*intervalMs*/) {}
  virtual bool usesActionScript3(const ScriptPlayer*) { return false; }
  // Hands a preloaded local movie's bytes to a new root movie of a new
  // window; false when the movie cannot be made.
  virtual bool preloadMovie(CorePlayer&, const char* /*url*/, const uint8_t* /*bytes*/, size_t /*length*/) {
    return false;
  }

  virtual int32_t currentFrame(ListedScriptThread*) { return 0; }
  // Recomputes the event-handler flags of the timeline's classic object.
  virtual void recomputeHandlerFlags(ListedScriptThread*) {}
  // A load whose listener waits for "onLoadInit": ready when the target
  // object is ready and nothing else is initialising or skipping it; the
  // call resolves the target and calls the listener.
  virtual bool loadInitReady(ListedScriptThread*) { return false; }
  virtual void callLoadInit(ListedScriptThread*) {}
  // A movie-clip loader's record, handed to the loaded movie when its load
  // completed: its "onLoadInit" waits in the player's list (the base drops
  // it).
  virtual void handLoaderToMovie(PlayerRequests&, ScriptPlayer*, std::unique_ptr<net::MovieClipLoader>) {}
  // The timeline's clip-event dispatch; true when it reported work.
  virtual bool dispatchClipEvent(ListedScriptThread*, uint32_t /*events*/) { return false; }
  // The security context of the timeline's classic script object; null
  // when it has no object or the object none.
  virtual SecurityContext* scriptObjectContext(ListedScriptThread*) { return nullptr; }
  // The display object of a timeline, or null.
  virtual SObject* timelineObject(ScriptThread*) { return nullptr; }
  // The depth recorded in a timeline, and its movie when it is that movie's
  // own (root) timeline, else null.
  virtual int32_t timelineDepth(ScriptThread*) { return 0; }
  virtual ScriptPlayer* rootTimelineMovie(ScriptThread*) { return nullptr; }

  // Levels and loads (the player's Levels.cpp and UrlRequests.cpp).
  // A new movie object of the kind, given to the player (null: no memory):
  // kRootMovie a plain movie for a level, kLevelMovie one marked as a
  // pending level movie, kDataLoad a plain movie for a data load, kClipMovie
  // the movie of a clip, the other kinds their loaders. destroyMovie is its
  // destroy operation.
  virtual ScriptPlayer* newMovie(PlayerRequests&, LoaderKind) { return nullptr; }
  virtual void destroyMovie(ScriptPlayer*) {}
  virtual bool hasContent(const ScriptPlayer*) { return false; }
  virtual void resetContent(ScriptPlayer*) {}
  // The level links (stored through the write barrier) and numbers.
  virtual void setNextLevel(ScriptPlayer*, ScriptPlayer* /*next*/) {}
  virtual void setLevelNumber(ScriptPlayer*, int32_t) {}
  // Attaches the movie's timeline to the window, its script object made.
  virtual void attachToWindow(ScriptPlayer*, coreplayer::Window*) {}
  virtual void setMovieScriptContext(ScriptPlayer*, SecurityContext*) {}
  // The URL records that the stream feeding a movie gives it: where the
  // movie is (after redirects), the URL it was asked by, and the base its
  // relative URLs resolve against.
  virtual void setMovieUrls(ScriptPlayer*, const net::UrlResolution& /*current*/,
                            const net::UrlResolution& /*requested*/, const net::UrlResolution& /*base*/) {}
  // What else that stream gives the movie: whether a cached file stood in
  // for the URL, and the stream's target id in the message queue.
  virtual void setStreamOrigin(ScriptPlayer*, bool /*loadedFromCache*/, int32_t /*streamTargetId*/) {}
  // A load's data target (an atom word, stored only when it differs), a
  // debug-information loader's owner handle, an application loader's last
  // data word.
  virtual void setDataTarget(ScriptPlayer*, uintptr_t /*atom*/) {}
  // The data target a load's movie recorded (0: none).
  virtual uintptr_t dataTarget(const ScriptPlayer*) { return 0; }
  // A sound load's script sound object, which hears its ID3 tags, its
  // stream and its end (null: none).
  virtual void setScriptSound(ScriptPlayer*, ScriptSoundObject*) {}
  virtual void setOwnerHandle(ScriptPlayer*, ScriptPlayerHandle*) {}
  virtual void setLoaderWord(ScriptPlayer*, uintptr_t) {}
  // The bytes of a stream for its movie: a chunk, the end of content that
  // is not a movie, the end of the stream.
  virtual void deliverContent(ScriptPlayer*, const uint8_t*, int32_t) {}
  virtual void contentDone(ScriptPlayer*) {}
  virtual void streamDone(ScriptPlayer*, bool /*success*/, int32_t /*callerVersion*/) {}
  // A movie not opened yet and without a requester takes the requester;
  // then it is marked opened.
  virtual void openMovie(ScriptPlayer*, ScriptPlayer* /*requester*/) {}
  // The total length the load was told (0: none yet) and the length its own
  // fields give; the expected length, total and flags from the stream.
  virtual int32_t bytesTotal(const ScriptPlayer*) { return 0; }
  virtual int32_t ownLength(const ScriptPlayer*) { return 0; }
  virtual void setExpectedLength(ScriptPlayer*, int32_t) {}
  virtual void setBytesTotal(ScriptPlayer*, int32_t) {}
  virtual void setRequestFlags(ScriptPlayer*, uint32_t) {}
  virtual void setSoundRecordWord(ScriptPlayer*, uintptr_t) {}
  virtual bool hasResponseHeaders(const ScriptPlayer*) { return false; }
  // The movie's content kind (1 a movie, 2 JPEG, 16 PNG, 32 GIF; 0 none)
  // and the load progress of a timeline as the classic loaders report it.
  virtual int32_t contentKind(const ScriptPlayer*) { return 0; }
  virtual LoadProgress loadProgress(ScriptThread*) { return {}; }
  virtual void setResponseHeaders(ScriptPlayer*, const char* /*copied*/) {}
};

}  // namespace player
