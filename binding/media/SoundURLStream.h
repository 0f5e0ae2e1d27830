// SoundURLStream: the stream behind a loading plumo.media.Sound. It hands
// the bytes of one request to its owner, the sound object, which appends
// them to the sound the mix plays from, and turns the transfer's notices
// into the sound's events ("open", "progress", "complete", "ioError").
//
// Invariant: the stream holds the counted reference to its owner, never the
// reverse; once closed (completion, failure, close, the owner's end) no
// notice reaches the owner. The message queue deletes the closed stream.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "binding/net/URLStreamBase.h"

namespace velmora {

class SoundObject;

class SoundURLStream final : public URLStreamBase {
 public:
  SoundURLStream(gc::GC* gc, player::ASyncManager& manager, player::ListedPlayer* player,
                 net::URLStreamHost& host, std::unique_ptr<net::URLTransfer> transfer, SoundObject* owner);
  ~SoundURLStream() override;

  // Cuts the owner's link (released) and closes the stream.
  void detach();
  // The owner is being destroyed: the link goes without a release.
  void ownerDestroyed();
  SoundObject* owner() const { return m_owner; }

  void onHeadersRefused(const char* target) override;
  player::ScriptPlayer* scriptPlayer() const override { return nullptr; }
  void createMovieTarget() override {}
  bool onOpen() override;
  void onData(std::span<const uint8_t> bytes) override;
  void onComplete() override;
  void onError() override;
  bool onRedirect(const char* newUrl) override;
  void onTotalBytes(uint32_t total) override;

 private:
  void releaseOwner();
  // Closes and lets the request go (the end of onComplete and onError).
  void finish();

  SoundObject* m_owner = nullptr;  // counted
};

}  // namespace velmora
