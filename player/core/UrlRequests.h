// The player's records of outgoing loads: a URL request waiting to be
// carried out (URLRequest), the queue of URL streams that start at the next
// frame (URLStreamQueue), the mapped browser window names and the maker of
// the load streams (PlayerRequests carries them out).
//
// Invariants: a URLRequest is a root of the player's collector over its own
// memory while it lives, so the objects it names (its target object, its
// owner) stay alive until the pass that carries it out releases it; it owns
// its texts and data. A stream-start node names its stream by target id
// only, so a stream that is closed and reaped meanwhile is simply not found.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "gc/roots/GCRoot.h"

namespace net {
class MovieClipLoader;
class URLStream;
struct ClassicArgument;
}  // namespace net

namespace gc {
class GC;
}

namespace player {

class ASyncManager;
class ListedPlayer;
class PlayerRequests;
class ScriptSoundObject;
class ScriptThread;
class SecurityContext;
class URLStream;

// The Sound object of a classic sound load: the private level its record
// took and the object as the loaded movie's script sound (level -1: the
// object is no Sound).
struct SoundLoadTarget {
  int32_t level = -1;
  ScriptSoundObject* sound = nullptr;
};

// Request flags that decide what a load makes of its bytes, beside the ones
// that the movie reads (ScriptPlayer.h).
enum UrlRequestFlag : uint32_t {
  kRequestApplicationMode1 = 0x4,
  kRequestDataLoad = 0x80,  // variables or XML into a classic target object
  kRequestLevelMovie = 0x100,
  kRequestMediaCall = 0x200,  // the answer of a media connection's remote call
  kRequestPolicyFile = 0x20,
  kRequestApplicationMode0 = 0x2000,
  kRequestNetStreamFile = 0x4000,
};

// The queue's reading of the flags: a target text that names a clip, a
// load into the target even when its text is a window name, the data
// requests, and the kinds whose newer request replaces a queued one for the
// same target object.
inline constexpr uint32_t kRequestTargetIsClip = 0x40;
inline constexpr uint32_t kRequestLoadIntoTarget = 0x20;
inline constexpr uint32_t kRequestDataKinds = 0x7884;
inline constexpr uint32_t kRequestReplacingKinds[] = {0x4000, 0x1000, 0x800};
// Header text longer than this refuses a request.
inline constexpr size_t kLongestRequestHeaders = 8191;
// A URL longer than this is not loaded into a level or clip.
inline constexpr size_t kLongestLoadUrl = 4094;
// The User-Agent of the loads the player starts.
inline constexpr const char* kDefaultUserAgent = "Mozilla/5.0 (Macintosh; U; ARM Mac OS X; en)";
// Classic object kinds of target objects the queue tells of refusals.
inline constexpr int32_t kVariablesObjectKind = 10;
inline constexpr int32_t kRemoteCallObjectKind = 24;
inline constexpr int32_t kXmlObjectKind = 25;

// What the executor made of a request.
enum class GetUrlOutcome { kRefused, kLeftToOthers, kNavigated, kUnloaded, kLoaded };

struct URLRequest : gc::GCRoot {
  // Registered with the collector; every other member zero.
  URLRequest(gc::GC* gc, bool privileged);
  // Registered with the requests' collector; privileged as the player's own
  // requests are (its user-interface context and the trust settings).
  explicit URLRequest(PlayerRequests& requests);
  ~URLRequest() override;

  // Owned copies of the texts and the data (null stays null).
  void setUrl(const char* text);
  void setTarget(const char* text);
  void setHeaders(const char* text);
  void setPostData(const uint8_t* data, int32_t length);

