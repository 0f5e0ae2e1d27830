// A movie the movie writer made with one DefineFont4 font (id 1) of the given
// OpenType bytes, read by the movie's font handler, whose code seam hands
// out the CFF font engine: the font character the text code reaches as a
// movie's embedded compact font. Shared by the engine's tests and the text
// blocks' embedded-font lines.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "player/movie/FontDefinitions.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/tests/MovieFakes.h"
#include "textfields/CffFontEngine.h"
#include "tools/moviewriter/FontTags.h"
#include "tools/moviewriter/Movie.h"

namespace text::test {

inline constexpr const char* kTermes =
    "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyretermes-regular.otf";

inline std::vector<uint8_t> fileBytes(const char* path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The movie's code seam as the VM core's: it hands out the engine.
struct EngineCode : player::test::FakeCode {
  player::FontEngine* textEngineFonts(player::ScriptPlayer*) override { return &engine; }
  CffFontEngine engine;
};

struct Font4Movie {
  explicit Font4Movie(std::span<const uint8_t> fontBytes, const char* name = "TeX Gyre Termes",
                      uint8_t flags = 0x04) {
    moviewriter::Movie m(10, moviewriter::Rect{0, 2000, 0, 2000}, 12.0);
    m.add(moviewriter::defineFont4(1, flags, name, fontBytes));
    bytes = m.fws();
    movie.pushData(bytes.data(), int32_t(bytes.size()));
    movie.setPosition(movie.firstTagPosition);
    for (;;) {
      const int32_t code = movie.readTagHeader(movie.bytesReceived);
      if (code <= 0) break;
      if (code == player::kDefineFont4Tag) player::defineFont4(movie);
      movie.setPosition(movie.tagEnd());
    }
  }
  player::MovieSeams seams() {
    player::MovieSeams s = fakes.seams();
    s.code = &code;
    return s;
  }
  player::CharacterDefinition* font() { return movie.findCharacter(1); }

  player::test::FakeSeams fakes;
  EngineCode code;
  player::ScriptPlayer movie{seams()};
  std::vector<uint8_t> bytes;
};

}  // namespace text::test
