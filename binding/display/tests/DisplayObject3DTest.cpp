// The 3D branch of the display properties and the 3D record behind it:
// getSurface3D on unbound and 2D objects, positions read back in single
// precision, the cached decomposition that keeps rotations and scales, the
// smallest scale, sizes through the scales, a Matrix3D linked to an object,
// and the stage object's security context.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/MathUtils.h"
#include "binding/display/tests/DisplayFixture.h"
#include "binding/geom/Matrix3DClasses.h"
#include "player/display/Surface.h"
#include "vm/builtins/VectorClass.h"
#include "vm/builtins/VectorObject.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::test {
namespace {

using base::kNaN;

using D = DisplayObject;

// Drives display objects on the fixture's display list through the indexed and scaled property
// setters, then compares what the getters return with the matrix kept in the object's 3D record.
// The setters take pixels and degrees while the record's translation row m[3] holds twips, 20 to a
// pixel, so expected values are converted by hand. object2D places an object, object3D turns it
// 3D, and linkedMatrix ties a script Matrix3D to it. The record caches rotations and scales beside
// the matrix; tests that write the matrix directly must clear decompositionValid, or the getters
// go on answering from the cache.
class DisplayObject3DTest : public DisplayTest {
 protected:
  // The script core's host (the fixture's own host is the display list's).
  PlayerScriptCoreHost& scriptCoreHost() { return *PlayerCoreTestWith<DisplayOperations>::host; }
  // A display object placed with the identity, as the timeline places one.
  D* object2D() {
    D* d = object<D>(stageNode(), p::cls::DisplayObject);
    player::MATRIX identity;
    player::matrixSetFloatScale(1.0f, 1.0f, &identity);
    d->coreObject()->setMatrix(identity);
    return d;
  }
  D* object3D() {
    D* d = object2D();
    // Writing z is what turns the object 3D, even though 0 is the value it already reads as.
    d->setDisplayPropertyByIndex(D::kZ, 0);
    return d;
  }
  // Ties both directions: the node gets the matrix, and the matrix gets its owner. The pull comes
  // last because it reads through the owner; after it, m holds the object's current position in
  // pixels.
  Matrix3DObject* linkedMatrix(D* d) {
    auto* m =
        pin(static_cast<Matrix3DObject*>(top->constructWithSignature(top->getClassById(p::cls::Matrix3D))));
    d->coreObject()->setMatrix3D(m);
    m->setOwner(d);
    m->pullFromOwner();
    return m;
  }
  // Builds a script Vector of doubles at its full length first, so each index written in the loop
  // already exists.
  ScriptObject* numbers(const std::vector<double>& values) {
    auto* cls = static_cast<DoubleVectorClass*>(top->builtinClassAt(kDoubleVectorClassId));
    DoubleVectorObject* v = cls->newVector(uint32_t(values.size()));
    for (uint32_t i = 0; i < values.size(); ++i) v->setUintProperty(i, core->doubleToAtom(values[i]));
    return v;
  }
};

TEST_F(DisplayObject3DTest, TheRecordIsMadeOnRequestAndOnlyForABoundObject) {
  run([&] {
    ClassClosure* cls = top->getClassById(p::cls::DisplayObject);
    auto* unbound = pin(static_cast<D*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr())));
    EXPECT_EQ(unbound->getSurface3D(true), nullptr);

    D* d = object<D>(stageNode(), p::cls::DisplayObject);
    d->setDisplayPropertyByIndex(D::kX, 7);
    EXPECT_FALSE(d->is3D());
    player::SurfaceThreeD* state = d->getSurface3D(false);
    ASSERT_NE(state, nullptr) << "asking makes a 2D object 3D whatever invalidate says";
    EXPECT_TRUE(d->is3D());
    // 7 pixels times 20 is 140 twips.
    EXPECT_EQ(state->matrix.m[3][0], 140.0f) << "the 2D matrix moved into the record";
    EXPECT_TRUE(d->coreObject()->hasFlag(player::kNotTimelineControlled));
    EXPECT_EQ(d->getSurface3D(true), state) << "one record";
    EXPECT_EQ(d->getDisplayPropertyByIndex(D::kX), 7);
  });
}

