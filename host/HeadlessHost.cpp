// The headless host: checks the movie and the output folder, plays the movie
// through the headless host player and writes each rendered frame as a PNG.
#include "host/HeadlessHost.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <vector>

#include "app/AppBlock.h"
#include "app/movie/embedded/EmbeddedMovie.h"
#include "host/HeadlessHostPlayer.h"
#include "host/ScriptedFileChooser.h"
#include "media/image/PNGWriter.h"
#include "player/core/CorePlayer.h"
#include "player/movie/ScriptPlayer.h"
#include "render/raster/Canvas.h"

namespace plumohost {

namespace {

// How the reports name the movie the program embeds.
constexpr char kEmbeddedMovieName[] = "the application movie";

// The most a movie file may hold: the player counts a movie's bytes in 32
// bits.
constexpr size_t kMaxMovieBytes = INT32_MAX;

// The whole file, or false with the reason: a folder, a file that cannot be
// opened, a read that fails or a file beyond kMaxMovieBytes is refused here,
// never by an exception. Reading stops early at bytes that cannot begin a
// movie (the caller refuses them), so an endless device ends too.
bool readMovie(const std::string& path, std::vector<uint8_t>* bytes, std::string* why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = std::strerror(errno);
    return false;
  }
  auto refuse = [&](const char* reason) {
    *why = reason;
    ::close(fd);
    return false;
  };
  struct stat status {};
  if (::fstat(fd, &status) != 0) return refuse(std::strerror(errno));
  if (S_ISDIR(status.st_mode)) return refuse(std::strerror(EISDIR));
  uint8_t buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return refuse(std::strerror(errno));
    if (got == 0) break;
    if (bytes->size() + size_t(got) > kMaxMovieBytes) return refuse("larger than a movie can be");
    bytes->insert(bytes->end(), buffer, buffer + got);
    if (bytes->size() >= 3 && !player::isMovieSignature(bytes->data(), 3)) break;
  }
  ::close(fd);
  return true;
}

bool makeWritableFolder(const std::string& folder) {
  std::error_code failed;
  std::filesystem::create_directories(folder, failed);
  if (!std::filesystem::is_directory(folder, failed)) return false;
  const std::string probe = folder + "/.plumo-probe";
  FILE* file = fopen(probe.c_str(), "wb");
  if (!file) return false;
  fclose(file);
  std::filesystem::remove(probe, failed);
  return true;
}

// Plays and writes the frames; the application's exit ends the run with
// its code.
int32_t playFrames(const HeadlessOptions& options, host::HeadlessHostPlayer& player, HeadlessRuntime& runtime,
                   const std::string& name, std::string* error) {
  auto refuse = [&](const std::string& why) {
    *error = why;
    return int32_t(kExitRefused);
  };
  const int32_t wanted = options.frames > 0 ? options.frames : player.frameCount();
  if (wanted <= 0) return refuse(name + " has no frames");
  // A movie that stops rendering must not hold the loop for ever.
  const int64_t tickLimit = int64_t(wanted) * 4 + 100;
  int32_t written = 0;
  FrameWriter frames(options.outDirectory);
  while (written < wanted && !runtime.applicationExitCode() && player.playFrame(tickLimit - player.ticks())) {
    if (!frames.write(*player.frame(), written + 1, player.takeFrameRedrawn(), error)) return kExitRefused;
    ++written;
  }
  if (const std::optional<int32_t> code = runtime.applicationExitCode()) return *code;
  if (player.quit()) return refuse(name + ": the player quit on corrupt data");
  if (written < wanted)
    return refuse(name + ": the player rendered only " + std::to_string(written) + " frames");
  return kExitDone;
}

}  // namespace

bool writeFrame(render::Canvas& canvas, const std::string& folder, int32_t number, std::string* error) {
  char frameName[32];
  snprintf(frameName, sizeof frameName, "/frame-%04d.png", number);
  if (!canvas.lockBits()) {
    *error = "cannot write a frame: its pixels cannot be read";
    return false;
  }
  const auto* pixels = reinterpret_cast<const uint32_t*>(canvas.getBits());
  std::string writeError;
  const bool written = media::writePng(pixels, canvas.width(), canvas.height(), canvas.getRowBytes() / 4,
                                       folder + frameName, &writeError);
  canvas.unlockBits();
  if (written) return true;
  *error = "cannot write a frame: " + writeError;
  return false;
}

