// What the display nodes ask of the rest of the player, as one record of
// role pointers, the way PlayerSeams holds the player's services: each role
// (PlayerHost.h, TimelineHost.h, ... RenderHost.h) is one concern that one
// object answers (textfields/ the text-field role, binding/ the script
// objects, the player's role classes the rest: player/core's TreeRole,
// FocusRole, ... and ListSurfaceRole), and a host only wires them. A role
// that is not set is its inert default (nothing happens, none, false), so a
// test sets only what it exercises. Beside the pointers the record keeps
// the state that the display's passes share: the default properties record,
// the instance counter, the focus state, the render and draw nesting and a
// bitmap draw's projection.
//
// Invariant: the player sets its collector's owner to its DisplayRoles, so
// that playerOfGCObject finds the roles of any node or record; a role
// outlives every node that asks it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "gc/collector/GC.h"
#include "gc/roots/GCRoot.h"
#include "player/display/DisplayRoleTypes.h"
#include "player/display/ContentHost.h"
#include "player/display/FocusHost.h"
#include "player/display/HitHost.h"
#include "player/display/PlayerHost.h"
#include "player/display/RenderHost.h"
#include "player/display/ScriptObjectHost.h"
#include "player/display/SurfaceHost.h"
#include "player/display/TextFieldHost.h"
#include "player/display/TimelineHost.h"
#include "player/display/TreeHost.h"
#include "player/display/WorkQueueHost.h"

namespace player {

// The player's names for display objects: its interned name atoms and its
// count of generated instance names ("instance1", "instance2", ...), which
// the player implements and a display host hands its naming to.
class InstanceNaming {
 public:
  virtual ~InstanceNaming() = default;
  virtual uintptr_t makeNameAtom(const char* text) = 0;
  virtual uint32_t nextInstanceNumber() = 0;
};

// The generated name of the instance number: "instance" and its decimal digits.
struct InstanceNameText {
  explicit InstanceNameText(uint32_t number);
  char text[24];
};

class DisplayRoles {
 public:
  DisplayRoles() = default;
  virtual ~DisplayRoles();
  DisplayRoles(const DisplayRoles&) = delete;
  DisplayRoles& operator=(const DisplayRoles&) = delete;

  // The roles (never null: an unset role is its inert default).
  PlayerHost& playerRole() const { return *m_playerRole; }
  TimelineHost& timelineRole() const { return *m_timelineRole; }
  WorkQueueHost& queueRole() const { return *m_queueRole; }
  TreeHost& treeRole() const { return *m_treeRole; }
  FocusHost& focusRole() const { return *m_focusRole; }
  HitHost& hitRole() const { return *m_hitRole; }
  SurfaceHost& surfaceRole() const { return *m_surfaceRole; }
  ContentHost& contentRole() const { return *m_contentRole; }
  TextFieldHost& fieldRole() const { return *m_fieldRole; }
  ScriptObjectHost& scriptRole() const { return *m_scriptRole; }
  RenderHost& renderRole() const { return *m_renderRole; }
  // Sets a role (null: its inert default again); the role must outlive the nodes.
  void setPlayerRole(PlayerHost* role) { m_playerRole = role ? role : &m_inert.player; }
  void setTimelineRole(TimelineHost* role) { m_timelineRole = role ? role : &m_inert.timeline; }
  void setQueueRole(WorkQueueHost* role) { m_queueRole = role ? role : &m_inert.queue; }
  void setTreeRole(TreeHost* role) { m_treeRole = role ? role : &m_inert.tree; }
  void setFocusRole(FocusHost* role) { m_focusRole = role ? role : &m_inert.focus; }
  void setHitRole(HitHost* role) { m_hitRole = role ? role : &m_inert.hit; }
  void setSurfaceRole(SurfaceHost* role) { m_surfaceRole = role ? role : &m_inert.surface; }
  void setContentRole(ContentHost* role) { m_contentRole = role ? role : &m_inert.content; }
  void setFieldRole(TextFieldHost* role) { m_fieldRole = role ? role : &m_inert.field; }
  void setScriptRole(ScriptObjectHost* role) { m_scriptRole = role ? role : &m_inert.script; }
  void setRenderRole(RenderHost* role) { m_renderRole = role ? role : &m_inert.render; }

  // Makes the shared default properties record on the collector and keeps
  // it alive as a root; the player's constructor calls it once.
  void makeDefaultProps(gc::GC* gc);

  // Drops the root of the shared record: the player's last step before it
  // deletes its collector (the host itself outlives the collector, whose
  // finalizers still ask it).
  void dropDefaultProps();

  // Never written: nodes compare against it and allocate their own record
  // before their first write.
  const SObjectProps* defaultProps() const { return m_defaultProps; }

