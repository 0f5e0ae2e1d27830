// A 64 MB load through a platform URL stream, from a local file (the reader
// thread, four blocks in flight) and from a python3 server on 127.0.0.1
// over the host URL connection, each beside curl's command line fetching
// the same URL into /dev/null (process start included, which favours the
// stream).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "bench/BenchRuntime.h"
#include "bench/RatioReporter.h"
#include "player/url/PlatformTransfer.h"
#include "player/url/tests/PosixTestFiles.h"
#include "player/url/tests/URLStreamFakes.h"
#include "platform/curl/HostURLConnection.h"
#include "platform/curl/tests/LoopbackServer.h"
#include "platform/threads/PlatformThread.h"

namespace {

// One shared Rig supplies the file, the loopback server and the stream's surroundings, and curl is
// given the same URLs. Rig::load drives a stream to its end on the calling thread by alternating
// wake-ups and message processing, then waits for the worker before it reaps. The two measure
// functions hold the timed loops and turn rounds into bytes per second.
constexpr size_t kSize = size_t(64) << 20;

struct Rig {
  Rig() {
    roads.files = &files;
    roads.connection = &connection;
    file = std::filesystem::temp_directory_path() / ("plumo-url-bench-" + std::to_string(getpid()));
    std::ofstream out(file, std::ios::binary);
    std::string block(1 << 20, 'x');
    // 64 blocks of 1 MiB give exactly kSize. The stream closes as the constructor ends, so the
    // file is complete before any load.
    for (size_t written = 0; written < kSize; written += block.size()) out << block;
  }
  ~Rig() { std::filesystem::remove(file); }

  // One load to its end; the bytes delivered.
  int64_t load(const std::string& url) {
    // The host serves every load, so its record and byte count start afresh; otherwise the second
    // load would return the sum of two.
    host.journal.clear();
    host.delivered = 0;
    auto* stream =
        new net::PlatformURLStream(runtime.gc, manager, nullptr, host, net::makePlatformTransfer(roads));
    net::URLStreamRequest request;
    request.location.resolve(url.c_str(), nullptr, false);
    stream->open(request);
    stream->startLoad();
    while (!stream->closed()) {
      wakeUp.takeWakeUps(50);
      manager.processMessages(1000);
    }
    while (!stream->workerFinished()) platform::sleepMilliseconds(1);
    // Reaping waits for both conditions, the stream closed and its worker finished, so no worker
    // is still running then. The stream pointer is not used afterwards.
    manager.reapClosedTargets(nullptr);
    return host.delivered;
  }

  bench::Runtime runtime;
  player::EventFdWakeUp wakeUp;
  // Members are built in the order declared, so wakeUp has to stay above the manager that takes
  // it.
  player::ASyncManager manager{wakeUp};
  net::test::FakeStreamHost host;
  net::test::PosixTestFiles files;
  platform::curl::HostURLConnection connection;
  net::PlatformURLRoads roads;
  std::filesystem::path file;
  platform::curl::test::LoopbackServer server{PLUMO_LOOPBACK_SERVER, "serve"};
};

// The first caller pays for writing the file and starting the server. The URL helpers call this
// before a timed loop begins, which keeps that cost out of the results.
Rig& rig() {
  static Rig* made = new Rig();
  return *made;
}

std::string fileUrl() { return "file://" + rig().file.string(); }
// The path carries the size in bytes, 67108864, the same count that measureStream expects back.
std::string httpUrl() { return rig().server.url("/bytes/" + std::to_string(kSize)); }

void measureStream(benchmark::State& state, const std::string& url) {
  for (auto _ : state) {
    // Comparing the count keeps a load that broke off early from passing as a fast one.
    if (rig().load(url) != int64_t(kSize)) state.SkipWithError("short load");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void measureCurl(benchmark::State& state, const std::string& url) {
  // The quotes make the shell pass the URL to curl as one argument.
  const std::string command = "curl -s -o /dev/null '" + url + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}

void BM_FileStream(benchmark::State& state) { measureStream(state, fileUrl()); }
void BM_CurlFile(benchmark::State& state) { measureCurl(state, fileUrl()); }
void BM_HttpStream(benchmark::State& state) { measureStream(state, httpUrl()); }
void BM_CurlHttp(benchmark::State& state) { measureCurl(state, httpUrl()); }

// Wall-clock time is needed in all four: much of the work happens in a reader thread, a server or
// a child process, which the main thread's CPU time would miss.
BENCHMARK(BM_FileStream)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HttpStream)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlHttp)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithRatios(argc, argv, "URL stream time over curl's command line:",
                              {{"BM_FileStream", "BM_CurlFile"}, {"BM_HttpStream", "BM_CurlHttp"}});
}
