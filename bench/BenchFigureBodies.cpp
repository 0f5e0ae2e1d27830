// The bodies of the bench block "benchfigures": each document class builds
// its scene from bench/FigureSet.h in its constructor and registers its
// drawFrame as an "enterFrame" listener. The per-frame work calls the
// player block's members through the call helpers by this block's names,
// as a movie's compiled code calls them (a call site keeps its binding, so
// a repeated call does not look the name up again); the one-time set-up
// goes by name through the top level.
// Invariant: what a document keeps between frames lives in its variables,
// where the collector sees it.
#include <cmath>

#include "bench/FigureSet.h"
#include "bench/benchfiguresAbc.h"
#include "library/player/playerAbc/display/BitmapData.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/display/GraphicsData.h"
#include "library/player/playerAbc/display/InteractiveObject.h"
#include "binding/core/PlayerClassClosure.h"
#include "binding/core/PlayerToplevel.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/VectorClass.h"
#include "vm/builtins/VectorObject.h"
#include "vm/core/objects/MethodClosure.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"

namespace velmora::abc::benchfigures {
namespace {

namespace pl = abc::player;
namespace fig = bench::figures;

// The set-up's makers, by name through the top level.
struct Builder {
  PlayerToplevel* top;
  AvmCore* core;

  // The cast is unchecked, so self must belong to a player top level.
  explicit Builder(ScriptObject* self)
      : top(static_cast<PlayerToplevel*>(self->toplevel())), core(self->core()) {}
  ClassClosure* cls(uint32_t id) const { return top->getClassById(id); }
  ScriptObject* make(uint32_t id) const { return top->constructWithSignature(cls(id)); }
  ScriptObject* ints(const std::vector<int32_t>& values) const {
    // The vector starts empty and is filled in ascending order: each write lands at the current
    // length and so extends the vector by one. Writing out of order would be out of range.
    auto* made =
        static_cast<VectorClassBase*>(top->resolveBuiltinClass(kIntVectorClassId))->newVectorOfLength(0);
    for (uint32_t i = 0; i < values.size(); ++i) made->setUintProperty(i, core->intToAtom(values[i]));
    return made;
  }
  ScriptObject* numbers(const std::vector<double>& values) const {
    // Grown by appending in the same way as ints, with double elements.
    auto* made =
        static_cast<VectorClassBase*>(top->resolveBuiltinClass(kDoubleVectorClassId))->newVectorOfLength(0);
    for (uint32_t i = 0; i < values.size(); ++i) made->setUintProperty(i, core->doubleToAtom(values[i]));
    return made;
  }
  void set(ScriptObject* object, const char* name, double value) const {
    top->setPublicProperty(object->asAtom(), name, core->doubleToAtom(value));
  }
  // drawFrame becomes the document's "enterFrame" listener.
  void listenToFrames(ScriptObject* self) const {
    // The listener is found by name on self, so a document class that uses this needs a method
    // called drawFrame. The closure carries self as its receiver.
    top->callMethodWithSignature(self->asAtom(), "addEventListener", "enterFrame",
                                 static_cast<ScriptObject*>(methodClosureByName(self, "drawFrame")));
  }
};

// A document constructor's first step: the super constructor, run; then
// the set-up's makers for the document.
Builder constructSuper(MethodEnv* env, ScriptObject* self) {
  // The receiver takes slot 0 and is part of the count, so a super constructor without arguments
  // gets a count of 1.
  Atom argv[] = {self->asAtom()};
  aotConstructSuper(env, argv, 1);
  return Builder(self);
}

ScriptObject* objectVar(MethodEnv* env, ScriptObject* self, uint32_t name) {
  return aotGetPropertyObject(env, name, self);
}
ArrayObject* arrayVar(MethodEnv* env, ScriptObject* self, uint32_t name) {
  // Nothing checks the cast: name must be a variable that holds an Array.
  return static_cast<ArrayObject*>(objectVar(env, self, name));
}
ScriptObject* element(ArrayObject* array, uint32_t i) {
  // The element must be an object. An index past the end or a number would give a meaningless
  // pointer.
  return static_cast<ScriptObject*>(atomPtr(array->getUintProperty(i)));
}

// receiver.name(values...) as a compiled call site makes it.
template <class... A>
void call(MethodEnv* env, uint32_t name, ScriptObject* receiver, A... values) {
  // The signature is worked out at compile time from the C++ types of the arguments, so the type
  // of a literal matters: 0.0 is passed as a Number, a plain 0 as an int.
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, A...>();
  // The value array is a temporary that lives until the end of this full expression, and so
  // through the call.
  aotCallPropertyVoid(env, name, receiver, kSig, aotValues<kSig>(receiver, values...).data());
}
template <class... A>
ScriptObject* callForObject(MethodEnv* env, uint32_t name, ScriptObject* receiver, A... values) {
  // Builds its arguments as call does, but hands back the object that the callee returns.
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, A...>();
  return aotCallPropertyObject(env, name, receiver, kSig, aotValues<kSig>(receiver, values...).data());
}

}  // namespace

// ---- RecordFigures ----

Atom Methods::RecordFigures_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Builder b = constructSuper(env, self);
  PlayerToplevel* top = b.top;
  auto* vectorClass = static_cast<VectorClass*>(top->resolveBuiltinClass(kVectorClassId));
  // The element type is the interface, so fills, paths and end fills can share one vector.
  ObjectVectorObject* records = vectorClass->newVector(b.cls(pl::cls::IGraphicsData), 0);
  // These two arrays run in parallel: the same index gives the commands and the coordinates of one
  // path.
  ArrayObject* commands = top->arrayClass()->newArray(0);
  ArrayObject* data = top->arrayClass()->newArray(0);
  // One end-fill record serves every figure, as it carries no values of its own.
  ScriptObject* end = b.make(pl::cls::GraphicsEndFill);
  // next counts records and path counts paths over all figures. A figure with two paths adds four
  // records (fill, path, path, end), so the second figure's records start at 4 and its paths at 2.
  uint32_t next = 0, path = 0;
  for (const fig::FilledFigure& f : fig::recordFigures()) {
    records->setUintProperty(
        next++, top->constructWithSignature(b.cls(pl::cls::GraphicsSolidFill), f.rgb, f.alpha)->asAtom());
    for (const fig::Path& p : f.paths) {
      // The same two vectors go into the arrays and into the GraphicsPath, so both ways of drawing
      // work from equal input.
      ScriptObject* c = b.ints(p.commands);
      ScriptObject* d = b.numbers(p.data);
      commands->setUintProperty(path, c->asAtom());
      // The increment comes with the second store, so both arrays have used the same index.
      data->setUintProperty(path++, d->asAtom());
      records->setUintProperty(next++,
                               top->constructWithSignature(b.cls(pl::cls::GraphicsPath), c, d)->asAtom());
    }
    records->setUintProperty(next++, end->asAtom());
  }
  aotSetPropertyObject(env, mn::RecordFigures_records, self, records);
  aotSetPropertyObject(env, mn::RecordFigures_commands, self, commands);
  aotSetPropertyObject(env, mn::RecordFigures_data, self, data);

