// The Matrix3D, Utils3D and PerspectiveProjection natives on a player core.
// Over seeded random matrices the products, rotations about pivots,
// inversion, decomposition and recomposition in each style, interpolation,
// pointAt and the projections are printed one case a line and recomputed by
// numpy in float32 (check_matrix3d_natives.py); the argument rules and
// edge cases are checked directly.
#include "base/MathUtils.h"
#include "binding/geom/Matrix3DClasses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "library/player/playerAbc/geom/Transforms.h"
#include "binding/events/tests/EventFixture.h"
#include "binding/geom/Projection3DClasses.h"
#include "vm/builtins/VectorClass.h"
#include "vm/builtins/VectorObject.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::test {
namespace {

namespace p = abc::player;

using base::kNaN;

// Runs the geometry natives on real script objects and checks what they return or throw. The
// fixture's helpers turn C++ matrices and number lists into script objects, and read results back
// through atoms and public properties. The first test writes its random cases to a text file and
// passes it to an outside checker, while the remaining tests assert on the spot. The random
// matrices come from one generator at file scope, so a case depends on the draws made before it.
// Script objects are made and used inside the callback given to run().
class Matrix3DClassesTest : public EventTestWith<ArgumentTexts> {
 protected:
  Matrix3DObject* matrix(const player::Matrix3D& m) { return Matrix3DObject::newMatrix(top, m); }
  Matrix3DObject* identityMatrix() {
    return static_cast<Matrix3DObject*>(top->constructWithSignature(top->getClassById(p::cls::Matrix3D)));
  }
  ScriptObject* vector3D(double x, double y, double z, double w = 0) {
    return Matrix3DObject::newVector(top, x, y, z, w);
  }
  // The vector is made at its final length and then filled by index. An empty list gives a vector
  // of length zero, which the tests pass as an output vector for the native to resize.
  DoubleVectorObject* numbers(const std::vector<double>& values) {
    auto* cls = static_cast<DoubleVectorClass*>(top->builtinClassAt(kDoubleVectorClassId));
    DoubleVectorObject* v = cls->newVector(uint32_t(values.size()));
    for (uint32_t i = 0; i < values.size(); ++i) v->setUintProperty(i, core->doubleToAtom(values[i]));
    return v;
  }
  // Reads through the vector base class, so it does not ask which element type the vector has. The
  // values come back as doubles, so a matrix entry appears as its float value widened, not as the
  // decimal first written.
  std::vector<double> numbersOf(ScriptObject* object) {
    auto* v = static_cast<VectorBaseObject*>(object);
    std::vector<double> out;
    for (uint32_t i = 0; i < v->getLength(); ++i) out.push_back(atomToNumber(v->getUintProperty(i)));
    return out;
  }
  double slot(ScriptObject* object, const char* name) {
    return atomToNumber(top->getPublicProperty(object->asAtom(), name));
  }
  std::vector<double> xyzw(ScriptObject* v) {
    return {slot(v, "x"), slot(v, "y"), slot(v, "z"), slot(v, "w")};
  }
  // The element must hold an object, because its atom is turned straight into a pointer. For the
  // result of decompose, index 0 is the translation, 1 the rotation and 2 the scale.
  ScriptObject* element(ScriptObject* vector, uint32_t i) {
    return static_cast<ScriptObject*>(atomPtr(static_cast<VectorBaseObject*>(vector)->getUintProperty(i)));
  }
  Matrix3DClass* matrixClass() { return static_cast<Matrix3DClass*>(top->getClassById(p::cls::Matrix3D)); }
  Utils3DClass* utils() { return static_cast<Utils3DClass*>(top->getClassById(p::cls::Utils3D)); }
};

// ---- the numpy comparison ----

std::mt19937 rng(132);

// Each call advances the shared generator. A draw added or removed anywhere shifts the values of
// the cases that come after it, also in later tests that call composed().
float uniform(float low, float high) { return std::uniform_real_distribution<float>(low, high)(rng); }

// Scale x rotations x translation, the scales positive (1 for a rigid motion).
player::Matrix3D composed(bool rigid = false) {
  player::Matrix3D m;
  // A rigid matrix skips the three scale draws, so it takes six numbers from the generator where a
  // scaled one takes nine.
  if (rigid) player::matrix3DSetDiagonal(&m, 1.0f);
  else player::matrix3DScale(&m, uniform(0.25f, 4), uniform(0.25f, 4), uniform(0.25f, 4), true);
  for (int axis = 0; axis < 3; ++axis) player::matrix3DSetAxisRotation(&m, axis, uniform(-3, 3), false);
  // The translation comes last, so the rotations and scales before it do not change it. It sits in
  // row 3 of the matrix, as the reads of m[3][0] to m[3][2] in the later tests show.
  player::matrix3DSetTranslation(&m, uniform(-500, 500), uniform(-500, 500), uniform(-500, 500), false);
  return m;
}

// Any affine matrix of moderate entries.
player::Matrix3D affine() {
  player::Matrix3D m;
  // Column 3 of the first three rows is zero and draws nothing. The other thirteen entries are
  // drawn, among them m[3][3], which is then replaced.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m.m[i][j] = i < 3 && j == 3 ? 0.0f : uniform(-5, 5);
  // With column 3 equal to 0, 0, 0, 1, a point's w passes through unchanged, which is what makes
  // the matrix affine.
  m.m[3][3] = 1.0f;
  return m;
}

// Builds one case as a line of fields separated by spaces. The calls chain and append to the same
// stream, so their order is the field order the checker reads. Only tag() writes without a leading
// space, so it has to come first.
class Printer {
 public:
  Printer& tag(const char* t) {
    m_line << t;
    return *this;
  }
  Printer& values(const std::vector<double>& v) {
    for (double x : v) m_line << ' ' << fmt(x);
    return *this;
  }
  Printer& matrix(const player::Matrix3D& m) {
    // Walks the sixteen floats from the first entry, which gives them row by row: m[0][0] to
    // m[0][3], then m[1][0] and so on.
    for (int i = 0; i < 16; ++i) m_line << ' ' << fmt((&m.m[0][0])[i]);
    return *this;
  }
  Printer& number(double x) {
    m_line << ' ' << fmt(x);
    return *this;
  }
  void end(std::vector<std::string>* lines) {
    lines->push_back(m_line.str());
    // Emptying the stream lets one Printer serve the whole run. Without it each line would begin
    // with the text of the lines before.
    m_line.str("");
  }

