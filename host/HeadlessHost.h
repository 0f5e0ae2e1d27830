// The headless host of the plumo program: it loads one movie into the
// headless host player (the application movie embedded in the program when
// no file is named), plays it and writes every rendered frame as
// DIR/frame-0001.png onward. A
// frame is what the render pass draws of the display list into the headless
// display context: the dirty rectangles redrawn over the last frame.
// The virtual clock steps one frame interval per tick; with realtime the
// player's frame-clock thread asks for the ticks, which the host's main loop
// runs (the clock thread never runs player code).
//
// Invariant: frames are numbered in the order the player renders them, and
// the same movie and options always give the same bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/CommandLine.h"

namespace render {
class Canvas;
}
namespace host {
class HeadlessHostPlayer;
}

namespace plumohost {

// What a headless run plays through: the application runtime above the
// host (host/runtime), which holds the host player and loads the root
// content, and records the code of the application's exit.
class HeadlessRuntime {
 public:
  virtual ~HeadlessRuntime() = default;
  virtual host::HeadlessHostPlayer& hostPlayer() = 0;
  // Loads the movie's bytes as the root content from its URL (empty: a
  // local file); false with the reason.
  virtual bool loadRootContent(std::span<const uint8_t> bytes, const std::string& url,
                               std::string* error) = 0;
  // The code the application exited with, once it has exited.
  virtual std::optional<int32_t> applicationExitCode() const = 0;
};

// The URL of the application movie the program embeds.
inline constexpr char kEmbeddedMovieUrl[] = "app:/initialContent";

// The root movie of a run: its bytes, how the reports name it and the URL
// it loads from (the embedded one's, or none for a file). A file's bytes
// are held in bytes; the embedded movie is viewed where the program keeps
// it (embedded), never copied: the player makes the one copy it plays.
struct RootMovie {
  std::vector<uint8_t> bytes;
  std::string name;
  std::string url;
  std::span<const uint8_t> embedded = {};

  std::span<const uint8_t> content() const {
    return embedded.empty() ? std::span<const uint8_t>(bytes) : embedded;
  }
};

// Reads the named movie file (empty: the embedded movie) and checks that
// it begins as a movie and, when given, that the folder can be written;
// false with the reason.
bool prepareRootMovie(const std::string& movieFile, const std::string* outDirectory, RootMovie* movie,
                      std::string* error);
// Writes the canvas as FOLDER/frame-NNNN.png; false with the reason.
bool writeFrame(render::Canvas& canvas, const std::string& folder, int32_t number, std::string* error);

// The frames of one run, written as writeFrame writes them. A frame whose
// pixels equal the last written frame's is not encoded again: its file is
// a copy of that frame's file (the same bytes), so a still screen costs no
// PNG encoding a frame.
class FrameWriter {
 public:
  explicit FrameWriter(std::string folder) : m_folder(std::move(folder)) {}
  // False with the reason. redrawn false says that nothing was drawn since
  // the last written frame (its pixels are not compared then).
  bool write(render::Canvas& canvas, int32_t number, bool redrawn, std::string* error);

 private:
  // Whether the canvas holds the last written pixels (the canvas locked).
  bool sameAsLast(render::Canvas& canvas) const;
  void keepPixels(render::Canvas& canvas);

  std::string m_folder;
  std::string m_lastPath;  // empty until a frame is written
  int32_t m_width = 0, m_height = 0;
  std::vector<uint32_t> m_pixels;  // the last written frame's, packed row after row
};

// Checks the movie and the folder, then plays through the runtime; the
// exit status with the reason in *error when it is kExitRefused. When the
// application exits, the run ends there with the application's code.
int32_t runHeadless(const HeadlessOptions& options, HeadlessRuntime& runtime, std::string* error);

}  // namespace plumohost
