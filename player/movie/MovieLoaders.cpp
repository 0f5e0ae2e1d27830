// The loader kinds' byte handling and completion, and the choice by flags.
#include "player/movie/MovieLoaders.h"

namespace player {

LoaderKind chooseLoaderKind(uint32_t requestFlags) {
  struct Rule {
    uint32_t flag;
    LoaderKind kind;
  };
  static constexpr Rule kRules[] = {
      {0x400, LoaderKind::kDebugInfo},      {0x8, LoaderKind::kRootMovie},
      {0x4000, LoaderKind::kNetStreamFile}, {0x2000, LoaderKind::kApplicationMode0},
      {0x4, LoaderKind::kApplicationMode1}, {0x80, LoaderKind::kDataLoad},
      {0x20, LoaderKind::kPolicyFile},      {0x100, LoaderKind::kLevelMovie},
  };
  for (const Rule& rule : kRules) {
    if (requestFlags & rule.flag) return rule.kind;
  }
  return LoaderKind::kClipMovie;
}

bool endsWithItsStream(LoaderKind kind) {
  return kind != LoaderKind::kRootMovie && kind != LoaderKind::kLevelMovie && kind != LoaderKind::kClipMovie;
}

void DebugInfoLoader::pushData(const uint8_t* bytes, int32_t length) { collectBytes(bytes, length); }

void DebugInfoLoader::streamDone(bool, int32_t) {
  if (ownerHandle) {
    ScriptPlayer* owner = ownerHandle->movie;
    if (owner && owner->wholeFilePresent()) {
      owner->checkFirstFrame();
      if (m_seams.player) m_seams.player->startPlayback();
    }
    ownerHandle->release();
    ownerHandle = nullptr;
  }
  endDataLoad();
}

void NetStreamFileLoader::pushData(const uint8_t* bytes, int32_t length) {
  if (m_seams.stream) m_seams.stream->feedNetStream(this, bytes, length);
}

void NetStreamFileLoader::streamDone(bool success, int32_t callerVersion) {
  if (m_seams.stream) m_seams.stream->feedNetStream(this, nullptr, 0);
  ScriptPlayer::streamDone(success, callerVersion);
}

void PolicyFileLoader::deliverContent(const uint8_t* bytes, int32_t length) { collectBytes(bytes, length); }

void PolicyFileLoader::streamDone(bool success, int32_t) {
  deliverPolicyText(success);
  endDataLoad();
}

}  // namespace player
