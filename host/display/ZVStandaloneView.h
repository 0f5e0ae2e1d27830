// ZVStandaloneView: the root view of the host's one window. It holds the
// stage view's place on the screen: its frame (the screen's application
// frame), its bounds and the transform that turns it with the interface
// orientation. Every change of its bounds lays the stage out again: the
// stage view's content size becomes the bounds in whole points and the
// player's main display list fits its stage into that size, with mode 1
// while its controller rotates (and when the stage loads), else mode 2.
//
// Invariant: the view neither owns its controller nor the layout target;
// both outlive it. The layout target enters the player itself.
#pragma once

#include <cstdint>

#include "host/display/ZVViewRotationContext.h"

namespace host {

class ZVStandaloneViewController;

// What the root view's layout asks of the player (the host assembly
// enters the core for it).
class StageLayoutTarget {
 public:
  virtual ~StageLayoutTarget() = default;
  // The stage view's content size becomes width x height, then the main
  // display list's stage is laid out again with the mode (1 rotating or
  // loading, 2 otherwise).
  virtual void layoutStage(int32_t width, int32_t height, int32_t mode) = 0;
};

class ZVStandaloneView {
 public:
  static constexpr int32_t kRotatingLayout = 1, kOrdinaryLayout = 2;

  // The view starts hidden, its bounds the frame's size at the origin.
  ZVStandaloneView(const ViewRect& frame, ZVStandaloneViewController* controller, StageLayoutTarget* target);

  ZVStandaloneViewController* controller() const { return m_controller; }
  const ViewRect& frame() const { return m_frame; }
  // The frame alone changes; the layout follows the bounds only.
  void setFrame(const ViewRect& frame) { m_frame = frame; }
  const ViewRect& bounds() const { return m_bounds; }
  // New bounds, then the layout (with the controller's rotating state).
  void setBounds(const ViewRect& bounds);
  const AffineTransform& transform() const { return m_transform; }
  void setTransform(const AffineTransform& transform) { m_transform = transform; }
  bool hidden() const { return m_hidden; }
  void setHidden(bool hidden) { m_hidden = hidden; }

  void updateLayout();
  void updateLayout(bool reorienting);

 private:
  ZVStandaloneViewController* m_controller;
  StageLayoutTarget* m_target;
  ViewRect m_frame, m_bounds;
  AffineTransform m_transform;
  bool m_hidden = true;
};

}  // namespace host
