// The display seam over a display list: a written movie's placements,
// moves, removals and background colour change the tree under the stage.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/movie/writer/Movie.h"
#include "gc/tests/GCFixture.h"
#include "player/core/DisplayListSeam.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/tests/MovieFakes.h"

namespace player::test {
namespace {

// The host names placements by interning their text in a list of its own.
struct NamingHost : DisplayHost {
  uintptr_t nameAtom(const char* text) override {
    names.push_back(std::make_unique<std::string>(text));
    return reinterpret_cast<uintptr_t>(names.back().get());
  }
  std::vector<std::unique_ptr<std::string>> names;
};

class DisplayListSeamTest : public gc::test::GCTest {
 protected:
  void SetUp() override {
    GCTest::SetUp();
    gc->setOwner(&host);
    host.makeDefaultProps(gc);
    list->setPlayer(&host, gc);
    stage.kind = kStageCharacter;
    root = list->createRootObject(&stage);
  }
  void TearDown() override {
    list.reset();
    host.dropDefaultProps();
    GCTest::TearDown();
  }
  // The stage's children as "id@depth(x,y)[name]".
  std::string dump() const {
    std::string out;
    for (const SObject* c = root->firstChild(); c; c = c->nextSibling()) {
      if (!out.empty()) out += ' ';
      out += std::to_string(c->character()->id) + "@" + std::to_string(c->depth()) + "(" +
             std::to_string(c->matrix().tx) + "," + std::to_string(c->matrix().ty) + ")";
      if (c->name() != kNoName) out += *reinterpret_cast<const std::string*>(c->name());
    }
    return out;
  }

  NamingHost host;
  render::RasterPlayer* noRasterPlayer = nullptr;
  std::unique_ptr<DisplayList> list = std::make_unique<DisplayList>(noRasterPlayer);
  CharacterDefinition stage;
  SObject* root = nullptr;
};

TEST_F(DisplayListSeamTest, AWrittenMoviePlacesMovesAndRemovesOnTheList) {
  moviewriter::Movie m(10, moviewriter::Rect{0, 2000, 0, 2000}, 12.0);
  m.add(moviewriter::fileAttributes(0x00));
  m.add(moviewriter::setBackgroundColor({0x12, 0x34, 0x56, 0xFF}));
  m.frame().place(3, 1).at(20, 40).name("a");
  m.frame().place(5, 2).at(0, 0);
  m.frame().place(7, 9);  // no such character: nothing
  m.showFrame();
  m.frame().modify(3).at(60, 80);
  m.frame().remove(5);
  m.showFrame();

  FakeSeams fakes;
  DisplayListSeam seam(*list, root, host);
  MovieSeams seams = fakes.seams();
  seams.display = &seam;
  ScriptPlayer movie{seams};
  fakes.player.root = &movie;
  std::vector<uint8_t> bytes = m.fws();
  movie.pushData(bytes.data(), static_cast<int32_t>(bytes.size()));
  ASSERT_EQ(movie.loadState, 0);
  movie.setPosition(movie.firstTagPosition);
  for (uint16_t id : {1, 2}) {
    CharacterDefinition* c = CharacterDefinition::create();
    c->init(&movie, id, kShapeCharacter, 0);
    movie.addCharacter(c);
  }
  const struct {
    int32_t frame;
    const char* tree;
  } frames[] = {{0, "1@3(20,40)a 2@5(0,0)"}, {1, "1@3(60,80)a"}};
  for (const auto& f : frames) {
    EXPECT_EQ(movie.dispatchToFrame(f.frame), 0);
    EXPECT_EQ(dump(), f.tree) << f.frame;
  }
  EXPECT_EQ(list->m_backgroundColor, 0xFF123456u);
  EXPECT_FALSE(fakes.player.quitRequested);
}

}  // namespace
}  // namespace player::test
