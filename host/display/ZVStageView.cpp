// The stage view's display and touch tracking. See ZVStageView.h.
#include "host/display/ZVStageView.h"

#include <algorithm>
#include <utility>

#include "host/display/ZVViewClient.h"
#include "host/shell/ZVUtilities.h"
#include "player/core/StageSettings.h"
#include "render/raster/PixelFormats.h"

namespace host {

player::TouchEventInfo touchEventInfoOf(const TouchEventData& data) {
  player::TouchEventInfo info;
  info.x = data.x;
  info.y = data.y;
  info.sizeX = data.contactX;
  info.sizeY = data.contactY;
  info.pressure = data.pressure;
  info.touchPointId = data.id;
  info.phase = data.stage == kTouchStageBegan   ? player::kTouchBegin
               : data.stage == kTouchStageEnded ? player::kTouchEnd
                                                : 0;
  info.primary = data.primaryPoint ? 1 : 0;
  return info;
}

ZVStageView::ZVStageView(StageViewInput* input, FrameSink* surface, shell::NotificationBus* notices)
    : m_input(input),
      m_surface(surface),
      m_notices(notices),
      m_gestures([this](const player::GestureInfo& record) { postGesture(record); },
                 [this] { return m_transform.boundsHeight() / m_transform.windowScale(); }) {}

void ZVStageView::setDisplayContext(player::DisplayContext* context) {
  m_displayContext = context;
  m_presentedCount = 0;
  m_needsDisplay = true;
}

void ZVStageView::presentFrame(render::Canvas&, const player::SRECT* rects, int32_t count) {
  for (int32_t i = 0; i < count; ++i) keepPresentedArea(m_presented, m_presentedCount, rects[i]);
  m_framePresented = true;
}

bool ZVStageView::isFullScreen() { return m_layout && m_layout->isFullScreen(); }

player::SRECT ZVStageView::fullScreenSourceRect() {
  if (!m_stage) return {player::kEmptyCoord, player::kEmptyCoord, player::kEmptyCoord, player::kEmptyCoord};
  return m_stage->fullScreenSourceRect();
}

namespace {

// Opaque black over the part of the band inside the canvas (locked): a
// 32-bit canvas's words, the zero bytes of the others.
void fillBar(render::Canvas& canvas, const player::SRECT& band) {
  const player::SRECT r{std::max(band.xmin, 0), std::min(band.xmax, canvas.width()), std::max(band.ymin, 0),
                        std::min(band.ymax, canvas.height())};
  if (r.xmin >= r.xmax || r.ymin >= r.ymax) return;
  const int32_t format = canvas.formatCode();
  if (format != render::kFormat32Opaque && format != render::kFormat32Premultiplied) {
    canvas.clear(&r);
    return;
  }
  uint8_t* bits = canvas.getBits();
  if (!bits) return;
  for (int32_t y = r.ymin; y < r.ymax; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(bits + ptrdiff_t(y) * canvas.getRowBytes());
    std::fill(row + r.xmin, row + r.xmax, 0xFF000000u);
  }
}

}  // namespace

// The bars go over what the stage drew beside its source rectangle at
// every display, so the surface never shows it; a layout whose bars
// changed is shown whole.
bool ZVStageView::paintBars(render::Canvas& canvas) {
  player::SRECT source, dest, bars[2];
  const int32_t count = m_displayContext->computeLayout(&source, &dest, bars, nullptr);
  bool changed = count != m_barCount;
  for (int32_t i = 0; i < count; ++i) {
    changed |= !player::rectsEqual(bars[i], m_bars[i]);
    m_bars[i] = bars[i];
  }
  m_barCount = count;
  if (count > 0 && canvas.lockBits()) {
    for (int32_t i = 0; i < count; ++i) fillBar(canvas, bars[i]);
    canvas.unlockBits();
  }
  return changed;
}

void ZVStageView::display() {
  render::Canvas* canvas = m_displayContext ? m_displayContext->canvas() : nullptr;
  // A GPU canvas's pixels are the frame its context read back, all of it
  // at each presentation.
  auto* frames = dynamic_cast<PresentedFrameSource*>(m_displayContext);
  if (frames) canvas = frames->presentedFrame();
  const bool readBack = frames && std::exchange(m_framePresented, false);
  if (!canvas) return;
  // A resize gives the context a new canvas: all of it is new.
  const bool newCanvas =
      canvas != m_shownCanvas || canvas->width() != m_shownWidth || canvas->height() != m_shownHeight;
  if (newCanvas) {
    m_needsDisplay = true;
    m_shownCanvas = canvas;
    m_shownWidth = canvas->width();
    m_shownHeight = canvas->height();
  }
  if (paintBars(*canvas)) m_needsDisplay = true;
  const player::SRECT whole{0, canvas->width(), 0, canvas->height()};
  const player::SRECT* rects = m_needsDisplay ? &whole : m_presented;
  const int32_t count = m_needsDisplay ? 1 : m_presentedCount;
  if (m_surface && canvas->lockBits()) {
    // Only what the stage redrew (all of a new canvas or of a frame read
    // back) holds none of the overlay yet.
    const bool allNew = newCanvas || readBack;
    if (m_overlay && allNew) m_overlay->drawOver(*canvas, whole);
    if (m_overlay && !allNew)
      for (int32_t i = 0; i < m_presentedCount; ++i) m_overlay->drawOver(*canvas, m_presented[i]);
    m_surface->presentFrame(*canvas, rects, count);
    canvas->unlockBits();
  }
  m_needsDisplay = false;
  m_presentedCount = 0;
}

void ZVStageView::didLoad() {
  if (m_notices) m_notices->post(kDidLoadNotification);
}

ZVStageView::TouchInfo* ZVStageView::infoFor(int64_t source) {
  auto found = std::find_if(m_touches.begin(), m_touches.end(),
                            [&](const TouchInfo& info) { return info.source == source; });
  return found == m_touches.end() ? nullptr : &*found;
}

TouchEventData ZVStageView::touchEventData(const TouchInfo& info, uint8_t stage) const {
  TouchEventData data{};
  const ViewPoint at = m_transform.contentPoint(info.current.x, info.current.y);
  data.x = at.x;
  data.y = at.y;
  data.contactX = data.contactY = data.pressure = 1.0f;
  data.id = info.id;
  data.stage = stage;
  data.primaryPoint = info.isMouse;
  return data;
}

void ZVStageView::postTouch(const TouchInfo& info, uint8_t stage) {
  if (m_input) m_input->postTouchEvent(touchEventInfoOf(touchEventData(info, stage)));
}

// The content point is computed before anything reaches the player.
void ZVStageView::postMouse(MouseInputKind kind, const TouchSample& touch) {
  const ViewPoint at = m_transform.contentPoint(touch.x, touch.y);
  if (m_input) m_input->postMouseEvent(kind, at.x, at.y);
}

GestureTouch ZVStageView::gestureTouch(const TouchInfo& info) const {
  return {info.initialPoint, {info.current.x, info.current.y}};
}

const GestureTouch* ZVStageView::gestureTouchAt(size_t index, GestureTouch& storage) const {
  if (index >= m_touches.size()) return nullptr;
  storage = gestureTouch(m_touches[index]);
  return &storage;
}

// The record's location is in the view's points: the queue takes it in
// whole content pixels, mapped as the touches are.
void ZVStageView::postGesture(const player::GestureInfo& record) {
  if (!m_input) return;
  player::GestureInfo mapped = record;
  const ViewPoint at = m_transform.contentPoint(float(record.location.x), float(record.location.y));
  mapped.location = {player::roundToInt(at.x), player::roundToInt(at.y)};
  m_input->postGestureEvent(mapped);
}

void ZVStageView::touchesBegan(std::span<const TouchSample> touches) {
  std::vector<TouchSample> oldestFirst(touches.begin(), touches.end());
  std::stable_sort(oldestFirst.begin(), oldestFirst.end(),
                   [](const TouchSample& a, const TouchSample& b) { return a.time < b.time; });
  for (const TouchSample& touch : oldestFirst) {
    // A source already tracked (a repeated press) begins nothing new.
    if (infoFor(touch.source)) continue;
    const bool isMouse = m_touches.empty();
    m_touches.push_back({touch.source, m_nextTouchId++, {touch.x, touch.y}, touch, isMouse});
    if (isMouse) {
      m_hasMouse = true;
      m_mouseSource = touch.source;
      // No hover delays the press: the mouse goes down at once.
      postMouse(MouseInputKind::kMouseDown, touch);
    }
    postTouch(m_touches.back(), kTouchStageBegan);
  }
  m_gestures.touchesBegan(m_touches.size());
}

void ZVStageView::touchesMoved(std::span<const TouchSample> touches) {
  bool participantMoved = false;
  for (const TouchSample& touch : touches) {
    TouchInfo* info = infoFor(touch.source);
    if (!info) continue;
    info->current = touch;
    if (info->isMouse) {
      postMouse(MouseInputKind::kMouseMove, touch);
      if (m_gestures.couldBeSwipe()) m_gestures.checkForSwipe(gestureTouch(m_touches.front()));
    }
    postTouch(*info, kTouchStageMoved);
    participantMoved |= info->isTransformGestureInput;
  }
  if (m_touches.size() != 2) return;
  if (m_gestures.touchesMoved(gestureTouch(m_touches[0]), gestureTouch(m_touches[1]), participantMoved)) {
    m_touches[0].isTransformGestureInput = true;
    m_touches[1].isTransformGestureInput = true;
  }
}

void ZVStageView::pointerHovered(const TouchSample& at) {
  if (!m_hasMouse) postMouse(MouseInputKind::kMouseMove, at);
}

void ZVStageView::touchesEnded(std::span<const TouchSample> touches) {
  // The ending touches' last points count for the two-finger rules.
  for (const TouchSample& touch : touches) {
    if (TouchInfo* info = infoFor(touch.source)) info->current = touch;
  }
  GestureTouch first, second;
  m_gestures.touchesEndingBefore(m_touches.size(), gestureTouchAt(0, first), gestureTouchAt(1, second));
  for (const TouchSample& touch : touches) {
    TouchInfo* info = infoFor(touch.source);
    if (!info) {
      // A touch never seen to begin only resets a swipe.
      m_gestures.touchEnded(false, nullptr, nullptr);
      continue;
    }
    if (info->isMouse && m_hasMouse && m_mouseSource == touch.source) {
      postMouse(MouseInputKind::kMouseUp, touch);
      m_hasMouse = false;
    }
    if (m_gestures.touchEnded(info->isTransformGestureInput, gestureTouchAt(0, first),
                              gestureTouchAt(1, second))) {
      for (TouchInfo& tracked : m_touches) tracked.isTransformGestureInput = false;
    }
    postTouch(*info, kTouchStageEnded);
    m_touches.erase(m_touches.begin() + (info - m_touches.data()));
  }
  m_gestures.touchesEndedAfter(m_touches.size());
}

}  // namespace host
