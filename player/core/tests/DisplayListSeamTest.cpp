// The display seam over a display list: a written movie's placements,
// moves, removals and background colour change the tree under the stage,
// and FreeCharacter keeps the records that the list still holds.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/movie/writer/Movie.h"
#include "app/movie/writer/TagEncoders.h"
#include "gc/tests/GCFixture.h"
#include "player/core/DisplayListSeam.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/SObject.h"
#include "player/movie/BitmapTags.h"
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

  static void load(ScriptPlayer& movie, const moviewriter::Movie& m) {
    const std::vector<uint8_t> bytes = m.fws();
    movie.pushData(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(movie.loadState, 0);
    movie.setPosition(movie.firstTagPosition);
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
  load(movie, m);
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

// A tracker keeps the button's record after the button's node went, to
// know the button again when a node at the same depth shows the same
// definition, and a placed bitmap's record draws its library bitmap: those
// records, like a shown one, stay on the released list.
TEST_F(DisplayListSeamTest, FreeCharacterKeepsTheRecordsTheListStillHolds) {
  moviewriter::Movie m(10, moviewriter::Rect{0, 2000, 0, 2000}, 12.0);
  moviewriter::ShapeDef square;
  square.rectangle({0, 200, 0, 200}, square.addFill(moviewriter::FillStyle::solid({0xFF, 0, 0, 0xFF})));
  const uint16_t shown = m.defineShape(square), unshown = m.defineShape(square);
  moviewriter::ButtonRecord up;
  up.states = moviewriter::ButtonRecord::Up;
  up.characterId = unshown;
  const uint16_t tracked = m.defineButton2({&up, 1}), later = m.defineButton2({&up, 1});
  const uint16_t bitmap = m.defineBitsLossless(1, 1, std::vector<uint8_t>(4, 0xFF), true);
  m.frame().place(1, shown);
  m.frame().place(4, tracked);
  m.showFrame();
  m.frame().remove(4);
  for (uint16_t id : {shown, unshown, tracked, bitmap}) m.add(moviewriter::freeCharacter(id));
  m.frame().place(4, later);  // compared with the tracked button's definition
  m.showFrame();

  FakeSeams fakes;
  DisplayListSeam seam(*list, root, host);
  MovieSeams seams = fakes.seams();
  seams.display = &seam;
  ScriptPlayer movie{seams};
  fakes.player.root = &movie;
  load(movie, m);
  ASSERT_EQ(movie.dispatchToFrame(0), 0);
  const CharacterDefinition* shownRecord = movie.findCharacter(shown);
  const CharacterDefinition* trackedRecord = movie.findCharacter(tracked);
  list->track(false, root->firstChild()->nextSibling(), 2);
  ASSERT_EQ(list->tracker(false).character, trackedRecord);
  // The record of a placed library bitmap, owned by its node.
  CharacterDefinition* bitmapRecord = movie.findCharacter(bitmap);
  PlaceObjectRecord placement;
  placement.character = CharacterDefinition::create();
  placement.character->init(&movie, kImageByClassId, kBitmapObjectCharacter, 0);
  placement.character->flags |= CharacterDefinition::kPrivate;
  placement.character->kindData.bitmapSource = new BitmapReferencePart(bitmapRecord);
  placement.depth = 7;
  ASSERT_NE(list->placeObject(root, placement), nullptr);
  EXPECT_EQ(movie.dispatchToFrame(1), 0);
  std::vector<const CharacterDefinition*> released;
  for (const CharacterDefinition* r = movie.releasedCharacters(); r; r = r->nextInBucket)
    released.push_back(r);
  EXPECT_EQ(released, (std::vector<const CharacterDefinition*>{bitmapRecord, trackedRecord, shownRecord}));
  EXPECT_EQ(dump(), "65523@1(0,0) 4@4(0,0)instance2 65524@7(0,0)");
  EXPECT_EQ(list->tracker(false).tracked(), nullptr);  // another definition: not the tracked button
  EXPECT_FALSE(fakes.player.quitRequested);
}

}  // namespace
}  // namespace player::test
