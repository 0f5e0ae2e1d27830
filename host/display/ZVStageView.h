// ZVStageView: the surface the movie is shown on and through which every
// touch reaches the player. It keeps the content size of the player's
// drawing surface, the view's bounds in the window and the transform
// between them (StageViewTransform.h); it shows the display context's
// canvas that the view client hands it on the driver's surface (the SDL2
// window, which scales it to the window, or the headless host's frames),
// once a screen update; and it turns touches into player input: the first
// touch of a sequence is the mouse (down, move, up, in content pixels) and
// every touch also gives a touch-point record, both queued on the platform
// player for its next tick; the gesture recogniser (StageGestures.h) looks
// at the same touches and queues the swipes, taps and two-finger
// gestures it recognises. It is its display contexts' view: it tells them
// full screen (the stage layout's), the screen and the stage's full-screen
// source rectangle, and in full screen it shows the canvas with the bars
// beside the stage that their layout gives.
//
// Invariant: input is only queued here, never dispatched: the queue is
// drained inside the player's tick. A touch that begins while others are
// tracked is never the mouse, even after the mouse touch has ended.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/display/StageGestures.h"
#include "host/display/StageViewTransform.h"
#include "host/display/ZVDisplayContext.h"
#include "player/core/PlayerScriptEvents.h"

namespace player {
class StageSettings;
}
namespace shell {
class NotificationBus;
}

namespace host {

// The touch-point record the stage view builds for the player: the point
// in content pixels, the contact's size and pressure (always 1), the id,
// the phase (1 began, 0 moved, 2 ended or cancelled) and whether the touch
// is the mouse.
struct TouchEventData {
  float x = 0, y = 0;
  float contactX = 0, contactY = 0;
  float pressure = 0;
  int32_t id = 0;
  uint8_t stage = 0;
  bool primaryPoint = false;
};
inline constexpr uint8_t kTouchStageMoved = 0, kTouchStageBegan = 1, kTouchStageEnded = 2;

// The record as the player's queue takes it: the content point in content
// pixels (the platform player's drain takes it to stage twips through the
// stage's fit), the phase as begin and end bits.
player::TouchEventInfo touchEventInfoOf(const TouchEventData& data);

// A mouse input as the stage view posts it; the values are the platform
// player's queue kinds of the mouse.
enum class MouseInputKind : int32_t { kMouseDown = 0, kMouseUp = 1, kMouseMove = 2 };

// Where the stage view's input goes: the platform player's input queue.
class StageViewInput {
 public:
  virtual ~StageViewInput() = default;
  // A point in content pixels.
  virtual void postMouseEvent(MouseInputKind kind, float x, float y) = 0;
  virtual void postTouchEvent(const player::TouchEventInfo& touch) = 0;
  // A recognised gesture, its location in content pixels (default: gestures
  // go nowhere).
  virtual void postGestureEvent(const player::GestureInfo&) {}
};

// One touch as the window reports it: the source's own id (a finger, or
// the mouse's left button), the point in window units and the time of the
// event in milliseconds.
struct TouchSample {
  int64_t source = 0;
  float x = 0, y = 0;
  uint32_t time = 0;
};

// The touch of the left mouse button.
inline constexpr int64_t kMouseTouchSource = -1;

// A view laid over the stage (the native text editor's): it draws itself
// into each area of the canvas that the frame redrew, before the frame is
// shown, so its pixels lie on the stage's exactly once. What it shows
// changes only with a redraw of the stage under it.
class StageOverlay {
 public:
  virtual ~StageOverlay() = default;
  // Draws inside the area (canvas pixels) of the locked canvas.
  virtual void drawOver(render::Canvas& canvas, const player::SRECT& area) = 0;
};

class StageLayout;

class ZVStageView final : public FrameSink, public player::DisplayView {
 public:
  static constexpr char kDidLoadNotification[] = "ZVStageViewDidLoadNotification";

  // input receives what the touches give; surface (none: frames go
  // nowhere) shows the canvas; notices (none: none are posted) carries
  // the did-load notice. All outlive the view.
  ZVStageView(StageViewInput* input, FrameSink* surface, shell::NotificationBus* notices = nullptr);

  // Where the touches' input goes from now on (none: nowhere).
  void setInput(StageViewInput* input) { m_input = input; }
  // The loop the gestures' 0.5 s timer runs on (none: no timer).
  void setTimers(shell::RunLoop* loop) { m_gestures.setTimers(loop); }