TEST_F(DisplayObject3DTest, PropertiesAreServedFromTheMatrix) {
  run([&] {
    D* d = object2D();
    d->setDisplayPropertyByIndex(D::kZ, 0);
    ASSERT_TRUE(d->is3D());
    struct Case {
      const char* name;
      int32_t index;
      bool scaled;
      double value, readBack;
    } cases[] = {
        {"x 10.05 in single precision", D::kX, false, 10.05, 10.050000190734863},
        {"y NaN is 0", D::kY, false, kNaN, 0},
        {"z -3.5", D::kZ, false, -3.5, -3.5},
        {"scaleX 0 is the smallest scale", D::kScaleX, true, 0, 1.175494351e-36},
        {"scaleY NaN is the smallest scale", D::kScaleY, true, kNaN, 1.175494351e-36},
        {"scaleZ -2 keeps its sign", D::kScaleZ, true, -2, -2},
        {"scaleX -1.175494351e-36 is kept", D::kScaleX, true, -1.175494351e-36, -1.175494351e-36},
        {"rotationY 30 from the cache", D::kRotationY, false, 30, 30},
        {"rotationX NaN is 0", D::kRotationX, false, kNaN, 0},
    };
    // The cases share one object and run in order, so each starts from the state the previous ones
    // left. The checks after the loop rely on scaleZ still being -2 and rotationY still being 30.
    for (const Case& c : cases) {
      if (c.scaled) d->setDisplayPropertyScaled(c.index, c.value);
      else d->setDisplayPropertyByIndex(c.index, c.value);
      const double got =
          c.scaled ? d->getDisplayPropertyScaled(c.index) : d->getDisplayPropertyByIndex(c.index);
      // Exact equality is intended: 10.050000190734863 is the float nearest 10.05 widened to
      // double, and scales and rotations come back from the cache without rounding.
      EXPECT_EQ(got, c.readBack) << c.name;
    }
    // The other cached components stayed exactly.
    EXPECT_EQ(d->getDisplayPropertyScaled(D::kScaleZ), -2);
    EXPECT_EQ(d->getDisplayPropertyByIndex(D::kRotationY), 30);

    d->setDisplayPropertyByIndex(D::kRotation, 45);
    EXPECT_EQ(d->getDisplayPropertyByIndex(D::kRotationZ), 45) << "rotation is rotationZ";
    d->setDisplayPropertyByIndex(D::kRotationZ, -20);
    EXPECT_EQ(d->getDisplayPropertyByIndex(D::kRotation), -20);

    // Setting a rotation to its value leaves the matrix as it is.
    const player::Matrix3D before = d->threeDState()->matrix;
    d->setDisplayPropertyByIndex(D::kRotationY, 30);
    // Compared byte by byte, so even a last-bit change from rebuilding the matrix would fail.
    EXPECT_EQ(std::memcmp(&before, &d->threeDState()->matrix, sizeof before), 0);

    d->setDisplayPropertyScaled(D::kAlpha, 0.5);
    EXPECT_EQ(d->getDisplayPropertyScaled(D::kAlpha), 0.5) << "alpha stays with the 2D code";
    d->setVisible(false);
    EXPECT_FALSE(d->visible());
  });
}

TEST_F(DisplayObject3DTest, RotationsComposeInOrderAndADecompositionRecoversThem) {
  run([&] {
    D* d = object3D();
    d->setDisplayPropertyByIndex(D::kRotationX, 30);
    d->setDisplayPropertyByIndex(D::kRotationY, 40);
    d->setDisplayPropertyByIndex(D::kRotationZ, 50);
    // Set after the rotations, yet the expected matrix below applies it first: the result follows
    // the fixed order of the components, not the order of the setter calls.
    d->setDisplayPropertyScaled(D::kScaleX, 2);
    d->setDisplayPropertyByIndex(D::kX, 5);
    // Points are scaled, turned about x, y, then z, and moved.
    player::Matrix3D want;
    player::matrix3DScale(&want, 2, 1, 1, true);
    // The angles are 30, 40 and 50 degrees for x, y and z. Passing false adds each turn to what
    // the matrix already holds, so the scale above survives.
    for (int axis = 0; axis < 3; ++axis)
      player::matrix3DSetAxisRotation(&want, axis, double(float((30 + 10 * axis) * 0.017453292519943295)),
                                      false);
    const player::Matrix3D& got = d->threeDState()->matrix;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(got.m[i][j], want.m[i][j], 1e-6) << i << "," << j;
    // 5 pixels are 100 twips; were the position scaled too, this would read 200.
    EXPECT_EQ(got.m[3][0], 100.0f);

    // Forgetting the cache: the decomposition gives the same values back.
    d->threeDState()->decompositionValid = 0;
    // These values are now worked out from single-precision elements, hence the tolerances. The y
    // turn of 40 stays clear of 90 degrees, where turns about x and z can no longer be told apart.
    EXPECT_NEAR(d->getDisplayPropertyByIndex(D::kRotationX), 30, 1e-4);
    EXPECT_NEAR(d->getDisplayPropertyByIndex(D::kRotationY), 40, 1e-4);
    EXPECT_NEAR(d->getDisplayPropertyByIndex(D::kRotationZ), 50, 1e-4);
    EXPECT_NEAR(d->getDisplayPropertyScaled(D::kScaleX), 2, 1e-5);

    // A matrix that cannot be decomposed: rotations 0, scales 1, setters change nothing.
    player::SurfaceThreeD* state = d->threeDState();
    // A y scale of 0 makes the determinant 0. The cache is cleared next, since it would otherwise
    // still supply the old rotations and scales.
    player::matrix3DScale(&state->matrix, 1, 0, 1, true);
    state->decompositionValid = 0;
    EXPECT_EQ(d->getDisplayPropertyByIndex(D::kRotationX), 0);
    EXPECT_EQ(d->getDisplayPropertyScaled(D::kScaleY), 1);
    const player::Matrix3D flat = state->matrix;
    d->setDisplayPropertyByIndex(D::kRotationY, 10);
    d->setDisplayPropertyScaled(D::kScaleZ, 3);
    EXPECT_EQ(std::memcmp(&flat, &state->matrix, sizeof flat), 0);
  });
}

