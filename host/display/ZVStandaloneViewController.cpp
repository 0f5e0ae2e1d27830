// The root view controller's turns and full screen. See
// ZVStandaloneViewController.h.
#include "host/display/ZVStandaloneViewController.h"

#include "host/shell/ZVAppController.h"
#include "host/shell/ZVUtilities.h"

namespace host {

// Runs the interface's turns as a chain of timer callbacks: setOrientation starts a turn,
// firstRotationDidStop takes the second shape, and secondRotationDidStop commits the result and
// then applies what was asked meanwhile. m_reorienting guards the chain and also selects the
// layout mode the root view uses. During a turn m_statusBarOrientation already holds the new
// orientation, while m_orientation keeps the old one until the end. Frames are worked out afresh
// from the settings, m_statusBarOrientation and m_statusBarHidden, which doubles as the
// full-screen state.
ZVStandaloneViewController::ZVStandaloneViewController(const Settings& settings, shell::RunLoopTimers& timers,
                                                       shell::NotificationBus* bus, OrientationEvents* events,
                                                       StageLayoutTarget* layout)
    : m_settings(settings),
      m_timers(timers),
      m_bus(bus),
      m_events(events),
      m_self(std::make_shared<ZVStandaloneViewController*>(this)) {
  // Built in the body because applicationFrame() reads the settings and status bar members, which
  // must be initialised by then.
  m_view = std::make_unique<ZVStandaloneView>(applicationFrame(), this, layout);
}

ZVStandaloneViewController::~ZVStandaloneViewController() { *m_self = nullptr; }

template <class Step>
void ZVStandaloneViewController::after(double seconds, Step step) {
  // The callback holds only a weak reference, and it checks the inner pointer as well, which the
  // destructor nulls.
  std::weak_ptr<ZVStandaloneViewController*> self = m_self;
  m_timers.scheduleOnce(seconds, [self, step] {
    const std::shared_ptr<ZVStandaloneViewController*> held = self.lock();
    if (held && *held) ((*held)->*step)();
  });
}

ViewRect ZVStandaloneViewController::statusBarFrame() const {
  if (m_statusBarHidden) return {};
  const float w = m_settings.screenWidth, h = m_settings.screenHeight, bar = m_settings.statusBarHeight;
  // The screen's axes stay the same in every orientation; only the edge that carries the bar
  // changes. At 320 x 480 with a 20-point bar, orientation 3 gives the strip {300, 0, 20, 480}.
  switch (m_statusBarOrientation) {
    case 2:
      return {0, h - bar, w, bar};
    case 3:
      return {w - bar, 0, bar, h};
    case 4:
      return {0, 0, bar, h};
    default:
      return {0, 0, w, bar};
  }
}

ViewRect ZVStandaloneViewController::applicationFrame() const {
  const float w = m_settings.screenWidth, h = m_settings.screenHeight;
  const float bar = m_statusBarHidden ? 0 : m_settings.statusBarHeight;
  // Cuts off the same edge that statusBarFrame() fills, so the cases of both switches must agree:
  // orientation 3 at 320 x 480 leaves {0, 0, 300, 480}.
  switch (m_statusBarOrientation) {
    case 2:
      return {0, 0, w, h - bar};
    case 3:
      return {0, 0, w - bar, h};
    case 4:
      return {bar, 0, w - bar, h};
    default:
      return {0, bar, w, h - bar};
  }
}

bool ZVStandaloneViewController::shouldAutorotateToInterfaceOrientation(int32_t orientation) {
  // Once the stage has loaded, only this controller turns the interface.
  if (m_stageLoaded) return false;
  if (orientation == (m_settings.wantsLandscape ? 3 : 1)) {
    // The view starts where a turn from portrait would have left it.
    const ViewRect portraitBar = statusBarFrame();
    // statusBarFrame() follows m_statusBarOrientation, so the portrait bar had to be read before
    // this assignment.
    m_orientation = m_pendingOrientation = m_statusBarOrientation = orientation;
    const ZVViewRotationContext start(m_view->bounds(), {}, 1, orientation, portraitBar, statusBarFrame());
    m_view->setFrame(applicationFrame());
    m_view->setTransform(start.secondTransform());
    // Bounds go last since setting them lays the stage out.
    m_view->setBounds(start.secondBounds());
    return true;
  }
  // The refused orientation is kept for unhideView(), which turns to it once the stage has loaded.
  if (m_settings.autoOrients) m_pendingOrientation = orientation;
  return false;
}

void ZVStandaloneViewController::stageLoaded() {
  // Mode 1 is passed explicitly because no turn is running here, so the plain updateLayout() would
  // choose mode 2.
  m_view->updateLayout(true);
  m_stageLoaded = true;
  after(0, &ZVStandaloneViewController::unhideView);
}

void ZVStandaloneViewController::unhideView() {
  m_view->setHidden(false);
  if (m_delegate) m_delegate->stageLoaded();
  // A turn that began between the load and this pass applies the pending
  // orientation when it ends; asking the scripts again here would announce
  // it twice.
  if (!m_reorienting && m_pendingOrientation != m_orientation) rotateUI(m_pendingOrientation);
}

void ZVStandaloneViewController::deviceDidRotate(int32_t deviceOrientation) {
  // Recorded before the checks, so deviceOrientation() also reports notices that turn nothing.
  m_deviceOrientation = deviceOrientation;
  if (!m_stageLoaded || !autoOrients()) return;
  // Unknown, face up and face down never turn the interface.
  if (deviceOrientation >= 1 && deviceOrientation <= 4) rotateUI(deviceOrientation);
}

void ZVStandaloneViewController::rotateUI(int32_t orientation) {
  if (orientation == m_orientation) return;
  const bool prevented =
      m_events && m_events->dispatchOrientationChanging(orientationNameOfNumber(m_orientation),
                                                        orientationNameOfNumber(orientation));
  if (!prevented) setOrientation(orientation);
}

void ZVStandaloneViewController::setOrientation(int32_t orientation) {
  if (m_stageLoaded && !m_reorienting && orientation != m_orientation) {
    if (m_bus) m_bus->post(kViewWillRotateNotification);
    // Set before the first setBounds(), whose layout asks isReorienting() for its mode.
    m_reorienting = true;
    const ViewRect beforeBar = statusBarFrame();
    // Changed between the two statusBarFrame() calls, so that the context receives the bar's old
    // and new places.
    m_statusBarOrientation = orientation;
    m_context = std::make_unique<ZVViewRotationContext>(m_view->bounds(), m_view->transform(), m_orientation,
                                                        orientation, beforeBar, statusBarFrame());
    m_view->setBounds(m_context->firstBounds());
    m_view->setTransform(m_context->firstTransform());
    after(kRotationHalfSeconds, &ZVStandaloneViewController::firstRotationDidStop);
  }
  // Runs for every call: before loading or during a turn this is the request's only effect, and
  // for a turn just started it equals the target, so the turn's end finds nothing more to do.
  m_pendingOrientation = orientation;
}

void ZVStandaloneViewController::firstRotationDidStop() {
  if (!m_stageLoaded || !m_context) return;
  m_view->setBounds(m_context->secondBounds());
  m_view->setTransform(m_context->secondTransform());
  after(kRotationHalfSeconds, &ZVStandaloneViewController::secondRotationDidStop);
}

void ZVStandaloneViewController::secondRotationDidStop() {
  if (!m_stageLoaded || !m_context) return;
  // Moved to a local, so m_context is already empty when the listeners below run or a follow-up
  // turn builds its own context.
  const std::unique_ptr<ZVViewRotationContext> context = std::move(m_context);
  const char* before = orientationNameOfNumber(context->beforeOrientation());
  const char* after = orientationNameOfNumber(context->afterOrientation());
  m_orientation = context->afterOrientation();
  // Sent with m_orientation already new but m_reorienting still set: a listener that asks for
  // another turn through setOrientation() only records it, and it starts at the end of this
  // method.
  if (m_events) m_events->dispatchOrientationChange(before, after);
  m_reorienting = false;
  if (m_bus) m_bus->post(kViewDidRotateNotification);
  // Postponed work runs only after m_reorienting is cleared, since setFullScreen() would otherwise
  // put itself off again. The pending turn comes last because it sets the flag anew.
  if (m_screenChangePending) {
    m_screenChangePending = false;
    fitViewToScreen();
  }
  if (m_fullScreenChangePending) {
    m_fullScreenChangePending = false;
    setFullScreen(!isFullScreen());
  }
  if (m_pendingOrientation != m_orientation) setOrientation(m_pendingOrientation);
}

void ZVStandaloneViewController::setScreenSize(float width, float height) {
  // The negated comparisons reject NaN along with zero and negative sizes; an unchanged size
  // causes no layout.
  if (!(width > 0) || !(height > 0) || (width == m_settings.screenWidth && height == m_settings.screenHeight))
    return;
  m_settings.screenWidth = width;
  m_settings.screenHeight = height;
  if (m_reorienting) m_screenChangePending = true;
  else fitViewToScreen();
}

// The root view's frame is the application frame; its bounds are the
// frame's size, across it when the interface shows a quarter turn.
void ZVStandaloneViewController::fitViewToScreen() {
  const ViewRect frame = applicationFrame();
  const ViewRect bounds = m_view->bounds();
  // At 320 x 480 with a 20-point bar, orientation 3 has a frame of 300 x 480 and so bounds of 480
  // x 300.
  const bool across = m_orientation == 3 || m_orientation == 4;
  m_view->setFrame(frame);
  m_view->setBounds(
      {bounds.x, bounds.y, across ? frame.height : frame.width, across ? frame.width : frame.height});
}

void ZVStandaloneViewController::setFullScreen(bool on) {
  if (on == isFullScreen()) return;
  if (m_reorienting) {
    m_fullScreenChangePending = true;
    return;
  }
  const ViewRect bounds = m_view->bounds();
  const AffineTransform transform = m_view->transform();
  const ViewRect before = applyTransform(applicationFrame(), transform);
  // Switched between the two applicationFrame() calls, which depend on it, to get the sizes with
  // and without the bar.
  m_statusBarHidden = on;
  const ViewRect after = applyTransform(applicationFrame(), transform);
  // Half the height difference moves the centre to that of the new frame. Upright at 320 x 480
  // with a 20-point bar, the height goes from 460 to 480 and the shift is -10, as the frame's
  // centre moves from 250 to 240.
  m_view->setTransform(transform.translated(0, (before.height - after.height) * 0.5f));
  m_view->setBounds({bounds.x, bounds.y, after.width, after.height});
}

}  // namespace host
