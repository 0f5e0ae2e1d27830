// The display seam over a display list: a written movie's placements,
// moves, removals, tab indexes, background colour (the first tag's) and
// device-font mark change the tree under the stage and the list,
// PlaceObject3 filter lists stay on the placed nodes' own surfaces, and
// FreeCharacter keeps the records that the list still holds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gc/tests/GCFixture.h"
#include "player/core/DisplayListPlacements.h"
#include "player/core/TimelineListSeam.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/ListTargetHost.h"
#include "player/display/SObject.h"
#include "player/display/Surface.h"
#include "player/movie/BitmapTags.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/tests/MovieFakes.h"
#include "render/filters/Filters.h"
#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/TagEncoders.h"

namespace player::test {
namespace {

// The host names placements by interning their text in a list of its own.
struct NamingHost : CombinedDisplayHost {
  uintptr_t nameAtom(const char* text) override {
    names.push_back(std::make_unique<std::string>(text));
    return reinterpret_cast<uintptr_t>(names.back().get());
  }
  std::vector<std::unique_ptr<std::string>> names;
};

// The raster player a list of the host draws through: none for a host that
// only names, the host's own for the harness's.
render::RasterPlayer* rasterPlayerOf(DisplayRoles&) { return nullptr; }
render::RasterPlayer* rasterPlayerOf(ListTargetHost& host) { return &host.raster; }

// A heap, a collector owned by the host, and a list of the host's with a
// stage root.
template <class Host>
class PlacementsTest : public gc::test::GCTest {
 protected:
  PlacementsTest() { mode = gc::kGCModeIncremental; }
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

  Host host;
  std::unique_ptr<DisplayList> list = std::make_unique<DisplayList>(rasterPlayerOf(host));
  CharacterDefinition stage;
  SObject* root = nullptr;
};

class DisplayListSeamTest : public PlacementsTest<NamingHost> {
 protected:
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

  // The movie of m over the display seam, as the fakes' root movie, at its
  // first tag.
  static std::unique_ptr<ScriptPlayer> played(FakeSeams& fakes, MovieDisplaySeam& display,
                                              const moviewriter::Movie& m) {
    MovieSeams seams = fakes.seams();
    seams.display = &display;
    auto movie = std::make_unique<ScriptPlayer>(seams);
    fakes.player.root = movie.get();
    load(*movie, m);
    return movie;
  }
  static void load(ScriptPlayer& movie, const moviewriter::Movie& m) {
    const std::vector<uint8_t> bytes = m.fws();
    movie.pushData(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(movie.loadState, 0);
    movie.setPosition(movie.firstTagPosition);
  }
};

// SetTabIndex reaches the object at its depth; a depth without one is left.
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
  m.add(moviewriter::setBackgroundColor({0x65, 0x43, 0x21, 0xFF}));  // the first tag's colour stays
  m.add(moviewriter::Tag(66, {3, 0, 7, 0}));                         // SetTabIndex: depth 3, index 7
  m.add(moviewriter::Tag(66, {9, 0, 2, 0}));                         // no object at depth 9
  m.showFrame();

