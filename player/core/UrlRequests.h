// The player's records of outgoing loads: a URL request waiting to be
// carried out (URLRequest), the queue of URL streams that start at the next
// frame (URLStreamQueue), the mapped browser window names and the factory
// that opens a URL stream for a request.
//
// Invariants: a URLRequest is a root of the player's collector over its own
// memory while it lives, so the objects it names (its target object, its
// owner) stay alive until the pass that carries it out releases it; it owns
// its texts and data. A stream-start node names its stream by target id
// only, so a stream that is closed and reaped meanwhile is simply not found.
// Main thread only.
#pragma once

#include <cstdint>

#include "gc/roots/GCRoot.h"

class CorePlayer;

namespace player {

class SecurityContext;
class URLStream;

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

struct URLRequest : gc::GCRoot {
  // Registered with the player's collector; every member zero; privileged
  // from the player's user-interface context and its trust settings.
  explicit URLRequest(CorePlayer& player);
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
  bool asFunctionAllowed = false;
  bool privileged = false;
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
  // Starts the queued streams that still exist (none with discard) and
  // empties the queue; streams queued meanwhile wait for the next pass.
  void startPending(CorePlayer& player, bool discard);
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

// Opens the platform's URL stream for a request of the player (null: none
// opened).
class URLStreamFactory {
 public:
  virtual ~URLStreamFactory() = default;
  virtual URLStream* openStream(CorePlayer& player, URLRequest& request) = 0;
};

}  // namespace player
