// Perspective projection of 3D display objects, checked against a plain
// double-precision pinhole model written here (device x = focal x / z +
// centre, eye space in stage sub-pixels): the viewports' construction, the
// projection of surface rectangles with near-plane and guard clipping, the
// perspective mapping back into the bitmap, the unprojection of stage
// points, the 3D queries of nodes, and a sprite turned about y rendered by
// the whole pipeline against cairo filling the reference quad, and a
// flattened container against the same tree projected child by child.
#include <gtest/gtest.h>
#include <cairo.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "player/core/StageCoordinates.h"
#include "player/display/SObject.h"
#include "player/display/Surface.h"
#include "player/display/Viewport3D.h"
#include "player/testsupport/RectScene.h"
#include "render/filters/Filters.h"

namespace player {
namespace {

constexpr double kPi = 3.14159265358979323846;

// --- the reference ---

struct D3 {
  double x, y, z;
};

// A 4x4 row-vector transform in double.
struct D4 {
  double m[4][4];
  static D4 identity() {
    D4 r{};
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1;
    return r;
  }
  D4 operator*(const D4& b) const {
    D4 r{};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k) r.m[i][j] += m[i][k] * b.m[k][j];
    return r;
  }
  D3 apply(double x, double y, double z) const {
    return {x * m[0][0] + y * m[1][0] + z * m[2][0] + m[3][0],
            x * m[0][1] + y * m[1][1] + z * m[2][1] + m[3][1],
            x * m[0][2] + y * m[1][2] + z * m[2][2] + m[3][2]};
  }
  Matrix3D toFloat() const {
    Matrix3D r;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) r.m[i][j] = float(m[i][j]);
    return r;
  }
};

D4 translate(double x, double y, double z) {
  D4 r = D4::identity();
  r.m[3][0] = x, r.m[3][1] = y, r.m[3][2] = z;
  return r;
}
D4 scale(double s) {
  D4 r = D4::identity();
  r.m[0][0] = r.m[1][1] = r.m[2][2] = s;
  return r;
}
// A turn about the y axis: x moves towards z.
D4 turnY(double degrees) {
  const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
  D4 r = D4::identity();
  r.m[0][0] = c, r.m[0][2] = s, r.m[2][0] = -s, r.m[2][2] = c;
  return r;
}
D4 turnX(double degrees) {
  const double a = degrees * kPi / 180, c = std::cos(a), s = std::sin(a);
  D4 r = D4::identity();
  r.m[1][1] = c, r.m[1][2] = s, r.m[2][1] = -s, r.m[2][2] = c;
  return r;
}

// The pinhole of a viewport of w x h twips at factor f, centred on it:
// eye space in sub-pixels, the stage plane at z = focal.
struct Pinhole {
  double factor, focal, centreX, centreY;
  Pinhole(double f, double w, double h, double fovDegrees = 55)
      : factor(f),
        focal(std::floor(w * f / 40) / std::tan(fovDegrees * kPi / 360)),
        centreX(f * w / 40),
        centreY(f * h / 40) {}
  double x(const D3& e) const { return focal * e.x / e.z + centreX; }
  double y(const D3& e) const { return focal * e.y / e.z + centreY; }
  // Stage twips (x, y, z) into eye space.
  D4 eyeOfStage() const { return scale(factor / 20) * translate(-centreX, -centreY, focal); }
};

MATRIX floatIdentity() {
  MATRIX m;
  matrixSetFloatScale(1, 1, &m);
  return m;
}

bool allFinite(const Matrix3D& m) {
  for (const auto& row : m.m)
    for (float v : row)
      if (!std::isfinite(v)) return false;
  return true;
}

// --- viewports ---

TEST(Viewport3D, DefaultProjectionHasTheFocalLengthOf55DegreesAndASquarePerspective) {
  Viewport3D v(nullptr);
  EXPECT_NEAR(v.focalLength, 1000 / std::tan(27.5 * kPi / 180), 1e-3);
  EXPECT_NEAR(v.focalLength, 1920.98, 0.01);
  EXPECT_EQ(v.halfWidth, 1000);
  EXPECT_EQ(v.halfHeight, 1000);
  EXPECT_EQ(v.baseProjection.m[0][0], v.baseProjection.m[1][1]);
  EXPECT_EQ(v.centreX, 250.0f);
  EXPECT_FALSE(v.computed);
  Viewport3D copy(&v);
  EXPECT_EQ(copy.halfWidth, 1000);
  EXPECT_EQ(copy.focalLength, v.focalLength);
  EXPECT_EQ(copy.centreXScaled, 1000.0f);
}

