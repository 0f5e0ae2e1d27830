// The platform stream's side of a transfer: the order of its events, the
// redirect gate, the finishing rule, and the four messages with their flow
// control.
#include "player/url/PlatformURLStream.h"

#include <algorithm>

#include "gc/alloc/SystemMemory.h"
#include "player/url/UrlResolution.h"

namespace net {

using platform::CriticalSectionScope;

PlatformURLStream::PlatformURLStream(gc::GC* gc, player::ASyncManager& manager, player::ListedPlayer* player,
                                     URLStreamHost& host, std::unique_ptr<URLTransfer> transfer)
    : URLStream(gc, manager, player, host), m_transfer(std::move(transfer)) {}

PlatformURLStream::~PlatformURLStream() {
  // The transfer's threads end before the queues go.
  abort();
  // A producer blocked in postData could not end its thread, so abort comes first. Messages still
  // in the synchronous queue belong to the stream and are deleted once no thread can add more.
  m_transfer.reset();
  for (player::NetworkASyncMessageImpl* message : m_sync.messages) delete message;
}

void PlatformURLStream::startLoad() {
  if (closed() || !m_transfer) return;
  m_transfer->start(*this);
}

void PlatformURLStream::resume(bool goOn) {
  // A resume without a pending decision changes nothing, so a repeated one cannot deliver the held
  // bytes twice.
  if (!m_decisionPending) return;
  m_decisionPending = false;
  if (!goOn) {
    m_heldBytes.clear();
    m_finishedWhilePending = false;
    if (m_transfer) m_transfer->resume(*this, false);
    return;
  }
  if (m_transfer) m_transfer->resume(*this, true);
  if (!m_heldBytes.empty()) {
    std::vector<uint8_t> held;
    // Swapped out before the call, so m_heldBytes is already empty if handling the data closes the
    // stream or starts another pending decision.
    held.swap(m_heldBytes);
    onData(held);
  }
  // The finish that came during the decision is replayed after the held bytes, so completion
  // follows the data.
  if (m_finishedWhilePending) {
    m_finishedWhilePending = false;
    finishNow();
  }
}

void PlatformURLStream::close() {
  if (!closed()) {
    // Abort wakes a producer that waits for room before the transfer is told to stop. A second
    // close skips both steps.
    abort();
    if (m_transfer) m_transfer->stop();
  }
  m_heldBytes.clear();
  URLStream::close();
}

bool PlatformURLStream::transferOpened() {
  if (closed()) return false;
  if (onOpen()) return true;
  onError();
  return false;
}

// A null header block leaves the response headers as they were; status and headers are stored
// before onResponse so its handlers can read them.
void PlatformURLStream::transferStatus(uint32_t status, const char* headerBlock) {
  if (closed()) return;
  setHttpStatus(status);
  if (headerBlock) setResponseHeaders(HttpHeaders(headerBlock, 0));
  onResponse();
}

void PlatformURLStream::transferTotal(uint32_t total) {
  // Unlike data, a total that arrives during a pending decision is dropped and not kept for later.
  if (closed() || m_decisionPending) return;
  onTotalBytes(total);
}

void PlatformURLStream::transferData(std::span<const uint8_t> bytes) {
  if (closed()) return;
  if (m_decisionPending) {
    m_heldBytes.insert(m_heldBytes.end(), bytes.begin(), bytes.end());
    return;
  }
  onData(bytes);
}

// The redirect passes three gates: the method must allow it, onRedirect must accept it, and then
// either a decision was asked for or this function makes it.
bool PlatformURLStream::transferRedirect(const char* url, int32_t status) {
  if (closed()) return false;
  if (!adjustForRedirect(status)) {
    // The method may not change its meaning on the way (a POST kept by 307,
    // any other method): the request is not repeated elsewhere.
    onError();
    return false;
  }
  // The decision may complete at once (it then resumes) or later.
  m_decisionPending = true;
  // Cleared just before onRedirect, so that afterwards it tells whether that call asked for a
  // decision. The pending flag is set before the call too, since resume ignores a decision that is
  // not pending.
  m_redirectDecisionAsked = false;
  if (!onRedirect(url)) {
    m_decisionPending = false;
    // The handler may have closed the stream itself, and a closed stream reports no further error.
    if (!closed()) onError();
    return false;
  }
  if (closed()) return false;
  if (!m_redirectDecisionAsked) {
    // No decision about the redirect itself: a request with header lines of
    // its own still needs the new host's permission for them.
    if (HttpHeaders(headerText(), 2).hasHeaders()) return checkRedirect(url);
    continueAt(url);
  }
  return !closed();
}

void PlatformURLStream::transferFinished() {
  if (closed()) return;
  if (m_decisionPending) {
    m_finishedWhilePending = true;
    return;
  }
  finishNow();
}

void PlatformURLStream::transferFailed() {
  if (closed()) return;
  // Held bytes and the pending flag go before the error is reported, so a late resume finds
  // nothing to deliver.
  m_heldBytes.clear();
  m_decisionPending = false;
  onError();
}

// A response that did not succeed still completes when a status listener exists or any status is
// to be delivered; otherwise the load ends as an error.
void PlatformURLStream::finishNow() {
  if (isHttpSuccess() || hasResponseStatusListener() || m_deliverAnyStatus) onComplete();
  else onError();
}

// --- messages ---

void PlatformURLStream::handleMessage(NotifyReceiveResponseMessage& message) {
  if (message.request != m_request || closed()) return;
  onResponse(message);
}

void PlatformURLStream::handleMessage(NotifyDataMessage& message) {
  if (message.request == m_request && acceptsBody()) transferData(message.bytes);
  // The slot is released even when the bytes were dropped, because the producer counted the block
  // when posting it. Without this, four stale blocks would leave the producer waiting.
  if (message.counted) releaseQueueSlot();
}

void PlatformURLStream::handleMessage(NotifyFinishedLoadingMessage& message) {
  if (message.request != m_request) return;
  // This also moves the stream to a new request number, so a second finished or error message of
  // the same request is ignored.
  onFinished();
  endWaitOfSynchronousLoad();
}

void PlatformURLStream::handleMessage(NotifyErrorMessage& message) {
  if (message.request != m_request) return;
  // An authentication the transfer could not answer ends as status 401.
  if (message.code == -1012 || message.code == -1013) {
    // After the status is set this is treated as a finished response, so finishNow decides between
    // completion and error.
    setHttpStatus(401);
    onFinished();
  } else {
    failWithCode(message.code);
  }
  endWaitOfSynchronousLoad();
}

void PlatformURLStream::endWaitOfSynchronousLoad() {
  if (m_transfer && m_transfer->runsSynchronously()) endSynchronousWait();
}

void PlatformURLStream::onResponse(const NotifyReceiveResponseMessage& response) {
  m_responseUrl = response.url;
  m_expectedLength = response.expectedLength;
  const int32_t status = response.status;
  if (status >= 300 && status < 400 && !response.location.empty() && m_followRedirects) {
    // The redirect step: this response ends here, the stream decides where
    // the next request goes.
    beginRequest();
    // The request number has already moved on, so data of the redirect response still in the queue
    // is dropped while the transfer ends that request.
    if (m_transfer) m_transfer->endRequest();
    transferStatus(uint32_t(status), response.headers.c_str());
    char* target = resolveRelativeUrl(response.url.c_str(), response.location.c_str(), true);
    const std::string next = target ? target : response.location;
    // The resolved text is a separate allocation and is freed after the copy into next. When it is
    // null, the location is used as it came.
    gc::systemDelete(target);
    transferRedirect(next.c_str(), status);
    return;
  }
  transferStatus(uint32_t(status), response.headers.c_str());
  // For a status of 400 or more at content version 9 no total is announced, and acceptsBody drops
  // the bytes as well; version 10 receives both.
  if (status < 400 || m_deliverAnyStatus || m_contentVersion > 9) {
    // An unknown length is announced as 0, a larger one clamped to 32 bits.
    transferTotal(uint32_t(std::clamp<int64_t>(response.expectedLength, 0, UINT32_MAX)));
  }
}

bool PlatformURLStream::acceptsBody() const {
  return isHttpSuccess() || m_deliverAnyStatus || m_contentVersion > 9;
}

void PlatformURLStream::onFinished() {
  beginRequest();
  transferFinished();
}

void PlatformURLStream::failWithCode(int32_t code) {
  beginRequest();
  // Stored before the failure is reported, so an error handler can already read errorCode().
  m_errorCode = code;
  transferFailed();
}

// --- flow control ---

void PlatformURLStream::deliver(player::NetworkASyncMessageImpl* message) {
  // The message's ownership passes to one of two queues: the player's, or the list that
  // runSynchronousWait empties and deletes from.
  if (!m_transfer || !m_transfer->runsSynchronously()) {
    post(message);
    return;
  }
  CriticalSectionScope hold(m_sync);
  m_sync.messages.push_back(message);
  m_sync.notifyAll();
}

// Posts first and waits afterwards: the block that raises the count to four goes out, then the
// producer sleeps until the count is three or the stream aborts.
bool PlatformURLStream::postData(uint32_t request, std::vector<uint8_t> bytes) {
  auto* message = new NotifyDataMessage();
  message->request = request;
  message->bytes = std::move(bytes);
  message->counted = true;
  {
    CriticalSectionScope hold(m_queue);
    if (m_queue.aborted) {
      delete message;
      return false;
    }
    // Counted before delivery, so the main thread cannot release a slot that has not been taken
    // yet.
    m_queue.mostQueued = std::max(m_queue.mostQueued, ++m_queue.messagesQueued);
  }
  deliver(message);
  CriticalSectionScope hold(m_queue);
  // The condition is tested again after every wake, since a wake alone does not prove there is
  // room.
  while (m_queue.messagesQueued >= kQueuedDataLimit && !m_queue.aborted) {
    m_queue.producerWaiting = true;
    m_queue.wait();
  }
  m_queue.producerWaiting = false;
  return !m_queue.aborted;
}

bool PlatformURLStream::postDataIfRoom(uint32_t request, std::span<const uint8_t> bytes) {
  {
    CriticalSectionScope hold(m_queue);
    // Answering true keeps the transfer from pausing for room that an aborted stream no longer has
    // use for.
    if (m_queue.aborted) return true;  // dropped: nobody takes it any more
    if (m_queue.messagesQueued >= kQueuedDataLimit) {
      // Set under the same lock as the test, so a slot released right afterwards sees the flag and
      // wakes the producer.
      m_queue.producerPaused = true;
      return false;
    }
    m_queue.mostQueued = std::max(m_queue.mostQueued, ++m_queue.messagesQueued);
  }
  auto* message = new NotifyDataMessage();
  message->request = request;
  message->bytes.assign(bytes.begin(), bytes.end());
  message->counted = true;
  deliver(message);
  return true;
}

void PlatformURLStream::releaseQueueSlot() {
  bool wakePaused = false;
  {
    CriticalSectionScope hold(m_queue);
    // Going from four to three is the step that makes room, so a waiting producer is woken there
    // and not at lower counts.
    if (--m_queue.messagesQueued == kQueuedDataLimit - 1) m_queue.notifyAll();
    if (m_queue.producerPaused && m_queue.messagesQueued < kQueuedDataLimit) {
      m_queue.producerPaused = false;
      wakePaused = true;
    }
  }
  // Called with the queue unlocked, because a transfer that goes on may post at once and take the
  // same lock.
  if (wakePaused && m_transfer) m_transfer->queueHasRoom();
}

void PlatformURLStream::abort() {
  CriticalSectionScope hold(m_queue);
  // Nothing sets this back, so later posts return at once without queuing.
  m_queue.aborted = true;
  m_queue.notifyAll();
}

bool PlatformURLStream::aborted() {
  CriticalSectionScope hold(m_queue);
  return m_queue.aborted;
}

int32_t PlatformURLStream::mostQueuedDataMessages() {
  CriticalSectionScope hold(m_queue);
  return m_queue.mostQueued;
}

bool PlatformURLStream::producerWaiting() {
  CriticalSectionScope hold(m_queue);
  return m_queue.producerWaiting;
}

void PlatformURLStream::runSynchronousWait() {
  for (;;) {
    player::NetworkASyncMessageImpl* message = nullptr;
    {
      CriticalSectionScope hold(m_sync);
      while (m_sync.messages.empty() && !m_sync.ended) m_sync.wait();
      // The end counts only when the queue is empty, so messages already waiting are handled
      // first. The flag is then cleared for the next wait.
      if (m_sync.messages.empty()) {
        m_sync.ended = false;
        return;
      }
      message = m_sync.messages.front();
      m_sync.messages.pop_front();
    }
    // Delivered without the lock, so the producer can keep adding messages and the handler can
    // call endSynchronousWait, which takes it.
    message->deliver(this);
    delete message;
  }
}

void PlatformURLStream::endSynchronousWait() {
  CriticalSectionScope hold(m_sync);
  // The flag stays set if no one is waiting yet, so an end that comes before the wait is not lost.
  m_sync.ended = true;
  m_sync.notifyAll();
}

}  // namespace net
