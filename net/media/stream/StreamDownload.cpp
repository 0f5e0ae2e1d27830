// A stream's download: the URL stream that feeds the stream's media file,
// and the player's road and policy files (see the header).
#include "net/media/stream/StreamDownload.h"

#include <algorithm>
#include <utility>

#include "player/core/OwnLoadStreams.h"
#include "player/core/PlayerLoadStreams.h"
#include "player/core/PlayerURLStreamHost.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/SecurityCallbackData.h"
#include "player/security/SecurityContext.h"

namespace net {

StreamDownloadURLStream::StreamDownloadURLStream(StreamDownloadRoad& road, StreamDownloadFeed& feed)
    : PlatformURLStream(road.gc, *road.manager, road.player, *road.host, std::move(road.transfer)),
      m_feed(&feed) {}

StreamDownloadURLStream* StreamDownloadURLStream::open(StreamDownloadRoad road, const UrlResolution& url,
                                                       uint32_t requestFlags, StreamDownloadFeed& feed) {
  if (!road.gc || !road.manager || !road.host || !road.transfer) return nullptr;
  auto* stream = new StreamDownloadURLStream(road, feed);
  URLStreamRequest request;
  request.location = url;
  request.method = "GET";
  request.userAgent = player::kDefaultUserAgent;
  request.loadFlags = requestFlags;
  if (!stream->URLStream::open(request)) {
    // Closed, the queue's reap takes it.
    stream->detach();
    return nullptr;
  }
  return stream;
}

StreamDownloadURLStream::~StreamDownloadURLStream() { releaseFeed(); }

StreamDownloadURLStream* StreamDownloadURLStream::find(player::ASyncManager& manager, int32_t targetId) {
  auto* stream = dynamic_cast<StreamDownloadURLStream*>(manager.findTarget(targetId));
  return stream && !stream->closed() ? stream : nullptr;
}

void StreamDownloadURLStream::releaseFeed() {
  if (StreamDownloadFeed* feed = std::exchange(m_feed, nullptr)) feed->downloadGone();
}

void StreamDownloadURLStream::detach() {
  m_feed = nullptr;
  if (!closed()) closeStream();
}

void StreamDownloadURLStream::close() {
  releaseFeed();
  PlatformURLStream::close();
}

void StreamDownloadURLStream::onHeadersRefused(const char*) { finish(); }

void StreamDownloadURLStream::onData(std::span<const uint8_t> bytes) {
  if (closed() || !m_feed) return;
  // The feed takes pieces of 32-bit lengths.
  while (!bytes.empty() && m_feed) {
    const size_t piece = std::min<size_t>(bytes.size(), UINT32_MAX);
    m_feed->downloadData(bytes.data(), uint32_t(piece), m_totalLength);
    bytes = bytes.subspan(piece);
  }
}

void StreamDownloadURLStream::onTotalBytes(uint32_t total) {
  if (total != UINT32_MAX) m_totalLength = total;
}

void StreamDownloadURLStream::finish() {
  // A failure before any byte leaves the media file without data, which it
  // reports as a stream not found; after some it plays what came.
  if (!closed() && m_feed) m_feed->downloadData(nullptr, 0, m_totalLength);
  releaseFeed();
  if (!closed()) closeStream();
  releaseRequest();
}

// The download follows a redirect where the feed's decision allows the new
// URL as it allowed the first (the bytes play as media only, never as
// code); elsewhere it ends, and nothing is requested there.
bool StreamDownloadURLStream::onRedirect(const char* newUrl) {
  if (closed()) return true;
  if (!newUrl) newUrl = "";
  if (m_feed && !m_feed->mayFollowRedirect(newUrl)) return false;
  continueAt(newUrl);
  return !closed();
}

// --- The player's own road ---

StreamDownloadRoad PlayerStreamDownloads::downloadRoad() {
  player::ASyncManager* queue = m_parts.globals ? m_parts.globals->messageQueue() : nullptr;
  if (!queue) return {};
  player::PlayerLoadStreams& streams = m_parts.loadStreams.get();
  StreamDownloadRoad road;
  road.gc = m_parts.gc;
  road.manager = queue;
  road.player = &m_parts.listed;
  road.host = &streams.host();
  road.transfer = streams.newTransfer();
  return road;
}

void PlayerStreamDownloads::checkPolicyFile(player::SecurityContext* requester, const UrlResolution& url,
                                            std::function<void()> done) {
  const char* requesterUrl = requester ? requester->urlText() : "";
  const char* target = url.m_url.textOrEmpty();
  auto* record = new player::SecurityCallbackData(
      &m_parts.player, requester, [done = std::move(done)](player::SecurityCallbackData*, bool) { done(); },
      requesterUrl, target, requesterUrl, target, player::SecurityCallbackData::kDomainExact, false, false);
  player::checkUrlStreamSecurity(m_parts.securityContexts, record);
}

}  // namespace net
