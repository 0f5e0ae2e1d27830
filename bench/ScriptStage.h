// The set-up of the benchmarks that run a movie's compiled code: a movie
// made of one document class of the bench block "benchfigures" (its stub in
// the byte-code tag, the class as symbol 0), played by the host's headless
// player, the loop the plumo program plays movies with. Its first frame
// constructs the document, whose compiled code builds the scene; a
// benchmark then plays frames (the document's frame listener runs, the
// stage renders) or calls into the document with the player's top level,
// inside the player's heap entry.
//
// Invariant: one stage lives at a time (the host player owns the process's
// heap), and what a benchmark keeps between calls lives in the document's
// variables, never in C++ locals across heap entries.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/benchfiguresAbc.h"
#include "host/HeadlessHostPlayer.h"
#include "binding/core/PlayerToplevel.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/testsupport/FixtureMovies.h"
#include "render/raster/Canvas.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"

namespace bench {

class ScriptStage {
 public:
  // The stage of the block's document class (e.g. "bench.figures.SpriteRows").
  ScriptStage(const char* documentClass, uint16_t width, uint16_t height) {
    namespace block = velmora::abc::benchfigures;
    m_player.setStubDescriptor(&block::kDescriptor);
    const std::vector<uint8_t> movie =
        player::test::fixtureBlockMovie(block::kStub, documentClass, width, height);
    if (!m_player.load(movie, &m_error)) return;
    // The document is constructed in the script pass of a first frame; the
    // frame after it shows what its constructor drew.
    for (int32_t i = 0; i < 3 && !m_ready && m_player.playFrame(); ++i)
      withDocument([&](velmora::PlayerToplevel&, velmora::ScriptObject&) { m_ready = true; });
    if (!m_ready) {
      m_error = "the document was not constructed";
      return;
    }
    m_player.playFrame();
  }
  ScriptStage(const ScriptStage&) = delete;
  ScriptStage& operator=(const ScriptStage&) = delete;

  // False, with the reason in error(), when the movie was refused, its
  // first frame never came or its document class was not constructed.
  bool ready() const { return m_ready; }
  const std::string& error() const { return m_error; }
  // ready(), and when not, "<benchName>: <error>" on stderr.
  bool readyOrSay(const char* benchName) const {
    if (!m_ready) std::fprintf(stderr, "%s: %s\n", benchName, m_error.c_str());
    return m_ready;
  }

  // Plays until the next frame is rendered.
  bool playFrame() { return m_player.playFrame(); }
  // The last frame's pixels (premultiplied words, rows top down).
  std::vector<uint32_t> framePixels() const {
    render::Canvas& canvas = *m_player.frame();
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < canvas.height(); ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(canvas.getBits() + y * canvas.getRowBytes());
      out.insert(out.end(), row, row + canvas.width());
    }
    return out;
  }

  // Runs use with the player's top level and the document inside the
  // player's heap entry (nothing when the document is not constructed).
  void withDocument(const std::function<void(velmora::PlayerToplevel&, velmora::ScriptObject&)>& use) {
    m_player.usePlayer([&](CorePlayer& corePlayer) {
      player::DisplayList* list = corePlayer.displayList();
      player::SObject* root = list ? host::rootMovieNode(*list) : nullptr;
      gc::RCObject* made = root ? root->getScriptObject() : nullptr;
      if (!made) return;
      auto* document = static_cast<velmora::ScriptObject*>(made);
      use(*static_cast<velmora::PlayerToplevel*>(document->toplevel()), *document);
    });
  }
  // document.name = value, a Number.
  void setNumber(const char* name, double value) {
    withDocument([&](velmora::PlayerToplevel& top, velmora::ScriptObject& document) {
      top.setPublicProperty(document.asAtom(), name, document.core()->doubleToAtom(value));
    });
  }

  host::HeadlessHostPlayer& player() { return m_player; }

 private:
  host::HeadlessHostPlayer m_player;
  std::string m_error;
  bool m_ready = false;
};

// The timed loop over frames: each iteration plays one; the items are
// counted per frame.
inline void timeFrames(benchmark::State& state, ScriptStage& stage, int64_t itemsPerFrame) {
  if (!stage.ready()) return state.SkipWithError(stage.error().c_str());
  for (auto _ : state)
    if (!stage.playFrame()) return state.SkipWithError("no frame");
  state.SetItemsProcessed(int64_t(state.iterations()) * itemsPerFrame);
}

// Whether some pixel is not the background: something was drawn.
inline bool drawnOver(const std::vector<uint32_t>& pixels, uint32_t background) {
  return std::any_of(pixels.begin(), pixels.end(), [&](uint32_t pixel) { return pixel != background; });
}

}  // namespace bench
