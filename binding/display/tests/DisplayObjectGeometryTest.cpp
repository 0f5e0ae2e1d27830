// The geometry queries of display objects: bounds in another object's
// space (a zero Rectangle without content, null only unbound), a drawn
// line's bounds with and without its width against cairo's extents of the
// same path, the point hit test's twips column, boxes that share an edge,
// NaN coordinates, the shape test before the Stage object exists, the 3D
// forms' rules and the stage's perspective projection.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "base/MathUtils.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/GraphicsClasses.h"
#include "binding/display/tests/DisplayFixture.h"
#include "render/raster/REdge.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::test {
namespace {

using base::kNaN;

using D = DisplayObject;

class DisplayObjectGeometryTest : public DisplayTest {
 protected:
  // A display object under the parent node at (tx, ty) twips whose content
  // covers the box (twips).
  D* placedAt(player::SObject* parent, int32_t tx, int32_t ty, player::SRECT content = {0, 200, 0, 100}) {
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
  std::vector<double> numbers(ScriptObject* object, std::initializer_list<const char*> names) {
    std::vector<double> out;
    for (const char* name : names)
      out.push_back(atomToNumber(top->getPublicProperty(object->asAtom(), name)));
    return out;
  }
  std::vector<double> rect(ScriptObject* r) { return numbers(r, {"x", "y", "width", "height"}); }
  GraphicsObject* graphicsOf(D* d) { return pin(createGraphicsFor(d)); }
};

// The same world on a core whose first movie's domain made no Stage object.
class DisplayObjectGeometryBeforeStageTest : public DisplayObjectGeometryTest {
 protected:
  DisplayObjectGeometryBeforeStageTest() { firstSite.mayHaveStage = false; }
};

using Polyline = std::vector<std::pair<double, double>>;

// cairo's box of the polyline as (x, y, width, height): stroked 10 pixels
// wide with round caps and joins (the drawing API's defaults), or the
// path's own extents.
std::vector<double> cairoBox(const Polyline& points, bool stroked) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(surface);
  cairo_set_line_width(cr, 10);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, points[0].first, points[0].second);
  for (size_t i = 1; i < points.size(); ++i) cairo_line_to(cr, points[i].first, points[i].second);
  double x1, y1, x2, y2;
  if (stroked) cairo_stroke_extents(cr, &x1, &y1, &x2, &y2);
  else cairo_path_extents(cr, &x1, &y1, &x2, &y2);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return {x1, y1, x2 - x1, y2 - y1};
}

TEST_F(DisplayObjectGeometryTest, BoundsInTheTargetsSpace) {
  run([&] {
    player::MATRIX identity;
    player::matrixSetFloatScale(1.0f, 1.0f, &identity);
    stageNode()->setMatrix(identity);
    D* parent = placedAt(stageNode(), 0, 0, {0, 0, 0, 0});
    D* child = placedAt(parent->coreObject(), 100, 50);
    EXPECT_EQ(rect(child->getBounds(nullptr)), (std::vector<double>{0, 0, 10, 5})) << "its own space";
    EXPECT_EQ(rect(child->getBounds(child)), rect(child->getBounds(nullptr)));
    EXPECT_EQ(rect(child->getBounds(parent)), (std::vector<double>{5, 2.5, 10, 5}));
    EXPECT_EQ(rect(child->getRect(parent)), (std::vector<double>{5, 2.5, 10, 5})) << "no lines to leave out";

    D* empty = placedAt(stageNode(), 40, 40, {0, 0, 0, 0});
    player::rectSetEmpty(&characters.back().bounds);
    player::rectSetEmpty(&characters.back().edgeBounds);
    ScriptObject* zero = empty->getBounds(parent);
    ASSERT_NE(zero, nullptr) << "no content is a zero Rectangle, never null";
    EXPECT_EQ(rect(zero), (std::vector<double>{0, 0, 0, 0}));

    ClassClosure* cls = top->getClassById(p::cls::DisplayObject);
    auto* unbound = pin(static_cast<D*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr())));
    EXPECT_EQ(unbound->getBounds(nullptr), nullptr);
    EXPECT_FALSE(unbound->hitTest(true, 0, 0, false, nullptr));
  });
}

// getBounds counts a line's width, getRect leaves it out: both agree with
// cairo's extents of the same path, stroked and unstroked.
TEST_F(DisplayObjectGeometryTest, ALinesWidthCountsInBoundsButNotInRect) {
  const Polyline paths[] = {
      {{10, 20}, {110, 20}},
      {{10, 20}, {110, 20}, {60, 80}},
      {{-30.5, 12.25}, {40, -7.75}, {5, 60}, {90.5, 44}},
  };
  run([&] {
    for (const Polyline& path : paths) {
      D* d = placedAt(stageNode(), 0, 0);
      GraphicsObject* g = graphicsOf(d);
      g->lineStyle(10, 0x336699, 1.0, false, str("normal"), nullptr, nullptr, 3);
      g->moveTo(path[0].first, path[0].second);
      for (size_t i = 1; i < path.size(); ++i) g->lineTo(path[i].first, path[i].second);
      const std::vector<double> bounds = rect(d->getBounds(nullptr)), inner = rect(d->getRect(nullptr));
      const std::vector<double> stroked = cairoBox(path, true), plain = cairoBox(path, false);
      for (int i = 0; i < 4; ++i) {
        // Twips hold the coordinates exactly; cairo's round caps are
        // polygons within its tolerance of 0.1 pixels.
        EXPECT_NEAR(bounds[i], stroked[i], 0.1) << path.size() << " points, field " << i;
        EXPECT_NEAR(inner[i], plain[i], 0.05) << path.size() << " points, field " << i;
      }
      EXPECT_EQ(bounds[2], inner[2] + 10) << "the line's width, half on each side";
      EXPECT_EQ(bounds[3], inner[3] + 10);
    }
  });
}