TEST_F(DisplayObject3DTest, SizesSetTheScaleOfTheirAxis) {
  run([&] {
    D* d = object3D();
    // characters.back() belongs to the object made last, so this must run before another object is
    // created. The box is in twips.
    characters.back().bounds = characters.back().edgeBounds = {0, 1000, 0, 100};  // 50 x 5 pixels
    d->coreObject()->setCharacter(&characters.back());
    d->setDisplayPropertyScaled(D::kScaleY, 3);
    d->setDisplayPropertyByIndex(D::kWidth, 100);
    EXPECT_FALSE(d->threeDState()->decompositionValid) << "a size change forgets the cache";
    // 100 pixels over an unscaled width of 50 gives 2, read back by decomposing the matrix again.
    EXPECT_NEAR(d->getDisplayPropertyScaled(D::kScaleX), 2, 1e-6);
    EXPECT_NEAR(d->getDisplayPropertyScaled(D::kScaleY), 3, 1e-6) << "the other scales stay";

    characters.back().bounds = characters.back().edgeBounds = {0, 0, 0, 0};
    d->coreObject()->freeRenderData();
    d->setDisplayPropertyByIndex(D::kHeight, 10);
    // There is no height to divide 10 by, so the scale becomes a true 0, unlike scaleY set to 0,
    // which is stored as the smallest scale.
    EXPECT_EQ(d->threeDState()->matrix.m[1][1], 0.0f) << "an empty extent makes that scale 0";
  });
}

TEST_F(DisplayObject3DTest, ALinkedMatrix3DFollowsTheObject) {
  run([&] {
    D* d = object3D();
    d->setDisplayPropertyByIndex(D::kX, 12.5);
    Matrix3DObject* m = linkedMatrix(d);
    EXPECT_EQ(m->matrix().m[3][0], 12.5f) << "twips to pixels";

    m->appendTranslation(1, 0, 0);
    // 12.5 pixels were 250 twips; moving by 1 pixel adds 20.
    EXPECT_EQ(d->threeDState()->matrix.m[3][0], 270.0f) << "written through in twips";
    EXPECT_EQ(d->getDisplayPropertyByIndex(D::kX), 13.5);

    d->setDisplayPropertyByIndex(D::kRotationZ, 90);
    // A quarter turn about z carries the x axis onto y, so the first row's second element becomes
    // the sine of 90 degrees.
    EXPECT_NEAR(m->matrix().m[0][1], 1, 1e-6) << "a property change refreshes the bound matrix";

    // A singular raw matrix on a linked Matrix3D: #2188 and the old values back.
    std::vector<double> before;
    for (int i = 0; i < 16; ++i) before.push_back(m->values()[i]);
    // Sixteen zeros have determinant 0. The rfind call with position 0 tests for a prefix, so the
    // rest of the message is left open.
    EXPECT_EQ(
        error([&] { m->setRawData(numbers(std::vector<double>(16, 0.0))); }).rfind("ArgumentError 2188", 0),
        0u);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(m->values()[i], before[i]) << i;
    // The rejected values must not reach the owner either: its x is still 13.5 pixels.
    EXPECT_EQ(d->threeDState()->matrix.m[3][0], 270.0f);

    // Unlinking keeps the owner's last matrix.
    m->setOwner(nullptr);
    EXPECT_EQ(m->owner(), nullptr);
    // Had the link survived, these 5 pixels would have moved the owner to 370 twips.
    m->appendTranslation(5, 0, 0);
    EXPECT_EQ(d->threeDState()->matrix.m[3][0], 270.0f) << "no longer written through";
  });
}

TEST_F(DisplayObject3DTest, TheStageTakesTheRootMoviesSecurityContext) {
  run([&] {
    ClassClosure* cls = top->getClassById(p::cls::DisplayObject);
    auto* stage = pin(static_cast<D*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr())));
    // Binding to the list's stage node makes this plain display object the one that receives the
    // context.
    stage->bindCoreObject(stageNode());
    player::SecurityContext* rootContext = security().remote(3);
    scriptCoreHost().giveStageSecurityContext(&*list, rootContext);
    EXPECT_EQ(stage->securityContext(), rootContext);

    // Another movie's settled context leaves it.
    player::test::FakeMovie otherMovie;
    // Contexts 3 and 4 are different, so a wrongly accepted update would show in the next check.
    player->movieSecurityContextSettled(player::test::asMovie(&otherMovie), security().remote(4));
    EXPECT_EQ(stage->securityContext(), rootContext);
    // With a null list there is no stage to find, and the call changes nothing.
    scriptCoreHost().giveStageSecurityContext(nullptr, security().remote(4));
    EXPECT_EQ(stage->securityContext(), rootContext);
    // Undoes the node's side of the binding, so the stage node no longer refers to this object
    // when the body ends.
    stageNode()->setScriptObject(nullptr);
  });
}

}  // namespace
}  // namespace velmora::test