 private:
  static std::string fmt(double x) {
    // Nine significant digits are enough to bring a float back exactly. The longest result, such
    // as -1.23456789e-308, has 16 characters and fits the buffer with room to spare.
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", x);
    return text;
  }
  std::ostringstream m_line;
};

// Each of the 30 rounds writes 12 lines: append, prepend, two rotations, invert, three
// decompositions, interpolate, pointAt, projectVectors and transformVector. The checker must
// therefore end its report with 360 cases and 0 failures.
TEST_F(Matrix3DClassesTest, ResultsMatchNumpyInFloat32) {
  std::vector<std::string> lines;
  run([&] {
    Printer out;
    const char* styles[] = {"eulerAngles", "axisAngle", "quaternion"};
    for (int n = 0; n < 30; ++n) {
      // Even rounds take a general affine matrix for a, odd rounds a composed one. The natives
      // change their object in place, so each operation below starts from a new object made from
      // a.
      const player::Matrix3D a = n % 2 ? composed() : affine(), b = composed();
      Matrix3DObject* m = matrix(a);
      m->append(matrix(b));
      // The operands are written next to the result, so the checker can recompute the case from
      // the line alone and need not repeat the random draws.
      out.tag("append").matrix(a).matrix(b).matrix(m->matrix()).end(&lines);
      m = matrix(a);
      m->prepend(matrix(b));
      out.tag("prepend").matrix(a).matrix(b).matrix(m->matrix()).end(&lines);

      const double degrees = uniform(-360, 360);
      const float ax = uniform(-1, 1), ay = uniform(-1, 1), az = uniform(-1, 1);
      // The axis is divided by its length before use, and the same quotients are printed, so the
      // checker works with the very axis the native was given.
      const float norm = std::sqrt(ax * ax + ay * ay + az * az);
      const double px = uniform(-100, 100), py = uniform(-100, 100), pz = uniform(-100, 100);
      for (int prepend = 0; prepend < 2; ++prepend) {
        m = matrix(a);
        if (prepend)
          m->prependRotation(degrees, vector3D(ax / norm, ay / norm, az / norm), vector3D(px, py, pz));
        else m->appendRotation(degrees, vector3D(ax / norm, ay / norm, az / norm), vector3D(px, py, pz));
        out.tag(prepend ? "prependRotation" : "appendRotation")
            .values({degrees, ax / norm, ay / norm, az / norm, px, py, pz})
            .matrix(a)
            .matrix(m->matrix())
            .end(&lines);
      }

      m = matrix(a);
      // Chained calls are evaluated from left to right, so invert() has already changed m when its
      // matrix is read for the last field. The returned flag is printed as 1 or 0.
      out.tag("invert").matrix(a).number(m->invert()).matrix(m->matrix()).end(&lines);

      const player::Matrix3D c = composed();
      for (int s = 0; s < 3; ++s) {
        Matrix3DObject* source = matrix(c);
        ScriptObject* parts = source->decompose(str(styles[s]));
        // Recomposing into a separate identity matrix keeps the source out of the result, so a
        // part lost by decompose shows up as a difference from c.
        Matrix3DObject* rebuilt = identityMatrix();
        EXPECT_TRUE(rebuilt->recompose(parts, str(styles[s])));
        // The style is written as a number from 1 to 3, following the order of the styles array.
        // After it come the matrix, three parts of four numbers each and the rebuilt matrix.
        out.tag("decompose").number(s + 1).matrix(c);
        for (uint32_t i = 0; i < 3; ++i) out.values(xyzw(element(parts, i)));
        out.matrix(rebuilt->matrix()).end(&lines);
      }

      // Interpolation turns between the rotations of rigid motions.
      const double percent = uniform(0, 1);
      const player::Matrix3D r1 = composed(true), r2 = composed(true);
      Matrix3DObject* from = matrix(r1);
      ScriptObject* between = matrixClass()->interpolate(from, matrix(r2), percent);
      out.tag("interpolate").number(percent).matrix(r1).matrix(r2);
      out.matrix(static_cast<Matrix3DObject*>(between)->matrix()).end(&lines);
      // A comparison of bytes, so even a change in the last bit of the first operand would be
      // noticed.
      EXPECT_EQ(std::memcmp(&from->matrix(), &r1, sizeof r1), 0) << "the operands stay";

      const std::vector<double> target = {uniform(-600, 600), uniform(-600, 600), uniform(-600, 600)};
      m = matrix(c);
      m->pointAt(vector3D(target[0], target[1], target[2]), nullptr, nullptr);
      out.tag("pointAt").values(target).matrix(c).matrix(m->matrix()).end(&lines);

      std::vector<double> vertices;
      for (int i = 0; i < 9; ++i) vertices.push_back(uniform(-50, 50));
      // Both output vectors start empty, so the lengths printed are the ones the native gives
      // them. A change in those lengths changes the number of fields on the line.
      DoubleVectorObject* projected = numbers({});
      DoubleVectorObject* uvts = numbers({});
      utils()->projectVectors(matrix(c), numbers(vertices), projected, uvts);
      out.tag("projectVectors")
          .matrix(c)
          .values(vertices)
          .values(numbersOf(projected))
          .values(numbersOf(uvts));
      out.end(&lines);

      // Here m is still the matrix that pointAt turned, not c, so the line prints m's own matrix
      // as the operand.
      ScriptObject* v = m->transformVector(vector3D(vertices[0], vertices[1], vertices[2]));
      out.tag("transformVector").matrix(m->matrix()).values({vertices[0], vertices[1], vertices[2]});
      out.values(xyzw(v)).end(&lines);
    }
  });
  const std::string file = base::test::scratchPath("matrix3d_natives_cases.txt");
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  for (const std::string& line : lines) std::fprintf(f, "%s\n", line.c_str());
  std::fclose(f);
  const auto report =
      base::test::runToolLines(std::string("/usr/bin/python3 ") + PLUMO_MATRIX3D_CHECKER + " " + file);
  // Stops here on an empty report, because the lines below take its size minus one and its last
  // element.
  ASSERT_FALSE(report.empty());
  // Every line of the report but the last names a failure. Writing the bound as i + 1 avoids
  // subtracting from an unsigned size.
  for (size_t i = 0; i + 1 < report.size(); ++i) ADD_FAILURE() << report[i];
  // Comparing the count as well as the failures catches a checker that stopped early or passed
  // over lines.
  EXPECT_EQ(report.back(), std::to_string(lines.size()) + " cases, 0 failures");
}

// ---- argument rules and edge cases ----

TEST_F(Matrix3DClassesTest, RawDataOfSixteenOnlyAndSingularAcceptedUnlinked) {
  run([&] {
    Matrix3DObject* m = identityMatrix();
    std::vector<double> raw(16, 0.0);
    const std::vector<double> identity = numbersOf(m->rawData());
    for (size_t n : {15u, 17u}) {
      // The filler 2.0 differs from every entry of the identity, so even a partial copy from a
      // list of the wrong length would show.
      m->setRawData(numbers(std::vector<double>(n, 2.0)));
      EXPECT_EQ(numbersOf(m->rawData()), identity) << n << " elements are ignored";
    }
    m->setRawData(numbers(raw));
    // All sixteen zeros make the determinant 0. A Matrix3D that stands for no display object still
    // takes them, and invert() then reports false instead of throwing.
    EXPECT_EQ(numbersOf(m->rawData()), raw) << "a singular matrix unlinked";
    EXPECT_EQ(m->determinant(), 0);
    EXPECT_FALSE(m->invert());
    raw[0] = 0.1;  // narrowed to float
    m->setRawData(numbers(raw));
    // Entries are stored as floats, so 0.1 reads back as about 0.10000000149. Comparing with plain
    // 0.1 would fail.
    EXPECT_EQ(numbersOf(m->rawData())[0], double(0.1f));

    auto* made = static_cast<Matrix3DObject*>(top->constructWithSignature(
        top->getClassById(p::cls::Matrix3D), static_cast<ScriptObject*>(numbers(raw))));
    EXPECT_EQ(numbersOf(made->rawData()), numbersOf(m->rawData())) << "the constructor loads 16 numbers";
    // The method is looked up by name, as script code would call it, and must return another
    // object with equal numbers.
    auto* copy = static_cast<Matrix3DObject*>(atomPtr(top->callMethodWithSignature(made->asAtom(), "clone")));
    EXPECT_NE(copy, made);
    EXPECT_EQ(numbersOf(copy->rawData()), numbersOf(made->rawData()));
  });
}

TEST_F(Matrix3DClassesTest, ChecksComeBeforeAnyChange) {
  run([&] {
    Matrix3DObject* m = matrix(composed());
    // The snapshot is compared after every refused call, which proves that the argument checks run
    // before the matrix is touched.
    const std::vector<double> before = numbersOf(m->rawData());
    struct Case {
      const char* what;
      std::function<void()> call;
      const char* error;
    } cases[] = {
        {"appendScale(1, 0, 1)", [&] { m->appendScale(1, 0, 1); }, "ArgumentError 2183"},
        {"prependScale(0, 1, 1)", [&] { m->prependScale(0, 1, 1); }, "ArgumentError 2183"},
        {"append(null)", [&] { m->append(nullptr); }, "TypeError 2007: 2007:lhs"},
        {"prepend(null)", [&] { m->prepend(nullptr); }, "TypeError 2007: 2007:rhs"},
        {"appendRotation axis null", [&] { m->appendRotation(10, nullptr, nullptr); },
         "TypeError 2007: 2007:axis"},
        {"transformVector(null)", [&] { m->transformVector(nullptr); }, "TypeError 2007: 2007:vector"},
        {"pointAt(null)", [&] { m->pointAt(nullptr, nullptr, nullptr); }, "TypeError 2007: 2007:position"},
        {"decompose(null)", [&] { m->decompose(nullptr); }, "TypeError 2007: 2007:orientationStyle"},
        {"decompose(\"euler\")", [&] { m->decompose(str("euler")); }, "ArgumentError 2187: 2187:euler"},
        {"recompose(null)", [&] { m->recompose(nullptr, str("eulerAngles")); },
         "TypeError 2007: 2007:components"},
        {"interpolateTo(null)", [&] { m->interpolateTo(nullptr, 0.5); }, "TypeError 2007: 2007:toMat"},
        {"interpolate(null, m)", [&] { matrixClass()->interpolate(nullptr, m, 0.5); },
         "TypeError 2007: 2007:fromMat"},
        {"transformVectors(v, null)",
         [&] {
           m->transformVectors(numbers({1, 2, 3}), nullptr);
         },
         "TypeError 2007: 2007:vout"},
        {"quaternion of length 0.5",
         [&] {
           // The parts start out valid and only the rotation is spoiled, so the error can come
           // from nothing else. Each component becomes about 0.3536, its square is 0.125, and the
           // four squares add up to 0.5 where a unit quaternion gives 1.
           ScriptObject* parts = m->decompose(str("quaternion"));
           ScriptObject* q = element(parts, 1);
           for (const char* c : {"x", "y", "z", "w"})
             top->setPublicProperty(q->asAtom(), c, core->doubleToAtom(std::sqrt(0.5) / 2));
           m->recompose(parts, str("quaternion"));
         },
         "ArgumentError 2004"},
    };
    for (const Case& c : cases) {
      // rfind from position 0 tests for a prefix, so the rest of the error text is left open. The
      // call in the message runs a second time, but only when the check has failed.
      EXPECT_EQ(error(c.call).rfind(c.error, 0), 0u) << c.what << ": " << error(c.call);
      EXPECT_EQ(numbersOf(m->rawData()), before) << c.what;
    }

    auto* two = static_cast<VectorBaseObject*>(m->decompose(str("eulerAngles")));
    // Cutting the vector to two drops the scale. This case is answered with false, unlike the null
    // and style errors above, which throw.
    two->resize(2);
    EXPECT_FALSE(m->recompose(two, str("eulerAngles"))) << "two components";
    EXPECT_EQ(numbersOf(m->rawData()), before);
  });
}

TEST_F(Matrix3DClassesTest, InterpolationClampsItsPercentAndDropsScale) {
  run([&] {
    player::Matrix3D a, b;
    player::matrix3DScale(&a, 2, 2, 2, true);
    player::matrix3DScale(&b, 3, 3, 3, true);
    player::matrix3DSetAxisRotation(&b, 2, 0.5, false);
    player::matrix3DSetTranslation(&b, 10, 20, 30, false);
    // A percent of 1.5 is limited to 1, so both calls do the same arithmetic and the results can
    // be compared exactly.
    ScriptObject* past = matrixClass()->interpolate(matrix(a), matrix(b), 1.5);
    ScriptObject* atOne = matrixClass()->interpolate(matrix(a), matrix(b), 1);
    EXPECT_EQ(numbersOf(static_cast<Matrix3DObject*>(past)->rawData()),
              numbersOf(static_cast<Matrix3DObject*>(atOne)->rawData()));
    ScriptObject* scale = element(static_cast<Matrix3DObject*>(atOne)->decompose(str("eulerAngles")), 2);
    // The operands are scaled by 2 and 3, yet the result has scale 1, so interpolation carries
    // over neither scale nor a blend of them.
    EXPECT_NEAR(slot(scale, "x"), 1, 1e-5);
    EXPECT_NEAR(slot(scale, "z"), 1, 1e-5);
    EXPECT_EQ(clampPercent(-1), 0.0f);
    // NaN is passed on and not turned into either limit.
    EXPECT_TRUE(std::isnan(clampPercent(kNaN)));

    // A singular matrix decomposes to its translation with no rotation or scale.
    player::Matrix3D flat;
    // A zero scale on y makes the determinant 0, which is all that decompose needs to treat the
    // matrix as singular.
    player::matrix3DScale(&flat, 1, 0, 1, true);
    player::matrix3DSetTranslation(&flat, 5, 6, 7, false);
    ScriptObject* parts = matrix(flat)->decompose(str("quaternion"));
    EXPECT_EQ(xyzw(element(parts, 0)), (std::vector<double>{5, 6, 7, 0}));
    // This is the quaternion of no rotation, with w as 1. The scale in the next check is zero on
    // every axis, x and z included.
    EXPECT_EQ(xyzw(element(parts, 1)), (std::vector<double>{0, 0, 0, 1}));
    EXPECT_EQ(xyzw(element(parts, 2)), (std::vector<double>{0, 0, 0, 0}));
  });
}

TEST_F(Matrix3DClassesTest, Utils3DProjectionsAndItsClass) {
  run([&] {
    ClassClosure* cls = top->getClassById(p::cls::Utils3D);
    EXPECT_EQ(error([&] { top->constructWithSignature(cls); }).rfind("ArgumentError 2012", 0), 0u);
    ASSERT_NE(cls->prototypePtr(), nullptr);
    EXPECT_EQ(cls->prototypePtr()->delegate, top->objectClass()->prototypePtr());

    player::Matrix3D m;
    player::matrix3DSetDiagonal(&m, 1);
    m.m[2][3] = 0.01f;  // w = 1 + z / 100
    struct Case {
      size_t vertices, uvts;
      size_t projectedAfter, uvtsAfter;
      bool projects;
    } cases[] = {{7, 7, 4, 7, true}, {7, 6, 4, 6, false}, {2, 0, 0, 0, false}};
    for (const Case& c : cases) {
      std::vector<double> in(c.vertices, 100.0);
      DoubleVectorObject* projected = numbers({});
      DoubleVectorObject* uvts = numbers(std::vector<double>(c.uvts, 9.0));
      utils()->projectVectors(matrix(m), numbers(in), projected, uvts);
      const auto out = numbersOf(projected), t = numbersOf(uvts);
      ASSERT_EQ(out.size(), c.projectedAfter) << c.vertices << "/" << c.uvts;
      ASSERT_EQ(t.size(), c.uvtsAfter);
      if (c.projects) {
        // At z = 100 the divisor w is 1 + 100 / 100 = 2, so x becomes 50. The third value of each
        // uvt triple receives 1 / w, here 0.5.
        EXPECT_EQ(out[0], double(100.0f * (1.0f / 2.0f)));
        EXPECT_EQ(t[2], 0.5);
        EXPECT_EQ(t[0], 9) << "u and v keep their values";
      } else if (!out.empty()) {
        EXPECT_EQ(out[0], 0) << "nothing projected";
      }
    }
    ScriptObject* v = utils()->projectVector(matrix(m), vector3D(10, 20, 100));
    // The point 10, 20, 100 has w = 2, so x, y and z are halved and w itself is returned
    // undivided.
    EXPECT_EQ(xyzw(v), (std::vector<double>{5, 10, 50, 2}));
    // Together with the next line this makes column 3 zero throughout, so w is 0 for any point.
    m.m[3][3] = 0.0f;
    m.m[2][3] = 0.0f;
    EXPECT_EQ(xyzw(utils()->projectVector(matrix(m), vector3D(1, 2, 3))), (std::vector<double>{1, 2, 3, 0}))
        << "w = 0 divides nothing";

    // pointTowards with the target at the matrix's own position: a copy.
    const player::Matrix3D c = composed();
    Matrix3DObject* from = matrix(c);
    ScriptObject* same =
        utils()->pointTowards(0.5, from, vector3D(c.m[3][0], c.m[3][1], c.m[3][2]), nullptr, nullptr);
    // Even when there is no direction to turn to, the caller gets an object of its own and can
    // change it without changing the source.
    EXPECT_NE(same, from);
    EXPECT_EQ(numbersOf(static_cast<Matrix3DObject*>(same)->rawData()), numbersOf(from->rawData()));
    EXPECT_EQ(error([&] { utils()->pointTowards(1, from, nullptr, nullptr, nullptr); }),
              "TypeError 2007: 2007:target||");
  });
}

TEST_F(Matrix3DClassesTest, PerspectiveProjectionRanges) {
  run([&] {
    auto* pp = static_cast<PerspectiveProjectionObject*>(
        top->constructWithSignature(top->getClassById(p::cls::PerspectiveProjection)));
    EXPECT_NEAR(pp->fieldOfView(), 55, 1e-9);
    // Both ends of the range are excluded, so 0 and 180 are refused just like a negative angle and
    // NaN.
    for (double bad : {180.0, 0.0, -1.0, kNaN})
      EXPECT_EQ(error([&] { pp->setFieldOfView(bad); }).rfind("ArgumentError 2182", 0), 0u) << bad;
    EXPECT_NEAR(pp->fieldOfView(), 55, 1e-9) << "unchanged";
    EXPECT_EQ(error([&] { pp->setFocalLength(0); }), "ArgumentError 2186: 2186:0||");
    EXPECT_EQ(error([&] {
                pp->setFocalLength(std::numeric_limits<double>::infinity());
              }).rfind("ArgumentError 2186", 0),
              0u);
    pp->setFocalLength(400);
    EXPECT_NEAR(pp->focalLength(), 400, 400 * 1e-6) << "a focal length reads back";
    pp->setFieldOfView(90);
    // Setting the field of view also moves the focal length: 250 / tan(45 degrees) = 250. The 400
    // set before is replaced.
    EXPECT_NEAR(pp->focalLength(), 250, 250 * 1e-6) << "half the 500-pixel width at 90 degrees";
    EXPECT_EQ(error([&] { pp->setProjectionCenter(nullptr); }), "TypeError 2007: 2007:point||");
    ScriptObject* centre = pp->projectionCenter();
    EXPECT_EQ(slot(centre, "x"), 250);
    EXPECT_EQ(slot(centre, "y"), 250);
    auto* m = static_cast<Matrix3DObject*>(pp->toMatrix3D());
    // The x scale of the projection matrix is the focal length itself, 250 at this point.
    EXPECT_NEAR(m->matrix().m[0][0], pp->focalLength(), 1e-3) << "the projection in pixels";
  });
}

}  // namespace
}  // namespace velmora::test
