// Shape, MorphShape and StaticText: three display classes that take no
// input. A Shape is a node with a drawing surface: made by script, its node
// shows the movie's script-shape character (id 65528, one for all script
// shapes of a movie, holding the empty shape record) and its lazy
// `graphics` draws into the node's own command list. MorphShape and
// StaticText are the script faces of what the timeline places; scripts may
// not construct them (#2012). StaticText's text is the text layer's.
//
// Invariant: a Shape's Graphics, once made, is kept (counted) and linked to
// the Shape's node for the Shape's life.
#pragma once

#include "binding/display/DisplayObjectClasses.h"

namespace velmora {

class GraphicsObject;

class ShapeObject : public DisplayObject {
 public:
  // Without a placed node, binds a new node of the running movie's
  // script-shape character; without a character the object stays unbound.
  ShapeObject(VTable* ivtable, ScriptObject* prototype);
  ~ShapeObject() override;

  // ---- natives ----
  // Made on the first read (createGraphicsFor), then the same object.
  ScriptObject* graphics();

 private:
  GraphicsObject* m_graphics = nullptr;  // counted
};

class MorphShapeObject : public DisplayObject {
 public:
  // #2012 for a class of another block derived from MorphShape directly.
  MorphShapeObject(VTable* ivtable, ScriptObject* prototype);
};

class StaticTextObject : public DisplayObject {
 public:
  StaticTextObject(VTable* ivtable, ScriptObject* prototype);
};

// The class objects: script may construct a Shape; a MorphShape or a
// StaticText only for a placed node.
class ShapeClass final : public PlainDisplayClass<ShapeObject, false> {
 public:
  using PlainDisplayClass::PlainDisplayClass;
};
class MorphShapeClass final : public PlainDisplayClass<MorphShapeObject, true> {
 public:
  using PlainDisplayClass::PlainDisplayClass;
};
class StaticTextClass final : public PlainDisplayClass<StaticTextObject, true> {
 public:
  using PlainDisplayClass::PlainDisplayClass;
};

}  // namespace velmora
