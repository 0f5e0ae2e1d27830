// The native halves of the pointer events: plumo.events.MouseEvent,
// TouchEvent, GestureEvent and its PressAndTapGestureEvent and
// TransformGestureEvent. Each keeps the event's point in its target's own
// space (pixels) as native fields; the stage position is never stored but
// worked out when a script asks, from the target's transform at that
// moment, to the twip. updateAfterEvent sets the player's update request,
// which the code that dispatched the event takes (takeUpdateAfterEvent).
// The other members (modifiers, related object, phase, transform values)
// are declared slots of the compiled halves.
//
// Invariants: the natives never fail; a missing target, or one that is no
// InteractiveObject, has the stage position 0.
#pragma once

#include "binding/events/EventClasses.h"

namespace velmora {

// The stage position of a point (pixels) in the event's target's space:
// x or y after the point was truncated to twips (NaN gives 0) and mapped
// to the stage, in pixels; 0 without an interactive target.
double stagePositionOf(EventObject* event, double localX, double localY, bool vertical);

// An event with a local point: the fields, the stage position and the
// update request.
class LocalPointEventObject : public EventObject {
 public:
  using EventObject::EventObject;

  double localX() const { return m_localX; }
  void setLocalX(double value) { m_localX = value; }
  double localY() const { return m_localY; }
  void setLocalY(double value) { m_localY = value; }
  double getStageX() { return stagePositionOf(this, m_localX, m_localY, false); }
  double getStageY() { return stagePositionOf(this, m_localX, m_localY, true); }
  void updateAfterEvent();

 private:
  double m_localX = 0.0;
  double m_localY = 0.0;
};

class MouseEventObject final : public LocalPointEventObject {
 public:
  using LocalPointEventObject::LocalPointEventObject;
};

class TouchEventObject final : public LocalPointEventObject {
 public:
  using LocalPointEventObject::LocalPointEventObject;
};

// The tap point of a press-and-tap lives here: GestureEvent's slots follow
// this native part, so a subclass can add no fields of its own.
class GestureEventObject : public LocalPointEventObject {
 public:
  using LocalPointEventObject::LocalPointEventObject;

 protected:
  double m_tapLocalX = 0.0;
  double m_tapLocalY = 0.0;
};

// The tap's own point; the stage position of the tap ignores localX and
// localY.
class PressAndTapGestureEventObject final : public GestureEventObject {
 public:
  using GestureEventObject::GestureEventObject;

  double tapLocalX() const { return m_tapLocalX; }
  void setTapLocalX(double value) { m_tapLocalX = value; }
  double tapLocalY() const { return m_tapLocalY; }
  void setTapLocalY(double value) { m_tapLocalY = value; }
  double getTapStageX() { return stagePositionOf(this, m_tapLocalX, m_tapLocalY, false); }
  double getTapStageY() { return stagePositionOf(this, m_tapLocalX, m_tapLocalY, true); }
};

class TransformGestureEventObject final : public GestureEventObject {
 public:
  using GestureEventObject::GestureEventObject;
};

// The class objects; scripts construct all of these events.
class MouseEventClass final : public EventRecordClass<MouseEventObject> {
 public:
  using EventRecordClass::EventRecordClass;
};
class TouchEventClass final : public EventRecordClass<TouchEventObject> {
 public:
  using EventRecordClass::EventRecordClass;
};
class GestureEventClass final : public EventRecordClass<GestureEventObject> {
 public:
  using EventRecordClass::EventRecordClass;
};
class PressAndTapGestureEventClass final : public EventRecordClass<PressAndTapGestureEventObject> {
 public:
  using EventRecordClass::EventRecordClass;
};
class TransformGestureEventClass final : public EventRecordClass<TransformGestureEventObject> {
 public:
  using EventRecordClass::EventRecordClass;
};

}  // namespace velmora
