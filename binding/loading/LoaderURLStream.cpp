// The loader's URL stream: its pre-check, its verdict and the routing of
// the platform stream's notices (see the header).
#include "binding/loading/LoaderURLStream.h"

#include "player/url/HttpHeaders.h"
#include "player/url/UrlStreamSecurity.h"
#include "binding/core/PlayerErrorIds.h"

namespace velmora {

namespace {

constexpr int32_t kSecurityDomainLoad = 4;

}  // namespace

LoaderURLStream::LoaderURLStream(gc::GC* gc, player::ASyncManager& manager, player::ListedPlayer* player,
                                 net::URLStreamHost& host, std::unique_ptr<net::URLTransfer> transfer,
                                 std::weak_ptr<LoaderStreamClient> loader)
    : URLStreamBase(gc, manager, player, host, std::move(transfer)), m_loader(std::move(loader)) {}

LoaderURLStream::~LoaderURLStream() {
  if (!closed()) close();
  detach();
}

std::shared_ptr<LoaderStreamClient> LoaderURLStream::client() const {
  if (closed()) return nullptr;
  return m_loader.lock();
}

void LoaderURLStream::detach() {
  std::shared_ptr<LoaderStreamClient> loader = m_loader.lock();
  m_loader.reset();
  if (loader) loader->forgetStream(knownStatus());
}

int32_t LoaderURLStream::knownStatus() const { return httpStatus() == 0 ? -1 : int32_t(httpStatus()); }

std::string LoaderURLStream::targetUrl() const {
  const char* url = location().m_url.c_str();
  return url ? url : "";
}

void LoaderURLStream::close() {
  detach();
  URLStreamBase::close();
}

void LoaderURLStream::startLoad() {
  if (closed()) return;
  const net::UrlStreamSecurity* record = security();
  m_securityDomainLoad = record && record->kind() == kSecurityDomainLoad;
  const net::HttpHeaders headers(headerText(), 2);
  m_hasScriptHeaders = headers.hasHeaders();
  m_upload = checkMultipartBody();
  if (!m_securityDomainLoad && !m_hasScriptHeaders && !m_upload) {
    PlatformURLStream::startLoad();
    return;
  }
  // Nothing goes out before the verdict: the decision's completion finds
  // this stream again by its id and starts the transfer when allowed.
  auto decision = std::make_unique<net::StreamDecision>();
  decision->host = &host();
  decision->manager = &manager();
  decision->requester = m_requesterContext;
  decision->url.assignText(targetUrl().c_str());
  decision->streamTargetId = targetId();
  decision->withStream = true;
  if (m_hasScriptHeaders) decision->headerNames.reset(headers.parseFields());
  decision->completion = &URLStreamBase::securityCallback;
  host().checkUrlStreamSecurity(std::move(decision));
}

void LoaderURLStream::onSecurityResult(net::StreamDecision&, bool allowed) {
  if (closed()) return;
  if (allowed) {
    PlatformURLStream::startLoad();
    return;
  }
  // The stream stays open and attached: the loader keeps loading until its
  // next load, close or unload.
  std::shared_ptr<LoaderStreamClient> loader = client();
  if (!loader) return;
  const int32_t id = m_upload               ? kSecuritySandboxViolationUploadError
                     : m_securityDomainLoad ? kSecuritySandboxViolationLoadError
                                            : kSecuritySandboxViolationSendError;
  loader->streamRefused(knownStatus(), id, loader->effectiveUrl(m_requesterContext), targetUrl());
}

void LoaderURLStream::onHeadersRefused(const char*) {
  std::shared_ptr<LoaderStreamClient> loader = client();
  if (!loader) return;
  const net::UrlStreamSecurity* record = security();
  // The headers were refused for the place a redirect leads to.
  const char* redirect = redirectUrl();
  loader->streamRefused(knownStatus(), kSecuritySandboxViolationSendError,
                        loader->effectiveUrl(record ? record->requester() : m_requesterContext),
                        redirect && *redirect ? redirect : targetUrl());
  // The stream runs on, reporting to nobody.
  detach();
}

bool LoaderURLStream::onOpen() { return !closed(); }

void LoaderURLStream::onResponse() {
  // A redirect's response is not the load's: the next request answers.
  if (httpStatus() >= 300 && httpStatus() < 400 && followsRedirects()) return;
  if (m_phase != kCreated) return;
  std::shared_ptr<LoaderStreamClient> loader = client();
  if (!loader) return;
  m_phase = kOpened;
  loader->streamOpened();
}

void LoaderURLStream::onTotalBytes(uint32_t total) {
  if (!client()) return;
  if (m_phase == kCreated) onResponse();
  // The platform stream announces an unknown length (-1) as 0.
  if (std::shared_ptr<LoaderStreamClient> loader = client()) loader->streamExpectedLength(total, loadFlags());
}

void LoaderURLStream::onData(std::span<const uint8_t> bytes) {
  if (!client()) return;
  if (m_phase == kCreated) onResponse();
  if (std::shared_ptr<LoaderStreamClient> loader = client()) loader->streamData(bytes);
}

void LoaderURLStream::onComplete() {
  if (std::shared_ptr<LoaderStreamClient> loader = client()) {
    if (m_phase == kCreated) onResponse();
    m_phase = kFinished;
    loader->streamFinished(host().effectiveMovieVersion());
  }
  if (!closed()) closeStream();
  releaseRequest();
}

void LoaderURLStream::onError() {
  std::shared_ptr<LoaderStreamClient> loader = client();
  if (!closed()) closeStream();
  releaseRequest();
  if (!loader || host().quitRequested() || host().shuttingDown()) return;
  loader->streamFailed(m_phase == kOpened ? kLoadNeverCompletedError : kURLFoundError);
}

}  // namespace velmora
