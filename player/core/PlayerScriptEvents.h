// PlayerScriptEvents: the seam over the script side of pointer input and of
// the player's plain events, with the touch and gesture records the
// platform view reports.
//
// Invariant: called on the player's main thread, inside the player's heap
// entry and collector scope (PlayerSeams.h); the base class is the null
// service.
#pragma once

#include <cmath>
#include <cstdint>

#include "gc/containers/List.h"
#include "render/geometry/Geometry.h"

namespace gc {
class GCWeakRef;
class RCObject;
}  // namespace gc

namespace player {

class ScriptPlayer;

// One touch of the screen as the platform view reports it.
struct TouchEventInfo {
  float x = 0, y = 0;          // stage coordinates, twips
  float sizeX = 0, sizeY = 0;  // the contact's size
  float pressure = 0;
  int32_t touchPointId = 0;
  uint8_t phase = 0;    // bit 0 begin, bit 1 end; 0 a move, 3 a begin and an end
  uint8_t primary = 0;  // 1 for the touch that is also the mouse
};
inline constexpr uint8_t kTouchBegin = 0x1, kTouchEnd = 0x2;

// The touch's stage point truncated to whole twips (NaN: 0, held in range).
inline SPOINT touchStagePoint(const TouchEventInfo& touch) {
  auto truncated = [](float value) -> int32_t {
    if (!(value == value)) return 0;
    const double t = std::trunc(double(value));
    return t <= double(INT32_MIN) ? INT32_MIN : t >= double(INT32_MAX) ? INT32_MAX : int32_t(t);
  };
  return {truncated(touch.x), truncated(touch.y)};
}

// One record of a gesture as the stage view reports it.
struct GestureInfo {
  const char* type = nullptr;  // "gestureZoom", "gesturePan", "gestureRotate", ...
  uint8_t phase = 0;           // the phase bits the event classes name
  SPOINT location{0, 0};       // stage coordinates, twips
  uint8_t hasTransform = 0;    // the scale, offset and rotation values are given
  float scaleX = 1.0f, scaleY = 1.0f;
  float offsetX = 0, offsetY = 0;
  float rotation = 0;
  uint8_t continuation = 0;  // 0 for the first record of a gesture
};

// A display object and its ancestors, outermost last, held weakly: dead
// elements read as null and are skipped by whoever walks the chain.
using RollChain = gc::PointerList<gc::GCWeakRef*>;

// The script side of pointer input and of the player's plain events: the
// event classes' dispatch of mouse, touch, gesture and plain events to
// script objects, and the questions the dispatch asks of them. Each dispatch sets *dispatched when
// the event went out and answers the event's defaultPrevented flag. The
// base sends nothing and knows no object on the stage.
class PlayerScriptEvents {
 public:
  virtual ~PlayerScriptEvents() = default;
  virtual bool dispatchMouseEventTo(gc::RCObject* /*target*/, const char* /*type*/, bool /*bubbles*/,
                                    bool /*cancelable*/, double /*stageX*/, double /*stageY*/,
                                    gc::RCObject* /*related*/, int32_t /*delta*/, int32_t /*clickCount*/,
                                    bool* /*dispatched*/) {
    return false;
  }
  virtual bool dispatchTouchEventTo(gc::RCObject* /*target*/, const char* /*type*/, bool /*bubbles*/,
                                    bool /*cancelable*/, const TouchEventInfo&, gc::RCObject* /*related*/,
                                    bool* /*dispatched*/) {
    return false;
  }
  virtual bool dispatchGestureEventTo(gc::RCObject* /*target*/, const char* /*type*/, bool /*bubbles*/,
                                      bool /*cancelable*/, const GestureInfo&, bool* /*dispatched*/) {
    return false;
  }
  // Appends the roll chain of a display object's script object to out.
  virtual void collectRollChain(gc::RCObject* /*object*/, RollChain& /*out*/) {}
  virtual bool isDisplayObjectOnStage(gc::RCObject* /*object*/) { return false; }
  virtual bool doubleClickEnabled(gc::RCObject* /*object*/) { return false; }
  // An event of the plain Event class ("activate", "deactivate",
  // "soundComplete") to a script object.
  virtual void dispatchSimpleEvent(gc::RCObject* /*target*/, const char* /*type*/, bool /*bubbles*/,
                                   bool /*cancelable*/) {}
  // The movie of a display object's script object; null for any other object.
  virtual ScriptPlayer* displayObjectMovie(gc::RCObject* /*object*/) { return nullptr; }
};

}  // namespace player
