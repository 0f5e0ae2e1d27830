// The stage view's gesture recogniser (see the header).
#include "host/display/StageGestures.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace host {

namespace {

// Turns one- and two-finger touches into gesture records and hands each to m_post. touchesBegan
// opens the tap and swipe possibilities, checkForSwipe and touchesMoved settle on a gesture, and
// the ending calls close it, with touchesEndingBefore coming ahead of touchesEndedAfter for the
// same lift. m_currentTransformGesture holds the gesture in progress and m_previousTransform what
// the last record reported, so updates can carry differences. A single timer and two flags
// separate a two-finger tap from a press and tap.
constexpr double kDegreesPerRadian = 57.29577951308232;

ViewPoint difference(ViewPoint to, ViewPoint from) { return {to.x - from.x, to.y - from.y}; }

float distance(ViewPoint a, ViewPoint b) {
  const ViewPoint d = difference(a, b);
  return std::sqrt(d.x * d.x + d.y * d.y);
}

// A gesture's location: the midpoint, in double, truncated.
player::SPOINT midpoint(ViewPoint a, ViewPoint b) {
  // Truncation is toward zero: (1, 2) and (4, 5) give (2, 3), and a middle of -2.5 gives -2.
  return {int32_t((double(a.x) + double(b.x)) * 0.5), int32_t((double(a.y) + double(b.y)) * 0.5)};
}

// The larger movement in the first finger's direction.
float larger(float first, float second) {
  // The first finger sets the sign, and zero counts as positive: 3 and 8 give 8, -3 and -8 give
  // -8, -3 and 5 give -3, 0 and -4 give 0.
  return first >= 0 ? std::max(first, second) : std::min(first, second);
}
ViewPoint panOffsets(const GestureTouch& first, const GestureTouch& second) {
  const ViewPoint d0 = difference(first.current, first.initial);
  const ViewPoint d1 = difference(second.current, second.initial);
  return {larger(d0.x, d1.x), larger(d0.y, d1.y)};
}

// Movements that are both of one sign: the fingers move side by side.
bool sameWay(float a, float b) { return (a < 0 && b < 0) || (a > 0 && b > 0); }

// The fingers' distance now over their distance at the start; 1 while
// they started at one point (no ratio to give).
float distanceRatio(const GestureTouch& first, const GestureTouch& second) {
  const double initial = std::hypot(double(first.initial.x) - double(second.initial.x),
                                    double(first.initial.y) - double(second.initial.y));
  if (initial == 0) return 1.0f;
  const double current = std::hypot(double(first.current.x) - double(second.current.x),
                                    double(first.current.y) - double(second.current.y));
  return float(current / initial);
}

}  // namespace

const char* transformGestureName(int32_t state) {
  static const char* const kNames[] = {"ZVTransformGestureNull", "ZVTransformGestureZoom",
                                       "ZVTransformGestureRotate", "ZVTransformGesturePan"};
  // The state indexes the table, so the order of the names must match the state values; a state
  // outside 0 to 3 gets the placeholder.
  return state >= 0 && state < 4 ? kNames[state] : "ZVTransformGesture<?>";
}

float angleOfLine(ViewPoint a, ViewPoint b, float viewHeight) {
  // y is flipped to point up, and atan2 takes x first, so the angle runs clockwise from straight
  // up: a directly above b gives 0, a directly to the right of b gives 90.
  const double ay = double(viewHeight) - a.y, by = double(viewHeight) - b.y;
  const double midX = (double(a.x) + double(b.x)) * 0.5, midY = (ay + by) * 0.5;
  return float(std::atan2(double(a.x) - midX, ay - midY) * kDegreesPerRadian);
}

// Brings a difference of angles into the range above -180 up to and including 180. A line turning
// from 170 to -170 degrees differs by -340, which becomes the real turn of 20; -180 becomes 180.
float wrappedDegrees(float degrees) {
  float turned = std::fmod(degrees, 360.0f);
  if (turned > 180.0f) turned -= 360.0f;
  if (turned <= -180.0f) turned += 360.0f;
  return turned;
}

