// The view's display context and screen update. See View.h.
#include "player/core/View.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "player/display/DisplayList.h"

namespace coreplayer {

namespace {

int32_t widthOf(const player::SRECT& r) { return r.xmax - r.xmin; }
int32_t heightOf(const player::SRECT& r) { return r.ymax - r.ymin; }

// The part of r inside the canvas; xmin kEmptyCoord when nothing is.
player::SRECT clipToCanvas(const player::SRECT& r, render::Canvas& canvas) {
  const player::SRECT clipped{std::max(r.xmin, 0), std::min(r.xmax, canvas.width()), std::max(r.ymin, 0),
                              std::min(r.ymax, canvas.height())};
  if (clipped.xmin >= clipped.xmax || clipped.ymin >= clipped.ymax)
    return {player::kEmptyCoord, player::kEmptyCoord, player::kEmptyCoord, player::kEmptyCoord};
  return clipped;
}

// One name a value, in the order of player::StageOrientation.
constexpr const char* kOrientationNames[] = {"default", "upsideDown", "rotatedLeft", "rotatedRight",
                                             "unknown"};

}  // namespace

const char* orientationName(player::StageOrientation orientation) {
  return kOrientationNames[std::min<size_t>(size_t(orientation), std::size(kOrientationNames) - 1)];
}

player::StageOrientation orientationOfName(const char* name) {
  // A view that knows no orientation stands in the default one.
  if (!name) return player::StageOrientation::kDefault;
  for (size_t i = 0; i < std::size(kOrientationNames); ++i)
    if (std::strcmp(name, kOrientationNames[i]) == 0) return player::StageOrientation(i);
  return player::StageOrientation::kUnknown;
}

View::View(ViewPlayer* player, player::DisplayList* list)
    : m_player(player), m_list(list), m_client(std::make_unique<ViewClientEmpty>(this)) {}

View::~View() {
  // The client made the context: the context goes first.
  if (m_displayContext) {
    m_list->setDisplayContext(nullptr);
    m_displayContext.reset();
  }
  m_client.reset();
}

void View::setViewClient(std::unique_ptr<ViewClient> client) {
  m_client.reset();
  m_client = std::move(client);
}

render::Canvas* View::createCanvas(int32_t width, int32_t height, int32_t pixelFormat, uint32_t flags) {
  if (m_displayContext) return m_displayContext->createCanvas(width, height, pixelFormat, flags);
  if (flags & render::kCanvasSoftware) return m_client->createCanvas(width, height, pixelFormat, flags);
  return nullptr;
}

player::CanvasSize View::canvasSizeFor(const player::SRECT& rect) {
  if (m_client->isFullScreen()) return m_player->screenSize();
  return {widthOf(rect), heightOf(rect)};
}

std::unique_ptr<player::DisplayContext> View::createDisplayContext(const player::SRECT& rect) {
  const player::CanvasSize rectSize{widthOf(rect), heightOf(rect)};
  if (rectSize.width == 0 || rectSize.height == 0) return nullptr;
  int32_t mode = m_player->windowMode();
  if (mode == 4) mode = 3;
  const bool fullScreen = m_client->isFullScreen();
  m_allowAcceleratedModes = !m_player->safeFullScreen();
  const player::CanvasSize size = canvasSizeFor(rect);
  // Kind 0 is plain software presentation; an accelerated kind is tried
  // first only where the mode or full screen may use one.
  static constexpr int32_t kSoftwareOnly[] = {0};
  static constexpr int32_t kAcceleratedFirst[] = {1, 0};
  const bool accelerated = m_allowAcceleratedModes && (mode == 3 || fullScreen);
  const int32_t* kinds = accelerated ? kAcceleratedFirst : kSoftwareOnly;
  const size_t count = accelerated ? std::size(kAcceleratedFirst) : std::size(kSoftwareOnly);
  for (size_t i = 0; i < count; ++i) {
    if (player::DisplayContext* made = m_client->createDisplayContext(kinds[i], mode, rectSize, size))
      return std::unique_ptr<player::DisplayContext>(made);
  }
  return nullptr;
}

// The list draws into the new canvas and redraws all of it there.
void View::attachDisplayContext() {
  m_list->setDisplayContext(m_displayContext.get());
  m_player->updateStageLayout(*m_list);
  m_list->invalidateAll();
}

void View::destroyDisplayContext() {
  if (!m_displayContext) return;
  m_list->setDisplayContext(nullptr);
  m_displayContext.reset();
  m_list->invalidateStage();
}

bool View::ensureDisplayContext(bool draw) {
  player::SRECT visible{0, 0, 0, 0};
  m_client->getVisibleBounds(&visible);
  if (m_displayContext) {
    render::Canvas* canvas = m_displayContext->canvas();
    if (!canvas || !canvas->isReady()) {
      destroyDisplayContext();
    } else {
      if (widthOf(visible) == 0 || heightOf(visible) == 0) return true;
      const player::CanvasSize size = canvasSizeFor(visible);
      if (m_displayContext->sizeDiffers(size)) {
        if (m_displayContext->resize(size)) {
          m_list->invalidateStage();
          attachDisplayContext();
        } else {
          destroyDisplayContext();
        }
      }
    }
  }
  if (!m_displayContext) {
    std::unique_ptr<player::DisplayContext> made = createDisplayContext(visible);
    if (!made || !made->canvas() || !made->canvas()->isReady()) return false;
    m_displayContext = std::move(made);
    attachDisplayContext();
  }
  if (!m_client->isDrawingEnabled()) return false;
  // The update presents once after all of its regions: the list does not.
  if (draw) m_list->renderDirtyRegions(false);
  return m_client->isDisplayReady();
}

bool View::renderRegion(const player::SRECT* rect, bool present) {
  if (present && m_displayContext && !m_displayContext->retainsContents()) m_list->invalidateStage();
  bool answer = false;
  const bool ready = ensureDisplayContext(true);
  if (ready && m_displayContext) {
    render::Canvas& canvas = *m_displayContext->canvas();
    const player::SRECT whole{0, canvas.width(), 0, canvas.height()};
    const player::SRECT area = clipToCanvas(rect ? *rect : whole, canvas);
    if (!player::rectIsEmpty(area)) {
      m_displayContext->requestPresent(&area, 0);
      answer = true;
    }
  } else if (!m_displayContext) {
    // Nothing to draw into: the platform learns what waits, so drawing
    // resumes once a context can be made.
    player::SRECT undrawn = rect ? *rect : player::SRECT{0, 0, 0, 0};
    if (!rect) m_client->getContentBounds(&undrawn);
    m_client->reportUndrawnRect(undrawn);
    answer = true;
  }
  if (present && m_displayContext) m_displayContext->present(nullptr);
  m_player->checkQuitRequest();
  return answer;
}

void View::updateScreen() {
  if (m_player->renderSuppressionCount() != 0) return;
  if (!m_client->skipNextUpdate()) {
    m_list->clearViewRects();
    // The render listeners' changes are drawn by this same update.
    if (m_list->renderRequestCount() != 0) m_player->dispatchRenderEvents(*m_list);
    player::SRECT rects[4];
    const int32_t count = m_list->collectDirtyRects(rects);
    if (count > 0) {
      if (m_displayContext && !m_displayContext->retainsContents()) m_list->invalidateStage();
      bool drawn = false;
      for (int32_t i = 0; i < count; ++i) {
        m_player->clearRedrawRequest();
        // The first call draws every pending region; each asks for its own
        // rectangle to be presented.
        drawn |= renderRegion(&rects[i], false);
      }
      if (m_displayContext && drawn) m_displayContext->present(nullptr);
      m_list->clearViewRects();
    }
  }
  m_client->afterScreenUpdate();
}

void View::invalidateDirtyRegions() {
  player::SRECT rects[4];
  const int32_t count = m_list->collectDirtyRects(rects);
  for (int32_t i = 0; i < count; ++i) {
    if (m_player->paused() && !m_player->redrawRequested()) continue;
    m_player->clearRedrawRequest();
    m_client->invalidateRect(rects[i]);
  }
  m_list->clearViewRects();
}

int32_t View::contentWidth() {
  player::SRECT bounds{0, 0, 0, 0};
  m_client->getContentBounds(&bounds);
  return widthOf(bounds);
}

int32_t View::contentHeight() {
  player::SRECT bounds{0, 0, 0, 0};
  m_client->getContentBounds(&bounds);
  return heightOf(bounds);
}

player::StageOrientation View::orientation() { return orientationOfName(m_client->getOrientation()); }

void View::setOrientation(player::StageOrientation orientation) {
  m_client->setOrientation(orientationName(orientation));
}

player::StageOrientation View::deviceOrientation() {
  return orientationOfName(m_client->getDeviceOrientation());
}

}  // namespace coreplayer
