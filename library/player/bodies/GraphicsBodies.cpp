// The compiled members of Graphics: drawCircle and drawEllipse reduce to
// drawRoundRect, and drawGraphicsData replays a vector of graphics data
// records through three private dispatchers, each record becoming the
// Graphics native it describes.
// Invariant: the records' typed variables are read straight from their
// slots, their mode accessors (winding, culling, type, spreadMethod,
// interpolationMethod, scaleMode, caps, joints) through the property
// protocol, so a record's getter runs on each read; the natives are called
// directly by method number. A native that throws stops the replay with
// the records before it drawn.
#include "library/player/bodies/LongCalls.h"
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/display/Graphics.h"
#include "library/player/playerAbc/display/GraphicsData.h"
#include "vm/abc/aot/helpers/AotClassCreation.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::player {
namespace {

using K = AotValueKind;

// A record's typed variables, read from their slots.
ScriptObject* objectSlot(ScriptObject* record, uint32_t slotId) {
  // Slot ids count from 1 while getSlotAtom counts from 0, so id 1 reads index 0. An id of 0 would
  // wrap around to the largest uint32_t, so callers pass the slot constants.
  const Atom value = record->getSlotAtom(slotId - 1);
  // The cast is unchecked: the id must name a slot of an object type, otherwise the bits of
  // another kind of atom would be taken for a ScriptObject pointer.
  return atomIsNull(value) ? nullptr : static_cast<ScriptObject*>(atomPtr(value));
}
ArrayObject* arraySlot(ScriptObject* record, uint32_t slotId) {
  return static_cast<ArrayObject*>(objectSlot(record, slotId));
}
double numberSlot(ScriptObject* record, uint32_t slotId) {
  return atomToNumber(record->getSlotAtom(slotId - 1));
}
uint32_t uintSlot(ScriptObject* record, uint32_t slotId) {
  return atomToUint32(record->getSlotAtom(slotId - 1));
}
AotBool flagSlot(ScriptObject* record, uint32_t slotId) {
  // Compares with the true atom itself and converts nothing, so a slot holding anything but a
  // Boolean would read as false.
  return record->getSlotAtom(slotId - 1) == kTrueAtom;
}

// A mode accessor, read through the property protocol.
String* modeOf(MethodEnv* env, ScriptObject* record, uint32_t name) {
  // The getter may be script code, so this call can throw or change the record; it matters to the
  // callers which slots they read before it and which after.
  return builtin::stringOrNull(env, aotGetPropertyAtom(env, name, record));
}

// The eight values of a gradient fill, its accessors read in the order
// type, spreadMethod, interpolationMethod.
struct Gradient {
  String* type;
  ArrayObject *colors, *alphas, *ratios;
  ScriptObject* matrix;
  String *spreadMethod, *interpolationMethod;
  double focalPointRatio;
};

// The slots are read between the getters, so a type getter that replaces colors affects the
// gradient returned, whereas a spreadMethod getter that does so comes too late. focalPointRatio is
// read last, after the three getters have run.
Gradient gradientOf(MethodEnv* env, ScriptObject* fill) {
  String* type = modeOf(env, fill, mn::type);
  ArrayObject* colors = arraySlot(fill, slot::GraphicsGradientFill_colors);
  ArrayObject* alphas = arraySlot(fill, slot::GraphicsGradientFill_alphas);
  ArrayObject* ratios = arraySlot(fill, slot::GraphicsGradientFill_ratios);
  ScriptObject* matrix = objectSlot(fill, slot::GraphicsGradientFill_matrix);
  String* spread = modeOf(env, fill, mn::spreadMethod);
  String* interpolation = modeOf(env, fill, mn::interpolationMethod);
  return {type,   colors, alphas,        ratios,
          matrix, spread, interpolation, numberSlot(fill, slot::GraphicsGradientFill_focalPointRatio)};
}

// beginGradientFill and lineGradientStyle take the same eight arguments, so the method number
// alone decides whether the gradient paints the fill or the line.
void callGradient(MethodEnv* env, uint32_t method, ScriptObject* self, const Gradient& g) {
  callStaticLong(env, method, self, g.type, g.colors, g.alphas, g.ratios, g.matrix, g.spreadMethod,
                 g.interpolationMethod, g.focalPointRatio);
}

}  // namespace

