// libFuzzer entry of the media-file stream (clang builds only): the first
// byte picks how the file arrives (from a file, or as a download fed in
// pieces to a memory or temporary-file backend), a seek once playing and
// its target; the rest is the FLV or MP4 file the stream's reader thread
// reads. Each input is served until the stream stops or reports that it
// cannot play, or a bound of ticks passes; the played messages are dropped
// as they are played.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "player/movie/FileStream.h"
#include "player/movie/MovieLoaders.h"
#include "player/movie/tests/FileStreamFakes.h"
#include "player/movie/tests/MovieFakes.h"
#include "player/movie/tests/StreamTestFiles.h"

namespace {

using namespace player;

// The folder of the input file and the stream's temporary files, for the
// life of the process.
test::ScratchFolder* gFolder = nullptr;

// The bounds of one input's serving: ticks in all, and ticks without any
// change once the bytes are all handed over.
constexpr int32_t kTicks = 4000, kIdleTicks = 200;

bool finished(const test::FakeOwner& owner) {
  for (const std::string& status : owner.statuses) {
    if (status == test::kStop || status.find(" error") != std::string::npos ||
        status.find("FileStructureInvalid") != std::string::npos)
      return true;
  }
  return false;
}

void serve(FileStream& stream, test::FakeOwner& owner, uint8_t mode, const std::function<bool()>& eachTick) {
  bool seekAsked = false;
  size_t handed = 0, lastSeen = 0;
  int32_t idle = 0;
  for (int32_t tick = 0; tick < kTicks && !finished(owner) && idle < kIdleTicks; ++tick) {
    const bool fed = eachTick ? eachTick() : false;
    stream.service();
    owner.tick();
    handed += owner.played.size() + owner.data.size();
    owner.played.clear();
    owner.data.clear();
    if ((mode & 0x08) && !seekAsked && owner.count(test::kStart) > 0) {
      stream.requestSeek(int32_t(mode >> 4) * 250);
      seekAsked = true;
    }
    // A stream that neither reports, hands on nor takes bytes for a while
    // has nothing more to do with this input.
    const size_t seen =
        handed + owner.buffer.size() + owner.statuses.size() + size_t(stream.availableLength());
    idle = fed || seen != lastSeen ? 0 : idle + 1;
    lastSeen = seen;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static test::ScratchFolder folder("plumo_filestream_fuzz_");
  gFolder = &folder;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  const std::vector<uint8_t> bytes(data + 1, data + size);
  test::FakeOwner owner(gFolder->path.string());
  owner.limit = 16;
  owner.playPerTick = 4;
  owner.amf3 = (mode & 0x04) != 0;
  if ((mode & 3) == 0) {
    const std::string file = gFolder->file("input");
    test::writeBytes(file, bytes);
    FileStream stream(owner, 10);
    stream.play(test::urlOf("file://" + file));
    serve(stream, owner, mode, {});
    return 0;
  }
  // A download: the loader hands the pieces on as they arrive.
  owner.refuseTempFiles = (mode & 3) == 1;
  FileStream stream(owner, 10);
  stream.play(test::urlOf("http://media.invalid/clip.flv"));
  test::FakeSeams fakes;
  MovieSeams seams = fakes.seams();
  test::FeedingSeam feeding(stream);
  seams.stream = &feeding;
  auto* loader = new NetStreamFileLoader(seams);
  loader->setExpectedLength((mode & 3) == 3 ? int32_t(bytes.size()) : 0);
  size_t at = 0;
  bool ended = false;
  serve(stream, owner, mode, [&] {
    if (at < bytes.size()) {
      const size_t n = std::min<size_t>(bytes.size() - at, 1 + (at * 7919 + mode) % 3000);
      loader->pushData(bytes.data() + at, int32_t(n));
      at += n;
      return true;
    }
    if (ended) return false;
    loader->streamDone(true, 10);
    ended = true;
    return true;
  });
  loader->destroy();
  return 0;
}
