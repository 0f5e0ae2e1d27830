// LoaderURLStream: the URL stream a Loader opens for a URL load. The
// platform stream underneath runs the transfer; this class asks the
// security question a load with a security domain, script headers or a
// multipart upload needs before anything is sent, and routes the stream's
// notices to the load's content movie and loader (a LoaderStreamClient).
//
// Invariants: a refused or unanswered pre-check sends nothing (the transfer
// starts only on an allowing verdict); the stream reaches its client only
// through a weak marker, so after close, a new load (which closes the old
// stream) or the loader's death every notice does nothing; `finished` and
// `failed` close the stream, so the registration is released once. Main
// thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "binding/net/URLStreamBase.h"

namespace velmora {

// What a loader's URL stream reports: the content movie's entries and the
// loader's own. The loader owns the client; the stream holds a weak marker.
class LoaderStreamClient {
 public:
  virtual ~LoaderStreamClient() = default;

  // ---- the content movie ----
  // The response started: the movie is opened and the loader sends "open".
  virtual void streamOpened() = 0;
  // The announced length (0 when unknown) and the stream's request flags.
  virtual void streamExpectedLength(uint32_t total, uint32_t requestFlags) = 0;
  virtual void streamData(std::span<const uint8_t> bytes) = 0;
  // The end of the data and the completion, for content of the version.
  virtual void streamFinished(int32_t movieVersion) = 0;

  // ---- the loader ----
  // The load failed (2035 before the response, 2036 after it).
  virtual void streamFailed(int32_t errorId) = 0;
  // A refusal: "httpStatus" when the status is known (not -1), then
  // "securityError" on the LoaderInfo when the loader has it.
  virtual void streamRefused(int32_t httpStatus, int32_t errorId, const std::string& requesterUrl,
                             const std::string& targetUrl) = 0;
  // The effective URL of a security context, for refusal texts.
  virtual std::string effectiveUrl(player::SecurityContext* context) = 0;
  // The loader forgets its stream, keeping its status (-1 unknown).
  virtual void forgetStream(int32_t httpStatus) = 0;
};

class LoaderURLStream final : public URLStreamBase {
 public:
  enum Phase : int32_t { kCreated = 0, kOpened = 1, kFinished = 2 };

  LoaderURLStream(gc::GC* gc, player::ASyncManager& manager, player::ListedPlayer* player,
                  net::URLStreamHost& host, std::unique_ptr<net::URLTransfer> transfer,
                  std::weak_ptr<LoaderStreamClient> loader);
  ~LoaderURLStream() override;

  // Set by the loader right after construction.
  void setRequesterContext(player::SecurityContext* context) { m_requesterContext = context; }
  player::SecurityContext* requesterContext() const { return m_requesterContext; }

  // The security pre-check, then the platform load.
  void startLoad() override;
  // The verdict of the pre-check.
  void onSecurityResult(net::StreamDecision& decision, bool allowed) override;
  // Detaches from the loader (keeping its status), then closes.
  void close() override;

  void onHeadersRefused(const char* reason) override;
  player::ScriptPlayer* scriptPlayer() const override { return nullptr; }
  void createMovieTarget() override {}
  bool onOpen() override;
  void onResponse() override;
  void onTotalBytes(uint32_t total) override;
  void onData(std::span<const uint8_t> bytes) override;
  void onComplete() override;
  void onError() override;

  Phase phase() const { return m_phase; }
  // The three answers of the pre-check, as the last startLoad found them.
  bool securityDomainLoad() const { return m_securityDomainLoad; }
  bool hasScriptHeaders() const { return m_hasScriptHeaders; }
  bool isUpload() const { return m_upload; }

 private:
  // The client while the stream is open and the loader lives.
  std::shared_ptr<LoaderStreamClient> client() const;
  void detach();
  int32_t knownStatus() const;
  std::string targetUrl() const;

  player::SecurityContext* m_requesterContext = nullptr;
  std::weak_ptr<LoaderStreamClient> m_loader;
  Phase m_phase = kCreated;
  bool m_securityDomainLoad = false;
  bool m_hasScriptHeaders = false;
  bool m_upload = false;
};

}  // namespace velmora