  // The player's instance counter (the host's own without the player's
  // naming), incremented before use.
  uint32_t nextInstanceNumber() { return m_naming ? m_naming->nextInstanceNumber() : ++m_instanceCounter; }

  // Names and instance numbers come from the player from here on (null: the host's own).
  void setNaming(InstanceNaming* naming) { m_naming = naming; }
  InstanceNaming* naming() const { return m_naming; }

  // The player's focus state that every window's focus operations share:
  // the object last given the focus (a hidden pointer: only compared, never
  // followed), the focused flag of the last button-focus change (-1 after a
  // completed change) and the restriction of the tab order to the reserved
  // level.
  SObject* focusTarget() const { return m_focusTarget; }
  void setFocusTarget(SObject* object) { m_focusTarget = object; }
  int32_t focusChangeState() const { return m_focusChangeState; }
  void setFocusChangeState(int32_t state) { m_focusChangeState = state; }
  bool tabRestricted() const { return m_tabRestricted; }
  void setTabRestricted(bool restricted) { m_tabRestricted = restricted; }

  // The player-wide transform every button's sounds play through, in whole
  // percentages: volume, left to left, right to left, left to right and
  // right to right (SimpleButton's soundTransform).
  const int32_t* buttonSoundTransform() const { return m_buttonSoundTransform; }
  void setButtonSoundTransform(const int32_t values[5]) {
    std::copy(values, values + 5, m_buttonSoundTransform);
  }

  // The render passes now running (other code notices a pass by it).
  int32_t renderNesting() const { return m_renderNesting; }
  void addRenderNesting(int32_t delta) { m_renderNesting += delta; }

  // The bitmap draws of display objects now running.
  int32_t drawNesting() const { return m_drawNesting; }
  void addDrawNesting(int32_t delta) { m_drawNesting += delta; }

  // While a display object is drawn into a bitmap, the projection its
  // subtree is seen through where no node of it has its own (the nodes'
  // and the stage's are made for the stage's device space); none outside
  // a draw. Each draw sets it and puts the previous one back.
  struct BitmapDrawProjection {
    SObject* root = nullptr;
    Viewport3D* viewport = nullptr;
  };
  const BitmapDrawProjection& bitmapDrawProjection() const { return m_bitmapDrawProjection; }
  void setBitmapDrawProjection(const BitmapDrawProjection& projection) {
    m_bitmapDrawProjection = projection;
  }

 private:
  struct InertRoles {
    PlayerHost player;
    TimelineHost timeline;
    WorkQueueHost queue;
    TreeHost tree;
    FocusHost focus;
    HitHost hit;
    SurfaceHost surface;
    ContentHost content;
    TextFieldHost field;
    ScriptObjectHost script;
    RenderHost render;
  };
  InertRoles m_inert;
  PlayerHost* m_playerRole = &m_inert.player;
  TimelineHost* m_timelineRole = &m_inert.timeline;
  WorkQueueHost* m_queueRole = &m_inert.queue;
  TreeHost* m_treeRole = &m_inert.tree;
  FocusHost* m_focusRole = &m_inert.focus;
  HitHost* m_hitRole = &m_inert.hit;
  SurfaceHost* m_surfaceRole = &m_inert.surface;
  ContentHost* m_contentRole = &m_inert.content;
  TextFieldHost* m_fieldRole = &m_inert.field;
  ScriptObjectHost* m_scriptRole = &m_inert.script;
  RenderHost* m_renderRole = &m_inert.render;
  InstanceNaming* m_naming = nullptr;
  uint32_t m_instanceCounter = 0;
  int32_t m_buttonSoundTransform[5] = {100, 100, 0, 0, 100};
  SObject* m_focusTarget = nullptr;
  int32_t m_focusChangeState = -1;
  bool m_tabRestricted = false;
  int32_t m_renderNesting = 0;
  int32_t m_drawNesting = 0;
  BitmapDrawProjection m_bitmapDrawProjection;
  const SObjectProps* m_defaultProps = nullptr;
  gc::GCRoot* m_defaultPropsRoot = nullptr;
};

// True when a collected object is being destroyed by the program (delete),
// false when the collector finalizes it in a sweep or at its teardown: the
// objects it points to are then unreachable with it and may be gone.
inline bool destroyedExplicitly(const void* object) {
  const gc::GC* gc = gc::GC::gcOf(object);
  return !gc->destroying() && !gc->sweeping();
}

// The display roles of the player that owns the collector of an object's page.
inline DisplayRoles* playerOfGCObject(const void* object) {
  return static_cast<DisplayRoles*>(gc::GC::gcOf(object)->owner());
}

}  // namespace player