TEST(Viewport3D, TheStageOfA550By400MovieAtFactor4) {
  Viewport3D v(55, floatIdentity(), 4, {0, 11000, 0, 8000});
  EXPECT_EQ(v.halfWidth, 1100);
  EXPECT_EQ(v.halfHeight, 800);
  EXPECT_EQ(v.centreX, 275.0f);
  EXPECT_EQ(v.centreY, 200.0f);
  EXPECT_EQ(v.centreXScaled, 1100.0f);
  // A point of the eye space lands where the pinhole puts it.
  const Pinhole ref(4, 11000, 8000);
  Vector4 p{120, -340, 900, 1};
  v.projectVectors(&p, 1);
  EXPECT_NEAR(p.x / p.w, ref.x({120, -340, 900}), 1e-2);
  EXPECT_NEAR(p.y / p.w, ref.y({120, -340, 900}), 1e-2);
}

TEST(Viewport3D, HostileFieldsOfViewAndSizesStillGiveFiniteMatrices) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const struct {
    double fov;
    SRECT rect;
    float factor;
  } cases[] = {{0, {0, 11000, 0, 8000}, 4},        {180, {0, 11000, 0, 8000}, 4}, {nan, {0, 100, 0, 100}, 4},
               {inf, {0, 100, 0, 100}, 4},         {-30, {0, 100, 0, 100}, 4},    {55, {0, 0, 0, 0}, 4},
               {55, {0, 100, 0, 100}, float(nan)}, {55, {0, 100, 0, 0}, 0}};
  for (const auto& c : cases) {
    Viewport3D v(c.fov, floatIdentity(), c.factor, c.rect);
    EXPECT_TRUE(allFinite(v.projection)) << c.fov;
    EXPECT_TRUE(allFinite(v.baseProjection)) << c.fov;
    EXPECT_TRUE(std::isfinite(v.focalLength) && v.focalLength > 0) << c.fov;
    float rays[4];
    v.rayScales(rays);
    for (float r : rays) EXPECT_TRUE(std::isfinite(r)) << c.fov;
  }
}

// --- projecting surface rectangles ---

struct SurfaceRelease {
  void operator()(coreplayer::Surface* s) const { s->release(); }
};
using SurfaceRef = std::unique_ptr<coreplayer::Surface, SurfaceRelease>;

SurfaceRef bitmapOwner(int32_t width, int32_t height) {
  auto* s = new coreplayer::Surface(nullptr, nullptr);
  s->addRef();
  s->m_contentWidth = width;
  s->m_contentHeight = height;
  return SurfaceRef(s);
}

// A rectangle of w x h twips placed by `place` (local twips to stage
// twips) in front of a 550 x 400 stage at factor 4.
struct ProjectionCase {
  const char* name;
  SRECT rect;
  D4 place;
  bool visible;
};

TEST(ProjectSurfaceRect, CornersLandWhereThePinholePutsThemAndTheBoundsAreRoundedOutward) {
  const Pinhole ref(4, 11000, 8000);
  Viewport3D viewport(55, floatIdentity(), 4, {0, 11000, 0, 8000});
  const ProjectionCase cases[] = {
      {"flat on the stage", {0, 2000, 0, 1000}, translate(4000, 3000, 0), true},
      {"turned 40 degrees about y", {-1000, 1000, -500, 500}, turnY(40) * translate(5500, 4000, 0), true},
      {"tilted about x and pushed back",
       {-1500, 1500, -800, 800},
       turnX(-25) * translate(3000, 2000, 6000),
       true},
      {"pulled towards the eye", {0, 400, 0, 400}, translate(5000, 4000, -4000), true},
  };
  for (const auto& c : cases) {
    SurfaceRef owner = bitmapOwner(10, 10);
    SurfaceThreeD s(owner.get());
    const D4 eye = c.place * ref.eyeOfStage();
    s.concatenatedMatrix = eye.toFloat();
    SRECT device;
    ASSERT_EQ(projectSurfaceRect(&s, &viewport, c.rect, &device, true), c.visible) << c.name;
    ASSERT_EQ(s.projection.polygonCount, 4) << c.name;
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (int i = 0; i < 4; ++i) {
      SPOINT p;
      rectGetPoint(c.rect, i, &p);
      const D3 e = eye.apply(p.x, p.y, 0);
      const double x = ref.x(e), y = ref.y(e);
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
      EXPECT_NEAR(s.projection.polygon[i][0], x, 2e-3 * std::max(1.0, std::fabs(x)))
          << c.name << " corner " << i;
      EXPECT_NEAR(s.projection.polygon[i][1], y, 2e-3 * std::max(1.0, std::fabs(y)))
          << c.name << " corner " << i;
    }
    EXPECT_EQ(device.xmin % 4, 0) << c.name;
    EXPECT_EQ(device.xmax % 4, 0) << c.name;
    EXPECT_EQ(device.ymin % 4, 0) << c.name;
    EXPECT_EQ(device.ymax % 4, 0) << c.name;
    EXPECT_EQ(device.xmin, int32_t(std::lrint(minX)) & -4) << c.name;
    EXPECT_EQ(device.xmax, (int32_t(std::lrint(maxX)) + 3) & -4) << c.name;
    EXPECT_EQ(device.ymin, int32_t(std::lrint(minY)) & -4) << c.name;
    EXPECT_EQ(device.ymax, (int32_t(std::lrint(maxY)) + 3) & -4) << c.name;
  }
}

