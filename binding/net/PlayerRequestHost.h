// PlayerRequestHost: what the natives that hand a request to the player
// outside the loader classes (navigateToURL, sendToURL, fscommand) need of
// it: the request object's fields, the URL classification and the sandbox
// decisions, the host page, the request path and the asynchronous security
// check. The base answers over the player's own services; a test, or a
// later part of the player, derives and replaces single operations, and
// hands its instance to the core through PlayerCoreOperations::requestHost.
//
// Invariant: nothing here runs script except readRequest; a request handed
// to startRequest or to a check's approval belongs to the player from then
// on, and one refused is destroyed here, never sent.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "player/core/PlayerParts.h"
#include "player/core/UrlRequests.h"

namespace net {
class URLStreamHost;
class URLTransfer;
}  // namespace net

namespace player {
class ASyncManager;
class ListedPlayer;
class SecurityContext;
}  // namespace player

namespace velmora {

class PlayerAvmCore;
class PlayerToplevel;
class ScriptObject;

// The parts of a plumo.net.URLRequest that navigation and sending use.
struct ScriptRequestFields {
  std::string url;  // UTF-8; GET data appended after "?" (or to the query)
  bool hasDigest = false;
  bool post = false;  // a body goes as POST
  std::vector<uint8_t> body;
  std::string contentType;
  std::string headers;          // the request header text; empty: no custom header
  bool bodyNeedsCheck = false;  // the form-data inspection asks for a policy check
};

// What a script data stream is made of: the message queue it lives on, the
// player it belongs to, the host it reports to and its transfer. A road
// without a manager, host or transfer opens nothing.
struct DataStreamRoad {
  DataStreamRoad();
  DataStreamRoad(DataStreamRoad&&) noexcept;
  ~DataStreamRoad();
  player::ASyncManager* manager = nullptr;
  player::ListedPlayer* player = nullptr;
  net::URLStreamHost* host = nullptr;
  std::unique_ptr<net::URLTransfer> transfer;
};

class PlayerRequestHost {
 public:
  // The longest URL the request path takes.
  static constexpr size_t kLongestUrl = 8191;

  explicit PlayerRequestHost(const player::PlayerParts& parts) : m_parts(parts) {}
  virtual ~PlayerRequestHost() = default;
  PlayerRequestHost(const PlayerRequestHost&) = delete;
  PlayerRequestHost& operator=(const PlayerRequestHost&) = delete;

  // The host the core's operations name, else the player's own (fallback,
  // made on the caller's stack).
  static PlayerRequestHost& of(PlayerAvmCore* core, PlayerRequestHost& fallback);

  // Reads the request's native record: the URL with its GET query, the
  // digest, a POST body and its multipart check, the header block (none for
  // an empty header list); the request's script errors (#2007 naming "url"
  // when the URL is null, the header checks) pass through.
  virtual ScriptRequestFields readRequest(PlayerToplevel* toplevel, ScriptObject* request);
  // Whether the request's digest is set, read alone: a send refuses a
  // digest before anything else of the request is read.
  virtual bool hasDigest(ScriptObject* request);
  // The URL classification's code (1: the request may go on).
  virtual int32_t classifyUrl(player::SecurityContext* caller, const std::string& url, int32_t requestKind,
                              bool bodyNeedsCheck);
  // The caller's sandbox admits the navigation URL: its prefix list, the
  // wider one while the player carries out a user's action.
  virtual bool mayNavigateTo(player::SecurityContext* caller, const std::string& url, bool userAction);
  // May the caller script the page around the player; ownWindow: the
  // navigation replaces the window that holds the movie.
  virtual bool mayScriptHost(player::SecurityContext* caller, bool ownWindow);
  // The hosting page's URL, "<unknown>" when there is none.
  virtual std::string hostPageUrl();
  // Hands a request to the player's request path; false (the request
  // destroyed) when the path refuses it, as a URL above kLongestUrl.
  virtual bool startRequest(std::unique_ptr<player::URLRequest> request);
  // The asynchronous check of a request with headers or a body that needs
  // one; the verdict comes later on the main thread, at most once.
  virtual void checkRequest(player::SecurityContext* caller, const std::string& url, bool bodyNeedsCheck,
                            bool hasHeaders, std::function<void(bool)> verdict);
  // Opens a send-only stream on the core's data stream road, loaded from
  // the request (fields: what readRequest made of it; a stream with headers
  // of its own has the header kind of security record), and answers its
  // asynchronous target id (0: none opened). queueStream starts it at the
  // next frame; discardStream closes one that is never to be sent (its
  // check refused it), so the queue's reap takes it.
  virtual int32_t openSendStream(PlayerAvmCore& core, player::SecurityContext* caller, ScriptObject* request,
                                 const ScriptRequestFields& fields);
  virtual void queueStream(int32_t targetId);
  virtual void discardStream(int32_t targetId);
  // The road of a new script data stream. The base gives the player's own:
  // the globals' message queue, the stream host of the player's own load
  // streams and a network transfer over their connection (none without a
  // message queue).
  virtual DataStreamRoad dataStreamRoad(PlayerAvmCore& core);

  CorePlayer& player() const { return m_parts.player; }

 protected:
  player::PlayerParts m_parts;
};

}  // namespace velmora
