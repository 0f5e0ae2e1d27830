// Sprite's natives: the drag handed to the player with its bounds in
// whole pixels, a 3D drag on the sprite's plane, the flags, the hit-area
// reference, the sound transform in whole percentages, and the
// construction of the children a timeline placed, with the instance-name
// assignment whose error ends it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "binding/core/PlayerErrorIds.h"
#include "binding/display/GraphicsClasses.h"
#include "binding/display/SpriteClasses.h"
#include "binding/display/tests/WrittenMovieFixture.h"
#include "player/core/CorePlayer.h"
#include "player/display/GraphicsCommandList.h"
#include "player/display/Surface.h"
#include "player/movie/ScriptThread.h"

namespace velmora::test {
namespace {

namespace mw = moviewriter;

// Builds the smallest movie the child-construction test needs: one empty frame at 12 frames a
// second, flagged as ActionScript 3. The stage rectangle is in twips, 20 to a pixel, so 4000 is
// 200 pixels a side.
std::vector<uint8_t> oneFrameMovie() {
  mw::Movie m(10, mw::Rect{0, 4000, 0, 4000}, 12.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  m.showFrame();
  return m.fws();
}

// The two threads stand in for running timelines. The seams object is declared above them because
// both take it in their initializers, and members are built in declaration order.
class SpriteTest : public WrittenMovieTest {
 protected:
  // A sprite on the stage whose node a timeline drives, as the player
  // knows it.
  SpriteObject* draggable(player::ScriptThread* timeline) {
    // The node and its timeline are linked in both directions: the node holds the thread, and
    // timelineObjects leads from the thread back to the node. A test that uses this helper calls
    // dropTimelines before its body ends.
    player::SObject* n = node();
    list->insertChildAt(stageNode(), n, 1000, false);
    n->setTimeline(timeline);
    movies.timelineObjects[timeline] = n;
    return adopt<SpriteObject>(n, p::cls::Sprite);
  }
  ScriptObject* rectangle(double x, double y, double width, double height) {
    return top->constructWithSignature(top->getClassById(p::cls::Rectangle), x, y, width, height);
  }
  // Takes the thread pointers out of the nodes. The threads are members of this class and are
  // destroyed ahead of the base fixture's own members, so a node that kept its pointer could be
  // left holding a dead thread.
  void dropTimelines(std::initializer_list<player::SObject*> nodes) {
    for (player::SObject* n : nodes) n->setTimeline(nullptr);
  }
  // Reads through the public name as a script would, so the tests compare what a script sees and
  // not the stored form.
  double property(ScriptObject* object, const char* name) {
    return atomToNumber(top->getPublicProperty(object->asAtom(), name));
  }
  player::MovieSeams timelineSeams;
  player::ScriptThread first{nullptr, timelineSeams};
  player::ScriptThread second{nullptr, timelineSeams};
};

TEST_F(SpriteTest, DragIsBoundedInWholePixelsAndMovesToTheLatestSprite) {
  run([&] {
    SpriteObject* a = draggable(&first);
    SpriteObject* b = draggable(&second);
    // The edges are cut to whole pixels, not the width: the right edge is 10.7 + 5.6 = 16.3, which
    // becomes 16, or 320 twips. Cutting x and width separately would give 10 + 5 = 15 and a limit
    // of 300.
    a->startDrag(true, rectangle(10.7, 0, 5.6, 20));
    EXPECT_EQ(player->pointer().dragTarget(), a->coreObject());
    // Bounds 10, 0, 16, 20 pixels: the registration point stays in
    // 200..320 by 0..400 twips wherever the pointer goes.
    const struct {
      int32_t x, y, tx, ty;
    } moves[] = {{5000, 9000, 320, 400}, {-5000, -9000, 200, 0}, {260, 100, 260, 100}};
    // The first two pointers lie beyond opposite corners and are held to the limits, 320 by 400
    // and 200 by 0. The third, 260 by 100, lies inside and is taken unchanged, because the drag
    // locks the registration point to the pointer.
    for (const auto& m : moves) {
      player->pointer().dragTo({m.x, m.y});
      EXPECT_EQ(a->coreObject()->matrix().tx, m.tx) << m.x;
      EXPECT_EQ(a->coreObject()->matrix().ty, m.ty) << m.y;
    }
    // No stopDrag comes between the two starts. There is one drag target for the whole player, so
    // starting b replaces a.
    b->startDrag(false, nullptr);
    EXPECT_EQ(player->pointer().dragTarget(), b->coreObject()) << "a second startDrag takes the drag";
    EXPECT_EQ(a->dropTarget(), nullptr);
    // Called on a while b is being dragged, to show that the call does not depend on which sprite
    // receives it.
    a->stopDrag();
    EXPECT_EQ(player->pointer().dragTarget(), nullptr) << "stopDrag ends whichever drag runs";
    EXPECT_EQ(a->dropTarget(), nullptr) << "only the dragged sprite's drop target is written";
    dropTimelines({a->coreObject(), b->coreObject()});
  });
}

// A sprite turned about y is dragged on its own plane: after the moves
// towards a pointer its origin stands under it on the stage.
TEST_F(SpriteTest, A3DDragFollowsThePointer) {
  run([&] {
    SpriteObject* a = draggable(&first);
    player::SObject* n = a->coreObject();
    player::MATRIX identity;
    player::matrixSetFloatScale(1, 1, &identity);
    stageNode()->setMatrixPlain(identity);  // as the player places its stage
    // The 3D surface has to exist before its matrix can be reached on the next line.
    n->enable3D();
    player::Matrix3D& own = n->props().surface->m_surface3D->matrix;
    const double turn = 30 * 3.14159265358979323846 / 180;
    // The matrix is zeroed first and only the entries of a 30 degree turn about y are filled in:
    // 0.866 on the diagonal and 0.5 with opposite signs off it. The last row is the position, 2000
    // by 1600 twips, or 100 by 80 pixels.
    own = {};
    own.m[0][0] = float(std::cos(turn)), own.m[0][2] = float(std::sin(turn));
    own.m[1][1] = 1;
    own.m[2][0] = float(-std::sin(turn)), own.m[2][2] = float(std::cos(turn));
    own.m[3][0] = 2000, own.m[3][1] = 1600, own.m[3][3] = 1;
    a->startDrag(true, nullptr);
    const player::SPOINT pointers[] = {{3000, 2000}, {1000, 2600}, {2400, 900}};
    for (const player::SPOINT& pointer : pointers) {
      // Each pointer position is repeated six times and the origin is checked after the last, so
      // the drag may close in on the pointer over several moves instead of landing on it at once.
      for (int move = 0; move < 6; ++move) player->pointer().dragTo(pointer);
      player::SPOINT origin{0, 0};
      // Converts the point in place, from the sprite's own coordinates to the stage's. The
      // tolerance of 20 twips below is one pixel.
      player->displayProperties().localToGlobal(n, &origin, false);
      EXPECT_NEAR(origin.x, pointer.x, 20) << pointer.x;
      EXPECT_NEAR(origin.y, pointer.y, 20) << pointer.y;
    }
    a->stopDrag();
    dropTimelines({n});
  });
}

TEST_F(SpriteTest, DragWithoutATimelineIsIgnored) {
  run([&] {
    // This node gets no setTimeline call, unlike those from draggable. Both the mouse and the
    // touch form must then return without an error and leave the player with no drag target.
    SpriteObject* s = adopt<SpriteObject>(node(), p::cls::Sprite);
    s->startDrag(false, nullptr);
    s->startTouchDrag(3, false, nullptr);
    EXPECT_EQ(player->pointer().dragTarget(), nullptr);
  });
}

TEST_F(SpriteTest, FlagsAndHitArea) {
  run([&] {
    SpriteObject* s = adopt<SpriteObject>(node(), p::cls::Sprite);
    SpriteObject* area = adopt<SpriteObject>(node(), p::cls::Sprite);
    EXPECT_FALSE(s->buttonMode());
    EXPECT_TRUE(s->useHandCursor());
    EXPECT_EQ(s->hitArea(), nullptr);
    s->setButtonMode(true);
    s->setUseHandCursor(false);
    s->setHitArea(area);
    EXPECT_TRUE(s->buttonMode());
    // The property and the display flag are one state: setting buttonMode through the sprite shows
    // up in the flag bits.
    EXPECT_TRUE(s->hasDisplayFlag(DisplayObject::kButtonMode));
    EXPECT_FALSE(s->useHandCursor());
    EXPECT_EQ(s->hitArea(), area);
    // Null is a legal hit area and clears the reference; it raises no error, unlike a null sound
    // transform.
    s->setHitArea(nullptr);
    EXPECT_EQ(s->hitArea(), nullptr);
  });
}

TEST_F(SpriteTest, GraphicsIsMadeOnceAndDrawsIntoTheSpritesNode) {
  run([&] {
    SpriteObject* s = adopt<SpriteObject>(node(), p::cls::Sprite);
    auto* g = static_cast<GraphicsObject*>(s->graphics());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(s->graphics(), g) << "made once";
    EXPECT_EQ(g->displayObject(), s->coreObject());
    // Drawing through the graphics object must create the command list on the sprite's own node.
    // The assertion that follows stops the test before a null list is dereferenced.
    g->drawRect(0, 0, 1, 1);
    ASSERT_NE(s->coreObject()->props().graphics, nullptr);
    EXPECT_EQ(s->coreObject()->props().graphics->count(), 5);
  });
}

TEST_F(SpriteTest, SoundTransformIsKeptInWholePercentages) {
  run([&] {
    // The sound state lives on the timeline's thread, so the sprite needs one here. Its stored
    // integers are read from that thread further down.
    SpriteObject* s = draggable(&first);
    EXPECT_EQ(property(s->soundTransform(), "volume"), 1.0) << "no sound state yet";
    // Each value is stored as a whole percentage with the fraction cut off: 0.557 is 55.7, kept as
    // 55 and read as 0.55, and 0.999 reads 0.99 where rounding would give 1. Negative values are
    // kept too, so -0.5 comes back as it went in.
    double values[5] = {0.557, 0.25, 0.999, 0.0, -0.5};
    s->setSoundTransform(seams().newSoundTransform(top, values));
    ScriptObject* read = s->soundTransform();
    const double expected[5] = {0.55, 0.25, 0.99, 0.0, -0.5};
    for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(property(read, kSoundTransformNames[i]), expected[i]) << i;
    EXPECT_EQ(first.existingSoundState()->transform[0], 55);
    EXPECT_EQ(error([&] { s->setSoundTransform(nullptr); }), "TypeError 2007: 2007:soundTransform||");
    dropTimelines({s->coreObject()});
  });
}

TEST_F(SpriteTest, ConstructChildrenNamesThemAndAnErrorOfTheNameEndsIt) {
  load(oneFrameMovie());
  run([&] {
    // A MovieClip is dynamic: its children's names become properties.
    player::SObject* clipNode = node();
    list->insertChildAt(rootNode, clipNode, 0, false);
    auto* clip = adopt<MovieClipObject>(clipNode, p::cls::MovieClip);
    player::SObject* named = node();
    player::SObject* automatic = node();
    list->insertChildAt(clipNode, named, 0, false);
    list->insertChildAt(clipNode, automatic, 1, false);
    // The automatic-name flag decides whether a name is published on the parent. It is cleared for
    // "kid", which becomes a property, and set for "instance7", which stays undefined there
    // although the child object is still made.
    named->clearFlags(player::kAutomaticName);
    *named->nameSlot() = seams().atomOf("kid");
    automatic->setFlags(player::kAutomaticName);
    *automatic->nameSlot() = seams().atomOf("instance7");
    clip->constructChildren();
    ASSERT_TRUE(named->getScriptObject());
    ASSERT_TRUE(automatic->getScriptObject());
    EXPECT_EQ(top->getPublicProperty(clip->asAtom(), "kid"),
              static_cast<ScriptObject*>(named->getScriptObject())->asAtom());
    EXPECT_EQ(top->getPublicProperty(clip->asAtom(), "instance7"), kUndefinedAtom);
    EXPECT_TRUE(clip->hasDisplayFlag(DisplayObject::kChildrenConstructed));
    // Again: every child has its object, only the bit is set.
    clip->setDisplayFlag(DisplayObject::kChildrenConstructed, false);
    clip->constructChildren();
    EXPECT_TRUE(clip->hasDisplayFlag(DisplayObject::kChildrenConstructed));

    // A Sprite is sealed: the name cannot be set and the walk ends there.
    player::SObject* spriteNode = node();
    list->insertChildAt(rootNode, spriteNode, 1, false);
    auto* sprite = adopt<SpriteObject>(spriteNode, p::cls::Sprite);
    player::SObject* refused = node();
    player::SObject* after = node();
    list->insertChildAt(spriteNode, refused, 0, false);
    list->insertChildAt(spriteNode, after, 1, false);
    refused->clearFlags(player::kAutomaticName);
    *refused->nameSlot() = seams().atomOf("kid");
    // Only the presence of an error is checked, not its text. The three checks after it fix the
    // order of the walk: the child object is made, its name is assigned, and the flag for finished
    // children is set after the last child, so a failure leaves it clear.
    EXPECT_NE(error([&] { sprite->constructChildren(); }), "");
    EXPECT_TRUE(refused->getScriptObject()) << "the child was made before its name";
    EXPECT_FALSE(after->getScriptObject()) << "the walk ended";
    EXPECT_FALSE(sprite->hasDisplayFlag(DisplayObject::kChildrenConstructed));
  });
}

}  // namespace
}  // namespace velmora::test
