// The body of the fixture block "drawingplayfixtures": the document class's
// constructor adds one Sprite a 60-pixel cell of the stage, each drawn by
// the player block's compiled code, called by name as a movie's code calls
// it:
//   0  drawGraphicsData of a stroke, a gradient fill, a square path, an end;
//   1  the same figure by the direct calls;
//   1  the movie's own square with a blur in its filter list, and below it
//      the same square drawn here with a BlurFilter(4, 4, 1) set as filters;
//   2  drawCircle(30, 30, 20);
//   3  drawRoundRect(10, 10, 40, 40, 40, 40);
//   4  drawGraphicsData of a solid fill, a triangle path and an end;
//   5  a bitmap fill (repeat, no smoothing, scaled 10) of a 2 x 2 BitmapData
//      written by setVector.
// and a third row drawn by the Graphics natives themselves (DrawingPlayTest
// holds it against cairo drawing the same):
//   0  a 4-pixel line style and a fill around drawRect(10, 10, 40, 30);
//   1  a fill of moveTo, lineTo, curveTo and lineTo;
//   2  a 3-pixel stroke of two lines, no fill;
//   3  drawEllipse(5, 15, 50, 30);
//   4  drawRect(10, 10, 40, 40) in 0x3366CC tinted through
//      transform.colorTransform by ColorTransform(0.3, 1.5, 1, 1, 40.9, -20,
//      300, 0);
//   5  drawRect(5, 5, 20, 20) in 0x228833, its shape placed by
//      transform.matrix at (320, 135): 20 and 15 pixels past its cell.
#include "host/tests/drawingplayfixturesAbc.h"

#include <initializer_list>

#include "library/player/playerAbc/display/BitmapData.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/display/GraphicsData.h"
#include "library/player/playerAbc/filters/BitmapFilters.h"
#include "library/player/playerAbc/geom/Matrix.h"
#include "library/player/playerAbc/geom/Rectangle.h"
#include "library/player/playerAbc/geom/Transforms.h"
#include "binding/core/PlayerToplevel.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/VectorClass.h"
#include "vm/builtins/VectorObject.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::drawingplayfixtures {
namespace {

namespace pl = abc::player;

// What the constructor builds with: the top level and its helpers.
struct Builder {
  PlayerToplevel* top;
  AvmCore* core;

