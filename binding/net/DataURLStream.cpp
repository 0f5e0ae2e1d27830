// The script data stream: its security decisions, its cached assets and
// the notices it hands its owner (see the header).
#include "binding/net/DataURLStream.h"

#include <cstring>

#include "gc/alloc/SystemMemory.h"
#include "gc/barriers/WriteBarrier.h"
#include "player/url/HttpHeaders.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/net/URLStreamClasses.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/SecurityContext.h"
#include "player/services/CoreFileManager.h"

namespace velmora {

DataURLStream::DataURLStream(gc::GC* gc, player::ASyncManager& manager, player::ListedPlayer* player,
                             net::URLStreamHost& host, std::unique_ptr<net::URLTransfer> transfer,
                             URLStreamObject* owner)
    : URLStreamBase(gc, manager, player, host, std::move(transfer)) {
  gc::rcSlotAssignPlain(&m_owner, owner);
}

DataURLStream::~DataURLStream() { detach(); }

void DataURLStream::releaseOwner() {
  if (!m_owner) return;
  m_owner->forgetStream(this);
  gc::rcSlotAssignPlain(&m_owner, nullptr);
}

void DataURLStream::detach() {
  releaseOwner();
  if (!closed()) closeStream();
}

void DataURLStream::ownerDestroyed() {
  m_owner = nullptr;  // its count dies with it
  if (!closed()) closeStream();
}

bool DataURLStream::sendsCustomHeaders() const { return net::HttpHeaders(headerText(), 2).hasHeaders(); }

void DataURLStream::startLoad() {
  if (closed()) return;
  if (digest() && !cachedAssetPath().empty()) {
    // The verified asset stands in for the network: read to prove it is
    // there, never handed to the owner.
    PlayerAvmCore* core = m_owner ? PlayerAvmCore::of(m_owner->core()) : nullptr;
    player::ZVGlobals* globals = core ? core->parts().globals : nullptr;
    CoreFileManager* files = globals ? globals->fileManager() : nullptr;
    size_t length = 0;
    player::PlumoFileString path(cachedAssetPath().c_str());
    uint8_t* block = files ? player::readWholeFile(*files, path, length) : nullptr;
    if (block) {
      gc::systemDelete(block);
      onComplete();
      return;
    }
    onError();
    clearCachedAssetPath();
    return;
  }
  const char* url = m_cacheSourceUrl ? m_cacheSourceUrl : requestUrl().m_url.c_str();
  askDecision(url ? url : "");
}

void DataURLStream::askDecision(const char* url) {
  auto decision = std::make_unique<net::StreamDecision>();
  decision->host = &host();
  decision->manager = &manager();
  decision->requester = m_requester;
  decision->exactDomain = m_requester && m_requester->usesExactDomain();
  decision->url.assignText(url);
  decision->streamTargetId = targetId();
  decision->withStream = true;
  net::HttpHeaders headers(headerText(), 2);
  if (headers.hasHeaders()) decision->headerNames.reset(headers.parseFields());
  decision->completion = &DataURLStream::decisionCompleted;
  host().checkUrlStreamSecurity(std::move(decision));
}

void DataURLStream::decisionCompleted(net::StreamDecision& decision, bool allowed) {
  if (!decision.manager) return;
  auto* stream = dynamic_cast<DataURLStream*>(decision.manager->findTarget(decision.streamTargetId));
  if (!stream || stream->closed() || !stream->m_owner) return;
  // The load's own decision is answered before the transfer starts, so a
  // verdict that comes while redirects are open is one of theirs.
  if (stream->holding()) stream->redirectDecided(allowed, decision.url.c_str());
  else stream->m_owner->onSecurityDecision(*stream, allowed, decision.url.c_str());
}

void DataURLStream::redirectDecided(bool allowed, const char* targetUrl) {
  if (!allowed) {
    // Reported with the redirect's status; what the refused address sent
    // is dropped with the stream.
    m_owner->onSecurityDecision(*this, false, targetUrl);
    return;
  }
  if (--m_undecidedRedirects > 0) return;
  // A listener may close or reload the stream at each event.
  std::vector<HeldResponse> responses;
  responses.swap(m_heldResponses);
  for (const HeldResponse& response : responses) {
    if (closed() || !m_owner) return;
    m_owner->onResponse(response.status, response.url.c_str(), response.headers.c_str());
  }
  if (closed() || !m_owner) return;
  m_owner->releaseHeld();
  if (m_completionHeld) {
    m_completionHeld = false;
    finish();
  } else if (m_failureHeld) {
    m_failureHeld = false;
    onError();
  }
}

void DataURLStream::onHeadersRefused(const char* target) {
  if (closed() || !m_owner) return;
  URLStreamObject* owner = m_owner;
  owner->onStatusOnly();
  const char* requester =
      security() && security()->requester() ? security()->requester()->effectiveUrlText() : "";
  owner->dispatchSecurityError(URLStreamObject::kHeadersRefusedError, requester, target ? target : "");
  releaseOwner();
  closeStream();
}

bool DataURLStream::onOpen() {
  if (closed()) return false;
  if (m_owner) m_owner->onOpen();
  return true;
}

void DataURLStream::onData(std::span<const uint8_t> bytes) {
  if (!closed() && m_owner) m_owner->onData(bytes);
}

void DataURLStream::onTotalBytes(uint32_t total) {
  if (!closed() && m_owner) m_owner->onTotalBytes(total == UINT32_MAX ? 0 : total);
}

void DataURLStream::onResponse() {
  if (closed() || !m_owner) return;
  const char* headers = responseHeaders() ? responseHeaders() : "";
  if (holding()) {
    m_heldResponses.push_back({httpStatus(), responseUrl(), headers});
    return;
  }
  m_owner->onResponse(httpStatus(), responseUrl().c_str(), headers);
}

void DataURLStream::onComplete() {
  if (!closed() && m_owner) {
    // A digest load from the network leaves script nothing to read: the
    // bytes were only there to be checked.
    if (digest() && cachedAssetPath().empty()) m_owner->discardReceived();
    if (!cachedAssetPath().empty()) clearCachedAssetPath();
    m_owner->onComplete();
    if (holding() && !closed() && m_owner) {
      m_completionHeld = true;
      return;
    }
  }
  finish();
}

void DataURLStream::onError() {
  const bool reported = !closed() && m_owner && !host().quitRequested() && !host().shuttingDown();
  if (reported && holding()) {
    // The failure is news of the address the open decision is about.
    m_failureHeld = true;
    return;
  }
  if (reported) m_owner->onIOError();
  finish();
}

void DataURLStream::finish() {
  if (!closed()) closeStream();
  releaseRequest();
}

bool DataURLStream::onRedirect(const char* newUrl) {
  if (closed()) return true;
  if (!newUrl) newUrl = "";
  delete[] m_redirectUrl;
  const size_t length = std::strlen(newUrl);
  m_redirectUrl = new char[length + 1];
  std::memcpy(m_redirectUrl, newUrl, length + 1);

  // The query of the request survives the redirect; an "mhtml:" address is
  // judged by the address inside it.
  const char* requested = requestUrl().m_url.c_str();
  player::PlumoString text = net::redirectPresentation(newUrl, requested);
  if (m_cacheSourceUrl) text.assignText(m_cacheSourceUrl);
  if (net::pathClimbsAboveRoot(text.c_str(), true)) {
    const char* requesterUrl = m_requester && m_requester->urlText() ? m_requester->urlText() : "";
    host().notifyDebuggerOfLoad(text.c_str(), requesterUrl, 0);
    onError();
    return false;
  }
  if (!security() || !m_owner) return true;
  if (m_undecidedRedirects++ == 0) m_statusBeforeRedirect = httpStatus();
  m_owner->holdBuffer();
  m_redirectDecisionAsked = true;
  askDecision(text.c_str());
  if (closed()) return false;
  // The transfer goes on while the decision waits; what it brings is held.
  continueAt(newUrl);
  return !closed();
}

}  // namespace velmora
