// StaticText's text over a writer-made DefineText of two lines: joined
// with nothing between them in a movie of version 9, by one LF from
// version 10 on.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "gc/tests/GCFixture.h"
#include "binding/text/StaticTextNatives.h"
#include "player/display/CombinedDisplayHost.h"
#include "player/display/tests/DrawNodes.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/tests/MovieFakes.h"
#include "tools/moviewriter/FontTags.h"
#include "tools/moviewriter/Movie.h"

namespace velmora::test {
namespace {

using player::test::cellFont;

// Writes a movie in memory, plays its first frame, hangs its text character on a draw node and
// reads the text back under two versions. This host supplies the version, so one movie and one
// node serve both reads. The default properties made in SetUp are dropped before the base fixture
// is torn down.
class VersionHost final : public player::CombinedDisplayHost {
 public:
  // This answer decides the joining, not the version 10 in the movie's header.
  int32_t timelineMovieVersion(player::ScriptThread*) override { return version; }
  player::DisplayList* displayListOf(player::SubDisp*) override { return nullptr; }
  int32_t version = 10;
  player::test::FakeSeams fakes;
};

class StaticTextTest : public gc::test::GCTest {
 protected:
  StaticTextTest() { mode = gc::kGCModeIncremental; }
  void SetUp() override {
    GCTest::SetUp();
    gc->setOwner(&host);
    host.makeDefaultProps(gc);
    moviewriter::Movie made(10, {0, 2000, 0, 2000}, 24.0);
    made.add(moviewriter::defineFont2(1, cellFont("HeWd"), 2));
    std::vector<moviewriter::TextRecord> records(2);
    records[0].fontId = 1;
    records[0].height = 400;
    records[0].color = moviewriter::Rgba{0, 0, 0, 255};
    records[0].x = 0;
    records[0].y = 500;
    // Glyph indices follow the order of "HeWd": 0 and 1 spell "He", 2 and 3 in the next record
    // "Wd".
    records[0].glyphs = {{0, 200}, {1, 200}};
    // This record names no font, height or colour and goes on with those of the first; its larger
    // y makes it a second line.
    records[1].x = 0;
    records[1].y = 1200;
    records[1].glyphs = {{2, 200}, {3, 200}};
    made.add(moviewriter::defineText(2, moviewriter::TextDef{{0, 2000, 0, 2000}, {}, records, {}, {}}, 1));
    made.showFrame();
    bytes = made.fws();
    movie.emplace(host.fakes.seams());
    host.fakes.player.root = &*movie;
    movie->pushData(bytes.data(), int32_t(bytes.size()));
    movie->setPosition(movie->firstTagPosition);
    // The tags up to the first frame must have been read before findCharacter can find character
    // 2.
    movie->dispatchToFrame(0);
    // The address of an int merely stands in for a thread's identity. It must not be followed; the
    // host above ignores it.
    text = player::test::appendDrawNode(gc, movie->findCharacter(2), nullptr, 1,
                                        reinterpret_cast<player::ScriptThread*>(&timeline), nullptr);
  }
  void TearDown() override {
    host.dropDefaultProps();
    GCTest::TearDown();
  }

  VersionHost host;
  int timeline = 0;
  std::vector<uint8_t> bytes;
  std::optional<player::ScriptPlayer> movie;
  player::SObject* text = nullptr;
};

TEST_F(StaticTextTest, LinesAreJoinedByTheMoviesVersion) {
  std::u16string read;
  host.version = 9;
  ASSERT_TRUE(readStaticText(text, &read));
  EXPECT_EQ(read, u"HeWd");
  host.version = 10;
  // Emptied so that the second check does not depend on whether the call replaces or appends.
  read.clear();
  ASSERT_TRUE(readStaticText(text, &read));
  EXPECT_EQ(read, u"He\nWd");
}

}  // namespace
}  // namespace velmora::test
