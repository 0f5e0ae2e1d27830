// The tags that make a writer-made movie one of the application's
// document: the script flag, the application block's byte-code stub and
// the block's document class on the main timeline. The play tests make
// their scenes by script on that document.
#pragma once

#include <cstdint>
#include <vector>

#include "app/appAbc.h"
#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/TagEncoders.h"

namespace host::test {

// Adds the tags; they come first in the movie.
inline void addApplicationDocument(moviewriter::Movie& m) {
  m.add(moviewriter::fileAttributes(moviewriter::ActionScript3));
  m.add(moviewriter::doAbc2(1, "", velmora::abc::app::kStub));
  const std::vector<moviewriter::Symbol> symbols = {{0, "Tidewell_plm.MainTimeline"}};
  m.add(moviewriter::symbolClass(symbols));
}

// A two-frame movie of the document alone, on a 240 x 80 stage.
inline std::vector<uint8_t> applicationDocumentMovie() {
  moviewriter::Movie m(10, {0, 240 * 20, 0, 80 * 20}, 24.0);
  addApplicationDocument(m);
  m.showFrame();
  m.showFrame();
  return m.fws();
}

}  // namespace host::test
