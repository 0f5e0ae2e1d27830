// DataURLStream: the stream behind a plumo.net.URLStream. It delivers the
// raw bytes of one request to its owner, the script object, instead of
// feeding a movie, and every notice of the transfer becomes one of the
// owner's (which turns them into script events).
//
// Invariants: no byte is released to script before a security decision
// allowed it: the first one is asked before the transfer starts, and each
// redirect is asked while its bytes wait in the owner's held buffer. Once
// closed (completion, error, detach, refused headers) no notice reaches the
// owner. The stream holds the counted reference to its owner, never the
// reverse; the message queue deletes the closed stream, once.
#pragma once

#include <cstdint>
#include <memory>

#include "player/classes/net/URLStreamBase.h"

namespace velmora {

class URLStreamObject;

class DataURLStream final : public URLStreamBase {
 public:
  DataURLStream(gc::GC* gc, player::ASyncManager& manager, player::ListedPlayer* player,
                net::URLStreamHost& host, std::unique_ptr<net::URLTransfer> transfer, URLStreamObject* owner);
  ~DataURLStream() override;

  player::SecurityContext* requesterContext() const { return m_requester; }
  void setRequester(player::SecurityContext* requester) { m_requester = requester; }
  URLStreamObject* owner() const { return m_owner; }
  // The owner listens for "httpResponseStatus": a failed status completes.
  void setResponseListener(bool value) { m_responseListener = value; }
  bool hasResponseStatusListener() const override { return m_responseListener; }

  // A cached asset completes without the network and without bytes;
  // otherwise the security decision is asked and the transfer waits for it.
  void startLoad() override;
  // The transfer itself, once the decision allowed it.
  void beginTransfer() { PlatformURLStream::startLoad(); }
  // Cuts the owner's link (released) and closes the stream.
  void detach();
  // The owner is being destroyed: the link goes without a release.
  void ownerDestroyed();

  void onHeadersRefused(const char* target) override;
  player::ScriptPlayer* scriptPlayer() const override { return nullptr; }
  void createMovieTarget() override {}
  bool onOpen() override;
  void onData(std::span<const uint8_t> bytes) override;
  void onComplete() override;
  void onError() override;
  bool onRedirect(const char* newUrl) override;
  void onTotalBytes(uint32_t total) override;
  void onResponse() override;

  // The decision's completion: reaches the stream through the message
  // queue (nothing when it is gone) and its owner (nothing after detach).
  static void decisionCompleted(net::StreamDecision& decision, bool allowed);
  // A completion that waited for a redirect's verdict ends the stream now.
  void finishHeldCompletion();
  // Whether the request carried header lines of its own (a refusal is then
  // #2170, not #2048).
  bool sendsCustomHeaders() const;

 private:
  void askDecision(const char* url);
  void releaseOwner();

  player::SecurityContext* m_requester = nullptr;  // not counted
  URLStreamObject* m_owner = nullptr;              // counted
  bool m_responseListener = false;
  // Completed while the owner's bytes were held: the stream stays open (and
  // findable) until the redirect's verdict.
  bool m_completionHeld = false;
};

}  // namespace velmora