  // ---- size and drawing ----
  // The content size in pixels (the player's drawing surface); the client
  // makes its display context this size.
  void setContentSize(float width, float height) { m_transform.setContentSize(width, height); }
  // The view's bounds in view pixels and the window's scale.
  void setBounds(float width, float height) { m_transform.setBounds(width, height); }
  void setWindowScale(float scale) { m_transform.setWindowScale(scale); }
  // The root view's centre on the window and its turn (window units).
  void setPlacement(ViewPoint centre, const AffineTransform& transform) {
    m_transform.setPlacement(centre, transform);
  }
  const StageViewTransform& transform() const { return m_transform; }
  // Whether the surface scales the content to the bounds (else it shows it
  // unscaled and centred; touches are mapped by the bounds either way).
  bool autoScalesContent() const { return m_autoScalesContent; }
  void setAutoScalesContent(bool on) { m_autoScalesContent = on; }

  // The display context whose canvas the view shows (not owned); the
  // whole canvas is shown at the next display.
  void setDisplayContext(player::DisplayContext* context);
  player::DisplayContext* displayContext() const { return m_displayContext; }
  // The whole canvas is shown at the next display.
  void setNeedsDisplay() { m_needsDisplay = true; }
  // A presentation of the display context: its rectangles are shown at
  // the next display.
  void presentFrame(render::Canvas& canvas, const player::SRECT* rects, int32_t count) override;
  // Shows the canvas on the surface, locked, with what changed since the
  // last display (the whole canvas after a new context or an
  // invalidation); once a screen update, so each update is one frame.
  void display();
  // The view laid over the stage (none: nothing); it outlives its setting.
  void setOverlay(StageOverlay* overlay) { m_overlay = overlay; }

  // ---- the display contexts' view ----
  // Full screen is the layout's (none: never); the screen is the device's
  // in whole pixels; the source rectangle is the stage settings' (none:
  // unset). All outlive the view.
  void setDisplayState(StageLayout* layout, player::CanvasSize screen, const player::StageSettings* stage) {
    m_layout = layout;
    m_screen = screen;
    m_stage = stage;
  }
  bool isFullScreen() override;
  player::CanvasSize screenSize() override { return m_screen; }
  player::SRECT fullScreenSourceRect() override;

  // Posts the did-load notice (the platform player's, once, when its stage
  // first loaded).
  void didLoad();

  // ---- touches (the window's events) ----
  void touchesBegan(std::span<const TouchSample> touches);
  void touchesMoved(std::span<const TouchSample> touches);
  // Ended and cancelled touches are one.
  void touchesEnded(std::span<const TouchSample> touches);
  // A desktop pointer moving with no button held (a hover): the player
  // tracks the buttons under it, their over looks and roll-overs. Dropped
  // while the mouse is held (its moves are touchesMoved's).
  void pointerHovered(const TouchSample& at);
  // Whether the mouse's button is held (its touch began and has not ended).
  bool mouseHeld() const { return m_hasMouse; }
  size_t trackedTouches() const { return m_touches.size(); }
  const StageGestures& gestures() const { return m_gestures; }

 private:
  struct TouchInfo {
    int64_t source;
    int32_t id;
    ViewPoint initialPoint;  // window units, the view's points
    TouchSample current;
    bool isMouse;
    bool isTransformGestureInput = false;
  };
  TouchInfo* infoFor(int64_t source);
  TouchEventData touchEventData(const TouchInfo& info, uint8_t stage) const;
  void postTouch(const TouchInfo& info, uint8_t stage);
  void postMouse(MouseInputKind kind, const TouchSample& touch);
  // The gestures' view of a tracked touch (null past the tracked count).
  GestureTouch gestureTouch(const TouchInfo& info) const;
  const GestureTouch* gestureTouchAt(size_t index, GestureTouch& storage) const;
  void postGesture(const player::GestureInfo& record);
  // Paints the full-screen layout's bars into the canvas about to be
  // shown; whether they differ from those the last display painted.
  bool paintBars(render::Canvas& canvas);

  StageViewInput* m_input;
  FrameSink* m_surface;
  shell::NotificationBus* m_notices;
  StageViewTransform m_transform;
  bool m_autoScalesContent = true;
  player::DisplayContext* m_displayContext = nullptr;
  StageOverlay* m_overlay = nullptr;
  bool m_framePresented = false;  // a presentation since the last display
  bool m_needsDisplay = false;
  const render::Canvas* m_shownCanvas = nullptr;  // what the last display showed
  int32_t m_shownWidth = 0, m_shownHeight = 0;
  player::SRECT m_presented[4]{};
  int32_t m_presentedCount = 0;
  StageLayout* m_layout = nullptr;
  player::CanvasSize m_screen;
  const player::StageSettings* m_stage = nullptr;
  player::SRECT m_bars[2]{};  // the bars the last display painted
  int32_t m_barCount = 0;
  // Tracked touches in the order they began; the mouse's source, if any.
  std::vector<TouchInfo> m_touches;
  bool m_hasMouse = false;
  int64_t m_mouseSource = 0;
  // The next touch-point id: the process has one stage view, so its ids
  // count up from 0 for the process and are never reused.
  int32_t m_nextTouchId = 0;
  StageGestures m_gestures;
};

}  // namespace host