StageGestures::StageGestures(Post post, std::function<float()> viewHeight)
    : m_post(std::move(post)), m_viewHeight(std::move(viewHeight)) {}

// The timer's callback holds a bare this, so a pending timer must not outlive the object.
StageGestures::~StageGestures() { cancelTimer(); }

void StageGestures::setTimers(shell::RunLoop* loop) {
  // The pending timer's id belongs to the old loop, so it is cancelled before the loop is
  // replaced. With a null loop no window is ever timed.
  cancelTimer();
  m_loop = loop;
}

// One timer at a time: a new window replaces one still pending.
void StageGestures::startTimer(TimerTarget target) {
  cancelTimer();
  if (!m_loop) return;
  m_timer = m_loop->addTimer(kTwoFingerWindowMilliseconds, false, [this, target] { timerDidFire(target); });
}

void StageGestures::cancelTimer() {
  // An id of 0 means no timer is pending, which makes repeated calls harmless.
  if (m_timer && m_loop) m_loop->cancelTimer(m_timer);
  m_timer = 0;
}

void StageGestures::timerDidFire(TimerTarget target) {
  // The loop has dropped the one-shot timer already.
  m_timer = 0;
  m_couldBeTwoFingerTapBegin = false;
  // With this cleared, lifting the last finger later posts no two-finger tap from
  // touchesEndedAfter on top of the press and tap.
  m_couldBeTwoFingerTapEnd = false;
  // When the window opened by the first touch runs out, only the flags change and nothing is
  // posted.
  if (target != TimerTarget::kFromTouchesEnded) return;
  // One finger stayed down past the window after the other lifted.
  player::GestureInfo record;
  record.type = kGesturePressAndTap;
  record.location = {int32_t(m_twoFingerTap.x), int32_t(m_twoFingerTap.y)};
  record.phase = kGesturePhaseBegin;
  m_post(record);
  record.phase = kGesturePhaseEnd;
  m_post(record);
}

void StageGestures::touchesBegan(size_t tracked) {
  if (tracked == 1) {
    m_couldBeTwoFingerTapBegin = true;
    m_couldBeSwipe = true;
    startTimer(TimerTarget::kFromTouchesBegan);
    return;
  }
  cancelTimer();
  m_couldBeTwoFingerTapBegin = false;
  // Exactly two fingers keep the tap possible; a third rules it out. More than one finger also
  // rules out a swipe.
  m_couldBeTwoFingerTapEnd = tracked == 2;
  m_couldBeSwipe = false;
}

void StageGestures::checkForSwipe(const GestureTouch& first) {
  const ViewPoint d = difference(first.current, first.initial);
  float offsetX = 0, offsetY = 0;
  // A swipe has to go far along one axis while drifting little on the other, so a diagonal
  // movement matches neither branch. The offsets give only a direction, 1 or -1, not the distance
  // covered.
  if (std::fabs(d.x) >= kSwipeDistance && std::fabs(d.y) <= kSwipeDrift) {
    offsetX = d.x > 0 ? 1.0f : -1.0f;
  } else if (std::fabs(d.y) >= kSwipeDistance && std::fabs(d.x) <= kSwipeDrift) {
    offsetY = d.y > 0 ? 1.0f : -1.0f;
  } else {
    return;
  }
  m_couldBeTwoFingerTapBegin = false;
  cancelTimer();
  // While this state is set touchesMoved begins no transform; touchEnded clears it.
  m_currentTransformGesture = kTransformGestureSwipe;
  player::GestureInfo record;
  record.type = kGestureSwipe;
  // A swipe is posted whole in one record, so no end record follows it.
  record.phase = kGesturePhaseAll;
  record.hasTransform = 1;
  record.location = {int32_t(first.initial.x), int32_t(first.initial.y)};
  record.offsetX = offsetX;
  record.offsetY = offsetY;
  m_couldBeSwipe = false;
  m_post(record);
}