bool FrameWriter::sameAsLast(render::Canvas& canvas) const {
  if (m_lastPath.empty() || canvas.width() != m_width || canvas.height() != m_height) return false;
  const uint8_t* row = canvas.getBits();
  const size_t rowBytes = size_t(m_width) * 4;
  for (int32_t y = 0; y < m_height; ++y, row += canvas.getRowBytes()) {
    if (std::memcmp(row, m_pixels.data() + size_t(y) * size_t(m_width), rowBytes) != 0) return false;
  }
  return true;
}

void FrameWriter::keepPixels(render::Canvas& canvas) {
  m_width = canvas.width();
  m_height = canvas.height();
  m_pixels.resize(size_t(m_width) * size_t(m_height));
  const uint8_t* row = canvas.getBits();
  for (int32_t y = 0; y < m_height; ++y, row += canvas.getRowBytes())
    std::memcpy(m_pixels.data() + size_t(y) * size_t(m_width), row, size_t(m_width) * 4);
}

bool FrameWriter::write(render::Canvas& canvas, int32_t number, bool redrawn, std::string* error) {
  char frameName[32];
  snprintf(frameName, sizeof frameName, "/frame-%04d.png", number);
  const std::string path = m_folder + frameName;
  if (!canvas.lockBits()) {
    *error = "cannot write a frame: its pixels cannot be read";
    return false;
  }
  const bool same = !redrawn && !m_lastPath.empty() ? canvas.width() == m_width && canvas.height() == m_height
                                                    : sameAsLast(canvas);
  canvas.unlockBits();
  // A file of an earlier run at this name goes first: it may share its data
  // with other frames of that run, which writing into it would change. A
  // folder of that name stays, and the write reports it.
  std::error_code failed;
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, failed)))
    std::filesystem::remove(path, failed);
  if (same) {
    // The last file's data under a second name; a copy where the folder
    // takes no links; else the frame is encoded as any other.
    std::filesystem::create_hard_link(m_lastPath, path, failed);
    if (!failed) return true;
    if (std::filesystem::copy_file(m_lastPath, path, failed)) return true;
  }
  if (!writeFrame(canvas, m_folder, number, error)) return false;
  if (!same && canvas.lockBits()) {
    keepPixels(canvas);
    canvas.unlockBits();
  }
  m_lastPath = path;
  return true;
}

bool prepareRootMovie(const std::string& movieFile, const std::string* outDirectory, RootMovie* movie,
                      std::string* error) {
  // Without a movie file the program plays the application movie it embeds.
  const bool embedded = movieFile.empty();
  movie->name = embedded ? std::string(kEmbeddedMovieName) : movieFile;
  movie->url = embedded ? kEmbeddedMovieUrl : "";
  movie->bytes.clear();
  movie->embedded = {};
  if (embedded) {
    movie->embedded = appmovie::embeddedMovie();
  } else if (std::string why; !readMovie(movieFile, &movie->bytes, &why)) {
    *error = "cannot read " + movieFile + ": " + why;
    return false;
  }
  const std::span<const uint8_t> content = movie->content();
  if (!player::isMovieSignature(content.data(), static_cast<int32_t>(content.size()))) {
    *error = movie->name + " is not a SWF movie";
    return false;
  }
  if (outDirectory && !makeWritableFolder(*outDirectory)) {
    *error = "cannot write to " + *outDirectory;
    return false;
  }
  return true;
}

int32_t runHeadless(const HeadlessOptions& options, HeadlessRuntime& runtime, std::string* error) {
  RootMovie movie;
  if (!prepareRootMovie(options.movie, &options.outDirectory, &movie, error)) return kExitRefused;
  host::HeadlessHostPlayer& player = runtime.hostPlayer();
  // The player's trace, a script error's report among it, goes to stderr.
  player.setTraceLog(stderr);
  // The compiled block the application movie's byte-code stub names; a
  // movie whose stub names another block is refused its code as before.
  player.setStubDescriptor(&appblock::descriptor());
  if (!options.soundOut.empty() && !player.playSoundInto(options.soundOut)) {
    *error = "cannot write the sound to " + options.soundOut;
    return kExitRefused;
  }
  std::string why;
  if (!runtime.loadRootContent(movie.content(), movie.url, &why)) {
    *error = movie.name + why;
    return kExitRefused;
  }
  // The dialogs' answers; the player lets go of them before they go.
  ScriptedFileChooser chooser(options.fileChoices);
  player.usePlayer([&](CorePlayer& corePlayer) { corePlayer.fileDialogs().setFileChooser(&chooser); });
  const int32_t status = playFrames(options, player, runtime, movie.name, error);
  player.usePlayer([&](CorePlayer& corePlayer) { corePlayer.fileDialogs().setFileChooser(nullptr); });
  return status;
}

}  // namespace plumohost