TEST(ProjectSurfaceRect, NearPlaneAndGuardCutThePolygon) {
  const Pinhole ref(4, 11000, 8000);
  Viewport3D viewport(55, floatIdentity(), 4, {0, 11000, 0, 8000});
  SurfaceRef owner = bitmapOwner(10, 10);

  // Entirely behind the eye: nothing.
  SurfaceThreeD behind(owner.get());
  behind.concatenatedMatrix = (translate(5000, 4000, -50000) * ref.eyeOfStage()).toFloat();
  SRECT device;
  EXPECT_FALSE(projectSurfaceRect(&behind, &viewport, {0, 2000, 0, 2000}, &device, true));
  EXPECT_TRUE(rectIsEmpty(device));
  EXPECT_EQ(behind.projection.polygonCount, 0);

  // Turned 80 degrees about y far to the side: half of it passes behind the
  // eye, the rest is cut at the eye's plane and at the guard.
  SurfaceThreeD crossing(owner.get());
  crossing.concatenatedMatrix = (turnY(80) * translate(5500, 4000, 0) * ref.eyeOfStage()).toFloat();
  ASSERT_TRUE(projectSurfaceRect(&crossing, &viewport, {-40000, 40000, -1000, 1000}, &device, true));
  const render::Surface3D& p = crossing.projection;
  ASSERT_GE(p.polygonCount, 3);
  bool onGuard = false;
  for (int i = 0; i < p.polygonCount; ++i) {
    EXPECT_GE(p.polygon[i][2], 0.0f) << "clipped to the eye's plane";
    EXPECT_LE(std::fabs(p.polygon[i][0]), render::kProjectionGuard);
    EXPECT_LE(std::fabs(p.polygon[i][1]), render::kProjectionGuard);
    onGuard |= std::fabs(p.polygon[i][0]) == render::kProjectionGuard;
  }
  EXPECT_TRUE(onGuard) << "cut at x = +-16382";
  EXPECT_LE(device.xmax, 16384);
  EXPECT_GE(device.xmin, -16384);

  // A flat band wider than the guard: its ends are cut at x = +-16382.
  SurfaceThreeD wide(owner.get());
  wide.concatenatedMatrix = (translate(5500, 4000, 0) * ref.eyeOfStage()).toFloat();
  ASSERT_TRUE(projectSurfaceRect(&wide, &viewport, {-100000, 100000, -200, 200}, &device, true));
  EXPECT_EQ(wide.projection.polygonCount, 4);
  EXPECT_EQ(device.xmin, -16384);
  EXPECT_EQ(device.xmax, 16384);
  EXPECT_EQ(device.ymin, 800 - 40);
  EXPECT_EQ(device.ymax, 800 + 40);
}

TEST(ProjectSurfaceRect, NonFiniteTransformsProjectNothing) {
  Viewport3D viewport(nullptr);
  SurfaceRef owner = bitmapOwner(4, 4);
  const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()};
  for (float bad : values) {
    for (int cell = 0; cell < 16; cell += 5) {
      SurfaceThreeD s(owner.get());
      s.concatenatedMatrix = (translate(0, 0, 2000)).toFloat();
      s.concatenatedMatrix.m[cell / 4][cell % 4] = bad;
      SRECT device;
      EXPECT_FALSE(projectSurfaceRect(&s, &viewport, {0, 100, 0, 100}, &device, true)) << cell;
      EXPECT_TRUE(rectIsEmpty(device));
      EXPECT_EQ(s.projection.polygonCount, 0);
    }
  }
  SurfaceThreeD s(owner.get());
  SRECT device;
  EXPECT_FALSE(projectSurfaceRect(&s, nullptr, {0, 100, 0, 100}, &device, true)) << "no viewport";
  EXPECT_FALSE(projectSurfaceRect(&s, &viewport, {0, 0, 0, 100}, &device, true)) << "no width";
}