  ScriptObject* canvas = b.make(pl::cls::Shape);
  top->callMethodWithSignature(self->asAtom(), "addChild", canvas);
  aotSetPropertyObject(env, mn::RecordFigures_canvas, self, canvas);
  constexpr int32_t kSide = fig::kVectorBitmapSide;
  // The arguments are width, height, transparency and fill. The fill's top byte FF makes every
  // pixel opaque at the start.
  ScriptObject* bitmap =
      top->constructWithSignature(b.cls(pl::cls::BitmapData), kSide, kSide, true, 0xFF336699u);
  aotSetPropertyObject(env, mn::RecordFigures_bitmap, self, bitmap);
  b.listenToFrames(self);
  return kAtomUndefined;
}

void Methods::RecordFigures_draw(MethodEnv* env, ScriptObject* self, int32_t how) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Mode 0 leaves the canvas as it was, 1 draws all records in one call, and other values draw
  // path by path.
  if (how == 0) return;
  ScriptObject* graphics =
      aotGetPropertyObject(env, mn::graphics, objectVar(env, self, mn::RecordFigures_canvas));
  // Without the clear, each frame's figures would be added to those of the frames before.
  call(env, mn::clear, graphics);
  if (how == 1) {
    call(env, mn::drawGraphicsData, graphics, objectVar(env, self, mn::RecordFigures_records));
    return;
  }
  ArrayObject* commands = arrayVar(env, self, mn::RecordFigures_commands);
  ArrayObject* data = arrayVar(env, self, mn::RecordFigures_data);
  // The index runs on across figures and is not reset: figure 0 uses paths 0 and 1, figure 1 uses
  // 2 and 3.
  uint32_t path = 0;
  for (const fig::FilledFigure& f : fig::recordFigures()) {
    call(env, mn::beginFill, graphics, f.rgb, f.alpha);
    // The count of two has to match the paths that each entry of recordFigures holds. With another
    // count, the later figures would be drawn from the wrong paths.
    for (int32_t i = 0; i < 2; ++i, ++path)
      call(env, mn::drawPath, graphics, element(commands, path), element(data, path));
    call(env, mn::endFill, graphics);
  }
}