// Returns true only for the call that begins a transform. One finger moving beyond the start
// distance is enough; a movement of exactly that distance is not.
bool StageGestures::touchesMoved(const GestureTouch& first, const GestureTouch& second,
                                 bool participantMoved) {
  if (participantMoved) {
    updateTransform(first, second);
    return false;
  }
  if (m_currentTransformGesture != kTransformGestureNull) return false;
  if (distance(first.initial, first.current) <= kTransformStartDistance &&
      distance(second.initial, second.current) <= kTransformStartDistance)
    return false;
  beginTransform(first, second);
  return true;
}

// Fills what all transform records share; the caller sets the type and the change. Begin and
// update records pass the fingers' starting points, so their location stays fixed, while the end
// record passes the current ones.
player::GestureInfo StageGestures::transformRecord(uint8_t phase, ViewPoint a, ViewPoint b) const {
  player::GestureInfo record;
  record.phase = phase;
  record.hasTransform = 1;
  record.location = midpoint(a, b);
  return record;
}

void StageGestures::beginTransform(const GestureTouch& first, const GestureTouch& second) {
  const float turn =
      wrappedDegrees(angleOf(first.current, second.current) - angleOf(first.initial, second.initial));
  player::GestureInfo record = transformRecord(kGesturePhaseBegin, first.initial, second.initial);
  const ViewPoint d0 = difference(first.current, first.initial);
  const ViewPoint d1 = difference(second.current, second.initial);
  // Rotation is tested first, then zoom, and pan takes the rest. The choice holds until
  // endTransform, even if the fingers later move differently.
  if (std::fabs(turn) > kRotationStartDegrees) {
    m_currentTransformGesture = kTransformGestureRotate;
    record.type = kGestureRotate;
    record.rotation = turn;
    m_previousTransform = {turn, 0};
  } else if (!sameWay(d0.x, d1.x) && !sameWay(d0.y, d1.y)) {
    // Apart or together rather than side by side.
    m_currentTransformGesture = kTransformGestureZoom;
    record.type = kGestureZoom;
    // The begin record reports no scale, so the baseline is 1 and the first update includes
    // whatever the fingers had already moved. Rotate and pan report their change so far at once.
    m_previousTransform = {1.0f, 0};
  } else {
    m_currentTransformGesture = kTransformGesturePan;
    record.type = kGesturePan;
    m_previousTransform = panOffsets(first, second);
    record.offsetX = m_previousTransform.x;
    record.offsetY = m_previousTransform.y;
  }
  m_post(record);
}

// The pan's offsets since the previous record go into the record; the
// offsets now are answered.
ViewPoint StageGestures::panSincePrevious(const GestureTouch& first, const GestureTouch& second,
                                          player::GestureInfo* record) const {
  const ViewPoint pick = panOffsets(first, second);
  record->offsetX = pick.x - m_previousTransform.x;
  record->offsetY = pick.y - m_previousTransform.y;
  return pick;
}