// The circle is a rounded square whose corner ellipses are as wide and high as the square, so no
// straight side remains. Centre (50, 40) with radius 10 gives the square at (40, 30) with side 20
// and corners of 20 by 20.
void Methods::Graphics_drawCircle(MethodEnv* env, ScriptObject* self, double x, double y, double radius) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const double diameter = radius + radius;
  callBlockMethod<K::kVoid>(env, method::Graphics_drawRoundRect, self, x - radius, y - radius, diameter,
                            diameter, diameter, diameter);
}

// Here x and y are the top left corner of the bounding box, not the centre as in drawCircle. The
// box (10, 20, 100, 50) is drawn with corner ellipses of 100 by 50.
void Methods::Graphics_drawEllipse(MethodEnv* env, ScriptObject* self, double x, double y, double width,
                                   double height) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  callBlockMethod<K::kVoid>(env, method::Graphics_drawRoundRect, self, x, y, width, height, width, height);
}

void Methods::Graphics_drawGraphicsData(MethodEnv* env, ScriptObject* self, ScriptObject* graphicsData) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (!graphicsData) return;
  // The length is read again before every pass: a record's getter may
  // change the vector.
  for (uint32_t i = 0; double(i) < aotGetPropertyNumber(env, mn::length, graphicsData); ++i) {
    // Coercion comes before the sorting below, so a failing one throws here and ends the replay
    // with the earlier records drawn.
    ScriptObject* element = builtin::coercedTo(env, cls::IGraphicsData, graphicsData->getUintProperty(i));
    // The first match wins: a record that implements several of these interfaces is replayed once,
    // as a path before a fill and as a fill before a stroke. One that implements none is passed
    // over without an error.
    if (isInstance(env, element, cls::IGraphicsPath))
      callBlockMethod<K::kVoid>(env, method::Graphics_drawPathObject, self, element);
    else if (isInstance(env, element, cls::IGraphicsFill))
      callBlockMethod<K::kVoid>(env, method::Graphics_beginFillObject, self, element);
    else if (isInstance(env, element, cls::IGraphicsStroke))
      callBlockMethod<K::kVoid>(env, method::Graphics_beginStrokeObject, self, element);
  }
}

void Methods::Graphics_drawPathObject(MethodEnv* env, ScriptObject* self, ScriptObject* path) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  if (isInstance(env, path, cls::GraphicsPath)) {
    // Both vectors are taken into locals before the winding getter runs. As arguments of the call
    // they would be read in an order C++ leaves open, and a getter that replaces a vector could
    // then change what is drawn.
    ScriptObject* commands = objectSlot(path, slot::GraphicsPath_commands);
    ScriptObject* data = objectSlot(path, slot::GraphicsPath_data);
    callBlockMethod<K::kVoid>(env, method::Graphics_drawPath, self, commands, data,
                              modeOf(env, path, mn::winding));
  } else if (isInstance(env, path, cls::GraphicsTrianglePath)) {
    ScriptObject* vertices = objectSlot(path, slot::GraphicsTrianglePath_vertices);
    ScriptObject* indices = objectSlot(path, slot::GraphicsTrianglePath_indices);
    ScriptObject* uvtData = objectSlot(path, slot::GraphicsTrianglePath_uvtData);
    callBlockMethod<K::kVoid>(env, method::Graphics_drawTriangles, self, vertices, indices, uvtData,
                              modeOf(env, path, mn::culling));
  }
}

