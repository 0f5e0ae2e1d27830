// Test doubles of the URL streams' seams: a host that writes every call into
// a journal, the scripted transfer that replays responses recorded from
// python3's http.server (responses/record_responses.py), and a download sink
// over a temporary folder.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "player/url/DownloadURLStream.h"
#include "player/url/PlatformURLStream.h"

namespace net::test {

std::vector<uint8_t> readFile(const std::string& path);

// One recorded response, parsed: status (0 for a bare body), header block
// (CR LF lines), Location, announced length, and the body as it arrived (one
// piece per chunk of a chunked body).
struct Recording {
  uint32_t status = 0;
  std::string headers;
  // Empty unless a Location header was read; play treats a 3xx response as a redirect only when
  // this is set.
  std::string location;
  bool hasLength = false;
  // Kept in 64 bits so that a length beyond 32 bits reaches play intact and is clamped there. It
  // stays 0 when no length was announced.
  uint64_t length = 0;
  // Each piece becomes one transferData call, so chunk borders are visible to the stream as
  // separate arrivals.
  std::vector<std::vector<uint8_t>> pieces;
};
Recording loadRecording(const std::string& name);  // responses/NAME.http
// Leaves status at 0, for which play passes null headers, as for a source that speaks no HTTP.
Recording bareBody(std::vector<uint8_t> bytes, size_t pieceSize);

// Replays recordings one after another: a redirect goes on with the next.
class ScriptedTransfer : public URLTransfer {
 public:
  explicit ScriptedTransfer(std::vector<Recording> script) : m_script(std::move(script)) {}
  void start(PlatformURLStream& stream) override;
  void resume(PlatformURLStream& stream, bool goOn) override;
  // Only raises the flag, so the stream may call it from inside a notice; play sees it once that
  // notice returns.
  void stop() override { stopped = true; }

  // Never goes back to false: once stopped, a transfer plays nothing more.
  bool stopped = false;
  bool waiting = false;  // a redirect waits for resume

 private:
  void play(PlatformURLStream& stream);
  std::vector<Recording> m_script;
  // Index of the next recording to play. It only moves forward, so no recording is played twice.
  size_t m_next = 0;
};

// A movie of the fake host.
struct FakeMovie {
  bool failed = false;
  // Read by movieAwaitsDataDecision. Tests set it after the movie is made, since the entry doesn't
  // exist earlier.
  bool awaitsDecision = false;
  bool completionPending = false;
  int32_t kindCode = 1;
  int32_t targetObjectKind = 0;
  // Set by prepareMovie and replaced by setMovieCurrentUrl, as after a redirect; movieUrlText
  // reads it.
  std::string url;
  // Cleared by a test to make resolveMovieHandle answer null, as if the movie had been destroyed.
  bool alive = true;
  bool linkedToScriptLoader = false;
};

class FakeStreamHost : public URLStreamHost {
 public:
  // The journal, one line a call.
  std::vector<std::string> journal;
  // Runs while a stream's movie is made (a player reset runs there).
  std::function<void(URLStream&)> whileMaking;
  std::string joined(const char* prefix = "") const;
  bool has(const std::string& line) const;

  int32_t compatibility = 668;
  int32_t version = 10;
  bool quit = false;
  bool shutdown = false;
  // What attachStreamMovie returns; false makes the stream's open fail after the movie was made.
  bool attachAnswer = true;
  std::string baseUrl;
  std::string root = "http://root.test/movies/";
  bool forbidLocalRedirect = true;
  // Decisions: kept for the test to complete, or answered at once.
  enum class Verdict { kKeep, kAllow, kRefuse } verdict = Verdict::kKeep;
  std::vector<std::unique_ptr<StreamDecision>> decisions;
  // Grows only. A movie's index is its identity, so erasing an entry would make the later pointers
  // name the wrong movie.
  std::vector<FakeMovie> movies;
  // Counted retains minus counted releases; 0 at the end means that they balance.
  int retained = 0;

  player::ScriptPlayer* movieOf(size_t index) {
    // Index 0 gives 0x1000 and index 1 gives 0x2000. The + 1 keeps the first movie from being a
    // null pointer.
    return reinterpret_cast<player::ScriptPlayer*>(0x1000 * (index + 1));
  }
  FakeMovie& fake(player::ScriptPlayer* movie) {
    // The reverse of movieOf: 0x2000 / 0x1000 - 1 = 1. There is no bounds check, so null or a
    // pointer from elsewhere must not be passed.
    return movies[reinterpret_cast<uintptr_t>(movie) / 0x1000 - 1];
  }

  bool quitRequested() const override { return quit; }
  bool shuttingDown() const override { return shutdown; }
  int32_t compatibilityLevel() const override { return compatibility; }
  int32_t effectiveMovieVersion() const override { return version; }
  void resolveUrl(UrlResolution& out, const char* text, player::SecurityContext*) override {
    out.resolve(text, nullptr, false);
  }
  bool rootLocation(UrlResolution& out) override;
  bool hasBaseUrl() const override { return !baseUrl.empty(); }
  const char* baseUrlText() const override { return baseUrl.c_str(); }
  bool localRedirectForbidden() const override { return forbidLocalRedirect; }
  bool restrictsNonApplicationContent(player::SecurityContext*) const override { return false; }
  void notifyDebuggerOfLoad(const char* url, const char*, int32_t code) override;
  void beginSample(const char* label) override { journal.push_back(std::string("sample ") + label); }

