// The download stream: bytes into a file writer, the owner's events, the
// redirect's own decision and the commit after a successful response.
#include "player/url/DownloadURLStream.h"

#include <cstring>

#include "player/security/SecurityContext.h"

namespace net {

// Carries a download from the first byte to the finished file. onData passes blocks to a writer
// that the sink makes for the first one, and the transfer record hears of progress and errors.
// finish then has the sink commit the file, while a failed commit, an error or a refusal goes
// through stop, which discards it. A redirect asks for a security decision, and the answer finds
// the stream again by its target id. A null record means that it is absent or already let go.
DownloadURLStream::DownloadURLStream(gc::GC* gc, player::ASyncManager& manager, player::ListedPlayer* player,
                                     URLStreamHost& host, std::unique_ptr<URLTransfer> transfer,
                                     FileTransferRecord* transferRecord, const char* destinationPath,
                                     DownloadSink* sinkFactory)
    : PlatformURLStream(gc, manager, player, host, std::move(transfer)),
      m_transfer(transferRecord),
      m_sinkFactory(sinkFactory) {
  m_destinationPath.assignText(destinationPath);
  if (m_transfer) m_transfer->retainOwner();
}

DownloadURLStream::~DownloadURLStream() {
  m_destinationPath.clear();
  if (m_transfer) m_transfer->releaseOwner();
}

bool DownloadURLStream::onOpen() {
  if (m_transfer) m_transfer->notify(FileTransferRecord::kOpen, 0);
  return true;
}

void DownloadURLStream::onResponse() {
  // Kept apart from m_status, because a response may arrive with status 0, and onData treats that
  // differently from having no response yet.
  m_statusKnown = true;
  m_status = int32_t(httpStatus());
}

void DownloadURLStream::onTotalBytes(uint32_t total) {
  // The first total that is not zero stays; later ones are ignored.
  if (m_bytesTotal == 0) m_bytesTotal = total;
}

void DownloadURLStream::onData(std::span<const uint8_t> bytes) {
  // A refusal clears m_transfer, so blocks that still arrive afterwards are dropped here.
  if (closed() || !m_transfer || !m_sinkFactory) return;
  if (!m_writer) m_writer = m_sinkFactory->createWriter();
  if (!m_writer) return;
  if (m_writer->write(bytes)) {
    const uint64_t written = uint64_t(m_bytesWritten) + bytes.size();
    // Example: 4294967290 bytes written plus 10 more gives 4294967300, and the count stays at
    // 4294967295.
    m_bytesWritten = written > UINT32_MAX ? UINT32_MAX : uint32_t(written);
  } else {
    m_transfer->notify(FileTransferRecord::kError, FileTransferRecord::kTransferFailed);
  }
  // Before a response is known, 11 bytes in all report no progress and 12 do. Once it is known,
  // only status 200 reports any, whatever the count.
  const bool progress = m_statusKnown ? m_status == 200 : m_bytesWritten > 11;
  if (progress) m_transfer->setProgress(m_bytesWritten, m_bytesTotal);
}

const char* DownloadURLStream::requesterUrlText() const {
  player::SecurityContext* requester = m_transfer ? m_transfer->requester() : nullptr;
  return requester && requester->urlText() ? requester->urlText() : "";
}

bool DownloadURLStream::commitFile() {
  // A response without any status (a local file) commits like 200.
  if (m_status != 0 && m_status != 200) return false;
  if (m_writer) {
    // The writer is closed before the sink turns its output into the destination file; the reset
    // keeps a following stop from closing it twice.
    m_writer->close();
    m_writer.reset();
  }
  if (!m_sinkFactory) return false;
  // m_downloadLocation has text only after onRedirect resolved one; otherwise the stream's own
  // location is reported.
  const UrlResolution& url = m_downloadLocation.m_url.c_str() ? m_downloadLocation : location();
  return m_sinkFactory->commitFile(m_destinationPath.c_str(), url.m_url.c_str() ? url.m_url.c_str() : "",
                                   requesterUrlText());
}

void DownloadURLStream::finish() {
  if (closed()) return;
  setFinished();
  if (commitFile()) {
    if (m_transfer) {
      // The record takes the file's facts first, so that whoever hears kComplete finds them there.
      m_transfer->update();
      m_transfer->notify(FileTransferRecord::kComplete, 0);
    }
  } else {
    if (m_transfer) m_transfer->notify(FileTransferRecord::kError, FileTransferRecord::kTransferFailed);
    stop();
  }
  closeStream();
}

void DownloadURLStream::stop() {
  if (m_writer) {
    m_writer->close();
    m_writer.reset();
  }
  if (m_sinkFactory) m_sinkFactory->discardFile();
}

void DownloadURLStream::onError() {
  if (closed()) return;
  // A record that already reports failure gets no second error event, and none is sent while the
  // host shuts down or quits. The discard below happens in all these cases.
  if (!finished() && !m_host.shuttingDown() && !m_host.quitRequested() && m_transfer && !m_transfer->failed())
    m_transfer->notify(FileTransferRecord::kError, FileTransferRecord::kTransferFailed);
  stop();
  setFinished();
  closeStream();
}

bool DownloadURLStream::onRedirect(const char* newUrl) {
  if (closed()) return true;
  if (!newUrl) newUrl = "";
  PlumoString text = redirectPresentation(newUrl, location().m_url.c_str());
  m_downloadLocation.resolve(text.c_str(), nullptr, false);
  player::SecurityContext* requester = m_transfer ? m_transfer->requester() : nullptr;
  if (!requester || !m_transfer->hasPlayer()) return true;
  auto decision = std::make_unique<StreamDecision>();
  decision->host = &m_host;
  decision->manager = &manager();
  decision->requester = requester;
  decision->url.assignText(text.c_str());
  // The decision carries the id and not the stream's address, since the stream may be gone when
  // the answer comes.
  decision->streamTargetId = targetId();
  decision->withStream = true;
  decision->completion = &DownloadURLStream::onDownloadSecurityDecision;
  // Must be set before the check: an answer given inside that call would otherwise take the
  // startLoad branch.
  m_redirectPending = true;
  m_redirectDecisionAsked = true;
  m_host.checkUrlStreamSecurity(std::move(decision));
  // False when a refusal closed the stream during the check.
  return !closed();
}

void DownloadURLStream::onDownloadSecurityDecision(StreamDecision& decision, bool allowed) {
  decision.host->runInSecurityContext(decision.requester, [&] {
    player::NetworkASync* target =
        decision.manager ? decision.manager->findTarget(decision.streamTargetId) : nullptr;
    player::URLStream* found = target ? target->asURLStream() : nullptr;
    auto* stream = dynamic_cast<DownloadURLStream*>(found);
    if (!stream || stream->closed()) return;
    if (allowed) {
      if (stream->m_redirectPending) {
        stream->m_redirectPending = false;
        stream->continueAt(decision.url.c_str());  // a download that completed meanwhile finishes there
      } else {
        stream->startLoad();
      }
      return;
    }
    FileTransferRecord* record = stream->m_transfer;
    // Cleared before the notification, so that nothing called from it or after it reports to the
    // record again. The local pointer then releases the owner once, and the destructor finds null
    // and does not repeat it.
    stream->m_transfer = nullptr;
    if (record) {
      record->notify(FileTransferRecord::kError, FileTransferRecord::kSecurityRefused);
      record->releaseOwner();
    }
    stream->resume(false);
    stream->stop();
    stream->setFinished();
    stream->closeStream();
  });
}

}  // namespace net