void Methods::RecordFigures_drawFrame(MethodEnv* env, ScriptObject* self, Atom) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, int32_t>();
  // The mode is read anew on each frame, so a change to the variable takes effect at the next one.
  const int32_t mode = aotGetPropertyInt(env, mn::RecordFigures_mode, self);
  // draw is reached through a property call and not as a C++ function, so the frame includes the
  // cost of a script method calling another.
  aotCallPropertyVoid(env, mn::RecordFigures_draw, self, kSig, aotValues<kSig>(self, mode).data());
}

void Methods::RecordFigures_readPixels(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* bitmap = objectVar(env, self, mn::RecordFigures_bitmap);
  ScriptObject* rect = aotGetPropertyObject(env, mn::rect, bitmap);
  // The rectangle covers the whole bitmap. Each call stores the new vector in place of the one
  // from the call before.
  aotSetPropertyObject(env, mn::RecordFigures_pixels, self, callForObject(env, mn::getVector, bitmap, rect));
}

void Methods::RecordFigures_writePixels(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* bitmap = objectVar(env, self, mn::RecordFigures_bitmap);
  ScriptObject* rect = aotGetPropertyObject(env, mn::rect, bitmap);
  // The vector comes from readPixels, which has to run first. Both use the bitmap's full
  // rectangle, so the length fits.
  call(env, mn::setVector, bitmap, rect, objectVar(env, self, mn::RecordFigures_pixels));
}

// ---- RedrawnShapes ----

Atom Methods::RedrawnShapes_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Builder b = constructSuper(env, self);
  ArrayObject* shapes = b.top->arrayClass()->newArray(0);
  // Shapes are stored in the order of redrawnShapes, which drawFrame relies on to pair each shape
  // with its description.
  uint32_t i = 0;
  for (const fig::RedrawnShape& s : fig::redrawnShapes()) {
    ScriptObject* shape = b.make(pl::cls::Shape);
    // The position is set once, here. drawFrame then draws in the shape's own coordinates,
    // starting at 0, 0.
    b.set(shape, "x", s.x);
    b.set(shape, "y", s.y);
    b.top->callMethodWithSignature(self->asAtom(), "addChild", shape);
    shapes->setUintProperty(i++, shape->asAtom());
  }
  aotSetPropertyObject(env, mn::RedrawnShapes_shapes, self, shapes);
  b.listenToFrames(self);
  return kAtomUndefined;
}

void Methods::RedrawnShapes_drawFrame(MethodEnv* env, ScriptObject* self, Atom) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ArrayObject* shapes = arrayVar(env, self, mn::RedrawnShapes_shapes);
  uint32_t i = 0;
  for (const fig::RedrawnShape& s : fig::redrawnShapes()) {
    ScriptObject* g = aotGetPropertyObject(env, mn::graphics, element(shapes, i++));
    // clear also drops the line and fill styles, so both are set again before anything is drawn.
    call(env, mn::clear, g);
    call(env, mn::lineStyle, g, s.thickness, s.line);
    call(env, mn::beginFill, g, s.fill, s.alpha);
    switch (s.kind) {
      case fig::ShapeKind::kRect:
        call(env, mn::drawRect, g, 0.0, 0.0, s.width, s.height);
        break;
      case fig::ShapeKind::kCircle:
        // The centre lies one radius in from both axes, so the circle's box starts at 0, 0 like
        // the other kinds: a width of 40 gives centre 20, 20 and radius 20.
        call(env, mn::drawCircle, g, s.width / 2, s.width / 2, s.width / 2);
        break;
      case fig::ShapeKind::kRoundRect:
        call(env, mn::drawRoundRect, g, 0.0, 0.0, s.width, s.height, fig::kRoundRectEllipse,
             fig::kRoundRectEllipse);
        break;
      case fig::ShapeKind::kOutline:
        // For a width of 40 and a height of 30 the outline goes from 0, 30 up to 20, 0, curves
        // with control point 40, 0 down to 40, 30, and returns to 0, 30, which closes the fill.
        call(env, mn::moveTo, g, 0.0, s.height);
        call(env, mn::lineTo, g, s.width / 2, 0.0);
        call(env, mn::curveTo, g, s.width, 0.0, s.width, s.height);
        call(env, mn::lineTo, g, 0.0, s.height);
        break;
    }
    call(env, mn::endFill, g);
  }
}

