// The loader kinds of a movie and the choice among them by the flags of a
// request. Each kind changes what happens to the bytes: a debug-information
// file and a policy file collect them, an application load keeps them raw,
// a net-stream file hands them to its stream.
//
// Invariant: every kind ends by destroying itself at the end of its stream,
// except a plain movie, which stays until its level or loader goes.
#pragma once

#include <cstdint>

#include "player/movie/ScriptPlayer.h"

namespace player {

enum class LoaderKind {
  kDebugInfo,
  kRootMovie,  // the player's root movie itself
  kNetStreamFile,
  kApplicationMode0,
  kApplicationMode1,
  kDataLoad,
  kPolicyFile,
  kLevelMovie,
  kClipMovie,  // a movie shown in the request's target timeline
};

// The flags are tested in a fixed order: the first that is set decides.
LoaderKind chooseLoaderKind(uint32_t requestFlags);
// Does a movie of this kind end with its stream (every kind but the root,
// a level's and a clip's movie)? Its stream is then the one that ends it.
bool endsWithItsStream(LoaderKind kind);

class DebugInfoLoader : public ScriptPlayer {
 public:
  using ScriptPlayer::ScriptPlayer;
  bool isDebugInfoLoader() const override { return true; }
  void deliverContent(const uint8_t* bytes, int32_t length) override { pushData(bytes, length); }
  void contentDone() override {}
  void pushData(const uint8_t* bytes, int32_t length) override;
  void streamDone(bool success, int32_t callerVersion) override;

  ScriptPlayerHandle* ownerHandle = nullptr;
};

class ApplicationLoader : public ScriptPlayer {
 public:
  ApplicationLoader(const MovieSeams& seams, int32_t mode) : ScriptPlayer(seams), m_mode(mode) {}
  void deliverContent(const uint8_t* bytes, int32_t length) override { appendRawBytes(bytes, length); }
  void contentDone() override {}
  void setExpectedLength(int32_t length) override { expectedLength = length; }
  void pushData(const uint8_t*, int32_t) override {}
  void streamDone(bool, int32_t) override { destroy(); }
  int32_t mode() const { return m_mode; }

 private:
  int32_t m_mode;
};

class NetStreamFileLoader : public ScriptPlayer {
 public:
  using ScriptPlayer::ScriptPlayer;
  bool isStreamFileLoader() const override { return true; }
  void deliverContent(const uint8_t* bytes, int32_t length) override { pushData(bytes, length); }
  void contentDone() override {}
  void pushData(const uint8_t* bytes, int32_t length) override;
  void streamDone(bool success, int32_t callerVersion) override;
};

class PolicyFileLoader : public ScriptPlayer {
 public:
  explicit PolicyFileLoader(const MovieSeams& seams) : ScriptPlayer(seams) { policyFile = 1; }
  void deliverContent(const uint8_t* bytes, int32_t length) override;
  void contentDone() override {}
  void pushData(const uint8_t*, int32_t) override {}
  void streamDone(bool success, int32_t callerVersion) override;
};

}  // namespace player
