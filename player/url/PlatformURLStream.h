// PlatformURLStream: the URL stream that performs its transfer. The transfer
// itself (libcurl, a local file, the embedded movie) is a URLTransfer the
// stream holds; this class is where a transfer's events enter the stream,
// and it keeps the rules every transfer shares: a reported redirect is
// adjusted and decided before anything else arrives, the bytes of a
// response wait while a decision is pending, and a finished transfer
// completes when the response succeeded (or a status listener exists) and
// fails otherwise.
//
// Transfers that work on another thread (the file reader, the host URL
// connection) reach the stream through four messages (response, data,
// finished, error) that the main thread handles. Data messages are counted:
// at most kQueuedDataLimit of them wait at once, a producer beyond that
// blocks (the file reader) or pauses its transfer (the connection), and
// abort releases it for good.
//
// Invariants: no byte reaches onData while a redirect decision is pending; a
// refused decision drops what waited. A message of an earlier request of the
// stream (a redirect or a cancel ended it) changes nothing.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "player/url/URLStream.h"
#include "platform/threads/Monitor.h"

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
  // The request whose response the stream stopped taking (a redirect) ends.
  virtual void endRequest() {}
  // A paused producer may go on: the data queue has room again.
  virtual void queueHasRoom() {}
  // A synchronous load: the main thread waits for the transfer's messages.
  virtual bool runsSynchronously() const { return false; }
};

class PlatformURLStream : public URLStream {
 public:
  static constexpr int32_t kQueuedDataLimit = 4;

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

  // --- the four messages of a transfer on another thread ---
  // Each names the request (beginRequest) it belongs to.
  struct NotifyReceiveResponseMessage
      : player::NetworkASyncMessage<NotifyReceiveResponseMessage, PlatformURLStream> {
    uint32_t request = 0;
    int32_t status = 0;   // 0: not an HTTP response
    std::string url;      // the response's absolute URL
    std::string headers;  // "name: value\r\n" lines
    std::string location;
    int64_t expectedLength = -1;  // -1: unknown
  };
  struct NotifyDataMessage : player::NetworkASyncMessage<NotifyDataMessage, PlatformURLStream> {
    uint32_t request = 0;
    std::vector<uint8_t> bytes;
    bool counted = false;
  };
  struct NotifyFinishedLoadingMessage
      : player::NetworkASyncMessage<NotifyFinishedLoadingMessage, PlatformURLStream> {
    uint32_t request = 0;
  };
  struct NotifyErrorMessage : player::NetworkASyncMessage<NotifyErrorMessage, PlatformURLStream> {
    uint32_t request = 0;
    int32_t code = 0;
  };
  void handleMessage(NotifyReceiveResponseMessage& message);
  void handleMessage(NotifyDataMessage& message);
  void handleMessage(NotifyFinishedLoadingMessage& message);
  void handleMessage(NotifyErrorMessage& message);

  // A new request of the stream; messages of earlier ones are dropped.
  uint32_t beginRequest() { return ++m_request; }
  uint32_t currentRequest() const { return m_request; }

  // From the producer's thread. deliver hands a message to the main thread
  // (the player's queue, or the waiting main thread of a synchronous load).
  void deliver(player::NetworkASyncMessageImpl* message);
  // A counted block that waits for room; false once the stream aborted (the
  // producer stops without waiting again).
  bool postData(uint32_t request, std::vector<uint8_t> bytes);
  using URLStream::postData;  // the request body
  // A counted block when there is room; false (nothing posted) when the
  // queue is full: the producer pauses until URLTransfer::queueHasRoom.
  bool postDataIfRoom(uint32_t request, std::span<const uint8_t> bytes);
  bool aborted();

  // The synchronous load's wait: the calling (main) thread handles the
  // transfer's messages until endSynchronousWait.
  void runSynchronousWait();
  void endSynchronousWait();

  // Stores the platform code and fails the stream.
  void failWithCode(int32_t code);
  int32_t errorCode() const { return m_errorCode; }
  int64_t expectedLength() const { return m_expectedLength; }
  const std::string& responseUrl() const { return m_responseUrl; }
  // The most data messages that ever waited at once.
  int32_t mostQueuedDataMessages();
  bool producerWaiting();

 private:
  using URLStream::onResponse;
  void onResponse(const NotifyReceiveResponseMessage& response);
  void onFinished();
  void finishNow();
  bool acceptsBody() const;
  // The request's last message was handled: a synchronous wait ends.
  void endWaitOfSynchronousLoad();
  // Releases one unit of flow control after a counted message.
  void releaseQueueSlot();
  // Wakes a producer that waits for room; it does not wait again.
  void abort();

  struct QueueState {
    int32_t messagesQueued = 0;
    int32_t mostQueued = 0;
    bool aborted = false;
    bool producerWaiting = false;
    bool producerPaused = false;
  };
  struct SyncState {
    std::deque<player::NetworkASyncMessageImpl*> messages;
    bool waiting = false;
    bool ended = false;
  };

  platform::Monitor<QueueState> m_queue;
  platform::Monitor<SyncState> m_sync;
  std::atomic<uint32_t> m_request{0};
  std::string m_responseUrl;
  int32_t m_errorCode = 0;
  int64_t m_expectedLength = -1;
  bool m_decisionPending = false;
  bool m_finishedWhilePending = false;
  std::vector<uint8_t> m_heldBytes;
  // Last: a transfer's threads end before the queues they post to go.
  std::unique_ptr<URLTransfer> m_transfer;
};

}  // namespace net
