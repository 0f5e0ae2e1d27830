// The geometry queries of display objects: bounds in another object's
// space (a zero Rectangle without content, null only unbound), the point
// hit test's twips column, boxes that share an edge, NaN coordinates, the
// 3D forms' rules.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "player/classes/display/tests/DisplayFixture.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::test {
namespace {

// Places display objects with known content boxes in twips and checks the pixel values that
// bounds, hit tests and point conversions give for them, at 20 twips to the pixel. The box belongs
// to the character made along with the object, reached as the last entry of characters, so a test
// that wants a different box must change it before it places the next object. Refusals are checked
// by the start of the error text.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using D = DisplayObject;

class DisplayObjectGeometryTest : public DisplayTest {
 protected:
  // A display object under the parent node at (tx, ty) twips whose content
  // covers the box (twips).
  D* placedAt(player::SObject* parent, int32_t tx, int32_t ty, player::SRECT content = {0, 200, 0, 100}) {
    // The object must be made first, since that is what puts its character at the back of the
    // list. The default content of 200 by 100 twips reads as 10 by 5 pixels.
    D* d = object<D>(parent, p::cls::DisplayObject);
    characters.back().bounds = characters.back().edgeBounds = content;
    player::MATRIX m;
    player::matrixSetFloatScale(1.0f, 1.0f, &m);
    m.tx = tx, m.ty = ty;
    d->coreObject()->setMatrix(m);
    return d;
  }
  ScriptObject* point(double x, double y) {
    return top->constructWithSignature<"nn">(top->getClassById(p::cls::Point), x, y);
  }
  // Reads through the public properties, as script would, and returns the values in the order of
  // the names.
  std::vector<double> numbers(ScriptObject* object, std::initializer_list<const char*> names) {
    std::vector<double> out;
    for (const char* name : names)
      out.push_back(atomToNumber(top->getPublicProperty(object->asAtom(), name)));
    return out;
  }
  std::vector<double> rect(ScriptObject* r) { return numbers(r, {"x", "y", "width", "height"}); }
};

TEST_F(DisplayObjectGeometryTest, BoundsInTheTargetsSpace) {
  run([&] {
    player::MATRIX identity;
    player::matrixSetFloatScale(1.0f, 1.0f, &identity);
    stageNode()->setMatrix(identity);
    D* parent = placedAt(stageNode(), 0, 0, {0, 0, 0, 0});
    // The offset of 100 and 50 twips is 5 and 2.5 pixels in the parent's space. In the child's own
    // space it drops out, leaving x and y at 0.
    D* child = placedAt(parent->coreObject(), 100, 50);
    EXPECT_EQ(rect(child->getBounds(nullptr)), (std::vector<double>{0, 0, 10, 5})) << "its own space";
    EXPECT_EQ(rect(child->getBounds(child)), rect(child->getBounds(nullptr)));
    EXPECT_EQ(rect(child->getBounds(parent)), (std::vector<double>{5, 2.5, 10, 5}));
    EXPECT_EQ(rect(child->getRect(parent)), (std::vector<double>{5, 2.5, 10, 5})) << "no lines to leave out";

    // Placed 40 twips (2 pixels) off the origin, so a result that carried the position of an
    // object without content would show 2, not 0.
    D* empty = placedAt(stageNode(), 40, 40, {0, 0, 0, 0});
    player::rectSetEmpty(&characters.back().bounds);
    player::rectSetEmpty(&characters.back().edgeBounds);
    ScriptObject* zero = empty->getBounds(parent);
    ASSERT_NE(zero, nullptr) << "no content is a zero Rectangle, never null";
    EXPECT_EQ(rect(zero), (std::vector<double>{0, 0, 0, 0}));

    ClassClosure* cls = top->getClassById(p::cls::DisplayObject);
    // Created straight from the class, so no display node stands behind it: bounds are null and a
    // hit test is false, without an error.
    auto* unbound = pin(static_cast<D*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr())));
    EXPECT_EQ(unbound->getBounds(nullptr), nullptr);
    EXPECT_FALSE(unbound->hitTest(true, 0, 0, false, nullptr));
  });
}