  ClassClosure* cls(uint32_t id) const { return top->getClassById(id); }
  ScriptObject* vector(uint32_t builtinId, std::initializer_list<double> values) const {
    auto* made = static_cast<VectorClassBase*>(top->resolveBuiltinClass(builtinId))->newVectorOfLength(0);
    uint32_t i = 0;
    for (double v : values) made->setUintProperty(i++, core->doubleToAtom(v));
    return made;
  }
  ScriptObject* ints(std::initializer_list<double> v) const { return vector(kIntVectorClassId, v); }
  ScriptObject* numbers(std::initializer_list<double> v) const { return vector(kDoubleVectorClassId, v); }
  ArrayObject* array(std::initializer_list<double> values) const {
    ArrayObject* a = top->arrayClass()->newArray(0);
    uint32_t i = 0;
    for (double v : values) a->setUintProperty(i++, core->doubleToAtom(v));
    return a;
  }
  ScriptObject* records(std::initializer_list<ScriptObject*> list) const {
    auto* vectorClass = static_cast<VectorClass*>(top->resolveBuiltinClass(kVectorClassId));
    ObjectVectorObject* v = vectorClass->newVector(cls(pl::cls::IGraphicsData), 0);
    uint32_t i = 0;
    for (ScriptObject* r : list) v->setUintProperty(i++, r->asAtom());
    return v;
  }
  // A new Shape at cell (column, row) of the stage, added to the document;
  // its graphics.
  Atom cell(ScriptObject* document, int32_t column, int32_t row = 0) const {
    ScriptObject* shape = top->constructWithSignature(cls(pl::cls::Shape));
    top->setPublicProperty(shape->asAtom(), "x", core->intToAtom(60 * column));
    top->setPublicProperty(shape->asAtom(), "y", core->intToAtom(60 * row));
    top->callMethodWithSignature(document->asAtom(), "addChild", shape);
    return top->getPublicProperty(shape->asAtom(), "graphics");
  }
  // The square of cells 0 and 1: its stroke, gradient and path.
  ScriptObject* squareCommands() const { return ints({1, 2, 2, 2, 2}); }
  ScriptObject* squareData() const { return numbers({10, 10, 50, 10, 50, 50, 10, 50, 10, 10}); }
};

// The third row: shapes drawn by the Graphics natives, one tinted.
void drawNativeRow(const Builder& b, ScriptObject* document) {
  PlayerToplevel* top = b.top;
  const Atom framed = b.cell(document, 0, 2);
  top->callMethodWithSignature(framed, "lineStyle", 4.0, 0x000080u);
  top->callMethodWithSignature(framed, "beginFill", 0xFFCC00u);
  top->callMethodWithSignature(framed, "drawRect", 10.0, 10.0, 40.0, 30.0);
  top->callMethodWithSignature(framed, "endFill");

  const Atom curved = b.cell(document, 1, 2);
  top->callMethodWithSignature(curved, "beginFill", 0x008080u);
  top->callMethodWithSignature(curved, "moveTo", 5.0, 55.0);
  top->callMethodWithSignature(curved, "lineTo", 30.0, 5.0);
  top->callMethodWithSignature(curved, "curveTo", 55.0, 5.0, 55.0, 55.0);
  top->callMethodWithSignature(curved, "lineTo", 5.0, 55.0);
  top->callMethodWithSignature(curved, "endFill");

  const Atom stroked = b.cell(document, 2, 2);
  top->callMethodWithSignature(stroked, "lineStyle", 3.0, 0xCC0000u);
  top->callMethodWithSignature(stroked, "moveTo", 5.5, 10.5);
  top->callMethodWithSignature(stroked, "lineTo", 54.5, 30.5);
  top->callMethodWithSignature(stroked, "lineTo", 5.5, 50.5);

  const Atom ellipse = b.cell(document, 3, 2);
  top->callMethodWithSignature(ellipse, "beginFill", 0x663399u);
  top->callMethodWithSignature(ellipse, "drawEllipse", 5.0, 15.0, 50.0, 30.0);
  top->callMethodWithSignature(ellipse, "endFill");

  const Atom tinted = b.cell(document, 4, 2);
  top->callMethodWithSignature(tinted, "beginFill", 0x3366CCu);
  top->callMethodWithSignature(tinted, "drawRect", 10.0, 10.0, 40.0, 40.0);
  top->callMethodWithSignature(tinted, "endFill");
  const int32_t last = atomToInt32(top->getPublicProperty(document->asAtom(), "numChildren")) - 1;
  const Atom shape = top->callMethodWithSignature(document->asAtom(), "getChildAt", last);
  ScriptObject* tint = top->constructWithSignature(b.cls(pl::cls::ColorTransform), 0.3, 1.5, 1.0, 1.0, 40.9,
                                                   -20.0, 300.0, 0.0);
  const Atom transform = top->getPublicProperty(shape, "transform");
  top->setPublicProperty(transform, "colorTransform", tint->asAtom());

  const Atom moved = b.cell(document, 5, 2);
  top->callMethodWithSignature(moved, "beginFill", 0x228833u);
  top->callMethodWithSignature(moved, "drawRect", 5.0, 5.0, 20.0, 20.0);
  top->callMethodWithSignature(moved, "endFill");
  const Atom movedShape = top->callMethodWithSignature(document->asAtom(), "getChildAt", last + 1);
  ScriptObject* place = top->constructWithSignature(b.cls(pl::cls::Matrix), 1.0, 0.0, 0.0, 1.0, 320.0, 135.0);
  top->setPublicProperty(top->getPublicProperty(movedShape, "transform"), "matrix", place->asAtom());
}

}  // namespace

