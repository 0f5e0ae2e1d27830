// Prints seeded projection cases and this library's projected polygons,
// one per line, for check_projection3d.py to recompute with numpy: a
// viewport (its projection matrix), a transform into its eye space, a
// rectangle, and the clipped polygon and device bounds projectSurfaceRect
// made of them; then stage points carried back onto such planes
// (unprojectThroughMatrix) with the viewport's centre and focal length.
#include <cmath>
#include <cstdio>
#include <random>

#include "player/display/Surface.h"
#include "player/display/Viewport3D.h"

namespace {

using player::Matrix3D;

void print(const char* tag, const float* v, int n) {
  std::printf(" %s", tag);
  for (int i = 0; i < n; ++i) std::printf(" %.9g", double(v[i]));
}

// A rotation about x, then y, then z, and a translation, in float.
Matrix3D placement(std::mt19937& random, bool farAway) {
  std::uniform_real_distribution<double> angle(-3.14159, 3.14159), shift(-3000, 3000), depth(-1500, 6000);
  const double ax = angle(random), ay = angle(random), az = angle(random);
  const double cx = std::cos(ax), sx = std::sin(ax), cy = std::cos(ay), sy = std::sin(ay), cz = std::cos(az),
               sz = std::sin(az);
  // Rx Ry Rz in rows (row vectors on the left).
  const double r[3][3] = {{cy * cz, cy * sz, -sy},
                          {sx * sy * cz - cx * sz, sx * sy * sz + cx * cz, sx * cy},
                          {cx * sy * cz + sx * sz, cx * sy * sz - sx * cz, cx * cy}};
  Matrix3D m{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m.m[i][j] = float(r[i][j] * 0.2);
  m.m[3][0] = float(shift(random) * (farAway ? 40 : 1));
  m.m[3][1] = float(shift(random));
  m.m[3][2] = float(depth(random));
  m.m[3][3] = 1;
  return m;
}

}  // namespace

int main() {
  std::mt19937 random(104);
  std::uniform_int_distribution<int> size(200, 12000), fov(10, 150), factorIndex(0, 2);
  const float factors[] = {1, 2, 4};
  player::MATRIX identity;
  player::matrixSetFloatScale(1, 1, &identity);
  for (int i = 0; i < 300; ++i) {
    const float factor = factors[factorIndex(random)];
    const int w = size(random), h = size(random);
    player::Viewport3D viewport(fov(random), identity, factor, {0, w, 0, h});
    player::SurfaceThreeD s;
    s.concatenatedMatrix = placement(random, i % 5 == 0);
    const player::SRECT rect{-size(random), size(random), -size(random), size(random)};
    player::SRECT device;
    const bool shown = player::projectSurfaceRect(&s, &viewport, rect, &device, true);
    std::printf("factor %g", double(factor));
    print("projection", &viewport.projection.m[0][0], 16);
    print("matrix", &s.concatenatedMatrix.m[0][0], 16);
    std::printf(" rect %d %d %d %d shown %d bounds %d %d %d %d polygon %d", rect.xmin, rect.xmax, rect.ymin,
                rect.ymax, shown ? 1 : 0, device.xmin, device.xmax, device.ymin, device.ymax,
                s.projection.polygonCount);
    for (int k = 0; k < s.projection.polygonCount; ++k) print("", s.projection.polygon[k], 2);
    std::printf("\n");
  }
  std::uniform_real_distribution<float> pixel(-200, 900);
  for (int i = 0; i < 200; ++i) {
    const float factor = factors[factorIndex(random)];
    const int w = size(random), h = size(random);
    player::Viewport3D viewport(fov(random), identity, factor, {0, w, 0, h});
    const Matrix3D m = placement(random, false);
    const player::FloatPoint stage{pixel(random), pixel(random)};
    player::FloatPoint local{0, 0};
    const bool found = player::unprojectThroughMatrix(m, &viewport, stage, &local);
    const float view[4] = {viewport.factor, viewport.centreXScaled, viewport.centreYScaled,
                           viewport.focalLength};
    std::printf("unproject");
    print("view", view, 4);
    print("matrix", &m.m[0][0], 16);
    const float point[2] = {stage.x, stage.y}, back[2] = {local.x, local.y};
    print("stage", point, 2);
    std::printf(" found %d", found ? 1 : 0);
    print("local", back, 2);
    std::printf("\n");
  }
}