void Methods::Graphics_beginFillObject(MethodEnv* env, ScriptObject* self, ScriptObject* fill) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // A null fill is treated like an end-fill record. A fill of a class not listed below calls no
  // native, so the fill in force before stays.
  if (!fill || isInstance(env, fill, cls::GraphicsEndFill)) {
    callBlockMethod<K::kVoid>(env, method::Graphics_endFill, self);
  } else if (isInstance(env, fill, cls::GraphicsSolidFill)) {
    callBlockMethod<K::kVoid>(env, method::Graphics_beginFill, self,
                              uintSlot(fill, slot::GraphicsSolidFill_color),
                              numberSlot(fill, slot::GraphicsSolidFill_alpha));
  } else if (isInstance(env, fill, cls::GraphicsGradientFill)) {
    callGradient(env, method::Graphics_beginGradientFill, self, gradientOf(env, fill));
  } else if (isInstance(env, fill, cls::GraphicsBitmapFill)) {
    callBlockMethod<K::kVoid>(
        env, method::Graphics_beginBitmapFill, self, objectSlot(fill, slot::GraphicsBitmapFill_bitmapData),
        objectSlot(fill, slot::GraphicsBitmapFill_matrix), flagSlot(fill, slot::GraphicsBitmapFill_repeat),
        flagSlot(fill, slot::GraphicsBitmapFill_smooth));
  } else if (isInstance(env, fill, cls::GraphicsShaderFill)) {
    callBlockMethod<K::kVoid>(env, method::Graphics_beginShaderFill, self,
                              objectSlot(fill, slot::GraphicsShaderFill_shader),
                              objectSlot(fill, slot::GraphicsShaderFill_matrix));
  }
}

void Methods::Graphics_beginStrokeObject(MethodEnv* env, ScriptObject* self, ScriptObject* istroke) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // A stroke of another class, a null fill and a fill that is no IGraphicsFill end in the same
  // call: lineStyle with no arguments, which leaves its parameters to their defaults. The stroke's
  // own thickness and modes are then not read.
  ScriptObject* stroke = isInstance(env, istroke, cls::GraphicsStroke) ? istroke : nullptr;
  ScriptObject* fill = stroke ? objectSlot(stroke, slot::GraphicsStroke_fill) : nullptr;
  if (!isInstance(env, fill, cls::IGraphicsFill)) fill = nullptr;
  if (!fill) {
    callStaticLong(env, method::Graphics_lineStyle, self);
    return;
  }
  // The stroke is read once, before the kind of fill is known: thickness and pixelHinting ahead of
  // the three getters, miterLimit after them. A getter that changes miterLimit therefore still
  // affects this line.
  const double thickness = numberSlot(stroke, slot::GraphicsStroke_thickness);
  const AotBool pixelHinting = flagSlot(stroke, slot::GraphicsStroke_pixelHinting);
  String* scaleMode = modeOf(env, stroke, mn::scaleMode);
  String* caps = modeOf(env, stroke, mn::caps);
  String* joints = modeOf(env, stroke, mn::joints);
  const double miterLimit = numberSlot(stroke, slot::GraphicsStroke_miterLimit);
  // A line of the colour and alpha given, before the fill-specific style.
  auto lineStyle = [&](uint32_t color, double alpha) {
    callStaticLong(env, method::Graphics_lineStyle, self, thickness, color, alpha, pixelHinting, scaleMode,
                   caps, joints, miterLimit);
  };
  if (isInstance(env, fill, cls::GraphicsSolidFill)) {
    lineStyle(uintSlot(fill, slot::GraphicsSolidFill_color), numberSlot(fill, slot::GraphicsSolidFill_alpha));
  } else if (isInstance(env, fill, cls::GraphicsGradientFill)) {
    // The gradient arguments carry no thickness, caps or joints, so a plain line of colour 0 and
    // alpha 1 sets those first. gradientOf runs after this call, so a getter that throws leaves
    // the plain line in force.
    lineStyle(0, 1);
    callGradient(env, method::Graphics_lineGradientStyle, self, gradientOf(env, fill));
  } else if (isInstance(env, fill, cls::GraphicsBitmapFill)) {
    lineStyle(0, 1);
    callBlockMethod<K::kVoid>(
        env, method::Graphics_lineBitmapStyle, self, objectSlot(fill, slot::GraphicsBitmapFill_bitmapData),
        objectSlot(fill, slot::GraphicsBitmapFill_matrix), flagSlot(fill, slot::GraphicsBitmapFill_repeat),
        flagSlot(fill, slot::GraphicsBitmapFill_smooth));
  } else if (isInstance(env, fill, cls::GraphicsShaderFill)) {
    lineStyle(0, 1);
    callBlockMethod<K::kVoid>(env, method::Graphics_lineShaderStyle, self,
                              objectSlot(fill, slot::GraphicsShaderFill_shader),
                              objectSlot(fill, slot::GraphicsShaderFill_matrix));
  }
}

}  // namespace velmora::abc::player
