// The sound's URL stream: the notices it hands its owner (see the header).
#include "binding/media/SoundURLStream.h"

#include "binding/media/SoundClasses.h"
#include "gc/barriers/WriteBarrier.h"
#include "player/url/URLStreamHost.h"

namespace velmora {

SoundURLStream::SoundURLStream(gc::GC* gc, player::ASyncManager& manager, player::ListedPlayer* player,
                               net::URLStreamHost& host, std::unique_ptr<net::URLTransfer> transfer,
                               SoundObject* owner)
    : URLStreamBase(gc, manager, player, host, std::move(transfer)) {
  // Takes the count that keeps the sound alive while it loads; releaseOwner gives it back.
  gc::rcSlotAssignPlain(&m_owner, owner);
}

SoundURLStream::~SoundURLStream() { detach(); }

// May run repeatedly, since a cleared owner ends it at once. The sound forgets the stream before
// the count is dropped, because that release may be the last one holding the sound.
void SoundURLStream::releaseOwner() {
  if (!m_owner) return;
  m_owner->forgetStream(this);
  gc::rcSlotAssignPlain(&m_owner, nullptr);
}

void SoundURLStream::detach() {
  releaseOwner();
  if (!closed()) closeStream();
}

void SoundURLStream::ownerDestroyed() {
  // forgetStream is skipped too, as the owner is already being torn down.
  m_owner = nullptr;  // its count dies with it
  if (!closed()) closeStream();
}

void SoundURLStream::onHeadersRefused(const char* target) {
  if (closed() || !m_owner) return;
  SoundObject* owner = m_owner;
  // The event is sent while the count is still held, so the sound outlives its listeners.
  owner->dispatchLoadRefusal(SoundObject::kHeadersRefusedError, target ? target : "");
  releaseOwner();
  closeStream();
}

bool SoundURLStream::onOpen() {
  if (closed()) return false;
  if (m_owner) m_owner->onStreamOpen();
  return true;
}

void SoundURLStream::onData(std::span<const uint8_t> bytes) {
  if (!closed() && m_owner) m_owner->onStreamData(bytes);
}

void SoundURLStream::onTotalBytes(uint32_t total) {
  // An all-ones total is passed on as 0; the sound's bytesTotal() casts to int32_t and would
  // otherwise read -1.
  if (!closed() && m_owner) m_owner->onStreamTotal(total == UINT32_MAX ? 0 : total);
}

void SoundURLStream::onComplete() {
  if (!closed() && m_owner) m_owner->onStreamComplete();
  finish();
}

void SoundURLStream::onError() {
  // During quit or shutdown the error event is left out, but finish still releases everything.
  const bool reported = !closed() && m_owner && !host().quitRequested() && !host().shuttingDown();
  if (reported) m_owner->onStreamError();
  finish();
}

void SoundURLStream::finish() {
  releaseOwner();
  if (!closed()) closeStream();
  releaseRequest();
}

// The sound's URL follows the redirect (the request's query kept, an
// "mhtml:" address by the address inside it); the transfer goes on there.
bool SoundURLStream::onRedirect(const char* newUrl) {
  if (closed()) return true;
  if (!newUrl) newUrl = "";
  const char* requested = requestUrl().m_url.c_str();
  if (m_owner) m_owner->reportUrl(net::redirectPresentation(newUrl, requested).c_str());
  // Reporting the URL can fail the stream when the new address is a local-file violation, so the
  // state is tested again before the transfer continues.
  if (closed()) return false;
  continueAt(newUrl);
  return !closed();
}

}  // namespace velmora