  URLRequest* next = nullptr;
  char* url = nullptr;
  char* target = nullptr;
  uint8_t* postData = nullptr;
  int32_t postDataLength = 0;
  char* headers = nullptr;
  uint32_t flags = 0;
  uintptr_t targetObject = 0;  // the classic object (an atom word) that receives the data
  // The state that navigation and security keep while carrying it out.
  uintptr_t navigationState[3] = {};
  SecurityContext* securityContext = nullptr;
  void* owner = nullptr;
  // The object an "asfunction:" call goes to (a classic object handle).
  uintptr_t asFunctionHandle = 0;
  // The classic loader listener whose clip hears "onLoadError"; the classic
  // side releases it (RequestTargets::releaseListener).
  void* loaderListener = nullptr;
  // The classic movie-clip loader's record of the load, owned until the
  // stream that carries the load takes it (null: none).
  net::MovieClipLoader* clipLoader = nullptr;
  // Set only for the requests of the movie's own text-field links.
  bool asFunctionAllowed = false;
  // The request counts as user-initiated (see the constructor).
  bool privileged = false;
};

// Where a variables load puts what it brought: a classic target object, the
// clip a target path names, or a level's root; with the requester whose
// access rules the search keeps and the movie version that decodes the text.
struct LoadedVariablesTarget {
  enum Kind { kObject, kPath, kLevel };
  Kind kind = kObject;
  uintptr_t object = 0;
  std::string path;
  int32_t level = 0;
  SecurityContext* requester = nullptr;
  int32_t movieVersion = 10;
};

// The classic side of the request queue: target texts and objects, their
// contexts and handlers. The player's base finds nothing and calls nothing,
// so a player without the classic layer drops what needs it.
class RequestTargets {
 public:
  virtual ~RequestTargets() = default;
  // The clip a target text names from the root, null when it names none or
  // the running code may not reach it.
  virtual ScriptThread* findTargetClip(const char* /*path*/, SecurityContext* /*requester*/) {
    return nullptr;
  }
  // A load's hold on its classic target object, so that it outlives every
  // other reference until the load ends; each hold is released once.
  virtual void holdTargetObject(uintptr_t /*object*/) {}
  virtual void releaseTargetObject(uintptr_t /*object*/) {}
  // The security context of a classic target object or of a clip.
  virtual SecurityContext* targetObjectContext(uintptr_t /*object*/) { return nullptr; }
  virtual SecurityContext* clipContext(ScriptThread* /*clip*/) { return nullptr; }
  // The classic object kind of a target object (10 variables, 24 a media
  // connection's remote call, 25 XML); -1 without one.
  virtual int32_t targetObjectKind(uintptr_t /*object*/) { return -1; }
  // "onData" of the target object with one undefined argument.
  virtual void callDataHandler(uintptr_t /*object*/) {}
  // "onLoadError" on the listener's clip with the clip (null when none was
  // found), "IllegalRequest" and 0.
  virtual void reportLoadError(void* /*listener*/, ScriptThread* /*clip*/) {}
  // The listener is told of its load's target without a load (null: none).
  virtual void notifyListener(void* /*listener*/, ScriptThread* /*clip*/) {}
  virtual void releaseListener(void* /*listener*/) {}
  // The named function of the handle's object with the argument, when there
  // is one, as its one string argument.
  virtual void callAsFunction(uintptr_t /*handle*/, std::string_view /*name*/, const char* /*argument*/) {}
  // The URL-encoded text a variables load brought (null: the load brought
  // nothing, and the target hears "onData" with undefined where it has one).
  virtual void receiveVariables(const LoadedVariablesTarget& /*target*/, const char* /*text*/) {}
  // Whether the clip is the root of a loaded movie, and that movie's version.
  virtual bool isLoadedMovieRoot(ScriptThread* /*clip*/) { return false; }
  // The sound load a target object (a Sound) asks for.
  virtual SoundLoadTarget soundLoadTarget(uintptr_t /*object*/) { return {}; }
  virtual int32_t clipMovieVersion(ScriptThread* /*clip*/) { return 0; }

  // What a URL stream tells the classic objects of its load. A loader
  // listener's method ("onLoadStart", "onLoadProgress", ...) with the
  // load's timeline as its first argument, then the numbers and texts.
  virtual void callLoaderListener(uintptr_t /*listener*/, const char* /*method*/, ScriptThread* /*timeline*/,
                                  std::span<const net::ClassicArgument> /*arguments*/) {}
  // The target object's named handler ("onHTTPStatus", "onData") with one
  // argument (null: undefined).
  virtual void callTargetHandler(uintptr_t /*object*/, const char* /*name*/,
                                 const net::ClassicArgument* /*argument*/) {}
};

// The streams that start at the next frame, by target id, in queue order.
class URLStreamQueue {
 public:
  struct Node {
    int32_t targetId;
    Node* next;
  };

  URLStreamQueue() = default;
  ~URLStreamQueue();
  URLStreamQueue(const URLStreamQueue&) = delete;
  URLStreamQueue& operator=(const URLStreamQueue&) = delete;

  void append(int32_t targetId);
  // Starts the queued streams that still exist on the message queue (none
  // with discard; the owner's closed streams are reaped first) and empties
  // the queue; streams queued meanwhile wait for the next pass.
  void startPending(ASyncManager* manager, ListedPlayer* owner, bool discard);
  bool empty() const { return m_firstNode == nullptr; }

  Node* m_firstNode = nullptr;
  Node* m_lastNode = nullptr;
};

// The player's requests: appended at the tail, carried out from the head
// by navigation and security, which takes the whole queue at once. The
// taken list stays reachable here until that pass releases it.
class URLRequestQueue {
 public:
  URLRequestQueue() = default;
  ~URLRequestQueue();  // deletes what is still queued or taken
  URLRequestQueue(const URLRequestQueue&) = delete;
  URLRequestQueue& operator=(const URLRequestQueue&) = delete;

  void append(URLRequest* request);
  // Puts the request in the place of the first queued one that matches
  // and deletes that one; false (nothing changed) when none matches.
  bool replaceFirst(URLRequest* request, const std::function<bool(const URLRequest&)>& matches);
  // The whole queue, first request first; it is empty afterwards.
  URLRequest* takeAll();
  // Deletes the taken list.
  void releaseInProcess();
  URLRequest* head() const { return m_requestHead; }

  URLRequest* m_requestHead = nullptr;
  URLRequest* m_requestTail = nullptr;
  URLRequest* m_requestsInProcess = nullptr;
};

// A browser window name and the name it was mapped to.
struct WindowNameMapElt {
  char* name;
  char* mappedName;
  WindowNameMapElt* next;
};

// The names mapped so far, newest first; they live as long as the player.
class WindowNameMap {
 public:
  WindowNameMap() = default;
  ~WindowNameMap();
  WindowNameMap(const WindowNameMap&) = delete;
  WindowNameMap& operator=(const WindowNameMap&) = delete;

  // The mapped name of the name (exact comparison), or null.
  const char* find(const char* name) const;
  // Puts copies of both at the front; the copy of the mapped name.
  const char* add(const char* name, const char* mappedName);

  WindowNameMapElt* m_windowNames = nullptr;
};

// Makes the platform's URL stream of a load into a level or clip (null:
// none); the requests open it, hand it the security object and queue its
// start for the next frame.
class LoadStreamFactory {
 public:
  virtual ~LoadStreamFactory() = default;
  virtual net::URLStream* newLoadStream() = 0;
};

}  // namespace player