// The mapping sends the device pixel of the origin corner to bitmap (0, 0)
// and that of the x edge's end to (width - 1, 0) in 16.16.
TEST(ProjectSurfaceRect, ThePerspectiveMappingTakesTheCornersBackToTheBitmapCorners) {
  const Pinhole ref(4, 11000, 8000);
  Viewport3D viewport(55, floatIdentity(), 4, {0, 11000, 0, 8000});
  const struct {
    int32_t width, height;
    D4 place;
  } cases[] = {{40, 20, turnY(35) * translate(5000, 4000, 0)},
               {64, 64, turnX(20) * turnY(-50) * translate(4000, 3000, 3000)},
               {1, 30, turnY(10) * translate(5000, 4000, 0)}};
  for (const auto& c : cases) {
    SurfaceRef owner = bitmapOwner(c.width, c.height);
    SurfaceThreeD s(owner.get());
    s.concatenatedMatrix = (c.place * ref.eyeOfStage()).toFloat();
    const SRECT rect{-800, 800, -400, 400};
    SRECT device;
    ASSERT_TRUE(projectSurfaceRect(&s, &viewport, rect, &device, true));
    const render::PerspectiveMapping& m = s.projection.mapping;
    auto at = [&](const float* v, double* u, double* w) {
      const double X = v[0] / 4.0, Y = v[1] / 4.0;
      const double W = m.w[0] * X + m.w[1] * Y + m.w[2];
      *u = (m.u[0] * X + m.u[1] * Y + m.u[2]) / W;
      *w = (m.v[0] * X + m.v[1] * Y + m.v[2]) / W;
    };
    double u, v;
    at(s.projection.polygon[3], &u, &v);  // the top-left corner
    EXPECT_NEAR(u, 0, 65536 * 0.02);
    EXPECT_NEAR(v, 0, 65536 * 0.02);
    at(s.projection.polygon[2], &u, &v);  // the top-right corner
    const double lastX = c.width >= 2 ? double((c.width - 1) << 16) : 1.0;
    EXPECT_NEAR(u, lastX, 65536 * 0.02);
    EXPECT_NEAR(v, 0, 65536 * 0.02);
    if (c.width < 2) {
      EXPECT_EQ(m.limitU, 0) << "one pixel wide: column 0 only";
    }
  }
}

// --- the queries of display nodes ---

struct Scene3D {
  test::RectScene scene{200, 160, 2};

  // Makes the object 3D with the given own transform (twips).
  static void make3D(SObject* o, const D4& m) {
    o->enable3D();
    o->props().surface->m_surface3D->matrix = m.toFloat();
  }
};

TEST(SObject3D, AncestorsViewportsAndTheRootsMatrix) {
  Scene3D s;
  SObject* sprite = s.scene.add(kSpriteCharacter, {0, 0, 0, 0}, 10, 10);
  SObject* child = s.scene.add(kSpriteCharacter, {0, 0, 0, 0}, 5, 5, sprite);
  SObject* leaf = s.scene.add(kShapeCharacter, {0, 400, 0, 400}, 0, 0, child);
  EXPECT_EQ(leaf->find3DAncestor(), nullptr);
  Scene3D::make3D(sprite, D4::identity());
  EXPECT_TRUE(sprite->has3DTransform());
  EXPECT_EQ(sprite->find3DAncestor(), nullptr) << "never the object itself";
  EXPECT_EQ(leaf->find3DAncestor(), sprite);

  // The stage makes its projection once; an ancestor's own wins over it.
  Viewport3D* stage = leaf->findViewport3D();
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(stage, s.scene.list().root()->findViewport3D());
  EXPECT_EQ(stage->factor, 4.0f);
  auto* own = new Viewport3D(nullptr);
  sprite->setViewport3D(own);
  EXPECT_EQ(leaf->findViewport3D(), own);

  Matrix3D m;
  m.m[0][0] = 7;
  EXPECT_FALSE(s.scene.list().root()->getMatrix3D(&m, nullptr, nullptr)) << "a root without 3D";
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(m.m[i][j], i == j ? 1.0f : 0.0f);
}

// A 3D sprite turned about y inside a 2D sprite at (30, 20) pixels, with a
// 3D child pushed back: the child's matrix takes its twips into eye space.
TEST(SObject3D, TheMatrixOfNested2DAnd3DObjects) {
  Scene3D s;
  SObject* flat = s.scene.add(kSpriteCharacter, {0, 0, 0, 0}, 30, 20);
  SObject* turned = s.scene.add(kSpriteCharacter, {0, 0, 0, 0}, 0, 0, flat);
  SObject* inner = s.scene.add(kShapeCharacter, {0, 600, 0, 600}, 0, 0, turned);
  const D4 turnedOwn = turnY(30) * translate(400, 200, 0);
  const D4 innerOwn = turnX(15) * translate(100, 0, 300);
  Scene3D::make3D(turned, turnedOwn);
  Scene3D::make3D(inner, innerOwn);
  Viewport3D* viewport = inner->findViewport3D();
  ASSERT_NE(viewport, nullptr);
  // The stage has no movie: its projection is of 10000 x 10000 twips.
  const Pinhole ref(4, 10000, 10000);
  const D4 expected = innerOwn * turnedOwn * translate(600, 400, 0) * ref.eyeOfStage();
  Matrix3D m;
  ASSERT_TRUE(inner->getMatrix3D(&m, nullptr, viewport));
  const double points[][3] = {{0, 0, 0}, {600, 0, 0}, {0, 600, 0}, {300, 300, 100}};
  for (const auto& p : points) {
    Vector4 got;
    matrix3DTransformPoint(m, &got, {float(p[0]), float(p[1]), float(p[2]), 1});
    const D3 want = expected.apply(p[0], p[1], p[2]);
    EXPECT_NEAR(got.x, want.x, 1e-2);
    EXPECT_NEAR(got.y, want.y, 1e-2);
    EXPECT_NEAR(got.z, want.z, 1e-2);
  }
  // Without a viewport the 2D part stops at device sub-pixels.
  ASSERT_TRUE(inner->getMatrix3D(&m, nullptr, nullptr));
  const D4 flatOnly = innerOwn * turnedOwn * translate(600, 400, 0) * scale(0.2);
  Vector4 got;
  matrix3DTransformPoint(m, &got, {600, 600, 0, 1});
  EXPECT_NEAR(got.x, flatOnly.apply(600, 600, 0).x, 1e-2);
}

