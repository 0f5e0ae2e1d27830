// What the media-file stream tests share: the stream that owns a FileStream
// (a play buffer that plays a few messages a tick, a journal of statuses),
// the loop that serves it until a condition holds, the movie loader's road
// that feeds a download to it, and a heap that refuses blocks of one size.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gc/alloc/SystemMemory.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapConfig.h"
#include "player/movie/FileStream.h"
#include "player/movie/MovieLoaders.h"
#include "player/movie/MovieServices.h"
#include "player/movie/tests/StreamTestFiles.h"

namespace player::test {

using net::TCMessage;

// The stream that owns the FileStream: a play buffer of messages that
// counts as full at `limit` and plays `playPerTick` of them each tick, and
// a journal of the statuses.
struct FakeOwner : FileStreamOwner {
  explicit FakeOwner(std::string tempFolder) : folder(std::move(tempFolder)) {}

  bool playBufferConfigured() override { return true; }
  bool isPlayBufferFull(uint32_t& bufferedMs) override {
    bufferedMs = uint32_t(buffer.size());
    return buffer.size() >= limit;
  }
  void appendToPlayBuffer(TCMessage* message) override { buffer.emplace_back(message); }
  void markPlayBufferEnd() override { endMarked = true; }
  void setSeekNotified() override { ++seekNotified; }
  void deliverDataMessage(TCMessage* message) override { data.emplace_back(message); }
  void reportStatus(const char* code, const char* level, const double* details) override {
    std::string line = std::string(code) + " " + level;
    if (details) line += " " + std::to_string(*details);
    statuses.push_back(line);
  }
  void resetPlayback() override { ++resets; }
  platform::FileManagerFactory& fileManagers() override { return factory; }
  bool dataMessagesInAmf3() override { return amf3; }

  struct Factory : platform::FileManagerFactory {
    explicit Factory(FakeOwner& owner) : owner(owner) {}
    CoreFileManager* createFileManager() override { return owner.makeFileManager(); }
    void destroyFileManager(CoreFileManager* manager) override { delete manager; }
    FakeOwner& owner;
  };
  virtual CoreFileManager* makeFileManager() {
    auto* files = new StreamTestFiles(folder);
    files->refuseTempFiles = refuseTempFiles.load();
    return files;
  }

  // The buffer plays out; played messages move to `played`.
  void tick() {
    for (size_t i = 0; i < playPerTick && !buffer.empty(); ++i) {
      played.push_back(std::move(buffer.front()));
      buffer.pop_front();
    }
  }
  size_t count(const std::string& status) const {
    return size_t(std::count(statuses.begin(), statuses.end(), status));
  }

  std::string folder;
  Factory factory{*this};
  std::atomic<bool> refuseTempFiles{false};
  bool amf3 = false;
  size_t limit = 1000000;
  size_t playPerTick = 1000000;
  std::deque<std::unique_ptr<TCMessage>> buffer;
  std::vector<std::unique_ptr<TCMessage>> played, data;
  std::vector<std::string> statuses;
  bool endMarked = false;
  int seekNotified = 0;
  int resets = 0;
};

inline net::UrlResolution urlOf(const std::string& text) {
  net::UrlResolution url;
  url.resolve(text.c_str(), nullptr, false);
  url.parse();
  return url;
}

// Ticks (service, then the buffer plays) until done holds; false after
// 20 s of waiting.
inline bool tickUntil(FileStream& stream, FakeOwner& owner, const std::function<bool()>& done,
                      const std::function<void()>& eachTick = {}) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    if (eachTick) eachTick();
    stream.service();
    owner.tick();
    std::this_thread::sleep_for(std::chrono::microseconds(300));
  }
  return true;
}

inline const char* const kStop = "NetStream.Play.Stop status";
inline const char* const kStart = "NetStream.Play.Start status";
inline const char* const kNotFound = "NetStream.Play.StreamNotFound error";

// A download's pieces reach the stream as the movie loader hands them on.
struct FeedingSeam : MovieStreamSeam {
  explicit FeedingSeam(FileStream& target) : stream(target) {}
  void feedNetStream(ScriptPlayer* loader, const uint8_t* bytes, int32_t length) override {
    stream.onDownloadData(bytes, uint32_t(length), loader->expectedLength);
  }
  FileStream& stream;
};

// A heap whose C allocator refuses blocks of one size, as a heap out of
// memory would refuse the block a tag needs.
struct RefusingHeap {
  struct Allocator : gc::SystemAllocator {
    void* allocate(size_t size) override {
      if (size == refused) {
        ++refusals;
        return nullptr;
      }
      return std::malloc(size);
    }
    size_t refused = 0;
    std::atomic<int> refusals{0};
  } allocator;
  explicit RefusingHeap(size_t refused) {
    allocator.refused = refused;
    gc::HeapConfig config;
    gc::heapConfigDefaults(config);
    config.systemAllocator = &allocator;
    created = gc::heapCreate(config) != nullptr;
  }
  ~RefusingHeap() {
    if (created) gc::heapDestroy();
  }
  bool created = false;
};

}  // namespace player::test
