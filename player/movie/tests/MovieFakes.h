// Fakes of the movie's seams for the movie tests: each records what the
// movie asked of it, and answers as the test sets it up.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "player/movie/MovieSeams.h"
#include "player/testsupport/FakeClock.h"

namespace player::test {

struct FakePlayer : MoviePlayerSeam {
  bool isShuttingDown() const override { return shuttingDown; }
  bool isQuitting() const override { return quitRequested; }
  void setQuitRequest() override { quitRequested = true; }
  ScriptPlayer* rootMovie() const override { return root; }
  bool rootStarted() const override { return started; }
  int32_t& debuggerMode() override { return mode; }
  void setContentSize(int32_t w, int32_t h) override { contentSize = {w, h}; }
  void setMaxRecursionDepth(int32_t depth) override { recursionDepth = depth; }
  void setScriptTimeout(int32_t ms) override { scriptTimeout = ms; }
  uint32_t milliseconds() const override { return static_cast<uint32_t>(clock.milliseconds()); }
  void rootFirstFrameReady(ScriptPlayer*) override { started = true; }

  bool shuttingDown = false, quitRequested = false, started = false;
  ScriptPlayer* root = nullptr;
  int32_t mode = 2;
  std::pair<int32_t, int32_t> contentSize{-1, -1};
  int32_t recursionDepth = -1, scriptTimeout = -1;
  mutable playertest::FakeClock clock{1000};
};

struct FakeStream : MovieStreamSeam {
  void startRequest(const char* url, uint32_t flags, ScriptPlayer*) override {
    requests.emplace_back(url, flags);
  }
  std::vector<std::pair<std::string, uint32_t>> requests;
};

struct FakeScript : MovieScriptSeam {
  void sendClipEvent(ScriptThread*, int32_t event) override { events.push_back(event); }
  bool seekFrame(ScriptThread*, int32_t) override { return seekCompletes; }
  void loadFinished(ScriptPlayer*, bool success, int32_t error) override {
    finished.emplace_back(success, error);
  }
  void reportImportAcrossKinds(ScriptPlayer*, ScriptPlayer*) override { ++reports2125; }
  std::vector<int32_t> events;
  std::vector<std::pair<bool, int32_t>> finished;
  bool seekCompletes = true;
  int32_t reports2125 = 0;
};

struct FakeSeams {
  FakePlayer player;
  FakeStream stream;
  FakeScript script;
  MovieSeams seams() { return {&player, &stream, nullptr, &script, nullptr}; }
};

}  // namespace player::test
