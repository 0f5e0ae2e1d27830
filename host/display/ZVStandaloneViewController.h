// ZVStandaloneViewController: the controller of the root view, which owns
// the interface orientation and full screen. A turn of the interface
// (asked by the device, when the application auto-orients, or by the
// player through the view client) is announced to scripts as
// "orientationChanging", which a listener may prevent; it then runs in two
// timed halves of 0.25 s on the shell's run loop: the root view takes the
// rotation context's first bounds and transform (a square, half turned),
// then its second (the new shape, fully turned), each bounds change laying
// the stage out with mode 1, and "orientationChange" follows. The will-
// and did-rotate notifications go around it on the host's notification
// bus, and the native text editor follows them.
//
// Invariants: requests made while a turn runs are never dropped: the last
// orientation asked for is applied when the turn ends, and a full-screen
// request becomes a toggle applied first. Before the stage has loaded a
// request only records the pending orientation. A timer left running when
// the controller goes does nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "host/display/ZVStandaloneView.h"
#include "host/display/ZVViewClient.h"
#include "host/display/ZVViewRotationContext.h"

namespace shell {
class NotificationBus;
class RunLoopTimers;
class ZVAppController;
}  // namespace shell

namespace host {

inline constexpr char kViewWillRotateNotification[] = "ZVViewWillRotateNotification";
inline constexpr char kViewDidRotateNotification[] = "ZVViewDidRotateNotification";
// The length of each half of a turn.
inline constexpr double kRotationHalfSeconds = 0.25;

// The stage's orientation events, on the player's main view inside a core
// entry (the host assembly's); names are the stage's orientation names.
class OrientationEvents {
 public:
  virtual ~OrientationEvents() = default;
  // Whether a listener prevented the turn.
  virtual bool dispatchOrientationChanging(const char* before, const char* after) = 0;
  virtual void dispatchOrientationChange(const char* before, const char* after) = 0;
};

class ZVStandaloneViewController final : public StageLayout {
 public:
  struct Settings {
    bool autoOrients = false;     // the application descriptor's
    bool wantsLandscape = false;  // likewise
    // The device screen in portrait, in points, and its status bar's height.
    float screenWidth = 320, screenHeight = 480, statusBarHeight = 20;
  };

  // The collaborators outlive the controller; bus and events may be none.
  ZVStandaloneViewController(const Settings& settings, shell::RunLoopTimers& timers,
                             shell::NotificationBus* bus, OrientationEvents* events,
                             StageLayoutTarget* layout);
  ~ZVStandaloneViewController() override;
  ZVStandaloneViewController(const ZVStandaloneViewController&) = delete;
  ZVStandaloneViewController& operator=(const ZVStandaloneViewController&) = delete;

  ZVStandaloneView& view() { return *m_view; }
  // Where the turns are announced to scripts (none: never announced, never
  // prevented); the platform player, once it is whole.
  void setOrientationEvents(OrientationEvents* events) { m_events = events; }
  // The application controller, which hears when the view is first shown
  // that the stage has loaded and takes the launch image away (none: no
  // one is told).
  void setApplicationDelegate(shell::ZVAppController* delegate) { m_delegate = delegate; }
  const ZVViewRotationContext* rotationContext() const { return m_context.get(); }

  // ---- start-up ----
  // The platform's question while the application starts: whether it may
  // show orientation o (the descriptor's, 3 for landscape, else 1).
  bool shouldAutorotateToInterfaceOrientation(int32_t orientation);
  // The stage view's did-load notice: the layout (mode 1), then the view
  // shown on the loop's next pass, the application delegate told, turning
  // to a pending orientation.
  void stageLoaded();
  bool isStageLoaded() const { return m_stageLoaded; }

  // ---- the screen ----
  // The screen (the desktop's window) took a new size, in points: the
  // root view fills its application frame again, its bounds turned with
  // the orientation shown, and the stage is laid out into them; during a
  // turn the new size waits for the turn's end.
  void setScreenSize(float width, float height);

  // ---- turning ----
  // A device orientation notice (0 unknown, 1 to 4, 5 and 6 face up and
  // down): recorded; 1 to 4 turn the interface once the stage has loaded,
  // when the application auto-orients.
  void deviceDidRotate(int32_t deviceOrientation);
  // Asks the scripts, then turns unless a listener prevented it.
  void rotateUI(int32_t orientation);
  bool isReorienting() const { return m_reorienting; }
  int32_t pendingOrientation() const { return m_pendingOrientation; }
  void setPendingOrientation(int32_t orientation) { m_pendingOrientation = orientation; }
  int32_t statusBarOrientation() const { return m_statusBarOrientation; }

  // ---- StageLayout (the view client's questions) ----
  bool isFullScreen() override { return m_statusBarHidden; }
  void setFullScreen(bool on) override;
  int32_t orientation() override { return m_orientation; }
  // Starts a turn (two halves) without asking the scripts.
  void setOrientation(int32_t orientation) override;
  int32_t deviceOrientation() override { return m_deviceOrientation; }
  bool autoOrients() override { return m_settings.autoOrients; }

  // The status bar's frame and the application frame (the screen without
  // the bar), in screen coordinates of the status bar's orientation.
  ViewRect statusBarFrame() const;
  ViewRect applicationFrame() const;

 private:
  void unhideView();
  void fitViewToScreen();
  void firstRotationDidStop();
  void secondRotationDidStop();
  // Runs the step after the delay on the loop, unless the controller went.
  template <class Step>
  void after(double seconds, Step step);

  Settings m_settings;
  shell::RunLoopTimers& m_timers;
  shell::NotificationBus* m_bus;
  OrientationEvents* m_events;
  shell::ZVAppController* m_delegate = nullptr;
  std::unique_ptr<ZVStandaloneView> m_view;
  std::unique_ptr<ZVViewRotationContext> m_context;
  bool m_stageLoaded = false;
  int32_t m_orientation = 1;
  bool m_reorienting = false;
  bool m_fullScreenChangePending = false;
  bool m_screenChangePending = false;
  int32_t m_pendingOrientation = 1;
  int32_t m_deviceOrientation = 0;
  bool m_statusBarHidden = false;
  int32_t m_statusBarOrientation = 1;
  // Cleared when the controller goes: the loop's timers hold it weakly.
  std::shared_ptr<ZVStandaloneViewController*> m_self;
};

}  // namespace host