  player::ScriptPlayer* makeMovie(URLStream& stream, const MovieTargetRequest& request) override;
  void prepareMovie(player::ScriptPlayer* movie, const MoviePreparation& preparation) override;
  bool attachStreamMovie(URLStream&) override;
  void onStreamTotalBytes(URLStream&, uint32_t total) override;
  void deliverStreamData(URLStream&, std::span<const uint8_t> bytes) override;
  void onStreamComplete(URLStream&) override { journal.push_back("complete"); }
  void onStreamFailed(URLStream&) override { journal.push_back("failed"); }
  bool movieFailed(player::ScriptPlayer* movie) const override;
  bool movieAwaitsDataDecision(player::ScriptPlayer* movie) const override;
  void setMovieCompletionPending(player::ScriptPlayer* movie) override {
    fake(movie).completionPending = true;
  }
  void setMovieResponseHeaders(player::ScriptPlayer*, const HttpHeaders&) override {
    journal.push_back("movie headers");
  }
  const char* movieUrlText(player::ScriptPlayer* movie) const override;
  void setMovieCurrentUrl(player::ScriptPlayer*, const UrlResolution& url) override;
  void recomputeMovieSecurity(player::ScriptPlayer*, const UrlResolution& url) override;
  void movieSecurityDecided(player::ScriptPlayer*, bool allowed) override;
  // The handle is the pointer's own number, which resolveMovieHandle casts back.
  uintptr_t movieHandle(player::ScriptPlayer* movie) override { return reinterpret_cast<uintptr_t>(movie); }
  player::ScriptPlayer* resolveMovieHandle(uintptr_t handle) override;
  void releaseMovieHandle(uintptr_t) override {}
  void discardLoaderMovie(player::ScriptPlayer*) override {}

  // The bool adds 1 or 0, so targets that aren't counted leave the balance alone.
  void retainTarget(uintptr_t, bool counted) override { retained += counted; }
  void releaseTarget(uintptr_t, bool counted) override { retained -= counted; }
  bool targetAlive(uintptr_t) const override { return true; }
  uintptr_t findTargetObject(const char* path, player::SecurityContext*) override;
  // Appears in the journal in decimal, as the 119 in "onLoadStart(119)".
  uintptr_t movieTimelineObject(player::ScriptPlayer*) override { return 0x77; }
  int32_t movieKindCode(player::ScriptPlayer* movie) const override;
  // A movie reports -1 as its total whatever was announced, while a target reports the stored
  // total. delivered sums the bytes of all streams of this host and isn't reset between them.
  ByteCounts movieByteCounts(player::ScriptPlayer*) const override { return {delivered, -1}; }
  ByteCounts targetByteCounts(uintptr_t) const override { return {delivered, total}; }
  void handLoaderToMovie(player::ScriptPlayer*, MovieClipLoader* loader, uintptr_t) override;
  void callListener(uintptr_t listener, const char* method, uintptr_t timeline,
                    std::span<const ClassicArgument> arguments) override;
  int32_t movieTargetObjectKind(player::ScriptPlayer* movie) const override;
  void callTargetHandler(player::ScriptPlayer*, const char* name, const ClassicArgument* argument) override;
  bool reportLoaderRefusal(player::ScriptPlayer* movie, int32_t errorId, const char* reason) override;
  bool reportConnectionStatus(player::ScriptPlayer*, const char* level, const char* code) override;

  void checkUrlStreamSecurity(std::unique_ptr<StreamDecision> decision) override;
  // No redirect ever counts as staying on the same domain, so tests always take the stricter path.
  bool isSameDomainRedirect(const char*, const char*) override { return false; }
  void runInSecurityContext(player::SecurityContext*, const std::function<void()>& work) override { work(); }

  int64_t delivered = 0;
  // Wider than the uint32_t it is given, so -1 for "nothing announced" can't be mistaken for a
  // total clamped to 4294967295.
  int64_t total = -1;
  const uint8_t* lastData = nullptr;  // where the last block delivered began
  std::vector<std::unique_ptr<MovieClipLoader>> handedLoaders;
};

// A sink that writes into a temporary file of its folder and renames it
// into place on commit.
class FolderSink : public DownloadSink {
 public:
  explicit FolderSink(std::filesystem::path folder) : m_folder(std::move(folder)) {}
  std::unique_ptr<DownloadWriter> createWriter() override;
  bool commitFile(const char* destinationPath, const char* url, const char* requesterUrl) override;
  void discardFile() override;
  // One fixed name, so a sink serves one download at a time. DownloadTest::leftovers spells the
  // same name and has to change with it.
  std::filesystem::path temporary() const { return m_folder / "download.part"; }

  int writers = 0;
  int discards = 0;
  std::string committedUrl;

 private:
  std::filesystem::path m_folder;
};

class RecordingTransferRecord : public FileTransferRecord {
 public:
  void notify(int32_t event, int32_t code) override {
    // The code is written only for errors: an error reads like "4 -7", any other event is just its
    // number.
    events.push_back(std::to_string(event) + (event == kError ? " " + std::to_string(code) : ""));
    if (event == kError) hasFailed = true;
  }
  void update() override { events.push_back("update"); }
  void setProgress(uint32_t loaded, uint32_t total) override {
    // Kept apart from events, so tests can check the order of events without counting progress
    // calls.
    progress.push_back(std::to_string(loaded) + "/" + std::to_string(total));
  }
  bool failed() const override { return hasFailed; }
  player::SecurityContext* requester() const override { return requesterContext; }
  void retainOwner() override { ++owners; }
  void releaseOwner() override { --owners; }

  std::vector<std::string> events;
  std::vector<std::string> progress;
  bool hasFailed = false;
  player::SecurityContext* requesterContext = nullptr;
  // Retains minus releases: 1 while a download is open, 0 once it has ended.
  int owners = 0;
};

}  // namespace net::test
