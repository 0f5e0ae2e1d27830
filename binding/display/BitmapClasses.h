// BitmapObject and BitmapClass: plumo.display.Bitmap, the display object
// that shows a BitmapData. A script-made Bitmap's node shows a private
// bitmap-object character (kind 12, id 65535) whose kind data
// (player::ScriptBitmapPart) refers to the bitmap-data core, so every
// change of the BitmapData's pixels invalidates every Bitmap that shows it.
// A Bitmap the timeline placed, or a subclass linked to a library bitmap,
// starts with that bitmap's pixels (the placed one keeps showing them from
// its library record); a subclass linked to another kind of symbol is
// TypeError #2079.
//
// Invariant: once bound, the node's character holds a ScriptBitmapPart for
// the node's life; assigning bitmapData rebinds the part (smoothing off,
// snapping "auto") and resizes the character to the new pixels.
#pragma once

#include <cstdint>

#include "binding/display/DisplayObjectClasses.h"

namespace player {
struct CharacterDefinition;
class ScriptBitmapPart;
}  // namespace player
namespace render {
class BitmapDataCore;
}

namespace velmora {

class BitmapDataObject;

class BitmapObject final : public DisplayObject {
 public:
  // The linked library bitmap's pixels, when the class is linked to one.
  BitmapObject(VTable* ivtable, ScriptObject* prototype);
  ~BitmapObject() override;

  // ---- natives ----
  // A null bitmapData is assigned only when none is yet (a linked Bitmap
  // keeps its pixels); then the pixelSnapping and smoothing setters.
  void ctor(ScriptObject* bitmapData, String* pixelSnapping, AotBool smoothing);
  ScriptObject* bitmapData();
  void setBitmapData(ScriptObject* value);
  AotBool smoothing();
  void setSmoothing(AotBool value);
  // Null before the object has a node.
  String* pixelSnapping();
  // TypeError #2007 for null, ArgumentError #2008 for a name other than
  // "never", "always" and "auto"; the same value invalidates nothing.
  void setPixelSnapping(String* value);

 private:
  player::ScriptBitmapPart* part() const;
  // A private character showing core and a node for it, bound to this object.
  void bindNewNode(render::BitmapDataCore* pixels);
  // A new BitmapData sharing the library bitmap's pixels; Error #1000 when
  // pixels are needed and it has none.
  BitmapDataObject* bitmapDataSharing(player::CharacterDefinition* bitmap, bool needPixels);

  BitmapDataObject* m_bitmapData = nullptr;  // counted
};

class BitmapClass final : public PlainDisplayClass<BitmapObject, false> {
 public:
  using PlainDisplayClass::PlainDisplayClass;
};

}  // namespace velmora