TEST_F(DisplayObjectGeometryTest, HitTestsOnTheStageBoxes) {
  run([&] {
    // hitTestPoint(10.99, ...) tests the twips column 219, edges included.
    D* at219 = placedAt(stageNode(), 0, 0, {219, 400, 0, 100});
    D* at220 = placedAt(stageNode(), 0, 0, {220, 400, 0, 100});
    // 10.99 * 20 is 219.8, cut to 219. Rounding would give 220 and make the second box hit as
    // well.
    EXPECT_TRUE(at219->hitTest(true, 10.99, 1, false, nullptr));
    EXPECT_FALSE(at220->hitTest(true, 10.99, 1, false, nullptr));

    // Boxes that share only an edge hit each other; a pixel apart they do not.
    D* left = placedAt(stageNode(), 0, 0);
    // The boxes span 0 to 200, 200 to 400 and 220 to 420 twips, so the first two meet at column
    // 200 and the third starts 20 twips past the first.
    D* touching = placedAt(stageNode(), 200, 0);
    D* apart = placedAt(stageNode(), 220, 0);
    EXPECT_TRUE(left->hitTest(true, kNaN, 1, false, nullptr)) << "NaN is column 0";
    EXPECT_FALSE(at219->hitTest(true, kNaN, 1, false, nullptr));
    // With the first flag false the coordinates are ignored and the other object's box is tested;
    // both directions must agree.
    EXPECT_TRUE(left->hitTest(false, 0, 0, false, touching));
    EXPECT_TRUE(touching->hitTest(false, 0, 0, false, left));
    EXPECT_FALSE(left->hitTest(false, 0, 0, false, apart));
    D* empty = placedAt(stageNode(), 0, 0, {0, 0, 0, 0});
    player::rectSetEmpty(&characters.back().bounds);
    player::rectSetEmpty(&characters.back().edgeBounds);
    EXPECT_FALSE(left->hitTest(false, 0, 0, false, empty)) << "an empty other box";
    EXPECT_EQ(error([&] {
                left->hitTest(false, 0, 0, false, nullptr);
              }).rfind("TypeError 2007: 2007:hitTestObject", 0),
              0u);
  });
}

TEST_F(DisplayObjectGeometryTest, PointConversionsAndTheir3DForms) {
  run([&] {
    D* d = placedAt(stageNode(), 100, 40);
    // The object sits at (5, 2) pixels, so local (0, 1) becomes (5, 3), and global (7.5, 2) goes
    // back to (2.5, 0).
    EXPECT_EQ(numbers(d->localToGlobal(point(kNaN, 1)), {"x", "y"}), (std::vector<double>{5, 3}))
        << "NaN as 0";
    EXPECT_EQ(numbers(d->globalToLocal(point(7.5, 2)), {"x", "y"}), (std::vector<double>{2.5, 0}));
    EXPECT_EQ(error([&] { d->localToGlobal(nullptr); }).rfind("TypeError 2007: 2007:point", 0), 0u);

    // This has to run before local3DToGlobal below, which turns the object 3D and so ends the
    // refusal.
    EXPECT_EQ(error([&] { d->globalToLocal3D(point(1, 1)); }).rfind("ArgumentError 2004", 0), 0u)
        << "a 2D object";
    EXPECT_FALSE(d->is3D());
    EXPECT_EQ(error([&] { d->local3DToGlobal(nullptr); }).rfind("TypeError 2007: 2007:position", 0), 0u);
    ScriptObject* v =
        top->constructWithSignature<"nnnn">(top->getClassById(p::cls::Vector3D), 1.0, 2.0, 3.0, 0.0);
    EXPECT_NE(d->local3DToGlobal(v), nullptr);
    EXPECT_TRUE(d->is3D()) << "local3DToGlobal leaves a 2D object 3D";
    // The same call that was refused above now answers.
    ScriptObject* local = d->globalToLocal3D(point(7.5, 2));
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(numbers(local, {"z", "w"}), (std::vector<double>{0, 1}));
  });
}

}  // namespace
}  // namespace velmora::test
