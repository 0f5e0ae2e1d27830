// PlatformURLStream: the URL stream that performs its transfer. The transfer
// itself (libcurl, a local file, the embedded movie) is a URLTransfer the
// stream holds; this class is where a transfer's events enter the stream,
// and it keeps the rules every transfer shares: a reported redirect is
// adjusted and decided before anything else arrives, the bytes of a
// response wait while a decision is pending, and a finished transfer
// completes when the response succeeded (or a status listener exists) and
// fails otherwise.
//
// Invariant: no byte reaches onData while a redirect decision is pending; a
// refused decision drops what waited.
#pragma once

#include <memory>
#include <vector>

#include "net/url/URLStream.h"

namespace net {

class PlatformURLStream;

// One transfer of a stream (the platform's URL connection, a file, the
// embedded movie; a scripted fake in tests). It reports to the stream's
// transfer* operations on the main thread.
class URLTransfer {
 public:
  virtual ~URLTransfer() = default;
  virtual void start(PlatformURLStream& stream) = 0;
  // After a pending decision: go on, or give up.
  virtual void resume(PlatformURLStream& stream, bool goOn) = 0;
  // The stream closes: the transfer stops and reports nothing more.
  virtual void stop() = 0;
};

class PlatformURLStream : public URLStream {
 public:
  PlatformURLStream(gc::GC* gc, player::ASyncManager& manager, player::ListedPlayer* player,
                    URLStreamHost& host, std::unique_ptr<URLTransfer> transfer);
  ~PlatformURLStream() override;

  void startLoad() override;
  void resume(bool goOn) override;
  void close() override;

  // A response listener makes a failed status complete instead (the script
  // data stream has one).
  virtual bool hasResponseStatusListener() const { return false; }

  // --- what the transfer reports ---
  // False when the stream could not take the response (the transfer ends).
  bool transferOpened();
  void transferStatus(uint32_t status, const char* headerBlock);
  void transferTotal(uint32_t total);
  void transferData(std::span<const uint8_t> bytes);
  // A redirect to the URL with the response's status: false when the
  // stream stopped; true while the transfer may follow (at once, or at
  // resume(true) when a decision is pending).
  bool transferRedirect(const char* url, int32_t status);
  void transferFinished();
  void transferFailed();

  bool decisionPending() const { return m_decisionPending; }

 private:
  void finishNow();

  std::unique_ptr<URLTransfer> m_transfer;
  bool m_decisionPending = false;
  bool m_finishedWhilePending = false;
  std::vector<uint8_t> m_heldBytes;
};

}  // namespace net
