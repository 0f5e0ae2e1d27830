// The render-state natives of DisplayObject: what changes how an object is
// drawn rather than where (filters, blendMode, blendShader, cacheAsBitmap,
// cacheAsBitmapMatrix, opaqueBackground, scrollRect, scale9Grid and the
// transform setter), and the three surface operations. Most of this state
// lives in the node's cached surface (coreplayer::Surface), made on first
// need; blend mode, scale-9 grid, colour transform and matrix live in the
// node's properties record.
//
// Invariants: an unbound object answers null, false or an empty result and
// ignores every setter after its null check; every effective change
// invalidates the node; the filters a script reads are new objects each
// time, and a list assigned holds clones.
#pragma once

#include <cstdint>

#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/core/values/Atom.h"

namespace coreplayer {
class Surface;
}

namespace render {
class RasterContext;
}

namespace velmora {

class ArrayObject;
class DisplayObject;
class MethodEnv;
class ScriptObject;
class String;

// What the transform setter needs of a Transform object: the display
// object it names. The Transform class's native instance implements it.
class DisplayTransformSource {
 public:
  virtual DisplayObject* transformedObject() const = 0;

 protected:
  ~DisplayTransformSource() = default;
};

// The natives take the receiver as the block's tables pass it.
struct DisplayRenderState {
  static ArrayObject* filters(MethodEnv* env, ScriptObject* self);
  // #2005 for an element that is no filter, or what preparing a filter
  // throws; the filters before it stay in the list and are drawn.
  static void setFilters(MethodEnv* env, ScriptObject* self, ArrayObject* value);
  static String* blendMode(MethodEnv* env, ScriptObject* self);
  // #2007 for null, #2008 for a name outside the table (case-sensitive).
  static void setBlendMode(MethodEnv* env, ScriptObject* self, String* value);
  // The shader is kept; no compiled program exists, so it never changes
  // how the object is drawn.
  static void setBlendShader(MethodEnv* env, ScriptObject* self, ScriptObject* value);
  // Set, or forced on by filters.
  static AotBool cacheAsBitmap(MethodEnv* env, ScriptObject* self);
  static void setCacheAsBitmap(MethodEnv* env, ScriptObject* self, AotBool value);
  static ScriptObject* cacheAsBitmapMatrix(MethodEnv* env, ScriptObject* self);
  static void setCacheAsBitmapMatrix(MethodEnv* env, ScriptObject* self, ScriptObject* value);
  // 0xRRGGBB as an int, or null.
  static Atom opaqueBackground(MethodEnv* env, ScriptObject* self);
  static void setOpaqueBackground(MethodEnv* env, ScriptObject* self, Atom value);
  // In whole pixels: the edges rounded ties to even when set.
  static ScriptObject* scrollRect(MethodEnv* env, ScriptObject* self);
  static void setScrollRect(MethodEnv* env, ScriptObject* self, ScriptObject* value);
  // Stored in twips (edges rounded ties to even), read in whole pixels;
  // #2004 after storing a grid the object cannot be laid out with.
  static ScriptObject* scale9Grid(MethodEnv* env, ScriptObject* self);
  static void setScale9Grid(MethodEnv* env, ScriptObject* self, ScriptObject* value);
  static ScriptObject* transform(MethodEnv* env, ScriptObject* self);
  // Copies the source's matrix (its 3D transform or projection) and colour
  // transform; nothing else. #2007 for null.
  static void setTransform(MethodEnv* env, ScriptObject* self, ScriptObject* value);

  // ---- the surface operations ----
  // The node's cached surface, made for its display list on first need.
  // The object must be bound.
  static coreplayer::Surface* ensureSurface(DisplayObject* object);
  // Drops the blend shader and the node's interpreter set.
  static void clearBlendShader(DisplayObject* object);
  // The node's cached surface redrawn under its ancestors' state with its
  // cacheAsBitmapMatrix; nothing for an unbound object.
  static void redrawCachedSurface(DisplayObject* object, render::RasterContext* context);
};

}  // namespace velmora