// A sprite's own projection is centred in the sprite's space: a plane on
// its optical axis, pushed back, stays centred there; under the stage's
// projection (centred at 250, 250) it drifts towards that centre.
TEST(SObject3D, AnOwnProjectionIsCentredInTheObjectsSpace) {
  for (bool own : {true, false}) {
    Scene3D s;
    SObject* sprite = s.scene.add(kSpriteCharacter, {0, 0, 0, 0}, 50, 40);
    SObject* plane = s.scene.add(kShapeCharacter, {-200, 200, -200, 200}, 0, 0, sprite);
    if (own) sprite->setViewport3D(new Viewport3D(55, floatIdentity(), 4, {0, 2000, 0, 1600}));
    Scene3D::make3D(plane, translate(1000, 800, 3000));
    s.scene.renderFull();
    const SRECT& r = plane->props().surface->m_surface3D->projectedRect;
    ASSERT_FALSE(rectIsEmpty(r)) << own;
    const double x = (double(r.xmin) + r.xmax) / 2, y = (double(r.ymin) + r.ymax) / 2;
    if (own) {
      EXPECT_NEAR(x, 100 * 4, 4);
      EXPECT_NEAR(y, 80 * 4, 4);
    } else {
      EXPECT_GT(x, 100 * 4 + 40);
      EXPECT_GT(y, 80 * 4 + 40);
    }
  }
}

// Stage points over a turned plane come back to the plane's own pixels.
TEST(SObject3D, UnprojectingAStagePointInvertsTheProjection) {
  Scene3D s;
  SObject* turned = s.scene.add(kSpriteCharacter, {0, 0, 0, 0}, 0, 0);
  const D4 own = turnY(-35) * turnX(20) * translate(1600, 1200, 500);
  Scene3D::make3D(turned, own);
  const Pinhole ref(4, 10000, 10000);
  const D4 eye = own * ref.eyeOfStage();
  const double locals[][2] = {{0, 0}, {25.5, -10}, {-40, 33}, {60, 60}};
  for (const auto& l : locals) {
    const D3 e = eye.apply(l[0] * 20, l[1] * 20, 0);
    const FloatPoint stage{float(ref.x(e) / 4), float(ref.y(e) / 4)};
    FloatPoint back{};
    ASSERT_TRUE(unprojectToLocalPlane(turned, stage, &back));
    EXPECT_NEAR(back.x, l[0], 2e-2);
    EXPECT_NEAR(back.y, l[1], 2e-2);
  }
  // Seen edge on, no point of the plane is under the stage point.
  SObject* edgeOn = s.scene.add(kSpriteCharacter, {0, 0, 0, 0}, 0, 0);
  Scene3D::make3D(edgeOn, turnY(90) * translate(5000, 5000, 0));
  FloatPoint out{1, 2};
  EXPECT_FALSE(unprojectToLocalPlane(edgeOn, {250, 250}, &out));
  EXPECT_EQ(out.x, 1.0f);
}

// numpy's 4x4 product of a point of a plane: (x, y, 0, 1) times the row-vector
// transform own, then the stage's pinhole at factor f over w x h twips, in
// device sub-pixels.
std::vector<double> numpyProjected(const D4& own, const std::vector<std::array<double, 2>>& points) {
  std::string m, p;
  for (const auto& row : own.m)
    for (double v : row) m += std::to_string(v) + ",";
  for (const auto& q : points) p += "(" + std::to_string(q[0]) + "," + std::to_string(q[1]) + "),";
  const std::string script =
      "import numpy as np\n"
      "own = np.array([" +
      m +
      "]).reshape(4, 4)\n"
      "f, w, h = 4.0, 10000.0, 10000.0\n"
      "cx, cy = f * w / 40, f * h / 40\n"
      "focal = np.floor(w * f / 40) / np.tan(np.radians(55) / 2)\n"
      "eye = np.diag([f / 20, f / 20, f / 20, 1.0])\n"
      "shift = np.eye(4); shift[3, :3] = [-cx, -cy, focal]\n"
      "for x, y in [" +
      p +
      "]:\n"
      "    e = np.array([x, y, 0, 1]) @ own @ eye @ shift\n"
      "    print(focal * e[0] / e[2] + cx, focal * e[1] / e[2] + cy)\n";
  std::vector<double> out;
  for (const std::string& line : base::test::runToolLines("/usr/bin/python3 -c '" + script + "'"))
    for (const std::string& field : base::test::splitFields(line)) out.push_back(std::stod(field));
  return out;
}

