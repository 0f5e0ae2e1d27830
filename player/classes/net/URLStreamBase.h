// velmora::URLStreamBase: the base of the streams that script objects open
// (the script loader's, the send-only, the sound and the data stream), and
// velmora::SenderURLStream, the send-only kind: a request whose answer
// nobody reads.
//
// Invariant: a script-side stream never makes or replaces a movie of the
// player; the send-only kind hands no byte and no notice to anyone, and its
// end (complete or error) only closes it.
#pragma once

#include "net/url/PlatformURLStream.h"

namespace velmora {

class URLStreamBase : public net::PlatformURLStream {
 public:
  using PlatformURLStream::PlatformURLStream;

  // A script-side stream never loads into the root level.
  bool loadsIntoLevelZero() const override { return false; }

  // True in every script-side kind.
  virtual bool isScriptSideStream() const { return true; }
  // The verdict of the decision the script opener asked for; the loader
  // kind starts or reports, the base does nothing.
  virtual void onSecurityResult(net::StreamDecision& /*decision*/, bool /*allowed*/) {}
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
