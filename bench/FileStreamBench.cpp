// Byte-wise writeByte and readByte of a synchronous file stream over 16 MiB
// against a plain loop that writes and reads the same bytes one at a time
// through a 4096-byte buffer with pwrite and pread. The stream's block
// buffer should keep it within a small factor of the plain loop (the
// ratios printed at the end; below 1 the stream is faster).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "bench/RatioReporter.h"
#include "binding/filesystem/FileStream.h"
#include "services/files/ZVFileManager.h"

namespace {

constexpr uint64_t kBytes = uint64_t(16) << 20;

struct NoWakeUp : player::ASyncHost {
  void wakeMainThreadForMessages(player::NetworkASync*) override {}
};

// A container in a fresh temporary folder, the queue the streams register
// with and the path of the benchmark's file.
struct BenchFiles : velmora::FileStreamHost {
  BenchFiles() : root(makeRoot()), files(services::FileContainer::at(root, root)), path(root + "/bytes") {}
  ~BenchFiles() {
    queue.closeAllTargets();
    queue.reapClosedTargets(nullptr);
    unlink(path.c_str());
  }
  static std::string makeRoot() {
    std::string pattern = "/tmp/plumo-file-stream-bench-XXXXXX";
    return mkdtemp(pattern.data()) ? pattern : "/tmp";
  }
  bool filePath(velmora::ScriptObject*, player::PlumoFileString& out) override {
    out = player::PlumoFileString(path.c_str());
    return true;
  }
  CoreFileManager& fileManager() override { return files; }
  platform::FileManagerFactory& workerFileManagers() override { return workerFiles; }
  player::ASyncManager& messageQueue() override { return queue; }

  std::string root;
  services::ZVFileManager files;
  services::ZVFileManagerFactory workerFiles{services::FileContainer::at(root, root)};
  NoWakeUp wakeUp;
  player::ASyncManager queue{wakeUp};
  std::string path;
};

// Opens a stream without an owner (nothing here fails, so no error is raised).
velmora::FileStreamSync* openStream(BenchFiles& host, uint32_t flags) {
  auto* stream = new velmora::FileStreamSync(host, nullptr, flags);
  player::PlumoFileString path(host.path.c_str());
  stream->open(path);
  return stream;
}

void BM_FileStreamBytewise(benchmark::State& state) {
  BenchFiles host;
  using S = velmora::FileStream;
  for (auto _ : state) {
    velmora::FileStreamSync* out = openStream(host, S::kWrite | S::kCreate | S::kTruncate);
    for (uint64_t i = 0; i < kBytes; ++i) out->writeU8(uint32_t(i));
    out->closeStream();
    velmora::FileStreamSync* in = openStream(host, S::kRead);
    uint32_t sum = 0;
    for (uint64_t i = 0; i < kBytes; ++i) sum += in->readU8();
    benchmark::DoNotOptimize(sum);
    in->closeStream();
    host.queue.reapClosedTargets(nullptr);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(2 * kBytes));
}

void BM_PlainBlockLoop(benchmark::State& state) {
  BenchFiles host;
  uint8_t block[4096];
  for (auto _ : state) {
    int fd = open(host.path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    uint32_t used = 0;
    off_t at = 0;
    for (uint64_t i = 0; i < kBytes; ++i) {
      block[used++] = uint8_t(i);
      if (used == sizeof block) {
        if (pwrite(fd, block, used, at) != ssize_t(used)) state.SkipWithError("pwrite failed");
        at += used;
        used = 0;
      }
    }
    if (used && pwrite(fd, block, used, at) != ssize_t(used)) state.SkipWithError("pwrite failed");
    uint32_t sum = 0;
    uint32_t have = 0;
    used = 0;
    at = 0;
    for (uint64_t i = 0; i < kBytes; ++i) {
      if (used == have) {
        have = uint32_t(pread(fd, block, sizeof block, at));
        at += have;
        used = 0;
      }
      sum += block[used++];
    }
    benchmark::DoNotOptimize(sum);
    close(fd);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(2 * kBytes));
}

BENCHMARK(BM_FileStreamBytewise)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainBlockLoop)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter(
      "File stream byte-wise time over a plain 4096-byte pwrite/pread loop (16 MiB):",
      {{"BM_FileStreamBytewise", "BM_PlainBlockLoop"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
