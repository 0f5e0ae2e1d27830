// The services of the assembled player: the movies and the display list as
// the player calls them, with the classic names, the view and its frames.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classic/natives/PlayerClassicSide.h"
#include "host/assembly/ClassicRequestSide.h"
#include "host/assembly/AssemblyRoles.h"
#include "host/assembly/HostStageWindow.h"
#include "host/assembly/HostWindowList.h"
#include "host/display/TextEditController.h"
#include "host/fonts/NativeEditorView.h"
#include "host/display/ZVStageView.h"
#include "host/display/ZVStageViewController.h"
#include "host/display/ZVStandaloneViewController.h"
#include "host/display/ZVViewClient.h"
#include "host/shell/ZVUtilities.h"
#include "player/cache/GradRampHashTable.h"
#include "player/core/TimelineLevels.h"
#include "player/core/TimelineListSeam.h"
#include "player/core/View.h"
#include "player/window/ScreenManager.h"

namespace host {

// The movies and the display list as the player calls them: the levels,
// loads and list operations are the player's (TimelineLevels); this makes
// the list with its view, stage view and root view controller, fits the
// stage into the view, and takes the frames the view presents. The list
// draws through the display host into the 2D display context (the GPU one
// with the hardware engine), whose presentations are the rendered frames.
class HostServices : public player::TimelineLevels,
                     public FrameSink,
                     public coreplayer::ViewPlayer,
                     public StageLayoutTarget,
                     private shell::NotificationBus {
 public:
  // screen: the device screen the view reports.
  HostServices(const player::MovieSeams& seams, PlayerNeighbours* neighbours,
               const coreplayer::DeviceScreenProfile& screen)
      : TimelineLevels(seams), display(seams, neighbours), m_screen(screen) {
    timelines = &display.timelines();
  }
  ~HostServices() override { destroyDisplayList(); }
  player::DisplayList* createDisplayList(CorePlayer&) override;
  // A further window's list, fitted as the main one is (none before the
  // main list exists); release frees it.
  player::DisplayList* createWindowDisplayList(CorePlayer&) override;
  void release(player::DisplayList* list) override;
  // The list's view: a further window's own, else the main one; present,
  // never skipped.
  coreplayer::View* view(player::DisplayList* list) override;
  player::StageView* stageView(player::DisplayList* list) override { return view(list); }
  // The further windows' lists, oldest first.
  const std::vector<std::unique_ptr<HostWindowList>>& windowLists() const { return m_windowLists; }
  // The stage view's surface: a frame it shows goes to the driver's sink,
  // unless the list is lent for inspection.
  void presentFrame(render::Canvas& canvas, const player::SRECT* dirty, int32_t count) override;
  // The root view's layout: the player's content size becomes width x
  // height (the stage view's bounds follow), then the list's stage fits
  // into it.
  void layoutStage(int32_t width, int32_t height, int32_t mode) override;
  // The window's stage layout: the stage-size step of the classic side
  // (the stage size stored, and a changed one heard by the scripts' stage
  // listeners), which fits the stage; without the classic side (before it
  // is made, once the player lets it go) the fit alone.
  void updateStageLayout(player::DisplayList* list, int32_t reason) override;
  // The view's layout after a new or resized display context keeps the
  // view player's default: the fit follows the stage view's content size,
  // which a display context does not change.
  using coreplayer::ViewPlayer::updateStageLayout;
  // A pan drag moved the list's pan rectangle: the stage shows it.
  void relayoutPannedStage(player::DisplayList& list) override { updateStageLayout(&list, kLayoutPanned); }
  // The stage view's did-load notice, once the platform player is whole:
  // the root view controller lays the stage out and turns to what waits;
  // the player's orientation events reach scripts from then on, and the
  // native text editor over the player's focused field (fields) hears the
  // focus notices and the turns.
  void stageViewDidLoad(OrientationEvents* events, EditFieldAccess* fields);
  // The platform player goes: the turns and the editor no longer reach it
  // (the editor goes with it).
  void playerGone();
  // The root view controller (null before the list exists).
  ZVStandaloneViewController* rootViewController() const { return m_rootView.get(); }
  // The native text editor (null before the stage view has loaded).
  TextEditController* textEditController() const { return m_textEditor.get(); }
  // The view's full-screen canvas: the device screen.
  player::CanvasSize screenSize() override { return {int32_t(m_screen.width), int32_t(m_screen.height)}; }
  bool paused() override { return m_player && m_player->state().paused; }
  // The stage view that shows the list (null before the list exists).
  ZVStageView* stageSurface() const { return m_stageView.get(); }
  // Runs use on the list; what it presents meanwhile is no frame.
  void inspectList(const std::function<void(player::DisplayList&)>& use);
  // The instance names the display host holds.
  size_t instanceNameCount() const { return display.nameCount(); }
  // The list's nodes live on the collector: the list goes before it.
  void destroyDisplayList();
  // The view's display context made again with the hardware engine's
  // context (a 2D one when that cannot be made), or, with none, dropped
  // (before the GL context goes); gl, info and log outlive the context.
  void setHardwareEngine(shell::GLESContext* gl, const shell::PlistValue* info, GpuDiagnosticLog* log);

  player::TimelineListSeam* listSeam = nullptr;  // the movies' display seam, which outlives the list
  gc::GC* collector = nullptr;
  gc::GCHeap* heap = nullptr;
  player::GradRampHashTable ramps;  // outlives the list's fills
  AssemblyRoles display;            // its draw host builds the objects' edges
  // The player's classic names and frame passes, over the display's names
  // and timelines; the classic side's parts attached while it lives.
  classic::PlayerClassicSide classicNames{display.tree(), display.timelines(), display.queues()};
  ClassicRequestSide* classicSide = nullptr;  // the player's classic side, while it lives
  int32_t width = 0, height = 0;              // the root movie's frame in pixels (a new root's once fitted)
  int32_t quality = 2;                      // the stage's quality level: anti-aliased at factor 1 << quality
  FrameSink* frames = nullptr;              // the driver's
  WindowFrameSinks* windowSinks = nullptr;  // the driver's further windows (none: none shown)
  shell::RunLoopTimers* timers = nullptr;   // the driver's: the root view's turns run on them
  // The root view's screen: the settings' screen size when given, else the
  // movie's own stage size with no status bar (the headless driver's).
  ZVStandaloneViewController::Settings rootViewSettings{false, false, 0, 0, 0};
  // The application controller the root view tells that the stage loaded
  // (none: no one, as in the tests' players).
  shell::ZVAppController* applicationDelegate = nullptr;

 private:
  const coreplayer::DeviceScreenProfile& m_screen;
  player::CharacterDefinition m_stage{};
  CorePlayer* m_player = nullptr;
  // The stage view's notices: its did-load reaches the root view
  // controller; the root view's will- and did-rotate reach the editor.
  void post(std::string_view name) override;
  // The editor's view of the stage: the stage view's bounds and whether
  // the interface is landscape.
  void updateEditorBounds();
  // The editor, its view over the stage and the input method on it go.
  void dropTextEditor();
  // Fits the root movie's frame (its pan rectangle, when the list has one)
  // into the stage view's content size, or in full screen its source
  // rectangle into the display context's layout, when that differs from the
  // fit last made (the stage's own quality and matrix stay as they are
  // otherwise).
  void fitStage(player::DisplayList& list);
  // A new list with its root stage node (the identity matrix), and the
  // stage fitted to the root movie's frame at its quality, with the
  // movie's background.
  std::unique_ptr<player::DisplayList> newList(player::CharacterDefinition& stage);
  void fitNewList(player::DisplayList& list);
  HostWindowList* windowList(player::DisplayList* list) const;

  // Destroyed in the order view (its context, then its client), the
  // editor's view, the editor, the stage view's controller, the root view controller, then
  // the stage view.
  std::unique_ptr<ZVStageView> m_stageView;
  std::unique_ptr<ZVStandaloneViewController> m_rootView;
  std::unique_ptr<ZVStageViewController> m_stageViewController;
  std::unique_ptr<TextEditController> m_textEditor;
  std::unique_ptr<NativeEditorView> m_editorView;  // the editor as the stage view shows it
  ZVViewClient* m_viewClient = nullptr;            // the view's, while it lives
  bool m_playerWhole = false;                      // the platform player is made: layouts reach it
  // The stage rectangle (twips) and the view rectangle (pixels) the stage
  // last fitted.
  player::SRECT m_fittedFrame{}, m_fittedView{};
  uint32_t m_fittedLayout = player::kShowAll;  // the scale mode and alignment of the fit
  std::unique_ptr<coreplayer::View> m_view;
  std::unique_ptr<HostStageWindow> m_stageWindow;              // the list's window, over the view
  std::vector<std::unique_ptr<HostWindowList>> m_windowLists;  // the further windows'
  bool m_inspecting = false;
};

}  // namespace host
