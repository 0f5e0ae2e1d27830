// The loader's load state machine (see LoadLifecycle.h).
#include "binding/loading/LoadLifecycle.h"

#include "binding/core/PlayerErrorIds.h"

namespace velmora {

// The order matters: closing the old stream writes its status into m_lastStatus and clears
// m_streamOpen, so both are set for the new load only afterwards.
uint32_t LoadLifecycle::begin(bool withStream) {
  m_sink.removeContent(false, false);
  closeStream();
  ++m_generation;
  m_state = kLoading;
  m_streamOpen = withStream;
  m_lastStatus = -1;
  m_bytesLoaded = m_bytesTotal = 0;
  m_securityErrorSent = m_attachmentErrorSent = false;
  return m_generation;
}

// Only the stream goes; the state and content already shown stay as they are.
bool LoadLifecycle::close() {
  if (!m_streamOpen) return false;
  closeStream();
  // The stream's later calls belong to a load that no longer reports.
  ++m_generation;
  return true;
}

void LoadLifecycle::unload(bool stopContent, bool requestCollection) {
  m_sink.removeContent(stopContent, requestCollection);
  m_state = kIdle;
  // The stream stays open, but nothing it reports reaches a load any more.
  ++m_generation;
}

void LoadLifecycle::detachStream() {
  if (!m_streamOpen) return;
  // The status is read before the release, after which the sink no longer has the stream to ask.
  m_lastStatus = m_sink.streamStatus();
  m_streamOpen = false;
  m_sink.releaseStream();
}

void LoadLifecycle::closeStream() { detachStream(); }

void LoadLifecycle::sendHttpStatus() {
  // A load from bytes has no stream, so its status stays -1 and no event goes out.
  const int32_t status = m_streamOpen ? m_sink.streamStatus() : m_lastStatus;
  if (status != -1) m_sink.dispatchHttpStatus(status);
}

void LoadLifecycle::onOpen(uint32_t generation) {
  if (current(generation)) m_sink.dispatchOpen();
}

void LoadLifecycle::setBytesTotal(uint32_t generation, uint32_t total) {
  if (!current(generation)) return;
  m_bytesTotal = total;
  m_sink.dispatchProgress(m_bytesLoaded, m_bytesTotal);
}

// With a total of 100 and pieces of 40 and 60, scripts see 0/100, 40/100 and 100/100.
void LoadLifecycle::addBytesLoaded(uint32_t generation, uint32_t count) {
  if (!current(generation)) return;
  m_bytesLoaded += count;
  m_sink.dispatchProgress(m_bytesLoaded, m_bytesTotal);
}

void LoadLifecycle::onInit(uint32_t generation) {
  if (!current(generation)) return;
  m_sink.markReady();
  if (m_state == kDataEndedBeforeInit) {
    // The state moves first, because onComplete parks a load in any other state instead of
    // finishing it.
    m_state = kInitialised;
    onComplete(generation);
    return;
  }
  if (m_state == kLoading) m_state = kInitialised;
}

void LoadLifecycle::onComplete(uint32_t generation) {
  if (!current(generation)) return;
  // The data ended before the content was ready: the stream is let go with its status kept, and
  // onInit calls here again to finish.
  if (m_state != kInitialised) {
    detachStream();
    m_state = kDataEndedBeforeInit;
    return;
  }
  m_state = kIdle;
  sendHttpStatus();
  detachStream();
  m_sink.dispatchComplete();
}

void LoadLifecycle::onIOError(uint32_t generation, int32_t id) {
  if (!current(generation)) return;
  m_state = kIdle;
  // Scripts already heard of this load's refusal, so the failure that follows only cleans up.
  if (!m_securityErrorSent && !m_attachmentErrorSent) {
    sendHttpStatus();
    m_sink.dispatchIOError(id);
  }
  m_securityErrorSent = m_attachmentErrorSent = false;
  detachStream();
}

// Sets no flag itself and leaves the stream attached; the two callers below set theirs first, so a
// later onIOError stays quiet.
void LoadLifecycle::onSecurityError(uint32_t generation, int32_t id, const std::string& first,
                                    const std::string& second) {
  if (!current(generation)) return;
  m_state = kIdle;
  sendHttpStatus();
  m_sink.dispatchSecurityError(id, first, second);
}

void LoadLifecycle::onAttachmentRefused(uint32_t generation, const std::string& url) {
  if (!current(generation)) return;
  m_attachmentErrorSent = true;
  // The empty second string marks an absent argument, which the loader's sink passes on as null.
  onSecurityError(generation, kAttemptedLoadFailedHadError, url, std::string());
}

void LoadLifecycle::onLoadRefused(uint32_t generation, const std::string& requester,
                                  const std::string& target, bool headers) {
  if (!current(generation)) return;
  m_securityErrorSent = true;
  onSecurityError(generation,
                  headers ? kSecuritySandboxViolationSendError : kSecuritySandboxViolationLoadError,
                  requester, target);
}

}  // namespace velmora
