// DataURLStream: the stream behind a plumo.net.URLStream. It delivers the
// raw bytes of one request to its owner, the script object, instead of
// feeding a movie, and every notice of the transfer becomes one of the
// owner's (which turns them into script events).
//
// Invariants: nothing of an answer reaches script before a security
// decision allowed its address: the first decision is asked before the
// transfer starts; a redirect's is asked while the transfer goes on, and
// until every open redirect is allowed the redirected request's answers
// (status, URL, headers), its bytes (in the owner's held buffer) and its end
// wait, while script sees the redirect's own status. Once closed
// (completion, error, detach, refused headers) no notice reaches the
// owner. The stream holds the counted reference to its owner, never the
// reverse; the message queue deletes the closed stream, once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "binding/net/URLStreamBase.h"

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
  // The status script may see: while a redirect waits for its decision, the
  // redirect's own, never an answer of the address it points to.
  uint32_t reportedStatus() const { return holding() ? m_statusBeforeRedirect : httpStatus(); }
  // Whether the request carried header lines of its own (a refusal is then
  // #2170, not #2048).
  bool sendsCustomHeaders() const;

 private:
  // An answer of the redirected request, kept while its redirect waits.
  struct HeldResponse {
    uint32_t status;
    std::string url;
    std::string headers;
  };

  void askDecision(const char* url);
  void releaseOwner();
  bool holding() const { return m_undecidedRedirects > 0; }
  // A redirect's verdict: a refusal ends the stream through the owner; the
  // allowance of the last open redirect hands on what waited, in order.
  void redirectDecided(bool allowed, const char* targetUrl);
  // Closes and lets the request go (the end of onComplete and onError).
  void finish();

  player::SecurityContext* m_requester = nullptr;  // not counted
  URLStreamObject* m_owner = nullptr;              // counted
  bool m_responseListener = false;
  // Redirects whose decision is still open, and the status script saw when
  // the first of them was asked.
  int32_t m_undecidedRedirects = 0;
  uint32_t m_statusBeforeRedirect = 0;
  std::vector<HeldResponse> m_heldResponses;
  // Completed or failed while a redirect waits: the stream stays open (and
  // findable) until the verdict.
  bool m_completionHeld = false;
  bool m_failureHeld = false;
};

}  // namespace velmora
