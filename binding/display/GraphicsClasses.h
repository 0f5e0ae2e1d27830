// GraphicsObject and GraphicsClass: plumo.display.Graphics, the script
// drawing API of a Shape's or a Sprite's node. Each native converts the
// script's pixels, colours, fractions and names into the units of the
// node's GraphicsCommandList (twips, percent alphas, flag bits) and appends
// one command or a short run of them; drawing them is the display list's.
//
// The rounding rules, one helper each (GraphicsClasses.cpp): coordinates
// and sizes become twips rounded ties-to-even, miter limits and matrix
// translations are truncated, alphas pass through single precision.
//
// Invariant: the list hangs off the node (its properties record), never off
// this object, so every Graphics bound to one node draws into one list; a
// Graphics without a node ignores every native after its argument checks.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "render/geometry/Geometry.h"
#include "vm/abc/aot/convention/AotTypes.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace player {
class GraphicsCommandList;
class SObject;
}  // namespace player

namespace velmora {

class ArrayObject;
class DisplayObject;
class ShaderObject;

class GraphicsObject final : public PlayerScriptObject {
 public:
  // ArgumentError #2012 unless the player constructs it natively.
  GraphicsObject(VTable* ivtable, ScriptObject* prototype);
  ~GraphicsObject() override;

  player::SObject* displayObject() const { return m_displayObject; }
  void setDisplayObject(player::SObject* node);
  // The node's list, made and stored in the node when it has none; null
  // without a node.
  player::GraphicsCommandList* commandList();

  // ---- natives ----
  void clear();
  void beginFill(uint32_t color, double alpha);
  void beginGradientFill(String* type, ArrayObject* colors, ArrayObject* alphas, ArrayObject* ratios,
                         ScriptObject* matrix, String* spreadMethod, String* interpolationMethod,
                         double focalPointRatio);
  void lineGradientStyle(String* type, ArrayObject* colors, ArrayObject* alphas, ArrayObject* ratios,
                         ScriptObject* matrix, String* spreadMethod, String* interpolationMethod,
                         double focalPointRatio);
  void beginBitmapFill(ScriptObject* bitmap, ScriptObject* matrix, AotBool repeat, AotBool smooth);
  void lineBitmapStyle(ScriptObject* bitmap, ScriptObject* matrix, AotBool repeat, AotBool smooth);
  void beginShaderFill(ScriptObject* shader, ScriptObject* matrix);
  void lineShaderStyle(ScriptObject* shader, ScriptObject* matrix);
  // A NaN thickness is no line at all (lineStyle() ends the strokes).
  void lineStyle(double thickness, uint32_t color, double alpha, AotBool pixelHinting, String* scaleMode,
                 String* caps, String* joints, double miterLimit);
  void moveTo(double x, double y);
  void lineTo(double x, double y);
  void curveTo(double controlX, double controlY, double anchorX, double anchorY);
  // A NaN size or radius is ArgumentError #2004; NaN positions are 0.
  void drawRect(double x, double y, double width, double height);
  void drawRoundRect(double x, double y, double width, double height, double ellipseWidth,
                     double ellipseHeight);
  void drawRoundRectComplex(double x, double y, double width, double height, double topLeftRadius,
                            double topRightRadius, double bottomLeftRadius, double bottomRightRadius);
  void drawPath(ScriptObject* commands, ScriptObject* data, String* winding);
  void drawTriangles(ScriptObject* vertices, ScriptObject* indices, ScriptObject* uvtData, String* culling);
  void endFill();
  // The source's drawing copied for this node; null leaves none. The
  // receiver itself as source keeps its drawing (it is not destroyed before
  // it is read).
  void copyFrom(ScriptObject* sourceGraphics);

  // ---- the outline builders and the shader fill (arguments in twips) ----
  // One elliptical corner shape for the four corners: 13 commands, or 5
  // for a square outline.
  void appendRoundRect(double x, double y, double width, double height, double ellipseWidth,
                       double ellipseHeight);
  // Four circular corners with radii of their own: 1 to 13 commands.
  void appendRoundRectComplex(double x, double y, double width, double height, double topLeftRadius,
                              double topRightRadius, double bottomLeftRadius, double bottomRightRadius);
  // #2007 for a null shader, #2171 without data, and, since no compiled
  // shader exists, #2004 after the list was made.
  void setShaderStyle(bool isLine, ScriptObject* shader, ScriptObject* matrix);

 private:
  void gradientStyle(bool isLine, String* type, ArrayObject* colors, ArrayObject* alphas, ArrayObject* ratios,
                     ScriptObject* matrix, String* spreadMethod, String* interpolationMethod,
                     double focalPointRatio);
  void bitmapStyle(bool isLine, ScriptObject* bitmap, ScriptObject* matrix, AotBool repeat, AotBool smooth);
  // The identity in the float form when the node belongs to a display list
  // of a float-matrix player, else in 16.16.
  void identityMatrix(player::MATRIX* out) const;
  [[noreturn]] void throwInvalidParameters() const;

  player::SObject* m_displayObject = nullptr;
};

class GraphicsClass final : public PlayerClassClosure {
 public:
  explicit GraphicsClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

// The Graphics of a display object, for the graphics getters of Shape and
// Sprite: a new Graphics constructed natively, linked to the owner's node
// (no link when the owner has none). The owner keeps it (counted).
GraphicsObject* createGraphicsFor(DisplayObject* owner);

}  // namespace velmora
