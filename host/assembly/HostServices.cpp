// The services of the assembled player. See HostServices.h.
#include "host/assembly/HostServices.h"

#include <string>

#include "base/Check.h"
#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapEntry.h"
#include "player/core/CoreEntry.h"
#include "player/core/PlayerRequests.h"
#include "player/display/DisplayList.h"
#include "render/geometry/Geometry.h"
#include "render/raster/PixelFormats.h"
#include "render/raster/REdge.h"
#include "vm/core/strings/StringCopies.h"

namespace host {

player::DisplayList* HostServices::createDisplayList(CorePlayer& player) {
  m_player = &player;
  display.setCorePlayer(&player);
  collector->setOwner(static_cast<player::DisplayRoles*>(&display));
  display.setRootMovie(rootMovie);
  display.textFields().setRootMovie(rootMovie);
  display.textFields().setPlayer(&player);
  display.textFields().setQuitRequest([this] { side->setQuitRequest(); });
  display.raster().ramps = &ramps;
  display.raster().quit = [this] { side->setQuitRequest(); };
  display.raster().edges = &heap->fixedAllocs.allocs[gc::fixedSizeClass(sizeof(render::REdge))];
  display.makeDefaultProps(collector);
  m_list = newList(m_stage);
  player::SObject* stageNode = m_list->root();
  // The stage holds the root movie's node, level 0, at depth 0; the root
  // timeline's placements stand under it (their classic work targets it).
  display.timelines().attachList(m_list.get(), stageNode, rootMovie);
  player::SObject* movieRoot = display.timelines().placeRootMovie();
  PLUMO_CHECK(movieRoot);
  display.queues().makeMainList(collector);
  display.queues().makeMovieContext(player.securityContexts(), collector, rootMovie);
  fitNewList(*m_list);
  // The stage view shows the content at its own size; its frames come
  // here. The view's context is made now, so the list draws into a canvas
  // from the start (a 32-bit canvas always gets its memory: running out of
  // it throws).
  m_stageView = std::make_unique<ZVStageView>(nullptr, this, static_cast<shell::NotificationBus*>(this));
  m_stageView->setContentSize(float(width), float(height));
  m_stageView->setBounds(float(width), float(height));
  m_fittedFrame = {0, width * 20, 0, height * 20};
  m_fittedView = {0, width, 0, height};
  ZVStandaloneViewController::Settings settings = rootViewSettings;
  if (settings.screenWidth <= 0 || settings.screenHeight <= 0) {
    settings.screenWidth = float(width);
    settings.screenHeight = float(height);
    settings.statusBarHeight = 0;
  }
  PLUMO_CHECK(timers);
  // The root view's turns are announced on this bus, so the editor
  // follows them.
  m_rootView = std::make_unique<ZVStandaloneViewController>(
      settings, *timers, static_cast<shell::NotificationBus*>(this), nullptr, this);
  m_rootView->setApplicationDelegate(applicationDelegate);
  // The display contexts' full screen is the root view's, their screen
  // the device's, the source rectangle the player's stage's.
  m_stageView->setDisplayState(m_rootView.get(), screenSize(), &player.stage());
  m_rootView->shouldAutorotateToInterfaceOrientation(settings.wantsLandscape ? 3 : 1);
  m_stageViewController = std::make_unique<ZVStageViewController>(*timers);
  m_view = std::make_unique<coreplayer::View>(this, m_list.get());
  // The client hears the focused text's notices from the start; the
  // editor that takes them is made once the platform player is whole.
  auto client = std::make_unique<ZVViewClient>(m_view.get(), m_stageView.get(), m_rootView.get(), nullptr,
                                               render::kFormat32Premultiplied);
  m_viewClient = client.get();
  m_view->setViewClient(std::move(client));
  display.setView(m_view.get());
  display.textFields().setTextInputClient(m_viewClient);
  m_view->ensureDisplayContext(false);
  PLUMO_CHECK(m_view->displayContext());
  m_stageWindow = std::make_unique<HostStageWindow>(*m_view, [this] { fitStage(*m_list); });
  listSeam->attach(*m_list, movieRoot, display, display.timelines());
  return m_list.get();
}

std::unique_ptr<player::DisplayList> HostServices::newList(player::CharacterDefinition& stage) {
  auto list = std::make_unique<player::DisplayList>(&display.raster());
  list->setPlayer(&display, collector);
  stage.kind = player::kStageCharacter;
  stage.id = player::kStageId;
  player::SObject* stageNode = list->createRootObject(&stage);
  stageNode->setMatrix({0x10000, 0, 0, 0x10000, 0, 0, player::kFixedForm});
  return list;
}

void HostServices::fitNewList(player::DisplayList& list) {
  list.computeStageMatrix({0, width * 20, 0, height * 20}, {0, width, 0, height}, quality, player::kShowAll);
  list.setBackgroundColor(0xff000000u | listSeam->background(), listSeam->backgroundPriority());
}

player::DisplayList* HostServices::createWindowDisplayList(CorePlayer& player) {
  if (!m_list) return nullptr;
  // The stage character is the main list's: the nodes, collected later,
  // may name it after their list has gone, and it lives as long as this.
  std::unique_ptr<player::DisplayList> list = newList(m_stage);
  fitNewList(*list);
  m_windowLists.push_back(std::make_unique<HostWindowList>(
      std::move(list), player, player.rootSecurityContext(), this, width, height, windowSinks));
  return m_windowLists.back()->list();
}

HostWindowList* HostServices::windowList(player::DisplayList* list) const {
  for (const auto& window : m_windowLists)
    if (list && window->list() == list) return window.get();
  return nullptr;
}

coreplayer::View* HostServices::view(player::DisplayList* list) {
  if (HostWindowList* window = windowList(list)) return window->view();
  return m_view.get();
}

void HostServices::release(player::DisplayList* list) {
  std::erase_if(m_windowLists, [&](const auto& window) { return list && window->list() == list; });
}

void HostServices::destroyDisplayList() {
  m_windowLists.clear();
  if (!m_list) return;
  display.setCorePlayer(nullptr);
  display.timelines().forgetLevelNodes();
  display.setScripts(nullptr);
  display.timelines().attachList(nullptr, nullptr, nullptr);
  display.textFields().setPlayer(nullptr);
  m_player = nullptr;
  listSeam->detach();
  display.setView(nullptr);
  display.textFields().setTextInputClient(nullptr);
  m_viewClient = nullptr;
  m_stageWindow.reset();
  m_view.reset();
  dropTextEditor();
  m_stageViewController.reset();
  m_stageView->setDisplayState(nullptr, {}, nullptr);
  m_rootView.reset();
  m_stageView.reset();
  freeTreeEdges(m_list->root());
  m_list.reset();
  display.queues().drop();
  display.dropDefaultProps();
}

void HostServices::setHardwareEngine(shell::GLESContext* gl, const shell::PlistValue* info,
                                     GpuDiagnosticLog* log) {
  if (!m_view || !m_viewClient) return;
  m_viewClient->setHardwareEngine(gl, info, log);
  m_stageView->setDisplayContext(nullptr);
  m_view->destroyDisplayContext();
  if (gl) m_view->ensureDisplayContext(false);
}

void HostServices::stageViewDidLoad(OrientationEvents* events, EditFieldAccess* fields) {
  if (!m_rootView) return;
  m_playerWhole = true;
  m_rootView->setOrientationEvents(events);
  if (fields) {
    m_textEditor = std::make_unique<TextEditController>(*fields, *m_stageViewController);
    m_textEditor->setKeyboardTimers(timers);
    updateEditorBounds();
    m_viewClient->setTextEdit(m_textEditor.get());
    if (classicSide) classicSide->setTextEditor(m_textEditor.get());
    m_editorView = std::make_unique<NativeEditorView>(*m_textEditor, display.fieldDevices().makeHostDevice());
    m_stageView->setOverlay(m_editorView.get());
  }
  m_stageView->didLoad();
}

void HostServices::playerGone() {
  if (m_rootView) m_rootView->setOrientationEvents(nullptr);
  if (m_viewClient) m_viewClient->setTextEdit(nullptr);
  dropTextEditor();
}

void HostServices::dropTextEditor() {
  if (classicSide) classicSide->setTextEditor(nullptr);
  if (m_stageView) m_stageView->setOverlay(nullptr);
  m_editorView.reset();
  m_textEditor.reset();
}

void HostServices::post(std::string_view name) {
  if (name == ZVStageView::kDidLoadNotification && m_rootView && !m_rootView->isStageLoaded())
    m_rootView->stageLoaded();
  if (!m_textEditor) return;
  if (name == kViewWillRotateNotification) m_textEditor->interfaceWillRotate();
  if (name != kViewDidRotateNotification) return;
  updateEditorBounds();  // the turn's orientation is the controller's now
  m_textEditor->interfaceDidRotate();
}

void HostServices::updateEditorBounds() {
  if (!m_textEditor || !m_stageView || !m_rootView) return;
  const int32_t orientation = m_rootView->orientation();
  m_textEditor->setStageBounds(
      {0, 0, m_stageView->transform().boundsWidth(), m_stageView->transform().boundsHeight()},
      orientation == 3 || orientation == 4);
}

void HostServices::layoutStage(int32_t layoutWidth, int32_t layoutHeight, int32_t mode) {
  // Layouts asked while the player is still being made wait for the
  // did-load notice, whose layout takes the bounds as they are then.
  if (!m_list || !m_player || !m_playerWhole) return;
  m_stageView->setBounds(float(layoutWidth), float(layoutHeight));
  updateEditorBounds();
  m_player->platform().setContentSize(layoutWidth, layoutHeight);
  // The layout may reach scripts: it runs inside a core entry.
  player::enterCore(m_player, [&] { updateStageLayout(m_list.get(), mode); });
}

void HostServices::updateStageLayout(player::DisplayList* list, int32_t reason) {
  if (!m_stageView || !m_stageWindow || !list || list != m_list.get()) return;
  if (classicSide) classicSide->updateStageLayout(*m_stageWindow, reason);
  else fitStage(*list);
}

// In full screen with a source rectangle, the display context's layout
// places that part of the stage on the screen (the bars beside it are the
// stage view's); otherwise the pan rectangle, or without one the whole
// stage, fits the content size.
void HostServices::fitStage(player::DisplayList& list) {
  if (!m_stageView) return;
  // The stage is the root movie's frame (a root loaded into level 0 brings
  // its own, which the fit takes once its header is read), or the pan
  // rectangle when the list has one.
  player::SRECT frame{0, width * 20, 0, height * 20};
  int32_t frameWidth = 0, frameHeight = 0;
  if (rootMovie && rootMovie->stageSizePixels(&frameWidth, &frameHeight) &&
      player::isStageSizeAllowed(frameWidth, frameHeight)) {
    frame = rootMovie->frameRect;
    width = frameWidth;
    height = frameHeight;
  }
  if (!player::rectIsEmpty(list.panRect())) frame = list.panRect();
  player::SRECT shown{0, int32_t(m_stageView->transform().contentWidth()), 0,
                      int32_t(m_stageView->transform().contentHeight())};
  const player::SRECT source = m_stageView->fullScreenSourceRect();
  player::DisplayContext* context = m_view ? m_view->displayContext() : nullptr;
  if (context && m_stageView->isFullScreen() && !player::rectIsEmpty(source) && source.xmax > source.xmin &&
      source.ymax > source.ymin) {
    player::SRECT sourceRect, destRect;
    context->computeLayout(&sourceRect, &destRect, nullptr, nullptr);
    frame = {source.xmin * 20, source.xmax * 20, source.ymin * 20, source.ymax * 20};
    shown = destRect;
  }
  // The movie's scale mode and alignment (the stage's, show all and
  // centred unless script set them) fit the stage into what is shown.
  const uint32_t layout = list.m_scaleModeAndAlign;
  if (player::rectsEqual(frame, m_fittedFrame) && player::rectsEqual(shown, m_fittedView) &&
      layout == m_fittedLayout)
    return;
  m_fittedFrame = frame;
  m_fittedView = shown;
  m_fittedLayout = layout;
  gc::heapEnter([&] { list.computeStageMatrix(frame, shown, quality, int32_t(layout)); });
}

void HostServices::presentFrame(render::Canvas& canvas, const player::SRECT* dirty, int32_t count) {
  if (m_inspecting || !frames) return;
  frames->presentFrame(canvas, dirty, count);
}

void HostServices::inspectList(const std::function<void(player::DisplayList&)>& use) {
  if (!m_list) return;
  // Cleared however use ends: an out-of-memory abort unwinds through it.
  struct Inspecting {
    bool& flag;
    explicit Inspecting(bool& f) : flag(f) { flag = true; }
    ~Inspecting() { flag = false; }
  } inspecting(m_inspecting);
  use(*m_list);
}

}  // namespace host
