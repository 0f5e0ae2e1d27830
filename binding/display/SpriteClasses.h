// SpriteObject, the native half of Sprite: the container that scripts make
// and that the movie's sprite symbols become. Dragging is the player's
// (CorePlayer::startDrag and its touch form: one pointer drag, one drag a
// touch point); the sprite only converts its bounds and names its
// timeline. The button mode is a bit of the display-object flag word, the
// hand cursor a classic flag, the sound transform five whole percentages
// in the timeline's sound state, and the children the timeline placed get
// their script objects from the player's construction of placed nodes.
//
// Invariants: a script-made sprite is bound to a node of the running
// movie's script sprite from its construction on; an error raised by an
// instance-name assignment ends constructChildren before the
// children-constructed bit is set.
#pragma once

#include <cstdint>

#include "binding/display/ContainerClasses.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/geom/Rectangle.h"
#include "library/player/playerAbc/net/NetStream.h"

namespace player {
class ScriptThread;
}  // namespace player

namespace velmora {

class SpriteObject : public ContainerObject {
 public:
  static constexpr uint32_t kClassId = velmora::abc::player::cls::Sprite;

  // Binds a new node of the script sprite when no placed node was adopted.
  SpriteObject(VTable* ivtable, ScriptObject* prototype);
  ~SpriteObject() override;

  // ---- the natives ----
  // The drawing surface: made on the first read (createGraphicsFor), then
  // the same object.
  ScriptObject* graphics();
  AotBool buttonMode() { return hasDisplayFlag(kButtonMode); }
  void setButtonMode(AotBool value) { setDisplayFlag(kButtonMode, value); }
  // The classic flag "useHandCursor", true while unset.
  AotBool useHandCursor();
  void setUseHandCursor(AotBool value);
  // Bounds (a Rectangle, or null) in whole pixels, each edge truncated.
  void startDrag(AotBool lockCenter, ScriptObject* bounds);
  // Ends the player's pointer drag, whichever object it moves.
  void stopDrag();
  void startTouchDrag(int32_t touchPointID, AotBool lockCenter, ScriptObject* bounds);
  void stopTouchDrag(int32_t touchPointID);
  // The object the last drag of this sprite was dropped on, or null.
  ScriptObject* dropTarget();
  ScriptObject* hitArea() { return DisplayObject::hitArea(); }
  void setHitArea(ScriptObject* value) { DisplayObject::setHitArea(value); }
  // A new SoundTransform of the timeline's sound state (defaults without one).
  ScriptObject* soundTransform();
  // TypeError #2007 naming "soundTransform" for null.
  void setSoundTransform(ScriptObject* value);

  // Gives every child the timeline placed without a script object its
  // object, named on this sprite by its instance name, then sets the
  // children-constructed bit.
  virtual void constructChildren();

  // The dispatcher's size plus 160 bytes.
  uint64_t byteSize() const override;

 protected:
  // The graphics reference (the drawing surface, made on its first read).
  ScriptObject* m_graphics = nullptr;  // counted

 private:
  // The node's timeline, or null.
  player::ScriptThread* timeline() const;
  // Converts the bounds and hands the drag to the player: touchPointID -1
  // is the pointer's drag.
  void beginDrag(int32_t touchPointID, bool lockCenter, ScriptObject* bounds);
};

class SpriteClass : public InteractiveObjectClassBase {
 public:
  explicit SpriteClass(VTable* cvtable) : InteractiveObjectClassBase(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

// Sound-transform values of a sound state: five whole percentages (times
// 100, truncated) in the state's order, and back as fractions.
void soundTransformToPercent(const double values[5], int32_t out[5]);
void soundTransformFromPercent(const int32_t values[5], double out[5]);

}  // namespace velmora