// Each update carries the change since the previous record: of the turn,
// of the offsets, and one plus the change of the distance ratio.
void StageGestures::updateTransform(const GestureTouch& first, const GestureTouch& second) {
  player::GestureInfo record = transformRecord(kGesturePhaseUpdate, first.initial, second.initial);
  switch (m_currentTransformGesture) {
    case kTransformGestureRotate: {
      record.type = kGestureRotate;
      const float turn =
          wrappedDegrees(angleOf(first.current, second.current) - angleOf(first.initial, second.initial));
      // The difference is wrapped again because the total turn can jump from 170 to -170, which is
      // a step of 20 rather than -340.
      record.rotation = wrappedDegrees(turn - m_previousTransform.x);
      m_previousTransform.x = turn;
      break;
    }
    case kTransformGesturePan:
      record.type = kGesturePan;
      // With a previous offset of (10, 0) and (14, 3) now, the record carries (4, 3).
      m_previousTransform = panSincePrevious(first, second, &record);
      break;
    case kTransformGestureZoom: {
      record.type = kGestureZoom;
      const float ratio = distanceRatio(first, second);
      // Changes add up rather than multiply: ratios of 1.2 and then 1.5 are sent as 1.2 and 1.3,
      // that is 0.2 and 0.3 above one.
      record.scaleX = record.scaleY = (ratio - m_previousTransform.x) + 1.0f;
      m_previousTransform.x = ratio;
      break;
    }
    default:
      break;
  }
  m_post(record);
}

void StageGestures::endTransform(const GestureTouch& first, const GestureTouch& second) {
  player::GestureInfo record = transformRecord(kGesturePhaseEnd, first.current, second.current);
  switch (m_currentTransformGesture) {
    case kTransformGestureRotate:
      record.type = kGestureRotate;
      break;
    case kTransformGesturePan:
      record.type = kGesturePan;
      // Movement since the last update goes out with the end record. The returned offsets are not
      // needed, as m_previousTransform is reset below.
      panSincePrevious(first, second, &record);
      break;
    case kTransformGestureZoom:
      record.type = kGestureZoom;
      break;
    default:
      break;
  }
  m_post(record);
  m_currentTransformGesture = kTransformGestureNull;
  m_couldBeTwoFingerTapBegin = false;
  // Clearing this keeps the remaining finger's lift from being posted as a two-finger tap after a
  // transform.
  m_couldBeTwoFingerTapEnd = false;
  m_previousTransform = {0, 0};
}

void StageGestures::touchesEndingBefore(size_t tracked, const GestureTouch* first,
                                        const GestureTouch* second) {
  if (m_couldBeTwoFingerTapBegin) {
    // A lone finger lifted within the window.
    cancelTimer();
    m_couldBeTwoFingerTapBegin = false;
    return;
  }
  if (tracked != 2 || !first || !second) return;
  // The tap's place comes from where the fingers went down, and is kept because the touches may be
  // gone when the record is posted.
  m_twoFingerTap = {float((double(first->initial.x) + double(second->initial.x)) * 0.5),
                    float((double(first->initial.y) + double(second->initial.y)) * 0.5)};
  m_couldBeTwoFingerTapEnd = true;
  // The wait decides the gesture: if the last finger lifts in time, touchesEndedAfter posts a
  // two-finger tap; if the timer fires first, timerDidFire posts a press and tap.
  startTimer(TimerTarget::kFromTouchesEnded);
}

// Returns true only when this lift ended a rotate, zoom or pan. A swipe is already fully posted,
// so lifting a finger just clears its state.
bool StageGestures::touchEnded(bool participant, const GestureTouch* first, const GestureTouch* second) {
  if (participant && first && second && m_currentTransformGesture != kTransformGestureNull &&
      m_currentTransformGesture != kTransformGestureSwipe) {
    endTransform(*first, *second);
    return true;
  }
  if (m_currentTransformGesture == kTransformGestureSwipe) m_currentTransformGesture = kTransformGestureNull;
  return false;
}

void StageGestures::touchesEndedAfter(size_t tracked) {
  // While a finger is still down the flag and the timer are left alone, so a later lift can still
  // complete the tap.
  if (!m_couldBeTwoFingerTapEnd || tracked != 0) return;
  cancelTimer();
  m_couldBeTwoFingerTapEnd = false;
  player::GestureInfo record;
  record.type = kGestureTwoFingerTap;
  record.phase = kGesturePhaseAll;
  record.location = {int32_t(m_twoFingerTap.x), int32_t(m_twoFingerTap.y)};
  m_post(record);
}

}  // namespace host
