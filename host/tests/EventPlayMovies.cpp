// The movies of the events' play tests. See EventPlayMovies.h.
#include "host/tests/EventPlayMovies.h"

#include "host/tests/eventplayfixturesAbc.h"
#include "tools/moviewriter/Movie.h"

namespace player::test::eventplay {

namespace mw = moviewriter;
namespace fx = velmora::abc::eventplayfixtures;

void movieHead(mw::Movie& m) {
  m.add(mw::fileAttributes(mw::ActionScript3));
  m.add(mw::setBackgroundColor({255, 255, 255, 255}));
}

// EventDocument's movie: thirty frames, the first placing an empty
// sprite linked to EarlyClip as "early".
std::vector<uint8_t> eventMovie(int32_t version) {
  mw::Movie m(version, {0, kWidth * 20, 0, kHeight * 20}, 24.0);
  movieHead(m);
  mw::Timeline empty;
  empty.showFrame();
  const uint16_t early = m.defineSprite(empty);
  m.add(mw::doAbc2(0, "", fx::kStub));
  const mw::Symbol symbols[] = {{early, "fx.eventplay.EarlyClip"}, {0, "fx.eventplay.EventDocument"}};
  m.add(mw::symbolClass(symbols));
  m.frame().place(1, early).name("early");
  for (int i = 0; i < 30; ++i) m.showFrame();
  return m.fws();
}

// Two frames a clip: the document places the OuterClip "outer", which
// places the InnerClip "inner", which shows a square; the document's
// second frame places another InnerClip, "late".
std::vector<uint8_t> nestMovie() {
  mw::Movie m(10, {0, kWidth * 20, 0, kHeight * 20}, 24.0);
  movieHead(m);
  mw::ShapeDef square;
  square.rectangle({0, 400, 0, 400}, square.addFill(mw::FillStyle::solid({0, 0, 200, 255})));
  const uint16_t shape = m.defineShape(square, 3);
  mw::Timeline innerFrames;
  innerFrames.place(1, shape);
  innerFrames.showFrame();
  innerFrames.showFrame();
  const uint16_t inner = m.defineSprite(innerFrames);
  mw::Timeline outerFrames;
  outerFrames.place(1, inner).name("inner");
  outerFrames.showFrame();
  outerFrames.showFrame();
  const uint16_t outer = m.defineSprite(outerFrames);
  m.add(mw::doAbc2(0, "", fx::kStub));
  const mw::Symbol symbols[] = {
      {inner, "fx.eventplay.InnerClip"}, {outer, "fx.eventplay.OuterClip"}, {0, "fx.eventplay.NestDocument"}};
  m.add(mw::symbolClass(symbols));
  m.frame().place(1, outer).at(200, 200).name("outer");
  m.showFrame();
  m.frame().place(2, inner).at(1200, 200).name("late");
  m.showFrame();
  return m.fws();
}

namespace {

// Two empty frames whose document is the fixture class of the name.
std::vector<uint8_t> emptyDocumentMovie(const char* documentClass) {
  mw::Movie m(10, {0, kWidth * 20, 0, kHeight * 20}, 24.0);
  movieHead(m);
  m.add(mw::doAbc2(0, "", fx::kStub));
  const mw::Symbol symbols[] = {{0, documentClass}};
  m.add(mw::symbolClass(symbols));
  m.showFrame();
  m.showFrame();
  return m.fws();
}

}  // namespace

std::vector<uint8_t> treeMovie() { return emptyDocumentMovie("fx.eventplay.TreeDocument"); }

std::vector<uint8_t> loadMovie() { return emptyDocumentMovie("fx.eventplay.LoadDocument"); }

}  // namespace player::test::eventplay