// ---- SpriteRows ----

Atom Methods::SpriteRows_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Builder b = constructSuper(env, self);
  PlayerToplevel* top = b.top;
  ArrayObject* sprites = top->arrayClass()->newArray(0);
  const std::vector<fig::RowSprite>& all = fig::rowSprites();
  for (int32_t row = 0; row < fig::kSpriteRows; ++row) {
    // Each row is a container that supplies the y position; its sprites get only an x.
    ScriptObject* line = b.make(pl::cls::Sprite);
    b.set(line, "x", fig::rowX());
    b.set(line, "y", fig::rowY(row));
    top->callMethodWithSignature(self->asAtom(), "addChild", line);
    for (int32_t column = 0; column < fig::kSpritesPerRow; ++column) {
      // Indices go row by row: with 10 sprites in a row, row 2 and column 3 give 23.
      const int32_t i = row * fig::kSpritesPerRow + column;
      const fig::RowSprite& s = all[size_t(i)];
      ScriptObject* sprite = b.make(pl::cls::Sprite);
      const Atom g = top->getPublicProperty(sprite->asAtom(), "graphics");
      constexpr double kHalf = fig::kSpriteHalf;
      top->callMethodWithSignature(g, "lineStyle", 1.0, 0x202020u);
      top->callMethodWithSignature(g, "beginFill", s.fill);
      // The square is centred on the sprite's origin, so a rotation turns it about its middle
      // instead of a corner.
      top->callMethodWithSignature(g, "drawRect", -kHalf, -kHalf, 2 * kHalf, 2 * kHalf);
      top->callMethodWithSignature(g, "endFill");
      // The curve is a Shape inside the sprite.
      ScriptObject* arc = b.make(pl::cls::Shape);
      const Atom a = top->getPublicProperty(arc->asAtom(), "graphics");
      top->callMethodWithSignature(a, "lineStyle", 2.0, 0xFFFFFFu);
      top->callMethodWithSignature(a, "moveTo", -kHalf, 0.0);
      // A quadratic curve rises only halfway to its control point. With a half side of 10 the
      // control point is at -13 and the curve's top at -6.5, inside the square.
      top->callMethodWithSignature(a, "curveTo", 0.0, -kHalf - 3, kHalf, 0.0);
      top->callMethodWithSignature(sprite->asAtom(), "addChild", arc);
      b.set(sprite, "x", s.x);
      b.set(sprite, "scaleX", s.scaleX);
      b.set(sprite, "rotation", s.rotation);
      b.set(sprite, "alpha", s.alpha);
      // Index 0 puts the sprite beneath those already in its row, so the stacking order can differ
      // from the order of creation.
      if (fig::addedBelow(i)) top->callMethodWithSignature(line->asAtom(), "addChildAt", sprite, 0);
      else top->callMethodWithSignature(line->asAtom(), "addChild", sprite);
      // The array goes by i and not by stacking order, so it stays in step with rowSprites.
      sprites->setUintProperty(uint32_t(i), sprite->asAtom());
    }
  }
  aotSetPropertyObject(env, mn::SpriteRows_sprites, self, sprites);
  b.listenToFrames(self);
  return kAtomUndefined;
}

void Methods::SpriteRows_drawFrame(MethodEnv* env, ScriptObject* self, Atom) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The count is raised before it is used, so the first frame turns the sprites by the value for
  // 1.
  const int32_t frames = aotGetPropertyInt(env, mn::SpriteRows_frames, self) + 1;
  aotSetPropertyInt(env, mn::SpriteRows_frames, self, frames);
  ArrayObject* sprites = arrayVar(env, self, mn::SpriteRows_sprites);
  uint32_t i = 0;
  // Each angle is computed from the sprite's starting description and the frame count. The current
  // rotation is not read back, so rounding in the property does not build up over the frames.
  for (const fig::RowSprite& s : fig::rowSprites())
    aotSetPropertyNumber(env, mn::rotation, element(sprites, i++), bench::figures::turned(s, frames));
}

}  // namespace velmora::abc::benchfigures