// A sprite turned about y converts its points to the stage as numpy's
// product of the same transform and pinhole puts them, in device
// sub-pixels and (through the device matrix) in stage twips; the stage
// point comes back onto the sprite's plane.
TEST(StageCoordinates3D, ASpriteTurnedAboutYConvertsLikeTheProduct) {
  Scene3D s;
  SObject* sprite = s.scene.add(kSpriteCharacter, {0, 0, 0, 0}, 0, 0);
  const D4 own = turnY(30) * translate(100 * 20, 80 * 20, 0);
  Scene3D::make3D(sprite, own);
  const PlayerVersion* version = sprite->host()->playerRole().rasterPlayer();
  const std::vector<std::array<double, 2>> points = {{0, 0}, {600, -400}, {-900, 300}, {1200, 1200}};
  const std::vector<double> want = numpyProjected(own, points);
  ASSERT_EQ(want.size(), 2 * points.size());
  MATRIX device, inverse;
  s.scene.list().getDeviceMatrix(&device);
  ASSERT_TRUE(matrixInvert(device, &inverse, version));
  for (size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE(i);
    const SPOINT local{int32_t(points[i][0]), int32_t(points[i][1])};
    SPOINT onDevice = local;
    localToGlobal(version, sprite, &onDevice, true);
    EXPECT_NEAR(onDevice.x, want[2 * i], 1.0);
    EXPECT_NEAR(onDevice.y, want[2 * i + 1], 1.0);
    SPOINT onStage = local, wantStage;
    localToGlobal(version, sprite, &onStage, false);
    matrixTransformPoint(inverse,
                         {int32_t(std::lrint(want[2 * i] / 4)), int32_t(std::lrint(want[2 * i + 1] / 4))},
                         &wantStage);
    EXPECT_NEAR(onStage.x, wantStage.x, 20);
    EXPECT_NEAR(onStage.y, wantStage.y, 20);
    SPOINT back = onStage;
    globalToLocal(version, sprite, &back, false);
    EXPECT_NEAR(back.x, local.x, 40) << "a pixel of the stage, seen on the turned plane";
    EXPECT_NEAR(back.y, local.y, 40);
  }
}

// --- the whole pipeline ---

// The stage's pixels as cairo's ARGB32 surface.
cairo_surface_t* cairoOf(std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
  return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                             CAIRO_FORMAT_ARGB32, width, height, width * 4);
}

TEST(Render3D, ASpriteTurnedAboutYIsDrawnAsThePinholeProjectsItsQuad) {
  constexpr int32_t kW = 200, kH = 160;
  const double angles[] = {0, 30, -55};
  for (double angle : angles) {
    Scene3D s;
    SObject* sprite = s.scene.add(kSpriteCharacter, {0, 0, 0, 0}, 0, 0);
    // A 60 x 40 pixel rectangle centred on the sprite's origin.
    SObject* shape = s.scene.add(kShapeCharacter, {-600, 600, -400, 400}, 0, 0, sprite);
    const D4 own = turnY(angle) * translate(100 * 20, 80 * 20, 0);
    Scene3D::make3D(sprite, own);
    s.scene.renderFull();
    std::vector<uint32_t> got = test::canvasPixels(s.scene.canvas());
    // cairo fills the pinhole's quad of the shape's corners.
    const Pinhole ref(4, 10000, 10000);
    const D4 eye = own * ref.eyeOfStage();
    std::vector<uint32_t> want(size_t(kW) * kH, got[0]);  // the background
    cairo_surface_t* surface = cairoOf(want, kW, kH);
    cairo_t* cr = cairo_create(surface);
    const SRGB colour = test::rectShapeColour(shape->character()->id);
    cairo_set_source_rgba(cr, colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0,
                          colour.alpha / 255.0);
    const double corners[][2] = {{-600, -400}, {600, -400}, {600, 400}, {-600, 400}};
    double perimeter = 0, lastX = 0, lastY = 0;
    for (int i = 0; i <= 4; ++i) {
      const D3 e = eye.apply(corners[i % 4][0], corners[i % 4][1], 0);
      const double x = ref.x(e) / 4, y = ref.y(e) / 4;
      if (i == 0) {
        cairo_move_to(cr, x, y);
      } else {
        cairo_line_to(cr, x, y);
        perimeter += std::hypot(x - lastX, y - lastY);
      }
      lastX = x, lastY = y;
    }
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);

    // Inside and outside agree; the edges (and the bitmap's bilinear rim)
    // may differ by anti-aliasing.
    int32_t covered = 0, differing = 0;
    for (int32_t i = 0; i < kW * kH; ++i) {
      const uint32_t a = got[size_t(i)], b = want[size_t(i)];
      if (b != got[0]) ++covered;
      int32_t worst = 0;
      for (int shift = 0; shift < 32; shift += 8)
        worst = std::max(worst, std::abs(int32_t((a >> shift) & 255) - int32_t((b >> shift) & 255)));
      if (worst > 40) ++differing;
    }
    EXPECT_GT(covered, 600) << angle;
    EXPECT_LT(differing, perimeter) << angle << ": more than a pixel of the quad's rim differs";
  }
}

