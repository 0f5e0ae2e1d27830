// The download a stream on a serverless connection plays from a network
// URL: the player's URL stream of the download (StreamDownloadURLStream)
// hands each piece of the response and its end to the stream's media file
// (a StreamDownloadFeed: the FileStream's onDownloadData), which reads it
// as the bytes come. The stream reaches the player's URL streams through
// its environment's StreamDownloads: the road a new URL stream runs on and
// the policy-file check; PlayerStreamDownloads is the player's own.
//
// Invariant: the URL stream never holds a feed that is gone. Whichever
// side goes first cuts the link: the feed's owner detaches the URL stream
// (it closes), and a URL stream that closes (its end, a failure, the
// queue's shutdown) tells its feed it is gone. The message queue deletes
// the closed URL stream. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "player/core/PlayerParts.h"
#include "player/url/PlatformURLStream.h"

namespace net {

// The request flags of a download: a media stream's file, and the bit of a
// play whose start argument was 0.
inline constexpr uint32_t kDownloadRequestFlags = player::kRequestNetStreamFile;
inline constexpr uint32_t kDownloadWithoutStartFlag = 0x8000;

// What a download's bytes go to.
class StreamDownloadFeed {
 public:
  virtual ~StreamDownloadFeed() = default;
  // A piece of the response with the announced total (0: unknown); null
  // data: the download ended (failed or complete).
  virtual void downloadData(const uint8_t* data, uint32_t length, int64_t totalLength) = 0;
  // The URL stream closed: the feed keeps no pointer to it.
  virtual void downloadGone() = 0;
  // Whether the download may follow a redirect to the URL (absolute): the
  // decision its first URL passed; a refusal ends the download.
  virtual bool mayFollowRedirect(const char* /*url*/) { return true; }
};

// What a new download's URL stream is made of: its collector, the message
// queue it lives on, the player it belongs to, the host it reports to and
// its transfer. A road without any of them opens nothing.
struct StreamDownloadRoad {
  gc::GC* gc = nullptr;
  player::ASyncManager* manager = nullptr;
  player::ListedPlayer* player = nullptr;
  URLStreamHost* host = nullptr;
  std::unique_ptr<URLTransfer> transfer;
};

// The player's URL streams as a stream sees them.
class StreamDownloads {
 public:
  virtual ~StreamDownloads() = default;
  virtual StreamDownloadRoad downloadRoad() = 0;
  // The policy-file check of the URL for the requester; done runs once on
  // the main thread when the check has settled (whatever its verdict: the
  // file grants the data's access, it does not decide the load).
  virtual void checkPolicyFile(player::SecurityContext* requester, const UrlResolution& url,
                               std::function<void()> done) = 0;
};

class StreamDownloadURLStream final : public PlatformURLStream {
 public:
  // Opens the stream for a GET of the URL with the request flags (not
  // started); null when the road is incomplete or the open fails.
  static StreamDownloadURLStream* open(StreamDownloadRoad road, const UrlResolution& url,
                                       uint32_t requestFlags, StreamDownloadFeed& feed);
  ~StreamDownloadURLStream() override;

  // The feed's owner lets go: no notice reaches the feed, and the stream
  // closes.
  void detach();
  // Finds an open download stream of the queue by its target id.
  static StreamDownloadURLStream* find(player::ASyncManager& manager, int32_t targetId);

  void close() override;
  void onHeadersRefused(const char*) override;
  player::ScriptPlayer* scriptPlayer() const override { return nullptr; }
  void createMovieTarget() override {}
  bool onOpen() override { return !closed(); }
  void onData(std::span<const uint8_t> bytes) override;
  void onComplete() override { finish(); }
  void onError() override { finish(); }
  bool onRedirect(const char* newUrl) override;
  void onTotalBytes(uint32_t total) override;

 private:
  StreamDownloadURLStream(StreamDownloadRoad& road, StreamDownloadFeed& feed);
  // The end, complete or failed: the feed hears it, then the stream closes.
  void finish();
  void releaseFeed();

  StreamDownloadFeed* m_feed;
  int64_t m_totalLength = 0;
};

// The player's own URL streams: the globals' message queue, the host of
// the player's load streams and a transfer of their roads, and the player's
// policy files.
class PlayerStreamDownloads final : public StreamDownloads {
 public:
  explicit PlayerStreamDownloads(const player::PlayerParts& parts) : m_parts(parts) {}
  StreamDownloadRoad downloadRoad() override;
  void checkPolicyFile(player::SecurityContext* requester, const UrlResolution& url,
                       std::function<void()> done) override;

 private:
  player::PlayerParts m_parts;
};

}  // namespace net
