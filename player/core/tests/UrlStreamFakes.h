// A URL stream that writes what the player asks of it into the test's
// journal. Streams register with the message queue when made, and the
// queue deletes them once closed and reaped: tests make them with new and
// close them, never delete them.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "player/runtime/ASyncManager.h"

namespace player::test {

struct RecordingUrlStream : URLStream {
  RecordingUrlStream(ASyncManager& manager, ListedPlayer* player, std::string name,
                     std::vector<std::string>& journal)
      : URLStream(manager, player), name(std::move(name)), journal(journal) {}

  ScriptPlayer* streamMovie() const override { return movie; }
  bool keepOpen() const override { return false; }
  void startLoad() override {
    journal.push_back("start " + name);
    if (onStart) onStart();
  }
  uint32_t requestFlags() const override { return flags; }
  void ensureTargetMovie() override { journal.push_back("ensure " + name); }
  uintptr_t targetObject() const override { return target; }
  ScriptPlayer* requester() const override { return requesterMovie; }
  const char* responseHeaders() const override { return headers; }
  bool soundRecordWord(uintptr_t* word) const override {
    if (!hasSoundRecord) return false;
    *word = soundWord;
    return true;
  }
  void beginFinishing() override { journal.push_back("finishing " + name); }
  void markDone() override {
    journal.push_back("done " + name);
    if (dropMovieWhenDone) movie = nullptr;
  }
  void releaseRequest() override { journal.push_back("release " + name); }

  std::string name;
  std::vector<std::string>& journal;
  ScriptPlayer* movie = nullptr;
  ScriptPlayer* requesterMovie = nullptr;
  uint32_t flags = 0;
  uintptr_t target = 0;
  const char* headers = nullptr;
  bool hasSoundRecord = false;
  uintptr_t soundWord = 0;
  bool dropMovieWhenDone = false;
  std::function<void()> onStart;
};

}  // namespace player::test
