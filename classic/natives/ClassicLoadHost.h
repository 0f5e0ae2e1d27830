// ClassicLoadHost: the player's request side as the classic natives that
// load and ask about URLs see it: the send-and-load natives (id 301,
// SendAndLoadNatives.cpp) hand it the requests they build, the URL
// permission request (id 15, UrlResolveNatives.cpp) its questions. The base
// is a player that loads nothing: requests are dropped, questions never
// answered, decoding does nothing.
//
// Invariant: called on the player's thread inside a core entry; the
// target objects of a submitted request are held by the request until it
// is carried out or refused, and a question's object by its decision
// record until the answer (an answer for a collected object is dropped).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace player {
class ScriptThread;
}

namespace classic {

class ScriptObject;

// A load or send of classic variables or XML as the natives build it.
struct ClassicDataRequest {
  std::string url;
  std::optional<std::string> window;      // send: the response's window
  std::optional<std::string> body;        // POST: the receiver's text
  std::optional<std::string> headerText;  // POST: the content type, then the custom header lines
  uint32_t flags = 2;                     // 1 GET, 2 POST, 0x40 no window, 0x80 into the target
  ScriptObject* target = nullptr;         // receives the response (null: none)
  int32_t multipartParts = 0;             // the body's parts when its content type is multipart
  bool customHeaders = false;             // the header text holds custom headers
};

// A movie-clip loader's load (id 112) as the natives build it: the
// request's target text, and the record's target path or, for a level
// given by number, its level.
struct ClassicClipLoad {
  std::string url;
  std::string requestTarget;
  std::optional<std::string> targetPath;  // none: a level by number
  int32_t level = 0;
  uint32_t flags = 0x40;
  ScriptObject* loader = nullptr;  // the listener the load's events go to
  bool checkPolicy = false;        // the load waits for the policy decision
};

class ClassicLoadHost {
 public:
  virtual ~ClassicLoadHost() = default;
  // Queues the request under the running code's context now, or, when it
  // carries custom headers or multipart parts, once the security decision
  // allows them; a refusal calls the target's "onData" with undefined.
  virtual void submitDataRequest(ClassicDataRequest& /*request*/) {}
  // The URL-encoded text's pairs become the object's variables.
  virtual void decodeVariables(ScriptObject* /*object*/, const char* /*text*/) {}
  // Asks whether the object's context may load the URL; later the object's
  // "onResolveSuccess" or "onResolveFailure" hears the URL text.
  virtual void resolveUrl(ScriptObject* /*object*/, const char* /*url*/) {}

  // The movie-clip loader's side. A load starts now or, with checkPolicy,
  // once the policy decision came (whatever it says); an unload is an
  // empty load of the target.
  virtual void submitClipLoad(ClassicClipLoad& /*load*/) {}
  virtual void submitUnload(const std::string& /*target*/, uint32_t /*flags*/) {}
  // The timeline's target path with '.' or '/' (none: it has none).
  virtual std::optional<std::string> timelinePath(player::ScriptThread* /*timeline*/, char /*separator*/) {
    return std::nullopt;
  }
  // The target text a load of the text from the timeline goes to, which
  // may add request flags; none when it names nothing.
  virtual std::optional<std::string> resolveLoadTarget(const char* /*text*/, player::ScriptThread* /*from*/,
                                                       uint32_t* /*flags*/) {
    return std::nullopt;
  }
  // The timeline the path names from the timeline, when the running code
  // may reach it.
  virtual player::ScriptThread* findTargetTimeline(const char* /*path*/, player::ScriptThread* /*from*/) {
    return nullptr;
  }
  // Whether the running code may act on the root movie (loads into levels).
  virtual bool mayAccessRoot() { return false; }
  // The timeline's load progress: bytes loaded and bytes total.
  virtual std::pair<double, double> loadProgress(player::ScriptThread* /*timeline*/) { return {0, 0}; }
};

}  // namespace classic

namespace classic {

struct ClassicNativeCall;

// id 301 (SendAndLoadNatives.cpp): 0 load, 1 send, 2 sendAndReceive, 3
// decode, 4 and above a plain POST request of the URL.
void classicSendAndLoadNative(ClassicNativeCall* call);
// id 15 (UrlResolveNatives.cpp): 0 resolve.
void classicUrlResolveNative(ClassicNativeCall* call);
// id 112 (MovieClipLoaderNatives.cpp): 0 construct, 100 loadClip, 101
// getProgress, 102 unloadClip.
void movieClipLoaderNatives(ClassicNativeCall* call);
// The object kind of a movie-clip loader.
inline constexpr uint8_t kMovieClipLoaderObjectKind = 22;

}  // namespace classic
