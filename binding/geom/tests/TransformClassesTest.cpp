// The Transform natives over display objects of the display classes'
// fixture: the 2D and 3D matrices exclude each other, translations in
// twips, one display object per Matrix3D, a null matrix by movie version,
// fresh colour transforms on every read and the relative 3D matrix.
#include "binding/geom/TransformClasses.h"

#include <gtest/gtest.h>

#include "binding/display/tests/DisplayFixture.h"
#include "binding/geom/Matrix3DClasses.h"
#include "player/display/Surface.h"
#include "vm/builtins/VectorClass.h"
#include "vm/builtins/VectorObject.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::test {
namespace {

using D = DisplayObject;

// Checks that a Transform and its display object stay in step, whichever side is changed. Each
// test places an object, wraps it through the script constructor, then writes on one side and
// reads on the other. The state they share is the object's 2D matrix and 3D state, both kept in
// twips, and the owner link from a Matrix3D to the object it stands for. The order of steps
// matters within a test, since later checks build on the link or the 3D state left by earlier
// ones.
class TransformClassesTest : public DisplayTest {
 protected:
  // A display object placed with the identity, as the timeline places one.
  D* placed() {
    D* d = object<D>(stageNode(), p::cls::DisplayObject);
    player::MATRIX identity;
    player::matrixSetFloatScale(1.0f, 1.0f, &identity);
    d->coreObject()->setMatrix(identity);
    // The stage node gets the same identity, so a parent's scale or offset does not enter into
    // what the tests read.
    stageNode()->setMatrix(identity);
    return d;
  }
  TransformObject* transformOf(D* d) {
    return pin(static_cast<TransformObject*>(
        top->constructWithSignature(top->getClassById(p::cls::Transform), static_cast<ScriptObject*>(d))));
  }
  ScriptObject* matrixValue(double a, double b, double c, double dd, double tx, double ty) {
    return top->constructWithSignature<"nnnnnn">(top->getClassById(p::cls::Matrix), a, b, c, dd, tx, ty);
  }
  // The offset is in pixels, as script sees it. The display object's own copy holds twenty times
  // as much.
  Matrix3DObject* matrix3D(float tx = 0) {
    player::Matrix3D m;
    player::matrix3DSetTranslation(&m, tx, 0, 0, true);
    return pin(Matrix3DObject::newMatrix(top, m));
  }
  double slot(ScriptObject* object, const char* name) {
    return atomToNumber(top->getPublicProperty(object->asAtom(), name));
  }
};

TEST_F(TransformClassesTest, TwoDimensionalAndThreeDimensionalMatricesExcludeEachOther) {
  run([&] {
    EXPECT_EQ(error([&] {
                top->constructWithSignature(top->getClassById(p::cls::Transform),
                                            static_cast<ScriptObject*>(nullptr));
              }).rfind("TypeError 2007: 2007:displayObject", 0),
              0u);
    D* d = placed();
    TransformObject* t = transformOf(d);
    t->setMatrix(matrixValue(1, 0, 0, 1, 10.5, -3));
    EXPECT_EQ(d->coreObject()->matrix().tx, 210) << "10.5 pixels are 210 twips";
    ScriptObject* m = t->matrix();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(slot(m, "tx"), 10.5);
    EXPECT_EQ(slot(m, "ty"), -3);
    EXPECT_EQ(t->matrix3D(), nullptr) << "a 2D object has no 3D matrix";

    // Setting z is enough to turn a 2D object into a 3D one. From then on the 2D matrix reads as
    // null.
    d->setDisplayPropertyByIndex(D::kZ, 4);
    ASSERT_TRUE(d->is3D());
    EXPECT_EQ(t->matrix(), nullptr) << "a 3D object's matrix";
    EXPECT_EQ(t->concatenatedMatrix(), nullptr);
    auto* bound = static_cast<Matrix3DObject*>(t->matrix3D());
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(t->matrix3D(), bound) << "the bound matrix is read again";
    EXPECT_EQ(bound->owner(), d);
    // The 2D translation survives the change: 210 twips come back as 10.5 pixels, with the new z
    // of 4 beside it.
    EXPECT_EQ(bound->matrix().m[3][0], 10.5f);
    EXPECT_EQ(bound->matrix().m[3][2], 4.0f);

    t->setMatrix(matrixValue(2, 0, 0, 2, 1, 1));
    EXPECT_FALSE(d->is3D()) << "a matrix drops the 3D one";
    EXPECT_EQ(t->matrix3D(), nullptr);
    EXPECT_EQ(bound->owner(), nullptr) << "and unlinks its Matrix3D";
    // The scale of the new 2D matrix applies, so nothing of the former 3D state shows through.
    EXPECT_EQ(d->getDisplayPropertyScaled(D::kScaleX), 2);
  });
}

TEST_F(TransformClassesTest, ANullMatrixMakesAnObject3DFromVersion10) {
  run([&] {
    D* d = placed();
    TransformObject* t = transformOf(d);
    // The version is changed between two calls on the same Transform, which shows that it is
    // looked up at each call and not fixed at construction.
    root.version = 9;
    EXPECT_EQ(error([&] { t->setMatrix(nullptr); }).rfind("TypeError 2007: 2007:matrix", 0), 0u);
    EXPECT_FALSE(d->is3D());
    root.version = 10;
    t->setMatrix(nullptr);
    EXPECT_TRUE(d->is3D());
    EXPECT_EQ(t->matrix(), nullptr);
  });
}

TEST_F(TransformClassesTest, AMatrix3DStandsForOneDisplayObject) {
  run([&] {
    D* first = placed();
    D* second = placed();
    TransformObject* t1 = transformOf(first);
    TransformObject* t2 = transformOf(second);
    Matrix3DObject* m = matrix3D(3);
    t1->setMatrix3D(m);
    ASSERT_TRUE(first->is3D());
    EXPECT_EQ(first->threeDState()->matrix.m[3][0], 60.0f) << "copied in twips";
    EXPECT_EQ(m->owner(), first);
    const player::Matrix3D before = first->threeDState()->matrix;
    // The flag is cleared by hand, so that any write by the second assignment would set it again
    // and be seen.
    first->threeDState()->transformChanged = 0;
    t1->setMatrix3D(m);
    EXPECT_EQ(first->threeDState()->transformChanged, 0) << "the same matrix again is a no-op";
    EXPECT_EQ(std::memcmp(&before, &first->threeDState()->matrix, sizeof before), 0);
    // The matrix still belongs to the first object, so the second one refuses it and stays 2D.
    EXPECT_EQ(error([&] { t2->setMatrix3D(m); }).rfind("ArgumentError 2189", 0), 0u);
    EXPECT_FALSE(second->is3D());

    Matrix3DObject* singular = matrix3D();
    // The zero factor is written straight into the matrix, because appendScale would refuse it
    // with its own error. The matrix has no owner yet, so only its determinant of 0 can cause the
    // refusal.
    player::matrix3DScale(&singular->matrix(), 1, 0, 1, true);
    EXPECT_EQ(error([&] { t2->setMatrix3D(singular); }).rfind("ArgumentError 2188", 0), 0u);

    // A change through the Matrix3D reaches the object; null drops the 3D state.
    m->appendTranslation(1, 0, 0);
    // The object moves from x = 3 to 4 without another call to setMatrix3D, because the Matrix3D
    // is linked to it.
    EXPECT_EQ(first->getDisplayPropertyByIndex(D::kX), 4);
    t1->setMatrix3D(nullptr);
    EXPECT_FALSE(first->is3D());
    EXPECT_EQ(m->owner(), nullptr);
    // The same call was refused above. It succeeds now because assigning null to the first object
    // cleared the owner.
    t2->setMatrix3D(m);
    EXPECT_EQ(m->owner(), second) << "free to stand for another object now";
  });
}

TEST_F(TransformClassesTest, ColourTransformsAndRelativeMatrices) {
  run([&] {
    D* d = placed();
    TransformObject* t = transformOf(d);
    // The values set by name, over the constructor's defaults.
    ScriptObject* value = top->constructWithSignature(top->getClassById(p::cls::ColorTransform));
    // Only the red multiplier differs from the neutral 1, and below only the red offset differs
    // from 0, so a mixed-up channel would show in the red pair.
    for (const char* name : {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier"})
      top->setPublicProperty(value->asAtom(), name,
                             core->doubleToAtom(std::string(name) == "redMultiplier" ? 0.5 : 1));
    for (const char* name : {"redOffset", "greenOffset", "blueOffset", "alphaOffset"})
      top->setPublicProperty(value->asAtom(), name,
                             core->doubleToAtom(std::string(name) == "redOffset" ? 10 : 0));
    t->setColorTransform(value);
    const player::ColorPair red = d->coreObject()->props().colorTransform.pairs[player::kRedChannel];
    // The multiplier is stored in 256ths, so 0.5 becomes 128, while the offset of 10 is stored as
    // it is.
    EXPECT_EQ(red.multiplier, 128) << "8.8 fixed point";
    EXPECT_EQ(red.addition, 10);
    ScriptObject* first = t->colorTransform();
    ScriptObject* second = t->colorTransform();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second) << "each read is a new object";
    EXPECT_NE(t->concatenatedColorTransform(), nullptr);
    EXPECT_EQ(error([&] { t->setColorTransform(nullptr); }).rfind("TypeError 2007: 2007:colorTransform", 0),
              0u);

    EXPECT_EQ(error([&] { t->getRelativeMatrix3D(nullptr); }).rfind("TypeError 2007: 2007:relativeTo", 0),
              0u);
    EXPECT_EQ(t->getRelativeMatrix3D(d), nullptr) << "a 2D object";
    // Writing z makes the object 3D even when the value is 0. Without this step the relative
    // matrix would be null, as in the check above.
    d->setDisplayPropertyByIndex(D::kZ, 0);
    auto* self = static_cast<Matrix3DObject*>(t->getRelativeMatrix3D(d));
    ASSERT_NE(self, nullptr);
    // An object relative to itself must give the identity. The tolerance leaves room for float
    // rounding.
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(self->matrix().m[i][j], i == j ? 1 : 0, 1e-5) << i << "," << j;
    EXPECT_EQ(t->perspectiveProjection(), nullptr) << "no projection of its own";
  });
}

}  // namespace
}  // namespace velmora::test
