// The platform stream's side of a transfer: the order of its events, the
// redirect gate and the finishing rule.
#include "net/url/PlatformURLStream.h"

namespace net {

PlatformURLStream::PlatformURLStream(gc::GC* gc, player::ASyncManager& manager, player::ListedPlayer* player,
                                     URLStreamHost& host, std::unique_ptr<URLTransfer> transfer)
    : URLStream(gc, manager, player, host), m_transfer(std::move(transfer)) {}

PlatformURLStream::~PlatformURLStream() = default;

void PlatformURLStream::startLoad() {
  if (closed() || !m_transfer) return;
  m_transfer->start(*this);
}

void PlatformURLStream::resume(bool goOn) {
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
    held.swap(m_heldBytes);
    onData(held);
  }
  if (m_finishedWhilePending) {
    m_finishedWhilePending = false;
    finishNow();
  }
}

void PlatformURLStream::close() {
  if (!closed() && m_transfer) m_transfer->stop();
  m_heldBytes.clear();
  URLStream::close();
}

bool PlatformURLStream::transferOpened() {
  if (closed()) return false;
  if (onOpen()) return true;
  onError();
  return false;
}

void PlatformURLStream::transferStatus(uint32_t status, const char* headerBlock) {
  if (closed()) return;
  setHttpStatus(status);
  if (headerBlock) setResponseHeaders(HttpHeaders(headerBlock, 0));
  onResponse();
}

void PlatformURLStream::transferTotal(uint32_t total) {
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
  m_redirectDecisionAsked = false;
  if (!onRedirect(url)) {
    m_decisionPending = false;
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
  m_heldBytes.clear();
  m_decisionPending = false;
  onError();
}

void PlatformURLStream::finishNow() {
  if (isHttpSuccess() || hasResponseStatusListener()) onComplete();
  else onError();
}

}  // namespace net
