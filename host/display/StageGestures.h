// The stage view's gesture recogniser: from the touches the stage view
// tracks it recognises a one-finger swipe, a two-finger tap, a
// press-and-tap and the two-finger transform gestures zoom, rotate and pan
// with their begin, update and end phases, and hands each as a gesture
// record to the stage view, which maps its location and queues it on the
// platform player. The stage view calls it at fixed places of its touch
// handlers; its one timer, the 0.5 s window of the two-finger rules, runs
// on the host's run loop.
//
// Geometry is in the view's points (window units: what the window reports
// touches in), so a finger's travel means the same on a doubled display;
// thresholds compare in float. Rotations are differences wrapped into
// (-180, 180]: an angle that crosses the straight-down direction turns by
// a few degrees, not by a whole turn.
//
// Invariant: at most one timer is pending; it is cancelled when the
// recogniser goes, so a timer never runs on a recogniser that is gone.
#pragma once

#include <cstdint>
#include <functional>

#include "host/display/StageViewTransform.h"
#include "host/shell/RunLoop.h"
#include "player/core/PlayerScriptEvents.h"

namespace host {

// The gesture types, the player's event names.
inline constexpr char kGestureZoom[] = "gestureZoom";
inline constexpr char kGesturePan[] = "gesturePan";
inline constexpr char kGestureRotate[] = "gestureRotate";
inline constexpr char kGestureTwoFingerTap[] = "gestureTwoFingerTap";
inline constexpr char kGesturePressAndTap[] = "gesturePressAndTap";
inline constexpr char kGestureSwipe[] = "gestureSwipe";

// Phase bits of a gesture record.
inline constexpr uint8_t kGesturePhaseUpdate = 1, kGesturePhaseBegin = 2, kGesturePhaseEnd = 4,
                         kGesturePhaseAll = 8;

// The transform-gesture states.
enum TransformGesture : int32_t {
  kTransformGestureNull = 0,
  kTransformGestureZoom = 1,
  kTransformGestureRotate = 2,
  kTransformGesturePan = 3,
  kTransformGestureSwipe = 4,  // a swipe was recognised: no transform until the touch ends
};
// The state's name for diagnostics ("ZVTransformGestureZoom", ...).
const char* transformGestureName(int32_t state);

// Thresholds, in the view's points and degrees.
inline constexpr int64_t kTwoFingerWindowMilliseconds = 500;
inline constexpr float kTransformStartDistance = 20.0f;  // either finger moved more than this
inline constexpr float kRotationStartDegrees = 6.0f;     // a turn above this is a rotate
inline constexpr float kSwipeDistance = 50.0f;           // at least this along one axis
inline constexpr float kSwipeDrift = 12.0f;              // at most this across it

// Where one tracked touch began and where it is now, in the view's points.
struct GestureTouch {
  ViewPoint initial, current;
};

// The angle in degrees of the line from a to b, y measured upwards from
// the bottom of a view viewHeight high: 0 when a is straight above b, 90
// when it is to the right.
float angleOfLine(ViewPoint a, ViewPoint b, float viewHeight);
// A difference of angles brought into (-180, 180].
float wrappedDegrees(float degrees);

class StageGestures {
 public:
  // A recognised gesture, its location in the view's points.
  using Post = std::function<void(const player::GestureInfo&)>;

  // post receives each record; viewHeight answers the view's height in
  // points (the angles' origin is its bottom).
  StageGestures(Post post, std::function<float()> viewHeight);
  ~StageGestures();
  StageGestures(const StageGestures&) = delete;
  StageGestures& operator=(const StageGestures&) = delete;

  // The loop the two-finger timer runs on (none: the 0.5 s windows never
  // close by time). A pending timer is cancelled first.
  void setTimers(shell::RunLoop* loop);

  // ---- the stage view's touch handlers call these ----
  // After the began touches were added; tracked counts them.
  void touchesBegan(size_t tracked);
  // On a move of the mouse touch; first is the first tracked touch.
  bool couldBeSwipe() const { return m_couldBeSwipe; }
  void checkForSwipe(const GestureTouch& first);
  // After the moved touches, with exactly two tracked: a participant
  // moved updates the running gesture; else a move above the start
  // distance begins one. True when one began: both touches take part.
  bool touchesMoved(const GestureTouch& first, const GestureTouch& second, bool participantMoved);
  // Before the ending touches are removed; tracked still counts them, and
  // first and second are the first two tracked (null past the count).
  void touchesEndingBefore(size_t tracked, const GestureTouch* first, const GestureTouch* second);
  // An ending touch: a participant ends the transform gesture (true: the
  // caller clears every touch's participation), any other resets a swipe.
  bool touchEnded(bool participant, const GestureTouch* first, const GestureTouch* second);
  // After the ending touches were removed: a two-finger tap completes
  // when none is left.
  void touchesEndedAfter(size_t tracked);

  int32_t currentTransformGesture() const { return m_currentTransformGesture; }
  bool timerPending() const { return m_timer != 0; }

 private:
  enum class TimerTarget { kFromTouchesBegan, kFromTouchesEnded };
  void startTimer(TimerTarget target);
  void cancelTimer();
  void timerDidFire(TimerTarget target);
  void beginTransform(const GestureTouch& first, const GestureTouch& second);
  void updateTransform(const GestureTouch& first, const GestureTouch& second);
  void endTransform(const GestureTouch& first, const GestureTouch& second);
  player::GestureInfo transformRecord(uint8_t phase, ViewPoint a, ViewPoint b) const;
  ViewPoint panSincePrevious(const GestureTouch& first, const GestureTouch& second,
                             player::GestureInfo* record) const;
  float angleOf(ViewPoint a, ViewPoint b) const { return angleOfLine(a, b, m_viewHeight()); }

  Post m_post;
  std::function<float()> m_viewHeight;
  shell::RunLoop* m_loop = nullptr;
  shell::RunLoop::TimerId m_timer = 0;
  int32_t m_currentTransformGesture = kTransformGestureNull;
  ViewPoint m_previousTransform;  // the last cumulative value: rotation, scale ratio or offsets
  bool m_couldBeTwoFingerTapBegin = false;
  bool m_couldBeTwoFingerTapEnd = false;
  bool m_couldBeSwipe = false;
  ViewPoint m_twoFingerTap;
};

}  // namespace host