// The largest difference of one channel between two pixels.
int32_t channelDifference(uint32_t a, uint32_t b) {
  int32_t worst = 0;
  for (int shift = 0; shift < 32; shift += 8)
    worst = std::max(worst, std::abs(int32_t((a >> shift) & 255) - int32_t((b >> shift) & 255)));
  return worst;
}

// A container at (90, 70) pixels turned about x holding two sprites turned
// about y, one of them holding a third pushed back (each with a shape of
// its own): with a layer blend (flattened, projected into the container's
// bitmap) the stage shows what it shows when every sprite is projected on
// its own, a changed child redraws in place, and a blur on the flattened
// container spreads past the projected shapes.
struct TurnedFamily {
  TurnedFamily() {
    container = s.scene.add(kSpriteCharacter, {0, 0, 0, 0}, 0, 0);
    left = s.scene.add(kSpriteCharacter, {0, 0, 0, 0}, 0, 0, container, 1);
    leftShape = s.scene.add(kShapeCharacter, {-500, 500, -400, 400}, 0, 0, left);
    right = s.scene.add(kSpriteCharacter, {0, 0, 0, 0}, 0, 0, container, 2);
    s.scene.add(kShapeCharacter, {-300, 300, -600, 600}, 0, 0, right);
    inner = s.scene.add(kSpriteCharacter, {0, 0, 0, 0}, 0, 0, right);
    s.scene.add(kShapeCharacter, {-200, 200, -200, 200}, 0, 0, inner);
    Scene3D::make3D(container, containerOwn);
    Scene3D::make3D(left, leftOwn);
    Scene3D::make3D(right, turnY(-50) * translate(800, 200, 300));
    Scene3D::make3D(inner, translate(0, 300, 1500));
  }
  int32_t kind() const { return container->props().surface->m_surface3D->kind; }
  // The stage redrawn whole with the container's blend mode.
  std::vector<uint32_t> renderWithBlend(uint8_t mode) {
    container->setBlendMode(mode);
    container->invalidate(kChanged);
    SObject::markAncestorsChanged(container);
    s.scene.renderFull();
    return test::canvasPixels(s.scene.canvas());
  }
  const D4 containerOwn = turnX(20) * translate(90 * 20, 70 * 20, 0);
  const D4 leftOwn = turnY(35) * translate(-900, 0, 0);
  Scene3D s;
  SObject *container, *left, *right, *inner, *leftShape;
};

int32_t worstDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int32_t worst = 0;
  for (size_t i = 0; i < a.size(); ++i) worst = std::max(worst, channelDifference(a[i], b[i]));
  return worst;
}

TEST(Render3D, AFlattenedContainerShowsWhatItsChildrenShowProjectedOneByOne) {
  TurnedFamily family;
  const std::vector<uint32_t> through = family.renderWithBlend(1);
  ASSERT_EQ(family.kind(), 0);
  const std::vector<uint32_t> flat = family.renderWithBlend(2);
  ASSERT_EQ(family.kind(), 1);
  int32_t covered = 0;
  for (uint32_t p : through) covered += p != through[0];
  EXPECT_GT(covered, 1500);
  EXPECT_LE(worstDifference(flat, through), 2) << "the flattened bitmap is composed 1:1";
  // Points over the left shape, inside and past its edges, hit as the
  // pinhole projects them.
  DrawState stage;
  drawStateSetIdentity(&stage, nullptr);
  stage.matrix = family.s.scene.list().m_stageMatrix;
  const Pinhole ref(4, 10000, 10000);
  const D4 eye = family.leftOwn * family.containerOwn * ref.eyeOfStage();
  const struct {
    double x, y;
    bool hit;
  } points[] = {{0, 0, true}, {400, 300, true}, {-420, -320, true}, {650, 0, false}, {0, -560, false}};
  for (const auto& p : points) {
    const D3 e = eye.apply(p.x, p.y, 0);
    const SPOINT device{int32_t(std::lrint(ref.x(e))), int32_t(std::lrint(ref.y(e)))};
    SObject* hit = nullptr;
    family.s.scene.list().root()->hitTestPoint(&hit, stage, nullptr, device, device, false, false, nullptr);
    EXPECT_EQ(hit == family.leftShape, p.hit) << p.x << ", " << p.y;
  }

  // A child turned further redraws where the whole stage redrawn puts it,
  // and where it lands projected on its own.
  Scene3D::make3D(family.left, turnY(60) * translate(-1100, -100, 200));
  family.left->invalidate(kChanged);
  SObject::markAncestorsChanged(family.left);
  family.s.scene.renderIncremental();
  const std::vector<uint32_t> moved = test::canvasPixels(family.s.scene.canvas());
  EXPECT_EQ(moved, family.s.scene.redrawnPixels());
  EXPECT_NE(moved, flat);
  EXPECT_LE(worstDifference(moved, family.renderWithBlend(1)), 2);
}