TEST_F(DisplayObjectGeometryTest, HitTestsOnTheStageBoxes) {
  run([&] {
    // hitTestPoint(10.99, ...) tests the twips column 219, edges included.
    D* at219 = placedAt(stageNode(), 0, 0, {219, 400, 0, 100});
    D* at220 = placedAt(stageNode(), 0, 0, {220, 400, 0, 100});
    EXPECT_TRUE(at219->hitTest(true, 10.99, 1, false, nullptr));
    EXPECT_FALSE(at220->hitTest(true, 10.99, 1, false, nullptr));

    // Boxes that share only an edge hit each other; a pixel apart they do not.
    D* left = placedAt(stageNode(), 0, 0);
    D* touching = placedAt(stageNode(), 200, 0);
    D* apart = placedAt(stageNode(), 220, 0);
    EXPECT_TRUE(left->hitTest(true, kNaN, 1, false, nullptr)) << "NaN is column 0";
    EXPECT_FALSE(at219->hitTest(true, kNaN, 1, false, nullptr));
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

// The shape test needs the Stage object: before the player has made it,
// even a point inside the fill misses; the box test does not wait.
TEST_F(DisplayObjectGeometryBeforeStageTest, TheShapeTestMissesUntilTheStageObjectExists) {
  run([&] {
    D* d = placedAt(stageNode(), 0, 0);
    GraphicsObject* g = graphicsOf(d);
    g->beginFill(0xFF0000, 1.0);
    g->drawRect(0, 0, 20, 20);
    g->endFill();
    ASSERT_EQ(core->stage(), nullptr);
    EXPECT_TRUE(d->hitTest(true, 5, 5, false, nullptr));
    EXPECT_FALSE(d->hitTest(true, 5, 5, true, nullptr)) << "no Stage object yet";

    // The shape test builds the fill's edges.
    host.raster.edges = &gc::heapInstance()->fixedAllocs.allocs[gc::fixedSizeClass(sizeof(render::REdge))];
    auto code = runAs(ownContext);
    ASSERT_NE(core->createStage(
                  top, new (gc) PlayerCodeContext(player::test::asMovie(&movie), ownContext, domainEnv)),
              nullptr);
    EXPECT_TRUE(d->hitTest(true, 5, 5, true, nullptr));
    EXPECT_FALSE(d->hitTest(true, 25, 5, true, nullptr));
  });
}

TEST_F(DisplayObjectGeometryTest, PointConversionsAndTheir3DForms) {
  run([&] {
    D* d = placedAt(stageNode(), 100, 40);
    EXPECT_EQ(numbers(d->localToGlobal(point(kNaN, 1)), {"x", "y"}), (std::vector<double>{5, 3}))
        << "NaN as 0";
    EXPECT_EQ(numbers(d->globalToLocal(point(7.5, 2)), {"x", "y"}), (std::vector<double>{2.5, 0}));
    EXPECT_EQ(error([&] { d->localToGlobal(nullptr); }).rfind("TypeError 2007: 2007:point", 0), 0u);

    EXPECT_EQ(error([&] { d->globalToLocal3D(point(1, 1)); }).rfind("ArgumentError 2004", 0), 0u)
        << "a 2D object";
    EXPECT_FALSE(d->is3D());
    EXPECT_EQ(error([&] { d->local3DToGlobal(nullptr); }).rfind("TypeError 2007: 2007:position", 0), 0u);
    ScriptObject* v =
        top->constructWithSignature<"nnnn">(top->getClassById(p::cls::Vector3D), 1.0, 2.0, 3.0, 0.0);
    EXPECT_NE(d->local3DToGlobal(v), nullptr);
    EXPECT_TRUE(d->is3D()) << "local3DToGlobal leaves a 2D object 3D";
    ScriptObject* local = d->globalToLocal3D(point(7.5, 2));
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(numbers(local, {"z", "w"}), (std::vector<double>{0, 1}));
  });
}

// local3DToGlobal through the stage's own perspective projection (a
// 500-pixel square seen at 55 degrees): a point at depth z lands at
// centre + (p - centre) * f / (f + z), with f = 250 / tan(27.5 degrees).
TEST_F(DisplayObjectGeometryTest, Local3DToGlobalProjectsThroughTheStagesPerspective) {
  const double focal = 250 / std::tan(27.5 * 3.141592653589793 / 180);
  const struct {
    double x, y, z;
  } cases[] = {{100, 50, 0}, {100, 50, focal}, {-40, 300, 200}, {0, 0, -focal / 2}};
  run([&] {
    player::MATRIX identity;
    player::matrixSetFloatScale(1.0f, 1.0f, &identity);
    stageNode()->setMatrix(identity);
    D* d = placedAt(stageNode(), 200, 400);  // at (10, 20)
    ClassClosure* vector3D = top->getClassById(p::cls::Vector3D);
    for (const auto& c : cases) {
      ScriptObject* v = top->constructWithSignature<"nnnn">(vector3D, c.x, c.y, c.z, 0.0);
      const std::vector<double> got = numbers(d->local3DToGlobal(v), {"x", "y"});
      const double k = focal / (focal + c.z);
      EXPECT_NEAR(got[0], 250 + (c.x + 10 - 250) * k, 0.05) << c.x << "," << c.y << "," << c.z;
      EXPECT_NEAR(got[1], 250 + (c.y + 20 - 250) * k, 0.05) << c.x << "," << c.y << "," << c.z;
    }
  });
}

}  // namespace
}  // namespace velmora::test
