// velmora::URLStreamBase: the base of the streams that script objects open
// (the script loader's, the send-only, the sound and the data stream), and
// velmora::SenderURLStream, the send-only kind: a request whose answer
// nobody reads.
//
// Invariant: a script-side stream never makes or replaces a movie of the
// player; the send-only kind hands no byte and no notice to anyone, and its
// end (complete or error) only closes it. `load` opens the stream only once
// the request's header block, body and URL are all made: a request that
// fails them leaves the stream unopened and no security record behind.
#pragma once

#include <optional>
#include <string>

#include "player/url/PlatformURLStream.h"
#include "binding/net/URLRequestClasses.h"

namespace velmora {

class PlayerAvmCore;

// The user name and password kept for a host (URLRequestDefaults'
// credentials table).
struct LoginCredentials {
  std::string user;
  std::string password;
};

class URLStreamBase : public net::PlatformURLStream {
 public:
  using PlatformURLStream::PlatformURLStream;

  // Opens the stream for the request (the transfer is not started): its
  // header block, method, user agent, body, resolved URL, a cached asset
  // of its digest, a security record of the kind (0: none) for the
  // requester, its options and the credentials kept for its host. The
  // request's script errors pass through with the stream unopened.
  void load(URLRequestObject* request, int32_t securityKind, player::SecurityContext* requester);
  // The completion of a script loader's security decision: the verdict
  // goes to the stream of the decision's target id while it exists.
  static void securityCallback(net::StreamDecision& decision, bool allowed);
  // The credentials kept for the URL's host: first under "host:port"; a
  // bare host name is used only for https on port 443, so a password kept
  // for a host never travels over plain http unless it was stored under
  // "host:80". No host, no table or no entry: nothing.
  static std::optional<LoginCredentials> lookupLoginCredentials(PlayerAvmCore* core,
                                                                const net::UrlResolution& url);

  // The expected digest of the data (a copy of the request's), and the
  // cached asset read in place of the network (empty: none).
  const std::optional<RequestDigest>& digest() const { return m_digest; }
  const std::string& cachedAssetPath() const { return m_cachedAssetPath; }

  // A script-side stream never loads into the root level.
  bool loadsIntoLevelZero() const override { return false; }

  // True in every script-side kind.
  virtual bool isScriptSideStream() const { return true; }
  // The verdict of the decision the script opener asked for; the loader
  // kind starts or reports, the base does nothing.
  virtual void onSecurityResult(net::StreamDecision& /*decision*/, bool /*allowed*/) {}

 protected:
  void clearCachedAssetPath() { m_cachedAssetPath.clear(); }

 private:
  std::optional<RequestDigest> m_digest;
  std::string m_cachedAssetPath;
};

class SenderURLStream : public URLStreamBase {
 public:
  using URLStreamBase::URLStreamBase;

  void onHeadersRefused(const char*) override {}
  player::ScriptPlayer* scriptPlayer() const override { return nullptr; }
  void createMovieTarget() override {}
  bool onOpen() override { return true; }
  void onData(std::span<const uint8_t>) override {}
  void onComplete() override { closeStream(); }
  void onError() override { closeStream(); }
  bool onRedirect(const char*) override { return true; }
  void onTotalBytes(uint32_t) override {}
};

}  // namespace velmora