Atom Methods::DrawDocument_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[] = {self->asAtom()};
  aotConstructSuper(env, argv, 1);
  const Builder b{static_cast<PlayerToplevel*>(self->toplevel()), self->core()};
  PlayerToplevel* top = b.top;
  ArrayObject* colors = b.array({0xFF0000, 0x0000FF});
  ArrayObject* alphas = b.array({1, 1});
  ArrayObject* ratios = b.array({0, 255});

  ScriptObject* stroke = top->constructWithSignature(b.cls(pl::cls::GraphicsStroke), 3.0);
  top->setPublicProperty(stroke->asAtom(), "fill",
                         top->constructWithSignature(b.cls(pl::cls::GraphicsSolidFill), 0x000000u)->asAtom());
  ScriptObject* gradient =
      top->constructWithSignature(b.cls(pl::cls::GraphicsGradientFill), "linear", colors, alphas, ratios);
  ScriptObject* square =
      top->constructWithSignature(b.cls(pl::cls::GraphicsPath), b.squareCommands(), b.squareData());
  ScriptObject* end = top->constructWithSignature(b.cls(pl::cls::GraphicsEndFill));
  top->callMethodWithSignature(b.cell(self, 0), "drawGraphicsData",
                               b.records({stroke, gradient, square, end}));

  const Atom direct = b.cell(self, 0, 1);
  top->callMethodWithSignature(direct, "lineStyle", 3.0, 0u, 1.0, false, "normal", "none", "round", 3.0);
  top->callMethodWithSignature(direct, "beginGradientFill", "linear", colors, alphas, ratios);
  top->callMethodWithSignature(direct, "drawPath", b.squareCommands(), b.squareData());
  top->callMethodWithSignature(direct, "endFill");

  const Atom blurredGraphics = b.cell(self, 1, 1);
  // The Shape just added: the document's last child.
  const int32_t last = atomToInt32(top->getPublicProperty(self->asAtom(), "numChildren")) - 1;
  const Atom blurredShape = top->callMethodWithSignature(self->asAtom(), "getChildAt", last);
  top->callMethodWithSignature(blurredGraphics, "beginFill", 0x008000u);
  top->callMethodWithSignature(blurredGraphics, "drawRect", 10.0, 10.0, 40.0, 40.0);
  top->callMethodWithSignature(blurredGraphics, "endFill");
  ArrayObject* filters = top->arrayClass()->newArray(0);
  filters->setUintProperty(0, top->constructWithSignature(b.cls(pl::cls::BlurFilter), 4.0, 4.0, 1)->asAtom());
  top->setPublicProperty(blurredShape, "filters", filters->asAtom());

  const Atom circle = b.cell(self, 2);
  top->callMethodWithSignature(circle, "beginFill", 0x3366CCu);
  top->callMethodWithSignature(circle, "drawCircle", 30.0, 30.0, 20.0);
  top->callMethodWithSignature(circle, "endFill");
  const Atom rounded = b.cell(self, 3);
  top->callMethodWithSignature(rounded, "beginFill", 0x3366CCu);
  top->callMethodWithSignature(rounded, "drawRoundRect", 10.0, 10.0, 40.0, 40.0, 40.0, 40.0);
  top->callMethodWithSignature(rounded, "endFill");

  ScriptObject* solid = top->constructWithSignature(b.cls(pl::cls::GraphicsSolidFill), 0xCC3300u);
  ScriptObject* triangle = top->constructWithSignature(b.cls(pl::cls::GraphicsPath), b.ints({1, 2, 2, 2}),
                                                       b.numbers({5, 5, 55, 5, 55, 55, 5, 5}));
  top->callMethodWithSignature(b.cell(self, 4), "drawGraphicsData", b.records({solid, triangle, end}));

  ScriptObject* pixels = top->constructWithSignature(b.cls(pl::cls::BitmapData), 2, 2, false);
  ScriptObject* area = top->constructWithSignature(b.cls(pl::cls::Rectangle), 0.0, 0.0, 2.0, 2.0);
  auto* values =
      static_cast<VectorClassBase*>(top->resolveBuiltinClass(kUintVectorClassId))->newVectorOfLength(0);
  const uint32_t tiles[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x00FFFFFFu};
  for (uint32_t i = 0; i < 4; ++i) values->setUintProperty(i, b.core->uintToAtom(tiles[i]));
  top->callMethodWithSignature(pixels->asAtom(), "setVector", area, static_cast<ScriptObject*>(values));
  ScriptObject* scale = top->constructWithSignature(b.cls(pl::cls::Matrix), 10.0, 0.0, 0.0, 10.0);
  const Atom tiled = b.cell(self, 5);
  top->callMethodWithSignature(tiled, "beginBitmapFill", pixels, scale, true, false);
  top->callMethodWithSignature(tiled, "drawRect", 0.0, 0.0, 40.0, 40.0);
  top->callMethodWithSignature(tiled, "endFill");
  drawNativeRow(b, self);
  return kAtomUndefined;
}

}  // namespace velmora::abc::drawingplayfixtures
