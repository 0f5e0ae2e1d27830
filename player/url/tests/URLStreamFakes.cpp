/*
 * Replays recorded or synthetic HTTP responses into a URL stream and records what the stream asks
 * of its host and its download sink. loadRecording and bareBody build Recordings,
 * ScriptedTransfer::play turns them into transfer notices on the stream, and the stream's calls on
 * FakeStreamHost end up as journal lines that tests compare as text. All of this runs
 * synchronously inside start, so a test can check the journal as soon as startLoad returns. The
 * stopped flag links the two directions: the stream sets it through stop or a refused resume, and
 * play looks at it between notices.
 */
#include "player/url/tests/URLStreamFakes.h"

#include <strings.h>

#include <cstring>

namespace net::test {

// Binary mode keeps the CR LF pairs that loadRecording searches for. A file that can't be opened
// gives an empty vector, not an error.
std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Recording loadRecording(const std::string& name) {
  std::string path = PLUMO_URL_RESPONSES;
  path += "/" + name + ".http";
  const std::vector<uint8_t> raw = readFile(path);
  const std::string text(raw.begin(), raw.end());
  Recording recording;
  const size_t headEnd = text.find("\r\n\r\n");
  // Without a blank line there is no complete header block, so a missing or empty file comes back
  // as a default Recording: status 0 and no pieces.
  if (headEnd == std::string::npos) return recording;
  const size_t statusEnd = text.find("\r\n");
  // Takes the three digits after the first space: "HTTP/1.0 302 Found" gives 302.
  recording.status = uint32_t(std::stoul(text.substr(text.find(' ') + 1, 3)));
  // The block starts after the status line and keeps the CR LF of its last header. The loop below
  // relies on that: each line it looks for is terminated, and at ends exactly at size().
  recording.headers = text.substr(statusEnd + 2, headEnd + 2 - (statusEnd + 2));
  bool chunked = false;
  for (size_t at = 0; at < recording.headers.size();) {
    const size_t end = recording.headers.find("\r\n", at);
    const std::string line = recording.headers.substr(at, end - at);
    at = end + 2;
    const size_t colon = line.find(':');
    const std::string name = line.substr(0, colon);
    // Skips the colon and exactly one space, so headers must be recorded as "Name: value".
    const std::string value = line.substr(colon + 2);
    if (strcasecmp(name.c_str(), "Location") == 0) recording.location = value;
    if (strcasecmp(name.c_str(), "Content-Length") == 0) {
      recording.hasLength = true;
      recording.length = std::stoull(value);
    }
    // The name is compared without regard to case, but the value must be exactly "chunked".
    if (strcasecmp(name.c_str(), "Transfer-Encoding") == 0) chunked = value == "chunked";
  }
  const std::string body = text.substr(headEnd + 4);
  if (!chunked) {
    // An empty body adds no piece, so play then announces a total and finishes without any data
    // notice.
    if (!body.empty()) recording.pieces.emplace_back(body.begin(), body.end());
    return recording;
  }
  for (size_t at = 0; at < body.size();) {
    const size_t lineEnd = body.find("\r\n", at);
    // The chunk size is hexadecimal: "10" means 16 bytes. For "3", CR LF, "a=1", CR LF at offset
    // 0, lineEnd is 1, the piece covers offsets 3 to 6, and at moves to 1 + 2 + 3 + 2 = 8, the
    // next size line.
    const size_t size = std::stoul(body.substr(at, lineEnd - at), nullptr, 16);
    if (size == 0) break;
    recording.pieces.emplace_back(body.begin() + long(lineEnd + 2), body.begin() + long(lineEnd + 2 + size));
    at = lineEnd + 2 + size + 2;
  }
  return recording;
}

// Cuts the bytes into pieces of pieceSize with a shorter last one: 23 bytes by 11 give 11, 11 and
// 1. pieceSize must be above zero, or at would never advance.
Recording bareBody(std::vector<uint8_t> bytes, size_t pieceSize) {
  Recording recording;
  recording.hasLength = true;
  recording.length = bytes.size();
  for (size_t at = 0; at < bytes.size(); at += pieceSize)
    recording.pieces.emplace_back(bytes.begin() + long(at),
                                  bytes.begin() + long(std::min(bytes.size(), at + pieceSize)));
  return recording;
}

void ScriptedTransfer::start(PlatformURLStream& stream) {
  // A stream that refuses the open gets no status, data or finish from here; ending the load is
  // its own work.
  if (!stream.transferOpened()) return;
  play(stream);
}

void ScriptedTransfer::resume(PlatformURLStream&, bool goOn) {
  waiting = false;
  if (!goOn) stopped = true;
  // The stream follows the redirect: the next recording plays from the
  // test (playNext), since resume may run inside a notification.
}

void ScriptedTransfer::play(PlatformURLStream& stream) {
  // One loop both plays an answer and follows redirects. If the script runs out after a redirect,
  // it ends without transferFinished, which leaves the stream open for a test to inspect.
  while (m_next < m_script.size() && !stopped && !stream.closed()) {
    const Recording& response = m_script[m_next++];
    stream.transferStatus(response.status, response.status ? response.headers.c_str() : nullptr);
    // A 3xx response without a Location is played like an ordinary answer, body included.
    if (response.status >= 300 && response.status < 400 && !response.location.empty()) {
      if (!stream.transferRedirect(response.location.c_str(), int32_t(response.status))) return;
      continue;  // the body of the redirect is not the answer; held until decided
    }
    // An unknown length is announced as 0, a lying one clamped to 32 bits.
    stream.transferTotal(response.length > UINT32_MAX ? UINT32_MAX : uint32_t(response.length));
    for (const std::vector<uint8_t>& piece : response.pieces) {
      // Checked before each piece because the previous notice may have closed the stream or
      // stopped the transfer; in that case no finish is sent either.
      if (stopped || stream.closed()) return;
      stream.transferData(piece);
    }
    // Sent whatever the status was, so a 404 recording also finishes normally here and it is up to
    // the stream to treat it as a failure.
    stream.transferFinished();
    return;
  }
}

std::string FakeStreamHost::joined(const char* prefix) const {
  std::string out;
  for (const std::string& line : journal) {
    // rfind with position 0 matches only at the start of the line: "data" picks "data a=1 (3)" but
    // not "make data". The empty prefix picks every line.
    if (line.rfind(prefix, 0) != 0) continue;
    if (!out.empty()) out += "; ";
    out += line;
  }
  return out;
}

bool FakeStreamHost::has(const std::string& line) const {
  for (const std::string& entry : journal)
    if (entry == line) return true;
  return false;
}

bool FakeStreamHost::rootLocation(UrlResolution& out) {
  out.resolve(root.c_str(), nullptr, false);
  return true;
}

void FakeStreamHost::notifyDebuggerOfLoad(const char* url, const char*, int32_t code) {
  journal.push_back("debugger load " + std::string(url) + " " + std::to_string(code));
}

player::ScriptPlayer* FakeStreamHost::makeMovie(URLStream& stream, const MovieTargetRequest& request) {
  // Runs before the journal line is written and before the new FakeMovie exists, so the callback
  // sees the host as it was before this movie.
  if (whileMaking) whileMaking(stream);
  // In player::LoaderKind's order.
  static const char* const kNames[] = {"debug-info", "root",   "stream-file", "application0", "application1",
                                       "data",       "policy", "level",       "clip"};
  std::string line =
      std::string("make ") + (request.findOrCreateLevel ? "ordinary-level" : kNames[int(request.kind)]);
  if (request.kind == player::LoaderKind::kLevelMovie || request.findOrCreateLevel)
    line += " " + std::to_string(request.level);
  if (request.targetPath) line += std::string(" ") + request.targetPath;
  journal.push_back(line);
  // Growing the vector may move the FakeMovies, so references from fake() or back() do not survive
  // this. The ScriptPlayer pointers do, since they encode an index and not an address.
  movies.emplace_back();
  return movieOf(movies.size() - 1);
}

void FakeStreamHost::prepareMovie(player::ScriptPlayer* movie, const MoviePreparation& preparation) {
  // A null c_str is stored as an empty text, because a std::string can't be assigned from null.
  fake(movie).url = preparation.url->m_url.c_str() ? preparation.url->m_url.c_str() : "";
  journal.push_back("prepare " + fake(movie).url + (preparation.fromCache ? " cached" : "") + " base '" +
                    preparation.baseUrlText + "'" + (preparation.rootSecurityContext ? " root-context" : ""));
}

bool FakeStreamHost::attachStreamMovie(URLStream& stream) {
  journal.push_back("attach");
  // The movie is made before the answer is given, so even a refused attach leaves "attach; make
  // ...; prepare ..." in the journal.
  stream.ensureTargetMovie();
  return attachAnswer;
}

void FakeStreamHost::onStreamTotalBytes(URLStream&, uint32_t bytes) {
  total = bytes;
  journal.push_back("total " + std::to_string(bytes));
}

void FakeStreamHost::deliverStreamData(URLStream&, std::span<const uint8_t> bytes) {
  delivered += int64_t(bytes.size());
  // Only the address is kept, for comparison; the bytes belong to the caller and may be gone after
  // the call.
  lastData = bytes.data();
  journal.push_back("data " + std::string(bytes.begin(), bytes.end()).substr(0, 16) + " (" +
                    std::to_string(bytes.size()) + ")");
}

bool FakeStreamHost::movieFailed(player::ScriptPlayer* movie) const {
  return const_cast<FakeStreamHost*>(this)->fake(movie).failed;
}

bool FakeStreamHost::movieAwaitsDataDecision(player::ScriptPlayer* movie) const {
  return const_cast<FakeStreamHost*>(this)->fake(movie).awaitsDecision;
}

// The pointer holds until this movie's url changes or another movie is added.
const char* FakeStreamHost::movieUrlText(player::ScriptPlayer* movie) const {
  return const_cast<FakeStreamHost*>(this)->fake(movie).url.c_str();
}

void FakeStreamHost::setMovieCurrentUrl(player::ScriptPlayer* movie, const UrlResolution& url) {
  fake(movie).url = url.m_url.c_str();
  journal.push_back("movie url " + fake(movie).url);
}

void FakeStreamHost::recomputeMovieSecurity(player::ScriptPlayer*, const UrlResolution& url) {
  journal.push_back(std::string("recompute ") + url.m_url.c_str());
}

void FakeStreamHost::movieSecurityDecided(player::ScriptPlayer*, bool allowed) {
  journal.push_back(std::string("movie decided ") + (allowed ? "yes" : "no"));
}

player::ScriptPlayer* FakeStreamHost::resolveMovieHandle(uintptr_t handle) {
  auto* movie = reinterpret_cast<player::ScriptPlayer*>(handle);
  // A dead movie keeps its slot, so the indexes of the others stay right. The handle must be one
  // that movieOf produced.
  return fake(movie).alive ? movie : nullptr;
}

uintptr_t FakeStreamHost::findTargetObject(const char* path, player::SecurityContext*) {
  journal.push_back(std::string("find ") + path);
  // The same object for any path. Journal lines show it in decimal as 85, which tells a path
  // target from the 119 of movieTimelineObject.
  return 0x55;
}

int32_t FakeStreamHost::movieKindCode(player::ScriptPlayer* movie) const {
  return const_cast<FakeStreamHost*>(this)->fake(movie).kindCode;
}

void FakeStreamHost::handLoaderToMovie(player::ScriptPlayer*, MovieClipLoader* loader, uintptr_t) {
  // Takes ownership; the loader lives as long as the host and can still be examined after the
  // stream has let go of it.
  handedLoaders.emplace_back(loader);
  journal.push_back("loader handed");
}

void FakeStreamHost::callListener(uintptr_t, const char* method, uintptr_t timeline,
                                  std::span<const ClassicArgument> arguments) {
  std::string line = std::string(method) + "(" + std::to_string(timeline);
  for (const ClassicArgument& argument : arguments) {
    line += ", ";
    // Numbers are cut to integers, so 200.0 is written as "200".
    line += argument.text ? argument.text : std::to_string(int64_t(argument.number));
  }
  journal.push_back(line + ")");
}

int32_t FakeStreamHost::movieTargetObjectKind(player::ScriptPlayer* movie) const {
  return const_cast<FakeStreamHost*>(this)->fake(movie).targetObjectKind;
}

void FakeStreamHost::callTargetHandler(player::ScriptPlayer*, const char* name,
                                       const ClassicArgument* argument) {
  journal.push_back(std::string(name) + "(" +
                    (argument ? std::to_string(int64_t(argument->number)) : "undefined") + ")");
}

bool FakeStreamHost::reportLoaderRefusal(player::ScriptPlayer* movie, int32_t errorId, const char* reason) {
  // False without a journal line means that no script loader took the refusal, so the caller can
  // try other ways to report it.
  if (!fake(movie).linkedToScriptLoader) return false;
  journal.push_back("security error " + std::to_string(errorId) + " " + (reason ? reason : ""));
  return true;
}

bool FakeStreamHost::reportConnectionStatus(player::ScriptPlayer*, const char* level, const char* code) {
  journal.push_back(std::string("connection ") + level + " " + code);
  return true;
}

void FakeStreamHost::checkUrlStreamSecurity(std::unique_ptr<StreamDecision> decision) {
  journal.push_back(std::string("decide ") + decision->url.c_str());
  if (verdict == Verdict::kKeep) {
    decisions.push_back(std::move(decision));
    return;
  }
  // With kAllow or kRefuse the decision completes inside this call, while the stream that asked is
  // still on the stack, and is destroyed on return.
  decision->complete(verdict == Verdict::kAllow);
}

std::unique_ptr<DownloadWriter> FolderSink::createWriter() {
  struct FileWriter : DownloadWriter {
    explicit FileWriter(const std::filesystem::path& path) : out(path, std::ios::binary | std::ios::trunc) {}
    bool write(std::span<const uint8_t> bytes) override {
      out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
      // Also false when the file could not be opened, since a stream that failed to open stays
      // failed.
      return bool(out);
    }
    void close() override { out.close(); }
    std::ofstream out;
  };
  ++writers;
  return std::make_unique<FileWriter>(temporary());
}

bool FolderSink::commitFile(const char* destinationPath, const char* url, const char*) {
  committedUrl = url;
  std::error_code error;
  // The error_code overload makes a failed rename a false result instead of an exception.
  // committedUrl is set by then, so it shows that a commit was tried, not that it succeeded.
  std::filesystem::rename(temporary(), m_folder / destinationPath, error);
  return !error;
}

void FolderSink::discardFile() {
  ++discards;
  // Removing a file that isn't there is no error, so a discard may come before anything was
  // written.
  std::filesystem::remove(temporary());
}

}  // namespace net::test