TEST(Render3D, ABlurredContainerOfThreeDChildrenIsFlattenedAndBlurred) {
  TurnedFamily family;
  const std::vector<uint32_t> sharp = family.renderWithBlend(1);
  render::SurfaceFilterList filters;
  auto blur = std::make_unique<render::BlurFilter>();
  blur->blurX = blur->blurY = 6.0;
  filters.append(std::move(blur));
  family.container->setFilters(&filters);
  const std::vector<uint32_t> blurred = family.renderWithBlend(1);
  ASSERT_EQ(family.kind(), 1);
  const coreplayer::Surface* surface = family.container->props().surface;
  EXPECT_TRUE(rectContainsRect(surface->m_compositeBounds, surface->m_deviceBounds));
  EXPECT_GT(surface->m_compositeBounds.xmax, surface->m_deviceBounds.xmax) << "grown by the blur";
  // Background pixels beside a shape of the sharp render get some of it
  // (all but a few beside the faintest anti-aliased rims).
  int32_t beside = 0, reached = 0;
  for (size_t i = 1; i + 1 < sharp.size(); ++i) {
    if (sharp[i] != sharp[0] || (sharp[i - 1] == sharp[0] && sharp[i + 1] == sharp[0])) continue;
    ++beside;
    reached += blurred[i] != sharp[0];
  }
  EXPECT_GT(beside, 20);
  EXPECT_GT(reached * 10, beside * 9);
  // Outside the blurred bitmap nothing is drawn.
  const SRECT& c = surface->m_compositeBounds;
  for (int32_t y = 0; y < 160; ++y)
    for (int32_t x = 0; x < 200; ++x) {
      const bool in = x * 4 >= c.xmin && x * 4 < c.xmax && y * 4 >= c.ymin && y * 4 < c.ymax;
      if (!in) {
        EXPECT_EQ(blurred[size_t(y) * 200 + x], sharp[0]) << x << ", " << y;
      }
    }
  EXPECT_GT(worstDifference(blurred, sharp), 40);
}

// Hit points reach the turned sprite's shape through its plane: points
// the pinhole projects from inside the shape hit it, those from outside it
// (some inside the unturned rectangle) do not.
TEST(Render3D, HitPointsFollowTheProjection) {
  Scene3D s;
  SObject* sprite = s.scene.add(kSpriteCharacter, {0, 0, 0, 0}, 0, 0);
  SObject* shape = s.scene.add(kShapeCharacter, {-600, 600, -400, 400}, 0, 0, sprite);
  const D4 own = turnY(60) * translate(100 * 20, 80 * 20, 0);
  Scene3D::make3D(sprite, own);
  s.scene.renderFull();
  DrawState stage;
  drawStateSetIdentity(&stage, nullptr);
  stage.matrix = s.scene.list().m_stageMatrix;
  const Pinhole ref(4, 10000, 10000);
  const D4 eye = own * ref.eyeOfStage();
  const struct {
    double x, y;  // twips of the shape's plane
    bool hit;
  } points[] = {{0, 0, true},       {500, 300, true}, {-500, -300, true}, {-520, 320, true}, {760, 0, false},
                {-760, 100, false}, {0, 520, false},  {300, -540, false}, {900, 300, false}};
  for (const auto& p : points) {
    const D3 e = eye.apply(p.x, p.y, 0);
    const SPOINT device{int32_t(std::lrint(ref.x(e))), int32_t(std::lrint(ref.y(e)))};
    SObject* hit = nullptr;
    s.scene.list().root()->hitTestPoint(&hit, stage, nullptr, device, device, false, false, nullptr);
    EXPECT_EQ(hit == shape, p.hit) << p.x << ", " << p.y;
  }
}

}  // namespace
}  // namespace player