  FakeSeams fakes;
  DisplayListSeam seam(*list, root, host);
  std::unique_ptr<ScriptPlayer> movie = played(fakes, seam, m);
  for (uint16_t id : {1, 2}) {
    CharacterDefinition* c = CharacterDefinition::create();
    c->init(movie.get(), id, kShapeCharacter, 0);
    movie->addCharacter(c);
  }
  const struct {
    int32_t frame;
    const char* tree;
  } frames[] = {{0, "1@3(20,40)a 2@5(0,0)"}, {1, "1@3(60,80)a"}};
  for (const auto& f : frames) {
    EXPECT_EQ(movie->dispatchToFrame(f.frame), 0);
    EXPECT_EQ(dump(), f.tree) << f.frame;
  }
  EXPECT_EQ(list->m_backgroundColor, 0xFF123456u);
  ASSERT_NE(root->firstChild(), nullptr);
  EXPECT_EQ(root->firstChild()->props().tabIndex, 7);
  EXPECT_FALSE(fakes.player.quitRequested);
}

// Before the player makes its list, the movie's seam keeps the first tag's
// colour and hands it over at the tags' priority, so a later tag leaves it.
TEST(TimelineListSeamTest, KeepsTheFirstBackgroundColourForTheListMadeLater) {
  TimelineListSeam seam;
  EXPECT_EQ(seam.background(), 0xffffffu);
  EXPECT_EQ(seam.backgroundPriority(), -1);
  seam.setBackgroundColor(nullptr, 0x123456);
  seam.setBackgroundColor(nullptr, 0x654321);
  EXPECT_EQ(seam.background(), 0x123456u);
  EXPECT_EQ(seam.backgroundPriority(), DisplayListSeam::kTagBackgroundPriority);
}

// A text field defined without outlines marks the list for device text,
// also when the movie defined it before the list was attached; a field
// with outlines marks nothing.
TEST_F(DisplayListSeamTest, TextFieldsWithoutOutlinesSetTheDeviceFontMark) {
  const moviewriter::Rect bounds{0, 2000, 0, 400};
  for (const bool useOutlines : {true, false}) {
    SCOPED_TRACE(useOutlines);
    moviewriter::Movie m(10, moviewriter::Rect{0, 2000, 0, 2000}, 12.0);
    m.add(moviewriter::fileAttributes(0x00));
    m.add(moviewriter::defineEditText(4, moviewriter::EditTextDef{bounds, useOutlines, 0, 240, "v", "x"}));
    m.showFrame();
    for (const bool attachFirst : {true, false}) {
      SCOPED_TRACE(attachFirst);
      list->m_deviceTextFlags[0] = 0;
      FakeSeams fakes;
      TimelineListSeam seam;
      SpriteTimelines timelines(fakes.seams(), host);
      if (attachFirst) seam.attach(*list, root, host, timelines);
      std::unique_ptr<ScriptPlayer> movie = played(fakes, seam, m);
      EXPECT_EQ(movie->dispatchToFrame(0), 0);
      if (!attachFirst) seam.attach(*list, root, host, timelines);
      EXPECT_EQ(list->m_deviceTextFlags[0], useOutlines ? 0 : 1);
      seam.detach();
    }
  }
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
  std::unique_ptr<ScriptPlayer> movie = played(fakes, seam, m);
  ASSERT_EQ(movie->dispatchToFrame(0), 0);
  const CharacterDefinition* shownRecord = movie->findCharacter(shown);
  const CharacterDefinition* trackedRecord = movie->findCharacter(tracked);
  list->track(false, root->firstChild()->nextSibling(), 2);
  ASSERT_EQ(list->tracker(false).character, trackedRecord);
  // The record of a placed library bitmap, owned by its node.
  CharacterDefinition* bitmapRecord = movie->findCharacter(bitmap);
  PlaceObjectRecord placement;
  placement.character = CharacterDefinition::create();
  placement.character->init(movie.get(), kImageByClassId, kBitmapObjectCharacter, 0);
  placement.character->flags |= CharacterDefinition::kPrivate;
  placement.character->kindData.bitmapSource = new BitmapReferencePart(bitmapRecord);
  placement.depth = 7;
  ASSERT_NE(list->placeObject(root, placement), nullptr);
  EXPECT_EQ(movie->dispatchToFrame(1), 0);
  std::vector<const CharacterDefinition*> released;
  for (const CharacterDefinition* r = movie->releasedCharacters(); r; r = r->nextInBucket)
    released.push_back(r);
  EXPECT_EQ(released, (std::vector<const CharacterDefinition*>{bitmapRecord, trackedRecord, shownRecord}));
  EXPECT_EQ(dump(), "65523@1(0,0) 4@4(0,0)instance2 65524@7(0,0)");
  EXPECT_EQ(list->tracker(false).tracked(), nullptr);  // another definition: not the tracked button
  EXPECT_FALSE(fakes.player.quitRequested);
}

// The host of the harness and the render tests, whose nodes get surfaces
// of their own that keep their filter lists.
class FilterListTest : public PlacementsTest<ListTargetHost> {
 protected:
  // The node at the depth, and its own surface (none: no surface).
  SObject* at(int32_t depth) const {
    for (SObject* c = root->firstChild(); c; c = c->nextSibling())
      if (c->depth() == depth) return c;
    return nullptr;
  }
  static coreplayer::Surface* surfaceOf(const SObject* node) {
    return static_cast<coreplayer::Surface*>(node->props().surface);
  }
};

TEST_F(FilterListTest, PlaceObject3FilterListsStayOnTheNode) {
  namespace mw = moviewriter;
  mw::DropShadowFilter shadow;
  shadow.color = {0x10, 0x20, 0x30, 0x80};
  shadow.params.blurX = 0x60000;
  shadow.params.distance = -0x28000;
  shadow.params.quality = 3;
  mw::GradientGlowAndBevelFilter bevel;
  bevel.bevel = true;
  bevel.colors = {{255, 255, 255, 255}, {0, 0, 0, 255}, {255, 0, 0, 0}};
  bevel.ratios = {0, 128, 255};
  bevel.params.full = true;
  const std::vector<mw::Filter> placed = {shadow, mw::BlurFilter{0x20000, 0x8000, 2}, bevel};
  const std::vector<mw::Filter> moved = {mw::GlowFilter{}};

  mw::Movie m(10, mw::Rect{0, 2000, 0, 2000}, 12.0);
  m.add(mw::fileAttributes(0x00));
  m.frame().place(3, 1).filters(placed);
  m.frame().place(5, 1).third();  // PlaceObject3 without filters
  m.showFrame();
  m.frame().modify(3).filters(moved);
  m.showFrame();
  m.frame().modify(3).filters(moved);  // the same list: nothing changes
  m.showFrame();
  m.frame().modify(3).filters({});  // an empty list clears the node's
  m.showFrame();

  FakeSeams fakes;
  DisplayListSeam seam(*list, root, host);
  MovieSeams seams = fakes.seams();
  seams.display = &seam;
  ScriptPlayer movie{seams};
  fakes.player.root = &movie;
  const std::vector<uint8_t> bytes = m.fws();
  movie.pushData(bytes.data(), static_cast<int32_t>(bytes.size()));
  ASSERT_EQ(movie.loadState, 0);
  movie.setPosition(movie.firstTagPosition);
  CharacterDefinition* shape = CharacterDefinition::create();
  shape->init(&movie, 1, kShapeCharacter, 0);
  movie.addCharacter(shape);

  ASSERT_EQ(movie.dispatchToFrame(0), 0);
  ASSERT_TRUE(at(3) && at(5));
  EXPECT_EQ(surfaceOf(at(5)), nullptr);
  coreplayer::Surface* surface = surfaceOf(at(3));
  ASSERT_TRUE(surface);
  EXPECT_EQ(surface->m_state.flags & SURFACE_FILTERS, SURFACE_FILTERS);
  EXPECT_EQ(surface->m_surfaceFlags & SF_FILTERS_CHANGED, SF_FILTERS_CHANGED);
  const render::SurfaceFilterList& kept = surface->m_filters;
  ASSERT_EQ(kept.count(), 3);
  const auto* keptShadow = dynamic_cast<const render::DropShadowFilter*>(kept.head());
  ASSERT_TRUE(keptShadow);
  EXPECT_EQ(keptShadow->typeId(), render::kDropShadowKind);
  EXPECT_EQ(keptShadow->color, 0x80102030u);
  EXPECT_EQ(keptShadow->blurX, 6.0);
  EXPECT_EQ(keptShadow->distance, -2.5);
  EXPECT_EQ(keptShadow->quality, 3);
  const auto* keptBlur = dynamic_cast<const render::BlurFilter*>(kept.head()->next());
  ASSERT_TRUE(keptBlur);
  EXPECT_EQ(keptBlur->blurX, 2.0);
  EXPECT_EQ(keptBlur->blurY, 0.5);
  EXPECT_EQ(keptBlur->quality, 2);
  const auto* keptBevel = dynamic_cast<const render::GradientGlowAndBevelFilter*>(kept.tail());
  ASSERT_TRUE(keptBevel);
  EXPECT_EQ(keptBevel->typeId(), render::kGradientBevelKind);
  EXPECT_EQ(keptBevel->numColors, 3);
  EXPECT_EQ(keptBevel->colors[2], 0x00FF0000u);
  EXPECT_EQ(keptBevel->ratios[1], 128);
  EXPECT_EQ(keptBevel->full, 1);

  // A move with another list replaces the node's; the same list again leaves it.
  surface->m_surfaceFlags = 0;
  ASSERT_EQ(movie.dispatchToFrame(1), 0);
  ASSERT_EQ(surfaceOf(at(3)), surface);
  ASSERT_EQ(kept.count(), 1);
  EXPECT_EQ(kept.head()->typeId(), render::kGlowKind);
  EXPECT_EQ(surface->m_surfaceFlags, SF_FILTERS_CHANGED);
  surface->m_surfaceFlags = 0;
  ASSERT_EQ(movie.dispatchToFrame(2), 0);
  EXPECT_EQ(kept.count(), 1);
  EXPECT_EQ(surface->m_surfaceFlags, 0u);
  ASSERT_EQ(movie.dispatchToFrame(3), 0);
  EXPECT_EQ(kept.count(), 0);
  EXPECT_EQ(surface->m_state.flags & SURFACE_FILTERS, 0u);
  EXPECT_EQ(surface->m_surfaceFlags, SF_FILTERS_CHANGED);
  EXPECT_FALSE(fakes.player.quitRequested);
}

}  // namespace
}  // namespace player::test
